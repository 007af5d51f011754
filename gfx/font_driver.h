#ifndef GFX_FONT_DRIVER_H
#define GFX_FONT_DRIVER_H

#include <stdbool.h>
#include <stdint.h>

#include "gfx/video_driver.h"

// On-screen text: a per-API font renderer draws it, taking its glyph
// shapes from a glyph driver ("stb-unicode" rasterises a TrueType file,
// "bitmap" is the built-in 5x10 font). The front picks the renderer for
// the running render API, keeps the OSD font, measures text and reshapes
// Arabic text for right-to-left display.

// 8-bit coverage, one byte a pixel; a renderer that sees dirty uploads its
// texture again and clears the flag.
struct font_atlas
{
   uint8_t *buffer;
   unsigned width;
   unsigned height;
   bool dirty;
};

struct font_glyph
{
   uint32_t width;
   uint32_t height;
   uint32_t atlas_offset_x;
   uint32_t atlas_offset_y;
   // From the pen position to the glyph's top-left corner.
   int32_t draw_offset_x;
   int32_t draw_offset_y;
   int32_t advance_x;
   int32_t advance_y;
};

struct font_glyph_driver
{
   void *(*init)(const char *font_path, float font_size);
   struct font_atlas *(*get_atlas)(void *data);
   // NULL for a code point the driver has no glyph for.
   const struct font_glyph *(*get_glyph)(void *data, uint32_t code);
   void (*free)(void *data);
   // NULL when the driver has no usable default font.
   const char *(*get_default_font)(void);
   const char *ident;
   // The line height in pixels.
   int (*get_line_metrics)(void *data);
};

struct font_renderer
{
   void *(*init)(void *video_data, const char *font_path, float font_size, bool is_threaded);
   void (*free)(void *data, bool is_threaded);
   // params NULL: placed from the frame info's message settings.
   void (*render_msg)(struct video_frame_info *info, void *data, const char *msg, const struct font_params *params);
   const char *ident;
   const struct font_glyph *(*get_glyph)(void *data, uint32_t code);
   void (*bind_block)(void *data, void *block);
   void (*flush)(void *data);
   int (*get_message_width)(void *data, const char *msg, unsigned msg_len, float scale);
   int (*get_line_metrics)(void *data);
};

// A font in use.
struct font_handle
{
   const struct font_renderer *renderer;
   void *renderer_data;
   float size;
};

extern const struct font_glyph_driver stb_unicode_font_renderer;
extern const struct font_glyph_driver bitmap_font_renderer;
// The renderers of this build.
extern const struct font_renderer d3d10_font;
extern const struct font_renderer d3d11_font;
extern const struct font_renderer d3d12_font;
extern const struct font_renderer d3dx_font;
extern const struct font_renderer gdi_font;

// The renderer for the render API whose init accepts the font, or NULL.
// An empty path counts as none. Free the handle with font_driver_free.
struct font_handle *font_driver_init_first(void *video_data, const char *font_path, bool via_thread, bool threaded,
                                           float font_size, enum render_api api);
void font_driver_free(struct font_handle *font);

// Creates the OSD font once, from "video_font_path" and "video_font_size";
// the video driver calls it from its init and font_driver_free_osd from
// its free. video_info is not used.
void font_driver_init_osd(void *video_data, const void *video_info, bool threaded, enum render_api api);
void font_driver_free_osd(void);
struct font_handle *font_driver_get_osd(void);

// Pixels of the first length bytes of msg at scale 1 (font NULL: the OSD
// font); -1 without a font or a measuring operation.
int font_driver_get_message_width(struct font_handle *font, const char *msg, unsigned length);

// How a renderer draws a message: the caller's parameters, or without
// them the on-screen message's place and colour from the frame.
struct font_message_style
{
   float x, y, scale, drop_mod, drop_alpha;
   float r, g, b, a; // 0 to 255
   int drop_x, drop_y;
   unsigned align;
};

void font_driver_message_style(const struct font_params *params, const struct video_frame_info *info,
                               struct font_message_style *out);

// Draws msg reshaped through the font (NULL: the OSD font); nothing
// without one or without its render operation.
void font_driver_render_msg(struct font_handle *font, struct video_frame_info *info, const char *msg,
                            const struct font_params *params);

// The first glyph driver, in list order, that starts with the path (or
// its default font when none is given). Both outputs NULL and false when
// none does.
bool font_renderer_create_default(const struct font_glyph_driver **driver, void **data, const char *font_path,
                                  unsigned font_size);

// Right-to-left runs reversed with Arabic letters in their presentation
// forms; a new text from malloc that the caller frees (NULL when out of
// memory).
char *font_driver_reshape_msg(const char *msg);

#endif
