/*
 * Checks which rows displaylist_fill builds for the quick menu, the main menu and a range of
 * smaller lists, and in which order and with which types. The fixture tests set switches in the
 * global configuration and the runloop state, call fill with a list type, and read the rows back
 * from the list of the request it leaves in info. The last tests start a whole menu_test_program
 * instead and read the selection list of the running menu. Expected main menus are computed from
 * the live configuration, since a row may also need a settings record. Two link-time doubles let a
 * test claim a running recording or a platform without a drive list.
 */
#include "menu/menu_displaylist.h"

#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "command.h"
#include "config/configuration.h"
#include "core/core_info.h"
#include "input/input_driver.h"
#include "input/input_keyboard.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/lists/file_list.h"
#include "menu/cbs/menu_cbs.h"
#include "menu/menu_dialog.h"
#include "menu/menu_entries.h"
#include "menu/menu_setting.h"
#include "network/cheevos/cheevos.h"
#include "runloop.h"
#include "tests/input/input_test_driver.h"
#include "tests/menu/menu_displaylist_test_support.h"
#include "tests/menu/menu_test_program.h"

// Link-time doubles (tests/CMakeLists.txt wraps both symbols for the menu
// tests): no record driver exists to start a recording, and the platform
// always has its drive list. Negative answers hand over to the real ones.
static int recording_answer = -1;
// A value of 0 or more is returned as it stands. The tests set 1, and the load-content list then
// shows the single row "/" where the drive rows would be.
static int drive_list_answer = -1;

// The linker's wrap option sends calls of a symbol to __wrap_ plus its name and keeps the original
// reachable as __real_ plus its name. The name here is already the mangled C++ one, so extern "C"
// stops the compiler from mangling it again. Giving the wrapped function a parameter changes its
// mangled name, and both declarations must then follow.
extern "C" bool __real__Z28command_recording_is_enabledv(void);
extern "C" bool __wrap__Z28command_recording_is_enabledv(void)
{
   // Zero is an answer of its own: it forces "not recording", while only a negative value asks the
   // real function.
   return recording_answer < 0 ? __real__Z28command_recording_is_enabledv() : recording_answer != 0;
}

// The ending Pvb encodes the parameters, a void pointer and a bool. The return type is not part of
// such a name, so the linker would not notice if the int here stopped matching the real function.
extern "C" int __real__Z32frontend_driver_parse_drive_listPvb(void *list, bool load_content);
extern "C" int __wrap__Z32frontend_driver_parse_drive_listPvb(void *list, bool load_content)
{
   // With a fixed answer the list is not touched, so this call adds no drive rows.
   return drive_list_answer < 0 ? __real__Z32frontend_driver_parse_drive_listPvb(list, load_content)
                                : drive_list_answer;
}

namespace
{
using rows = std::vector<displaylist_row>;

// The tests set only this member of disk_ops and leave the others zero, which is enough for the
// Disk Control row to appear.
unsigned KELO_CALLCONV two_images(void)
{
   return 2;
}

// Gives each test a plain core, an empty disk interface and cleared achievement state, so that
// rows depending on them start from a known point. The two doubles go back to -1 before and after
// each test. gtest runs TearDown even when an ASSERT ends a test early, so a forced answer does
// not leak into the next one.
class displaylist_menus_test : public displaylist_test
{
protected:
   void SetUp() override
   {
      // The base class is set up first and torn down last, so the state set here lies within the
      // life of what the base fixture provides.
      displaylist_test::SetUp();
      // Under the dummy core the quick menu holds a single placeholder row, so the tests of its
      // rows need another core type.
      runloop_set_current_core_type(CORE_TYPE_PLAIN, false);
      runloop_system_info_ptr()->disk_ops = {};
      *cheevos_get_state() = {};
      recording_answer = -1;
      drive_list_answer = -1;
   }
   void TearDown() override
   {
      recording_answer = -1;
      drive_list_answer = -1;
      *command_streaming_flag() = false;
      runloop_system_info_ptr()->disk_ops = {};
      runloop_set_current_core_type(CORE_TYPE_PLAIN, false);
      displaylist_test::TearDown();
   }

   // Builds one list from a fresh request and returns its rows. The request stays in info, so
   // push, refresh_indices, reset_selection and the list itself can be checked afterwards, but
   // only for the latest call. A failed fill is recorded by EXPECT because ASSERT cannot be used
   // in a function that returns a value, so the rows are read even then.
   rows fill(enum displaylist_type type)
   {
      // Has to come before the assignment below, which overwrites the pointers to the old
      // request's texts.
      displaylist_request_free_texts(&info);
      info = request();
      EXPECT_TRUE(displaylist_fill(type, &info)) << type;
      return displaylist_rows(info.list);
   }

   // Every show switch of the quick menu on, kiosk mode off.
   void show_everything(void)
   {
      auto &b = config_get_ptr()->bools;
      // The loop walks over addresses, so it writes to the configuration itself. A list of plain
      // bools would only change copies.
      for (bool *on :
           {&b.quick_menu_show_take_screenshot, &b.quick_menu_show_save_load_state,
            &b.quick_menu_show_undo_save_load_state, &b.quick_menu_show_add_to_favorites,
            &b.quick_menu_show_start_recording, &b.quick_menu_show_start_streaming, &b.quick_menu_show_options,
            &b.menu_show_overlays, &b.menu_show_rewind, &b.menu_show_latency, &b.quick_menu_show_controls,
            &b.quick_menu_show_cheats, &b.quick_menu_show_shaders, &b.quick_menu_show_save_core_overrides,
            &b.quick_menu_show_save_game_overrides, &b.cheevos_enable})
         *on = true;
      // Kiosk mode hides nine of these rows whatever their switches say, so the switches only
      // count while it is off.
      b.kiosk_mode_enable = false;
      // The two start rows for recording and streaming also depend on this name: with "null" they
      // go although their switches are on.
      strlcpy(config_get_ptr()->arrays.record_driver, "ffmpeg", sizeof(config_get_ptr()->arrays.record_driver));
   }
};

// The row the quick menu gives for the save-state slot: the setting while
// a settings group builds it, else the placeholder.
displaylist_row state_slot_row(void)
{
   const struct setting_record *slot = setting_lookup_by_name("state_slot");
   // A record of another type falls through to the placeholder too. Asking the live settings keeps
   // the expected row right in both situations.
   if (slot && slot->type == SETTING_INT)
      return {slot->short_description, "state_slot", 0};
   return {"No settings found.", "menu_label_no_settings_found", 0};
}

// Drops texts and types, for tests that only care which rows show and in what order.
std::vector<std::string> labels(const rows &list)
{
   std::vector<std::string> out;
   for (const displaylist_row &row : list)
      out.push_back(row.label);
   return out;
}

// The main menu as the configuration asks for it: each setting row while
// its switch is on and a settings group builds it.
std::vector<std::string> main_menu_for_configuration(bool core_loaded)
{
   const struct settings *s = config_get_ptr();
   const auto &b = s->bools;
   // The order of this table is the expected order of the rows. shown holds the switch or state
   // that asks for a row, and setting says whether a settings record with that label must exist as
   // well. Only select_from_collection does without a record: the driver name and its switch
   // decide alone.
   const struct
   {
      const char *label;
      bool shown;
      bool setting;
   } rows[] = {
      {"quick_menu", core_loaded, true},
      {"start_core", runloop_system_info_ptr()->no_content_ok, true},
      {"load_core", b.menu_show_load_core, true},
      {"load_content", b.menu_show_load_content, true},
      {"load_recent", b.content_show_history, true},
      {"select_from_collection", strcmp(s->arrays.menu_driver, "kgui") == 0 && b.content_show_playlists, false},
      {"add_content", b.content_show_add, true},
      {"netplay", b.content_show_netplay, true},
      {"online_updater", b.menu_show_online_updater, true},
      {"settings", true, true},
      {"information_list", b.menu_show_information, true},
      {"restart_vantoro", true, true},
      {"configurations_list", b.menu_show_configurations, true},
      {"help_list", b.menu_show_help, true},
      {"quit_vantoro", b.menu_show_quit_vantoro, true},
      {"reboot", b.menu_show_reboot, true},
      {"shutdown", b.menu_show_shutdown, true},
   };
   std::vector<std::string> out;
   // For example, help_list with its switch on but no settings record is left out, and quick_menu
   // is left out without a loaded core even if its record exists.
   for (const auto &row : rows)
      if (row.shown && (!row.setting || setting_lookup_by_name(row.label)))
         out.push_back(row.label);
   return out;
}

// All switches are on and a disk interface is present, so the single row can only come from the
// core type.
TEST_F(displaylist_menus_test, the_quick_menu_of_the_dummy_core_holds_only_no_items)
{
   show_everything();
   runloop_set_current_core_type(CORE_TYPE_DUMMY, false);
   runloop_system_info_ptr()->disk_ops.get_num_images = two_images;
   EXPECT_EQ(fill(DL_QUICK_MENU), (rows{{"No items.", "no_items", 124}}));
   EXPECT_TRUE(info.push);
   EXPECT_TRUE(info.refresh_indices);
}

// Compares whole rows, so a changed text, label, type or position fails here. The 22 rows are what
// a plain core gives with the switches on, no recording running and hardcore mode off.
TEST_F(displaylist_menus_test, the_quick_menu_shows_its_rows_in_order)
{
   show_everything();
   // Without a disk interface the Disk Control row between Cheats and Shaders would not be there.
   runloop_system_info_ptr()->disk_ops.get_num_images = two_images;
   rows expected = {
      {"Resume", "resume_content", 127},
      {"Restart", "restart_content", 127},
      {"Close Content", "unload_core", 128},
      {"Take Screenshot", "take_screenshot", 137},
      state_slot_row(),
      {"Save State", "savestate", 135},
      {"Load State", "loadstate", 136},
      {"Undo Load State", "undoloadstate", 136},
      {"Undo Save State", "undosavestate", 136},
      {"Add to Favorites", "favorites_add", 7},
      {"Start Recording", "quick_menu_show_start_recording", 126},
      {"Start Streaming", "quick_menu_show_start_streaming", 126},
      {"Options", "core_options", 126},
      {"Onscreen Overlay", "onscreen_overlay_settings", 126},
      {"Rewind", "rewind_settings", 126},
      {"Latency", "latency_settings", 126},
      {"Controls", "core_input_remapping_options", 126},
      {"Cheats", "core_cheat_options", 126},
      {"Disk Control", "core_disk_options", 133},
      {"Shaders", "shader_options", 126},
      {"Overrides", "quick_menu_override_options", 126},
      {"Achievements", "achievement_list", 126},
   };
   EXPECT_EQ(fill(DL_QUICK_MENU), expected);
   EXPECT_TRUE(info.push);
   EXPECT_TRUE(info.refresh_indices);

   // The rows carry their label enums, so they bind as themselves.
   const auto *cbs = (const struct menu_entry_callbacks *)info.list->entries[0].action_data;
   // ASSERT, because the next line reads through the pointer and a row without callbacks would
   // crash the test.
   ASSERT_TRUE(cbs);
   EXPECT_EQ(cbs->enum_idx, 2967u);
   // Index 10 is Start Recording, counted from Resume at 0, so this entry moves when a row is
   // added above it.
   cbs = (const struct menu_entry_callbacks *)info.list->entries[10].action_data;
   ASSERT_TRUE(cbs);
   EXPECT_EQ(cbs->enum_idx, 1237u);
}

// Each run fills the menu twice, with everything on and after one change, and expects the second
// list to be the first without the labels in gone. This catches a row that vanishes unexpectedly
// as well as one that stays, and it checks that the others keep their order.
TEST_F(displaylist_menus_test, the_quick_menu_drops_rows_by_switch_kiosk_mode_and_hardcore_mode)
{
   // change is a plain function pointer, so its lambdas capture nothing and work on global state.
   // gone is only searched, so its order does not matter, and an empty gone means that the menu
   // must not change at all.
   struct run
   {
      const char *what;
      void (*change)(void);
      std::vector<std::string> gone;
   };
   // Since only labels named in gone may vanish, the kiosk run also states that the save-state,
   // cheat, disk and achievement rows stay. The hardcore run takes the slot's label from
   // state_slot_row, because it depends on the settings list.
   const run runs[] = {
      {"kiosk mode",
       [] { config_get_ptr()->bools.kiosk_mode_enable = true; },
       {"quick_menu_show_start_recording", "quick_menu_show_start_streaming", "core_options",
        "onscreen_overlay_settings", "rewind_settings", "latency_settings", "core_input_remapping_options",
        "shader_options", "quick_menu_override_options"}},
      {"hardcore mode",
       [] { cheevos_get_state()->hardcore_active = true; },
       {state_slot_row().label, "savestate", "loadstate", "undoloadstate", "undosavestate"}},
      {"no undo",
       [] { config_get_ptr()->bools.quick_menu_show_undo_save_load_state = false; },
       {"undoloadstate", "undosavestate"}},
      {"no record driver",
       [] { strlcpy(config_get_ptr()->arrays.record_driver, "null", sizeof(config_get_ptr()->arrays.record_driver)); },
       {"quick_menu_show_start_recording", "quick_menu_show_start_streaming"}},
      {"no screenshot", [] { config_get_ptr()->bools.quick_menu_show_take_screenshot = false; }, {"take_screenshot"}},
      {"no achievements", [] { config_get_ptr()->bools.cheevos_enable = false; }, {"achievement_list"}},
      {"one override switch left", [] { config_get_ptr()->bools.quick_menu_show_save_core_overrides = false; }, {}},
      {"no override switch",
       [] {
          // The run before this one turns off the core switch alone and loses nothing, as the game
          // switch still holds the Overrides row. The row goes once both are off.
          config_get_ptr()->bools.quick_menu_show_save_core_overrides = false;
          config_get_ptr()->bools.quick_menu_show_save_game_overrides = false;
       },
       {"quick_menu_override_options"}},
      {"no disk control interface", [] { runloop_system_info_ptr()->disk_ops = {}; }, {"core_disk_options"}},
   };
   for (const run &r : runs)
   {
      // The runs change global state, so each begins by undoing the one before: switches and
      // record driver here, the disk interface and the hardcore flag in the next two lines.
      show_everything();
      runloop_system_info_ptr()->disk_ops.get_num_images = two_images;
      *cheevos_get_state() = {};
      // Has to be taken before the change, as it is the measure for the second fill.
      std::vector<std::string> all = labels(fill(DL_QUICK_MENU));
      r.change();
      std::vector<std::string> left = labels(fill(DL_QUICK_MENU));
      std::vector<std::string> expected;
      // For "no undo", the 22 labels become 20: undoloadstate and undosavestate are skipped and
      // the others keep their places.
      for (const std::string &label : all)
         if (std::find(r.gone.begin(), r.gone.end(), label) == r.gone.end())
            expected.push_back(label);
      EXPECT_EQ(left, expected) << r.what;
   }
}

// Recording and streaming share one answer to whether something is running, and the streaming flag
// picks the stop row. With the answer at 1, a set flag gives Stop Streaming and a cleared flag
// gives Stop Recording, and neither start row is expected beside Stop Streaming.
TEST_F(displaylist_menus_test, a_running_stream_shows_stop_streaming_only)
{
   show_everything();
   recording_answer = 1;
   *command_streaming_flag() = true;
   std::vector<std::string> shown = labels(fill(DL_QUICK_MENU));
   for (const char *label :
        {"quick_menu_show_start_recording", "quick_menu_show_start_streaming", "quick_menu_show_stop_recording"})
      EXPECT_EQ(std::count(shown.begin(), shown.end(), label), 0) << label;
   EXPECT_EQ(std::count(shown.begin(), shown.end(), "quick_menu_show_stop_streaming"), 1);

   // A recording to a file, even with its show switches off or in kiosk mode.
   *command_streaming_flag() = false;
   config_get_ptr()->bools.quick_menu_show_start_recording = false;
   config_get_ptr()->bools.kiosk_mode_enable = true;
   shown = labels(fill(DL_QUICK_MENU));
   EXPECT_EQ(std::count(shown.begin(), shown.end(), "quick_menu_show_stop_recording"), 1);
   EXPECT_EQ(std::count(shown.begin(), shown.end(), "quick_menu_show_stop_streaming"), 0);
   // Index 3 follows Resume, Restart and Close Content, so the stop row must not push in ahead of
   // the screenshot row. The std::string makes this a comparison of texts, where two char pointers
   // would be compared by address.
   EXPECT_EQ(info.list->entries[3].label, std::string("take_screenshot"));
}

// Fills each list of a table and compares whole rows and three flags of the request. push is
// expected to be set and reset_selection to be clear for all of them. Afterwards two of the lists
// are filled again with their optional rows turned off.
TEST_F(displaylist_menus_test, the_fixed_lists_hold_their_rows_and_flags)
{
   // With the core updater and the performance counters shown, no core
   // information and no kgui start folder.
   config_get_ptr()->bools.menu_show_core_updater = true;
   // The two counter rows of the information list depend on this runloop state. The test clears it
   // itself further down, and no ASSERT stands in between that could skip the clearing.
   runloop_ctl(RUNLOOP_CTL_SET_PERF_ENABLED, nullptr);
   struct list_case
   {
      enum displaylist_type type;
      rows expected;
      // The one flag whose expected value differs from list to list.
      bool refresh_indices;
   };
   // DL_ADD_CONTENT and DL_ADD_TAB are two types with the same two rows. The two archive lists
   // show the same texts and differ only in their labels, so comparing texts alone would not tell
   // them apart.
   const list_case cases[] = {
      {DL_HELP_SCREEN_LIST,
       {{"Basic Menu Controls", "help_controls", 0},
        {"What Is A Core?", "help_what_is_a_core", 0},
        {"Loading Content", "help_loading_content", 0},
        {"Scanning For Content", "help_scanning_content", 0},
        {"Changing Virtual Gamepad Overlay", "help_change_virtual_gamepad", 0},
        {"Audio/Video Troubleshooting", "help_audio_video_troubleshooting", 0}},
       true},
      {DL_INFORMATION,
       {{"Network Information", "network_information", 126},
        {"System Information", "system_information", 126},
        {"Database Manager", "database_manager_list", 126},
        {"Cursor Manager", "cursor_manager_list", 126},
        {"Frontend Counters", "frontend_counters", 126},
        {"Core Counters", "core_counters", 126}},
       true},
      {DL_ONLINE_UPDATER,
       {{"Core Updater", "core_updater_list", 126},
        {"Thumbnails Updater", "thumbnails_updater_list", 126},
        {"Content Downloader", "download_core_content_dirs", 126},
        {"Update Core Info Files", "update_core_info_files", 126},
        {"Update Assets", "update_assets", 126},
        {"Update Joypad Profiles", "update_autoconfig_profiles", 126},
        {"Update Cheats", "update_cheats", 126},
        {"Update Databases", "update_databases", 126},
        {"Update Overlays", "update_overlays", 126},
        {"Update Slang Shaders", "update_slang_shaders", 126}},
       false},
      {DL_CONFIGURATIONS,
       {{"Load Configuration", "configurations", 126},
        {"Reset To Defaults", "reset_to_default_config", 126},
        {"Save Current Configuration", "save_current_config", 126},
        {"Save New Configuration", "save_new_config", 126}},
       true},
      {DL_ADD_CONTENT, {{"Scan Directory", "scan_directory", 126}, {"Scan File", "scan_file", 126}}, true},
      {DL_ADD_TAB, {{"Scan Directory", "scan_directory", 126}, {"Scan File", "scan_file", 126}}, true},
      {DL_DISK_OPTIONS,
       {{"Disk Index", "null", 487},
        {"Disk Cycle Tray Status", "disk_cycle_tray_status", 489},
        {"Disk Image Append", "disk_image_append", 488}},
       false},
      {DL_ARCHIVE_ACTION, {{"Browse Archive", "open_archive", 0}, {"Load Archive", "load_archive", 0}}, false},
      {DL_ARCHIVE_ACTION_DETECT_CORE,
       {{"Browse Archive", "open_archive_detect_core", 0}, {"Load Archive", "load_archive_detect_core", 0}},
       false},
      {DL_BROWSE_URL, {{"URL Path", "browse_url", 0}, {"Start", "browse_start", 0}}, true},
      {DL_BROWSE_URL_START, {{"http://www.example.com/download/test.zip", "Test", 0}}, true},
      {DL_NETPLAY_ROOMS,
       {{"Start netplay host", "menu_netplay_enable_host", 126},
        {"Connect to netplay host", "menu_netplay_enable_client", 126},
        {"Refresh Room List", "refresh_rooms", 126}},
       true},
   };
   for (const list_case &c : cases)
   {
      // Whatever the list held before goes.
      menu_list_add_entry(menu_selection_list(), "old", "old", 0, 1, 0, 0);
      // If the fill appended to the list, the "old" row would stand in front and the comparison
      // would fail.
      EXPECT_EQ(fill(c.type), c.expected) << c.type;
      EXPECT_TRUE(info.push) << c.type;
      EXPECT_EQ(info.refresh_indices, c.refresh_indices) << c.type;
      EXPECT_FALSE(info.reset_selection) << c.type;
   }
   runloop_ctl(RUNLOOP_CTL_CLEAR_PERF_ENABLED, nullptr);

   // The updater rows of the core updater go with its switch; the counters
   // with the counters.
   config_get_ptr()->bools.menu_show_core_updater = false;
   std::vector<std::string> updater = labels(fill(DL_ONLINE_UPDATER));
   // Two of the ten rows go, Core Updater and Update Core Info Files. Eight stay, and Thumbnails
   // Updater moves up to index 0.
   EXPECT_EQ(updater.size(), 8u);
   EXPECT_EQ(updater[0], "thumbnails_updater_list");
   EXPECT_EQ(std::count(updater.begin(), updater.end(), "update_core_info_files"), 0);
   EXPECT_EQ(labels(fill(DL_INFORMATION)), (std::vector<std::string>{"network_information", "system_information",
                                                                     "database_manager_list", "cursor_manager_list"}));
}

// Two rows depend on core information. The downloads row of the load-content list appears once a
// core list exists. The Core Information row needs a current core that has an information file and
// a system record with a real core name.
TEST_F(displaylist_menus_test, a_core_with_an_information_file_adds_core_information_and_downloads)
{
   test_scratch_dir dir;
   // One byte is enough for a core file here, as the test only lists and finds the cores and never
   // starts one. Only known.dll gets an information file.
   ASSERT_TRUE(test_write_file(dir.file("bare.dll"), "x"));
   ASSERT_TRUE(test_write_file(dir.file("known.dll"), "x"));
   ASSERT_TRUE(test_write_file(dir.file("known.info"), "display_name = \"Known\"\n"));
   auto &b = config_get_ptr()->bools;
   // Turns off the optional rows, so that the expected lists below stay short.
   b.content_show_favorites = b.content_show_images = b.content_show_music = false;
   // Keeps the drives of the machine out of the result: one root row takes their place.
   drive_list_answer = 1;

   // No core list yet: neither row.
   std::vector<std::string> load = labels(fill(DL_LOAD_CONTENT));
   EXPECT_EQ(std::count(load.begin(), load.end(), "downloaded_file_detect_core_list"), 0);

   // The scratch directory is given twice, because the dll files and known.info lie side by side
   // in it.
   ASSERT_TRUE(core_info_init_list(dir.path.c_str(), dir.path.c_str(), "dll", false));
   load = labels(fill(DL_LOAD_CONTENT));
   EXPECT_EQ(load, (std::vector<std::string>{"downloaded_file_detect_core_list", "select_from_collection",
                                             "detect_core_list_push_dir", "menu_file_browser_settings"}));

   struct system_record *system = runloop_system_info_ptr();
   // Keeps the pointer so it can go back at the end, since the runs below point core_name at their
   // own texts.
   const char *name = system->info.core_name;
   // Only the first case shows the row. "Bare" has a core file without information. The last two
   // use known.dll, whose information exists, so there it is the core name alone that must hold
   // the row back.
   struct
   {
      const char *core_name;
      const char *core_file;
      bool shown;
   } runs[] = {
      {"Known", "known.dll", true},
      {"Bare", "bare.dll", false}, // no information file
      {"No Core", "known.dll", false},
      {"", "known.dll", false},
   };
   for (const auto &r : runs)
   {
      system->info.core_name = r.core_name;
      ASSERT_TRUE(core_info_current_find(dir.file(r.core_file).c_str()));
      std::vector<std::string> shown = labels(fill(DL_INFORMATION));
      // The next line reads index 0, so an empty list has to stop the test here.
      ASSERT_FALSE(shown.empty());
      // Core Information is expected ahead of Network Information, so the label at index 0
      // decides.
      EXPECT_EQ(shown[0] == "core_information", r.shown) << r.core_name << " " << r.core_file;
   }
   system->info.core_name = name;
   // The core list is global. Left in place, it would add the downloads row to the load-content
   // lists of later tests.
   core_info_deinit_list();
}

// The rows come in the order core, content directory, game. Kiosk mode overrides all three
// switches, and a list that would end up empty gets a placeholder row instead.
TEST_F(displaylist_menus_test, the_overrides_list_follows_its_switches_and_kiosk_mode)
{
   auto &b = config_get_ptr()->bools;
   struct run
   {
      bool core, content_dir, game, kiosk;
      std::vector<std::string> expected;
   };
   const run runs[] = {
      {true,
       true,
       true,
       false,
       {"save_current_config_override_core", "save_current_config_override_content_dir",
        "save_current_config_override_game"}},
      {false, true, false, false, {"save_current_config_override_content_dir"}},
      {true, true, true, true, {"menu_label_no_settings_found"}},
      {false, false, false, false, {"menu_label_no_settings_found"}},
   };
   for (const run &r : runs)
   {
      b.quick_menu_show_save_core_overrides = r.core;
      b.quick_menu_show_save_content_dir_overrides = r.content_dir;
      b.quick_menu_show_save_game_overrides = r.game;
      b.kiosk_mode_enable = r.kiosk;
      rows shown = fill(DL_OVERRIDE_OPTIONS);
      EXPECT_EQ(labels(shown), r.expected);
      EXPECT_TRUE(info.push);
      EXPECT_FALSE(info.refresh_indices);
   }
   // The last run left all three switches off, so this repeats its fill and checks the
   // placeholder's text and type as well.
   EXPECT_EQ(fill(DL_OVERRIDE_OPTIONS), (rows{{"No settings found.", "menu_label_no_settings_found", 0}}));
}

// Both list types are expected to give the same seven rows while a start directory is set and the
// three switches are on. With all of that cleared, only the collections, the root and the settings
// remain.
TEST_F(displaylist_menus_test, the_load_content_list_shows_the_root_without_a_drive_list)
{
   auto &b = config_get_ptr()->bools;
   b.content_show_favorites = true;
   b.content_show_images = true;
   b.content_show_music = true;
   strlcpy(config_get_ptr()->paths.kgui_browser_directory, "C:\\games",
           sizeof(config_get_ptr()->paths.kgui_browser_directory));
   drive_list_answer = 1; // a platform without the drive list
   for (enum displaylist_type type : {DL_LOAD_CONTENT, DL_LOAD_CONTENT_SPECIAL})
   {
      EXPECT_EQ(fill(type), (rows{{"Start directory", "favorites", 126},
                                  {"Favorites", "goto_favorites", 126},
                                  {"Image", "goto_images", 126},
                                  {"Music", "goto_music", 126},
                                  {"Collections", "select_from_collection", 126},
                                  {"/", "detect_core_list_push_dir", 126},
                                  {"Settings", "menu_file_browser_settings", 126}}));
      EXPECT_TRUE(info.push);
      EXPECT_TRUE(info.refresh_indices);
   }
   // Index 5 is the root row "/". info still holds the request of the last pass of the loop, which
   // was DL_LOAD_CONTENT_SPECIAL.
   const auto *cbs = (const struct menu_entry_callbacks *)info.list->entries[5].action_data;
   ASSERT_TRUE(cbs);
   EXPECT_EQ(cbs->enum_idx, 1596u);

   b.content_show_favorites = false;
   b.content_show_images = false;
   b.content_show_music = false;
   // Clearing the directory is what removes the Start directory row, which has no switch of its
   // own among those set here.
   config_get_ptr()->paths.kgui_browser_directory[0] = '\0';
   EXPECT_EQ(
      labels(fill(DL_LOAD_CONTENT)),
      (std::vector<std::string>{"select_from_collection", "detect_core_list_push_dir", "menu_file_browser_settings"}));
}

// Two conditions must hold for the collections row: the driver name is "kgui" and
// content_show_playlists is on. The loop varies the name with the switch on, and the end of the
// test turns the switch off under "kgui".
TEST_F(displaylist_menus_test, the_main_menu_holds_the_collections_row_under_kgui_only)
{
   struct settings *s = config_get_ptr();
   s->bools.content_show_playlists = true;
   for (const char *driver : {"kgui", "xmb", "glui"})
   {
      // Only the name in the configuration changes, and the test does not switch the running
      // driver.
      strlcpy(s->arrays.menu_driver, driver, sizeof(s->arrays.menu_driver));
      std::vector<std::string> shown = labels(fill(DL_MAIN_MENU));
      EXPECT_EQ(shown, main_menu_for_configuration(false)) << driver;
      // The comparison with "kgui" turns into 1 or 0, which is the number of collections rows
      // expected for that driver.
      EXPECT_EQ(std::count(shown.begin(), shown.end(), "select_from_collection"), strcmp(driver, "kgui") == 0)
         << driver;
      EXPECT_TRUE(info.push);
      EXPECT_FALSE(info.refresh_indices);
   }
   s->bools.content_show_playlists = false;
   strlcpy(s->arrays.menu_driver, "kgui", sizeof(s->arrays.menu_driver));
   std::vector<std::string> shown = labels(fill(DL_MAIN_MENU));
   EXPECT_EQ(std::count(shown.begin(), shown.end(), "select_from_collection"), 0);
}

// The drive letters the test's Wine prefix maps ("c:", "z:" ...), as
// "C:\" texts in order.
std::vector<std::string> prefix_drives(void)
{
   test_scratch_dir dir;
   std::string out = dir.file("drives.txt");
   // The grep keeps names made of one lower-case letter and a colon, which drops entries such as
   // "c::" or "com1", and sort fixes the order. The output path is converted because the shell
   // works with Unix paths. The result may be empty, so the caller has to check for that.
   int status = test_shell_script(
      dir, "drives", "ls \"$WINEPREFIX/dosdevices\" | grep -E '^[a-z]:$' | sort > '" + test_unix_path(out) + "'");
   EXPECT_EQ(status, 0) << test_read_file(dir.file("drives.log"));
   std::vector<std::string> drives;
   std::istringstream lines(test_read_file(out));
   // "c:" becomes "C:\". Reading index 0 is fine because the grep lets no empty line through, and
   // the cast to unsigned char keeps the argument within the range toupper accepts.
   for (std::string line; std::getline(lines, line);)
      drives.push_back(std::string(1, (char)toupper((unsigned char)line[0])) + ":\\");
   return drives;
}

// drive_list_answer stays at -1 here, so the real function supplies the drives. The expected
// drives are read from the prefix itself, and the test therefore fits any set of mapped letters.
TEST_F(displaylist_menus_test, under_wine_the_load_content_list_holds_the_drives_of_the_prefix)
{
   config_get_ptr()->paths.kgui_browser_directory[0] = '\0';
   auto &b = config_get_ptr()->bools;
   b.content_show_favorites = false;
   b.content_show_images = false;
   b.content_show_music = false;
   rows shown = fill(DL_LOAD_CONTENT);
   std::vector<std::string> drives;
   for (const displaylist_row &row : shown)
      if (row.label == "detect_core_list_push_dir")
      {
         // Drive rows share their label with the root row "/" and are told apart by the type, 2
         // here against 126 there.
         EXPECT_EQ(row.type, 2u) << row.path;
         drives.push_back(row.path);
      }
   std::vector<std::string> expected = prefix_drives();
   // Without this, two empty lists would compare equal and the test would pass without having seen
   // a drive.
   ASSERT_FALSE(expected.empty());
   EXPECT_EQ(drives, expected);
   // Between the collections and the browser's settings.
   EXPECT_EQ(shown.front().label, "select_from_collection");
   EXPECT_EQ(shown.back().label, "menu_file_browser_settings");
   // Together with the checks of the first and last row this rules out other rows: a prefix with
   // c: and z: must give exactly four.
   EXPECT_EQ(shown.size(), drives.size() + 2);
}
} // namespace

namespace
{
// The labels of the first level's rows.
std::vector<std::string> first_level(void)
{
   return labels(displaylist_rows(menu_selection_list()));
}

// Runs the whole program for each configuration, with the dummy core and no content, and compares
// the first level with the table computed for no loaded core.
TEST(displaylist_main_menu, without_content_the_first_level_holds_the_main_menu_for_the_configuration)
{
   // off returns the address of the switch to clear, so the table can be written before a program
   // has been started. A null off leaves everything on, and a null gone skips the extra check for
   // a lost row.
   struct run
   {
      const char *what;
      bool *(*off)(struct settings *s);
      const char *gone;
   };
   const run runs[] = {
      {"everything shown", nullptr, nullptr},
      {"no help", [](struct settings *s) { return &s->bools.menu_show_help; }, "help_list"},
      {"no history", [](struct settings *s) { return &s->bools.content_show_history; }, "load_recent"},
      {"no load core", [](struct settings *s) { return &s->bools.menu_show_load_core; }, "load_core"},
      {"no online updater", [](struct settings *s) { return &s->bools.menu_show_online_updater; }, "online_updater"},
   };
   for (const run &r : runs)
   {
      // Lives for one pass of the loop, so each run's program is destroyed before the next one is
      // created.
      menu_test_program program;
      program.start();
      struct settings *s = config_get_ptr();
      // These go on in each run, so the switch that off clears is the only difference between
      // runs. It happens before start_menu, so the menu starts with the final configuration.
      for (bool *on :
           {&s->bools.menu_show_help, &s->bools.content_show_history, &s->bools.menu_show_load_core,
            &s->bools.menu_show_online_updater, &s->bools.menu_show_load_content, &s->bools.content_show_playlists})
         *on = true;
      if (r.off)
         *r.off(s) = false;
      ASSERT_TRUE(program.start_dummy_core());
      program.start_menu();
      std::vector<std::string> shown = first_level();
      EXPECT_EQ(shown, main_menu_for_configuration(false)) << r.what;
      if (r.gone)
      {
         // The expected list is derived from the same switches, so this check names the lost row
         // outright and does not rely on the table.
         EXPECT_EQ(std::count(shown.begin(), shown.end(), r.gone), 0) << r.what;
      }
      EXPECT_EQ(std::count(shown.begin(), shown.end(), "quick_menu"), 0) << "the dummy core has no quick menu";
   }
}

// A plain function, because pass_until takes it as the condition to wait for.
bool menu_shown(void)
{
   return menu_driver_is_alive();
}

// Opens the menu over a running core and splits its rows in two: those known from the main menu
// table and the load rows of the core's subsystems. The first group must match the table for a
// loaded core, and the second must hold two neighbouring rows.
TEST(displaylist_main_menu, a_core_with_two_subsystems_gets_the_quick_menu_and_two_load_rows)
{
   // Set before the core starts and reset only after the inner block has destroyed the program, so
   // the value holds for the program's whole life.
   _putenv_s("TEST_CORE_SUBSYSTEMS", "2");
   {
      menu_test_program program;
      program.start();
      config_get_ptr()->bools.menu_show_load_content = true;
      ASSERT_TRUE(program.start_test_core());
      program.start_menu();
      program.pass();
      // The key stays down until the menu is alive, with 10 as the limit given to pass_until. It
      // is then released, and one more pass runs before the rows are read.
      program.hold({TEST_KEY_F1});
      ASSERT_TRUE(program.pass_until(menu_shown, 10));
      program.hold({});
      program.pass();

      rows shown = displaylist_rows(menu_selection_list());
      std::vector<std::string> expected = main_menu_for_configuration(true);
      std::vector<std::string> settings_rows;
      std::vector<std::string> subsystem_rows;
      // rfind with position 0 can only match at the start of the text, so it works as a prefix
      // test. Both groups keep the order they have in the menu.
      for (const displaylist_row &row : shown)
         (row.path.rfind("Load Subsystem ", 0) == 0 ? subsystem_rows : settings_rows).push_back(row.label);
      EXPECT_EQ(settings_rows, expected);
      EXPECT_EQ(subsystem_rows.size(), 2u);
      ASSERT_GE(shown.size(), 2u);
      // The load rows follow the load-content row, in the core's order.
      size_t first = 0;
      // Ends at the index of the first load row, or at shown.size() if there is none. The ASSERT
      // below then stops the test before the two reads.
      while (first < shown.size() && shown[first].path.rfind("Load Subsystem ", 0) != 0)
         first++;
      ASSERT_LT(first + 1, shown.size());
      EXPECT_EQ(shown[first].path.rfind("Load Subsystem 0", 0), 0u) << shown[first].path;
      EXPECT_EQ(shown[first + 1].path.rfind("Load Subsystem 1", 0), 0u) << shown[first + 1].path;
      std::vector<std::string> shown_labels = labels(shown);
      auto load_content = std::find(shown_labels.begin(), shown_labels.end(), "load_content");
      // The row also needs a settings record, so it can be absent although its switch is on. The
      // neighbour check is made only when it is there.
      if (load_content != shown_labels.end())
      {
         // With load_content at index 3, for instance, the first load row has to stand at index 4.
         EXPECT_EQ(first, (size_t)(load_content - shown_labels.begin()) + 1);
      }
      if (setting_lookup_by_name("quick_menu"))
      {
         EXPECT_EQ(shown[0].label, "quick_menu");
      }
   }
   _putenv_s("TEST_CORE_SUBSYSTEMS", "");
}

bool search_open(void)
{
   return menu_line_input_is_open();
}

bool search_closed(void)
{
   return !menu_line_input_is_open();
}

// The keys of a typed line as the window's keyboard hands them over.
void type_line(const char *text)
{
   // Each character goes out as a press and a release, and only the press carries the character.
   // The cast to unsigned char keeps bytes above 127 from turning into negative values.
   for (const char *c = text; *c; c++)
   {
      input_keyboard_event(true, (unsigned char)*c, (unsigned char)*c, 0, INPUT_DEVICE_KEYBOARD);
      input_keyboard_event(false, (unsigned char)*c, 0, 0, INPUT_DEVICE_KEYBOARD);
   }
}

// Gives an empty text when there is no list, the selection lies past the end or the row has no
// label, so a wrong state shows up as a failed comparison and not as a crash.
std::string selected_label(void)
{
   const struct file_list *list = menu_selection_list();
   size_t selection = menu_state_get_ptr()->selection;
   return list && selection < list->size && list->entries[selection].label ? list->entries[selection].label : "";
}

// Drives the running menu through input alone. The slash key opens the search, "inf" and return
// move the selection to the information row, and one wheel step moves it to the row below.
TEST(displaylist_main_menu, the_search_finds_the_information_row_and_the_wheel_moves_one_row_down)
{
   menu_test_program program;
   program.start();
   config_get_ptr()->bools.menu_show_information = true;
   config_get_ptr()->bools.menu_mouse_enable = true;
   program.start_menu();
   ASSERT_TRUE(program.start_dummy_core());
   ASSERT_TRUE(program.pass_until(menu_shown, 2));
   program.pass();
   std::vector<std::string> shown = first_level();
   // An absent row makes find return end(), so the index becomes shown.size() and the ASSERT below
   // stops the test.
   size_t information = std::find(shown.begin(), shown.end(), "information_list") - shown.begin();
   ASSERT_LT(information + 1, shown.size()) << "the information row and one after it";
   EXPECT_EQ(menu_state_get_ptr()->selection, 0u);

   program.hold({TEST_KEY_SLASH});
   ASSERT_TRUE(program.pass_until(search_open, 10));
   // The slash is released and a pass run before the text is typed, so the typing starts with no
   // key held.
   program.hold({});
   program.pass();
   EXPECT_TRUE(input_test.mapping_blocked) << "the keys type while the search is open";
   type_line("inf\r");
   // No pass runs between the typed return and these two checks: the line closes and the mapping
   // is released within the key events themselves.
   EXPECT_TRUE(search_closed());
   EXPECT_FALSE(input_test.mapping_blocked);
   for (int i = 0; i < 3; i++)
      program.pass();
   EXPECT_EQ(selected_label(), "information_list");
   EXPECT_EQ(menu_state_get_ptr()->selection, information);

   // One wheel step down, as the mouse reports it for one poll.
   input_test.mouse[INPUT_MOUSE_WHEELDOWN] = true;
   program.pass();
   // Cleared before the further passes, as a flag left set could be taken for another step in each
   // of them.
   input_test.mouse[INPUT_MOUSE_WHEELDOWN] = false;
   for (int i = 0; i < 3; i++)
      program.pass();
   EXPECT_EQ(menu_state_get_ptr()->selection, information + 1);
   EXPECT_EQ(selected_label(), shown[information + 1]);
}
} // namespace
