/*
 * Checks which OK action a menu entry is given when it is added, from its label enum, its label,
 * the list it sits in and its type. A table of cases goes through bound(), which opens the named
 * level on an emptied stack, adds one entry and reads back the identifier of its action. The
 * remaining tests cover what the table cannot express: the file browser's mode, an entry with a
 * setting attached, and running the bound action. Menu stack and browser mode outlast a single
 * case, so the code resets them.
 */
#include <gtest/gtest.h>

#include <string>

#include "kelora-common/lists/file_list.h"
#include "menu/cbs/menu_cbs.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "menu/menu_file_browser.h"
#include "menu/menu_setting.h"
#include "messages/msg_ids.h"
#include "tests/menu/menu_cbs_test_support.h"

namespace
{
// One entry: its label enum (by identifier, or by number when the entry
// has no identifier), its label, the level's label and its type.
struct ok_bind_case
{
   const char *enum_label; // "" for label enum 0
   msg_enum enum_number;   // used when enum_label is NULL
   const char *label;
   const char *menu_label;
   unsigned type;
   // Compared as text with what bound() returns. "NULL" is an identifier like the others here,
   // whereas "(none)" is what bound() gives when there are no callbacks or no identifier.
   const char *expected;
};

class menu_cbs_ok_bind_test : public menu_cbs_test
{
protected:
   std::string bound(const ok_bind_case &c)
   {
      // Levels opened for earlier cases would otherwise stay beneath this one, so the stack is
      // emptied before the case's level is entered.
      menu_entries_control(ENTRIES_REQ_CLEAR_LIST, menu_stack_list());
      enter(c.menu_label);
      // Three forms of the field: NULL takes the number, "" means no enum, and other text is
      // looked up by identifier.
      msg_enum e = c.enum_label ? (*c.enum_label ? msg_label_enum(c.enum_label) : 0) : c.enum_number;
      // An identifier that resolves to 0 would bind like an entry without an enum, and the case
      // could then pass or fail through its label or type. Returning this text makes the
      // comparison fail with the unresolved identifier in it.
      if (c.enum_label && *c.enum_label && !e)
         return std::string("no enum for ") + c.enum_label;
      struct menu_entry_callbacks *cbs = add(c.label, e, c.type);
      return cbs && cbs->action_ok_ident ? cbs->action_ok_ident : "(none)";
   }
};

const char *const M = "main_menu";

// Shows the precedence between the keys. A label enum with a row of its own wins over the type:
// custom_bind_all with type 2 gives the setting lookup, while type 2 without an enum gives the
// directory push. The level matters for some types, so type 1 loads a file from the main menu but
// detects the core from favorites.
TEST_F(menu_cbs_ok_bind_test, each_entry_gets_the_ok_of_its_first_matching_row)
{
   // Ranges are probed at their edges: 490 and 509 give the mixer stream actions and 510 falls
   // back to the setting lookup; likewise 65536 and 131071 are inside the core option range and
   // 131072 is outside. The odd label "audio_dsp_plugjM" is there for a hash collision: with a
   // hash that multiplies by 33 and adds the character, "in" gives 105 * 33 + 110 = 3575 and "jM"
   // gives 106 * 33 + 77 = 3575. Matching by hash therefore binds both labels to the same action.
   const ok_bind_case cases[] = {
      // Entries without a label enum, by label hash.
      {"", 0, "audio_dsp_plugin", M, 0, "action_ok_audio_dsp_plugin"},
      {"", 0, "audio_dsp_plugjM", M, 0, "action_ok_audio_dsp_plugin"},
      {"", 0, "kelo_achievements", M, 0, "action_ok_push_accounts_cheevos_list"},
      {"", 0, "screen_resolution", M, 0, "action_ok_video_resolution"},
      {"", 0, "cheat_apply_changes", M, 0, "action_ok_cheat_apply_changes"},
      {"", 0, "video_shader_preset_parameters", M, 0, "action_ok_shader_parameters"},
      // ... and by type when no label matches.
      {"", 0, "help_list", M, 2, "action_ok_directory_push"},
      // By label enum.
      {"help_list", 0, "help_list", M, 0, "action_ok_push_default"},
      {"kedb_entry_franchise", 0, "kedb_entry_franchise", M, 0, "action_ok_kedb_entry_submenu"},
      {"load_recent", 0, "x", M, 0, "action_ok_push_generic_list"},
      {"quit_vantoro", 0, "x", M, 0, "action_ok_quit"},
      {"kelo_achievements_settings", 0, "x", M, 0, "action_ok_zavod_achievements_list"},
      {"cheat_add_matches", 0, "x", M, 0, "cheat_manager_add_matches"},
      {"custom_bind_all", 0, "x", M, 2, "action_ok_lookup_setting"},
      {NULL, MSG_ACHIEVEMENT_PAUSE, "x", M, 0, "action_ok_cheevos_toggle_hardcore_mode"},
      {NULL, MSG_ACHIEVEMENT_RESUME, "x", M, 0, "action_ok_cheevos_toggle_hardcore_mode"},
      {NULL, MSG_MENU_VIEWS_SETTINGS, "x", M, 0, "action_ok_menu_views_list"},
      {NULL, MSG_QUICK_MENU_VIEWS_SETTINGS, "x", M, 0, "action_ok_quick_menu_views_list"},
      {NULL, MSG_POWER_MANAGEMENT_SETTINGS, "x", M, 0, "action_ok_power_management_list"},
      {NULL, MSG_CONFIGURATION_SETTINGS, "x", M, 0, "action_ok_push_configuration_settings_list"},
      {NULL, MSG_SIDELOAD_CORE_FILE, "x", M, 0, "action_ok_sideload_core"},
      {NULL, MSG_SHOW_WIMP, "x", M, 0, "action_ok_show_wimp"},
      // The users' bind lists, by the number the label starts with.
      {"1_input_binds_list", 0, "x", M, 0, "action_ok_push_user_binds_list"},
      {"10_input_binds_list", 0, "x", M, 0, "action_ok_push_user_binds_list"},
      {"16_input_binds_list", 0, "x", M, 0, "action_ok_push_user_binds_list"},
      {"", 0, "0_input_binds_list", M, 0, "action_ok_lookup_setting"},
      {"", 0, "17_input_binds_list", M, 0, "action_ok_lookup_setting"},
      // Type ranges.
      {"", 0, "row", M, 722, "action_ok_lookup_setting"},
      {"", 0, "row", M, 723, "action_ok_lookup_setting"},
      {"", 0, "row", M, 490, "action_ok_mixer_stream_actions"},
      {"", 0, "row", M, 509, "action_ok_mixer_stream_actions"},
      {"", 0, "row", M, 510, "action_ok_lookup_setting"},
      {"", 0, "row", M, 530, "action_ok_mixer_stream_action_stop"},
      {"", 0, "row", M, 550, "action_ok_mixer_stream_action_remove"},
      {"", 0, "row", M, 570, "action_ok_mixer_stream_action_play"},
      {"", 0, "row", M, 590, "action_ok_mixer_stream_action_play_looped"},
      {"", 0, "row", M, 629, "action_ok_mixer_stream_action_play_sequential"},
      {"", 0, "row", M, 153, "NULL"},
      {"", 0, "row", M, 408, "NULL"},
      {"", 0, "row", M, 409, "action_ok_lookup_setting"},
      {"", 0, "row", M, 854, "action_ok_cheat"},
      {"", 0, "row", M, 6853, "action_ok_cheat"},
      {"", 0, "row", M, 65536, "action_ok_core_option_dropdown_list"},
      {"", 0, "row", M, 131071, "action_ok_core_option_dropdown_list"},
      {"", 0, "row", M, 131072, "action_ok_lookup_setting"},
      {"", 0, "row", M, 20480, "action_ok_option_create"},
      // Files, by the list they are in.
      {"", 0, "row", "favorites", 1, "action_ok_file_load_with_detect_core"},
      {"", 0, "row", "deferred_archive_open_detect_core", 20, "action_ok_file_load_with_detect_core_carchive"},
      {"deferred_archive_open_detect_core", 0, "row", M, 1, "action_ok_file_load_with_detect_core"},
      // A label enum with a row of its own never reaches the type.
      {"favorites", 0, "row", M, 1, "action_ok_push_content_list"},
      {"", 0, "row", "subsystem_add", 1, "action_ok_subsystem_add"},
      {"", 0, "row", "disk_image_append", 1, "action_ok_disk_image_append"},
      {"", 0, "row", M, 1, "action_ok_file_load"},
      {"", 0, "row", M, 20, "action_ok_file_load"},
      {"", 0, "row", "deferred_core_list_set", 6, "action_ok_core_deferred_set"},
      {"", 0, "row", "sideload_core", 6, "action_ok_sideload_core"},
      {"", 0, "row", "load_core", 6, "action_ok_load_core"},
      {"", 0, "row", "deferred_core_list", 6, "action_ok_load_core_deferred"},
      {"", 0, "row", "some_list", 6, "action_ok_lookup_setting"},
      {"", 0, "collection", M, 7, "action_ok_playlist_entry_collection"},
      {"", 0, "kedb_entry_start_content", M, 7, "action_ok_playlist_entry_start_content"},
      {"", 0, "row", M, 7, "action_ok_playlist_entry"},
      {"", 0, "row", "cheat_file_load_append", 13, "action_ok_cheat_file_load_append"},
      {"", 0, "row", M, 13, "action_ok_cheat_file_load"},
      {"", 0, "row", "favorites", 19, "action_ok_compressed_archive_push_detect_core"},
      {"", 0, "row", M, 19, "action_ok_compressed_archive_push"},
      {"", 0, "row", "deferred_database_manager_list", 30, "action_ok_deferred_list_stub"},
      {"", 0, "row", "database_manager_list", 30, "action_ok_database_manager_list"},
      {"", 0, "row", "horizontal_menu", 30, "action_ok_database_manager_list"},
      {"", 0, "row", M, 30, "action_ok_lookup_setting"},
      {"", 0, "row", "cursor_manager_list", 33, "action_ok_cursor_manager_list"},
      {"", 0, "row", M, 3, "action_ok_parent_directory_push"},
      {"", 0, "row", M, 8, "action_ok_push_generic_list"},
      {"", 0, "row", M, 98, "action_ok_file_load"},
      {"", 0, "row", M, 102, "action_ok_push_default"},
      {"", 0, "row", M, 143, "action_ok_push_default"},
      {"", 0, "row", M, 112, "action_ok_push_dropdown_item"},
      {"", 0, "row", M, 123, "action_ok_push_dropdown_setting_uint_item_special"},
      {"", 0, "row", M, 489, "action_ok_disk_cycle_tray_status"},
      {"", 0, "row", M, 4, "action_ok_lookup_setting"},
   };
   // EXPECT_EQ lets the loop go on after a mismatch, so one run reports all the wrong rows. The
   // message has to test enum_label first, because rows given by number hold NULL there.
   for (const ok_bind_case &c : cases)
      EXPECT_EQ(bound(c), c.expected) << (c.enum_label ? c.enum_label : "enum " + std::to_string(c.enum_number))
                                      << " / " << c.label << " in " << c.menu_label << ", type " << c.type;
}

// The scan mode must win over both the list and the type. In the table, favorites gives type 1 the
// load with core detection and type 19 the archive push; here both become the scan.
TEST_F(menu_cbs_ok_bind_test, files_chosen_for_a_scan_are_scanned_whatever_list_shows_them)
{
   // The mode is set once and has to hold through the three bound() calls below, which clear the
   // stack but do not touch it.
   menu_file_browser_mode_set(MENU_FILE_BROWSER_SCAN_FILE);
   // The last field is left empty because bound() does not read the expected text.
   for (unsigned type : {1u, 19u, 20u})
      EXPECT_EQ(bound({"", 0, "row", "favorites", type, ""}), "action_ok_scan_file") << type;
   // Back to plain, so that the same entry shows its usual action again and the scan mode is not
   // left on for later tests.
   menu_file_browser_mode_set(MENU_FILE_BROWSER_PLAIN);
   EXPECT_EQ(bound({"", 0, "row", "favorites", 1, ""}), "action_ok_file_load_with_detect_core");
}

// Binds hand-built callbacks directly, since a case of the table has no field for a setting. The
// label and enum are those of help_list, which has a row of its own, so the two binds differ in
// nothing but the setting.
TEST_F(menu_cbs_ok_bind_test, a_directory_setting_chooses_its_folder_even_when_its_label_has_a_row)
{
   // cbs keeps a pointer to this local record, so the record has to live until the first bind is
   // done.
   struct setting_record folder = {};
   folder.type = SETTING_DIR;
   folder.browser_selection_type = SETTING_DIR;
   struct menu_entry_callbacks cbs = {};
   cbs.enum_idx = msg_label_enum("help_list");
   cbs.setting = &folder;
   menu_entry_bind_callbacks(&cbs, "", "help_list", 0, 0);
   EXPECT_STREQ(cbs.action_ok_ident, "action_ok_push_filebrowser_list_dir_select");
   // Without its setting the row of its label wins.
   cbs = {};
   // Clearing cbs also cleared the enum. Without this line the second bind would test an entry
   // with no label enum instead of one with no setting.
   cbs.enum_idx = msg_label_enum("help_list");
   menu_entry_bind_callbacks(&cbs, "", "help_list", 0, 0);
   EXPECT_STREQ(cbs.action_ok_ident, "action_ok_push_default");
}

// Type 4 under the label "row" binds the setting lookup, as the table shows, and no setting is
// passed to add(). Running OK must then answer 0 and not an error.
TEST_F(menu_cbs_ok_bind_test, the_default_ok_answers_0_where_the_setting_refuses_or_is_missing)
{
   add("row", 0, 4);
   // The entry just added is expected at index 0, which is the index used for the selection, the
   // view and the action.
   menu_state_get_ptr()->selection = 0;
   struct menu_entry_view view = {};
   menu_entry_fill(&view, 0, nullptr, false);
   EXPECT_EQ(menu_entry_run_action(&view, 0, MENU_ACT_OK), 0);
   // Released after the action has run, because the action is given the view.
   menu_entry_release(&view);
}
} // namespace
