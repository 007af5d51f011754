#ifndef GFX_VIDEO_STATE_TRACKER_H
#define GFX_VIDEO_STATE_TRACKER_H

#include <stddef.h>
#include <stdint.h>

#include "gfx/video_shader_parse.h"

// A preset's imports turned into shader uniforms once a frame: each one
// watches a byte of the core's work RAM or an input word, masked and
// compared, and reports it as captured, changed or counted.

enum
{
   STATE_TRACKER_MAX_UNIFORMS = 64
};

struct state_tracker_info
{
   const uint8_t *wram; // NULL when the core has none
   size_t wram_size;    // an address at or past it reads 0
   const struct video_shader_import *imports;
   unsigned import_count;
};

struct state_tracker_uniform
{
   char id[VIDEO_SHADER_NAME_SIZE];
   float value;
};

struct state_tracker;

// NULL (logged) when the entries cannot be allocated.
struct state_tracker *state_tracker_init(const struct state_tracker_info *info);
void state_tracker_free(struct state_tracker *tracker);

// Fills at most elem (and at most 64) uniforms for frame_count and answers
// how many.
unsigned state_tracker_get_uniform(struct state_tracker *tracker, struct state_tracker_uniform *uniforms, unsigned elem,
                                   uint64_t frame_count);

#endif
