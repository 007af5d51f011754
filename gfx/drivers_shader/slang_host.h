#ifndef GFX_DRIVERS_SHADER_SLANG_HOST_H
#define GFX_DRIVERS_SHADER_SLANG_HOST_H

#include <stdbool.h>
#include <stddef.h>

#include "gfx/video_shader_parse.h"

struct config_file;

// What the Direct3D drivers that run slang presets share.

// Reads a preset file (its paths made absolute, *conf kept for the
// parameters' current values) or a lone ".slang" file, which is a preset
// of one pass with every default (*conf stays NULL).
bool slang_host_preset_read(struct video_shader *preset, const char *path, struct config_file **conf);

// set_shader's loading once the old preset is gone: a slang kind only
// (any other logs the fall-back warning), the preset read into a new
// *preset, then pass_init for every pass and lut_init for every LUT (both
// the driver's, called with driver, which sees *preset), then the
// parameters' current values. False on any failure, *preset then still
// to be released by the driver (NULL when it was not made).
bool slang_host_load(enum video_shader_kind kind, const char *path, struct video_shader **preset,
                     bool (*pass_init)(void *driver, unsigned pass), bool (*lut_init)(void *driver, unsigned lut),
                     void *driver);

// The size of every pass's target, from the frame's size carried from
// pass to pass by each pass's scale (scaled from the previous size,
// absolute or from the viewport; 0 becomes the viewport's size; a last
// pass without a scale takes the viewport's). back_buffer: the last pass
// draws straight into the back buffer, being of the output's size with no
// pass reading its previous output.
struct slang_host_target
{
   unsigned width;
   unsigned height;
   bool back_buffer;
};
void slang_host_targets(const struct video_shader *preset, unsigned width, unsigned height, unsigned vp_width,
                        unsigned vp_height, struct slang_host_target *out);

// The name of a pass's generated HLSL (source + suffix, ".vs.hlsl" or
// ".ps.hlsl"), which its compiler messages and its dump carry.
void slang_host_hlsl_path(const char *source, const char *suffix, char *path, size_t size);

// Writes a pass's generated HLSL beside its source (source + suffix), for
// inspection after a failed compilation.
void slang_host_dump_hlsl(const char *source, const char *suffix, const char *text);

#endif
