#ifndef CONFIG_CONFIGURATION_DEFAULTS_H
#define CONFIG_CONFIGURATION_DEFAULTS_H

#include <stdbool.h>

#include "kelora-common/file/file_path.h"

// What the platform driver knows about its defaults before the
// configuration gets its built-in state: the directory layout and a few
// device values, and the platform's operations that a loaded
// configuration switches. The platform fills the record (frontend/) and
// hands it to config_set_defaults, which keeps it for the loads and the
// settings list that follow. Entries left empty mean "nothing on this
// platform".

enum default_directory
{
   DEFAULT_DIR_WALLPAPERS = 0,
   DEFAULT_DIR_THUMBNAILS,
   DEFAULT_DIR_REMAP,
   DEFAULT_DIR_CACHE,
   DEFAULT_DIR_ASSETS,
   DEFAULT_DIR_CORE_ASSETS, // downloads
   DEFAULT_DIR_PLAYLIST,
   DEFAULT_DIR_CORE,
   DEFAULT_DIR_AUDIO_FILTER,
   DEFAULT_DIR_VIDEO_FILTER,
   DEFAULT_DIR_SHADER,
   DEFAULT_DIR_CORE_UPDATER_URL, // a URL, not a directory
   DEFAULT_DIR_CORE_PATH,        // a core file, not a directory
   DEFAULT_DIR_DATABASE,
   DEFAULT_DIR_CURSOR,
   DEFAULT_DIR_CHEATS,
   DEFAULT_DIR_CORE_INFO,
   DEFAULT_DIR_OVERLAY,
   DEFAULT_DIR_MENU_CONFIG,
   DEFAULT_DIR_MENU_CONTENT, // where the menu's file browser starts
   DEFAULT_DIR_AUTOCONFIG,
   DEFAULT_DIR_SAVESTATE,
   DEFAULT_DIR_SRAM,
   DEFAULT_DIR_SYSTEM,
   DEFAULT_DIR_SCREENSHOT,
   DEFAULT_DIR_RESAMPLER,
   DEFAULT_DIR_CONTENT_HISTORY,
   DEFAULT_DIR_CONFIG_FILE, // the main configuration file, not a directory
   DEFAULT_DIR_RECORD_OUTPUT,
   DEFAULT_DIR_RECORD_CONFIG,
   DEFAULT_DIR_COUNT
};

struct frontend_defaults
{
   // A leading ":" stands for the program's directory.
   char dirs[DEFAULT_DIR_COUNT][PATH_MAX_LENGTH];
   char menu_driver[32]; // empty: no platform preference
   bool overlay_set;     // overlay_enable holds the platform's choice
   bool overlay_enable;
   float video_refresh_rate; // 0: none
   unsigned out_latency;     // audio output latency in ms; 0: not yet known
   bool video_threaded;
   char audio_device[255]; // empty: none
   bool menu_materialui_color_theme_set;
   unsigned menu_materialui_color_theme;
   // "log_verbosity" attaches or detaches a console for the log;
   // "sustained_performance_mode" goes to the platform.
   void (*attach_console)(void);
   void (*detach_console)(void);
   void (*set_performance_mode)(bool on);
};

// The record config_set_defaults was last handed; NULL before.
const struct frontend_defaults *config_platform_defaults(void);

#endif
