/*
 * Works in two phases. When a menu row is set up, menu_bind_title picks a title callback for it
 * and stores the callback, with its name, in the row's callbacks; when the level is drawn, that
 * callback writes the title into the caller's buffer s of len bytes. The choice starts from a
 * default and is replaced by the first match among the row's setting group, label text, label enum
 * or label hash, then its type, then a few further labels. Most callbacks are instances of four
 * small templates, stamped out by macro lists, and title_rows links labels to them. The lookup
 * maps are built from title_rows on first use and are read-only after that. Callbacks return 0
 * even when they leave s alone, so the caller should have put something sensible in s beforehand.
 */
#include <stdio.h>
#include <string.h>

#include <array>

#include "audio/audio_mixer_stream.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/file_path.h"
#include "menu/cbs/menu_cbs_bind.h"
#include "menu/menu_setting.h"
#include "messages/msg_ids.h"

// The title of a level: the title callback of the level's own row, bound
// from its label, label enum and entry type. Every text comes from the
// catalogue, so titles follow the user's language.

// The longest piece of a "|"-joined label or path that a title shows.
enum
{
   // Counts the bytes without the terminator, so buffers for a piece are declared one larger, 255
   // bytes. title_piece clips to this length instead of failing.
   TITLE_PIECE_MAX = 254
};

// A text with its "_" shown as blanks; nothing for an empty text.
static void title_with_blanks(const char *text, char *s, size_t len)
{
   // Returning before any write is what lets a null or empty text keep the title already in s; a
   // plain copy would blank it.
   if (!text || !*text)
      return;
   // The copy is cut to len - 1 bytes and terminated. The loop below walks s up to that
   // terminator, so len has to be at least 1.
   strlcpy(s, text, len);
   // Works on the copy, since text may be a constant from the catalogue or the row's own label.
   // "core_cheat_options" comes out as "core cheat options".
   for (char *c = s; *c; c++)
      if (*c == '_')
         *c = ' ';
}

// The text, a blank and the path, or nothing until both exist: a browser
// opened before its folder is chosen keeps the caller's title.
static void title_with_path(const char *text, const char *path, char *s, size_t len)
{
   // The path may be null, but text is read without a null check and must be a real string. With
   // text "Overlay" and path "/ov" the result is "Overlay /ov"; with an empty path s is not
   // touched at all. An overlong result is cut to fit len.
   if (path && *path && *text)
      snprintf(s, len, "%s %s", text, path);
}

// Copies the piece of text before the first "|" (at most
// TITLE_PIECE_MAX bytes) and answers where the next piece starts, or
// NULL after the last.
static const char *title_piece(const char *text, char (&piece)[TITLE_PIECE_MAX + 1])
{
   // The buffer is taken by reference to an array of exactly TITLE_PIECE_MAX + 1 bytes, so a
   // caller with a smaller buffer does not compile. For "ab|cd" the bar is at offset 2: "ab" is
   // copied and the answer points at "cd". For "ab|" the answer points at an empty string, not
   // NULL, so callers must test the next piece for being empty as well.
   const char *bar = strchr(text, '|');
   size_t n = bar ? (size_t)(bar - text) : strlen(text);
   // Only the copy is clipped. The answer below is still taken from the bar, so after a piece of
   // 300 bytes the next one starts behind its "|" and not at byte 254.
   if (n > TITLE_PIECE_MAX)
      n = TITLE_PIECE_MAX;
   memcpy(piece, text, n);
   // memcpy copies no terminator; n is at most TITLE_PIECE_MAX here, so this index is the last
   // element of the array at worst.
   piece[n] = '\0';
   return bar ? bar + 1 : NULL;
}

// "text - name of the database": the path names the database first,
// then what was picked in it.
static void menu_title_database_helper(char *s, size_t len, const char *path, const char *text)
{
   // Unlike title_with_path, a missing path replaces the caller's title, here with the catalogue's
   // "not available" text.
   if (!path || !*path)
   {
      strlcpy(s, msg_text_get(MSG_NOT_AVAILABLE), len);
      return;
   }
   // The path is cut at its first "|" before the base name is taken, so a "/" inside the picked
   // value cannot be mistaken for a directory separator. For text "Origin" and path
   // "/db/a.kdb|x/y" the piece is "/db/a.kdb" and the title "Origin - a.kdb".
   char piece[TITLE_PIECE_MAX + 1];
   title_piece(path, piece);
   snprintf(s, len, "%s - %s", text, path_basename(piece));
}

// The message is a template argument because a title callback is a bare function pointer and has
// nowhere to carry data: each message gets its own function. The unnamed parameters are the path,
// the label and the type, which this recipe ignores. The catalogue text passes through
// title_with_blanks, so underscores in it turn into blanks and an empty text keeps the caller's
// title.
template <msg_enum msg> static int title_plain(const char *, const char *, unsigned, char *s, size_t len)
{
   title_with_blanks(msg_text_get(msg), s, len);
   return 0;
}

// For levels that browse a folder or file. The text is looked up at the time of the call, and the
// level's path is appended as it stands, with no underscores replaced in either part.
template <msg_enum msg> static int title_path(const char *path, const char *, unsigned, char *s, size_t len)
{
   title_with_path(msg_text_get(msg), path, s, len);
   return 0;
}

// Copies the catalogue text unchanged. It differs from title_plain in two ways: underscores stay,
// and an empty text clears s instead of leaving it.
template <msg_enum msg> static int title_text(const char *, const char *, unsigned, char *s, size_t len)
{
   strlcpy(s, msg_text_get(msg), len);
   return 0;
}

// For levels inside a database. The path has to begin with the database's own path, optionally
// followed by "|" and more, because the helper takes the name from that first piece.
template <msg_enum msg> static int title_database(const char *path, const char *, unsigned, char *s, size_t len)
{
   menu_title_database_helper(s, len, path, msg_text_get(msg));
   return 0;
}

// The callbacks made from one recipe and one message each, by name.
#define MENU_TITLE_PLAIN(X)                                                                     \
   X(action_get_quick_menu_override_options, MSG_QUICK_MENU_OVERRIDE_OPTIONS_NAME)              \
   X(action_get_user_accounts_cheevos_list, MSG_KELO_ACHIEVEMENTS_NAME)                         \
   X(action_get_user_accounts_youtube_list, MSG_YOUTUBE_NAME)                                   \
   X(action_get_user_accounts_twitch_list, MSG_TWITCH_NAME)                                     \
   X(action_get_download_core_content_list, MSG_DOWNLOAD_CORE_CONTENT_DIRS_NAME)                \
   X(action_get_user_accounts_list, MSG_ACCOUNTS_LIST_NAME)                                     \
   X(action_get_core_information_list, MSG_CORE_INFORMATION_NAME)                               \
   X(action_get_core_list, MSG_LOAD_CORE)                                                       \
   X(action_get_sideload_core_list, MSG_SIDELOAD_CORE_NAME)                                     \
   X(action_get_online_updater_list, MSG_ONLINE_UPDATER_NAME)                                   \
   X(action_get_netplay_list, MSG_NETPLAY_NAME)                                                 \
   X(action_get_online_thumbnails_updater_list, MSG_THUMBNAILS_UPDATER_LIST_NAME)               \
   X(action_get_core_updater_list, MSG_CORE_UPDATER_NAME)                                       \
   X(action_get_add_content_list, MSG_ADD_CONTENT_NAME)                                         \
   X(action_get_configurations_list, MSG_CONFIGURATIONS_LIST_NAME)                              \
   X(action_get_core_options_list, MSG_CORE_OPTIONS_NAME)                                       \
   X(action_get_load_recent_list, MSG_LOAD_RECENT_NAME)                                         \
   X(action_get_quick_menu_list, MSG_QUICK_MENU_NAME)                                           \
   X(action_get_input_remapping_options_list, MSG_CORE_INPUT_REMAPPING_OPTIONS_NAME)            \
   X(action_get_shader_options_list, MSG_SHADER_OPTIONS_NAME)                                   \
   X(action_get_disk_options_list, MSG_CORE_DISK_OPTIONS_NAME)                                  \
   X(action_get_frontend_counters_list, MSG_FRONTEND_COUNTERS_NAME)                             \
   X(action_get_core_counters_list, MSG_CORE_COUNTERS_NAME)                                     \
   X(action_get_recording_settings_list, MSG_RECORDING_SETTINGS_NAME)                           \
   X(action_get_playlist_settings_list, MSG_PLAYLIST_SETTINGS_NAME)                             \
   X(action_get_input_hotkey_binds_settings_list, MSG_INPUT_HOTKEY_BINDS_NAME)                  \
   X(action_get_driver_settings_list, MSG_DRIVER_SETTINGS_NAME)                                 \
   X(action_get_core_settings_list, MSG_CORE_SETTINGS_NAME)                                     \
   X(action_get_video_settings_list, MSG_VIDEO_SETTINGS_NAME)                                   \
   X(action_get_crt_switchres_settings_list, MSG_CRT_SWITCHRES_SETTINGS_NAME)                   \
   X(action_get_configuration_settings_list, MSG_CONFIGURATION_SETTINGS_NAME)                   \
   X(action_get_saving_settings_list, MSG_SAVING_SETTINGS_NAME)                                 \
   X(action_get_logging_settings_list, MSG_LOGGING_SETTINGS_NAME)                               \
   X(action_get_frame_throttle_settings_list, MSG_FRAME_THROTTLE_SETTINGS_NAME)                 \
   X(action_get_rewind_settings_list, MSG_REWIND_SETTINGS_NAME)                                 \
   X(action_get_cheat_details_settings_list, MSG_CHEAT_DETAILS_SETTINGS_NAME)                   \
   X(action_get_cheat_search_settings_list, MSG_CHEAT_SEARCH_SETTINGS_NAME)                     \
   X(action_get_onscreen_display_settings_list, MSG_ONSCREEN_DISPLAY_SETTINGS_NAME)             \
   X(action_get_onscreen_notifications_settings_list, MSG_ONSCREEN_NOTIFICATIONS_SETTINGS_NAME) \
   X(action_get_onscreen_overlay_settings_list, MSG_ONSCREEN_OVERLAY_SETTINGS_NAME)             \
   X(action_get_menu_views_settings_list, MSG_MENU_VIEWS_SETTINGS_NAME)                         \
   X(action_get_quick_menu_views_settings_list, MSG_QUICK_MENU_VIEWS_SETTINGS_NAME)             \
   X(action_get_menu_settings_list, MSG_MENU_SETTINGS_NAME)                                     \
   X(action_get_user_interface_settings_list, MSG_USER_INTERFACE_SETTINGS_NAME)                 \
   X(action_get_power_management_settings_list, MSG_POWER_MANAGEMENT_SETTINGS_NAME)             \
   X(action_get_menu_sounds_list, MSG_MENU_SOUNDS_NAME)                                         \
   X(action_get_menu_file_browser_settings_list, MSG_MENU_FILE_BROWSER_SETTINGS_NAME)           \
   X(action_get_zavod_achievements_settings_list, MSG_ACHIEVEMENTS_SETTINGS_NAME)               \
   X(action_get_wifi_settings_list, MSG_WIFI_SETTINGS_NAME)                                     \
   X(action_get_network_settings_list, MSG_NETWORK_SETTINGS_NAME)                               \
   X(action_get_netplay_lan_scan_settings_list, MSG_NETPLAY_LAN_SCAN_SETTINGS_NAME)             \
   X(action_get_ostrel_services_list, MSG_OSTREL_SERVICES_NAME)                                 \
   X(action_get_user_settings_list, MSG_USER_SETTINGS_NAME)                                     \
   X(action_get_directory_settings_list, MSG_DIRECTORY_SETTINGS_NAME)                           \
   X(action_get_privacy_settings_list, MSG_PRIVACY_SETTINGS_NAME)                               \
   X(action_get_midi_settings_list, MSG_MIDI_SETTINGS_NAME)                                     \
   X(action_get_updater_settings_list, MSG_UPDATER_SETTINGS_NAME)                               \
   X(action_get_audio_settings_list, MSG_AUDIO_SETTINGS_NAME)                                   \
   X(action_get_audio_mixer_settings_list, MSG_AUDIO_MIXER_SETTINGS_NAME)                       \
   X(action_get_input_settings_list, MSG_INPUT_SETTINGS_NAME)                                   \
   X(action_get_latency_settings_list, MSG_LATENCY_SETTINGS_NAME)                               \
   X(action_get_core_cheat_options_list, MSG_CORE_CHEAT_OPTIONS_NAME)                           \
   X(action_get_load_content_list, MSG_LOAD_CONTENT)                                            \
   X(action_get_load_content_special, MSG_LOAD_SPECIAL_NAME)                                    \
   X(action_get_cursor_manager_list, MSG_CURSOR_MANAGER_LIST_NAME)                              \
   X(action_get_database_manager_list, MSG_DATABASE_MANAGER_LIST_NAME)                          \
   X(action_get_system_information_list, MSG_SYSTEM_INFORMATION_NAME)                           \
   X(action_get_network_information_list, MSG_NETWORK_INFORMATION_NAME)                         \
   X(action_get_settings_list, MSG_SETTINGS_NAME)                                               \
   X(action_get_title_information_list, MSG_INFORMATION_LIST_NAME)                              \
   X(action_get_title_goto_favorites, MSG_GOTO_FAVORITES_NAME)                                  \
   X(action_get_title_goto_image, MSG_GOTO_IMAGES_NAME)                                         \
   X(action_get_title_goto_music, MSG_GOTO_MUSIC_NAME)                                          \
   X(action_get_title_goto_video, MSG_GOTO_VIDEO_NAME)                                          \
   X(action_get_title_collection, MSG_SELECT_FROM_COLLECTION_NAME)

// Entries whose title_path callback appends the level's path. To add one, put its name and message
// here and, for binding by label, a row in title_rows. action_get_title_menu has no such row:
// menu_bind_title binds it by entry type.
#define MENU_TITLE_WITH_PATH(X)                                                                          \
   X(action_get_title_disk_image_append, MSG_DISK_IMAGE_APPEND_NAME)                                     \
   X(action_get_title_cheat_file_load, MSG_CHEAT_FILE)                                                   \
   X(action_get_title_cheat_file_load_append, MSG_CHEAT_FILE_APPEND)                                     \
   X(action_get_title_remap_file_load, MSG_REMAP_FILE)                                                   \
   X(action_get_title_overlay, MSG_OVERLAY)                                                              \
   X(action_get_title_video_filter, MSG_VIDEO_FILTER_NAME)                                               \
   X(action_get_title_cheat_directory, MSG_CHEAT_DATABASE_PATH_NAME)                                     \
   X(action_get_title_core_directory, MSG_KELORA_DIR_PATH_NAME)                                          \
   X(action_get_title_core_info_directory, MSG_KELORA_INFO_PATH_NAME)                                    \
   X(action_get_title_audio_filter, MSG_AUDIO_FILTER_DIR_NAME)                                           \
   X(action_get_title_video_shader_preset, MSG_SHADER_PRESET)                                            \
   X(action_get_title_deferred_core_list, MSG_SUGGESTED_CORES)                                           \
   X(action_get_title_configurations, MSG_CONFIG)                                                        \
   X(action_get_title_content_database_directory, MSG_CONTENT_DATABASE_PATH_NAME)                        \
   X(action_get_title_savestate_directory, MSG_SAVESTATE_DIRECTORY_NAME)                                 \
   X(action_get_title_dynamic_wallpapers_directory, MSG_DYNAMIC_WALLPAPERS_DIRECTORY_NAME)               \
   X(action_get_title_core_assets_directory, MSG_DOWNLOADS)                                              \
   X(action_get_title_config_directory, MSG_KGUI_CONFIG_DIRECTORY_NAME)                                  \
   X(action_get_title_input_remapping_directory, MSG_INPUT_REMAPPING_DIRECTORY_NAME)                     \
   X(action_get_title_autoconfig_directory, MSG_JOYPAD_AUTOCONFIG_DIR_NAME)                              \
   X(action_get_title_playlist_directory, MSG_PLAYLIST_DIRECTORY_NAME)                                   \
   X(action_get_title_browser_directory, MSG_KGUI_BROWSER_DIRECTORY_NAME)                                \
   X(action_get_title_content_directory, MSG_CONTENT_DIRECTORY_NAME)                                     \
   X(action_get_title_screenshot_directory, MSG_SCREENSHOT_DIRECTORY_NAME)                               \
   X(action_get_title_cursor_directory, MSG_CURSOR_DIRECTORY_NAME)                                       \
   X(action_get_title_onscreen_overlay_keyboard_directory, MSG_ONSCREEN_OVERLAY_KEYBOARD_DIRECTORY_NAME) \
   X(action_get_title_recording_config_directory, MSG_RECORDING_CONFIG_DIRECTORY_NAME)                   \
   X(action_get_title_recording_output_directory, MSG_RECORDING_OUTPUT_DIRECTORY_NAME)                   \
   X(action_get_title_video_shader_directory, MSG_VIDEO_SHADER_DIR_NAME)                                 \
   X(action_get_title_video_filter_directory, MSG_VIDEO_FILTER_DIR_NAME)                                 \
   X(action_get_title_savefile_directory, MSG_SAVEFILE_DIRECTORY_NAME)                                   \
   X(action_get_title_overlay_directory, MSG_OVERLAY_DIRECTORY_NAME)                                     \
   X(action_get_title_system_directory, MSG_SYSTEM_DIRECTORY_NAME)                                       \
   X(action_get_title_assets_directory, MSG_ASSETS_DIRECTORY_NAME)                                       \
   X(action_get_title_extraction_directory, MSG_CACHE_DIRECTORY_NAME)                                    \
   X(action_get_title_menu, MSG_MENU_SETTINGS_NAME)                                                      \
   X(action_get_title_font_path, MSG_XMB_FONT_NAME)

// Entries whose text is shown exactly as the catalogue has it, through title_text.
// action_get_title_input_settings is likewise bound by entry type and not through title_rows.
#define MENU_TITLE_TEXT(X)                                                       \
   X(action_get_title_help, MSG_HELP_LIST_NAME)                                  \
   X(action_get_title_input_settings, MSG_INPUT_SETTINGS_NAME)                   \
   X(action_get_title_cheevos_list, MSG_ACHIEVEMENT_LIST_NAME)                   \
   X(action_get_title_video_shader_parameters, MSG_VIDEO_SHADER_PARAMETERS_NAME) \
   X(action_get_title_video_shader_preset_parameters, MSG_VIDEO_SHADER_PRESET_PARAMETERS_NAME)

// Entries that show the database's name behind the text, through title_database. The last one, for
// a single entry's details, is bound by menu_bind_title itself from a part of the label.
#define MENU_TITLE_DATABASE(X)                                                                                  \
   X(action_get_title_deferred_database_manager_list, MSG_DATABASE_SELECTION_NAME)                              \
   X(action_get_title_deferred_cursor_manager_list, MSG_DATABASE_CURSOR_LIST_NAME)                              \
   X(action_get_title_list_kedb_entry_developer, MSG_DATABASE_CURSOR_LIST_ENTRY_DEVELOPER_NAME)                 \
   X(action_get_title_list_kedb_entry_publisher, MSG_DATABASE_CURSOR_LIST_ENTRY_PUBLISHER_NAME)                 \
   X(action_get_title_list_kedb_entry_origin, MSG_DATABASE_CURSOR_LIST_ENTRY_ORIGIN_NAME)                       \
   X(action_get_title_list_kedb_entry_franchise, MSG_DATABASE_CURSOR_LIST_ENTRY_FRANCHISE_NAME)                 \
   X(action_get_title_list_kedb_entry_edge_magazine_rating, MSG_DATABASE_CURSOR_LIST_EDGE_MAGAZINE_RATING_NAME) \
   X(action_get_title_list_kedb_entry_edge_magazine_issue, MSG_DATABASE_CURSOR_LIST_EDGE_MAGAZINE_ISSUE_NAME)   \
   X(action_get_title_list_kedb_entry_releasedate_by_month, MSG_DATABASE_CURSOR_LIST_RELEASEDATE_BY_MONTH_NAME) \
   X(action_get_title_list_kedb_entry_releasedate_by_year, MSG_DATABASE_CURSOR_LIST_RELEASEDATE_BY_YEAR_NAME)   \
   X(action_get_title_list_kedb_entry_esrb_rating, MSG_DATABASE_CURSOR_LIST_ENTRY_ESRB_RATING_NAME)             \
   X(action_get_title_list_kedb_entry_elspa_rating, MSG_DATABASE_CURSOR_LIST_ENTRY_ELSPA_RATING_NAME)           \
   X(action_get_title_list_kedb_entry_pegi_rating, MSG_DATABASE_CURSOR_LIST_ENTRY_PEGI_RATING_NAME)             \
   X(action_get_title_list_kedb_entry_cero_rating, MSG_DATABASE_CURSOR_LIST_ENTRY_CERO_RATING_NAME)             \
   X(action_get_title_list_kedb_entry_bbfc_rating, MSG_DATABASE_CURSOR_LIST_ENTRY_BBFC_RATING_NAME)             \
   X(action_get_title_list_kedb_entry_max_users, MSG_DATABASE_CURSOR_LIST_ENTRY_MAX_USERS_NAME)                 \
   X(action_get_title_list_kedb_entry_database_info, MSG_DATABASE_INFO_NAME)

// Each list is expanded with the macro that fits its recipe, so moving an entry to another list
// changes how its title is built without touching the rows that use its name. The names are
// constants holding function pointers, not functions of their own.
#define TITLE_DEFINE_PLAIN(ident, msg)     static constexpr menu_title_t ident = title_plain<msg>;
#define TITLE_DEFINE_WITH_PATH(ident, msg) static constexpr menu_title_t ident = title_path<msg>;
#define TITLE_DEFINE_TEXT(ident, msg)      static constexpr menu_title_t ident = title_text<msg>;
#define TITLE_DEFINE_DATABASE(ident, msg)  static constexpr menu_title_t ident = title_database<msg>;
// X(action_get_core_list, MSG_LOAD_CORE) turns into: static constexpr menu_title_t
// action_get_core_list = title_plain<MSG_LOAD_CORE>. These expansions have to come before
// title_rows, which uses the names in its initialisers. The helper macros are dropped right after,
// while the lists themselves stay defined.
MENU_TITLE_PLAIN(TITLE_DEFINE_PLAIN)
MENU_TITLE_WITH_PATH(TITLE_DEFINE_WITH_PATH)
MENU_TITLE_TEXT(TITLE_DEFINE_TEXT)
MENU_TITLE_DATABASE(TITLE_DEFINE_DATABASE)
#undef TITLE_DEFINE_PLAIN
#undef TITLE_DEFINE_WITH_PATH
#undef TITLE_DEFINE_TEXT
#undef TITLE_DEFINE_DATABASE

// The filter list and its folder share one title.
static constexpr menu_title_t action_get_title_audio_filter_directory = action_get_title_audio_filter;

// The level's own label as its title.
static int action_get_title_action_generic(const char *, const char *label, unsigned, char *s, size_t len)
{
   // Takes the label given at call time, so one callback serves several rows: the level
   // "database_settings" is titled "database settings". A null or empty label keeps the caller's
   // title.
   title_with_blanks(label, s, len);
   return 0;
}

// The fallback that menu_bind_title binds before it looks for anything better.
static int action_get_title_default(const char *path, const char *, unsigned, char *s, size_t len)
{
   // A null path becomes an empty string because "%s" must not be given NULL. In contrast to
   // title_with_path this always writes s, so without a path the title is the text followed by one
   // blank.
   snprintf(s, len, "%s %s", msg_text_get(MSG_SELECT_FILE), path ? path : "");
   return 0;
}

// The actions list of mixer slot n carries the type 510 + n; the title
// counts slots from 1.
static int action_get_title_mixer_stream_actions(const char *, const char *, unsigned type, char *s, size_t len)
{
   // Unsigned on purpose: a type below 510 wraps round to a huge slot and fails the same
   // upper-bound test as a type that is too large. The stream name is asked for only when the slot
   // is in range.
   unsigned slot = type - 510;
   const char *name = slot < AUDIO_MIXER_MAX_STREAMS ? audio_driver_mixer_get_stream_name(slot) : NULL;
   // For type 512 the slot is 512 - 510 = 2 and the number shown is 512 - 509 = 3. An out-of-range
   // slot, a null name and an empty name all show "N/A".
   snprintf(s, len, "Mixer Stream #%d: %s", (int)(type - 509), name && *name ? name : "N/A");
   return 0;
}

static int action_get_title_deferred_playlist_list(const char *path, const char *, unsigned, char *s, size_t len)
{
   // Without a path s keeps what the caller put there. Note the argument order of the helper:
   // destination, source, then size.
   if (path && *path)
      path_copy_base_noext(s, path, len);
   return 0;
}

// The path starts with the user's number: the whole number, so that users
// 10 to 16 are not all titled as user 1.
static int action_get_title_input_binds_list(const char *path, const char *, unsigned, char *s, size_t len)
{
   // Reads digits until the first other character, so "12|x" gives 1, then 1 * 10 + 2 = 12. The
   // test user < 100000 ends the loop before the number can overflow: the largest value that may
   // still grow is 99999, which becomes at most 999999. A null path, or one that does not start
   // with a digit, gives user 0.
   unsigned user = 0;
   for (const char *c = path ? path : ""; *c >= '0' && *c <= '9' && user < 100000; c++)
      user = user * 10 + (unsigned)(*c - '0');
   // The format's specifiers are checked in every language by the catalogue.
   snprintf(s, len, msg_text_get(MSG_USER_BINDS), user);
   return 0;
}

// The tabs of the main menu by name; any other group shows its label's
// first piece and, when there is one, " - " and its second.
static int action_get_title_group_settings(const char *, const char *label, unsigned, char *s, size_t len)
{
   // Pairs a tab's label with the message that titles it. The message id is stored rather than its
   // text, so the lookup happens at each call and follows a change of language although the table
   // is static.
   struct tab
   {
      const char *label;
      msg_enum title;
   };
   static const struct tab tabs[] = {
      {"main_menu", MSG_MAIN_MENU_NAME},
      {"history_tab", MSG_HISTORY_TAB_NAME},
      {"favorites_tab", MSG_FAVORITES_TAB_NAME},
      {"images_tab", MSG_IMAGES_TAB_NAME},
      {"music_tab", MSG_MUSIC_TAB_NAME},
      {"video_tab", MSG_VIDEO_TAB_NAME},
      {"settings_tab", MSG_SETTINGS_TAB_NAME},
      {"playlists_tab", MSG_PLAYLISTS_TAB_NAME},
      {"add_tab", MSG_ADD_TAB_NAME},
      {"netplay_tab", MSG_NETPLAY_TAB_NAME},
      {"horizontal_menu", MSG_HORIZONTAL_MENU_NAME},
   };
   // A null label keeps the caller's title. An empty one does not: it matches no tab, its first
   // piece is empty, and the copy at the end clears s.
   if (!label)
      return 0;
   // The whole label has to match. "main_menu|x" is therefore not the main menu tab; it goes on to
   // the split below and is shown as "main_menu - x".
   for (const struct tab &t : tabs)
      if (!strcmp(label, t.label))
      {
         strlcpy(s, msg_text_get(t.title), len);
         return 0;
      }
   // For "a|b|c" the first call fills first with "a" and answers the rest, "b|c"; the second call
   // fills second with "b". Its answer is ignored, so further pieces do not appear in the title.
   char first[TITLE_PIECE_MAX + 1];
   char second[TITLE_PIECE_MAX + 1];
   const char *rest = title_piece(label, first);
   // title_piece runs a second time only when there was a bar, so second needs a value of its own
   // for labels without one; the test below reads it in either case.
   second[0] = '\0';
   if (rest)
      title_piece(rest, second);
   // Tests the piece and not rest, because a label ending in its bar, such as "a|", has a rest
   // that is empty. It shows "a" and not "a - ".
   if (*second)
      snprintf(s, len, "%s - %s", first, second);
   else
      strlcpy(s, first, len);
   return 0;
}

// A drop-down keeps the title of the level it opened from.
static int action_get_title_dropdown_item(const char *, const char *, unsigned, char *, size_t)
{
   // Leaving s alone is the whole job. The callback still has to be bound for drop-downs, since
   // otherwise the default would overwrite the title.
   return 0;
}

// The stages of the by-label binder a row takes part in: its label text
// (T), its label enum (E), the hash of its label (H).
enum
{
   // Separate bits, so one row can join several stages: T with E is 3, E with H is 6. A stage
   // tests its own bit and passes over rows without it. A label can thus have one row for its enum
   // and another, with a different title, for its hash.
   TITLE_T = 1,
   TITLE_E = 2,
   TITLE_H = 4
};

namespace
{
// One link from a label to a title callback, used both by title_rows and by the short table in
// menu_bind_title. Rows are filled by position, so the order of the fields matters to every
// initialiser.
struct title_row
{
   const char *label; // NULL: only the label enum names the row
   msg_enum enum_idx; // 0: the enum of the label
   unsigned stages;
   // The callback's name as text, passed on with the pointer when it is bound. Two names can stand
   // for the same pointer, as the audio filter list and its folder do, and only this text tells
   // them apart.
   const char *ident;
   menu_title_t title;
};
} // namespace

// Fills the last two fields of a title_row, ident and title, from a single name, so text and
// pointer cannot drift apart: TITLE(action_get_core_list) gives "action_get_core_list",
// action_get_core_list. It therefore has to stand last in a row, in that order.
#define TITLE(callback) #callback, callback

// In the order each stage tries them; the first match wins.
static const struct title_row title_rows[] = {
   {"deferred_core_settings_list", 0, TITLE_T | TITLE_E, TITLE(action_get_core_settings_list)},
   {"deferred_configuration_settings_list", 0, TITLE_T | TITLE_E, TITLE(action_get_configuration_settings_list)},
   {"deferred_saving_settings_list", 0, TITLE_T | TITLE_E, TITLE(action_get_saving_settings_list)},
   {"deferred_logging_settings_list", 0, TITLE_T | TITLE_E, TITLE(action_get_logging_settings_list)},
   {"deferred_frame_throttle_settings_list", 0, TITLE_T | TITLE_E, TITLE(action_get_frame_throttle_settings_list)},
   {"deferred_rewind_settings_list", 0, TITLE_T | TITLE_E, TITLE(action_get_rewind_settings_list)},
   {"deferred_cheat_details_settings_list", 0, TITLE_T | TITLE_E, TITLE(action_get_cheat_details_settings_list)},
   {"deferred_cheat_search_settings_list", 0, TITLE_T | TITLE_E, TITLE(action_get_cheat_search_settings_list)},
   {"deferred_onscreen_display_settings_list", 0, TITLE_T | TITLE_E, TITLE(action_get_onscreen_display_settings_list)},
   {"deferred_onscreen_notifications_settings_list", 0, TITLE_T,
    TITLE(action_get_onscreen_notifications_settings_list)},
   {"deferred_onscreen_overlay_settings_list", 0, TITLE_T | TITLE_E, TITLE(action_get_onscreen_overlay_settings_list)},
   {"deferred_menu_views_settings_list", 0, TITLE_T, TITLE(action_get_menu_views_settings_list)},
   {"deferred_quick_menu_views_settings_list", 0, TITLE_T, TITLE(action_get_quick_menu_views_settings_list)},
   {"deferred_menu_settings_list", 0, TITLE_T, TITLE(action_get_menu_settings_list)},
   {"deferred_user_interface_settings_list", 0, TITLE_T, TITLE(action_get_user_interface_settings_list)},
   {nullptr, MSG_DEFERRED_POWER_MANAGEMENT_SETTINGS_LIST, TITLE_T, TITLE(action_get_power_management_settings_list)},
   {"deferred_menu_sounds_list", 0, TITLE_T, TITLE(action_get_menu_sounds_list)},
   {"deferred_menu_file_browser_settings_list", 0, TITLE_T, TITLE(action_get_menu_file_browser_settings_list)},
   {"deferred_kelo_achievements_settings_list", 0, TITLE_T, TITLE(action_get_zavod_achievements_settings_list)},
   {"deferred_wifi_settings_list", 0, TITLE_T, TITLE(action_get_wifi_settings_list)},
   {"deferred_updater_settings_list", 0, TITLE_T, TITLE(action_get_updater_settings_list)},
   {"deferred_network_settings_list", 0, TITLE_T, TITLE(action_get_network_settings_list)},
   {nullptr, MSG_DEFERRED_NETPLAY_LAN_SCAN_SETTINGS_LIST, TITLE_T, TITLE(action_get_netplay_lan_scan_settings_list)},
   {"deferred_ostrel_services_list", 0, TITLE_T, TITLE(action_get_ostrel_services_list)},
   {"deferred_user_settings_list", 0, TITLE_T, TITLE(action_get_user_settings_list)},
   {"deferred_directory_settings_list", 0, TITLE_T, TITLE(action_get_directory_settings_list)},
   {"deferred_privacy_settings_list", 0, TITLE_T, TITLE(action_get_privacy_settings_list)},
   {"deferred_midi_settings_list", 0, TITLE_T, TITLE(action_get_midi_settings_list)},
   {"deferred_core_content_dirs_list", 0, TITLE_T, TITLE(action_get_download_core_content_list)},
   {"deferred_core_content_dirs_subdir_list", 0, TITLE_T | TITLE_E, TITLE(action_get_download_core_content_list)},
   {"deferred_favorites_list", 0, TITLE_T, TITLE(action_get_title_goto_favorites)},
   {"deferred_images_list", 0, TITLE_T, TITLE(action_get_title_goto_image)},
   {"deferred_music_list", 0, TITLE_T, TITLE(action_get_title_goto_music)},
   {"deferred_video_list", 0, TITLE_T, TITLE(action_get_title_goto_video)},
   {"deferred_driver_settings_list", 0, TITLE_T, TITLE(action_get_driver_settings_list)},
   {"deferred_audio_settings_list", 0, TITLE_T, TITLE(action_get_audio_settings_list)},
   {"deferred_audio_mixer_settings_list", 0, TITLE_T, TITLE(action_get_audio_mixer_settings_list)},
   {"deferred_latency_settings_list", 0, TITLE_T, TITLE(action_get_latency_settings_list)},
   {"system_information", 0, TITLE_T, TITLE(action_get_system_information_list)},
   {"network_information", 0, TITLE_T, TITLE(action_get_network_information_list)},
   {"deferred_quick_menu_override_options", 0, TITLE_T, TITLE(action_get_quick_menu_override_options)},
   {"deferred_crt_switchres_settings_list", 0, TITLE_T, TITLE(action_get_crt_switchres_settings_list)},
   {"deferred_accounts_twitch_list", 0, TITLE_T | TITLE_E, TITLE(action_get_user_accounts_twitch_list)},
   {"deferred_accounts_youtube_list", 0, TITLE_T | TITLE_E, TITLE(action_get_user_accounts_youtube_list)},
   {"input_remapping_directory", 0, TITLE_E | TITLE_H, TITLE(action_get_title_input_remapping_directory)},
   {nullptr, MSG_INPUT_OVERLAY_LIST, TITLE_E, TITLE(action_get_title_overlay)},
   {"video_font_path", 0, TITLE_E | TITLE_H, TITLE(action_get_title_font_path)},
   {"xmb_font", 0, TITLE_E | TITLE_H, TITLE(action_get_title_font_path)},
   {"help_list", 0, TITLE_E | TITLE_H, TITLE(action_get_title_help)},
   {"deferred_core_content_list", 0, TITLE_E | TITLE_H, TITLE(action_get_download_core_content_list)},
   {"deferred_input_hotkey_binds", 0, TITLE_E | TITLE_H, TITLE(action_get_input_hotkey_binds_settings_list)},
   {"deferred_database_manager_list", 0, TITLE_E | TITLE_H, TITLE(action_get_title_deferred_database_manager_list)},
   {"deferred_cursor_manager_list", 0, TITLE_E | TITLE_H, TITLE(action_get_title_deferred_cursor_manager_list)},
   {"deferred_cursor_manager_list_kedb_entry_developer", 0, TITLE_E | TITLE_H,
    TITLE(action_get_title_list_kedb_entry_developer)},
   {"deferred_cursor_manager_list_kedb_entry_publisher", 0, TITLE_E | TITLE_H,
    TITLE(action_get_title_list_kedb_entry_publisher)},
   {"deferred_cursor_manager_list_kedb_entry_origin", 0, TITLE_E | TITLE_H,
    TITLE(action_get_title_list_kedb_entry_origin)},
   {"deferred_cursor_manager_list_kedb_entry_franchise", 0, TITLE_E | TITLE_H,
    TITLE(action_get_title_list_kedb_entry_franchise)},
   {"deferred_cursor_manager_list_kedb_entry_edge_magazine_rating", 0, TITLE_E | TITLE_H,
    TITLE(action_get_title_list_kedb_entry_edge_magazine_rating)},
   {"deferred_cursor_manager_list_kedb_entry_edge_magazine_issue", 0, TITLE_E | TITLE_H,
    TITLE(action_get_title_list_kedb_entry_edge_magazine_issue)},
   {"deferred_cursor_manager_list_kedb_entry_releasemonth", 0, TITLE_E | TITLE_H,
    TITLE(action_get_title_list_kedb_entry_releasedate_by_month)},
   {"deferred_cursor_manager_list_kedb_entry_releaseyear", 0, TITLE_E | TITLE_H,
    TITLE(action_get_title_list_kedb_entry_releasedate_by_year)},
   {"deferred_cursor_manager_list_kedb_entry_esrb_rating", 0, TITLE_E | TITLE_H,
    TITLE(action_get_title_list_kedb_entry_esrb_rating)},
   {nullptr, MSG_DEFERRED_KEDB_ENTRY_ELSPA_RATING_LIST, TITLE_E, TITLE(action_get_title_list_kedb_entry_elspa_rating)},
   {"deferred_cursor_manager_list_kedb_entry_pegi_rating", 0, TITLE_E | TITLE_H,
    TITLE(action_get_title_list_kedb_entry_pegi_rating)},
   {"deferred_cursor_manager_list_kedb_entry_cero_rating", 0, TITLE_E | TITLE_H,
    TITLE(action_get_title_list_kedb_entry_cero_rating)},
   {"deferred_cursor_manager_list_kedb_entry_bbfc_rating", 0, TITLE_E | TITLE_H,
    TITLE(action_get_title_list_kedb_entry_bbfc_rating)},
   {"deferred_cursor_manager_list_kedb_entry_max_users", 0, TITLE_E | TITLE_H,
    TITLE(action_get_title_list_kedb_entry_max_users)},
   {"deferred_core_list", 0, TITLE_E | TITLE_H, TITLE(action_get_title_deferred_core_list)},
   {"core_updater", 0, TITLE_E | TITLE_H, TITLE(action_get_core_updater_list)},
   {"deferred_thumbnails_updater_list", 0, TITLE_E | TITLE_H, TITLE(action_get_online_thumbnails_updater_list)},
   {"deferred_recording_settings", 0, TITLE_E | TITLE_H, TITLE(action_get_recording_settings_list)},
   {"deferred_playlist_settings", 0, TITLE_E | TITLE_H, TITLE(action_get_playlist_settings_list)},
   {"deferred_input_settings_list", 0, TITLE_E | TITLE_H, TITLE(action_get_input_settings_list)},
   {"deferred_video_settings_list", 0, TITLE_E | TITLE_H, TITLE(action_get_video_settings_list)},
   {"deferred_user_binds_list", 0, TITLE_E | TITLE_H, TITLE(action_get_title_input_binds_list)},
   {"deferred_accounts_cheevos_list", 0, TITLE_E | TITLE_H, TITLE(action_get_user_accounts_cheevos_list)},
   {"deferred_accounts_list", 0, TITLE_E | TITLE_H, TITLE(action_get_user_accounts_list)},
   {"add_content", 0, TITLE_E | TITLE_H, TITLE(action_get_add_content_list)},
   {"configurations_list", 0, TITLE_E | TITLE_H, TITLE(action_get_configurations_list)},
   {"information_list", 0, TITLE_E | TITLE_H, TITLE(action_get_title_information_list)},
   {"quick_menu", 0, TITLE_E | TITLE_H, TITLE(action_get_quick_menu_list)},
   {"load_content", 0, TITLE_E | TITLE_H, TITLE(action_get_load_content_list)},
   {"load_special", 0, TITLE_E, TITLE(action_get_load_content_special)},
   {"shader_options", 0, TITLE_E | TITLE_H, TITLE(action_get_shader_options_list)},
   {"core_options", 0, TITLE_E | TITLE_H, TITLE(action_get_core_options_list)},
   {"audio_dsp_plugin", 0, TITLE_E | TITLE_H, TITLE(action_get_title_audio_filter)},
   {"savefile_directory", 0, TITLE_E | TITLE_H, TITLE(action_get_title_savefile_directory)},
   {"savestate_directory", 0, TITLE_E | TITLE_H, TITLE(action_get_title_savestate_directory)},
   {"dynamic_wallpapers_directory", 0, TITLE_E | TITLE_H, TITLE(action_get_title_dynamic_wallpapers_directory)},
   {"disk_image_append", 0, TITLE_E | TITLE_H, TITLE(action_get_title_disk_image_append)},
   {"load_core", 0, TITLE_E | TITLE_H, TITLE(action_get_core_list)},
   {"sideload_core", 0, TITLE_E, TITLE(action_get_sideload_core_list)},
   {"sideload_core", 0, TITLE_H, TITLE(action_get_core_list)},
   {"database_settings", 0, TITLE_E | TITLE_H, TITLE(action_get_title_action_generic)},
   {"online_updater", 0, TITLE_E | TITLE_H, TITLE(action_get_online_updater_list)},
   {"netplay", 0, TITLE_E | TITLE_H, TITLE(action_get_netplay_list)},
   {"settings", 0, TITLE_E | TITLE_H, TITLE(action_get_settings_list)},
   {"frontend_counters", 0, TITLE_E | TITLE_H, TITLE(action_get_frontend_counters_list)},
   {"core_counters", 0, TITLE_E | TITLE_H, TITLE(action_get_core_counters_list)},
   {"load_recent", 0, TITLE_E | TITLE_H, TITLE(action_get_load_recent_list)},
   {"achievement_list", 0, TITLE_E, TITLE(action_get_title_action_generic)},
   {"achievement_list", 0, TITLE_H, TITLE(action_get_title_cheevos_list)},
   {"achievement_list_hardcore", 0, TITLE_E, TITLE(action_get_title_action_generic)},
   {"core_information", 0, TITLE_E | TITLE_H, TITLE(action_get_core_information_list)},
   {"video_shader_parameters", 0, TITLE_E, TITLE(action_get_title_action_generic)},
   {"video_shader_parameters", 0, TITLE_H, TITLE(action_get_title_video_shader_parameters)},
   {"video_shader_preset_parameters", 0, TITLE_E, TITLE(action_get_title_action_generic)},
   {"video_shader_preset_parameters", 0, TITLE_H, TITLE(action_get_title_video_shader_preset_parameters)},
   {"core_disk_options", 0, TITLE_E, TITLE(action_get_disk_options_list)},
   {"core_cheat_options", 0, TITLE_E | TITLE_H, TITLE(action_get_core_cheat_options_list)},
   {"core_input_remapping_options", 0, TITLE_E | TITLE_H, TITLE(action_get_input_remapping_options_list)},
   {"database_manager_list", 0, TITLE_E | TITLE_H, TITLE(action_get_database_manager_list)},
   {"cursor_manager_list", 0, TITLE_E | TITLE_H, TITLE(action_get_cursor_manager_list)},
   {"video_shader_preset", 0, TITLE_E | TITLE_H, TITLE(action_get_title_video_shader_preset)},
   {"cheat_file_load", 0, TITLE_E | TITLE_H, TITLE(action_get_title_cheat_file_load)},
   {"cheat_file_load_append", 0, TITLE_E | TITLE_H, TITLE(action_get_title_cheat_file_load_append)},
   {"remap_file_load", 0, TITLE_E | TITLE_H, TITLE(action_get_title_remap_file_load)},
   {"help", 0, TITLE_E | TITLE_H, TITLE(action_get_title_help)},
   {"cheat_database_path", 0, TITLE_E | TITLE_H, TITLE(action_get_title_cheat_directory)},
   {"cursor_directory", 0, TITLE_E | TITLE_H, TITLE(action_get_title_cursor_directory)},
   {nullptr, MSG_ONSCREEN_OVERLAY_KEYBOARD_DIRECTORY, TITLE_E,
    TITLE(action_get_title_onscreen_overlay_keyboard_directory)},
   {"recording_output_directory", 0, TITLE_E | TITLE_H, TITLE(action_get_title_recording_output_directory)},
   {"recording_config_directory", 0, TITLE_E | TITLE_H, TITLE(action_get_title_recording_config_directory)},
   {"video_filter", 0, TITLE_E | TITLE_H, TITLE(action_get_title_video_filter)},
   {"kgui_browser_directory", 0, TITLE_E | TITLE_H, TITLE(action_get_title_browser_directory)},
   {"content_database_path", 0, TITLE_E | TITLE_H, TITLE(action_get_title_content_database_directory)},
   {"playlist_directory", 0, TITLE_E | TITLE_H, TITLE(action_get_title_playlist_directory)},
   {"core_assets_directory", 0, TITLE_E | TITLE_H, TITLE(action_get_title_core_assets_directory)},
   {"screenshot_directory", 0, TITLE_E | TITLE_H, TITLE(action_get_title_screenshot_directory)},
   {nullptr, MSG_CONTENT_DIRECTORY_ENTRY, TITLE_E, TITLE(action_get_title_content_directory)},
   {"video_shader_dir", 0, TITLE_E | TITLE_H, TITLE(action_get_title_video_shader_directory)},
   {"video_filter_dir", 0, TITLE_E | TITLE_H, TITLE(action_get_title_video_filter_directory)},
   {"audio_filter_dir", 0, TITLE_E | TITLE_H, TITLE(action_get_title_audio_filter_directory)},
   {"kelora_dir_path", 0, TITLE_E | TITLE_H, TITLE(action_get_title_core_directory)},
   {"kelora_info_path", 0, TITLE_E | TITLE_H, TITLE(action_get_title_core_info_directory)},
   {"kgui_config_directory", 0, TITLE_E | TITLE_H, TITLE(action_get_title_config_directory)},
   {"overlay_directory", 0, TITLE_E | TITLE_H, TITLE(action_get_title_overlay_directory)},
   {"system_directory", 0, TITLE_E | TITLE_H, TITLE(action_get_title_system_directory)},
   {"assets_directory", 0, TITLE_E | TITLE_H, TITLE(action_get_title_assets_directory)},
   {"cache_directory", 0, TITLE_E | TITLE_H, TITLE(action_get_title_extraction_directory)},
   {"joypad_autoconfig_dir", 0, TITLE_E | TITLE_H, TITLE(action_get_title_autoconfig_directory)},
   {"configurations", 0, TITLE_E | TITLE_H, TITLE(action_get_title_configurations)},
   {"select_from_collection", 0, TITLE_E, TITLE(action_get_title_action_generic)},
   {"select_from_collection", 0, TITLE_H, TITLE(action_get_title_collection)},
   {"input_overlay", 0, TITLE_H, TITLE(action_get_title_overlay)},
   {"content_directory", 0, TITLE_H, TITLE(action_get_title_content_directory)},
   {menu_label_cursor_elspa_rating, 0, TITLE_H, TITLE(action_get_title_list_kedb_entry_elspa_rating)},
   {"disk_options", 0, TITLE_H, TITLE(action_get_disk_options_list)},
   {"osk_overlay_directory", 0, TITLE_H, TITLE(action_get_title_onscreen_overlay_keyboard_directory)},
};

enum
{
   // Follows the table by itself when rows are added or removed. It also serves as the "no row"
   // mark in title_row_by_enum, being one past the last valid index, and so has to fit in the
   // uint16_t used there.
   TITLE_ROW_COUNT = sizeof(title_rows) / sizeof(title_rows[0])
};

// The first E row of each label enum, TITLE_ROW_COUNT for none; made once.
static const struct title_row *title_row_by_enum(msg_enum enum_idx)
{
   // Built by the lambda on the first call and constant afterwards, so a lookup by enum costs one
   // array access instead of a walk through title_rows. The language guarantees that concurrent
   // first calls initialise it once.
   static const std::array<uint16_t, MSG_ENUM_COUNT> row_of = [] {
      std::array<uint16_t, MSG_ENUM_COUNT> map;
      // The array starts with indeterminate values. Filling it with the mark first makes each enum
      // that no row claims read as "none"; zero would not do, since 0 is the index of a real row.
      map.fill(TITLE_ROW_COUNT);
      // Runs from the last row down to the first so that earlier rows overwrite later ones. If
      // rows 3 and 7 had the same enum, 7 would be written first and then 3, and the map would
      // keep 3, the same answer as a forward search that stops at the first match. The decrement
      // inside the test lets the unsigned index reach 0 and stop.
      for (uint16_t r = TITLE_ROW_COUNT; r-- > 0;)
      {
         const struct title_row *row = &title_rows[r];
         // An enum given in the row wins over the one looked up from its label. A row with a null
         // label must give its enum, or the lookup would be handed a null pointer.
         msg_enum e = row->enum_idx ? row->enum_idx : msg_label_enum(row->label);
         // Enum 0 means no enum and gets no entry, so title_row_by_enum(0) finds nothing. The
         // upper bound keeps the write inside the map.
         if ((row->stages & TITLE_E) && e && e < MSG_ENUM_COUNT)
            map[e] = r;
      }
      return map;
   }();
   // An enum outside the map is treated like one without a row, so the caller sees a plain NULL in
   // both cases.
   uint16_t r = enum_idx < MSG_ENUM_COUNT ? row_of[enum_idx] : (uint16_t)TITLE_ROW_COUNT;
   return r < TITLE_ROW_COUNT ? &title_rows[r] : NULL;
}

// The first H row whose label hashes to hash; the hashes are those of the
// labels as they stand, computed once.
static const struct title_row *title_row_by_hash(uint32_t hash)
{
   // Runs parallel to title_rows: hashes[r] belongs to row r. Rows without a label get 0 only to
   // keep the indexes aligned; the search below leaves them out by their null label and not by
   // that 0.
   static const std::array<uint32_t, TITLE_ROW_COUNT> hashes = [] {
      std::array<uint32_t, TITLE_ROW_COUNT> h{};
      for (size_t r = 0; r < TITLE_ROW_COUNT; r++)
         h[r] = title_rows[r].label ? msg_hash_djb2(title_rows[r].label) : 0;
      return h;
   }();
   // Goes forward through the table, so the first matching row wins here too. The argument has to
   // come from the same function, msg_hash_djb2, applied to the whole label; equality of the two
   // 32-bit values is the only test made, with no comparison of the texts.
   for (size_t r = 0; r < TITLE_ROW_COUNT; r++)
      if ((title_rows[r].stages & TITLE_H) && title_rows[r].label && hashes[r] == hash)
         return &title_rows[r];
   return NULL;
}

// Finds the first T row whose text equals the whole label, which must not be null. This stage runs
// before the enum and the hash, so a T row decides the title even if the entry's enum points to
// another row.
static const struct title_row *title_row_by_text(const char *label)
{
   for (const struct title_row &row : title_rows)
      // A row named by enum alone compares with that enum's text ("null"
      // where the catalogue has none).
      if ((row.stages & TITLE_T) && !strcmp(label, row.label ? row.label : msg_text_get(row.enum_idx)))
         return &row;
   return NULL;
}

// Turns a lookup result into a binding. A null row gives -1 and leaves the callback bound so far
// in place, which lets the lookups be chained: the caller passes their answers straight in and
// moves on when it gets -1.
static int title_bind(struct menu_entry_callbacks *cbs, const struct title_row *row)
{
   if (!row)
      return -1;
   MENU_CBS_BIND(cbs, get_title, row->title, row->ident);
   return 0;
}

// Tries the setting's group, then the label's text, then either its enum or its hash, and stops at
// the first that binds. It answers -1 with the binding unchanged when none fits.
static int menu_bind_title_by_label(struct menu_entry_callbacks *cbs, const char *label, uint32_t label_hash)
{
   const struct setting_record *setting = cbs->setting;
   // The tests go from cheap to costly and guard each other: the setting may be null, and so may
   // its parent group, which strcmp must not see. The parent is recognised by its text, so it has
   // to equal what the catalogue returns for MSG_MAIN_MENU at this moment.
   if (setting && setting->type == SETTING_GROUP && setting->parent_group &&
       !strcmp(setting->parent_group, msg_text_get(MSG_MAIN_MENU)))
   {
      MENU_CBS_BIND(cbs, get_title, action_get_title_group_settings, "action_get_title_group_settings");
      return 0;
   }
   if (title_bind(cbs, title_row_by_text(label)) == 0)
      return 0;
   // The enum and the hash are alternatives, not successive tries: an entry with an enum that has
   // no E row is not looked up by its hash. This is why some labels have two rows. An entry
   // "sideload_core" carrying that label's enum gets action_get_sideload_core_list, while one with
   // enum 0 and the same label's hash gets action_get_core_list.
   return title_bind(cbs, cbs->enum_idx ? title_row_by_enum(cbs->enum_idx) : title_row_by_hash(label_hash));
}

// Returns 0 when a rule chose the title and -1 when only the default is left; a callback is bound
// either way. The label must not be null, because the later steps compare and search it directly,
// and label_hash has to be the hash of that same label.
int menu_bind_title(struct menu_entry_callbacks *cbs, const char *label, unsigned type, uint32_t label_hash)
{
   // Bound before any test, so that each path through the function, including the final -1, leaves
   // a working callback. Every later match simply binds over it.
   MENU_CBS_BIND(cbs, get_title, action_get_title_default, "action_get_title_default");
   // Entries with the enum of "playlist_entry" skip the whole by-label binder, including its group
   // and text stages, and are decided by the type and the labels below. For other entries a match
   // there ends the search, so the type is looked at only when the label named no title.
   if (cbs->enum_idx != msg_label_enum("playlist_entry") && menu_bind_title_by_label(cbs, label, label_hash) == 0)
      return 0;

   // These types win over the labels listed further down: an entry with one of them returns here,
   // whatever its label says. Any other type goes on to those labels.
   switch (type)
   {
      case 102:
         MENU_CBS_BIND(cbs, get_title, action_get_title_menu, "action_get_title_menu");
         return 0;
      // The type only selects the callback; the words shown still come from the entry's own label,
      // with blanks for underscores.
      case 133:
         MENU_CBS_BIND(cbs, get_title, action_get_title_action_generic, "action_get_title_action_generic");
         return 0;
      case 722:
      case 723:
         MENU_CBS_BIND(cbs, get_title, action_get_title_input_settings, "action_get_title_input_settings");
         return 0;
      default:
         break;
   }

   // Labels tried only after the type. Their stages are 0 because the loop below looks at nothing
   // but the label, and for the same reason each row here needs a label that is not null. The
   // pointers and names go through title_bind just as those of title_rows do.
   static const struct title_row by_label[] = {
      {"deferred_mixer_stream_settings_list", 0, 0, TITLE(action_get_title_mixer_stream_actions)},
      {"deferred_dropdown_box_list", 0, 0, TITLE(action_get_title_dropdown_item)},
      {"deferred_dropdown_box_list_special", 0, 0, TITLE(action_get_title_dropdown_item)},
      {"deferred_dropdown_box_list_resolution", 0, 0, TITLE(action_get_title_dropdown_item)},
      {"deferred_rpl_entry_actions", 0, 0, TITLE(action_get_quick_menu_views_settings_list)},
      {"deferred_playlist_list", 0, 0, TITLE(action_get_title_deferred_playlist_list)},
   };
   // Compares whole labels, so "deferred_dropdown_box_list" does not swallow its longer variants
   // and each of those needs a row of its own. title_bind gets a real row here and so returns 0.
   for (const struct title_row &row : by_label)
      if (!strcmp(label, row.label))
         return title_bind(cbs, &row);
   // A search inside the label and not a comparison, since here other text may stand before or
   // after the marker: "deferred_kedb_entry_detail|x" matches as well. It comes last, after the
   // exact labels have had their chance. The title then names the database taken from the level's
   // path.
   if (strstr(label, "deferred_kedb_entry_detail"))
   {
      MENU_CBS_BIND(cbs, get_title, action_get_title_list_kedb_entry_database_info,
                    "action_get_title_list_kedb_entry_database_info");
      return 0;
   }
   // Tells the caller that no rule applied; the default bound at the top stays in force.
   return -1;
}
