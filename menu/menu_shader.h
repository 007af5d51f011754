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

#endif
