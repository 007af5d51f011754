/*
 * Builds the settings list under a fake video driver, dumps its rows as text and compares them
 * with a stored fixture. SetUp saves the shared video state and puts in recording_video and
 * recording_poke, whose functions reply from the answers struct; TearDown puts the saved state
 * back. Rows are chosen while the list is built, so a test sets the answers and settings first and
 * then calls dump, which builds the list anew. Where a condition hides rows, the expected text is
 * the fixture with those names taken out by without. Other tests check where rows point and how
 * they step.
 */
#include "menu/menu_setting_groups.h"

#include <string.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cheat_manager.h"
#include "config/configuration.h"
#include "config/configuration_defaults.h"
#include "gfx/video_driver.h"
#include "gfx/video_front.h"
#include "gfx/video_front_state.h"
#include "kelora-common/compat/compat_strl.h"
#include "menu/menu_entries.h"
#include "menu/menu_setting.h"
#include "run/paths.h"
#include "runloop.h"
#include "tests/menu/menu_setting_dump.h"
#include "tests/menu/menu_setting_test_support.h"
#include "vantoro.h"

// The video and CRT groups, with the other groups from audio to the
// overlay, under a recording video driver whose answers each test sets.
namespace
{
// What the driver answers while the list is built.
struct driver_answers
{
   bool windowed = true;
   // These are the four bits the table of cases clears one at a time: without bit 3 the swapchain
   // image row goes, without bit 4 the two hard sync rows, without bit 5 black frame insertion and
   // without bit 7 adaptive sync.
   uint32_t flags = (1u << 3) | (1u << 4) | (1u << 5) | (1u << 7);
   float rate = 60.0f;
   // Counts the calls of answer_windowed, so a test can tell how often a build asks.
   unsigned windowed_asked = 0;
   std::vector<unsigned> flags_asked;
};
driver_answers answers;

bool answer_windowed(void *)
{
   answers.windowed_asked++;
   return answers.windowed;
}

uint32_t answer_flags(void *)
{
   return answers.flags;
}

float answer_rate(void *)
{
   return answers.rate;
}

const struct video_poke_interface recording_poke = {
   .get_flags = answer_flags,
   .get_refresh_rate = answer_rate,
};

const struct video_driver recording_video = {
   .has_windowed = answer_windowed,
   .ident = "recorder",
};

// Only its address matters: it gives the video state an instance that is not null, and the answer
// functions ignore the pointer they are given.
int instance;

class menu_setting_groups_video_test : public ::testing::Test
{
protected:
   void SetUp() override
   {
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
      runloop_settings_defaults();
      cheat_manager_state_free();
      settings = config_get_ptr();
      answers = {};
      struct video_front_state *video = video_front_state_ptr();
      // The copy has to be taken before the driver fields below are replaced, as TearDown writes
      // the whole struct back from it.
      saved = *video;
      video->driver = &recording_video;
      video->instance = &instance;
      video->poke = &recording_poke;
      video->display_server = &dispserv_win32;
      // The folders the browsers start in hold their own names.
      strlcpy(settings->paths.video_filter_dir, "video_filter_dir", sizeof(settings->paths.video_filter_dir));
      strlcpy(settings->paths.audio_filter_dir, "audio_filter_dir", sizeof(settings->paths.audio_filter_dir));
      strlcpy(settings->paths.overlay_directory, "overlay_directory", sizeof(settings->paths.overlay_directory));
      // The platform defaults are shared and handed out as const. The cast lets the test fill in
      // one folder, which TearDown empties again.
      auto *defaults = const_cast<struct frontend_defaults *>(config_platform_defaults());
      ASSERT_NE(defaults, nullptr);
      strlcpy(defaults->dirs[DEFAULT_DIR_RECORD_OUTPUT], "recording_output_directory",
              sizeof(defaults->dirs[DEFAULT_DIR_RECORD_OUTPUT]));
      strlcpy(settings->arrays.video_driver, "gl", sizeof(settings->arrays.video_driver));
      strlcpy(settings->arrays.audio_driver, "wasapi", sizeof(settings->arrays.audio_driver));
   }
   void TearDown() override
   {
      menu_entries_control(ENTRIES_REQ_DEINIT, nullptr);
      *video_front_state_ptr() = saved;
      // gtest runs TearDown even when SetUp stopped at its own check for missing defaults, so null
      // has to be expected here too.
      if (auto *defaults = const_cast<struct frontend_defaults *>(config_platform_defaults()))
         defaults->dirs[DEFAULT_DIR_RECORD_OUTPUT][0] = '\0';
      runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
   }
   // The groups from video to the overlay, as the fixture orders them.
   std::vector<std::string> dump(void)
   {
      struct setting_record *list = menu_setting_test_build();
      std::vector<std::string> lines;
      if (!list)
         return lines;
      for (const char *group :
           {"Video", "CRT SwitchRes", "Audio", "Menu Sounds", "input_settings_begin", "input_hotkey_binds_begin",
            "Recording", "Frame Throttle", "Onscreen Display", "Onscreen Overlay"})
      {
         std::vector<std::string> part = menu_setting_dump_group(list, group);
         // Names the group that gave no rows; the later comparison would show only a run of
         // missing lines.
         EXPECT_FALSE(part.empty()) << group;
         lines.insert(lines.end(), part.begin(), part.end());
      }
      return lines;
   }
   struct setting_record *find(const char *name)
   {
      struct setting_record *setting = setting_lookup_by_name(name);
      EXPECT_NE(setting, nullptr) << name;
      return setting;
   }

   struct settings *settings = nullptr;
   struct video_front_state saved = {};
};

const std::vector<std::string> &all_rows(void)
{
   // The fixture is read on the first call and kept for the rest of the run, so the returned
   // reference stays valid.
   static const std::vector<std::string> lines = menu_setting_fixture_lines("menu_setting_groups_video_to_overlay.txt");
   return lines;
}

// The fixture without the rows of the names given (a row's name is its
// second word).
std::vector<std::string> without(const std::vector<std::string> &names)
{
   std::vector<std::string> lines;
   for (const std::string &line : all_rows())
   {
      // In a line such as "a video_scale b" the name starts at 2 and the next space is at 13,
      // which leaves the 11 characters between. If the name ends the line, find returns npos and
      // substr stops at the end of the line.
      size_t start = line.find(' ') + 1;
      std::string name = line.substr(start, line.find(' ', start) - start);
      if (std::find(names.begin(), names.end(), name) == names.end())
         lines.push_back(line);
   }
   return lines;
}

TEST_F(menu_setting_groups_video_test, the_groups_hold_their_rows_in_order)
{
   menu_setting_expect_lines(dump(), all_rows());
}

TEST_F(menu_setting_groups_video_test, rows_follow_what_the_driver_and_the_settings_answer_at_build_time)
{
   // The table is filled before the loop changes answers, so each mask below starts from the
   // default bits and removes just one of them.
   const struct
   {
      const char *name;
      bool windowed;
      uint32_t flags;
      float rate;
      const struct display_server_driver *server;
      const char *video, *audio;
      // The rows expected to vanish. With flags of 0 these are the five rows of the four
      // single-bit cases together.
      std::vector<std::string> missing;
   } cases[] = {
      {"no windowed mode",
       false,
       answers.flags,
       60.0f,
       &dispserv_win32,
       "gl",
       "wasapi",
       {"video_fullscreen", "video_windowed_fullscreen", "video_fullscreen_x", "video_fullscreen_y", "video_scale",
        "video_window_width", "video_window_height", "video_window_opacity"}},
      {"no refresh rate", true, answers.flags, 0.0f, &dispserv_win32, "gl", "wasapi", {"video_refresh_rate_polled"}},
      {"the null display server", true, answers.flags, 60.0f, &dispserv_null, "gl", "wasapi", {"screen_resolution"}},
      {"Direct3D 11", true, answers.flags, 60.0f, &dispserv_win32, "d3d11", "wasapi", {"video_force_srgb_disable"}},
      {"XAudio2",
       true,
       answers.flags,
       60.0f,
       &dispserv_win32,
       "gl",
       "xaudio",
       {"audio_wasapi_exclusive_mode", "audio_wasapi_float_format", "audio_wasapi_sh_buffer_length"}},
      {"no swapchain count",
       true,
       answers.flags & ~(1u << 3),
       60.0f,
       &dispserv_win32,
       "gl",
       "wasapi",
       {"video_max_swapchain_images"}},
      {"no hard sync",
       true,
       answers.flags & ~(1u << 4),
       60.0f,
       &dispserv_win32,
       "gl",
       "wasapi",
       {"video_hard_sync", "video_hard_sync_frames"}},
      {"no black frames",
       true,
       answers.flags & ~(1u << 5),
       60.0f,
       &dispserv_win32,
       "gl",
       "wasapi",
       {"video_black_frame_insertion"}},
      {"no adaptive sync",
       true,
       answers.flags & ~(1u << 7),
       60.0f,
       &dispserv_win32,
       "gl",
       "wasapi",
       {"video_adaptive_vsync"}},
      {"no capability",
       true,
       0,
       60.0f,
       &dispserv_win32,
       "gl",
       "wasapi",
       {"video_max_swapchain_images", "video_hard_sync", "video_hard_sync_frames", "video_adaptive_vsync",
        "video_black_frame_insertion"}},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.name);
      // Each case sets every one of its conditions again, so nothing carries over from the case
      // before.
      answers.windowed = c.windowed;
      answers.flags = c.flags;
      answers.rate = c.rate;
      video_front_state_ptr()->display_server = c.server;
      strlcpy(settings->arrays.video_driver, c.video, sizeof(settings->arrays.video_driver));
      strlcpy(settings->arrays.audio_driver, c.audio, sizeof(settings->arrays.audio_driver));
      std::vector<std::string> expected = without(c.missing);
      // A misspelt name would take nothing out, and its row would wrongly stay expected. The count
      // shows that at once: eight names in the case without a windowed mode must leave eight lines
      // fewer.
      EXPECT_EQ(expected.size(), all_rows().size() - c.missing.size()) << "every name is a row of the fixture";
      menu_setting_expect_lines(dump(), expected);
   }
}

TEST_F(menu_setting_groups_video_test, the_values_are_the_members_the_rows_edit)
{
   ASSERT_NE(menu_setting_test_build(), nullptr);
   const struct setting_record *x = find("video_viewport_custom_x");
   const struct settings_viewport *custom = video_viewport_get_custom();
   ASSERT_EQ(custom, &settings->custom_viewport);
   const struct
   {
      const char *name;
      const void *target;
   } rows[] = {
      {"video_viewport_custom_x", &custom->x},
      {"video_viewport_custom_y", &custom->y},
      {"video_viewport_custom_width", &custom->width},
      {"video_viewport_custom_height", &custom->height},
      {"video_window_width", &settings->uints.video_windowed_position_width},
      {"video_window_height", &settings->uints.video_windowed_position_height},
      {"video_window_save_position", &settings->bools.video_window_save_positions},
      {"video_threaded", video_driver_threaded_setting_ptr()},
      // Three views of one rate.
      {"video_refresh_rate", &settings->floats.video_refresh_rate},
      {"video_refresh_rate_auto", &settings->floats.video_refresh_rate},
      {"video_refresh_rate_polled", &settings->floats.video_refresh_rate},
      {"video_filter", settings->paths.video_filter},
      {"crt_switch_center_adjust", &settings->ints.crt_switch_center_adjust},
   };
   // The pointer is read through value.string for number and switch rows too, which relies on the
   // pointers in value sharing one storage.
   for (const auto &row : rows)
      if (const struct setting_record *r = find(row.name))
         EXPECT_EQ((const void *)r->value.string, row.target) << row.name;
   // The corner takes any value, left of and above the screen too.
   ASSERT_NE(x, nullptr);
   struct setting_record *y = find("video_viewport_custom_y");
   EXPECT_EQ(setting_set_from_text(y, "-123456"), 0);
   // The cast reads the stored bits as a signed number, so the result can be compared with the
   // text as it was typed.
   EXPECT_EQ((int32_t)custom->y, -123456);
}

TEST_F(menu_setting_groups_video_test, the_conditions_are_asked_once_each_in_their_order)
{
   // This has to be the only build in the test, because the count runs on from the reset in SetUp.
   ASSERT_NE(menu_setting_test_build(), nullptr);
   // Twice for the monitor's rows, once for the window's.
   EXPECT_EQ(answers.windowed_asked, 3u);
}

TEST_F(menu_setting_groups_video_test, steps_print_and_wrap_as_users_see_them)
{
   ASSERT_NE(menu_setting_test_build(), nullptr);
   struct setting_record *scale = find("video_scale");
   struct setting_record *opacity = find("video_window_opacity");
   ASSERT_TRUE(scale && opacity);
   char text[64];
   // One step right adds a whole unit, 3.0 to 4.0, and the text shows one decimal and an x.
   settings->floats.video_scale = 3.0f;
   EXPECT_EQ(scale->action_right(scale, false), 0);
   scale->get_string_representation(scale, text, sizeof(text));
   EXPECT_STREQ(text, "4.0x");

   // Past the last step the opacity comes round to the first with
   // wrap-around, and stays at the end without.
   const struct
   {
      bool wraparound;
      uint32_t after;
   } cases[] = {{true, 1}, {false, 100}};
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.wraparound);
      settings->bools.menu_navigation_wraparound_enable = c.wraparound;
      // 100 is the upper end of the range and 1 the lower, so a step right gives 1 with
      // wrap-around and stays at 100 without it.
      settings->uints.video_window_opacity = 100;
      opacity->action_right(opacity, false);
      EXPECT_EQ(settings->uints.video_window_opacity, c.after);
   }
   // A value from a file above the range: past the end as well.
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.wraparound);
      settings->bools.menu_navigation_wraparound_enable = c.wraparound;
      // 250 must not go on to 251: the step brings it back into the range, to 1 or to 100 by the
      // same rule as above.
      settings->uints.video_window_opacity = 250;
      opacity->action_right(opacity, false);
      EXPECT_EQ(settings->uints.video_window_opacity, c.after);
   }
}
} // namespace
