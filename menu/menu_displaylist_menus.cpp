/*
 * Fills the menus whose rows are known in advance, such as the main menu, the help list and the
 * online updater. displaylist_menus_fill finds the list type in menu_cases, clears the list, runs
 * the fill function stored there and returns how the list has to end. Fill functions only append,
 * in screen order, from three sources: plain row tables, tables that pair a row with an on/off
 * switch, and settings looked up by name. Fixed rows pass through displaylist_add_row, which the
 * report pages use as well.
 */
#include "menu/menu_displaylist.h"

#include <string.h>

#include "config/configuration.h"
#include "core/core_info.h"
#include "frontend/frontend_driver.h"
#include "kelora-common/lists/file_list.h"
#include "kelora-common/string/stdstring.h"
#include "menu/cbs/menu_cbs_netplay.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "menu/menu_html_anchor.h"
#include "menu/menu_listing.h"
#include "menu/menu_setting.h"
#include "messages/msg_ids.h"
#include "runloop.h"

namespace
{
// One fixed row: its label enum, the enum of its display text and its
// entry type.
struct menu_row
{
   msg_enum label;
   msg_enum text;
   unsigned type;
};

void add_row(struct displaylist_request *info, const menu_row &row)
{
   displaylist_add_row(info, row.label, row.text, row.type);
}

// A row shown while its switch is on.
struct menu_shown_row
{
   menu_row row;
   // A pointer and not a copy, read when the rows are added. It must point to something that
   // outlives the table, such as a settings field or a static constant.
   const bool *shown;
};

// N is deduced from the array, so a table must be passed as an array; a plain pointer does not
// compile.
template <size_t N> void add_shown_rows(struct displaylist_request *info, const menu_shown_row (&rows)[N])
{
   for (const menu_shown_row &item : rows)
      if (*item.shown)
         add_row(info, item.row);
}

// A core runs that is more than the stand-in the menu runs without one.
bool core_is_named(void)
{
   const char *core_name = runloop_system_info_ptr()->info.core_name;
   return !str_is_empty(core_name) && !str_equal(core_name, msg_text_get(MSG_NO_CORE));
}

// The action setting of that name as its row; a name that no settings
// group builds adds nothing.
void add_action_setting(struct displaylist_request *info, const char *name)
{
   // The lookup result is tested because the name is a plain string that the compiler cannot
   // check: a misspelt one makes the entry vanish without an error.
   struct setting_record *setting = setting_lookup_by_name(name);
   if (setting)
      displaylist_add_setting_entries(NULL, info, SETTINGS_PARSE_ACTION, false, setting, setting->enum_idx);
}

// Most entries are action settings found by name, and each call adds its entry at the end, so the
// order of the statements is the order on screen.
void fill_main_menu(struct displaylist_request *info)
{
   const struct settings *settings = config_get_ptr();
   const struct system_record *system = runloop_system_info_ptr();
   const auto &b = settings->bools;
   // Both tests must pass: a real core name, and a core type other than the dummy one.
   if (core_is_named() && runloop_get_current_core_type() != CORE_TYPE_DUMMY)
      add_action_setting(info, "quick_menu");
   // Tests only the no-content flag of the system record, independent of the test for the quick
   // menu.
   if (system->no_content_ok)
      add_action_setting(info, "start_core");
   if (b.menu_show_load_core)
      add_action_setting(info, "load_core");
   if (b.menu_show_load_content)
   {
      add_action_setting(info, "load_content");
      // The subsystem rows come right after load_content and disappear together with it. The count
      // is forced to 0 when there is no array, whatever the size field says.
      menu_list_add_subsystems(system->subsystems.data, system->subsystems.data ? system->subsystems.size : 0, info);
   }
   if (b.content_show_history)
      add_action_setting(info, "load_recent");
   const struct menu_driver *named = menu_driver_named(settings->arrays.menu_driver);
   // Only menus with simple lists get the collection here, and only while playlists are shown.
   if (named && named->simple_lists && b.content_show_playlists)
      add_row(info, {MSG_SELECT_FROM_COLLECTION, MSG_SELECT_FROM_COLLECTION_NAME, 126});

   // Lets entries without a setting sit in the same table as the switchable ones, so one loop
   // keeps them all in order.
   static const bool always = true;
   // Built on each call, since it holds addresses inside the current settings.
   const struct
   {
      const char *name;
      const bool *shown;
   } rest[] = {
      {"add_content", &b.content_show_add},
      {"netplay", &b.content_show_netplay},
      {"online_updater", &b.menu_show_online_updater},
      {"settings", &always},
      {"information_list", &b.menu_show_information},
      {"restart_vantoro", &always},
      {"configurations_list", &b.menu_show_configurations},
      {"help_list", &b.menu_show_help},
      {"quit_vantoro", &b.menu_show_quit_vantoro},
      {"reboot", &b.menu_show_reboot},
      {"shutdown", &b.menu_show_shutdown},
   };
   for (const auto &item : rest)
      if (*item.shown)
         add_action_setting(info, item.name);
}

void fill_information(struct displaylist_request *info)
{
   const struct core_info *current = core_info_current_get();
   // Uses the same config test as displaylist_core_info, so the row is not offered when that page
   // would have only its placeholder to show.
   if (core_is_named() && current && current->config)
      add_row(info, {MSG_CORE_INFORMATION, MSG_CORE_INFORMATION_NAME, 126});
   static const menu_row rows[] = {
      {MSG_NETWORK_INFORMATION, MSG_NETWORK_INFORMATION_NAME, 126},
      {MSG_SYSTEM_INFORMATION, MSG_SYSTEM_INFORMATION_NAME, 126},
      {MSG_DATABASE_MANAGER_LIST, MSG_DATABASE_MANAGER_LIST_NAME, 126},
      {MSG_CURSOR_MANAGER_LIST, MSG_CURSOR_MANAGER_LIST_NAME, 126},
   };
   for (const menu_row &row : rows)
      add_row(info, row);
   // The counter pages are offered only while performance counting is switched on.
   if (runloop_get_perf_enabled())
   {
      add_row(info, {MSG_FRONTEND_COUNTERS, MSG_FRONTEND_COUNTERS_NAME, 126});
      add_row(info, {MSG_CORE_COUNTERS, MSG_CORE_COUNTERS_NAME, 126});
   }
}

void fill_online_updater(struct displaylist_request *info)
{
   const auto &b = config_get_ptr()->bools;
   static const bool always = true;
   // The core list and the core info files share one switch. With it off, the other eight rows
   // still appear.
   const menu_shown_row rows[] = {
      {{MSG_CORE_UPDATER_LIST, MSG_CORE_UPDATER_NAME, 126}, &b.menu_show_core_updater},
      {{MSG_THUMBNAILS_UPDATER_LIST, MSG_THUMBNAILS_UPDATER_LIST_NAME, 126}, &always},
      {{MSG_DOWNLOAD_CORE_CONTENT_DIRS, MSG_DOWNLOAD_CORE_CONTENT_DIRS_NAME, 126}, &always},
      {{MSG_UPDATE_CORE_INFO_FILES, MSG_UPDATE_CORE_INFO_FILES_NAME, 126}, &b.menu_show_core_updater},
      {{MSG_UPDATE_ASSETS, MSG_UPDATE_ASSETS_NAME, 126}, &always},
      {{MSG_UPDATE_AUTOCONFIG_PROFILES, MSG_UPDATE_AUTOCONFIG_PROFILES_NAME, 126}, &always},
      {{MSG_UPDATE_CHEATS, MSG_UPDATE_CHEATS_NAME, 126}, &always},
      {{MSG_UPDATE_DATABASES, MSG_UPDATE_DATABASES_NAME, 126}, &always},
      {{MSG_UPDATE_OVERLAYS, MSG_UPDATE_OVERLAYS_NAME, 126}, &always},
      {{MSG_UPDATE_SLANG_SHADERS, MSG_UPDATE_SLANG_SHADERS_NAME, 126}, &always},
   };
   add_shown_rows(info, rows);
}

// Serves both DL_LOAD_CONTENT and DL_LOAD_CONTENT_SPECIAL, so a change here shows in both lists.
void fill_load_content(struct displaylist_request *info)
{
   const struct settings *settings = config_get_ptr();
   const auto &b = settings->bools;
   // Needs a configured start directory, because the row would otherwise have no folder to open.
   if (!str_is_empty(settings->paths.kgui_browser_directory))
      add_row(info, {MSG_FAVORITES, MSG_FAVORITES_NAME, 126});
   const menu_shown_row go_to[] = {
      {{MSG_GOTO_FAVORITES, MSG_GOTO_FAVORITES_NAME, 126}, &b.content_show_favorites},
      {{MSG_GOTO_IMAGES, MSG_GOTO_IMAGES_NAME, 126}, &b.content_show_images},
      {{MSG_GOTO_MUSIC, MSG_GOTO_MUSIC_NAME, 126}, &b.content_show_music},
   };
   add_shown_rows(info, go_to);
   struct core_info_list *cores = NULL;
   core_info_get_list(&cores);
   // The row for detecting a core depends on at least one core info file being counted.
   if (core_info_list_count_info_files(cores) > 0)
      add_row(info, {MSG_DOWNLOADED_FILE_DETECT_CORE_LIST, MSG_DOWNLOADED_FILE_DETECT_CORE_LIST_NAME, 126});
   add_row(info, {MSG_SELECT_FROM_COLLECTION, MSG_SELECT_FROM_COLLECTION_NAME, 126});
   // A result other than 0 means that no drive list was produced; the "/" row then stands in, so
   // the list still offers a place to start. The true flag binds the drive rows to the
   // core-detection action.
   if (frontend_driver_parse_drive_list(info->list, true) != 0)
      menu_list_add_entry(info->list, "/", msg_label_en(MSG_DRIVE_LABEL), MSG_DRIVE_LABEL, 126, 0, 0);
   add_row(info, {MSG_MENU_FILE_BROWSER_SETTINGS, MSG_MENU_FILE_BROWSER_SETTINGS_NAME, 126});
}

void fill_overrides(struct displaylist_request *info)
{
   const struct settings *settings = config_get_ptr();
   const auto &b = settings->bools;
   const menu_shown_row rows[] = {
      {{MSG_SAVE_CURRENT_CONFIG_OVERRIDE_CORE, MSG_SAVE_CURRENT_CONFIG_OVERRIDE_CORE_NAME, 126},
       &b.quick_menu_show_save_core_overrides},
      {{MSG_SAVE_CURRENT_CONFIG_OVERRIDE_CONTENT_DIR, MSG_SAVE_CURRENT_CONFIG_OVERRIDE_CONTENT_DIR_NAME, 126},
       &b.quick_menu_show_save_content_dir_overrides},
      {{MSG_SAVE_CURRENT_CONFIG_OVERRIDE_GAME, MSG_SAVE_CURRENT_CONFIG_OVERRIDE_GAME_NAME, 126},
       &b.quick_menu_show_save_game_overrides},
   };
   // Kiosk mode hides all the save rows, whatever their own switches say.
   if (!b.kiosk_mode_enable)
      add_shown_rows(info, rows);
   // Reads the real list size, which works because displaylist_menus_fill cleared the list first.
   // The placeholder covers both kiosk mode and all three switches being off.
   if (!info->list->size)
      add_row(info, {MSG_NO_SETTINGS_FOUND, MSG_NO_SETTINGS_FOUND_NAME, 0});
}

// The URL browser's start: the first anchor of a sample page.
void fill_browse_url_start(struct displaylist_request *info)
{
   static const char sample[] = "<a href=\"http://www.example.com/download/test.zip\">Test</a>";
   // The parser gets no buffer sizes, so both arrays must have exactly the size it is written for.
   char link[MENU_HTML_ANCHOR_SIZE];
   char name[MENU_HTML_ANCHOR_SIZE];
   menu_html_anchor_parse(sample, link, name);
   // The link fills the place of the displayed text and the name that of the label.
   menu_list_add_entry(info->list, link, name, 0, 0, 0, 0);
}

const menu_row help_rows[] = {
   {MSG_HELP_CONTROLS, MSG_HELP_CONTROLS_NAME, 0},
   {MSG_HELP_WHAT_IS_A_CORE, MSG_HELP_WHAT_IS_A_CORE_NAME, 0},
   {MSG_HELP_LOADING_CONTENT, MSG_HELP_LOADING_CONTENT_NAME, 0},
   {MSG_HELP_SCANNING_CONTENT, MSG_HELP_SCANNING_CONTENT_NAME, 0},
   {MSG_HELP_CHANGE_VIRTUAL_GAMEPAD, MSG_HELP_CHANGE_VIRTUAL_GAMEPAD_NAME, 0},
   {MSG_HELP_AUDIO_VIDEO_TROUBLESHOOTING, MSG_HELP_AUDIO_VIDEO_TROUBLESHOOTING_NAME, 0},
};
const menu_row configuration_rows[] = {
   {MSG_CONFIGURATIONS, MSG_CONFIGURATIONS_NAME, 126},
   {MSG_RESET_TO_DEFAULT_CONFIG, MSG_RESET_TO_DEFAULT_CONFIG_NAME, 126},
   {MSG_SAVE_CURRENT_CONFIG, MSG_SAVE_CURRENT_CONFIG_NAME, 126},
   {MSG_SAVE_NEW_CONFIG, MSG_SAVE_NEW_CONFIG_NAME, 126},
};
// Used for two list types, DL_ADD_CONTENT and DL_ADD_TAB.
const menu_row add_content_rows[] = {
   {MSG_SCAN_DIRECTORY, MSG_SCAN_DIRECTORY_NAME, 126},
   {MSG_SCAN_FILE, MSG_SCAN_FILE_NAME, 126},
};
// The screen order differs from the number order: 489 comes before 488. Each number belongs to its
// label, so move whole rows when reordering.
const menu_row disk_rows[] = {
   {MSG_DISK_INDEX, MSG_DISK_INDEX_NAME, 487},
   {MSG_DISK_CYCLE_TRAY_STATUS, MSG_DISK_CYCLE_TRAY_STATUS_NAME, 489},
   {MSG_DISK_IMAGE_APPEND, MSG_DISK_IMAGE_APPEND_NAME, 488},
};
const menu_row archive_rows[] = {
   {MSG_OPEN_ARCHIVE, MSG_OPEN_ARCHIVE_NAME, 0},
   {MSG_LOAD_ARCHIVE, MSG_LOAD_ARCHIVE_NAME, 0},
};
// Shows the same two texts as archive_rows; only the labels differ, and they are what tells the
// two lists' actions apart.
const menu_row archive_detect_core_rows[] = {
   {MSG_OPEN_ARCHIVE_DETECT_CORE, MSG_OPEN_ARCHIVE_NAME, 0},
   {MSG_LOAD_ARCHIVE_DETECT_CORE, MSG_LOAD_ARCHIVE_NAME, 0},
};
const menu_row browse_url_rows[] = {
   {MSG_BROWSE_URL, MSG_BROWSE_URL_NAME, 0},
   {MSG_BROWSE_START, MSG_BROWSE_START_NAME, 0},
};

// The count is passed along because an array given as a pointer loses its size.
void fill_rows(struct displaylist_request *info, const menu_row *rows, size_t count)
{
   for (size_t i = 0; i < count; i++)
      add_row(info, rows[i]);
}

// Takes the name of an array, since sizeof on a pointer would give a wrong count. The lambda
// captures nothing, which lets it convert to the plain function pointer in menu_cases; the row
// tables are reachable because they are at namespace scope.
#define FILL_ROWS(rows) [](struct displaylist_request *info) { fill_rows(info, rows, sizeof(rows) / sizeof(rows[0])); }

// Each list, how it is filled and whether it ends with push alone (else
// with push and the scroll indices).
const struct
{
   enum displaylist_type type;
   // Receives a list that is already cleared and has only to append to it.
   void (*fill)(struct displaylist_request *info);
   bool push_only;
} menu_cases[] = {
   {DL_HELP_SCREEN_LIST, FILL_ROWS(help_rows), false},
   {DL_MAIN_MENU, fill_main_menu, true},
   {DL_BROWSE_URL, FILL_ROWS(browse_url_rows), false},
   {DL_BROWSE_URL_START, fill_browse_url_start, false},
   {DL_LOAD_CONTENT, fill_load_content, false},
   {DL_LOAD_CONTENT_SPECIAL, fill_load_content, false},
   {DL_INFORMATION, fill_information, false},
   {DL_QUICK_MENU, displaylist_quick_menu, false},
   // Two of its rows always show, so it never needs a placeholder.
   {DL_ONLINE_UPDATER, fill_online_updater, true},
   {DL_DISK_OPTIONS, FILL_ROWS(disk_rows), true},
   {DL_OVERRIDE_OPTIONS, fill_overrides, true},
   {DL_ADD_CONTENT, FILL_ROWS(add_content_rows), false},
   {DL_CONFIGURATIONS, FILL_ROWS(configuration_rows), false},
   {DL_ADD_TAB, FILL_ROWS(add_content_rows), false},
   {DL_NETPLAY_ROOMS, [](struct displaylist_request *info) { menu_netplay_rooms_append(info->list); }, false},
   {DL_ARCHIVE_ACTION, FILL_ROWS(archive_rows), true},
   {DL_ARCHIVE_ACTION_DETECT_CORE, FILL_ROWS(archive_detect_core_rows), true},
};
} // namespace

// Text and label come from separate enums, so two rows can read the same and still be distinct, as
// the "open archive" rows of the two archive lists do.
void displaylist_add_row(struct displaylist_request *info, msg_enum label, msg_enum text_enum, unsigned type)
{
   menu_list_add_entry(info->list, msg_text_get(text_enum), msg_label_en(label), label, type, 0, 0);
}

// Writes push_only only when the type is found, unlike displaylist_info_fill, which resets it
// first. On false the caller's value is unchanged.
bool displaylist_menus_fill(enum displaylist_type type, struct displaylist_request *info, bool *push_only)
{
   // The first entry with the type wins, so a second one for the same type would not be reached.
   for (const auto &entry : menu_cases)
   {
      if (entry.type != type)
         continue;
      // Cleared only after a match, so an unknown type leaves the rows in place. It must come
      // before the fill, which appends and, for the overrides, checks whether the list is empty.
      menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info->list);
      entry.fill(info);
      *push_only = entry.push_only;
      return true;
   }
   return false;
}
