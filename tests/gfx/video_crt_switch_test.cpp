/*
 * Feeds frame sizes and core rates to the CRT switch and checks which display modes it asks for.
 * The fixture puts a recording display server into the global video front state, and each request
 * lands in mode_calls for the test to inspect. The switch remembers its last mode in global state,
 * so SetUp clears that state and the order of frames within a test matters. Most tests call
 * crt_switch_frame through the frame helper; the last one goes through video_driver_frame.
 */
#include "gfx/video_crt_switch.h"

#include <gtest/gtest.h>

#include <math.h>

#include <string>
#include <vector>

#include "config/configuration.h"
#include "gfx/video_driver.h"
#include "gfx/video_front.h"
#include "gfx/video_front_state.h"
#include "kelora-common/log/log.h"
#include "run/run_state.h"
#include "tests/gfx/video_test_support.h"

namespace
{

// A display server that keeps every mode it is asked for.
struct mode_call
{
   unsigned width, height;
   // The whole rate of the mode beside the core's exact one: a 60.1 Hz core gives 60 here and 60.1
   // in hz.
   int int_hz;
   float hz;
   int center, monitor_index, xoffset;
};

// Global because the callback is a plain function that ignores its instance pointer; SetUp empties
// it for each test.
std::vector<mode_call> mode_calls;

bool recording_set_resolution(void *, unsigned width, unsigned height, int int_hz, float hz, int center,
                              int monitor_index, int xoffset)
{
   mode_calls.push_back({width, height, int_hz, hz, center, monitor_index, xoffset});
   return true;
}

struct crt_switch_test : ::testing::Test
{
   void SetUp() override
   {
      video_test_setup();
      *crt_switch_state_ptr() = {};
      server.set_resolution = recording_set_resolution;
      server.ident = "recording";
      struct video_front_state *video = video_front_state_ptr();
      // Kept so TearDown can put them back: server is a member of the fixture, and the global
      // state must not point to it once the fixture is gone.
      saved_server = video->display_server;
      saved_instance = video->display_server_instance;
      video->display_server = &server;
      video->display_server_instance = &server;
      mode_calls.clear();
   }
   void TearDown() override
   {
      struct video_front_state *video = video_front_state_ptr();
      video->display_server = saved_server;
      video->display_server_instance = saved_instance;
      video_test_teardown();
   }
   void frame(unsigned width, unsigned height, double core_hz, unsigned mode, unsigned super = 0, int center = 0)
   {
      // The core's rate is not an argument of crt_switch_frame; it travels through the run loop's
      // timing.
      runloop_av_info_ptr()->timing.frame_rate = core_hz;
      struct video_frame_info info = {};
      info.crt_switch_resolution = mode;
      info.crt_switch_resolution_super = super;
      info.crt_switch_center_adjust = center;
      info.monitor_index = 1;
      crt_switch_frame(width, height, &info);
   }
   struct display_server_driver server = {};
   const struct display_server_driver *saved_server = NULL;
   void *saved_instance = NULL;
};

} // namespace

TEST_F(crt_switch_test, each_frame_size_and_rate_asks_for_its_mode)
{
   // Mode 1 expects a rate near the core's, so 52.9 gives 50 and 57 gives 60; mode 2 expects 120
   // for both 50 and 60, and 110 for 55. A super width of 2560 is used as it is, while 1 triples
   // 320 to 960. The ratio often follows the core's size, not the mode's: 256x192 is shown in 200
   // lines but keeps 256/192.
   const struct
   {
      unsigned width, height;
      double core_hz;
      unsigned mode, super;
      unsigned want_width, want_height;
      int want_hz;
      float want_aspect; // 0: the ratio in force stays
   } cases[] = {
      {256, 224, 60.1, 1, 0, 256, 224, 60, 256.0f / 224.0f},
      {320, 240, 50.0, 2, 0, 320, 240, 120, 320.0f / 240.0f},
      {320, 240, 60.0, 2, 0, 320, 240, 120, 320.0f / 240.0f},
      {320, 240, 55.0, 2, 0, 320, 240, 110, 320.0f / 240.0f},
      {320, 240, 60.0, 1, 2560, 2560, 240, 60, 2560.0f / 240.0f},
      {256, 224, 60.0, 1, 2560, 2560, 224, 60, 2560.0f / 224.0f},
      {320, 240, 60.0, 1, 1, 960, 240, 60, 960.0f / 240.0f},
      {4, 4, 60.0, 1, 0, 320, 240, 60, 320.0f / 240.0f},
      {160, 144, 50.0, 1, 0, 160, 288, 50, 160.0f * 0.0034722222f},
      {160, 144, 60.0, 1, 0, 160, 144, 60, 0.0f},
      {640, 528, 60.0, 1, 0, 640, 480, 60, 640.0f * 0.0018939394f},
      {640, 528, 50.0, 1, 0, 640, 528, 50, 640.0f / 528.0f},
      {256, 192, 60.0, 1, 0, 256, 200, 60, 256.0f / 192.0f},
      {256, 210, 60.0, 1, 0, 256, 224, 60, 256.0f / 210.0f},
      {320, 230, 60.0, 1, 0, 320, 240, 60, 320.0f / 230.0f},
      {320, 250, 60.0, 1, 0, 320, 254, 60, 320.0f / 250.0f},
      {320, 240, 55.0, 1, 0, 320, 254, 55, 320.0f / 240.0f},
      {320, 230, 55.0, 1, 0, 320, 254, 55, 320.0f / 240.0f},
      {320, 240, 52.9, 1, 0, 320, 240, 50, 320.0f / 240.0f},
      {320, 240, 57.0, 1, 0, 320, 240, 60, 320.0f / 240.0f},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " + std::to_string(c.core_hz) +
                   " mode " + std::to_string(c.mode) + " super " + std::to_string(c.super));
      *crt_switch_state_ptr() = {};
      // With the switch state cleared as well, a row that repeats the previous row's size, such as
      // the second 320x240 one, still produces a request of its own.
      mode_calls.clear();
      // No row expects 1.5, so finding it afterwards proves that the ratio was left alone.
      video_driver_set_aspect_ratio_value(1.5f);
      frame(c.width, c.height, c.core_hz, c.mode, c.super);
      ASSERT_EQ(mode_calls.size(), 1u);
      EXPECT_EQ(mode_calls[0].width, c.want_width);
      EXPECT_EQ(mode_calls[0].height, c.want_height);
      EXPECT_EQ(mode_calls[0].int_hz, c.want_hz);
      EXPECT_EQ(mode_calls[0].monitor_index, 1);
      EXPECT_FLOAT_EQ(video_driver_get_aspect_ratio(), c.want_aspect > 0.0f ? c.want_aspect : 1.5f);
      EXPECT_TRUE(crt_switch_state_ptr()->active);
   }
}

TEST_F(crt_switch_test, the_rate_is_set_and_shown_when_it_changes)
{
   test_scratch_dir dir;
   test_stderr_capture capture(dir.file("log.txt"));
   *log_verbosity_flag() = true;
   frame(256, 224, 60.1, 1);
   frame(320, 240, 60.1, 1);
   // Only this frame changes the rate; the one before it brought a new size at the same 60.1 Hz,
   // which asks for a mode but must not log the rate again.
   frame(320, 240, 50.0, 1, 0, 4);
   std::string log = capture.finish();
   ASSERT_EQ(mode_calls.size(), 3u);
   EXPECT_FLOAT_EQ(mode_calls[0].hz, 60.1f);
   EXPECT_FLOAT_EQ(config_get_ptr()->floats.video_refresh_rate, 50.0f);
   size_t first = log.find("Setting refresh rate to: 60.000 Hz.");
   ASSERT_NE(first, std::string::npos) << log;
   EXPECT_EQ(log.find("Setting refresh rate to: 60.000 Hz.", first + 1), std::string::npos) << log;
   EXPECT_NE(log.find("Setting refresh rate to: 50.000 Hz."), std::string::npos) << log;
}

TEST_F(crt_switch_test, exactly_100_hz_keeps_the_previous_standard_rate)
{
   frame(320, 240, 60.0, 1);
   // The new size makes the switch ask again, so the kept 60 can be seen next to the exact 100.
   frame(256, 224, 100.0, 1);
   ASSERT_EQ(mode_calls.size(), 2u);
   EXPECT_EQ(mode_calls[1].int_hz, 60);
   EXPECT_FLOAT_EQ(mode_calls[1].hz, 100.0f);
}

TEST_F(crt_switch_test, the_mode_is_asked_again_only_for_a_new_size_or_centre)
{
   frame(320, 240, 60.0, 1);
   frame(320, 240, 60.0, 1);
   EXPECT_EQ(mode_calls.size(), 1u);
   frame(320, 240, 60.0, 1, 0, 3);
   ASSERT_EQ(mode_calls.size(), 2u);
   // The one centre adjustment arrives in two arguments, center and xoffset.
   EXPECT_EQ(mode_calls[1].center, 3);
   EXPECT_EQ(mode_calls[1].xoffset, 3);
   frame(320, 240, 60.0, 1, 0, 3);
   EXPECT_EQ(mode_calls.size(), 2u);
   // A new width is enough, even with height, rate and centre unchanged.
   frame(256, 240, 60.0, 1, 0, 3);
   EXPECT_EQ(mode_calls.size(), 3u);
}

TEST_F(crt_switch_test, switching_off_asks_for_nothing)
{
   frame(320, 240, 60.0, 0);
   EXPECT_TRUE(mode_calls.empty());
   EXPECT_FALSE(crt_switch_state_ptr()->active);
}

TEST_F(crt_switch_test, the_video_front_switches_after_every_driver_frame)
{
   bool threaded = false;
   init_video(&threaded);
   struct video_front_state *video = video_front_state_ptr();
   // Set again after init_video, so the recording server is in force whatever that call selected.
   video->display_server = &server;
   video->display_server_instance = &server;
   video->active = true;
   config_get_ptr()->uints.crt_switch_resolution = 1;
   runloop_av_info_ptr()->timing.frame_rate = 60.0;
   // Static storage keeps these 153600 bytes off the stack. A row is 640 bytes long, so the pitch
   // passed below exceeds the 512 bytes that 256 pixels use.
   static uint16_t pixels[240][320];
   video_driver_frame(pixels, 256, 224, sizeof(pixels[0]));
   // The repeated frame has the same size and rate, so the count must stay at one.
   video_driver_frame(pixels, 256, 224, sizeof(pixels[0]));
   ASSERT_EQ(mode_calls.size(), 1u);
   EXPECT_EQ(mode_calls[0].width, 256u);
   EXPECT_EQ(mode_calls[0].height, 224u);
   EXPECT_EQ(mode_calls[0].int_hz, 60);
}
