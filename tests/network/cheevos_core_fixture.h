#ifndef VANTORO_TESTS_NETWORK_CHEEVOS_CORE_FIXTURE_H
#define VANTORO_TESTS_NETWORK_CHEEVOS_CORE_FIXTURE_H

#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "network/cheevos/cheevos.h"
#include "tests/support/test_support.h"

// The test core started with content through the core-init event, as a
// user's load starts it, and its frames run by the main loop's pass, which
// tests the achievements after each core frame. The test writes the
// core's system RAM between frames.
class cheevos_core : public ::testing::Test
{
protected:
   void SetUp() override;
   void TearDown() override;

   // Starts the core (with its TEST_CORE_ options) on content named name
   // that holds bytes.
   void start(const std::vector<std::pair<std::string, std::string>> &options = {},
              const std::string &name = "game.bin", const std::string &bytes = "content");
   // Stops the core, as loading other content does first.
   void stop(void);
   uint8_t *ram(void);
   uint8_t *save_ram(void);
   // One pass of the main loop, which runs one core frame.
   void frame(void);
   // Parses the patch and marks it loaded, as the load task does.
   void load(const std::string &patch);
   // The requests the frames queued for the service since the last call.
   std::vector<cheevos_request> requests(void);
   // The on-screen messages queued since the last call, oldest first.
   std::vector<std::string> messages(void);

   test_scratch_dir scratch;
   bool started = false;
};

// A patch of achievements with the given requirements (ids 1, 2, ...;
// titles "A1", "A2", ...; flags 3) and leaderboards with the given "Mem"
// texts (ids 101, 102, ...; titles "L101", ...; the format given).
std::string cheevos_test_patch(const std::vector<std::string> &memaddrs, const std::vector<std::string> &mems = {},
                               const std::string &format = "VALUE", unsigned console_id = 0);

bool operator==(const cheevos_request &a, const cheevos_request &b);
void PrintTo(const cheevos_request &request, std::ostream *out);

#endif
