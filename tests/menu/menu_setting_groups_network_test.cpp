/*
 * Checks the settings groups from the achievements to the end of the list: network, accounts,
 * folders and privacy among them. The fixture fills in the platform's default folders, starts a
 * bare menu driver and takes the settings from there; each test then adjusts drivers or user
 * counts and builds the list. Besides the order of the rows and the members they write to, the
 * tests cover port limits, the masking of secrets, and the way a folder returns to its default.
 * Commands that a change sends are caught by a recorder that a test creates just before the step
 * it watches.
 */
#include "menu/menu_setting_groups.h"

#include <string.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "command.h"
#include "config/configuration.h"
#include "frontend/frontend_defaults.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/string/stdstring.h"
#include "menu/menu_dialog.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "menu/menu_setting.h"
#include "messages/msg_ids.h"
#include "run/paths.h"
#include "runloop.h"
#include "tests/menu/menu_setting_test_support.h"
#include "tests/menu/menu_test_events.h"
#include "tests/menu/menu_test_handle.h"

// The settings groups from the achievements to MIDI: the updater, the
// network, the user and the accounts, the folders, privacy.
namespace
{
// A menu driver with the bare minimum: the members not named here are null, so the tests depend on
// no real menu's behaviour.
const struct menu_driver plain_menu = {
   .init = menu_test_handle_init,
   .free = menu_test_handle_free,
   .ident = "plain",
};

class menu_setting_groups_network_test : public ::testing::Test
{
protected:
   void SetUp() override
   {
      // The platform's folders, as the program starts with them.
      frontend_win32_fill_default_directories(frontend_defaults_ptr());
      ASSERT_TRUE(menu_test_handle_start(&plain_menu));
      settings = config_get_ptr();
      ASSERT_NE(settings, nullptr);
   }
   void TearDown() override
   {
      // A test may end with a text entry still open, as the one on secrets does, so it is closed
      // while the menu is still there.
      menu_line_input_close();
      menu_test_handle_end();
      runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
   }
   // Every row the conditions can leave out present.
   void all_rows(void)
   {
      // xmb is one of the menus that offer the password rows, and neither the recording, the
      // camera nor the location driver is "null". With two users there are two remote rows to
      // list.
      strcpy(settings->arrays.menu_driver, "xmb");
      strcpy(settings->arrays.record_driver, "ffmpeg");
      strcpy(settings->arrays.camera_driver, "video_processor");
      strcpy(settings->arrays.location_driver, "android");
      settings->input_max_users = 2;
   }
   struct setting_record *find(const char *name)
   {
      struct setting_record *setting = setting_lookup_by_name(name);
      EXPECT_NE(setting, nullptr) << name;
      return setting;
   }
   // The records of the group named name (its group record first).
   std::vector<const struct setting_record *> group(const char *name)
   {
      std::vector<const struct setting_record *> records;
      struct setting_record *list = nullptr;
      // Asks the menu for the list it holds now, so the records belong to the latest build.
      // Without one the pointer stays null and the loop doesn't start.
      menu_entries_control(ENTRIES_REQ_GET_SETTINGS, &list);
      bool in = false;
      for (const struct setting_record *r = list; r && r->type != SETTING_NONE; r++)
      {
         // Decided again at every group's start, so the next group with another name ends the
         // collection.
         if (r->type == SETTING_GROUP)
            in = str_equal(r->name, name);
         // Types from SETTING_GROUP on, the group's own record included, are not collected. The
         // size of the result is thus the number of rows a user can see a value in.
         if (in && r->type < SETTING_GROUP)
            records.push_back(r);
      }
      return records;
   }

   struct settings *settings = nullptr;
};

// The program's folder in a line as ":", as the platform's defaults name it.
std::string with_program_folder_named(std::string line)
{
   // The folder differs from one machine to the next, and the fixture file could not hold it. Put
   // back to ":", a folder below the program's reads the same everywhere.
   char program[PATH_MAX_LENGTH];
   path_expand_special(program, ":", sizeof(program));
   size_t length = strlen(program);
   // The closing backslash is cut off so that it stays in the line: "C:\prog\info" becomes
   // ":\info" and not ":info".
   if (length && program[length - 1] == '\\')
      program[length - 1] = '\0';
   // An empty text is found at position 0 on every search and the loop would never end, so the
   // folder's first character is tested each time round. Otherwise it runs until no occurrence is
   // left.
   for (size_t at; *program && (at = line.find(program)) != std::string::npos;)
      line.replace(at, strlen(program), ":");
   return line;
}

TEST_F(menu_setting_groups_network_test, the_groups_hold_their_rows_in_order)
{
   all_rows();
   struct setting_record *list = menu_setting_test_build();
   ASSERT_NE(list, nullptr);
   std::vector<std::string> expected = menu_setting_test_fixture_lines("menu_setting_groups_network.txt");
   ASSERT_FALSE(expected.empty());
   std::vector<std::string> dumped;
   // Once the achievements' group is reached this stays true, so the dump runs to the end of the
   // list.
   bool in = false;
   for (const struct setting_record *r = list; r->type != SETTING_NONE; r++)
   {
      in = in || (r->type == SETTING_GROUP && str_equal(r->name, msg_text_get(MSG_ACHIEVEMENTS_SETTINGS_NAME)));
      if (in)
         dumped.push_back(with_program_folder_named(menu_setting_test_dump_record(r)));
   }
   // Covers the longer of the two lists, with "(none)" for a row that one of them lacks.
   for (size_t i = 0; i < expected.size() || i < dumped.size(); i++)
      EXPECT_EQ(i < dumped.size() ? dumped[i] : "(none)", i < expected.size() ? expected[i] : "(none)") << "row " << i;
}

TEST_F(menu_setting_groups_network_test, values_are_the_members_their_configuration_keys_name)
{
   all_rows();
   ASSERT_NE(menu_setting_test_build(), nullptr);
   // The recording folders belong to the running program's state and not to the settings.
   struct runloop_global *global = runloop_global_ptr();
   const struct
   {
      const char *name;
      const void *target;
   } rows[] = {
      {"buildbot_assets_url", settings->paths.core_updater_buildbot_assets_url},
      {"netplay_mitm_server", settings->arrays.netplay_mitm_server},
      {"netplay_tcp_udp_port", &settings->uints.netplay_ip_port},
      {"netplay_input_latency_frames_range", &settings->uints.netplay_input_latency_frames_range},
      {"network_remote_base_port", &settings->uints.network_remote_base_port},
      {"stdin_commands", &settings->bools.stdin_cmd_enable},
      {"browse_url", settings->paths.browse_url},
      {"user_language", msg_language_ptr()},
      {"cheevos_password", settings->arrays.cheevos_password},
      {"twitch_stream_key", settings->arrays.twitch_stream_key},
      {"kelora_dir_path", settings->paths.kelora_directory},
      {"recording_output_directory", global->record.output_dir},
      {"recording_config_directory", global->record.config_dir},
      {"savefile_directory", frontend_dir_get(0)},
      {"savestate_directory", frontend_dir_get(1)},
      {"location_allow", &settings->bools.location_allow},
      {"midi_output", settings->arrays.midi_output},
      {"midi_volume", &settings->uints.midi_volume},
   };
   // Compares addresses only, read through one member for every type of row. If two rows had their
   // targets exchanged, both would fail here.
   for (const auto &row : rows)
      if (struct setting_record *r = find(row.name))
         EXPECT_EQ((const void *)r->value.string, row.target) << row.name;
}

TEST_F(menu_setting_groups_network_test, remote_pads_follow_the_users_and_device_requests_are_always_sixteen)
{
   // Going from 16 down to 1 shows that rows of an earlier build don't linger.
   for (unsigned users : {2u, 16u, 1u})
   {
      SCOPED_TRACE(users);
      settings->input_max_users = users;
      ASSERT_NE(menu_setting_test_build(), nullptr);
      std::vector<std::string> remote, requests;
      for (const struct setting_record *r : group(msg_text_get(MSG_NETWORK_SETTINGS_NAME)))
      {
         // Sixteen consecutive enum values are set aside for the users, the one at FIRST + 16
         // being the first outside. Counting by enum finds a row even if its name is wrong, which
         // the checks below then report.
         if (r->enum_idx >= MSG_NETWORK_REMOTE_USER_FIRST && r->enum_idx < MSG_NETWORK_REMOTE_USER_FIRST + 16)
            remote.push_back(r->name);
         if (r->enum_idx >= MSG_NETPLAY_REQUEST_DEVICE_FIRST && r->enum_idx < MSG_NETPLAY_REQUEST_DEVICE_FIRST + 16)
            requests.push_back(r->name);
      }
      // Has to stop the test on a mismatch, since the first and last elements are read next and an
      // empty list has neither.
      ASSERT_EQ(remote.size(), users);
      EXPECT_EQ(remote[0], "network_remote_enable_user_p1");
      EXPECT_EQ(remote.back(), "network_remote_enable_user_p" + std::to_string(users));
      ASSERT_EQ(requests.size(), 16u);
      EXPECT_EQ(requests[0], "netplay_request_device_1");
      EXPECT_EQ(requests[15], "netplay_request_device_16");
   }
   // Each user's switch is its own member, found by its enum as the
   // network list finds it.
   settings->input_max_users = 2;
   ASSERT_NE(menu_setting_test_build(), nullptr);
   // The enum counts from 0 and the label from 1: FIRST + 1 is index 1 in the settings and "User
   // 2" on screen.
   struct setting_record *second = setting_lookup_by_enum(MSG_NETWORK_REMOTE_USER_FIRST + 1);
   ASSERT_NE(second, nullptr);
   EXPECT_STREQ(second->short_description, "User 2 Remote");
   EXPECT_EQ(second->value.boolean, &settings->bools.network_remote_user_enable[1]);
   second->action_ok(second, false);
   EXPECT_TRUE(settings->bools.network_remote_user_enable[1]);
   // Neither the neighbour's switch nor the one for remote pads as a whole may turn along with the
   // second user's.
   EXPECT_FALSE(settings->bools.network_remote_user_enable[0]);
   EXPECT_FALSE(settings->bools.network_remote_enable);
   // The last of the sixteen. Unlike the users' switches these are separate members and not an
   // array, so the number 16 has to match in name, label and member alike.
   struct setting_record *device = setting_lookup_by_enum(MSG_NETPLAY_REQUEST_DEVICE_FIRST + 15);
   ASSERT_NE(device, nullptr);
   EXPECT_EQ(device->value.boolean, &settings->bools.netplay_request_device_p16);
   EXPECT_STREQ(device->short_description, "Request Device 16");
}

TEST_F(menu_setting_groups_network_test, ports_stay_within_sixteen_bits_and_run_no_handler)
{
   ASSERT_NE(menu_setting_test_build(), nullptr);
   const struct
   {
      const char *name;
      uint32_t *value;
   } ports[] = {
      {"network_cmd_port", &settings->uints.network_cmd_port},
      {"network_remote_base_port", &settings->uints.network_remote_base_port},
   };
   EXPECT_EQ(settings->uints.network_remote_base_port, 55400u) << "the built-in base port";
   // Otherwise a step past either end would come out at the opposite one.
   settings->bools.menu_navigation_wraparound_enable = false;
   for (const auto &port : ports)
   {
      SCOPED_TRACE(port.name);
      struct setting_record *setting = find(port.name);
      ASSERT_NE(setting, nullptr);
      // With both handlers null, entering a port does nothing beyond storing the number.
      EXPECT_EQ(setting->change_handler, nullptr);
      EXPECT_EQ(setting->read_handler, nullptr);
      // A number that is too large is accepted and held to the maximum. Cut down to sixteen bits
      // instead, 99999 would have become 34463, a port nobody asked for.
      EXPECT_EQ(setting_set_from_text(setting, "99999"), 0);
      EXPECT_EQ(*port.value, 65535u);
      setting->action_right(setting, false);
      EXPECT_EQ(*port.value, 65535u);
      // Port 0 is outside the range, so the lowest value that can be entered is 1.
      EXPECT_EQ(setting_set_from_text(setting, "0"), 0);
      EXPECT_EQ(*port.value, 1u);
      setting->action_left(setting, false);
      EXPECT_EQ(*port.value, 1u);
      // A change runs nothing and sends no command.
      menu_test_events events;
      // The recorder exists before the change is applied, so a command sent by it would be in the
      // list checked next.
      EXPECT_EQ(setting_apply_change(setting), 0);
      EXPECT_TRUE(events.codes().empty());
   }
}

TEST_F(menu_setting_groups_network_test, every_secret_prints_as_stars_and_is_typed_masked)
{
   // The kiosk and content settings passwords have rows under xmb but not under every menu.
   strcpy(settings->arrays.menu_driver, "xmb");
   ASSERT_NE(menu_setting_test_build(), nullptr);
   const char *secrets[] = {"netplay_password",
                            "netplay_spectate_password",
                            "menu_disable_kiosk_mode_password",
                            "content_show_settings_password",
                            "cheevos_password",
                            "youtube_stream_key",
                            "twitch_stream_key"};
   for (const char *name : secrets)
   {
      SCOPED_TRACE(name);
      struct setting_record *setting = find(name);
      ASSERT_NE(setting, nullptr);
      // One character and forty must look alike, as stars that followed the length would give it
      // away.
      for (const std::string &value : {std::string("a"), std::string(40, 'k')})
      {
         EXPECT_EQ(setting_set_from_text(setting, value.c_str()), 0);
         // Makes sure that the text was stored, so that the stars below stand for a real value.
         EXPECT_FALSE(str_is_empty(setting->value.string));
         // Filled beforehand, so a call that writes nothing can't pass for one that prints the
         // stars.
         char shown[256] = "untouched";
         setting->get_string_representation(setting, shown, sizeof(shown));
         EXPECT_STREQ(shown, SETTING_SECRET_TEXT) << value.size() << " characters";
      }
      EXPECT_EQ(setting_set_from_text(setting, ""), 0);
      char shown[256] = "";
      setting->get_string_representation(setting, shown, sizeof(shown));
      EXPECT_STREQ(shown, "");

      // Ok doesn't change a text row by itself: it opens the line input, which must then know that
      // its text is secret.
      ASSERT_EQ(setting->action_ok(setting, false), 0);
      ASSERT_TRUE(menu_line_input_is_open());
      EXPECT_TRUE(menu_line_input_get_ptr()->secret);
      // Closed for each row, or the check for an open input could be met by the one before.
      menu_line_input_close();
   }
   // A text that is no secret is typed as it is.
   struct setting_record *nickname = find("netplay_nickname");
   // The counterpart to the loop: a mask applied to every text would pass there and fail here.
   ASSERT_EQ(nickname->action_ok(nickname, false), 0);
   EXPECT_FALSE(menu_line_input_get_ptr()->secret);
}

TEST_F(menu_setting_groups_network_test, folders_count_with_the_recording_driver_and_privacy_with_its_drivers)
{
   const struct
   {
      const char *record, *camera, *location;
      // The recording driver makes a difference of two folders, 25 against 23. The last two cases
      // differ only in the location driver, and the number stays the same.
      size_t folders;
      std::vector<std::string> privacy;
   } cases[] = {
      {"ffmpeg", "video_processor", "android", 25, {"camera_allow", "location_allow"}},
      {"null", "null", "android", 23, {"location_allow"}},
      {"null", "null", "null", 23, {}},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(std::string(c.record) + " " + c.camera + " " + c.location);
      strcpy(settings->arrays.record_driver, c.record);
      strcpy(settings->arrays.camera_driver, c.camera);
      strcpy(settings->arrays.location_driver, c.location);
      ASSERT_NE(menu_setting_test_build(), nullptr);
      std::vector<const struct setting_record *> folders = group(msg_text_get(MSG_DIRECTORY_SETTINGS_NAME));
      EXPECT_EQ(folders.size(), c.folders);
      // Checked besides the number, because a row of another type could make up for a missing
      // folder.
      EXPECT_TRUE(std::all_of(folders.begin(), folders.end(), [](auto r) { return r->type == SETTING_DIR; }));
      std::vector<std::string> privacy;
      for (const struct setting_record *r : group(msg_text_get(MSG_PRIVACY_SETTINGS_NAME)))
         privacy.push_back(r->name);
      // Comparing whole lists checks the order too, and an empty list means that the group has no
      // rows left.
      EXPECT_EQ(privacy, c.privacy);
   }
}

TEST_F(menu_setting_groups_network_test, start_puts_a_folder_back_to_the_platforms_own)
{
   ASSERT_NE(menu_setting_test_build(), nullptr);
   struct setting_record *states = find("savestate_directory");
   ASSERT_NE(states, nullptr);
   EXPECT_EQ(states->value.string, frontend_dir_get(1)) << "the run's own buffer";
   char platform[PATH_MAX_LENGTH];
   // The expected default is worked out by the same expansion of ":" as the program's folders use,
   // so it holds wherever the test runs.
   path_expand_special(platform, ":\\states", sizeof(platform));
   strcpy(frontend_dir_get(1), "C:\\elsewhere");
   // The folder was moved elsewhere just before, so finding the default again can only be the work
   // of the start action.
   EXPECT_EQ(setting_handle_menu_action(states, 0, MENU_ACT_START), 0);
   EXPECT_STREQ(frontend_dir_get(1), platform);
   // An empty folder shows what it stands for.
   frontend_dir_get(1)[0] = '\0';
   char shown[256] = "";
   states->get_string_representation(states, shown, sizeof(shown));
   EXPECT_STREQ(shown, "<Content dir>");

   // The cores' folders take the information along.
   struct setting_record *info = find("kelora_info_path");
   ASSERT_NE(info, nullptr);
   strcpy(settings->paths.kelora_info_path, "C:\\elsewhere");
   // Created only now, so it records nothing from the folder above.
   menu_test_events events;
   EXPECT_EQ(setting_handle_menu_action(info, 0, MENU_ACT_START), 0);
   path_expand_special(platform, ":\\info", sizeof(platform));
   EXPECT_STREQ(settings->paths.kelora_info_path, platform);
   // Exactly one command is expected. The information is read from this folder, so it has to be
   // loaded again once the path changes, and a second load would fail as well.
   EXPECT_EQ(events.codes(), std::vector<unsigned>{EVENT_CMD_CORE_INFO_INIT});
}
} // namespace
