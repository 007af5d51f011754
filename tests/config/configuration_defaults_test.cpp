/*
 * Pins down what a reset of the settings leaves behind: fixed values, driver names, folders, and
 * values taken from the platform's defaults record. The fixture fills that record with the Windows
 * folders, prepares the runtime and fetches the settings record, but leaves the reset to the test,
 * which can first dirty a value or change the platform record. Results are then read from the
 * settings and from the places outside them that the reset also fills, such as the save folders
 * and the audio gains. The platform record is global and is cleared again after each test.
 */
#include "config/configuration.h"

#include "audio/audio_settings.h"
#include "frontend/frontend_defaults.h"
#include "gfx/video_front.h"
#include "input/input_binds.h"
#include "kelora-common/file/file_path.h"
#include "run/paths.h"
#include "runloop.h"
#include "string_list_special.h"
#include "vantoro.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// A fresh record with the Windows platform defaults, as at start-up.
class configuration_defaults : public ::testing::Test
{
protected:
   void SetUp() override
   {
      *frontend_defaults_ptr() = frontend_defaults{};
      // Has to come before the reset in the test body, which copies these folders into the
      // settings.
      frontend_win32_fill_default_directories(frontend_defaults_ptr());
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
      s = config_get_ptr();
      ASSERT_NE(s, nullptr);
   }
   void TearDown() override
   {
      runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
      *frontend_defaults_ptr() = frontend_defaults{};
   }
   struct settings *s = nullptr;
};

// Builds the expected folder with the program's own expansion of ":", so the comparisons do not
// depend on where the test program stands.
std::string expanded(const char *path)
{
   char out[PATH_MAX_LENGTH];
   path_expand_special(out, path, sizeof(out));
   return out;
}
} // namespace

TEST_F(configuration_defaults, drivers_names_and_fixed_values)
{
   // The flag and two map entries are dirtied first; on a fresh record the checks below could pass
   // without the reset doing anything.
   runloop_ctl(RUNLOOP_CTL_SET_GAME_REMAP_ACTIVE, nullptr);
   s->uints.input_remap_ids[3][5] = 1024;
   s->uints.input_keymapper_ids[0][2] = 97;
   runloop_settings_defaults();
   EXPECT_FALSE(runloop_ctl(RUNLOOP_CTL_GET_GAME_REMAP_ACTIVE, nullptr)) << "the remap file is forgotten";
   for (unsigned user = 0; user < 16; user++)
      for (unsigned i = 0; i < 36; i++)
      {
         EXPECT_EQ(s->uints.input_remap_ids[user][i], i);
         EXPECT_EQ(s->uints.input_keymapper_ids[user][i], 0u);
      }
   // Holds just for the first reset in a process, so this test needs a process in which no other
   // test has reset the settings before it.
   EXPECT_TRUE(s->bools.kgui_show_start_screen) << "the first reset of the process";
   EXPECT_STREQ(s->arrays.video_driver, "d3d11");
   EXPECT_STREQ(s->arrays.audio_driver, "xaudio");
   EXPECT_STREQ(s->arrays.audio_resampler, "sinc");
   EXPECT_STREQ(s->arrays.input_driver, "raw");
   EXPECT_STREQ(s->arrays.input_joypad_driver, "xinput");
   EXPECT_STREQ(s->arrays.menu_driver, "xmb");
   for (const char *driver : {s->arrays.camera_driver, s->arrays.wifi_driver, s->arrays.led_driver,
                              s->arrays.location_driver, s->arrays.record_driver, s->arrays.midi_driver})
      EXPECT_STREQ(driver, "null");
   EXPECT_STREQ(s->arrays.netplay_mitm_server, "nyc");
   EXPECT_STREQ(s->arrays.midi_input, "Off");
   EXPECT_STREQ(s->arrays.midi_output, "Off");
   EXPECT_TRUE(s->modified);
   EXPECT_FALSE(s->bools.builtin_mediaplayer_enable);
   EXPECT_EQ(s->floats.video_msg_color_r, 1.0f);
   EXPECT_EQ(s->floats.video_msg_color_g, 1.0f);
   EXPECT_EQ(s->floats.video_msg_color_b, 0.0f);
   // A volume of 0 dB is a factor of 10^(0 / 20) = 1, so the sound passes unchanged.
   EXPECT_EQ(audio_volume_gain, 1.0f) << "0 dB";
   EXPECT_EQ(audio_mixer_volume_gain, 1.0f);
   for (unsigned i = 0; i < 16; i++)
   {
      EXPECT_EQ(s->uints.input_joypad_map[i], i);
      EXPECT_EQ(s->uints.input_kelora_device[i], 1u);
      EXPECT_EQ(s->uints.input_analog_dpad_mode[i], 0u);
      EXPECT_EQ(s->uints.input_mouse_index[i], 0u);
   }
   // Cores are x86-64 builds fetched over https.
   EXPECT_EQ(std::string(s->paths.core_updater_buildbot_url).rfind("https://", 0), 0u);
   EXPECT_NE(std::string(s->paths.core_updater_buildbot_url).find("/nightly/windows-msvc2017-desktop/x86_64/latest/"),
             std::string::npos);
   EXPECT_NE(std::string(s->paths.core_updater_buildbot_assets_url).find("/assets/"), std::string::npos);
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_GET_BLOCK_CONFIG_READ, nullptr));
   for (unsigned user = 0; user < INPUT_MAX_USERS; user++)
      for (unsigned id = 0; id < INPUT_BIND_COUNT; id++)
         if (input_config_binds[user][id].valid)
         {
            EXPECT_EQ(input_config_binds[user][id].id, id);
         }
}

// Every Windows default folder is the program's own, its ":" expanded,
// whatever setting receives it.
TEST_F(configuration_defaults, windows_directories_fill_their_settings_under_the_programs_folder)
{
   runloop_settings_defaults();
   // Pairs each place that receives a folder with the platform's short form of it. Save and state
   // folders are held by the frontend and the recording folders by the global record, so they are
   // fetched through other calls than the rest. An empty short form means the setting must stay
   // empty.
   struct
   {
      const char *setting;
      const char *folder;
   } cases[] = {
      {s->paths.dynamic_wallpapers_directory, ":\\assets\\wallpapers"},
      {s->paths.thumbnails_directory, ":\\thumbnails"},
      {s->paths.input_remapping_directory, ":\\config\\remaps"},
      {s->paths.cache_directory, ""},
      {s->paths.assets_directory, ":\\assets"},
      {s->paths.core_assets_directory, ":\\downloads"},
      {s->paths.playlist_directory, ":\\playlists"},
      {s->paths.kelora_directory, ":\\cores"},
      {s->paths.audio_filter_dir, ":\\filters\\audio"},
      {s->paths.video_filter_dir, ":\\filters\\video"},
      {s->paths.video_shader_dir, ":\\shaders"},
      {s->paths.content_database_path, ":\\database\\kedb"},
      {s->paths.cursor_directory, ":\\database\\cursors"},
      {s->paths.cheat_database_path, ":\\cheats"},
      {s->paths.kelora_info_path, ":\\info"},
      {s->paths.overlay_directory, ":\\overlays"},
      {s->paths.kgui_config_directory, ":\\config"},
      {s->paths.kgui_browser_directory, ""},
      {s->paths.joypad_autoconfig_dir, ":\\autoconfig"},
      {frontend_dir_get_by_kind(FRONTEND_DIR_SAVESTATE), ":\\states"},
      {frontend_dir_get_by_kind(FRONTEND_DIR_SAVEFILE), ":\\saves"},
      {s->paths.system_directory, ":\\system"},
      {s->paths.screenshot_directory, ":\\screenshots"},
      {s->paths.resampler_directory, ""},
      {s->paths.content_history_dir, ""},
      {runloop_global_ptr()->record.output_dir, ""},
      {runloop_global_ptr()->record.config_dir, ""},
   };
   char program[PATH_MAX_LENGTH];
   path_application_dir(program);
   // An empty program folder would be a prefix of any text, and the "is under" check in the loop
   // would then prove nothing.
   ASSERT_NE(program[0], '\0');
   for (const auto &c : cases)
   {
      EXPECT_EQ(std::string(c.setting), expanded(c.folder)) << c.folder;
      if (c.folder[0])
         EXPECT_EQ(std::string(c.setting).rfind(program, 0), 0u) << c.setting << " is not under " << program;
   }
   EXPECT_TRUE(frontend_path_is_empty(FRONTEND_PATH_CONFIG));
   EXPECT_TRUE(frontend_path_is_empty(FRONTEND_PATH_CORE));
}

// The word "default" names the platform's folder, or none where an empty
// folder has a meaning of its own; other keys take no such word.
TEST_F(configuration_defaults, the_word_default_names_the_platforms_folder)
{
   // The start-up hands the platform's defaults to the configuration.
   runloop_settings_defaults();
   // The return value tells whether the key accepts the word, and out holds the folder. These are
   // separate answers: system_directory accepts it but gives an empty folder, although the
   // platform has one, while cheat_database_path has a platform folder and still refuses the word.
   char out[PATH_MAX_LENGTH];
   EXPECT_TRUE(config_default_path("assets_directory", out, sizeof(out)));
   EXPECT_EQ(std::string(out), expanded(":\\assets"));
   EXPECT_TRUE(config_default_path("savestate_directory", out, sizeof(out)));
   EXPECT_EQ(std::string(out), expanded(":\\states"));
   EXPECT_TRUE(config_default_path("system_directory", out, sizeof(out)));
   EXPECT_STREQ(out, "") << "an empty one means beside the content";
   EXPECT_TRUE(config_default_path("menu_wallpaper", out, sizeof(out)));
   EXPECT_STREQ(out, "");
   EXPECT_FALSE(config_default_path("cheat_database_path", out, sizeof(out)));
   EXPECT_FALSE(config_default_path("video_driver", out, sizeof(out)));
   EXPECT_STREQ(out, "");
}

TEST_F(configuration_defaults, platform_values_and_their_fallbacks)
{
   struct frontend_defaults *platform = frontend_defaults_ptr();
   struct
   {
      float platform_rate;
      float expected;
   } rates[] = {{0.0f, 59.94006f}, {59.94006f, 59.94006f}, {50.0f, 50.0f}};
   // A platform rate of 0 counts as not known and falls back to 59.94006; any other rate in the
   // table, such as 50, is taken as it stands.
   for (const auto &rate : rates)
   {
      platform->video_refresh_rate = rate.platform_rate;
      runloop_settings_defaults();
      EXPECT_EQ(s->floats.video_refresh_rate, rate.expected);
   }
   // Read from the platform record and not from the settings: the value was settled there as well,
   // and later resets take the latency from it.
   EXPECT_EQ(platform->out_latency, 64u) << "the platform's own value became 64";

   platform->out_latency = 32;
   strcpy(platform->menu_driver, "glui");
   strcpy(platform->audio_device, "Speakers");
   // The separate flag is needed because false is also what an untouched record holds; it marks
   // overlay_enable as a real choice. The colour theme has a flag of the same kind.
   platform->overlay_set = true;
   platform->overlay_enable = false;
   platform->video_threaded = true;
   platform->menu_materialui_color_theme_set = true;
   platform->menu_materialui_color_theme = 9;
   strcpy(platform->dirs[DEFAULT_DIR_CORE_PATH], "C:\\cores\\a.dll");
   runloop_settings_defaults();
   EXPECT_EQ(s->uints.audio_latency, 32u);
   EXPECT_STREQ(s->arrays.menu_driver, "glui");
   EXPECT_STREQ(config_get_default_menu(), "glui");
   EXPECT_STREQ(s->arrays.audio_device, "Speakers");
   EXPECT_FALSE(s->bools.input_overlay_enable);
   EXPECT_FALSE(config_get_default_overlay_flag());
   // This setting is reached through its own pointer and is not part of the record in s, so the
   // last statement of the test puts it back by hand.
   EXPECT_TRUE(*video_driver_threaded_setting_ptr());
   EXPECT_EQ(s->uints.materialui_menu_color_theme, 9u);
   EXPECT_STREQ(frontend_path_get(FRONTEND_PATH_CORE), "C:\\cores\\a.dll");
   *video_driver_threaded_setting_ptr() = false;
}

TEST_F(configuration_defaults, a_second_reset_keeps_the_start_screen_and_the_marked_directories)
{
   runloop_settings_defaults();
   s->bools.kgui_show_start_screen = false;
   // With the platform folders blank, an unmarked directory falls back to empty text. Index 0 is
   // the save folder and is marked as overridden, so it survives the reset; index 1, the state
   // folder, is not marked and is lost.
   frontend_defaults_ptr()->dirs[DEFAULT_DIR_SRAM][0] = '\0';
   frontend_defaults_ptr()->dirs[DEFAULT_DIR_SAVESTATE][0] = '\0';
   frontend_dir_set("C:\\my saves", 0);
   frontend_dir_set("C:\\my states", 1);
   runloop_override_setting_set(OVERRIDE_SAVE_PATH, nullptr);
   runloop_settings_defaults();
   EXPECT_FALSE(s->bools.kgui_show_start_screen) << "only the first reset of a process shows it";
   EXPECT_STREQ(frontend_dir_get(0), "C:\\my saves");
   EXPECT_STREQ(frontend_dir_get(1), "") << "the state directory was not marked";
   runloop_override_setting_free_all();
}

// Runs without the fixture, so these names have to be available without preparing the runtime or a
// settings record.
TEST(configuration_idents, defaults_for_the_settings_list)
{
   EXPECT_STREQ(config_get_default_video(), "d3d11");
   EXPECT_STREQ(config_get_default_audio(), "xaudio");
   EXPECT_STREQ(config_get_default_audio_resampler(), "sinc");
   EXPECT_STREQ(config_get_default_input(), "raw");
   EXPECT_STREQ(config_get_default_joypad(), "xinput");
   EXPECT_STREQ(config_get_default_null_driver(), "null");
   // The option text is allocated for the caller, who releases it with free.
   char *midi = config_get_midi_driver_options();
   ASSERT_NE(midi, nullptr);
   EXPECT_STREQ(midi, "null");
   free(midi);
}
