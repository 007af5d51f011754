/*
 * Checks which list request the menu's OK actions hand to the list builder, and what they leave
 * behind in the menu's state. The fixture gives the folder settings distinct values; push() resets
 * the menu to one level, calls menu_ok_push_list() with fixed arguments and returns the single
 * request recorded in pushes. A long table runs the ids through it, and the tests after it cover
 * what depends on state, such as the file browser's mode, the content path, the subsystem and the
 * cheat list. Two tests count allocations, so lookups that set something up on first use must run
 * before their counting starts.
 */
#include "menu/cbs/menu_cbs_ok.h"

#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cheat_manager.h"
#include "config/configuration.h"
#include "content/content.h"
#include "kelora-common/compat/compat_strl.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "menu/menu_file_browser.h"
#include "menu/menu_setting.h"
#include "run/paths.h"
#include "tests/menu/menu_cbs_test_support.h"
#include "tests/menu/menu_test_alloc.h"

namespace
{
class menu_cbs_ok_test : public menu_cbs_test
{
protected:
   // Each folder gets a name of its own, so the path in a recorded request tells which setting was
   // read: D:\cores comes from kelora_directory, D:\browse from kgui_browser_directory. Content
   // path and subsystem are cleared because the paths for ids 52 and 53 depend on them.
   void SetUp() override
   {
      menu_cbs_test::SetUp();
      struct settings *s = config_get_ptr();
      strlcpy(s->paths.audio_filter_dir, "D:\\filters", sizeof(s->paths.audio_filter_dir));
      strlcpy(s->paths.video_shader_dir, "D:\\shaders", sizeof(s->paths.video_shader_dir));
      strlcpy(s->paths.input_remapping_directory, "D:\\remaps", sizeof(s->paths.input_remapping_directory));
      strlcpy(runloop_global_ptr()->record.config_dir, "D:\\records", sizeof(runloop_global_ptr()->record.config_dir));
      strlcpy(s->paths.playlist_directory, "D:\\playlists", sizeof(s->paths.playlist_directory));
      strlcpy(s->paths.cheat_database_path, "D:\\cheats", sizeof(s->paths.cheat_database_path));
      strlcpy(s->paths.kelora_directory, "D:\\cores", sizeof(s->paths.kelora_directory));
      strlcpy(s->paths.core_assets_directory, "D:\\downloads", sizeof(s->paths.core_assets_directory));
      strlcpy(s->paths.kgui_config_directory, "D:\\configs", sizeof(s->paths.kgui_config_directory));
      strlcpy(s->paths.content_database_path, "D:\\db", sizeof(s->paths.content_database_path));
      strlcpy(s->paths.cursor_directory, "D:\\cursors", sizeof(s->paths.cursor_directory));
      strlcpy(s->paths.assets_directory, "D:\\assets", sizeof(s->paths.assets_directory));
      strlcpy(s->paths.kgui_browser_directory, "D:\\browse", sizeof(s->paths.kgui_browser_directory));
      frontend_path_clear(FRONTEND_PATH_CONTENT);
      content_clear_subsystem();
   }
   void TearDown() override
   {
      // A subsystem chosen by a test is not part of the fixture object, so it has to be dropped
      // explicitly.
      content_clear_subsystem();
      menu_cbs_test::TearDown();
   }
   // One push with the arguments every row of the table uses; the request
   // the builder got.
   cbs_test_request push(unsigned id, unsigned type = 5, const char *path = "the\\path",
                         const char *menu_path = "C:\\menu\\dir\\")
   {
      // Every push starts from the same level.
      menu_entries_control(ENTRIES_REQ_CLEAR_LIST, menu_stack_list());
      menu_entries_control(ENTRIES_REQ_CLEAR_LIST, menu_selection_list());
      // The level's label and folder show up in requests made from the level itself: ids 65 and 66
      // expect menu_top and a path built from C:\menu\dir\.
      enter("menu_top", menu_path);
      // Emptied after entering the level, so only requests made by the call below are counted.
      pushes.clear();
      // The texts differ from one another, so a request shows which argument ended up where. The 3
      // is the selection, which ids 9 and 100 replace with 0.
      result = menu_ok_push_list(path, "new\\path", "the_label", type, 3, 0, id);
      // With no request or several, a marker is returned whose list type 999 no row expects, so
      // the comparison fails with a readable text instead of reading an element that is not there.
      return pushes.size() == 1 ? pushes[0] : cbs_test_request{999, "no push or more than one", "", "", 0, 0};
   }
   // push() returns the request, so the call's own answer is kept here for the tests that want it.
   int result = 0;
};

// One row of the table: an id and the request it must produce from push()'s default arguments.
struct ok_push_row
{
   unsigned id;
   cbs_test_request expected;
   bool settings_list = false; // the label comes from ok_push_id_to_label
};

// A settings list of the group: its label enum's text, the arguments.
cbs_test_request group(const char *label, unsigned type = 5)
{
   // 8 is the list type these rows share. The label stands twice, first as the text of the
   // request's label enum and then as its label string; 3 is the selection push() passes.
   return {8, label, label, "the\\path", type, 3};
}

// Even an id without a list reaches the builder once, with list type 0 and both texts unset, shown
// as (null); type and selection pass through unchanged.
const cbs_test_request none = {0, "", "(null)", "(null)", 5, 3};

TEST_F(menu_cbs_ok_test, every_id_asks_for_its_list_with_its_label_path_type_and_selection)
{
   const ok_push_row rows[] = {
      {0, none},
      {1, group("deferred_dropdown_box_list"), true},
      {2, group("deferred_dropdown_box_list_special"), true},
      {3, group("deferred_dropdown_box_list_resolution"), true},
      {4, {8, "deferred_archive_open", "deferred_archive_open", "the\\path", 5, 3}},
      {5, {8, "deferred_archive_open_detect_core", "deferred_archive_open_detect_core", "the\\path", 5, 3}},
      {6, {8, "deferred_music", "deferred_music", "the\\path", 5, 3}},
      {7, group("deferred_netplay"), true},
      {8, {22, "", "the_label", "new\\path", 2, 3}},
      {9, {5, "", "the_label", "(null)", 0, 0}},
      {10, {8, "deferred_rpl_entry_actions", "deferred_rpl_entry_actions", "(null)", 0, 3}},
      {11, {8, "deferred_kedb_entry_detail", "deferred_kedb_entry_detail|the\\path", "the_label", 0, 3}},
      {12, {8, "", "the_label", "the\\path", 0, 3}},
      {13, {23, "audio_dsp_plugin", "audio_dsp_plugin", "D:\\filters", 0, 3}},
      {14, {23, "", "the_label", "D:\\shaders", 5, 3}},
      {15, group("deferred_favorites_list"), true},
      {16, group("deferred_images_list"), true},
      {17, {8, "deferred_video_list", "deferred_video_list", "the_label", 5, 3}},
      {18, group("deferred_music_list"), true},
      {19, {8, "", "the_label", "(null)", 126, 3}},
      {20, {23, "", "the_label", "D:\\shaders", 5, 3}},
      {21, {8, "", "the_label", "(null)", 5, 3}},
      {22, {8, "", "the_label", "the_label", 5, 3}},
      {23, none},
      {24, {21, "", "the_label", "(null)", 5, 3}},
      {25, group("deferred_input_settings_list"), true},
      {26, group("deferred_driver_settings_list"), true},
      {27, group("deferred_video_settings_list"), true},
      {28, group("deferred_crt_switchres_settings_list"), true},
      {29, group("deferred_audio_settings_list"), true},
      {30, group("deferred_audio_mixer_settings_list"), true},
      {31, group("deferred_latency_settings_list"), true},
      {32, group("deferred_configuration_settings_list"), true},
      {33, group("deferred_saving_settings_list"), true},
      {34, group("deferred_logging_settings_list"), true},
      {35, group("deferred_frame_throttle_settings_list"), true},
      {36, group("deferred_rewind_settings_list"), true},
      {37, group("deferred_cheat_details_settings_list"), true},
      {38, group("deferred_cheat_search_settings_list"), true},
      {39, group("deferred_core_settings_list"), true},
      {40, group("deferred_input_hotkey_binds"), true},
      {41, group("deferred_recording_settings"), true},
      {42, group("deferred_playlist_settings"), true},
      {43, group("deferred_accounts_list"), true},
      {44, group("deferred_accounts_cheevos_list"), true},
      {45, group("deferred_accounts_youtube_list"), true},
      {46, group("deferred_accounts_twitch_list"), true},
      {47, {8, "deferred_user_binds_list", "deferred_user_binds_list", "the_label", 5, 3}},
      {48, {8, "", "the_label", "new\\path", 2, 3}},
      {49, {23, "", "the_label", "D:\\remaps", 5, 3}},
      {50, {23, "", "the_label", "D:\\records", 5, 3}},
      {51, {23, "", "the_label", "D:\\records", 5, 3}},
      {52, {23, "", "the_label", "D:\\browse", 5, 3}},
      {55, group("deferred_playlist_list"), true},
      {56, {26, "", "the_label", "D:\\playlists", 5, 3}},
      {57, {23, "", "the_label", "D:\\cheats", 5, 3}},
      {58, {23, "", "the_label", "D:\\cheats", 5, 3}},
      {59, {24, "", "the_label", "D:\\cores", 5, 3}},
      {60, {25, "", "the_label", "D:\\downloads", 5, 3}},
      {61, none},
      {62, {8, "", "the_label", "D:\\configs", 5, 3}},
      {63, {8, "deferred_archive_action", "deferred_archive_action", "the\\path", 5, 3}},
      {64, {8, "deferred_archive_action_detect_core", "deferred_archive_action_detect_core", "the\\path", 5, 3}},
      {65, {8, "", "menu_top", "C:\\menu\\dir\\", 5, 3}},
      {66, {8, "", "menu_top", "C:\\menu\\dir\\the\\path", 5, 3}},
      {67, {8, "deferred_database_manager_list", "deferred_database_manager_list", "D:\\db\\the\\path", 0, 3}},
      {68, {8, "deferred_cursor_manager_list", "deferred_cursor_manager_list", "D:\\cursors\\the\\path", 0, 3}},
      {69, {130, "core_updater", "core_updater", "the\\path", 5, 3}},
      {70, {130, "deferred_thumbnails_updater_list", "deferred_thumbnails_updater_list", "the\\path", 5, 3}},
      {71, group("deferred_browse_url_list"), true},
      {72, {130, "deferred_core_content_list", "deferred_core_content_list", "the\\path", 5, 3}},
      {73, {130, "deferred_core_content_dirs_list", "deferred_core_content_dirs_list", "the\\path", 5, 3}},
      {74, none},
      {75, {8, "deferred_core_list", "deferred_core_list", "D:\\cores", 0, 3}},
      {76, {8, "deferred_core_list_set", "deferred_core_list_set", "D:\\cores", 0, 3}},
      {77, group("deferred_mixer_stream_settings_list", 25), true},
      {78, group("deferred_onscreen_display_settings_list"), true},
      {79, group("deferred_onscreen_overlay_settings_list"), true},
      {80, group("deferred_onscreen_notifications_settings_list"), true},
      {81, group("deferred_menu_views_settings_list"), true},
      {82, group("deferred_quick_menu_views_settings_list"), true},
      {83, group("deferred_quick_menu_override_options"), true},
      {84, group("deferred_menu_settings_list"), true},
      {85, group("deferred_user_interface_settings_list"), true},
      // A list label without an identifier: its text is "null".
      {86, {8, "null", "null", "the\\path", 5, 3}, true},
      {87, group("deferred_menu_sounds_list"), true},
      {88, group("deferred_menu_file_browser_settings_list"), true},
      {89, group("deferred_kelo_achievements_settings_list"), true},
      {90, group("deferred_updater_settings_list"), true},
      {91, group("deferred_wifi_settings_list"), true},
      {92, group("deferred_network_settings_list"), true},
      {93, none},
      {94, group("deferred_ostrel_services_list"), true},
      {95, group("deferred_user_settings_list"), true},
      {96, group("deferred_directory_settings_list"), true},
      {97, group("deferred_privacy_settings_list"), true},
      {98, group("deferred_midi_settings_list"), true},
      {99, {8, "deferred_browse_url_start", "deferred_browse_url_start", "(null)", 5, 3}},
      {100, {112, "quick_menu", "quick_menu", "Quick Menu", 0, 0}},
      {101, {23, "", "the_label", "D:\\assets", 5, 3}},
      {102, none},
   };
   for (const ok_push_row &row : rows)
   {
      // The builder is left to build what it can; its answer is not the
      // point here.
      EXPECT_EQ(push(row.id), row.expected) << "id " << row.id;
      // Rows such as 4 carry a label text too, but it does not come from this lookup, which must
      // answer 0 for them.
      EXPECT_EQ(ok_push_id_to_label(row.id) != 0, row.settings_list) << "id " << row.id;
   }
}
TEST_F(menu_cbs_ok_test, the_lists_that_open_the_file_browser_set_its_mode_first)
{
   struct mode_case
   {
      const char *what;
      int (*ok)(const char *, const char *, unsigned, size_t, size_t);
      unsigned mode;
   };
   const mode_case cases[] = {
      {"scan directory", action_ok_scan_directory_list, MENU_FILE_BROWSER_SCAN_DIRECTORY},
      {"choose a directory", action_ok_push_filebrowser_list_dir_select, MENU_FILE_BROWSER_CHOOSE_DIRECTORY},
      {"choose a file", action_ok_push_filebrowser_list_file_select, MENU_FILE_BROWSER_CHOOSE_FILE},
      {"content", action_ok_push_content_list, MENU_FILE_BROWSER_CHOOSE_FILE},
      {"scan file", action_ok_push_scan_file, MENU_FILE_BROWSER_SCAN_FILE},
      {"downloads", action_ok_push_downloads_dir, MENU_FILE_BROWSER_CHOOSE_FILE},
      {"collections", action_ok_content_collection_list, MENU_FILE_BROWSER_PLAYLISTS},
      {"subsystem content", action_ok_subsystem_add_list, MENU_FILE_BROWSER_SUBSYSTEM},
      {"remap files", action_ok_remap_file, MENU_FILE_BROWSER_PLAIN},
      {"a plain level", action_ok_push_default, MENU_FILE_BROWSER_PLAIN},
   };
   for (const mode_case &c : cases)
   {
      // Reset to a mode that no case expects, so a call that sets nothing fails instead of passing
      // on the mode of the case before. Three cases expect MENU_FILE_BROWSER_CHOOSE_FILE, which
      // would otherwise hide that.
      menu_file_browser_mode_set(MENU_FILE_BROWSER_FONTS);
      // The type matters to the subsystem case: as the subsystem test below shows, 9476 + n picks
      // subsystem n, so this picks number 0.
      c.ok("p", "l", 9476, 0, 0);
      EXPECT_EQ(menu_file_browser_mode(), c.mode) << c.what;
   }
   // A list that is no chooser leaves the mode as it was.
   menu_file_browser_mode_set(MENU_FILE_BROWSER_FONTS);
   push(27);
   EXPECT_EQ(menu_file_browser_mode(), (unsigned)MENU_FILE_BROWSER_FONTS);
   // The mode outlasts a push, so it is not left at the fonts value.
   menu_file_browser_mode_set(MENU_FILE_BROWSER_PLAIN);
}

// The type for id 77 is the given type plus 20: 490 gives 510, as 5 gives 25 in the table. For id
// 65, both expected results fit joining level and path and dropping the last two pieces: C:\a\b\x
// gives C:\a\, and C:\menu\dir\the\path gives C:\menu\dir\.
TEST_F(menu_cbs_ok_test, computed_paths_and_types)
{
   // The first mixer stream opens the actions of its stream.
   EXPECT_EQ(push(77, 490).type, 510u);
   // The folder that holds the level's folder.
   EXPECT_EQ(push(65, 5, "x", "C:\\a\\b\\").path, "C:\\a\\");
   // The content's folder, else the browser's.
   EXPECT_EQ(push(52).path, "D:\\browse");
   // With a content path set, id 52 starts from that file's folder instead of
   // kgui_browser_directory, and the trailing separator stays.
   frontend_path_set(FRONTEND_PATH_CONTENT, "C:\\g\\x.sfc");
   EXPECT_EQ(push(52).path, "C:\\g\\");
   // A bare file name has no folder part, so the current folder is expected, neither an empty path
   // nor the browser's setting.
   frontend_path_set(FRONTEND_PATH_CONTENT, "x.sfc");
   EXPECT_EQ(push(52).path, ".\\");
   // Without a folder setting the label is the path.
   config_get_ptr()->paths.kgui_config_directory[0] = '\0';
   EXPECT_EQ(push(62).path, "the_label");
}

TEST_F(menu_cbs_ok_test, subsystem_content_of_another_subsystem_is_dropped_first)
{
   frontend_path_set(FRONTEND_PATH_CONTENT, "C:\\g\\x.sfc");
   // Subsystem 1 with one chosen file is the state to keep or drop. The pushed type carries the
   // wanted subsystem as type - 9476, so 9477 means 1 and matches, while 9478 means 2 and does
   // not.
   content_set_subsystem(1);
   content_add_subsystem_rom("C:\\s\\first.sfc");
   // The same subsystem: its chosen file's folder, the file kept.
   EXPECT_EQ(push(53, 9476 + 1), (cbs_test_request{23, "", "the_label", "C:\\s\\", 9477, 3}));
   // Opening the list again for the same subsystem must not lose the files chosen so far.
   EXPECT_EQ(content_subsystem_index(), 1u);
   EXPECT_EQ(content_subsystem_chosen_count(), 1u);
   // Another one: the choice is cleared and the content's folder shown.
   EXPECT_EQ(push(53, 9476 + 2).path, "C:\\g\\");
   EXPECT_EQ(content_subsystem_index(), 2u);
   // With the count back at 0 there is no chosen file to take a folder from, which is why the path
   // above falls back to C:\g\.
   EXPECT_EQ(content_subsystem_chosen_count(), 0u);
}

TEST_F(menu_cbs_ok_test, archives_and_playlist_entries_leave_their_paths_on_the_menu)
{
   struct menu_handle *menu = menu_state_get_ptr()->handle;
   // The order of the pushes matters: id 63 stores the archive's name and its level's folder on
   // the menu handle, and id 4 then joins the stored pair. push(4) itself passes the\path from
   // C:\menu\dir\, so D:\roms\game.zip can come only from the stored fields.
   push(63, 5, "game.zip", "D:\\roms\\");
   EXPECT_STREQ(menu->browse_file, "game.zip");
   EXPECT_STREQ(menu->browse_directory, "D:\\roms\\");
   push(4);
   EXPECT_STREQ(menu->detect_content_path, "D:\\roms\\game.zip");
   // Id 10 takes its deferred path from the label argument and its entry from the selection, 3.
   push(10);
   EXPECT_STREQ(menu->deferred_path, "the_label");
   EXPECT_EQ(menu->rpl_entry_selection_ptr, 3u);
}

TEST_F(menu_cbs_ok_test, an_id_without_a_list_builds_nothing_and_succeeds)
{
   // Taken before push() rebuilds its level, so the final comparison also shows that the id added
   // no level of its own.
   size_t levels = menu_stack_size();
   EXPECT_EQ(push(102).list_type, 0u);
   EXPECT_EQ(result, 0);
   EXPECT_EQ(menu_stack_size(), levels);
}

TEST_F(menu_cbs_ok_test, without_a_menu_or_with_the_null_driver_nothing_is_built_or_allocated)
{
   msg_label_enum("favorites"); // its index is made once, on first use
   // Called for the same reason as the line above: whatever a first lookup sets up must exist
   // before the scopes below start counting.
   ok_push_id_to_label(1);
   struct settings *s = config_get_ptr();
   // The driver's name alone must make the call refuse, before it copies any text: -1, no block
   // left and not one allocation requested.
   strlcpy(s->arrays.menu_driver, "null", sizeof(s->arrays.menu_driver));
   {
      menu_test_alloc_scope scope;
      EXPECT_EQ(menu_ok_push_list("p", NULL, "l", 0, 0, 0, 22), -1);
      EXPECT_EQ(scope.live(), 0u);
      EXPECT_EQ(scope.last_request(), 0u);
   }
   strlcpy(s->arrays.menu_driver, "xmb", sizeof(s->arrays.menu_driver));
   struct menu_state *st = menu_state_get_ptr();
   struct menu_handle *handle = st->handle;
   // The driver's name is valid again, so only the missing handle can cause the refusal here.
   st->handle = nullptr;
   {
      menu_test_alloc_scope scope;
      EXPECT_EQ(menu_ok_push_list("p", NULL, "l", 0, 0, 0, 22), -1);
      EXPECT_EQ(scope.live(), 0u);
      EXPECT_EQ(scope.last_request(), 0u);
   }
   // The handle is put back before the test ends, because the fixture's teardown still runs on
   // this menu state.
   st->handle = handle;
   EXPECT_TRUE(pushes.empty());
}

TEST_F(menu_cbs_ok_test, the_request_texts_are_freed_whether_the_build_works_or_fails)
{
   msg_label_enum("favorites");
   ok_push_id_to_label(1);
   // The driver builds it: 0, and nothing the push made is left.
   recording = false;
   // With recording off the request goes on to the build, and this is the answer the driver's list
   // push gives.
   list_push_answer = 0;
   {
      menu_test_alloc_scope scope;
      EXPECT_EQ(menu_ok_push_list("a\\path", NULL, "a_label", 0, 0, 0, 22), 0);
      EXPECT_EQ(scope.live(), 0u);
      EXPECT_EQ(scope.foreign_frees(), 0u);
   }
   // The build fails (the path cannot be copied): -1, nothing left
   // either.
   {
      menu_test_alloc_scope scope;
      // The second request is the copy of the path, so an earlier allocation already exists when
      // it fails and must be freed on the error path. Another allocation ahead of it would shift
      // this number.
      scope.fail_request(2);
      EXPECT_EQ(menu_ok_push_list("a\\path", NULL, "a_label", 0, 0, 0, 22), -1);
      // Shows that the planned failure really struck, so the -1 is not due to some other cause.
      EXPECT_EQ(scope.failures(), 1u);
      EXPECT_EQ(scope.live(), 0u);
      EXPECT_EQ(scope.foreign_frees(), 0u);
   }
}

TEST_F(menu_cbs_ok_test, cheat_details_edit_a_copy_of_the_cheat_with_its_own_texts)
{
   cheat_manager_alloc(2);
   struct cheat_state *cheats = cheat_manager_get_state();
   // Heap copies rather than literals, since the list holds plain pointers to these texts; the
   // test does not free them one by one.
   cheats->cheats[1].desc = strdup("Infinite lives");
   cheats->cheats[1].code = strdup("ABCD-1234");
   cheats->cheats[1].memory_search_size = 4;
   // The type carries the cheat's index as type - 854, so 855 picks cheat 1.
   push(37, 854 + 1);
   EXPECT_STREQ(cheats->working_cheat.desc, "Infinite lives");
   EXPECT_STREQ(cheats->working_cheat.code, "ABCD-1234");
   // The two pointers must be equal: the working cheat's desc is the working_desc buffer, not the
   // text in the list, so editing it does not touch the cheat it was copied from.
   EXPECT_EQ(cheats->working_cheat.desc, cheats->working_desc);
   EXPECT_EQ(cheats->working_cheat.memory_search_size, 4u);
   // A number past the list leaves the copy as it was.
   cheats->working_desc[0] = 'X';
   // 856 asks for index 2, while a list of two ends at 1. The X written above would be gone if a
   // description had been copied in again.
   push(37, 854 + 2);
   EXPECT_EQ(cheats->working_desc[0], 'X');
   cheat_manager_state_free();
}

TEST_F(menu_cbs_ok_test, a_record_row_opens_the_query_of_its_field_value_and_database)
{
   // The expected list label is the row's field name with deferred_cursor_manager_list_ in front.
   const char *list = "deferred_cursor_manager_list_kedb_entry_developer";
   // A label reads field|value|database. The field is cut off at the first bar and the rest
   // becomes the path, so Acme|C:\db\games.kedb is passed on in one piece. With fewer than three
   // pieces the value or the database is missing, and the action answers -1 without making a
   // request.
   const struct
   {
      const char *label;
      int result;
      const char *path;
   } cases[] = {
      {"kedb_entry_developer|Acme|C:\\db\\games.kedb", 0, "Acme|C:\\db\\games.kedb"},
      // A value holding "|" stays whole, the database is the last piece.
      {"kedb_entry_developer|A|B|C:\\db\\games.kedb", 0, "A|B|C:\\db\\games.kedb"},
      {"kedb_entry_developer|Acme", -1, nullptr},
      {"kedb_entry_developer", -1, nullptr},
   };
   for (const auto &c : cases)
   {
      pushes.clear();
      EXPECT_EQ(action_ok_kedb_entry_submenu("", c.label, 0, 3, 0), c.result) << c.label;
      if (!c.path)
      {
         EXPECT_TRUE(pushes.empty()) << c.label;
         continue;
      }
      // An ASSERT, because the lines after it read pushes[0], which does not exist when nothing
      // was pushed.
      ASSERT_EQ(pushes.size(), 1u) << c.label;
      EXPECT_EQ(pushes[0].label, list);
      EXPECT_EQ(pushes[0].path, c.path);
   }
}

TEST(menu_cbs_ok_maxima, every_search_size_reaches_its_largest_value)
{
   // Size s covers 2^s bits, so its maximum is 2^(2^s) - 1: size 2 has 4 bits and gives 15, size 3
   // has 8 and gives 255, and size 5 has 32 and gives 4294967295, the largest uint32_t.
   const uint32_t maxima[] = {1, 3, 15, 255, 65535, 4294967295u};
   for (unsigned s = 0; s < 6; s++)
      EXPECT_EQ(cheat_manager_size_max(s), maxima[s]) << s;
   // Sizes end at 5; the first one past them answers 0.
   EXPECT_EQ(cheat_manager_size_max(6), 0u);
}
} // namespace
