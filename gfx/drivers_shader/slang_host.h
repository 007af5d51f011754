#ifndef GFX_DRIVERS_SHADER_SLANG_HOST_H
#define GFX_DRIVERS_SHADER_SLANG_HOST_H

#include <stdbool.h>

#include "gfx/video_shader_parse.h"

struct config_file;

// What the Direct3D drivers that run slang presets share.

// Reads a preset file (its paths made absolute, *conf kept for the
// parameters' current values) or a lone ".slang" file, which is a preset
// of one pass with every default (*conf stays NULL).
bool slang_host_preset_read(struct video_shader *preset, const char *path, struct config_file **conf);

// One side of a pass's target: scaled from the previous size, absolute or
// from the viewport; 0 becomes the viewport's size.
unsigned slang_host_scaled(enum video_shader_scale_type type, float scale, unsigned absolute, unsigned size,
                           unsigned viewport);

// Writes a pass's generated HLSL beside its source (source + suffix), for
// inspection after a failed compilation.
void slang_host_dump_hlsl(const char *source, const char *suffix, const char *text);

#endif
