#ifndef VANTORO_TESTS_VANTORO_PROGRAM_KEYS_FIXTURE_H
#define VANTORO_TESTS_VANTORO_PROGRAM_KEYS_FIXTURE_H

#include "tests/support/test_support.h"
#include "tests/vantoro/program_keys.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

// A test of one key run: skipped where key runs cannot happen, with a
// scratch folder that holds (when assets names one) a copy of the build's
// drawn theme of that name, and the run ended after the test.
class program_keys_fixture : public ::testing::Test
{
protected:
   explicit program_keys_fixture(const char *assets = nullptr) : assets(assets)
   {
   }
   void SetUp() override;
   void TearDown() override;
   std::string report(void)
   {
      return program_keys_report(&run);
   }

   const char *assets;
   test_scratch_dir dir;
   program_keys_run run;
};

// A test of key runs in a row without content over one configuration
// file, each with a dump of its own: run is the one started last.
class program_keys_runs_fixture : public ::testing::Test
{
protected:
   void SetUp() override;
   void TearDown() override;
   // Writes config to config_file and starts the next run over it, with
   // the options before "-c" that flags gives.
   bool start_next(const std::string &config, const std::vector<std::string> &flags = {});
   std::string report(void)
   {
      return program_keys_report(run);
   }

   test_scratch_dir dir;
   std::string config_file = dir.file("menu.cfg");
   // A deque: a run started keeps the place its threads know.
   std::deque<program_keys_run> runs;
   program_keys_run *run = nullptr;
};

#endif
