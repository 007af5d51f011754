/*
 * Checks the bitmap font through its function table, bitmap_font_renderer: a font is made at a
 * given size, its atlas and glyph records are fetched, and their numbers and pixels are compared
 * with values worked out here. A small owner struct makes the font in its constructor and frees it
 * in its destructor, so atlas and glyph pointers are used only while that struct lives. The tests
 * go from two letters drawn as text, through the metrics at several sizes, to a bit-by-bit
 * comparison with bitmap_font_table, and end with calls on a null font.
 */
#include <gtest/gtest.h>

#include <string>

#include "gfx/drivers_font_renderer/bitmap_font_table.h"
#include "gfx/font_driver.h"

namespace
{

// One object stands for one font: a copy would share data and free it a second time.
struct bitmap_font_instance
{
   void *data;
   explicit bitmap_font_instance(float size) : data(bitmap_font_renderer.init(nullptr, size))
   {
   }
   ~bitmap_font_instance()
   {
      bitmap_font_renderer.free(data);
   }
   struct font_atlas *atlas() const
   {
      return bitmap_font_renderer.get_atlas(data);
   }
   const struct font_glyph *glyph(uint32_t code) const
   {
      return bitmap_font_renderer.get_glyph(data, code);
   }
   // The cell of a glyph as text, one line a row, '#' for a lit pixel.
   std::string picture(uint32_t code, unsigned scale) const
   {
      const struct font_glyph *g = glyph(code);
      std::string out;
      for (unsigned row = 0; row < g->height; row += scale)
      {
         for (unsigned column = 0; column < g->width; column += scale)
         {
            // Offsets are in atlas pixels, and the atlas holds one byte a pixel, row after row. At
            // scale 1 'A' (65) starts at x 5, y 40, so its first byte is 40 * 80 + 5 = 3205. A
            // value between 0 and 255 becomes '?', which makes the comparison fail.
            uint8_t value = atlas()->buffer[(g->atlas_offset_y + row) * atlas()->width + g->atlas_offset_x + column];
            out += value == 255 ? '#' : value == 0 ? '.' : '?';
         }
         out += '\n';
      }
      return out;
   }
};

// Two glyphs of the X11 misc-fixed 5x8 face the table came from, in the
// 5x10 cell: the face's rows fill rows 1 to 8.
TEST(bitmap_font, glyphs_show_the_misc_fixed_shapes)
{
   bitmap_font_instance font(10.0f);
   ASSERT_NE(font.data, nullptr);
   EXPECT_EQ(font.picture('A', 1), ".....\n"
                                   ".....\n"
                                   ".##..\n"
                                   "#..#.\n"
                                   "#..#.\n"
                                   "####.\n"
                                   "#..#.\n"
                                   "#..#.\n"
                                   ".....\n"
                                   ".....\n");
   EXPECT_EQ(font.picture('g', 1), ".....\n"
                                   ".....\n"
                                   ".....\n"
                                   ".....\n"
                                   ".##..\n"
                                   "#..#.\n"
                                   ".###.\n"
                                   "...#.\n"
                                   ".##..\n"
                                   ".....\n");
   std::string blank;
   for (int row = 0; row < 10; row++)
      blank += ".....\n";
   EXPECT_EQ(font.picture(' ', 1), blank);
   // Control codes the face has no glyph for.
   EXPECT_EQ(font.picture(0x07, 1), blank);
}

TEST(bitmap_font, atlas_cells_and_metrics_follow_the_scale)
{
   struct
   {
      float size;
      // The expected scale is size / 10 rounded to the nearest whole number and never below 1: 14
      // gives 1, 15 gives 2, 32 gives 3, and 0 and -5 both end at 1.
      unsigned scale;
   } cases[] = {{0.0f, 1}, {14.0f, 1}, {15.0f, 2}, {20.0f, 2}, {32.0f, 3}, {-5.0f, 1}};
   for (const auto &c : cases)
   {
      bitmap_font_instance font(c.size);
      ASSERT_NE(font.data, nullptr);
      unsigned s = c.scale;
      struct font_atlas *atlas = font.atlas();
      EXPECT_EQ(atlas->width, 80 * s) << c.size;
      EXPECT_EQ(atlas->height, 160 * s) << c.size;
      EXPECT_TRUE(atlas->dirty);
      EXPECT_EQ(bitmap_font_renderer.get_line_metrics(font.data), (int)(10 * s));
      for (uint32_t code : {0x00u, 0x41u, 0x7Eu, 0xFFu})
      {
         const struct font_glyph *g = font.glyph(code);
         ASSERT_NE(g, nullptr);
         EXPECT_EQ(g->width, 5 * s);
         EXPECT_EQ(g->height, 10 * s);
         // Sixteen cells a row: 0x41 is 65, so column 1, row 4. Code 0xFF has column 15, row 15,
         // and its cell ends exactly at the atlas edge, 80 by 160 at scale 1.
         EXPECT_EQ(g->atlas_offset_x, s * (code % 16) * 5);
         EXPECT_EQ(g->atlas_offset_y, s * (code / 16) * 10);
         EXPECT_EQ(g->draw_offset_x, 0);
         EXPECT_EQ(g->draw_offset_y, -8 * (int)s);
         EXPECT_EQ(g->advance_x, 6 * (int)s);
         EXPECT_EQ(g->advance_y, 0);
      }
      EXPECT_EQ(font.glyph(0x100), nullptr);
      EXPECT_EQ(font.glyph(0x20AC), nullptr);
   }
}

TEST(bitmap_font, every_table_bit_is_one_scaled_block_of_the_atlas)
{
   const unsigned s = 2;
   bitmap_font_instance font(20.0f);
   struct font_atlas *atlas = font.atlas();
   for (unsigned code = 0; code < 256; code++)
      for (unsigned row = 0; row < 10; row++)
         for (unsigned column = 0; column < 5; column++)
         {
            // A glyph's 50 bits are packed without row padding, lowest bit of each byte first: row
            // 2, column 2 is bit 12, found in byte 1 at shift 4.
            unsigned bit = row * 5 + column;
            uint8_t expected = (bitmap_font_table[code][bit / 8] >> (bit % 8)) & 1 ? 255 : 0;
            unsigned x = s * (code % 16) * 5 + column * s;
            unsigned y = s * (code / 16) * 10 + row * s;
            for (unsigned dy = 0; dy < s; dy++)
               for (unsigned dx = 0; dx < s; dx++)
                  ASSERT_EQ(atlas->buffer[(y + dy) * atlas->width + x + dx], expected)
                     << "code " << code << " row " << row << " column " << column;
         }
}

TEST(bitmap_font, no_data_and_no_file_needed)
{
   EXPECT_STREQ(bitmap_font_renderer.get_default_font(), "");
   // Without a font the line height is that of scale 1.
   EXPECT_EQ(bitmap_font_renderer.get_line_metrics(nullptr), 10);
   EXPECT_EQ(bitmap_font_renderer.get_glyph(nullptr, 'A'), nullptr);
   bitmap_font_renderer.free(nullptr);
}

} // namespace
