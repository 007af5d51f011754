#ifndef GFX_DRIVERS_FONT_RENDERER_BITMAP_FONT_TABLE_H
#define GFX_DRIVERS_FONT_RENDERER_BITMAP_FONT_TABLE_H

#include <stdint.h>

// The built-in 5x10 font: 256 glyphs, 7 bytes each. Pixel (row, column)
// is bit (row * 5 + column), found in byte bit / 8 at position bit % 8.
// The baseline lies under row 7; rows 8 and 9 hold descenders.
enum
{
   BITMAP_FONT_GLYPH_WIDTH = 5,
   BITMAP_FONT_GLYPH_HEIGHT = 10,
   BITMAP_FONT_GLYPH_BYTES = 7
};

extern const uint8_t bitmap_font_table[256][BITMAP_FONT_GLYPH_BYTES];

#endif
