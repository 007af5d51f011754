/*
 * Chooses and implements the callbacks that build the list of a menu level. Binding starts from
 * the file-browser default, tries one table of labels by exact text, by contained text and then by
 * enum or hash, and falls back to two entry types. When a chosen callback runs, it passes its
 * request to the list builder with one list type; the database levels first rewrite the request's
 * path fields, so that path names the database, path_b what the list was opened from and path_c
 * the query. The enum and hash lookups are made from the same table on first use.
 */
#include <stdlib.h>
#include <string.h>

#include <array>
#include <string>
#include <unordered_map>

#include "config/configuration.h"
#include "database/database_info.h"
#include "kelora-common/file/config_file.h"
#include "kelora-common/string/stdstring.h"
#include "menu/cbs/menu_cbs_bind.h"
#include "menu/cbs/menu_cbs_deferred_push.h"
#include "messages/msg_ids.h"

// Entering a level, or refreshing it, builds its list through the level's
// deferred-push callback; the binders choose that callback by label.

void deferred_push_set_text(char **field, const char *text)
{
   // The old text is freed before the new one is copied, so text must not point into *field;
   // callers that need part of the old path copy it out first. NULL empties the field, and so does
   // a strdup that fails, since its NULL is stored as it is.
   free(*field);
   *field = text ? strdup(text) : NULL;
}

// The shared last step of the plain list levels and the database levels. A result of 0 means the
// list was filled and finished.
int deferred_push_displaylist(struct displaylist_request *info, enum displaylist_type type)
{
   // When filling fails, displaylist_finish is not run, and the -1 goes back through the level's
   // callback to whoever called it.
   if (!displaylist_fill(type, info))
      return -1;
   displaylist_finish(info);
   return 0;
}

// The levels that are one list type and nothing more.
#define DEFERRED_PUSH_LIST(name, type)               \
   static int name(struct displaylist_request *info) \
   {                                                 \
      return deferred_push_displaylist(info, type);  \
   }
// Each line makes one callback that passes its request on unchanged. A new level needs a line here
// and a way to be chosen: a row in deferred_push_rows, or a type case in menu_bind_deferred_push.
// deferred_push_kedb_collection and deferred_push_disk_options have no row and are bound by type
// alone.
DEFERRED_PUSH_LIST(deferred_push_help, DL_HELP_SCREEN_LIST)
DEFERRED_PUSH_LIST(deferred_main_menu_list, DL_MAIN_MENU)
DEFERRED_PUSH_LIST(deferred_push_settings, DL_SETTINGS_ALL)
DEFERRED_PUSH_LIST(deferred_push_rpl_entry_actions, DL_PLAYLIST_ENTRY_ACTIONS)
DEFERRED_PUSH_LIST(deferred_push_history_list, DL_HISTORY)
DEFERRED_PUSH_LIST(deferred_music_list, DL_MUSIC_ACTIONS)
DEFERRED_PUSH_LIST(deferred_push_kedb_collection, DL_DATABASE_PLAYLIST)
DEFERRED_PUSH_LIST(deferred_push_core_list, DL_CORES)
DEFERRED_PUSH_LIST(deferred_push_core_list_deferred, DL_CORES_DETECTED)
DEFERRED_PUSH_LIST(deferred_push_core_collection_list_deferred, DL_CORES_SUPPORTED)
DEFERRED_PUSH_LIST(deferred_push_core_updater_list, DL_CORES_UPDATER)
DEFERRED_PUSH_LIST(deferred_push_thumbnails_updater_list, DL_THUMBNAILS_UPDATER)
DEFERRED_PUSH_LIST(deferred_push_ostrel_list, DL_OSTREL_UPDATER)
DEFERRED_PUSH_LIST(deferred_push_core_options, DL_CORE_OPTIONS)
DEFERRED_PUSH_LIST(deferred_push_core_information, DL_CORE_INFO)
DEFERRED_PUSH_LIST(deferred_push_core_counters, DL_PERFCOUNTERS_CORE)
DEFERRED_PUSH_LIST(deferred_push_frontend_counters, DL_PERFCOUNTERS_FRONTEND)
DEFERRED_PUSH_LIST(deferred_push_video_shader_pass, DL_SHADER_PASS)
DEFERRED_PUSH_LIST(deferred_push_video_shader_preset, DL_SHADER_PRESET)
DEFERRED_PUSH_LIST(deferred_push_database_manager_list, DL_DATABASES)
DEFERRED_PUSH_LIST(deferred_push_cursor_manager_list, DL_DATABASE_CURSORS)
DEFERRED_PUSH_LIST(deferred_push_content_collection_list, DL_PLAYLIST_COLLECTIONS)
DEFERRED_PUSH_LIST(deferred_push_kedb_entry_detail, DL_DATABASE_ENTRY)
DEFERRED_PUSH_LIST(deferred_push_audio_dsp_plugin, DL_AUDIO_FILTERS)
DEFERRED_PUSH_LIST(deferred_push_video_filter, DL_VIDEO_FILTERS)
DEFERRED_PUSH_LIST(deferred_push_cheat_file_load, DL_CHEAT_FILES)
DEFERRED_PUSH_LIST(deferred_push_remap_file_load, DL_REMAP_FILES)
DEFERRED_PUSH_LIST(deferred_push_record_configfile, DL_RECORD_CONFIG_FILES)
DEFERRED_PUSH_LIST(deferred_push_stream_configfile, DL_STREAM_CONFIG_FILES)
DEFERRED_PUSH_LIST(deferred_push_kgui_theme_preset, DL_KGUI_THEME_PRESETS)
DEFERRED_PUSH_LIST(deferred_push_configurations, DL_CONFIG_FILES)
DEFERRED_PUSH_LIST(deferred_push_content_history_path, DL_CONTENT_HISTORY_FILES)
DEFERRED_PUSH_LIST(deferred_push_images, DL_IMAGES)
DEFERRED_PUSH_LIST(deferred_push_video_font_path, DL_FONTS)
DEFERRED_PUSH_LIST(deferred_push_input_overlay, DL_OVERLAYS)
DEFERRED_PUSH_LIST(deferred_push_video_shader_parameters, DL_SHADER_PARAMETERS)
DEFERRED_PUSH_LIST(deferred_push_video_shader_preset_parameters, DL_SHADER_PRESET_PARAMETERS)
DEFERRED_PUSH_LIST(deferred_push_network_information, DL_NETWORK_INFO)
DEFERRED_PUSH_LIST(deferred_push_system_information, DL_SYSTEM_INFO)
DEFERRED_PUSH_LIST(deferred_push_achievement_list, DL_ACHIEVEMENTS)
DEFERRED_PUSH_LIST(deferred_user_binds_list, DL_USER_BINDS)
DEFERRED_PUSH_LIST(deferred_push_accounts_list, DL_ACCOUNTS)
DEFERRED_PUSH_LIST(deferred_push_mixer_stream_settings_list, DL_MIXER_STREAM_ACTIONS)
DEFERRED_PUSH_LIST(deferred_push_driver_settings_list, DL_DRIVER_SETTINGS)
DEFERRED_PUSH_LIST(deferred_push_crt_switchres_settings_list, DL_CRT_SWITCHRES_SETTINGS)
DEFERRED_PUSH_LIST(deferred_push_video_settings_list, DL_VIDEO_SETTINGS)
DEFERRED_PUSH_LIST(deferred_push_configuration_settings_list, DL_CONFIGURATION_SETTINGS)
DEFERRED_PUSH_LIST(deferred_push_saving_settings_list, DL_SAVING_SETTINGS)
DEFERRED_PUSH_LIST(deferred_push_logging_settings_list, DL_LOGGING_SETTINGS)
DEFERRED_PUSH_LIST(deferred_push_frame_throttle_settings_list, DL_FRAME_THROTTLE_SETTINGS)
DEFERRED_PUSH_LIST(deferred_push_rewind_settings_list, DL_REWIND_SETTINGS)
DEFERRED_PUSH_LIST(deferred_push_cheat_details_settings_list, DL_CHEAT_DETAILS)
DEFERRED_PUSH_LIST(deferred_push_cheat_search_settings_list, DL_CHEAT_SEARCH)
DEFERRED_PUSH_LIST(deferred_push_audio_settings_list, DL_AUDIO_SETTINGS)
DEFERRED_PUSH_LIST(deferred_push_audio_mixer_settings_list, DL_AUDIO_MIXER_SETTINGS)
DEFERRED_PUSH_LIST(deferred_push_core_settings_list, DL_CORE_SETTINGS)
DEFERRED_PUSH_LIST(deferred_push_input_settings_list, DL_INPUT_SETTINGS)
DEFERRED_PUSH_LIST(deferred_push_latency_settings_list, DL_LATENCY_SETTINGS)
DEFERRED_PUSH_LIST(deferred_push_input_hotkey_binds_list, DL_INPUT_HOTKEY_BINDS)
DEFERRED_PUSH_LIST(deferred_push_onscreen_overlay_settings_list, DL_OVERLAY_SETTINGS)
DEFERRED_PUSH_LIST(deferred_push_onscreen_display_settings_list, DL_ONSCREEN_DISPLAY_SETTINGS)
DEFERRED_PUSH_LIST(deferred_push_onscreen_notifications_settings_list, DL_NOTIFICATIONS_SETTINGS)
DEFERRED_PUSH_LIST(deferred_push_menu_file_browser_settings_list, DL_FILE_BROWSER_SETTINGS)
DEFERRED_PUSH_LIST(deferred_push_menu_views_settings_list, DL_MENU_VIEWS_SETTINGS)
DEFERRED_PUSH_LIST(deferred_push_quick_menu_views_settings_list, DL_QUICK_MENU_VIEWS_SETTINGS)
DEFERRED_PUSH_LIST(deferred_push_menu_settings_list, DL_MENU_SETTINGS)
DEFERRED_PUSH_LIST(deferred_push_user_interface_settings_list, DL_USER_INTERFACE_SETTINGS)
DEFERRED_PUSH_LIST(deferred_push_power_management_settings_list, DL_POWER_MANAGEMENT_SETTINGS)
DEFERRED_PUSH_LIST(deferred_push_menu_sounds_list, DL_MENU_SOUNDS)
DEFERRED_PUSH_LIST(deferred_push_zavod_achievements_settings_list, DL_ACHIEVEMENTS_SETTINGS)
DEFERRED_PUSH_LIST(deferred_push_updater_settings_list, DL_UPDATER_SETTINGS)
DEFERRED_PUSH_LIST(deferred_push_wifi_settings_list, DL_WIFI_SETTINGS)
DEFERRED_PUSH_LIST(deferred_push_network_settings_list, DL_NETWORK_SETTINGS)
DEFERRED_PUSH_LIST(deferred_push_ostrel_services_list, DL_OSTREL_SERVICES)
DEFERRED_PUSH_LIST(deferred_push_user_settings_list, DL_USER_SETTINGS)
DEFERRED_PUSH_LIST(deferred_push_directory_settings_list, DL_DIRECTORY_SETTINGS)
DEFERRED_PUSH_LIST(deferred_push_privacy_settings_list, DL_PRIVACY_SETTINGS)
DEFERRED_PUSH_LIST(deferred_push_midi_settings_list, DL_MIDI_SETTINGS)
DEFERRED_PUSH_LIST(deferred_push_recording_settings_list, DL_RECORDING_SETTINGS)
DEFERRED_PUSH_LIST(deferred_push_playlist_settings_list, DL_PLAYLIST_SETTINGS)
DEFERRED_PUSH_LIST(deferred_push_accounts_cheevos_list, DL_ACCOUNTS_ACHIEVEMENTS)
DEFERRED_PUSH_LIST(deferred_push_accounts_youtube_list, DL_ACCOUNTS_YOUTUBE)
DEFERRED_PUSH_LIST(deferred_push_accounts_twitch_list, DL_ACCOUNTS_TWITCH)
DEFERRED_PUSH_LIST(deferred_push_browse_url_list, DL_BROWSE_URL)
DEFERRED_PUSH_LIST(deferred_push_browse_url_start, DL_BROWSE_URL_START)
DEFERRED_PUSH_LIST(deferred_push_load_content_list, DL_LOAD_CONTENT)
DEFERRED_PUSH_LIST(deferred_push_information_list, DL_INFORMATION)
DEFERRED_PUSH_LIST(deferred_push_content_settings, DL_QUICK_MENU)
DEFERRED_PUSH_LIST(deferred_push_options, DL_ONLINE_UPDATER)
DEFERRED_PUSH_LIST(deferred_push_core_cheat_options, DL_CHEATS)
DEFERRED_PUSH_LIST(deferred_push_core_input_remapping_options, DL_INPUT_REMAPPING)
DEFERRED_PUSH_LIST(deferred_push_management_options, DL_MANAGEMENT)
DEFERRED_PUSH_LIST(deferred_push_disk_options, DL_DISK_OPTIONS)
DEFERRED_PUSH_LIST(deferred_push_shader_options, DL_SHADER_OPTIONS)
DEFERRED_PUSH_LIST(deferred_push_quick_menu_override_options, DL_OVERRIDE_OPTIONS)
DEFERRED_PUSH_LIST(deferred_push_netplay_sublist, DL_NETPLAY_SUBLIST)
DEFERRED_PUSH_LIST(deferred_push_add_content_list, DL_ADD_CONTENT)
DEFERRED_PUSH_LIST(deferred_push_configurations_list, DL_CONFIGURATIONS)
DEFERRED_PUSH_LIST(deferred_push_netplay, DL_NETPLAY_ROOMS)
DEFERRED_PUSH_LIST(deferred_archive_action, DL_ARCHIVE_ACTION)
DEFERRED_PUSH_LIST(deferred_archive_action_detect_core, DL_ARCHIVE_ACTION_DETECT_CORE)
DEFERRED_PUSH_LIST(deferred_push_core_content_list, DL_CORE_CONTENT)
DEFERRED_PUSH_LIST(deferred_push_core_content_dirs_list, DL_CORE_CONTENT_DIRS)
DEFERRED_PUSH_LIST(deferred_push_core_content_dirs_subdir_list, DL_CORE_CONTENT_DIRS_SUBDIR)
#undef DEFERRED_PUSH_LIST

// The file-browser levels (their filter, then the list); the playlists and
// choice lists start from an empty target list.
#define DEFERRED_PUSH_BROWSER(name, kind, type, clear)                              \
   static int name(struct displaylist_request *info)                                \
   {                                                                                \
      return deferred_push_filebrowser(info, DEFERRED_BROWSER_##kind, type, clear); \
   }
DEFERRED_PUSH_BROWSER(deferred_push_detect_core_list, DETECT_CORE, DL_FILE_BROWSER_DETECT_CORE, false)
DEFERRED_PUSH_BROWSER(deferred_archive_open_detect_core, ARCHIVE_DETECT_CORE, DL_FILE_BROWSER, false)
DEFERRED_PUSH_BROWSER(deferred_archive_open, ARCHIVE, DL_FILE_BROWSER, false)
DEFERRED_PUSH_BROWSER(deferred_push_default, DEFAULT, DL_FILE_BROWSER, false)
DEFERRED_PUSH_BROWSER(deferred_push_favorites_list, DEFAULT, DL_FAVORITES, false)
DEFERRED_PUSH_BROWSER(deferred_playlist_list, DEFAULT, DL_PLAYLIST, true)
DEFERRED_PUSH_BROWSER(deferred_music_history_list, DEFAULT, DL_MUSIC_HISTORY, true)
DEFERRED_PUSH_BROWSER(deferred_image_history_list, DEFAULT, DL_IMAGES_HISTORY, true)
DEFERRED_PUSH_BROWSER(deferred_video_history_list, DEFAULT, DL_VIDEO_HISTORY, true)
DEFERRED_PUSH_BROWSER(deferred_push_dropdown_box_list, DEFAULT, DL_DROPDOWN, true)
DEFERRED_PUSH_BROWSER(deferred_push_dropdown_box_list_special, DEFAULT, DL_DROPDOWN_SPECIAL, true)
DEFERRED_PUSH_BROWSER(deferred_push_dropdown_box_list_resolution, DEFAULT, DL_DROPDOWN_RESOLUTION, true)
#undef DEFERRED_PUSH_BROWSER

// All records of a database: the database itself is also the second path.
static int deferred_push_database_manager_list_deferred(struct displaylist_request *info)
{
   // The field gets its own copy of the text, so path and path_b can later be replaced or freed
   // independently.
   deferred_push_set_text(&info->path_b, info->path);
   // This level has no query. Clearing the field drops text left from an earlier use of the
   // request, which would otherwise go along to the query list.
   deferred_push_set_text(&info->path_c, NULL);
   return deferred_push_displaylist(info, DL_DATABASE_QUERY);
}

// A cursor file names a database of the database folder by its file name
// alone, so that it cannot open a file elsewhere.
static bool deferred_push_is_plain_file_name(const char *name)
{
   // strcspn gives the position of the first separator, which equals the length only when there is
   // none. For "../x.kedb" it gives 2 against a length of 9, so the name is refused. The colon
   // rules out drive prefixes such as "C:", and the two dot names are compared separately because
   // they contain no separator yet name folders.
   return strcspn(name, "/\\:") == strlen(name) && !str_equal(name, ".") && !str_equal(name, "..");
}

// The records of the database a cursor file names that its query accepts.
static int deferred_push_cursor_manager_list_deferred(struct displaylist_request *info)
{
   const struct settings *settings = config_get_ptr();
   // These checks come before anything is loaded or changed, so a request without a path, or a
   // call without settings, leaves the request as it was.
   if (str_is_empty(info->path) || !settings)
      return -1;
   struct config_file *cursor = config_file_load(info->path, 0, NULL);
   if (!cursor)
      return -1;
   // Both start as NULL because the condition below stops at its first failure. A cursor file
   // without a query never has its kedb read, and the shared clean-up then calls free on NULL,
   // which does nothing.
   char *query = NULL;
   char *kedb = NULL;
   // Stays -1 until a list has been built, so a missing key, a refused name and an over-long path
   // all leave through the same clean-up with the same answer.
   int ret = -1;
   // Both keys must be present, and the database name is checked before it is joined to the
   // folder. Keep that order: once joined, the path contains separators and could no longer be
   // told from a name that brought its own.
   if (config_file_get_string(cursor, "query", &query) && query && config_file_get_string(cursor, "kedb", &kedb) &&
       kedb && deferred_push_is_plain_file_name(kedb))
   {
      std::string database = settings->paths.content_database_path;
      // A separator is added only where the folder does not end in one. The folder "C:\db" and the
      // name "games.kedb" give "C:\db\games.kedb", while "C:/db/" is used as it stands. An empty
      // folder setting gets no separator, which leaves the bare file name.
      if (!database.empty() && database.back() != '/' && database.back() != '\\')
         database += '\\';
      database += kedb;
      // A joined path of up to 4095 characters passes, which fills 4096 bytes with its terminator.
      // A longer one is refused whole and before the request is touched, since a shortened path
      // would name a different file.
      if (database.size() < 4096)
      {
         // The cursor file's path has to be saved in path_b before path is replaced by the
         // database, because replacing a field frees its old text. In the other order path_b would
         // receive the database path and the cursor file's name would be lost.
         deferred_push_set_text(&info->path_b, info->path);
         deferred_push_set_text(&info->path_c, query);
         deferred_push_set_text(&info->path, database.c_str());
         ret = deferred_push_displaylist(info, DL_DATABASE_QUERY);
      }
   }
   // The request holds its own copies of these texts by now, so they are released whether or not
   // the list was built.
   free(query);
   free(kedb);
   config_file_free(cursor);
   return ret;
}

// The records of a database whose field holds a value; the path is the
// value, "|" and the database. Database files have no "|" in their names,
// so the last one ends the value.
static int deferred_push_cursor_manager_list_generic(struct displaylist_request *info, unsigned field)
{
   // Searching from the end lets the value itself contain a bar: "Foo|Bar|C:\db\games.kedb" splits
   // into the value "Foo|Bar" and the database "C:\db\games.kedb". A search from the front would
   // cut the value at "Foo" and take the rest for the database.
   const char *bar = info->path ? strrchr(info->path, '|') : NULL;
   // Refuses a path without a bar, one that starts with its only bar and so has no value, and one
   // that ends with the bar and so has no database. The request is still unchanged at this point.
   if (!bar || bar == info->path || !bar[1])
      return -1;
   // Both parts are copied into strings of their own because bar points into info->path, which is
   // freed when the database is stored there further down.
   std::string value(info->path, (size_t)(bar - info->path));
   std::string database = bar + 1;
   // The builder quotes the value so that it matches only itself; a value
   // it cannot quote gives no list.
   char query[1024] = "";
   // An empty query is refused even if the builder reports success, so that a field level does not
   // open with no condition at all. The fields of the request are replaced only after this check,
   // so a failure leaves them as they were.
   if (!database_info_build_query_enum(query, sizeof(query), field, value.c_str()) || !*query)
      return -1;
   deferred_push_set_text(&info->path, database.c_str());
   // path_b carries the value here, where the cursor level puts the path of the cursor file and
   // the whole-database level puts the database.
   deferred_push_set_text(&info->path_b, value.c_str());
   deferred_push_set_text(&info->path_c, query);
   return deferred_push_displaylist(info, DL_DATABASE_QUERY);
}

// The callback type has no room for a field number, so each field gets a small function of its own
// that supplies it. The first argument is pasted into the function's name, and the second is the
// query constant handed to the generic function.
#define DEFERRED_PUSH_FIELD(field, number)                                                                          \
   static int deferred_push_cursor_manager_list_deferred_query_kedb_entry_##field(struct displaylist_request *info) \
   {                                                                                                                \
      return deferred_push_cursor_manager_list_generic(info, number);                                               \
   }
// The first argument has to match the ending of the callback's name in the table. For releasemonth
// and releaseyear that ending is spelled differently from the constant beside it.
DEFERRED_PUSH_FIELD(publisher, DATABASE_QUERY_ENTRY_PUBLISHER)
DEFERRED_PUSH_FIELD(developer, DATABASE_QUERY_ENTRY_DEVELOPER)
DEFERRED_PUSH_FIELD(origin, DATABASE_QUERY_ENTRY_ORIGIN)
DEFERRED_PUSH_FIELD(franchise, DATABASE_QUERY_ENTRY_FRANCHISE)
DEFERRED_PUSH_FIELD(bbfc_rating, DATABASE_QUERY_ENTRY_BBFC_RATING)
DEFERRED_PUSH_FIELD(elspa_rating, DATABASE_QUERY_ENTRY_ELSPA_RATING)
DEFERRED_PUSH_FIELD(esrb_rating, DATABASE_QUERY_ENTRY_ESRB_RATING)
DEFERRED_PUSH_FIELD(pegi_rating, DATABASE_QUERY_ENTRY_PEGI_RATING)
DEFERRED_PUSH_FIELD(cero_rating, DATABASE_QUERY_ENTRY_CERO_RATING)
DEFERRED_PUSH_FIELD(enhancement_hw, DATABASE_QUERY_ENTRY_ENHANCEMENT_HW)
DEFERRED_PUSH_FIELD(edge_magazine_rating, DATABASE_QUERY_ENTRY_EDGE_MAGAZINE_RATING)
DEFERRED_PUSH_FIELD(edge_magazine_issue, DATABASE_QUERY_ENTRY_EDGE_MAGAZINE_ISSUE)
DEFERRED_PUSH_FIELD(famitsu_magazine_rating, DATABASE_QUERY_ENTRY_FAMITSU_MAGAZINE_RATING)
DEFERRED_PUSH_FIELD(releasemonth, DATABASE_QUERY_ENTRY_RELEASEDATE_MONTH)
DEFERRED_PUSH_FIELD(releaseyear, DATABASE_QUERY_ENTRY_RELEASEDATE_YEAR)
DEFERRED_PUSH_FIELD(max_users, DATABASE_QUERY_ENTRY_MAX_USERS)
#undef DEFERRED_PUSH_FIELD

// When a row of the by-label binder is tried.
enum
{
   // The values are separate bits, so a row can take part in several steps. One marked DP_T | DP_E
   // is found by its exact text, and also by its enum when the entry's label text is something
   // else.
   DP_T = 1, // the label is the row's text
   DP_S = 2, // the label contains it (after every T row)
   DP_E = 4, // the entry's label enum is the row's
   // An entry that has an enum is never looked up by hash, so a row marked DP_H alone, such as
   // "input_overlay", serves only entries added by label.
   DP_H = 8  // an entry without a label enum: its label's hash is the row text's
};

// One table row ties a label to a callback and to the steps in which it may be found. The strings
// are literals, so the ident can be stored in an entry's record without being copied or freed.
struct deferred_push_row
{
   const char *label; // NULL: msg names the row, its text "null"
   // 0 in the rows that give a label; their enum is looked up from the text when the enum table is
   // made.
   msg_enum msg;
   unsigned stages;
   // The callback's name, except in the rows "xmb_font", "load_special" and
   // "cheat_file_load_append". Those share a callback with another row but are recorded under a
   // name of their own, so the ident does not always tell which function runs.
   const char *ident;
   menu_deferred_push_t callback;
};

// Expands to two initialisers, the callback's name as text and the callback itself, in the order
// of the ident and callback members. Writing the name once keeps the two from drifting apart;
// swapping the members would break every row that uses it.
#define PUSH(callback) #callback, callback

// Row order matters, since the first match wins in each step. Labels whose enum row has no text,
// such as MSG_INPUT_OVERLAY_LIST, have a second row with DP_H and the text written out, because
// the hash step needs the real text. "main_menu" and "load_special" have only DP_E, so an entry
// without an enum does not reach them.
static const deferred_push_row deferred_push_rows[] = {
   {"deferred_favorites_list", 0, DP_T, PUSH(deferred_push_favorites_list)},
   {"deferred_dropdown_box_list", 0, DP_T, PUSH(deferred_push_dropdown_box_list)},
   {"deferred_dropdown_box_list_special", 0, DP_T, PUSH(deferred_push_dropdown_box_list_special)},
   {"deferred_dropdown_box_list_resolution", 0, DP_T, PUSH(deferred_push_dropdown_box_list_resolution)},
   {"deferred_browse_url_list", 0, DP_T, PUSH(deferred_push_browse_url_list)},
   {"deferred_browse_url_start", 0, DP_T, PUSH(deferred_push_browse_url_start)},
   {"deferred_core_settings_list", 0, DP_T | DP_E, PUSH(deferred_push_core_settings_list)},
   {"deferred_configuration_settings_list", 0, DP_T | DP_E, PUSH(deferred_push_configuration_settings_list)},
   {"deferred_saving_settings_list", 0, DP_T | DP_E, PUSH(deferred_push_saving_settings_list)},
   {"deferred_mixer_stream_settings_list", 0, DP_T, PUSH(deferred_push_mixer_stream_settings_list)},
   {"deferred_logging_settings_list", 0, DP_T | DP_E, PUSH(deferred_push_logging_settings_list)},
   {"deferred_frame_throttle_settings_list", 0, DP_T | DP_E, PUSH(deferred_push_frame_throttle_settings_list)},
   {"deferred_rewind_settings_list", 0, DP_T | DP_E, PUSH(deferred_push_rewind_settings_list)},
   {"deferred_cheat_details_settings_list", 0, DP_T, PUSH(deferred_push_cheat_details_settings_list)},
   {"deferred_cheat_search_settings_list", 0, DP_T, PUSH(deferred_push_cheat_search_settings_list)},
   {"deferred_onscreen_display_settings_list", 0, DP_T | DP_E, PUSH(deferred_push_onscreen_display_settings_list)},
   {"deferred_onscreen_notifications_settings_list", 0, DP_T, PUSH(deferred_push_onscreen_notifications_settings_list)},
   {"deferred_onscreen_overlay_settings_list", 0, DP_T | DP_E, PUSH(deferred_push_onscreen_overlay_settings_list)},
   {"deferred_menu_file_browser_settings_list", 0, DP_T, PUSH(deferred_push_menu_file_browser_settings_list)},
   {"deferred_menu_views_settings_list", 0, DP_T, PUSH(deferred_push_menu_views_settings_list)},
   {"deferred_quick_menu_views_settings_list", 0, DP_T, PUSH(deferred_push_quick_menu_views_settings_list)},
   {"deferred_menu_settings_list", 0, DP_T, PUSH(deferred_push_menu_settings_list)},
   {"deferred_user_interface_settings_list", 0, DP_T, PUSH(deferred_push_user_interface_settings_list)},
   {NULL, MSG_DEFERRED_POWER_MANAGEMENT_SETTINGS_LIST, DP_T, PUSH(deferred_push_power_management_settings_list)},
   {"deferred_menu_sounds_list", 0, DP_T, PUSH(deferred_push_menu_sounds_list)},
   {"deferred_zavod_achievements_settings_list", 0, DP_T, PUSH(deferred_push_zavod_achievements_settings_list)},
   {"deferred_updater_settings_list", 0, DP_T, PUSH(deferred_push_updater_settings_list)},
   {"deferred_network_settings_list", 0, DP_T, PUSH(deferred_push_network_settings_list)},
   {"deferred_wifi_settings_list", 0, DP_T, PUSH(deferred_push_wifi_settings_list)},
   {"deferred_ostrel_services_list", 0, DP_T, PUSH(deferred_push_ostrel_services_list)},
   {"deferred_user_settings_list", 0, DP_T, PUSH(deferred_push_user_settings_list)},
   {"deferred_directory_settings_list", 0, DP_T, PUSH(deferred_push_directory_settings_list)},
   {"deferred_privacy_settings_list", 0, DP_T, PUSH(deferred_push_privacy_settings_list)},
   {"deferred_midi_settings_list", 0, DP_T, PUSH(deferred_push_midi_settings_list)},
   {"deferred_core_content_dirs_list", 0, DP_T | DP_E, PUSH(deferred_push_core_content_dirs_list)},
   {"deferred_core_content_dirs_subdir_list", 0, DP_T | DP_E, PUSH(deferred_push_core_content_dirs_subdir_list)},
   {"deferred_music", 0, DP_T, PUSH(deferred_music_list)},
   {"deferred_music_list", 0, DP_T, PUSH(deferred_music_history_list)},
   {"deferred_playlist_list", 0, DP_T, PUSH(deferred_playlist_list)},
   {"deferred_images_list", 0, DP_T, PUSH(deferred_image_history_list)},
   {"deferred_video_list", 0, DP_T, PUSH(deferred_video_history_list)},
   {"deferred_kedb_entry_detail", 0, DP_S, PUSH(deferred_push_kedb_entry_detail)},
   {"deferred_rpl_entry_actions", 0, DP_S, PUSH(deferred_push_rpl_entry_actions)},
   {"deferred_netplay", 0, DP_S, PUSH(deferred_push_netplay_sublist)},
   {"deferred_input_settings_list", 0, DP_S, PUSH(deferred_push_input_settings_list)},
   {"core_updater", 0, DP_S, PUSH(deferred_push_core_updater_list)},
   {"deferred_driver_settings_list", 0, DP_S, PUSH(deferred_push_driver_settings_list)},
   {"deferred_video_settings_list", 0, DP_S | DP_E, PUSH(deferred_push_video_settings_list)},
   {"deferred_crt_switchres_settings_list", 0, DP_S | DP_E, PUSH(deferred_push_crt_switchres_settings_list)},
   {"deferred_audio_settings_list", 0, DP_S | DP_E, PUSH(deferred_push_audio_settings_list)},
   {"deferred_audio_mixer_settings_list", 0, DP_S, PUSH(deferred_push_audio_mixer_settings_list)},
   {"deferred_latency_settings_list", 0, DP_S | DP_E, PUSH(deferred_push_latency_settings_list)},
   {"core_information", 0, DP_S, PUSH(deferred_push_core_information)},
   {"system_information", 0, DP_S, PUSH(deferred_push_system_information)},
   {"deferred_accounts_list", 0, DP_S | DP_E, PUSH(deferred_push_accounts_list)},
   {"load_core", 0, DP_S | DP_E, PUSH(deferred_push_core_list)},
   {"load_recent", 0, DP_S | DP_E, PUSH(deferred_push_history_list)},
   {"core_options", 0, DP_S | DP_E, PUSH(deferred_push_core_options)},
   {"network_information", 0, DP_S | DP_E, PUSH(deferred_push_network_information)},
   {"deferred_thumbnails_updater_list", 0, DP_S | DP_E, PUSH(deferred_push_thumbnails_updater_list)},
   {"deferred_core_content_list", 0, DP_S | DP_E, PUSH(deferred_push_core_content_list)},
   {"online_updater", 0, DP_S | DP_E, PUSH(deferred_push_options)},
   {"help_list", 0, DP_S | DP_E, PUSH(deferred_push_help)},
   {"information_list", 0, DP_S | DP_E, PUSH(deferred_push_information_list)},
   {"shader_options", 0, DP_S | DP_E, PUSH(deferred_push_shader_options)},
   {"deferred_user_binds_list", 0, DP_S | DP_E, PUSH(deferred_user_binds_list)},
   {"deferred_input_hotkey_binds", 0, DP_S | DP_E, PUSH(deferred_push_input_hotkey_binds_list)},
   {"deferred_quick_menu_override_options", 0, DP_S, PUSH(deferred_push_quick_menu_override_options)},
   {"deferred_accounts_youtube_list", 0, DP_S | DP_E, PUSH(deferred_push_accounts_youtube_list)},
   {"deferred_accounts_twitch_list", 0, DP_S | DP_E, PUSH(deferred_push_accounts_twitch_list)},
   {NULL, MSG_INPUT_OVERLAY_LIST, DP_E, PUSH(deferred_push_input_overlay)},
   {"video_font_path", 0, DP_E | DP_H, PUSH(deferred_push_video_font_path)},
   {"menu_wallpaper", 0, DP_E | DP_H, PUSH(deferred_push_images)},
   {"xmb_font", 0, DP_E | DP_H, "deferred_push_xmb_font_path", deferred_push_video_font_path},
   {"kgui_menu_theme_preset", 0, DP_E | DP_H, PUSH(deferred_push_kgui_theme_preset)},
   {"deferred_archive_action_detect_core", 0, DP_E | DP_H, PUSH(deferred_archive_action_detect_core)},
   {"deferred_archive_action", 0, DP_E | DP_H, PUSH(deferred_archive_action)},
   {"deferred_archive_open_detect_core", 0, DP_E | DP_H, PUSH(deferred_archive_open_detect_core)},
   {"deferred_archive_open", 0, DP_E | DP_H, PUSH(deferred_archive_open)},
   {"deferred_ostrel_list", 0, DP_E | DP_H, PUSH(deferred_push_ostrel_list)},
   {"deferred_database_manager_list", 0, DP_E | DP_H, PUSH(deferred_push_database_manager_list_deferred)},
   {"deferred_video_filter", 0, DP_E | DP_H, PUSH(deferred_push_video_filter)},
   {"deferred_core_list_set", 0, DP_E | DP_H, PUSH(deferred_push_core_collection_list_deferred)},
   {"deferred_cursor_manager_list", 0, DP_E | DP_H, PUSH(deferred_push_cursor_manager_list_deferred)},
   {"deferred_cursor_manager_list_kedb_entry_developer", 0, DP_E | DP_H,
    PUSH(deferred_push_cursor_manager_list_deferred_query_kedb_entry_developer)},
   {"deferred_cursor_manager_list_kedb_entry_publisher", 0, DP_E | DP_H,
    PUSH(deferred_push_cursor_manager_list_deferred_query_kedb_entry_publisher)},
   {"deferred_cursor_manager_list_kedb_entry_origin", 0, DP_E | DP_H,
    PUSH(deferred_push_cursor_manager_list_deferred_query_kedb_entry_origin)},
   {"deferred_cursor_manager_list_kedb_entry_franchise", 0, DP_E | DP_H,
    PUSH(deferred_push_cursor_manager_list_deferred_query_kedb_entry_franchise)},
   {"deferred_cursor_manager_list_kedb_entry_edge_magazine_rating", 0, DP_E | DP_H,
    PUSH(deferred_push_cursor_manager_list_deferred_query_kedb_entry_edge_magazine_rating)},
   {"deferred_cursor_manager_list_kedb_entry_edge_magazine_issue", 0, DP_E | DP_H,
    PUSH(deferred_push_cursor_manager_list_deferred_query_kedb_entry_edge_magazine_issue)},
   {"deferred_cursor_manager_list_kedb_entry_famitsu_magazine_rating", 0, DP_E | DP_H,
    PUSH(deferred_push_cursor_manager_list_deferred_query_kedb_entry_famitsu_magazine_rating)},
   {"deferred_cursor_manager_list_kedb_entry_enhancement_hw", 0, DP_E | DP_H,
    PUSH(deferred_push_cursor_manager_list_deferred_query_kedb_entry_enhancement_hw)},
   {"deferred_cursor_manager_list_kedb_entry_releasemonth", 0, DP_E | DP_H,
    PUSH(deferred_push_cursor_manager_list_deferred_query_kedb_entry_releasemonth)},
   {"deferred_cursor_manager_list_kedb_entry_releaseyear", 0, DP_E | DP_H,
    PUSH(deferred_push_cursor_manager_list_deferred_query_kedb_entry_releaseyear)},
   {"deferred_cursor_manager_list_kedb_entry_esrb_rating", 0, DP_E | DP_H,
    PUSH(deferred_push_cursor_manager_list_deferred_query_kedb_entry_esrb_rating)},
   {NULL, MSG_DEFERRED_KEDB_ENTRY_ELSPA_RATING_LIST, DP_E,
    PUSH(deferred_push_cursor_manager_list_deferred_query_kedb_entry_elspa_rating)},
   // Also by the hash of the label the field lists are opened with.
   {menu_label_cursor_elspa_rating, 0, DP_H,
    PUSH(deferred_push_cursor_manager_list_deferred_query_kedb_entry_elspa_rating)},
   {"deferred_cursor_manager_list_kedb_entry_pegi_rating", 0, DP_E | DP_H,
    PUSH(deferred_push_cursor_manager_list_deferred_query_kedb_entry_pegi_rating)},
   {"deferred_cursor_manager_list_kedb_entry_cero_rating", 0, DP_E | DP_H,
    PUSH(deferred_push_cursor_manager_list_deferred_query_kedb_entry_cero_rating)},
   {"deferred_cursor_manager_list_kedb_entry_bbfc_rating", 0, DP_E | DP_H,
    PUSH(deferred_push_cursor_manager_list_deferred_query_kedb_entry_bbfc_rating)},
   {"deferred_cursor_manager_list_kedb_entry_max_users", 0, DP_E | DP_H,
    PUSH(deferred_push_cursor_manager_list_deferred_query_kedb_entry_max_users)},
   {"deferred_core_list", 0, DP_E | DP_H, PUSH(deferred_push_core_list_deferred)},
   {"deferred_recording_settings", 0, DP_E | DP_H, PUSH(deferred_push_recording_settings_list)},
   {"deferred_playlist_settings", 0, DP_E | DP_H, PUSH(deferred_push_playlist_settings_list)},
   {"deferred_accounts_cheevos_list", 0, DP_E | DP_H, PUSH(deferred_push_accounts_cheevos_list)},
   {"downloaded_file_detect_core_list", 0, DP_E | DP_H, PUSH(deferred_push_detect_core_list)},
   {"add_content", 0, DP_E | DP_H, PUSH(deferred_push_add_content_list)},
   {"configurations_list", 0, DP_E | DP_H, PUSH(deferred_push_configurations_list)},
   {"quick_menu", 0, DP_E | DP_H, PUSH(deferred_push_content_settings)},
   {"load_content", 0, DP_E | DP_H, PUSH(deferred_push_load_content_list)},
   {"load_special", 0, DP_E, "deferred_push_load_content_special", deferred_push_load_content_list},
   {"audio_dsp_plugin", 0, DP_E | DP_H, PUSH(deferred_push_audio_dsp_plugin)},
   {"main_menu", 0, DP_E, PUSH(deferred_main_menu_list)},
   {"favorites", 0, DP_E | DP_H, PUSH(deferred_push_detect_core_list)},
   {"database_settings", 0, DP_E | DP_H, PUSH(deferred_push_management_options)},
   {"netplay", 0, DP_E | DP_H, PUSH(deferred_push_netplay)},
   {"settings", 0, DP_E | DP_H, PUSH(deferred_push_settings)},
   {"frontend_counters", 0, DP_E | DP_H, PUSH(deferred_push_frontend_counters)},
   {"core_counters", 0, DP_E | DP_H, PUSH(deferred_push_core_counters)},
   {"achievement_list", 0, DP_E | DP_H, PUSH(deferred_push_achievement_list)},
   {"video_shader_parameters", 0, DP_E | DP_H, PUSH(deferred_push_video_shader_parameters)},
   {"video_shader_preset_parameters", 0, DP_E | DP_H, PUSH(deferred_push_video_shader_preset_parameters)},
   {"core_cheat_options", 0, DP_E | DP_H, PUSH(deferred_push_core_cheat_options)},
   {"core_input_remapping_options", 0, DP_E | DP_H, PUSH(deferred_push_core_input_remapping_options)},
   {"database_manager_list", 0, DP_E | DP_H, PUSH(deferred_push_database_manager_list)},
   {"cursor_manager_list", 0, DP_E | DP_H, PUSH(deferred_push_cursor_manager_list)},
   {"video_shader_pass", 0, DP_E | DP_H, PUSH(deferred_push_video_shader_pass)},
   {"video_shader_preset", 0, DP_E | DP_H, PUSH(deferred_push_video_shader_preset)},
   {"cheat_file_load", 0, DP_E | DP_H, PUSH(deferred_push_cheat_file_load)},
   {"cheat_file_load_append", 0, DP_E | DP_H, "deferred_push_cheat_file_load_append", deferred_push_cheat_file_load},
   {"remap_file_load", 0, DP_E | DP_H, PUSH(deferred_push_remap_file_load)},
   {"video_filter", 0, DP_E | DP_H, PUSH(deferred_push_video_filter)},
   {NULL, MSG_CONTENT_HISTORY_PATH_LIST, DP_E, PUSH(deferred_push_content_history_path)},
   {"configurations", 0, DP_E | DP_H, PUSH(deferred_push_configurations)},
   {"select_from_collection", 0, DP_E | DP_H, PUSH(deferred_push_content_collection_list)},
   {"record_config", 0, DP_E | DP_H, PUSH(deferred_push_record_configfile)},
   {"stream_config", 0, DP_E | DP_H, PUSH(deferred_push_stream_configfile)},
   {"input_overlay", 0, DP_H, PUSH(deferred_push_input_overlay)},
   {"content_history_path", 0, DP_H, PUSH(deferred_push_content_history_path)},
};
#undef PUSH

// Rows without a label take their text from the message table. None of those rows is marked DP_S
// or DP_H, so this text is used only for the exact comparison.
static const char *deferred_push_row_text(const deferred_push_row &row)
{
   return row.label ? row.label : msg_label_en(row.msg);
}

// Replaces the default callback and ident together. It answers 0 so that the by-label binder can
// return the result directly as "bound".
static int deferred_push_bind(struct menu_entry_callbacks *cbs, const deferred_push_row &row)
{
   MENU_CBS_BIND(cbs, deferred_push, row.callback, row.ident);
   return 0;
}

// The row of each label enum, made once from the label texts.
static const deferred_push_row *deferred_push_enum_row(msg_enum enum_idx)
{
   // The lambda runs on the first call only, and later calls index the finished array. It stores
   // pointers to rows, which stay valid because the row table is static and never changes.
   static const std::array<const deferred_push_row *, MSG_ENUM_COUNT> by_enum = [] {
      std::array<const deferred_push_row *, MSG_ENUM_COUNT> rows{};
      for (const deferred_push_row &row : deferred_push_rows)
      {
         // A row without a label has no text to look up, so its enum is taken directly from msg.
         // For the others the enum comes from the label, and 0 means that the text has none.
         msg_enum msg = row.label ? msg_label_enum(row.label) : row.msg;
         // Only rows marked DP_E enter the array. The test for an empty slot keeps the first row
         // when two rows lead to the same enum, in line with the other steps. The range check
         // protects the array, which has exactly MSG_ENUM_COUNT slots.
         if ((row.stages & DP_E) && msg && msg < MSG_ENUM_COUNT && !rows[msg])
            rows[msg] = &row;
      }
      return rows;
   }();
   // An enum beyond the array answers NULL, the same as an enum that no row has claimed, so the
   // caller treats both as no match.
   return enum_idx < MSG_ENUM_COUNT ? by_enum[enum_idx] : NULL;
}

// The row of each label hash, made once from the label texts.
static const deferred_push_row *deferred_push_hash_row(uint32_t label_hash)
{
   // Made on the first call, like the enum array. A map is used because the hashes are spread over
   // the whole 32-bit range and cannot index an array.
   static const std::unordered_map<uint32_t, const deferred_push_row *> by_hash = [] {
      std::unordered_map<uint32_t, const deferred_push_row *> rows;
      // emplace leaves an existing key alone, so here too the first of two rows with the same hash
      // wins. The hash must be the djb2 that menu_entry_bind_callbacks applies to the entry's
      // label, or no lookup would ever match.
      for (const deferred_push_row &row : deferred_push_rows)
         if (row.stages & DP_H)
            rows.emplace(msg_hash_djb2(deferred_push_row_text(row)), &row);
      return rows;
   }();
   // Only the hash is compared, never the text behind it, so a label whose hash happens to equal
   // that of a row would be given that row's callback.
   auto it = by_hash.find(label_hash);
   return it != by_hash.end() ? it->second : NULL;
}

// Answers 0 when a row was bound and -1 when none matched, in which case the record is left as the
// caller set it up. The label must not be NULL, because strstr reads it; menu_bind_deferred_push
// passes an empty string instead.
static int menu_bind_deferred_push_by_label(struct menu_entry_callbacks *cbs, const char *label, uint32_t label_hash)
{
   // Two full passes over the table: each exact text is compared before any contained one, so an
   // exact match wins wherever its row stands. Within the second pass the first hit wins, so a new
   // DP_S text that contains another one has to stand above it.
   for (unsigned stage : {DP_T, DP_S})
      for (const deferred_push_row &row : deferred_push_rows)
      {
         if (!(row.stages & stage))
            continue;
         const char *text = deferred_push_row_text(row);
         // The row's text is searched for inside the label, not the other way round. The label
         // "deferred_core_updater_list" has no exact row but contains "core_updater" and so gets
         // the core updater list. The label "netplay" does not contain "deferred_netplay", so it
         // passes both loops and is found by enum or hash. Short or common words make poor DP_S
         // texts, since they would catch unrelated labels.
         if (stage == DP_T ? str_equal(label, text) : strstr(label, text) != NULL)
            return deferred_push_bind(cbs, row);
      }
   // The two lookups exclude each other. An entry with an enum that no row claims gets no second
   // chance by hash, even if its label text would have matched a DP_H row; such a label needs DP_E
   // as well.
   const deferred_push_row *row =
      cbs->enum_idx ? deferred_push_enum_row(cbs->enum_idx) : deferred_push_hash_row(label_hash);
   return row ? deferred_push_bind(cbs, *row) : -1;
}

// Leaves a usable callback in every case. An answer of -1 means that neither label nor type
// matched and that the default written first is still in place, not that the record is empty.
int menu_bind_deferred_push(struct menu_entry_callbacks *cbs, const char *label, unsigned type, uint32_t label_hash)
{
   // Written first so that the steps below only have to replace it on a match.
   MENU_CBS_BIND(cbs, deferred_push, deferred_push_default, "deferred_push_default");
   // Looked up once and kept. The test for 0 below matters: if the label had no enum, comparing
   // alone would take each row with enum 0, meaning those added by label only, for a playlist
   // entry and skip the label table for it.
   static const msg_enum playlist_entry = msg_label_enum("playlist_entry");
   // A playlist entry's label is its content's name, which must not pick a level.
   if (!(playlist_entry && cbs->enum_idx == playlist_entry) &&
       menu_bind_deferred_push_by_label(cbs, label ? label : "", label_hash) == 0)
      return 0;
   // Reached only when the label decided nothing, so a matching label takes precedence over the
   // type. Playlist entries come here directly. For example, an entry for content named
   // "help_list" would match the help row by its exact text if the label were tried.
   switch (type)
   {
      // This callback and the one for type 133 have no row in the label table, so removing a case
      // here would send its entries to the file-browser default.
      case 38:
         MENU_CBS_BIND(cbs, deferred_push, deferred_push_kedb_collection, "deferred_push_kedb_collection");
         return 0;
      case 133:
         MENU_CBS_BIND(cbs, deferred_push, deferred_push_disk_options, "deferred_push_disk_options");
         return 0;
      // The default callback stays bound, and -1 reports that nothing more specific was found.
      default:
         return -1;
   }
}
