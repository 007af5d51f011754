#ifndef GFX_COMMON_GDI_COMMON_H
#define GFX_COMMON_GDI_COMMON_H

#include <stdbool.h>
#include <stdint.h>

#include <windows.h>

// The "gdi" video driver's record, shared with its font renderer ("gdi
// font"), which draws text into the same memory bitmap. Runs on the
// thread that owns the video driver.

struct video_context_driver;

// A picture in the driver's memory: the core's frames' geometry or the
// menu's frame.
struct gdi_picture
{
   void *pixels; // the menu frame's own copy; unused for the core's frames
   unsigned width;
   unsigned height;
   unsigned pitch; // bytes a row
   unsigned bits;  // 16 or 32
};

struct gdi_video
{
   HDC window_dc;
   HDC memory_dc;
   HBITMAP bitmap;
   HGDIOBJ previous; // what the memory context held before the bitmap
   unsigned bitmap_width;
   unsigned bitmap_height;
   unsigned screen_width;
   unsigned screen_height;
   void *context_instance;
   const struct video_context_driver *context;

   struct gdi_picture video; // the core's frames, as the last real frame gave them
   struct gdi_picture menu;  // the menu's frame; pixels NULL while none
};

#endif
