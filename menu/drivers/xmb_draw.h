#ifndef MENU_DRIVERS_XMB_DRAW_H
#define MENU_DRIVERS_XMB_DRAW_H

#include <stdint.h>

#include "menu/menu_display.h"

// The three drawing helpers every part of the xmb frame draws through:
// text into the frame's batches, icons and pictures through the menu
// display's backend.

struct font_handle;
struct video_frame_info;
struct xmb_handle;

// Text at (x, y) from the top-left corner in the font colour settings;
// alpha is capped at the menu's alpha and a byte of 0 draws nothing.
// scale, width and height are the output's; font is one of the handle's.
void xmb_draw_text(struct video_frame_info *video_info, const struct xmb_handle *xmb, const char *text, float x,
                   float y, float scale, float alpha, enum menu_display_text_align align, unsigned width,
                   unsigned height, struct font_handle *font);

// An icon_size square centred on (x, y) from the top-left corner in
// xmb_item_color (its alpha set by the caller), with a drop shadow when
// shadows are on. Icons off the output are not drawn; callers skip those
// left of -icon_size / 2.
void xmb_draw_icon(struct video_frame_info *video_info, int icon_size, const float *matrix, uintptr_t texture, float x,
                   float y, unsigned width, unsigned height, float scale_factor, float shadow_offset);

// The alpha of the four corners of a colour (16 floats).
void xmb_set_alpha(float *colors, float alpha);
// The alpha of every corner of xmb_item_color.
void xmb_set_item_alpha(float alpha);

// White (pictures, the cursor, the background): its alpha is the frame's
// opacity of pictures.
void xmb_set_white_alpha(float alpha);
float xmb_white_alpha(void);
const float *xmb_white_color(void);

// A w x h picture whose bottom-left corner is x from the left and y below
// the top, opaque, with a drop shadow when shadows are on.
void xmb_draw_picture(struct video_frame_info *video_info, const struct xmb_handle *xmb, float x, float y, unsigned w,
                      unsigned h, unsigned width, unsigned height, uintptr_t texture);

#endif
