#ifndef VANTORO_CONFIG_OVERRIDES_H
#define VANTORO_CONFIG_OVERRIDES_H

#include <stdbool.h>
#include <stddef.h>

#include "kelora-common/file/file_path.h"

// Per-core, per-content-folder and per-game files that adjust the run
// without touching the main configuration: overrides (".cfg" in the
// configuration folder), input remaps (".rmp" in "input_remapping_directory")
// and shader presets (in "video_shader_dir"/presets), each in a folder
// named after the core, as <core>.<ext>, <content folder>.<ext> and
// <game>.<ext>.

// The override files found are stacked on the main file (game over
// content folder over core) and the configuration is loaded again; true
// when at least one was found and the reload succeeded.
bool config_load_override(void);
// Loads the main configuration file (with the appended files) again into
// the settings. The command line's save-folder marks are lifted for the
// load, so that override files may set those folders, and get back their
// earlier values after it.
bool config_reload_main_file(void);
// While overrides are active: the settings get back what they held before
// the overrides were loaded, the main file alone is loaded again and the
// overrides are no longer active. True.
bool config_unload_override(void);

// The first preset of the game, the content folder and the core, of a
// kind the configured video driver runs, becomes the run's preset.
bool config_load_shader_preset(void);

enum config_override_scope
{
   CONFIG_OVERRIDE_CORE = 1,
   CONFIG_OVERRIDE_CONTENT_DIR = 2,
   CONFIG_OVERRIDE_GAME = 3
};
// Writes the settings that differ from the main configuration file into
// the override file of the scope; false for another scope, without a
// core or game, or when the file cannot be written.
bool config_save_overrides(enum config_override_scope scope);

// Whether the configured video driver runs presets of a kind:
// PATH_FIXED_EXT_CGP, _GLSLP or _SLANGP.
bool config_video_driver_supports_preset(int preset_kind);

// The names the lookups use: the running core's library name, the game
// (the content's base name; for an archive member, its last component)
// and the content's folder. Empty when unknown.
void config_override_names(char *core, char *game, char *content_dir, size_t size);

enum config_scope_index
{
   SCOPE_CORE,
   SCOPE_CONTENT_DIR,
   SCOPE_GAME,
   SCOPE_COUNT
};

// The three files of one kind under dir: dir/core/<core|folder|game><ext>.
struct config_scope_paths
{
   char core[PATH_MAX_LENGTH];
   char game[PATH_MAX_LENGTH];
   char content_dir[PATH_MAX_LENGTH];
   char path[SCOPE_COUNT][PATH_MAX_LENGTH];
};

// The names of the running core and content into p and its three paths
// for ext under dir; false without a core or game name.
bool config_scope_paths_make(struct config_scope_paths *p, const char *dir, const char *ext);
// The three paths again, for another ext.
void config_scope_paths_ext(struct config_scope_paths *p, const char *dir, const char *ext);

#endif
