#ifndef VANTORO_PATHS_H
#define VANTORO_PATHS_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

// The run-wide paths (core, configuration files, content and its base
// name), the save directories, and the names derived from the content:
// save file, save state, cheat file and soft-patch paths.

enum frontend_path_kind
{
   FRONTEND_PATH_NONE = 0,
   FRONTEND_PATH_CORE = 1,         // the core library
   FRONTEND_PATH_CONTENT_NAME = 2, // set only: sets FRONTEND_PATH_CONTENT and derives the names
   FRONTEND_PATH_CONFIG = 3,       // the main configuration file
   FRONTEND_PATH_CONTENT = 4,
   FRONTEND_PATH_CONFIG_APPEND = 5, // "--appendconfig" files
   FRONTEND_PATH_CORE_OPTIONS = 6,
   FRONTEND_PATH_SPARE = 7,    // kept, read by nothing
   FRONTEND_PATH_BASENAME = 8, // directory and name of the content, no extension
   FRONTEND_PATH_SUBSYSTEM = 9
};

enum
{
   FRONTEND_NAME_MAX = 8192,
   FRONTEND_DIR_MAX = 4096
};

// The save and state folders as configured and as in use for the current
// content, and the system folder.
struct frontend_dirs
{
   char savefile[FRONTEND_DIR_MAX];  // "savefile_directory", "-s" with a folder
   char savestate[FRONTEND_DIR_MAX]; // "savestate_directory", "-S" with a folder
   char current_savefile[FRONTEND_DIR_MAX];
   char current_savestate[FRONTEND_DIR_MAX];
   char system[FRONTEND_DIR_MAX];
};

struct frontend_dirs *frontend_dirs_ptr(void);

// The folders by kind, for the callers that pick one by number; the
// kind's index (from 0) is the kind less one.
enum frontend_dir_kind
{
   FRONTEND_DIR_NONE = 0,
   FRONTEND_DIR_SAVEFILE = 1,
   FRONTEND_DIR_SAVESTATE = 2,
   FRONTEND_DIR_CURRENT_SAVEFILE = 3,
   FRONTEND_DIR_CURRENT_SAVESTATE = 4,
   FRONTEND_DIR_SYSTEM = 5
};

// The names derived from the content, and a few run-wide values beside
// them. Zeroed by runloop_global_free.
struct runloop_global
{
   struct
   {
      char savefile[FRONTEND_NAME_MAX];
      char savestate[FRONTEND_NAME_MAX];
      char cheatfile[FRONTEND_NAME_MAX];
      char ups[FRONTEND_NAME_MAX];
      char bps[FRONTEND_NAME_MAX];
      char ips[FRONTEND_NAME_MAX];
      char label[FRONTEND_NAME_MAX]; // the playlist label of the next load
   } name;
   struct
   {
      char *output_text; // owned
      char path[FRONTEND_NAME_MAX];
      char config[FRONTEND_NAME_MAX];
      char output_dir[FRONTEND_NAME_MAX]; // "recording_output_directory"
      char config_dir[FRONTEND_NAME_MAX]; // "recording_config_directory"
   } record;
   struct
   {
      unsigned gamma_correction;
      bool flicker_filter_enable;
      bool soft_filter_enable;
      unsigned current_resolution_id;
   } console;
   // How long the current menu action has been held (microseconds), which
   // speeds up value steps; a re-press within 0.2 s keeps the pace.
   struct
   {
      int64_t action_start_time;
      int64_t noop_press_time;
      int64_t noop_start_time;
      int64_t prev_start_time;
      int64_t action_press_time;
      int prev_action;
   } menu_press_timing;
};

struct runloop_global *runloop_global_ptr(void);

// The buffer of the kind; NULL for kind 2 and unknown kinds, and for
// kinds 3, 5 and 6 while empty.
const char *frontend_path_get(enum frontend_path_kind kind);
// By index from 0: core, NULL, configuration, content, appended
// configurations, core options, spare, base name; others the subsystem.
const char *frontend_path_get_by_index(unsigned index);
// Copies at most 4095 characters (the base name 8191); kind 2 sets the
// content and derives the names. Always true.
bool frontend_path_set(enum frontend_path_kind kind, const char *text);
// Kind 2 and unknown kinds answer false.
bool frontend_path_is_empty(enum frontend_path_kind kind);
void frontend_path_clear(enum frontend_path_kind kind);

// The five folders by index 0..4 or by kind 1..5; NULL outside. Each
// holds FRONTEND_DIR_MAX bytes.
char *frontend_dir_get(unsigned index);
char *frontend_dir_get_by_kind(enum frontend_dir_kind kind);
void frontend_dir_set(const char *text, unsigned index);
size_t frontend_dir_get_size(unsigned index);

// Content name changes. Names taken from an archive member use only the
// member's last path component, so "pack.zip#../../x.sfc" names its saves
// "x" inside the save folders.
void frontend_path_set_content_names(const char *path);
void frontend_path_set_base_name(const char *path);
void frontend_path_set_subsystem_contents(const char *const *paths, size_t count);
// Chooses the save directories in use and redirects the names into them.
void frontend_path_init_savefile(void);
// False when no subsystem name is set.
bool frontend_path_init_subsystem(void);
// Rebuilds the save file list, the movie base name and the patch paths.
void frontend_path_fill_names(void);

// (path, memory id) pairs read by save RAM: 0 save RAM, 1 real-time clock,
// or a subsystem memory id in attr.i.
struct string_list *frontend_savefile_list(void);
struct string_list *frontend_subsystem_fullpaths(void);
// Frees both lists (content and core teardown).
void frontend_path_free_lists(void);

// The movie base name (4096 bytes): a copy of the save file name.
char *frontend_movie_base_name(void);

enum path_media_type
{
   PATH_MEDIA_NONE = 0,
   PATH_MEDIA_STREAM = 1,
   PATH_MEDIA_MUSIC = 2,
   PATH_MEDIA_IMAGE = 3
};
enum path_media_type path_is_media_type(const char *path);

// The menu's configuration folder ("kgui_config_directory"), else the
// main configuration file's; out stays as it was when neither is known.
void frontend_path_config_dir(char *out, size_t size);

// root / core library name / content name ".opt", root the configuration
// folder; false without a core library name or content. create makes the
// core's folder when missing.
bool core_options_game_path(char *out, size_t size, bool create);

// The run-time shader preset overrides "video_shader" while not empty.
// Paths of 255 characters or more do not fit and are refused (logged),
// leaving the preset empty.
void runloop_set_shader_preset(const char *path);
const char *runloop_get_shader_preset(void);

#endif
