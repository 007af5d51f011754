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

// What load_texture answers as a texture's id. The menu's drawing backend
// blends it through a bitmap it keeps here, made at the size last drawn.
struct gdi_texture
{
   unsigned width;
   unsigned height;
   unsigned active_width;
   unsigned active_height;
   unsigned filter_type;
   uint32_t *pixels; // 0xAARRGGBB, not premultiplied
   HBITMAP bitmap;   // premultiplied, bitmap_width x bitmap_height
   unsigned bitmap_width;
   unsigned bitmap_height;
   HGDIOBJ previous; // what the texture context held before the bitmap
};

struct gdi_video
{
   HDC window_dc;
   HDC memory_dc;
   HBITMAP bitmap;
   HGDIOBJ previous; // what the memory context held before the bitmap
   HDC texture_dc;   // the menu's textures are blended from it
   // The last picture before the menu came, which the menu's display
   // backend draws over; NULL while there is none.
   HBITMAP backdrop;
   unsigned backdrop_width;
   unsigned backdrop_height;
   bool menu_drawn; // the bitmap holds the display backend's drawing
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
