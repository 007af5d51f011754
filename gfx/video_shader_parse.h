#ifndef GFX_VIDEO_SHADER_PARSE_H
#define GFX_VIDEO_SHADER_PARSE_H

#include <stdbool.h>

#include "gfx/video_driver.h"

// The shader kind a file name or extension ("slangp", ".cg", "a/b.glslp")
// denotes for the running video driver: what that driver can compile, else
// VIDEO_SHADER_NONE. is_preset (may be NULL) tells a preset extension
// whatever the answer.
enum video_shader_kind video_shader_parse_type(const char *path, bool *is_preset);

#endif
