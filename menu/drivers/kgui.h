#ifndef MENU_DRIVERS_KGUI_H
#define MENU_DRIVERS_KGUI_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "gfx/scaler/scaler.h"

// kgui: the menu drawn in software into one 16-bit picture that is handed
// to the video driver as the menu texture. Every pixel kgui draws has red
// in bits 12 to 15, green in 8 to 11, blue in 4 to 7 and alpha in 0 to 3.

struct texture_image;

enum
{
   KGUI_WIDTH = 320, // the picture shown (the menu core's display size)
   KGUI_HEIGHT = 240,
   KGUI_PITCH = 640,    // bytes per row of the picture
   KGUI_FB_WIDTH = 400, // the storage is larger than the picture
   KGUI_FB_HEIGHT = 244,
   KGUI_STRIP_ROWS = 4, // rows KGUI_HEIGHT.. of the picture: the background strip
   KGUI_HEADER_HEIGHT = 22,
   KGUI_THEME_COUNT = 33, // "kgui_menu_color_theme" 0 (a theme file) to 32
   KGUI_THEME_FALLBACK = 4
};

// The process's one framebuffer, made by init and released by free. Rows
// are pitch bytes apart (width pixels); the KGUI_STRIP_ROWS rows after
// the last visible one hold the background strip the render tiles from.
struct kgui_framebuffer
{
   uint16_t *data; // NULL before init, after free and after a failed init
   unsigned width;
   unsigned height;
   size_t pitch;
};
extern struct kgui_framebuffer kgui_frame_buf;

// The wallpaper a theme file named, held for the whole process.
struct kgui_wallpaper
{
   bool loaded;                               // pixels hold a picture
   char *path;                                // owned; NULL for none
   uint16_t pixels[KGUI_WIDTH * KGUI_HEIGHT]; // always exactly 320 x 240
};
extern struct kgui_wallpaper kgui_wallpaper;

// The thumbnail of the selected playlist entry, held for the whole
// process; rows of width pixels.
struct kgui_thumbnail
{
   unsigned width;  // at most KGUI_WIDTH
   unsigned height; // at most KGUI_HEIGHT
   bool loaded;
   char *path; // owned; the file the pixels came from (or are coming from)
   uint16_t pixels[KGUI_WIDTH * KGUI_HEIGHT];
};
extern struct kgui_thumbnail kgui_thumbnail;

// The theme's seven colours in kgui's pixel format.
struct kgui_colors
{
   uint16_t hover;   // the selected entry, the footer, the thumbnail title
   uint16_t normal;  // the other entries and message text
   uint16_t title;   // the menu title
   uint16_t bg_dark; // the background checker's pair
   uint16_t bg_light;
   uint16_t border_dark; // the border checker's pair
   uint16_t border_light;
};

// The driver data, zeroed by init, released by the menu core.
struct kgui_handle
{
   bool background_dirty; // the strip must be rebuilt before the next picture
   bool force_redraw;     // the next render draws even if nothing animates
   bool cursor_shown;     // the mouse cursor (a cross) is drawn
   unsigned last_width;   // the display size the strip was built for
   unsigned last_height;
   bool bg_thickness;     // copy of "kgui_background_filler_thickness_enable"
   bool border_thickness; // copy of "kgui_border_filler_thickness_enable"
   float scroll_y;        // accumulated pointer drag in pixels, 0 or negative
   char *message;         // owned; a message box to draw once, or NULL
   unsigned theme;        // the "kgui_menu_color_theme" the colours came from
   struct kgui_colors colors;
   bool is_playlist;            // the shown list is a playlist
   bool thumbnail_available;    // a thumbnail of the selection is held or coming
   bool thumbnail_view;         // the user asked for the full-screen thumbnail
   char *thumbnail_system;      // owned, or NULL
   char *thumbnail_label;       // owned, or NULL
   char *thumbnail_path;        // owned, or NULL
   unsigned pending_thumbnails; // thumbnail loads pushed and not finished
   bool theme_wallpaper;        // the theme file named a wallpaper that exists
   char theme_preset[4096];     // "kgui_menu_theme_preset" when the theme file was read
   char menu_title[255];
   char sublabel_line[256];
   struct scaler_context scaler; // the thumbnail downscaler's
};

extern const struct menu_driver menu_driver_kgui;

// 0xAARRGGBB to kgui's pixel: the high nibble of each channel.
uint16_t kgui_pixel_from_argb(uint32_t argb);

// The seven colours of a built-in theme (hover, normal, title, background
// dark and light, border dark and light), 0xAARRGGBB; 0, 4 and anything
// above 32 give the fallback ("Classic Green").
const uint32_t *kgui_theme_builtin(unsigned theme);

// Makes the handle's colours from "kgui_menu_color_theme" (a theme file
// for 0, which may also request its wallpaper) and marks the background
// dirty.
void kgui_theme_apply(struct kgui_handle *kgui);

// Applies changed theme and thickness settings. The render slot calls it
// first, on the main thread (reading a theme file and pushing a task must
// not happen on the video thread).
void kgui_check_settings(struct kgui_handle *kgui);

// The picture changed: the next set_texture hands it over.
void kgui_mark_redraw(void);

// Thumbnails: navigation_set and the view flip call the refresh after
// every change of selection or list.
void kgui_thumbnail_refresh(struct kgui_handle *kgui);
bool kgui_load_image(void *userdata, struct texture_image *image, unsigned kind);
void kgui_update_thumbnail_image(void *userdata);
void kgui_set_thumbnail_system(void *userdata, char *s, size_t len);
// Releases the held wallpaper's and thumbnail's paths (the pictures stay
// but count as not loaded).
void kgui_pictures_release(void);
// Asks for the wallpaper at path (already resolved): a path equal to the
// held one only sets the handle's theme wallpaper flag; another one
// replaces the held path and pushes its load when the file opens.
void kgui_wallpaper_request(struct kgui_handle *kgui, const char *path);
// The fit of a width x height picture into 320 x 240 (both at least 1).
void kgui_thumbnail_fit(unsigned width, unsigned height, unsigned *out_width, unsigned *out_height);
// Scales an ARGB picture down to out_width x out_height with
// "kgui_thumbnail_downscaler"'s filter; NULL when it cannot (the caller
// frees the result).
uint32_t *kgui_thumbnail_scale(struct kgui_handle *kgui, const struct texture_image *image, unsigned out_width,
                               unsigned out_height, unsigned downscaler);

#endif
