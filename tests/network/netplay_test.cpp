/*
 * Checks what the netplay switch and netplay_init answer while no session exists. An enable
 * request leaves a mark in process-wide state. The mark outlives netplay_deinit and is used up by
 * the next netplay_init, so each test has to end with no mark pending.
 */
#include "network/netplay/netplay.h"

#include "kelora-common/log/log.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <string>

TEST(netplay, without_a_session_the_switch_answers_as_netplay_not_running)
{
   EXPECT_FALSE(netplay_driver_ctl(NETPLAY_CTL_IS_ENABLED, nullptr));
   EXPECT_FALSE(netplay_driver_ctl(NETPLAY_CTL_IS_REPLAYING, nullptr));
   EXPECT_TRUE(netplay_driver_ctl(NETPLAY_CTL_PRE_FRAME, nullptr)) << "the core runs";
   EXPECT_TRUE(netplay_driver_ctl(NETPLAY_CTL_POST_FRAME, nullptr));
   EXPECT_TRUE(netplay_driver_ctl(NETPLAY_CTL_PAUSE, nullptr));
   EXPECT_TRUE(netplay_driver_ctl(NETPLAY_CTL_LOAD_SAVESTATE, nullptr));
   EXPECT_TRUE(netplay_driver_ctl(NETPLAY_CTL_DESYNC_PUSH, nullptr));
   EXPECT_TRUE(netplay_driver_ctl(NETPLAY_CTL_DESYNC_POP, nullptr));

   // The mark that asks for netplay to be enabled.
   EXPECT_TRUE(netplay_driver_ctl(NETPLAY_CTL_ENABLE_CLIENT, nullptr));
   EXPECT_TRUE(netplay_driver_ctl(NETPLAY_CTL_IS_ENABLED, nullptr));
   netplay_deinit();
   EXPECT_TRUE(netplay_driver_ctl(NETPLAY_CTL_IS_ENABLED, nullptr)) << "the start that follows the stop sees it";
   // A refused start still uses up the mark, so the query below turns false and nothing is left
   // for the next test.
   EXPECT_FALSE(netplay_init("127.0.0.1", 55435));
   EXPECT_FALSE(netplay_driver_ctl(NETPLAY_CTL_IS_ENABLED, nullptr)) << "the refused start answered it";
}

// A start that did not ask for netplay hears nothing of it; one that
// asked is told that it cannot run.
TEST(netplay, only_a_start_that_asked_is_told_netplay_cannot_run)
{
   test_scratch_dir dir;
   // The flag belongs to the whole process, so its old value is kept and put back after the last
   // case.
   bool verbose = *log_verbosity_flag();
   *log_verbosity_flag() = true;
   const struct
   {
      enum netplay_driver_ctl_state ask;
      const char *host;
      const char *logged;
   } cases[] = {
      {NETPLAY_CTL_NONE, NULL, ""},
      {NETPLAY_CTL_NONE, "127.0.0.1", ""},
      {NETPLAY_CTL_ENABLE_SERVER, NULL,
       "[ERROR] [netplay] Cannot start netplay server on :55435: netplay is not available.\n"},
      {NETPLAY_CTL_ENABLE_CLIENT, "127.0.0.1",
       "[ERROR] [netplay] Cannot start netplay client of 127.0.0.1:55435: netplay is not available.\n"},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.logged);
      // The first two cases leave no mark, so even a start that names a host has to log nothing.
      if (c.ask != NETPLAY_CTL_NONE)
         netplay_driver_ctl(c.ask, nullptr);
      // The start event stops netplay before it starts it.
      netplay_deinit();
      // Capturing begins after the stop, so the exact comparison sees only what netplay_init
      // writes.
      test_stderr_capture capture(dir.file("err.txt"));
      EXPECT_FALSE(netplay_init(c.host, 55435));
      EXPECT_EQ(capture.finish(), c.logged);
   }
   *log_verbosity_flag() = verbose;
}
