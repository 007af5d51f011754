#ifndef GFX_DRIVERS_FONT_SPRITE_FONT_H
#define GFX_DRIVERS_FONT_SPRITE_FONT_H

#include <stdbool.h>
#include <stdint.h>

#include "gfx/common/d3d_common.h"
#include "gfx/font_driver.h"

// What the atlas renderers of the Direct3D drivers share: the glyph
// driver, the message's place, shadow, lines and alignment, and the
// sprites of one line. The renderers only upload the atlas and draw.

struct sprite_font
{
   const struct font_glyph_driver *font_driver;
   void *font_data;
   struct font_atlas *atlas;
};

// Starts the glyph driver; false (logged) when none starts with the path.
bool sprite_font_init(struct sprite_font *font, const char *font_path, float font_size);
void sprite_font_free(struct sprite_font *font);

// The glyph of a code point, or of '?' when the font has none.
const struct font_glyph *sprite_font_glyph(const struct sprite_font *font, uint32_t code);
// Sum of the advances of the text up to length bytes or its terminator.
int sprite_font_message_width(const struct sprite_font *font, const char *msg, unsigned length, float scale);
// Code points of a line.
unsigned sprite_font_count(const char *line, unsigned length);
int sprite_font_line_metrics(const struct sprite_font *font);

// One line of a message in one colour at (x, y), fractions of the output
// with y from the bottom; align 0 left, 1 right, 2 centre.
struct sprite_font_line
{
   const char *text;
   unsigned length;
   float scale;
   uint32_t color; // red in the low byte, then green, blue, alpha
   float x, y;
   unsigned align;
};

// Writes the line's sprites (at most its code points) for a window of
// view_width x view_height; answers how many were written.
unsigned sprite_font_fill(const struct sprite_font *font, const struct video_frame_info *info,
                          const struct sprite_font_line *line, float view_width, float view_height,
                          struct d3d_sprite *out);

// Draws a message through draw_line, line by line: its shadow first when
// it has one, then the text, from the parameters or the frame's message
// settings.
typedef void (*sprite_font_draw_fn)(void *renderer, struct video_frame_info *info, const struct sprite_font_line *line);
void sprite_font_render_msg(const struct sprite_font *font, struct video_frame_info *info, const char *msg,
                            const struct font_params *params, sprite_font_draw_fn draw_line, void *renderer);

#endif
