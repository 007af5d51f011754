#ifndef INPUT_VIDEO_OVERLAY_INTERFACE_H
#define INPUT_VIDEO_OVERLAY_INTERFACE_H

#include <stdbool.h>

struct texture_image;

// What a video driver offers for drawing input overlays: a list of
// pictures, each placed in screen units (0-1 over the game's viewport, or
// the window when full-screen) with its own alpha. The input overlays own
// the pictures; the driver keeps its own copies.
struct video_overlay_interface
{
   void (*enable)(void *data, bool state);
   bool (*load)(void *data, const struct texture_image *images, unsigned count);
   void (*tex_geom)(void *data, unsigned index, float x, float y, float w, float h);
   void (*vertex_geom)(void *data, unsigned index, float x, float y, float w, float h);
   void (*full_screen)(void *data, bool enable);
   void (*set_alpha)(void *data, unsigned index, float alpha);
};

#endif
