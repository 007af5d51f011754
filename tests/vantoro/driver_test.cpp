/*
 * Checks how drivers are looked up by class and ident, how a class's list is stepped through, how
 * the audio input rate is fitted to the display, and how the whole set starts and stops. Input and
 * results mostly pass through shared state: the settings, the runloop's timing and the audio
 * driver's state. Tests write that state first, make the call, then read the state back or search
 * the captured log. The fixture names null drivers and turns logging on, since several checks
 * match exact log lines.
 */
#include "driver.h"

#include "audio/audio_front.h"
#include "config/configuration.h"
#include "gfx/video_driver.h"
#include "gfx/video_front.h"
#include "input/input_front.h"
#include "kelora-common/log/log.h"
#include "runloop.h"
#include "vantoro.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
class driver_glue : public ::testing::Test
{
protected:
   void SetUp() override
   {
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
      runloop_settings_defaults();
      *log_verbosity_flag() = true;
      struct settings *s = config_get_ptr();
      strcpy(s->arrays.video_driver, "null");
      strcpy(s->arrays.audio_driver, "null");
      strcpy(s->arrays.input_driver, "null");
      strcpy(s->arrays.menu_driver, "null");
   }
   // driver_uninit also runs after tests that started no driver, and a second time after the test
   // that calls it itself, so it has to cope with nothing being started. It comes before the
   // runloop is destroyed.
   void TearDown() override
   {
      driver_uninit();
      *log_verbosity_flag() = false;
      runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
   }
   test_scratch_dir scratch;
};

TEST_F(driver_glue, lookup_by_index_and_ident)
{
   // The marker text shows whether a lookup wrote to the buffer: index 0 replaces it with "d3d12",
   // while index 99 must return null and leave it alone.
   char ident[64] = "untouched";
   EXPECT_NE(driver_find_handle("video_driver", 0, ident, sizeof(ident)), nullptr);
   EXPECT_STREQ(ident, "d3d12");
   strcpy(ident, "untouched");
   EXPECT_EQ(driver_find_handle("video_driver", 99, ident, sizeof(ident)), nullptr);
   EXPECT_STREQ(ident, "untouched");
   EXPECT_EQ(driver_find_handle("no_such_class", 0, ident, sizeof(ident)), nullptr);
   // Index 0 succeeds and index 1 fails, which pins this class to a single driver.
   EXPECT_NE(driver_find_handle("midi_driver", 0, ident, sizeof(ident)), nullptr);
   EXPECT_EQ(driver_find_handle("midi_driver", 1, ident, sizeof(ident)), nullptr);
   EXPECT_NE(driver_find_handle("record_driver", 0, ident, sizeof(ident)), nullptr);
   EXPECT_STREQ(ident, "null");
   EXPECT_EQ(driver_find_handle("record_driver", 1, ident, sizeof(ident)), nullptr);

   const struct
   {
      const char *driver_class;
      const char *ident;
      // Only the sign matters here: 1 means some valid index is expected, not position 1, and -1
      // means not found.
      int index;
   } cases[] = {
      {"video_driver", "NULL", 1},    {"audio_driver", "null", 1},  {"input_driver", "Null", 1},
      {"camera_driver", "null", 1},   {"wifi_driver", "null", 1},   {"location_driver", "null", 1},
      {"menu_driver", "null", 1},     {"midi_driver", "null", 1},   {"audio_resampler_driver", "none", -1},
      {"video_driver", "nosuch", -1}, {"bogus_driver", "null", -1},
   };
   // Found (1): the index names a driver of that ident, ignoring case.
   for (const auto &c : cases)
   {
      int index = driver_find_index(c.driver_class, c.ident);
      if (c.index < 0)
      {
         EXPECT_EQ(index, -1) << c.driver_class << " " << c.ident;
         continue;
      }
      // The position depends on the order of the class's list, so it is not compared. It is passed
      // back through driver_find_handle instead, and the ident found there must match, so "NULL"
      // may lead to "null".
      ASSERT_GE(index, 0) << c.driver_class << " " << c.ident;
      char found[64] = "";
      EXPECT_NE(driver_find_handle(c.driver_class, index, found, sizeof(found)), nullptr);
      EXPECT_EQ(_stricmp(found, c.ident), 0) << c.driver_class;
   }
}

TEST_F(driver_glue, an_unknown_name_falls_back_to_the_first_driver_of_its_class)
{
   strcpy(config_get_ptr()->arrays.audio_driver, "nosuch");
   // Both lookups below succeed in spite of the unknown names, so the log is the only place where
   // the fallback can be told from a normal match. The capture has to start before them.
   test_stderr_capture capture(scratch.file("stderr.txt"));
   EXPECT_TRUE(audio_driver_find());
   strcpy(config_get_ptr()->arrays.wifi_driver, "nowifi");
   EXPECT_TRUE(wifi_driver_ctl(WIFI_CTL_FIND_DRIVER, nullptr));
   std::string log = capture.finish();
   EXPECT_NE(log.find("[ERROR] Couldn't find any audio driver named \"nosuch\"\n"
                      "[INFO] Available audio drivers are:\n"),
             std::string::npos)
      << log;
   EXPECT_NE(log.find("[WARN] Going to default to first audio driver...\n"), std::string::npos) << log;
   EXPECT_NE(log.find("Couldn't find any wifi driver named \"nowifi\""), std::string::npos) << log;
   EXPECT_NE(audio_driver_state_get_ptr()->driver, nullptr);
}

TEST_F(driver_glue, first_last_previous_next_and_index)
{
   char ident[64];
   // The ident buffer is both input and output: a step reads the current name from it and
   // overwrites it with the neighbour's, so successive calls walk the list.
   struct driver_ctx_info info = {"video_driver", ident, sizeof(ident)};

   // The walk goes over the video list in its order, whatever it holds;
   // it ends with "null".
   std::vector<std::string> list;
   for (size_t i = 0; video_drivers[i]; i++)
      list.push_back(video_drivers[i]->ident);
   ASSERT_GE(list.size(), 3u);
   ASSERT_EQ(list.back(), "null");
   const size_t last = list.size() - 1;
   // A name to be overwritten; finding the first or last driver does not depend on where the walk
   // stands.
   strcpy(ident, "x");
   EXPECT_TRUE(driver_ctl(&info, DRIVER_CTL_FIND_FIRST));
   EXPECT_EQ(ident, list[0]);
   strcpy(ident, "x");
   EXPECT_TRUE(driver_ctl(&info, DRIVER_CTL_FIND_LAST));
   EXPECT_EQ(ident, list[last]);
   // The test comes before the decrement, so the body sees last - 1 down to 0 and the unsigned
   // index is never used after wrapping. With three drivers it runs for 1, then 0.
   for (size_t i = last; i-- > 0;)
   {
      EXPECT_TRUE(driver_ctl(&info, DRIVER_CTL_FIND_PREV));
      EXPECT_EQ(ident, list[i]);
   }
   EXPECT_TRUE(driver_ctl(&info, DRIVER_CTL_FIND_NEXT));
   EXPECT_EQ(ident, list[1]);

   // "previous" from the first driver, "next" from the last or from an
   // ident not in the list: a warning, false, nothing changed.
   test_stderr_capture capture(scratch.file("stderr.txt"));
   strcpy(ident, list[0].c_str());
   EXPECT_FALSE(driver_ctl(&info, DRIVER_CTL_FIND_PREV));
   EXPECT_EQ(ident, list[0]);
   strcpy(ident, "null");
   EXPECT_FALSE(driver_ctl(&info, DRIVER_CTL_FIND_NEXT));
   EXPECT_STREQ(ident, "null");
   strcpy(ident, "gone");
   EXPECT_FALSE(driver_ctl(&info, DRIVER_CTL_FIND_NEXT));
   EXPECT_STREQ(ident, "gone");
   std::string log = capture.finish();
   EXPECT_NE(log.find("[WARN] Couldn't find any previous driver (current one: \"" + list[0] + "\").\n"),
             std::string::npos)
      << log;
   EXPECT_NE(log.find("[WARN] Could not find any next driver (current one: \"gone\").\n"), std::string::npos) << log;

   strcpy(ident, "null");
   EXPECT_TRUE(driver_ctl(&info, DRIVER_CTL_FIND_INDEX));
   // The index comes back in len, the field that otherwise holds the buffer's size, so the size is
   // restored before the next call.
   EXPECT_EQ(info.len, (int)last);
   info.len = sizeof(ident);
   strcpy(ident, "gone");
   // An unknown ident still returns true; only the -1 in len tells that nothing was found.
   EXPECT_TRUE(driver_ctl(&info, DRIVER_CTL_FIND_INDEX));
   EXPECT_EQ(info.len, -1);

   // The recording's one driver is its first and its last.
   struct driver_ctx_info record = {"record_driver", ident, sizeof(ident)};
   strcpy(ident, "kept");
   EXPECT_TRUE(driver_ctl(&record, DRIVER_CTL_FIND_LAST));
   EXPECT_STREQ(ident, "null");

   // With no data passed, these three return false, unlike DRIVER_CTL_RESET, which takes none and
   // succeeds.
   EXPECT_FALSE(driver_ctl(nullptr, (enum driver_ctl_state)9));
   EXPECT_FALSE(driver_ctl(nullptr, DRIVER_CTL_SET_SYSTEM_AV_INFO));
   EXPECT_FALSE(driver_ctl(nullptr, DRIVER_CTL_SET_REFRESH_RATE));
}

TEST_F(driver_glue, rates_follow_the_display_within_the_skew)
{
   const struct
   {
      double fps;
      float refresh;
      bool vrr;
      // The core's 32040.5 Hz is scaled by refresh over fps when the two lie within the 0.05 skew.
      // 60.0988 against 59.94 is about 0.26% off, giving roughly 31955.8 Hz; 50 against 59.94 is
      // too far off, so the rate stays. Variable refresh or a refresh rate of 0 also leaves it
      // unscaled, without the deviation message.
      double expected_rate;
      bool deviates;
      // Set when the game outruns the display and its rate was not fitted: 75 on 60, or 60.5 on 60
      // with variable refresh. 61 on 60 is fitted instead, and 50 on 59.94 is slower than the
      // display.
      bool forced;
   } cases[] = {
      {60.0988, 59.94f, false, 59.94f / 60.0988 * 32040.5, false, false},
      {50.0, 59.94f, false, 32040.5, true, false},
      {61.0, 60.0f, false, 60.0 / 61.0 * 32040.5, false, false},
      {75.0, 60.0f, false, 32040.5, true, true},
      {60.5, 60.0f, true, 32040.5, false, true},
      {60.0988, 0.0f, false, 32040.5, false, false},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.fps);
      struct settings *s = config_get_ptr();
      s->floats.video_refresh_rate = c.refresh;
      s->floats.audio_max_timing_skew = 0.05f;
      s->bools.vrr_runloop_enable = c.vrr;
      runloop_av_info_ptr()->timing.frame_rate = c.fps;
      runloop_av_info_ptr()->timing.audio_rate = 32040.5;
      test_stderr_capture capture(scratch.file("stderr.txt"));
      driver_adjust_system_rates();
      std::string log = capture.finish();
      float rate = audio_driver_state_get_ptr()->input_rate;
      // The rate is stored as a float, whose steps near 32000 are about 0.002, so an exact
      // comparison with the double would be too strict.
      EXPECT_NEAR(rate, c.expected_rate, 0.01);
      char line[128];
      // Built from the rate just read back, so the logged figure and the stored one have to agree.
      snprintf(line, sizeof(line), "[Audio]: Set audio input rate to: %.2f Hz.\n", rate);
      EXPECT_NE(log.find(line), std::string::npos) << log;
      EXPECT_EQ(log.find("Timings deviate too much") != std::string::npos, c.deviates) << log;
      // The rows share one runloop, so the last row, expecting false after two that force it, also
      // checks that the state is cleared again.
      EXPECT_EQ(runloop_ctl(RUNLOOP_CTL_GET_NONBLOCK_FORCED, nullptr), c.forced);
      EXPECT_EQ(log.find("Game FPS > Monitor FPS. Cannot rely on VSync.") != std::string::npos, c.forced);
   }
}

TEST_F(driver_glue, null_drivers_start_and_tear_down_in_order)
{
   // Geometry and timing are filled in before drivers_init, because the audio input rate checked
   // below is derived from this timing.
   runloop_av_info_ptr()->geometry = {320, 240, 320, 240, 4.0f / 3.0f};
   runloop_av_info_ptr()->timing = {60.0, 48000.0};
   drivers_init(DRIVERS_CMD_ALL);
   EXPECT_NE(video_driver_get_ptr(false), nullptr);
   EXPECT_STREQ(video_driver_get_ident(), "null");
   EXPECT_TRUE(audio_driver_active);
   EXPECT_NE(audio_driver_state_get_ptr()->driver_data, nullptr);
   // 60 fps on the default 59.94 Hz display: within the skew.
   EXPECT_NEAR(audio_driver_state_get_ptr()->input_rate, 48000.0 * config_get_ptr()->floats.video_refresh_rate / 60.0,
               0.01);

   // The non-blocking state reaches video and audio.
   struct audio_driver_state *audio = audio_driver_state_get_ptr();
   // driver_set_nonblock_state picks the audio chunk size from this flag, so the flag is changed
   // before each call, and both directions are checked.
   input_driver_nonblock_state = true;
   driver_set_nonblock_state();
   EXPECT_EQ(audio->chunk_size, audio->chunk_nonblock_size);
   input_driver_nonblock_state = false;
   driver_set_nonblock_state();
   EXPECT_EQ(audio->chunk_size, audio->chunk_block_size);

   driver_uninit();
   EXPECT_EQ(video_driver_get_ptr(false), nullptr);
   EXPECT_EQ(audio_driver_state_get_ptr()->driver_data, nullptr);

   // A reset after a teardown leaves the core callbacks empty.
   EXPECT_TRUE(driver_ctl(nullptr, DRIVER_CTL_RESET));
   // The teardown was checked for dropping the driver's instance data; the reset must also drop
   // the choice of driver itself.
   EXPECT_EQ(audio_driver_state_get_ptr()->driver, nullptr);
}
} // namespace
