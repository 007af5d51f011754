#ifndef MENU_MENU_SHADER_H
#define MENU_MENU_SHADER_H

#include <stdbool.h>

#include "gfx/video_driver.h"

struct video_shader;

// The menu's working copy of the shader preset in force, which the shader
// menus edit in place; NULL while there is none.
struct video_shader *menu_shader_get(void);

// Makes a fresh working copy of the preset in force (the run's preset,
// else "video_shader"): a preset is read with its parameters, a single
// slang or HLSL source becomes one pass; with none in force the default
// menu presets of the shader folder are tried. False when no preset is in
// force (the copy stays empty) or memory runs out (no copy).
bool menu_shader_setup(void);
// Frees the working copy (menu teardown).
void menu_shader_free(void);

// Hands the preset at path (NULL: no shader) to the video driver and keeps
// "video_shader" and "video_shader_enable" in step with what it took; then
// reads the preset into shader. False when the driver refused it or the
// preset could not be loaded into shader (shader or path NULL).
bool menu_shader_apply_preset(struct video_shader *shader, enum video_shader_kind kind, const char *path);

// Writes the working copy as a preset. name (may be NULL) is the file's
// name, given its preset extension unless it has one; without a name only a
// slang or HLSL copy gets one, from the configuration file's. full_path:
// name is the whole target; else the first of "video_shader_dir",
// "kgui_config_directory" and the configuration file's folder that takes
// it. apply: the written preset then goes to the video driver. False when
// there is no copy, its passes mix languages, or no target took it.
bool menu_shader_write_preset(const char *name, bool apply, bool full_path);

// The one language of the copy's passes (Cg, GLSL or slang, by their
// extensions); VIDEO_SHADER_NONE for NULL, none, or a mix.
enum video_shader_kind menu_shader_common_type(const struct video_shader *shader);

// The preset extension (".cgp", ".glslp", ".slangp") of a kind, or NULL.
const char *menu_shader_preset_extension(enum video_shader_kind kind);

#endif
