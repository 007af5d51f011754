/*
 * Turns a fixed table of one-bit glyphs into a font atlas, scaled by whole numbers so that pixels
 * stay square. Init draws the 256 glyphs once and records where each lies; lookups afterwards only
 * index that array, so neither atlas nor glyphs change until free. The driver table at the end is
 * how the rest of the program reaches these functions.
 */
#include <math.h>
#include <stdlib.h>

#include "gfx/drivers_font_renderer/bitmap_font_table.h"
#include "gfx/font_driver.h"

// The atlas is a 16 x 16 grid of cells, one per code 0-255.
struct bitmap_font
{
   unsigned scale;
   struct font_glyph glyphs[256];
   struct font_atlas atlas;
};

static void bitmap_font_draw_glyph(struct bitmap_font *font, unsigned code, unsigned x, unsigned y)
{
   const uint8_t *pattern = bitmap_font_table[code];
   unsigned scale = font->scale;
   for (unsigned row = 0; row < BITMAP_FONT_GLYPH_HEIGHT; row++)
      for (unsigned column = 0; column < BITMAP_FONT_GLYPH_WIDTH; column++)
      {
         // Row 2, column 3 is bit 13: byte 1, position 5. The 50 bits of a glyph leave the last
         // six of its 7 bytes unread.
         unsigned bit = row * BITMAP_FONT_GLYPH_WIDTH + column;
         uint8_t value = (pattern[bit / 8] >> (bit % 8)) & 1 ? 255 : 0;
         for (unsigned dy = 0; dy < scale; dy++)
         {
            uint8_t *line = font->atlas.buffer + (size_t)(y + row * scale + dy) * font->atlas.width;
            for (unsigned dx = 0; dx < scale; dx++)
               line[x + column * scale + dx] = value;
         }
      }
}

static void *bitmap_font_init(const char *font_path, float font_size)
{
   (void)font_path;
   struct bitmap_font *font = (struct bitmap_font *)calloc(1, sizeof(*font));
   if (!font)
      return NULL;
   // Sizes far beyond any screen's text would ask for atlases of
   // gigabytes; scale 32 already gives glyphs of 160 x 320 pixels.
   float scale = roundf(font_size * 0.1f);
   // Size 24 gives 2.4, rounded to scale 2: glyphs of 10 x 20 in an atlas of 160 x 320. The
   // negated test also sends NaN to scale 1, before the cast to unsigned could meet it.
   font->scale = !(scale >= 1.0f) ? 1u : scale > 32.0f ? 32u : (unsigned)scale;
   font->atlas.width = 16 * BITMAP_FONT_GLYPH_WIDTH * font->scale;
   font->atlas.height = 16 * BITMAP_FONT_GLYPH_HEIGHT * font->scale;
   font->atlas.buffer = (uint8_t *)calloc((size_t)font->atlas.width * font->atlas.height, 1);
   if (!font->atlas.buffer)
   {
      free(font);
      return NULL;
   }
   for (unsigned code = 0; code < 256; code++)
   {
      // At scale 2, code 65 is column 1, row 4 of the grid, so its cell starts at (10, 80).
      unsigned x = font->scale * (code % 16) * BITMAP_FONT_GLYPH_WIDTH;
      unsigned y = font->scale * (code / 16) * BITMAP_FONT_GLYPH_HEIGHT;
      bitmap_font_draw_glyph(font, code, x, y);
      struct font_glyph *glyph = &font->glyphs[code];
      glyph->width = BITMAP_FONT_GLYPH_WIDTH * font->scale;
      glyph->height = BITMAP_FONT_GLYPH_HEIGHT * font->scale;
      glyph->atlas_offset_x = x;
      glyph->atlas_offset_y = y;
      glyph->draw_offset_x = 0;
      // Rows 0 to 7 stand above the baseline, so the top is 8 scaled pixels up. The advance of 6
      // leaves one blank column after the 5 drawn.
      glyph->draw_offset_y = -8 * (int32_t)font->scale;
      glyph->advance_x = 6 * (int32_t)font->scale;
      glyph->advance_y = 0;
   }
   font->atlas.dirty = true;
   return font;
}

static struct font_atlas *bitmap_font_get_atlas(void *data)
{
   return &((struct bitmap_font *)data)->atlas;
}

static const struct font_glyph *bitmap_font_get_glyph(void *data, uint32_t code)
{
   // Codes from 256 up have no cell; NULL leaves the substitute to the caller.
   if (!data || code >= 256)
      return NULL;
   return &((struct bitmap_font *)data)->glyphs[code];
}

static void bitmap_font_free(void *data)
{
   struct bitmap_font *font = (struct bitmap_font *)data;
   if (!font)
      return;
   free(font->atlas.buffer);
   free(font);
}

// Empty rather than NULL: the built-in font needs no file, so the driver
// is never skipped for want of one.
static const char *bitmap_font_get_default_font(void)
{
   return "";
}

static int bitmap_font_get_line_metrics(void *data)
{
   struct bitmap_font *font = (struct bitmap_font *)data;
   return BITMAP_FONT_GLYPH_HEIGHT * (font ? (int)font->scale : 1);
}

const struct font_glyph_driver bitmap_font_renderer = {
   .init = bitmap_font_init,
   .get_atlas = bitmap_font_get_atlas,
   .get_glyph = bitmap_font_get_glyph,
   .free = bitmap_font_free,
   .get_default_font = bitmap_font_get_default_font,
   .ident = "bitmap",
   .get_line_metrics = bitmap_font_get_line_metrics,
};
