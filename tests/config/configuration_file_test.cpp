/*
 * Drives the loading and saving of the main configuration file against real files in a scratch
 * folder. Most tests write a file, load it into the program's settings record, and then look
 * either at the record or at the text that a save puts back. The round-trip tests reset the
 * settings between saving and loading, so a value can return only through the file. A second
 * fixture repeats the set-up with platform folders filled in, for the rules about default folders.
 * The last test starts the whole program and follows a damaged file through its log, backup copy
 * and save at exit.
 */
#include "config/configuration_file.h"

#include "config/configuration.h"
#include "config/configuration_credentials.h"
#include "config/configuration_tables.h"
#include "frontend/frontend_defaults.h"
#include "kelora-common/file/file_path.h"
#include "run/paths.h"
#include "runloop.h"
#include "tests/support/test_support.h"
#include "tests/vantoro/program_run.h"
#include "vantoro.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
class config_file_io : public ::testing::Test
{
protected:
   void SetUp() override
   {
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
      runloop_settings_defaults();
      s = config_get_ptr();
      ASSERT_NE(s, nullptr);
   }
   void TearDown() override
   {
      runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
   }

   std::string write(const std::string &name, const std::string &text)
   {
      std::string path = dir.file(name);
      EXPECT_TRUE(test_write_file(path, text));
      return path;
   }

   test_scratch_dir dir;
   struct settings *s = nullptr;
};

TEST_F(config_file_io, typed_values_are_parsed_clamped_and_corrected)
{
   // These three values are the witnesses for input that must be refused. The file below gives
   // each of them something that cannot be used, and the value set here has to survive the load.
   s->uints.audio_latency = 64;
   strcpy(s->arrays.audio_driver, "kept");
   s->bools.video_smooth = true;
   std::string path = write("main.cfg", "rewind_buffer_size = \"64\"\n"
                                        "video_swap_interval = \"0\"\n"
                                        "video_frame_delay = \"99\"\n"
                                        "video_hard_sync_frames = \"9\"\n"
                                        "video_message_color = \"ff\"\n"
                                        "screenshot_directory = \"default\"\n"
                                        "system_directory = \"default\"\n"
                                        "audio_latency = \"abc\"\n"
                                        "audio_out_rate = \"0x100\"\n"
                                        "state_slot = \"-3\"\n"
                                        "video_smooth = \"maybe\"\n"
                                        "audio_driver = \"a-name-far-too-long-for-its-thirty-two-bytes\"\n"
                                        "slowmotion_ratio = \"0.5\"\n"
                                        "fastforward_ratio = \"-2\"\n"
                                        "video_driver = \"weird\"\n"
                                        "menu_driver = \"xmb\"\n"
                                        "led2_map = \"3\"\n"
                                        "input_player2_joypad_index = \"7\"\n"
                                        "input_kelora_device_p3 = \"5\"\n"
                                        "input_device_p1 = \"9\"\n");
   // Cleared so that the check further down shows the load setting it.
   s->modified = false;
   ASSERT_TRUE(config_load_file(path.c_str(), s));

   // A small number counts mebibytes, so 64 becomes 67108864 bytes. The second file, with
   // 20971520, shows that a large number is taken as bytes already.
   EXPECT_EQ(s->sizes.rewind_buffer_size, 64u * 1048576u) << "small sizes are mebibytes";
   EXPECT_EQ(s->uints.video_swap_interval, 1u);
   EXPECT_EQ(s->uints.video_frame_delay, 15u);
   EXPECT_EQ(s->uints.video_hard_sync_frames, 3u);
   // The colour is one hexadecimal number with red in the highest byte, so "ff" is 0000ff: no red,
   // no green and full blue.
   EXPECT_FLOAT_EQ(s->floats.video_msg_color_b, 1.0f);
   EXPECT_FLOAT_EQ(s->floats.video_msg_color_r, 0.0f);
   EXPECT_FLOAT_EQ(s->floats.video_msg_color_g, 0.0f);
   // This fixture fills in no platform folders, so the word "default" leads to an empty setting
   // and must not be kept as a folder name.
   EXPECT_STREQ(s->paths.screenshot_directory, "");
   EXPECT_STREQ(s->paths.system_directory, "");
   EXPECT_EQ(s->uints.audio_latency, 64u) << "an unparsable number leaves the value";
   EXPECT_EQ(s->uints.audio_out_rate, 256u) << "base detection";
   EXPECT_EQ(s->ints.state_slot, -3);
   EXPECT_TRUE(s->bools.video_smooth) << "only true, false, 1 and 0 are booleans";
   EXPECT_STREQ(s->arrays.audio_driver, "kept") << "a string that does not fit is refused";
   EXPECT_FLOAT_EQ(s->floats.slowmotion_ratio, 1.0f);
   EXPECT_FLOAT_EQ(s->floats.fastforward_ratio, 0.0f);
   EXPECT_TRUE(s->modified);
   EXPECT_STREQ(s->arrays.menu_driver, "kgui") << "xmb cannot draw with an unknown video driver";
   // Numbers in key names count from one and the arrays from zero: led2_map goes to index 1,
   // player2 to index 1 and p3 to index 2. An entry that the file does not mention, here the first
   // LED, has all bits set.
   EXPECT_EQ(s->uints.led_map[1], 3u);
   EXPECT_EQ(s->uints.led_map[0], 0xFFFFFFFFu);
   EXPECT_EQ(s->uints.input_joypad_map[1], 7u);
   EXPECT_EQ(s->uints.input_kelora_device[2], 5u);
   EXPECT_NE(s->uints.input_port_device[0], 9u) << "port devices are written, never read";

   std::string big = write("big.cfg", "rewind_buffer_size = \"20971520\"\n");
   ASSERT_TRUE(config_load_file(big.c_str(), s));
   EXPECT_EQ(s->sizes.rewind_buffer_size, 20971520u);
}

TEST_F(config_file_io, a_missing_file_fails_and_changes_nothing)
{
   s->uints.audio_latency = 77;
   EXPECT_FALSE(config_load_file(dir.file("absent.cfg").c_str(), s));
   EXPECT_EQ(s->uints.audio_latency, 77u);
}

TEST_F(config_file_io, appended_files_win_over_the_main_file_the_later_over_the_earlier)
{
   std::string main_path = write("main.cfg", "audio_latency = \"10\"\naudio_out_rate = \"1\"\nvideo_scale = \"2\"\n");
   std::string a = write("a.cfg", "audio_latency = \"20\"\naudio_out_rate = \"2\"\n");
   std::string b = write("b.cfg", "audio_latency = \"30\"\n");
   // The list is split at "|". The doubled separator gives an empty name and the second real name
   // is a file that does not exist; neither stops the load or the files after it. The latency goes
   // from 10 through 20 to 30, the output rate stops at 2 because b.cfg lacks it, and the scale
   // stays at the main file's 2.
   frontend_path_set(FRONTEND_PATH_CONFIG_APPEND, (a + "||" + dir.file("absent.cfg") + "|" + b).c_str());
   ASSERT_TRUE(config_load_file(main_path.c_str(), s));
   EXPECT_EQ(s->uints.audio_latency, 30u);
   EXPECT_EQ(s->uints.audio_out_rate, 2u);
   EXPECT_FLOAT_EQ(s->floats.video_scale, 2.0f);
}

// A value of its own for every row that loads, chosen inside the range the
// load keeps.
void give_every_row_a_value(const struct config_tables &t, const std::string &existing_dir)
{
   // The opposite of the default, so a row that is not saved or not loaded shows up after the
   // reset.
   for (unsigned i = 0; i < t.bool_count; i++)
      *t.bools[i].target.b = !t.bools[i].def.b;
   for (unsigned i = 0; i < t.float_count; i++)
      *t.floats[i].target.f = 1.5f + (float)i;
   for (unsigned i = 0; i < t.int_count; i++)
      *t.ints[i].target.i = -2 - (int32_t)i;
   // At most 3, inside every clamp.
   for (unsigned i = 0; i < t.uint_count; i++)
      *t.uints[i].target.u = 1 + i % 3;
   // Large enough to be read back as bytes; a small size would be multiplied as mebibytes.
   for (unsigned i = 0; i < t.size_count; i++)
      *t.sizes[i].target.u = 20971520u + i;
   // Credentials begin with ":" and "~" because path expansion would alter such text, and a secret
   // has to come back unaltered.
   for (unsigned i = 0; i < t.string_count; i++)
      snprintf(t.strings[i].target.s, t.strings[i].size, "%s%u", t.strings[i].credential ? ":~pw" : "s", i);
   // The screenshot folder must exist, since the load drops one that is missing. The other folders
   // are full paths with a drive, so there is nothing in them to expand, and they need not exist.
   for (unsigned i = 0; i < t.path_count; i++)
   {
      const struct settings_key_row *row = &t.paths[i];
      if (row->credential)
         snprintf(row->target.s, row->size, "~secret:%u", i);
      else if (!strcmp(row->key, "screenshot_directory"))
         snprintf(row->target.s, row->size, "%s", existing_dir.c_str());
      else
         snprintf(row->target.s, row->size, "Z:\\data\\p%u", i);
   }
}

// Takes a picture of the record as "key=value" texts in table order, so that two pictures can be
// compared by position and a mismatch names its key.
std::vector<std::string> row_values(const struct config_tables &t)
{
   std::vector<std::string> values;
   char text[64];
   for (unsigned i = 0; i < t.bool_count; i++)
      values.push_back(std::string(t.bools[i].key) + "=" + (*t.bools[i].target.b ? "1" : "0"));
   for (unsigned i = 0; i < t.float_count; i++)
   {
      snprintf(text, sizeof(text), "=%g", (double)*t.floats[i].target.f);
      values.push_back(t.floats[i].key + std::string(text));
   }
   for (unsigned i = 0; i < t.int_count; i++)
      values.push_back(std::string(t.ints[i].key) + "=" + std::to_string(*t.ints[i].target.i));
   for (unsigned i = 0; i < t.uint_count; i++)
      values.push_back(std::string(t.uints[i].key) + "=" + std::to_string(*t.uints[i].target.u));
   for (unsigned i = 0; i < t.size_count; i++)
      values.push_back(std::string(t.sizes[i].key) + "=" + std::to_string(*t.sizes[i].target.u));
   // Rows without the handle mark are left out of the comparison, although they were given values
   // too. Among the paths, kelora_directory is compared whatever its mark says.
   for (unsigned i = 0; i < t.string_count; i++)
      if (t.strings[i].handle)
         values.push_back(std::string(t.strings[i].key) + "=" + t.strings[i].target.s);
   for (unsigned i = 0; i < t.path_count; i++)
      if (t.paths[i].handle || !strcmp(t.paths[i].key, "kelora_directory"))
         values.push_back(std::string(t.paths[i].key) + "=" + t.paths[i].target.s);
   return values;
}

TEST_F(config_file_io, every_key_survives_a_save_and_a_load)
{
   struct config_tables t;
   config_tables_build(&t, s);
   give_every_row_a_value(t, dir.path);
   strcpy(s->arrays.video_driver, "null");
   // The three channels share one key with a byte for each, so a fraction could be rounded. 1, 1
   // and 0 come back exactly, as ff, ff and 00.
   s->floats.video_msg_color_r = 1.0f;
   s->floats.video_msg_color_g = 1.0f;
   s->floats.video_msg_color_b = 0.0f;
   s->uints.input_joypad_map[15] = 9;
   s->uints.input_mouse_index[3] = 2;
   // Taken after the values above are set, because the tables point into the record and this is
   // what the save will see.
   std::vector<std::string> saved = row_values(t);
   config_tables_free(&t);

   std::string path = dir.file("round.cfg");
   ASSERT_TRUE(config_save_file(path.c_str()));
   std::string text = test_read_file(path);
   EXPECT_NE(text.find("video_message_color = \"ffff00\"\n"), std::string::npos);

   // Puts the defaults back, so that a key missing from the file cannot pass by still being in
   // memory.
   runloop_settings_defaults();
   ASSERT_TRUE(config_load_file(path.c_str(), s));
   config_tables_build(&t, s);
   std::vector<std::string> loaded = row_values(t);
   config_tables_free(&t);
   ASSERT_EQ(loaded.size(), saved.size());
   for (size_t i = 0; i < saved.size(); i++)
      EXPECT_EQ(loaded[i], saved[i]);
   EXPECT_FLOAT_EQ(s->floats.video_msg_color_r, 1.0f);
   EXPECT_FLOAT_EQ(s->floats.video_msg_color_b, 0.0f);
   EXPECT_EQ(s->uints.input_joypad_map[15], 9u);
   EXPECT_EQ(s->uints.input_mouse_index[3], 2u);
}

TEST_F(config_file_io, a_save_keeps_unknown_keys_and_includes_and_leaves_marked_keys_out)
{
   write("included.cfg", "video_scale = \"7\"\n");
   std::string path = write("main.cfg", "#include \"included.cfg\"\nmy_own_key = \"kept\"\nnetplay_ip_port = \"1\"\n");
   ASSERT_TRUE(config_load_file(path.c_str(), s));
   EXPECT_FLOAT_EQ(s->floats.video_scale, 7.0f);
   // Differs from the 1 in the file, so the saved text shows which of the two was used. Without
   // the mark set on the next line the save would write 1234.
   s->uints.netplay_ip_port = 1234;
   runloop_override_setting_set(OVERRIDE_NETPLAY_IP_PORT, nullptr);
   ASSERT_TRUE(config_save_file(path.c_str()));
   runloop_override_setting_free_all();

   std::string text = test_read_file(path);
   EXPECT_EQ(text.rfind("#include \"included.cfg\"\n", 0), 0u);
   EXPECT_NE(text.find("my_own_key = \"kept\"\n"), std::string::npos);
   EXPECT_NE(text.find("netplay_ip_port = \"1\"\n"), std::string::npos) << "a marked key keeps the file's value";
   EXPECT_NE(text.find("video_scale = \"7.000000\"\n"), std::string::npos)
      << "the included entry is read-only, so the value is appended to the main file";
   EXPECT_EQ(test_read_file(dir.file("included.cfg")), "video_scale = \"7\"\n");
}

TEST_F(config_file_io, nothing_is_written_while_overrides_are_active)
{
   std::string path = write("main.cfg", "audio_latency = \"10\"\n");
   // With this flag set the save reports failure and must not touch the file. The text is compared
   // whole afterwards, because a save that went through would add many more keys.
   runloop_ctl(RUNLOOP_CTL_SET_OVERRIDES_ACTIVE, nullptr);
   EXPECT_FALSE(config_save_file(path.c_str()));
   runloop_ctl(RUNLOOP_CTL_CLEAR_OVERRIDES_ACTIVE, nullptr);
   EXPECT_EQ(test_read_file(path), "audio_latency = \"10\"\n");
}

// With the Windows folders, the ones the program writes into moved to the
// scratch folder so that making them leaves nothing beside the tests.
class config_file_folders : public config_file_io
{
protected:
   void SetUp() override
   {
      struct frontend_defaults *platform = frontend_defaults_ptr();
      *platform = frontend_defaults{};
      frontend_win32_fill_default_directories(platform);
      const struct
      {
         enum default_directory dir;
         const char *name;
      } written[] = {{DEFAULT_DIR_SRAM, "saves"},       {DEFAULT_DIR_SAVESTATE, "states"},
                     {DEFAULT_DIR_SCREENSHOT, "shots"}, {DEFAULT_DIR_PLAYLIST, "playlists"},
                     {DEFAULT_DIR_CORE, "cores"},       {DEFAULT_DIR_SYSTEM, "system"}};
      for (const auto &folder : written)
         strcpy(platform->dirs[folder.dir], dir.file(folder.name).c_str());
      // The folders must be in place before this call, since the reset inside it copies them into
      // the settings.
      config_file_io::SetUp();
   }
   void TearDown() override
   {
      // The platform record is global. Left filled, it would change what "default" means in the
      // tests of the base fixture, which count on having no platform folders.
      config_file_io::TearDown();
      *frontend_defaults_ptr() = frontend_defaults{};
   }

   static std::string expanded(const char *path)
   {
      char out[PATH_MAX_LENGTH];
      path_expand_special(out, path, sizeof(out));
      return out;
   }
};

// "default" loads as the platform's folder (or, where an empty folder has
// a meaning of its own, as none) and is saved again as "default"; a folder
// the user set is used and saved as set; the default folders the program
// writes into exist after the load, a user's is not made; no folder in use
// keeps the ":" of the program's folder.
TEST_F(config_file_folders, default_folders_load_as_the_programs_and_save_in_the_users_form)
{
   std::string mine = dir.file("mine");
   std::string path = write("main.cfg", "assets_directory = \"default\"\n"
                                        "savestate_directory = \"default\"\n"
                                        "system_directory = \"default\"\n"
                                        "thumbnails_directory = \":\\thumbs-of-mine\"\n"
                                        "playlist_directory = \"" +
                                           mine + "\"\n");
   ASSERT_TRUE(config_load_file(path.c_str(), s));

   EXPECT_EQ(std::string(s->paths.assets_directory), expanded(":\\assets"));
   EXPECT_EQ(std::string(s->paths.cheat_database_path), expanded(":\\cheats"));
   EXPECT_EQ(std::string(s->paths.thumbnails_directory), expanded(":\\thumbs-of-mine"));
   EXPECT_EQ(std::string(s->paths.playlist_directory), mine);
   EXPECT_EQ(std::string(s->paths.screenshot_directory), dir.file("shots")) << "made, so not dropped as missing";
   EXPECT_STREQ(s->paths.system_directory, "") << "beside the content";
   EXPECT_EQ(std::string(frontend_dir_get(0)), dir.file("saves"));
   EXPECT_EQ(std::string(frontend_dir_get(1)), dir.file("states"));
   for (const char *made : {"saves", "states", "shots", "cores"})
      EXPECT_TRUE(path_is_directory(dir.file(made).c_str())) << made;
   EXPECT_FALSE(path_is_directory(dir.file("system").c_str())) << "not in use";
   EXPECT_FALSE(path_is_directory(dir.file("playlists").c_str())) << "the user's folder is used instead";
   EXPECT_FALSE(path_is_directory(mine.c_str())) << "a folder the user named is not made";

   struct config_tables t;
   config_tables_build(&t, s);
   // Credentials are left out because a secret may begin with ":" and is kept as typed; for a
   // folder a leading ":" would mean that the expansion was missed.
   for (unsigned i = 0; i < t.path_count; i++)
      if (!t.paths[i].credential)
         EXPECT_NE(t.paths[i].target.s[0], ':') << t.paths[i].key << " = " << t.paths[i].target.s;
   config_tables_free(&t);

   ASSERT_TRUE(config_save_file(path.c_str()));
   std::string saved = test_read_file(path);
   // The saved form follows how the folder was given, not the full path in memory. The three
   // "default" entries keep the word and thumbnails keep their short form. The cheat and overlay
   // folders were not in the file at all and are written relative to the program's folder, so they
   // still fit if that folder moves.
   for (const std::string &line :
        std::vector<std::string>{"assets_directory = \"default\"\n", "savestate_directory = \"default\"\n",
                                 "system_directory = \"default\"\n", "thumbnails_directory = \":\\thumbs-of-mine\"\n",
                                 "cheat_database_path = \":\\cheats\"\n", "overlay_directory = \":\\overlays\"\n",
                                 "playlist_directory = \"" + mine + "\"\n"})
      EXPECT_NE(saved.find(line), std::string::npos) << line << " in\n" << saved;

   // Loaded afresh and saved again, the file is the same.
   runloop_settings_defaults();
   // Saving must not drift: a form that changed a little with every round would show here as a
   // different text.
   ASSERT_TRUE(config_load_file(path.c_str(), s));
   ASSERT_TRUE(config_save_file(path.c_str()));
   EXPECT_EQ(test_read_file(path), saved);
}

TEST_F(config_file_io, credentials_are_stored_sealed_and_load_in_either_form)
{
   // An older file with plain values: they load as they stand.
   std::string path = write("main.cfg", "netplay_password = \":secret~one\"\ncheevos_token = \"tok-two\"\n");
   // The first value holds both characters that path expansion reacts to. It is stored among the
   // paths, so the load has to treat it differently from a folder.
   ASSERT_TRUE(config_load_file(path.c_str(), s));
   EXPECT_STREQ(s->paths.netplay_password, ":secret~one") << "no path expansion";
   EXPECT_STREQ(s->arrays.cheevos_token, "tok-two");
   strcpy(s->paths.kiosk_mode_password, "kiosk-three");

   ASSERT_TRUE(config_save_file(path.c_str()));
   std::string text = test_read_file(path);
   for (const char *secret : {"secret~one", "tok-two", "kiosk-three"})
      EXPECT_EQ(text.find(secret), std::string::npos) << secret;
   EXPECT_NE(text.find("netplay_password = \"dpapi:"), std::string::npos);
   EXPECT_NE(text.find("cheevos_token = \"dpapi:"), std::string::npos) << "longer than its 32-byte member";
   EXPECT_NE(text.find("cheevos_password = \"\"\n"), std::string::npos) << "an empty secret stays empty";

   runloop_settings_defaults();
   ASSERT_TRUE(config_load_file(path.c_str(), s));
   EXPECT_STREQ(s->paths.netplay_password, ":secret~one");
   EXPECT_STREQ(s->arrays.cheevos_token, "tok-two");
   EXPECT_STREQ(s->paths.kiosk_mode_password, "kiosk-three");
}

TEST_F(config_file_io, a_sealed_value_that_cannot_be_opened_loads_empty)
{
   // A sealed value that cannot be opened clears the setting, whereas an unparsable number leaves
   // the old one. The first text is proper hexadecimal with no valid content, the second is not
   // hexadecimal at all, and both end empty.
   strcpy(s->paths.netplay_password, "old");
   std::string path =
      write("main.cfg", "netplay_password = \"dpapi:00ff\"\nnetplay_spectate_password = \"dpapi:zz\"\n");
   ASSERT_TRUE(config_load_file(path.c_str(), s));
   EXPECT_STREQ(s->paths.netplay_password, "");
   EXPECT_STREQ(s->paths.netplay_spectate_password, "");
}

TEST(config_credentials, sealing_round_trips_and_checks_the_room)
{
   // The sealed text is allocated for the caller, who frees it. Its prefix is how
   // config_credential_is_protected and the load tell it from plain text.
   char *stored = config_credential_protect("pa55word");
   ASSERT_NE(stored, nullptr);
   EXPECT_TRUE(config_credential_is_protected(stored));
   EXPECT_EQ(std::string(stored).find("pa55word"), std::string::npos);
   char plain[32];
   EXPECT_TRUE(config_credential_unprotect(stored, plain, sizeof(plain)));
   EXPECT_STREQ(plain, "pa55word");
   // One byte short, as the terminator needs room too. The call must fail with an empty result and
   // not hand out a cut password.
   char small[8];
   EXPECT_FALSE(config_credential_unprotect(stored, small, sizeof(small))) << "8 characters need 9 bytes";
   EXPECT_STREQ(small, "");
   free(stored);

   char *empty = config_credential_protect("");
   ASSERT_NE(empty, nullptr);
   EXPECT_STREQ(empty, "");
   free(empty);
   // Text without the prefix is copied as it stands, which lets files with plain values still
   // load.
   EXPECT_TRUE(config_credential_unprotect("plain", plain, sizeof(plain)));
   EXPECT_STREQ(plain, "plain");
}
} // namespace

// A configuration given with -c that the program cannot read whole: the log
// names the first line it did not understand, and the file is kept as it
// was in "<file>.bak" before the save at exit writes over it.
TEST(config_file_program, a_file_not_read_whole_is_kept_before_it_is_written_over)
{
   std::string noise;
   // 97 has no common factor with 256, so 600 steps pass through every byte value, the newline and
   // the zero byte included. The kept copy must therefore match byte for byte and not stop at a
   // zero.
   for (unsigned i = 0; i < 600; i++)
      noise.push_back((char)(i * 97 + 13));
   const struct
   {
      std::string text;
      std::string named; // the log's line (the drivers' five lines come first)
   } cases[] = {
      {noise, "line 6 is not understood"},
      {"video_smooth = \"true\"\nmenu_driver = \"null\nvideo_scale = \"2.0\"\n",
       "line 7 is not understood: \"menu_driver = \"null\""},
      {"video_smooth = true\n[input]\nvideo_scale: 2\n", "line 7 is not understood: \"[input]\""},
   };
   // The null drivers let the program run without a display or sound device, and saving on exit is
   // switched on because the backup matters when the file is about to be written over.
   const std::string drivers = "video_driver = \"null\"\naudio_driver = \"null\"\ninput_driver = \"null\"\n"
                               "menu_driver = \"null\"\nconfig_save_on_exit = \"true\"\n";
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.named);
      test_scratch_dir dir;
      std::string config = dir.file("mine.cfg");
      ASSERT_TRUE(test_write_file(config, drivers + c.text));
      // The frame limit makes the program end by itself, and it has to leave in the normal way for
      // the save at exit to happen.
      program_run_result run = program_run({"-v", "-c", config, "--max-frames", "3"});
      ASSERT_TRUE(run.started);
      EXPECT_EQ(run.exit_code, 0u) << run.err;
      EXPECT_NE(run.err.find("[WARN] [config] \"" + config + "\" " + c.named), std::string::npos) << run.err;
      EXPECT_NE(run.err.find("; the file is kept as \"" + config + ".bak\".\n"), std::string::npos) << run.err;
      EXPECT_EQ(test_read_file(config + ".bak"), drivers + c.text) << "the file as it was";
      std::string saved = test_read_file(config);
      EXPECT_NE(saved.find("config_save_on_exit = \"true\"\n"), std::string::npos) << "saved at exit";

      // The saved file reads whole: the next run keeps no other copy.
      ASSERT_TRUE(DeleteFileA((config + ".bak").c_str()));
      run = program_run({"-v", "-c", config, "--max-frames", "3"});
      EXPECT_EQ(run.exit_code, 0u);
      EXPECT_EQ(run.err.find("is not understood"), std::string::npos) << run.err;
      EXPECT_EQ(GetFileAttributesA((config + ".bak").c_str()), INVALID_FILE_ATTRIBUTES);
   }
}
