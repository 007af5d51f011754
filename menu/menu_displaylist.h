#ifndef MENU_MENU_DISPLAYLIST_H
#define MENU_MENU_DISPLAYLIST_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "messages/msg_hash.h"

// Every list the menu shows is built here: a caller zeroes a request, sets
// what it needs, calls displaylist_fill with a list number and, after true,
// displaylist_finish.

struct file_list;
struct menu_handle;
struct setting_record;

// One build, owned by its caller. The texts are allocated (strdup): a list
// that replaces one frees the old text; the caller frees what is left with
// displaylist_request_free_texts.
struct displaylist_request
{
   msg_enum enum_idx; // the label enum of the level being built
   bool sort;
   bool refresh_indices;
   bool set_entries_refresh;
   bool push; // complete: the finish step hands it to the driver
   bool empty_playlist_entry;
   bool reset_selection;
   bool builtin_cores;
   bool core_updater_entries;
   bool nav_clear;
   uint32_t count; // playlist entries appended
   char *path;
   char *path_b;
   char *path_c;
   char *exts; // "|"-separated extension filter of file lists
   char *label;
   uint32_t type;
   uint32_t type_default;
   uint32_t selection; // the dir index of placeholder rows
   struct file_list *list;
   struct file_list *menu_list;
   struct setting_record *setting;
};

// Frees path, path_b, path_c, exts and label and clears them.
void displaylist_request_free_texts(struct displaylist_request *info);

enum displaylist_type
{
   DL_NONE = 0,
   DL_DROPDOWN = 1,
   DL_DROPDOWN_SPECIAL = 2,
   DL_DROPDOWN_RESOLUTION = 3,
   DL_SINGLE_ENTRY = 4,
   DL_HELP = 5,
   DL_HELP_SCREEN_LIST = 6,
   DL_MAIN_MENU = 7,
   DL_GENERIC = 8,
   DL_SETTINGS_ALL = 9,
   DL_HORIZONTAL = 10,
   DL_PLAYLIST_ENTRY_ACTIONS = 11,
   DL_HISTORY = 12,
   DL_FAVORITES = 13,
   DL_PLAYLIST = 14,
   DL_VIDEO_HISTORY = 15,
   DL_MUSIC_HISTORY = 16,
   DL_IMAGES_HISTORY = 17,
   DL_MUSIC_ACTIONS = 18,
   DL_DATABASE_PLAYLIST = 19,
   DL_FILE_BROWSER = 20,
   DL_GENERIC_FILE_SELECT = 21,
   DL_GENERIC_SCAN_DIRECTORY = 22,
   DL_GENERIC_DIRECTORY = 23,
   DL_GENERIC_CORES_DIRECTORY = 24,
   DL_GENERIC_DOWNLOADS = 25,
   DL_GENERIC_PLAYLISTS = 26,
   DL_CORES = 27,
   DL_CORES_DETECTED = 28,
   DL_CORES_SUPPORTED = 29,
   DL_CORES_UPDATER = 30,
   DL_THUMBNAILS_UPDATER = 31,
   DL_OSTREL_UPDATER = 32,
   DL_FILE_BROWSER_DETECT_CORE = 33,
   DL_CORE_OPTIONS = 34,
   DL_CORE_INFO = 35,
   DL_PERFCOUNTERS_CORE = 36,
   DL_PERFCOUNTERS_FRONTEND = 37,
   DL_SHADER_PASS = 38,
   DL_SHADER_PRESET = 39,
   DL_DATABASES = 40,
   DL_DATABASE_CURSORS = 41,
   DL_PLAYLIST_COLLECTIONS = 42,
   DL_PLAYLIST_COLLECTIONS_HORIZONTAL = 43,
   DL_DATABASE_QUERY = 44,
   DL_DATABASE_ENTRY = 45,
   DL_AUDIO_FILTERS = 46,
   DL_VIDEO_FILTERS = 47,
   DL_CHEAT_FILES = 48,
   DL_REMAP_FILES = 49,
   DL_RECORD_CONFIG_FILES = 50,
   DL_STREAM_CONFIG_FILES = 51,
   DL_KGUI_THEME_PRESETS = 52,
   DL_CONFIG_FILES = 53,
   DL_CONTENT_HISTORY_FILES = 54,
   DL_IMAGES = 55,
   DL_FONTS = 56,
   DL_OVERLAYS = 57,
   DL_SHADER_PARAMETERS = 58,
   DL_SHADER_PRESET_PARAMETERS = 59,
   DL_NETWORK_INFO = 60,
   DL_SYSTEM_INFO = 61,
   DL_ACHIEVEMENTS = 62,
   DL_USER_BINDS = 63,
   DL_ACCOUNTS = 64,
   DL_MIXER_STREAM_ACTIONS = 65,
   DL_DRIVER_SETTINGS = 66,
   DL_CRT_SWITCHRES_SETTINGS = 67,
   DL_VIDEO_SETTINGS = 68,
   DL_CONFIGURATION_SETTINGS = 69,
   DL_SAVING_SETTINGS = 70,
   DL_LOGGING_SETTINGS = 71,
   DL_FRAME_THROTTLE_SETTINGS = 72,
   DL_REWIND_SETTINGS = 73,
   DL_CHEAT_DETAILS = 74,
   DL_CHEAT_SEARCH = 75,
   DL_AUDIO_SETTINGS = 76,
   DL_AUDIO_MIXER_SETTINGS = 77,
   DL_CORE_SETTINGS = 78,
   DL_INPUT_SETTINGS = 79,
   DL_LATENCY_SETTINGS = 80,
   DL_INPUT_HOTKEY_BINDS = 81,
   DL_OVERLAY_SETTINGS = 82,
   DL_ONSCREEN_DISPLAY_SETTINGS = 83,
   DL_NOTIFICATIONS_SETTINGS = 84,
   DL_FILE_BROWSER_SETTINGS = 85,
   DL_MENU_VIEWS_SETTINGS = 86,
   DL_QUICK_MENU_VIEWS_SETTINGS = 87,
   DL_MENU_SETTINGS = 88,
   DL_USER_INTERFACE_SETTINGS = 89,
   DL_POWER_MANAGEMENT_SETTINGS = 90,
   DL_MENU_SOUNDS = 91,
   DL_ACHIEVEMENTS_SETTINGS = 92,
   DL_UPDATER_SETTINGS = 93,
   DL_WIFI_SETTINGS = 94,
   DL_NETWORK_SETTINGS = 95,
   DL_NONE_96 = 96,
   DL_OSTREL_SERVICES = 97,
   DL_USER_SETTINGS = 98,
   DL_DIRECTORY_SETTINGS = 99,
   DL_PRIVACY_SETTINGS = 100,
   DL_MIDI_SETTINGS = 101,
   DL_RECORDING_SETTINGS = 102,
   DL_PLAYLIST_SETTINGS = 103,
   DL_ACCOUNTS_ACHIEVEMENTS = 104,
   DL_ACCOUNTS_YOUTUBE = 105,
   DL_ACCOUNTS_TWITCH = 106,
   DL_BROWSE_URL = 107,
   DL_BROWSE_URL_START = 108,
   DL_LOAD_CONTENT = 109,
   DL_LOAD_CONTENT_SPECIAL = 110,
   DL_INFORMATION = 111,
   DL_QUICK_MENU = 112,
   DL_ONLINE_UPDATER = 113,
   DL_CHEATS = 114,
   DL_INPUT_REMAPPING = 115,
   DL_MANAGEMENT = 116,
   DL_DISK_OPTIONS = 117,
   DL_SHADER_OPTIONS = 118,
   DL_OVERRIDE_OPTIONS = 119,
   DL_NETPLAY_SUBLIST = 120,
   DL_ADD_CONTENT = 121,
   DL_CONFIGURATIONS = 122,
   DL_ADD_TAB = 123,
   DL_NETPLAY_ROOMS = 124,
   DL_ARCHIVE_ACTION = 125,
   DL_ARCHIVE_ACTION_DETECT_CORE = 126,
   DL_CORE_CONTENT = 127,
   DL_CORE_CONTENT_DIRS = 128,
   DL_CORE_CONTENT_DIRS_SUBDIR = 129,
   DL_GENERIC_KEEP_SELECTION = 130,
   DL_LAST = 130
};

// Builds list type into info->list: the menu driver's list_push first (0:
// the driver built it), then the list's own case. False without a menu
// handle or when the list records a failure.
bool displaylist_fill(enum displaylist_type type, struct displaylist_request *info);
// The flags of the request applied, in order; true.
bool displaylist_finish(struct displaylist_request *info);
// The list of a horizontal-menu tab; false for any other label.
bool displaylist_push_by_label(struct displaylist_request *info, const char *label);

// The entry the core lists leave for the top of the next finished list
// (its alt label the display text); an empty display text means none.
struct displaylist_pending_entry
{
   char path[4096];
   char label[4096];
   msg_enum enum_idx;
   char display[4096];
};
struct displaylist_pending_entry *displaylist_pending_first_entry(void);

// The playlist files of the request's folder (the drives without one):
// full paths with the collections list's shortcuts, or names alone for a
// driver's row of categories (horizontal). 0.
int displaylist_playlist_collections(struct displaylist_request *info, bool horizontal);

// --- Playlists ------------------------------------------------------------

struct playlist;

// The history, favorites, media, playlist, collection, tab and entry
// action lists (10 to 17 and 19): true when type is one of them and was
// built; *result receives what the list records.
bool displaylist_playlists_fill(enum displaylist_type type, struct displaylist_request *info, int *result);
// One row per entry of playlist, labelled label; history rows show the
// entry's name and core, the others its raw label. An empty playlist only
// asks for the empty-playlist row. 0.
int displaylist_parse_playlist(struct displaylist_request *info, struct playlist *playlist, const char *label,
                               bool history);
// The playlist of path (at most 99,999 entries) in place of the cached
// one, its file remembered in the handle (menu may be NULL); NULL, with no
// playlist cached, when it cannot be had.
struct playlist *displaylist_load_cached_playlist(struct menu_handle *menu, const char *path);
// The playlist of path, cached, its entries sorted by content path when
// sort is set, parsed as a history. 0.
int displaylist_parse_playlist_file(struct menu_handle *menu, struct displaylist_request *info, const char *label,
                                    const char *path, bool sort);
// One row per playlist file of "playlist_directory", each file's name
// joined to "playlist_names" with its core ("DETECT" without one) in
// "playlist_cores".
void displaylist_playlist_associations(struct displaylist_request *info);

// --- Settings as entries --------------------------------------------------

// Which records of a run become entries.
enum settings_parse_kind
{
   SETTINGS_PARSE_GROUP = 1,      // up to the first group end; markers skipped
   SETTINGS_PARSE_ALL_GROUPS = 2, // to the terminator; group starts only
   SETTINGS_PARSE_ACTION = 4,
   SETTINGS_PARSE_INT = 8,
   SETTINGS_PARSE_UINT = 16,
   SETTINGS_PARSE_BOOL = 32,
   SETTINGS_PARSE_FLOAT = 64,
   SETTINGS_PARSE_BIND = 128,
   SETTINGS_PARSE_GROUP_HEADERS = 256,
   SETTINGS_PARSE_STRING = 512,
   SETTINGS_PARSE_PATH = 1024,
   SETTINGS_PARSE_STRING_OPTIONS = 2048,
   SETTINGS_PARSE_HEX = 4096,
   SETTINGS_PARSE_DIR = 8192,
   SETTINGS_PARSE_EVERYTHING = 16384,
   SETTINGS_PARSE_SIZE = 32768
};

// Appends an entry per record of the run that kind selects, each with
// enum_idx as its label enum; advanced records (by the first record's
// flags) only while advanced settings are shown. 0 when one was added;
// else -1, after "No settings found." when add_empty is set.
int displaylist_add_setting_entries(struct menu_handle *menu, struct displaylist_request *info,
                                    enum settings_parse_kind kind, bool add_empty, struct setting_record *setting,
                                    msg_enum enum_idx);
// The binds of one user: the run's entries added by label, numbered from
// type while it lies in the user-bind range. -1 without a setting, else 0.
int displaylist_parse_settings_group(struct menu_handle *menu, struct displaylist_request *info,
                                     enum settings_parse_kind kind, bool add_empty, unsigned type,
                                     struct setting_record *setting);

struct displaylist_setting_request
{
   msg_enum enum_idx;
   enum settings_parse_kind kind;
   bool add_empty;
   struct displaylist_request *info;
};
// The setting of enum_idx as entries; true when that did not fail.
bool displaylist_add_setting_by_enum(const struct displaylist_setting_request *request);

// The settings lists (numbers 9 and 63 to 106): true when type is one of
// them and was built; *result receives what the list records.
bool displaylist_settings_fill(enum displaylist_type type, struct displaylist_request *info, int *result);

// The lists that show files (numbers 20, 33, 38 to 41 and 46 to 57): true
// when type is one of them and was built.
bool displaylist_files_fill(enum displaylist_type type, struct displaylist_request *info);

// The lists of core files (numbers 27 to 29): true when type is one of
// them and was built.
bool displaylist_cores_fill(enum displaylist_type type, struct displaylist_request *info);
// The core files of info->path as rows shown by their display names, the
// drives for an empty path; the number of rows, or 1 when the drives were
// listed or the folder could not be read.
int displaylist_parse_core_files(struct menu_handle *menu, struct displaylist_request *info);
// True once after a list of the cores of a playlist entry was built: the
// entry's actions then open with the selection on top.
bool displaylist_take_entry_actions_reset(void);

// The lists of a downloaded index listing (numbers 30 to 32 and 127 to
// 129): true when type is one of them; *result is -1 when one could not
// be built.
bool displaylist_downloads_fill(enum displaylist_type type, struct displaylist_request *info, int *result);

// --- The fixed menus ------------------------------------------------------

// The main, quick, information, updater, configurations, add- and
// load-content, help, disk, overrides, netplay, archive and URL lists:
// true when type is one of them and was built; *push_only tells that it
// ends with push alone, else with push and the scroll indices.
bool displaylist_menus_fill(enum displaylist_type type, struct displaylist_request *info, bool *push_only);
// The quick menu of the running content into the request's list.
void displaylist_quick_menu(struct displaylist_request *info);
// A row with the text of text_enum, the identifier of label as its label
// and label as its label enum.
void displaylist_add_row(struct displaylist_request *info, msg_enum label, msg_enum text_enum, unsigned type);

// --- Option and value lists -----------------------------------------------

struct task_record;

// The drop-downs, display modes, core options, shader, shader parameter,
// cheat and controls menus, music and mixer stream actions, the mixer
// streams and the wireless networks (lists 1 to 3, 18, 34, 58, 59, 65, 77,
// 94, 114, 115 and 118), each built into an emptied list: true when type is
// one of them; *push_only tells that it ends with push alone.
bool displaylist_options_fill(enum displaylist_type type, struct displaylist_request *info, bool *push_only);
// The wifi scan's completion: the names found (task_data, freed here)
// replace the rows while the wireless network list is shown.
void menu_wifi_networks_refresh(struct task_record *task, void *task_data, void *user_data, const char *error);

// --- Database lists -------------------------------------------------------

// The database query (44) and record (45) lists: true when type is one of
// them; *result is -1 when the list could not be built.
bool displaylist_database_fill(enum displaylist_type type, struct displaylist_request *info, int *result);
// One row per named record of the database at path that query (NULL:
// every record) accepts. 0; -1 when the database gives no list.
int displaylist_parse_database_query(struct file_list *list, const char *path, const char *query);
// The rows of every record named info->path_b in the database info->path;
// the database's playlist entry of the record becomes the handle's
// selected one. 0; -1 when the database gives no list or memory runs out.
int displaylist_parse_database_entry(struct menu_handle *menu, struct displaylist_request *info);
// A detail row "title: value" labelled "label|value|database". 0; -1 when
// memory runs out.
int displaylist_add_database_text_row(msg_enum enum_idx, const char *title, const char *label, const char *value,
                                      const char *database, struct file_list *list);
// The same for a number, shown "title : value".
int displaylist_add_database_number_row(msg_enum enum_idx, const char *title, const char *label, uint32_t value,
                                        const char *database, struct file_list *list);

// --- Information lists ----------------------------------------------------

struct core_info;
struct frontend_driver;
struct perf_counter;

// The entry types (and label enums) of counter i are base + i.
#define DISPLAYLIST_PERF_CORE_BASE     726
#define DISPLAYLIST_PERF_FRONTEND_BASE 790

// The system, core, network, counter and achievements lists (61, 35, 60,
// 36, 37 and 62): true when type is one of them and was built; *push_only
// tells that it ends with push alone.
bool displaylist_info_fill(enum displaylist_type type, struct displaylist_request *info, bool *push_only);
// The system information lines, with what frontend (NULL: none) says.
void displaylist_system_info(struct displaylist_request *info, const struct frontend_driver *frontend);
// The lines of record (NULL: none known).
void displaylist_core_info(struct displaylist_request *info, const struct core_info *record);
// One line per named counter of the array (count entries, any NULL).
void displaylist_perf_counters(struct displaylist_request *info, struct perf_counter **counters, unsigned count,
                               unsigned base);

#endif
