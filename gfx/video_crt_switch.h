#ifndef GFX_VIDEO_CRT_SWITCH_H
#define GFX_VIDEO_CRT_SWITCH_H

#include <stdbool.h>

// Desktop mode switching for 15 kHz CRT monitors: after every frame the
// display server is asked for a mode that fits the core's frame size and
// rate, whenever the size or the centring changed.

struct video_frame_info;

struct crt_switch_state
{
   bool active; // "crt_switch_resolution" is on
   bool dynamic_super;
   unsigned width;
   unsigned height;
   float hz;
   unsigned standard_hz;
   float previous_hz;
   int center_adjust;
   unsigned monitor_index;
   unsigned previous_width;
   unsigned previous_height;
   int previous_center;
   float aspect;
};

struct crt_switch_state *crt_switch_state_ptr(void);

// width x height: what the driver was just given.
void crt_switch_frame(unsigned width, unsigned height, const struct video_frame_info *info);
// Snaps the rate, fixes the line count and aspect, asks for the mode.
void crt_screen_setup(unsigned width, unsigned height);

#endif
