#ifndef MENU_MENU_SHADER_H
#define MENU_MENU_SHADER_H

#include <stdbool.h>

#include "gfx/video_driver.h"

struct video_shader;

// The menu's working copy of the shader preset in force; NULL while there
// is none.
struct video_shader *menu_shader_get(void);

// Hands the preset at path (NULL: no shader) to the video driver and keeps
// "video_shader" and "video_shader_enable" in step with what it took; then
// reads the preset into shader. False when the driver refused it or the
// preset could not be read into shader (shader or path NULL).
bool menu_shader_apply_preset(struct video_shader *shader, enum video_shader_kind kind, const char *path);

#endif
