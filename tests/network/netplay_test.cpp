#include "network/netplay/netplay.h"

#include <gtest/gtest.h>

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
   EXPECT_FALSE(netplay_init("127.0.0.1", 55435));
   netplay_deinit();
   EXPECT_FALSE(netplay_driver_ctl(NETPLAY_CTL_IS_ENABLED, nullptr));
}
