#include "network/netplay/netplay.h"

#include <gtest/gtest.h>

#include <string>

#include "config/configuration.h"
#include "kelora-common/log/log.h"
#include "runloop.h"
#include "tests/support/http_test_server.h"
#include "tests/support/test_support.h"

namespace
{
class netplay_frontend : public ::testing::Test
{
protected:
   void SetUp() override
   {
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
      *log_verbosity_flag() = true;
   }
   void TearDown() override
   {
      netplay_deinit();
      *log_verbosity_flag() = false;
      runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
   }
   test_scratch_dir dir;
};

TEST_F(netplay_frontend, without_a_session_the_switch_answers_as_netplay_not_running)
{
   EXPECT_FALSE(netplay_driver_ctl(NETPLAY_CTL_IS_ENABLED, nullptr));
   EXPECT_FALSE(netplay_driver_ctl(NETPLAY_CTL_IS_REPLAYING, nullptr));
   EXPECT_TRUE(netplay_driver_ctl(NETPLAY_CTL_PRE_FRAME, nullptr)) << "the core runs";
   EXPECT_TRUE(netplay_driver_ctl(NETPLAY_CTL_POST_FRAME, nullptr));
   EXPECT_TRUE(netplay_driver_ctl(NETPLAY_CTL_PAUSE, nullptr));
   EXPECT_TRUE(netplay_driver_ctl(NETPLAY_CTL_STATE_LOADED, nullptr));
   EXPECT_TRUE(netplay_driver_ctl(NETPLAY_CTL_DESYNC_BEGIN, nullptr));
   EXPECT_TRUE(netplay_driver_ctl(NETPLAY_CTL_DESYNC_END, nullptr));
}

// Not asked for, a start does nothing and says nothing.
TEST_F(netplay_frontend, a_start_not_asked_for_is_silent)
{
   test_stderr_capture capture(dir.file("log.txt"));
   EXPECT_FALSE(netplay_init(NULL, 55435));
   EXPECT_FALSE(netplay_init("127.0.0.1", 55435));
   EXPECT_EQ(capture.finish(), "");
}

// A failed start keeps netplay asked for; a stop of a running one ends the
// request.
TEST_F(netplay_frontend, a_stop_ends_the_request_only_of_a_running_netplay)
{
   ASSERT_TRUE(netplay_driver_ctl(NETPLAY_CTL_ENABLE_CLIENT, nullptr));
   EXPECT_TRUE(netplay_driver_ctl(NETPLAY_CTL_IS_ENABLED, nullptr));
   test_stderr_capture capture(dir.file("log.txt"));
   EXPECT_FALSE(netplay_init(NULL, 55435)) << "a client without a host";
   EXPECT_FALSE(netplay_init("127.0.0.1", (unsigned)test_http_unused_port())) << "nothing listens";
   std::string log = capture.finish();
   EXPECT_NE(log.find("[INFO] [netplay] Connecting to netplay host\n"), std::string::npos) << log;
   EXPECT_NE(log.find("[WARN] Failed to initialize netplay.\n"), std::string::npos) << log;
   netplay_deinit();
   EXPECT_TRUE(netplay_driver_ctl(NETPLAY_CTL_IS_ENABLED, nullptr));

   ASSERT_TRUE(netplay_driver_ctl(NETPLAY_CTL_ENABLE_SERVER, nullptr));
   ASSERT_TRUE(netplay_init(NULL, (unsigned)test_http_unused_port()));
   EXPECT_TRUE(netplay_driver_ctl(NETPLAY_CTL_IS_ENABLED, nullptr));
   EXPECT_TRUE(netplay_driver_ctl(NETPLAY_CTL_PRE_FRAME, nullptr));
   EXPECT_TRUE(netplay_driver_ctl(NETPLAY_CTL_POST_FRAME, nullptr));
   EXPECT_FALSE(netplay_driver_ctl(NETPLAY_CTL_IS_REPLAYING, nullptr));
   netplay_deinit();
   EXPECT_FALSE(netplay_driver_ctl(NETPLAY_CTL_IS_ENABLED, nullptr));
}
} // namespace
