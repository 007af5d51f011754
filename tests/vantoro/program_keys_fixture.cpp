/*
 * Ties the life of a key run to its test: set-up skips the test where such runs cannot happen, and
 * tear-down finishes a run only while its thread can still be joined.
 */
#include "tests/vantoro/program_keys_fixture.h"

void program_keys_fixture::SetUp()
{
   if (const char *why = program_keys_unavailable())
      GTEST_SKIP() << why;
   if (!assets)
      return;
   std::string source = std::string(VANTORO_TEST_BINARY_DIR) + "/assets/" + assets;
   ASSERT_EQ(
      test_shell_script(dir, "copy", "cp -r '" + test_unix_path(source) + "' '" + test_unix_path(dir.path) + "/'"), 0);
}

void program_keys_fixture::TearDown()
{
   if (run.thread.joinable())
      program_keys_finish(&run);
}

void program_keys_runs_fixture::SetUp()
{
   if (const char *why = program_keys_unavailable())
      GTEST_SKIP() << why;
}

void program_keys_runs_fixture::TearDown()
{
   for (program_keys_run &each : runs)
      if (each.thread.joinable())
         program_keys_finish(&each);
}

bool program_keys_runs_fixture::start_next(const std::string &config, const std::vector<std::string> &flags)
{
   // The number is taken before the run joins the deque, so the first dump is menu0.jsonl and the
   // second menu1.jsonl.
   std::string dump = dir.file("menu" + std::to_string(runs.size()) + ".jsonl");
   run = &runs.emplace_back();
   std::vector<std::string> args = flags;
   args.insert(args.end(), {"-c", config_file});
   // A failed write starts no program; the new entry then has no thread.
   return test_write_file(config_file, config) && program_keys_start_without_content(run, args, {}, dump);
}
