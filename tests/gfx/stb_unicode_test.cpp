#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

#include "gfx/font_driver.h"
#include "messages/msg_hash.h"
#include "tests/support/test_support.h"

namespace
{

const char dejavu_sans[] = "Z:/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The same file read by stb_truetype directly: the reference.
struct reference_font
{
   std::string bytes;
   stbtt_fontinfo info{};
   float scale = 0.0f;

   explicit reference_font(float size) : bytes(test_read_file(dejavu_sans))
   {
      const unsigned char *data = (const unsigned char *)bytes.data();
      if (!bytes.empty() && stbtt_InitFont(&info, data, stbtt_GetFontOffsetForIndex(data, 0)))
         scale = stbtt_ScaleForMappingEmToPixels(&info, size);
   }
   bool has(uint32_t code)
   {
      return stbtt_FindGlyphIndex(&info, (int)code) != 0;
   }
   int advance(uint32_t code)
   {
      int advance = 0, bearing = 0;
      stbtt_GetGlyphHMetrics(&info, stbtt_FindGlyphIndex(&info, (int)code), &advance, &bearing);
      return (int)((float)advance * scale);
   }
};

struct stb_font_instance
{
   void *data;
   stb_font_instance(const char *path, float size) : data(stb_unicode_font_renderer.init(path, size))
   {
   }
   ~stb_font_instance()
   {
      stb_unicode_font_renderer.free(data);
   }
   struct font_atlas *atlas() const
   {
      return stb_unicode_font_renderer.get_atlas(data);
   }
   const struct font_glyph *glyph(uint32_t code) const
   {
      return stb_unicode_font_renderer.get_glyph(data, code);
   }
};

TEST(stb_unicode_font, metrics_are_the_truetype_files)
{
   const float size = 24.0f;
   reference_font reference(size);
   ASSERT_GT(reference.scale, 0.0f) << "fonts-dejavu-core is not installed";
   stb_font_instance font(dejavu_sans, size);
   ASSERT_NE(font.data, nullptr);
   EXPECT_EQ(font.atlas()->width, 16u * 24u);
   EXPECT_EQ(font.atlas()->height, 16u * 24u);

   int ascent = 0, descent = 0, gap = 0;
   stbtt_GetFontVMetrics(&reference.info, &ascent, &descent, &gap);
   EXPECT_EQ(stb_unicode_font_renderer.get_line_metrics(font.data), (int)((float)(ascent - descent) * reference.scale));

   for (uint32_t code : {(uint32_t)'H', (uint32_t)'i', (uint32_t)'W', (uint32_t)' ', 0xE9u, 0x416u, 0x3A9u, 0x20ACu})
   {
      const struct font_glyph *glyph = font.glyph(code);
      ASSERT_NE(glyph, nullptr) << code;
      EXPECT_EQ(glyph->advance_x, reference.advance(code)) << code;
      EXPECT_EQ(glyph->advance_y, 0);
      EXPECT_EQ(glyph->width, 24u);
      EXPECT_EQ(glyph->height, 24u);
      EXPECT_EQ(glyph->atlas_offset_x % 24, 0u);
      EXPECT_EQ(glyph->atlas_offset_y % 24, 0u);
   }
}

// The lit rows of a glyph's cell, placed by its draw offset, stand on the
// baseline: 'H' from the cap height down to just above it, 'g' below it.
TEST(stb_unicode_font, glyphs_stand_on_the_baseline)
{
   stb_font_instance font(dejavu_sans, 32.0f);
   ASSERT_NE(font.data, nullptr);
   struct font_atlas *atlas = font.atlas();
   for (uint32_t code : {(uint32_t)'H', (uint32_t)'g', (uint32_t)'_'})
   {
      const struct font_glyph *glyph = font.glyph(code);
      ASSERT_NE(glyph, nullptr);
      int first = -1, last = -1;
      for (unsigned row = 0; row < glyph->height; row++)
         for (unsigned column = 0; column < glyph->width; column++)
            if (atlas->buffer[(glyph->atlas_offset_y + row) * atlas->width + glyph->atlas_offset_x + column] > 128)
            {
               if (first < 0)
                  first = (int)row;
               last = (int)row;
            }
      ASSERT_GE(first, 0) << code;
      int top = glyph->draw_offset_y + first; // relative to the baseline
      int bottom = glyph->draw_offset_y + last;
      if (code == 'H')
      {
         // DejaVu's cap height is 0.729 em: 23 pixels at 32.
         EXPECT_NEAR(top, -23, 1);
         EXPECT_EQ(bottom, -1);
      }
      else
         EXPECT_GE(bottom, 2) << code;
   }
}

TEST(stb_unicode_font, code_points_without_a_glyph_give_none)
{
   stb_font_instance font(dejavu_sans, 16.0f);
   ASSERT_NE(font.data, nullptr);
   EXPECT_EQ(font.glyph(0xE000), nullptr); // private use
   EXPECT_EQ(font.glyph(0x10FFFF), nullptr);
   EXPECT_NE(font.glyph('?'), nullptr);
}

// 256 slots: once 256 new characters took them all, the 257th evicts the
// least recently used one, and only a miss touches the atlas.
TEST(stb_unicode_font, the_257th_character_evicts_the_least_recently_used)
{
   reference_font reference(16.0f);
   ASSERT_GT(reference.scale, 0.0f);
   std::vector<uint32_t> codes;
   for (uint32_t code = 0x370; codes.size() < 257 && code < 0x2000; code++)
      if (reference.has(code))
         codes.push_back(code);
   ASSERT_EQ(codes.size(), 257u);

   stb_font_instance font(dejavu_sans, 16.0f);
   ASSERT_NE(font.data, nullptr);
   struct font_atlas *atlas = font.atlas();
   std::map<uint32_t, std::pair<unsigned, unsigned>> cell;
   for (size_t i = 0; i < 256; i++)
   {
      atlas->dirty = false;
      const struct font_glyph *glyph = font.glyph(codes[i]);
      ASSERT_NE(glyph, nullptr);
      EXPECT_TRUE(atlas->dirty) << i;
      cell[codes[i]] = {glyph->atlas_offset_x, glyph->atlas_offset_y};
   }
   EXPECT_EQ(cell.size(), 256u);
   // All cached: hits, in an order that leaves codes[0] the oldest.
   atlas->dirty = false;
   for (size_t i = 1; i < 256; i++)
   {
      const struct font_glyph *glyph = font.glyph(codes[i]);
      EXPECT_EQ(glyph->atlas_offset_x, cell[codes[i]].first);
      EXPECT_EQ(glyph->atlas_offset_y, cell[codes[i]].second);
   }
   EXPECT_FALSE(atlas->dirty);
   const struct font_glyph *newest = font.glyph(codes[256]);
   EXPECT_TRUE(atlas->dirty);
   EXPECT_EQ(newest->atlas_offset_x, cell[codes[0]].first);
   EXPECT_EQ(newest->atlas_offset_y, cell[codes[0]].second);
   atlas->dirty = false;
   for (size_t i = 1; i < 256; i++)
      font.glyph(codes[i]);
   EXPECT_FALSE(atlas->dirty);
   font.glyph(codes[0]);
   EXPECT_TRUE(atlas->dirty);
}

TEST(stb_unicode_font, refuses_sizes_below_one_and_damaged_files)
{
   EXPECT_EQ(stb_unicode_font_renderer.init(dejavu_sans, 0.0f), nullptr);
   EXPECT_EQ(stb_unicode_font_renderer.init(dejavu_sans, 0.5f), nullptr);
   EXPECT_EQ(stb_unicode_font_renderer.init(nullptr, 16.0f), nullptr);

   // The real file cut short: its table directory names tables past the end.
   std::string bytes = test_read_file(dejavu_sans);
   ASSERT_GT(bytes.size(), 4096u);
   test_scratch_dir dir;
   for (size_t keep : {(size_t)0, (size_t)11, (size_t)100, (size_t)4096, bytes.size() / 2})
   {
      std::string path = dir.file("cut.ttf");
      ASSERT_TRUE(test_write_file(path, bytes.substr(0, keep)));
      EXPECT_EQ(stb_unicode_font_renderer.init(path.c_str(), 16.0f), nullptr) << keep;
   }
}

// NotoSansCJK: a collection of several faces with CFF outlines.
const char noto_cjk[] = "Z:/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

// One face of a collection drawn by stb_truetype directly.
struct reference_face
{
   std::string bytes;
   stbtt_fontinfo info{};
   float scale = 0.0f;

   reference_face(const char *path, int face, float size) : bytes(test_read_file(path))
   {
      const unsigned char *data = (const unsigned char *)bytes.data();
      int offset = bytes.size() > 16 ? stbtt_GetFontOffsetForIndex(data, face) : -1;
      if (offset >= 0 && stbtt_InitFont(&info, data, offset))
         scale = stbtt_ScaleForMappingEmToPixels(&info, size);
   }
   // The glyph's bitmap in a cell of the given size, as the driver makes it.
   std::vector<uint8_t> cell(uint32_t code, unsigned size)
   {
      std::vector<uint8_t> out(size * size);
      stbtt_MakeGlyphBitmap(&info, out.data(), (int)size, (int)size, (int)size, scale, scale,
                            stbtt_FindGlyphIndex(&info, (int)code));
      return out;
   }
};

std::vector<uint8_t> atlas_cell(const stb_font_instance &font, const struct font_glyph *glyph)
{
   std::vector<uint8_t> out;
   const struct font_atlas *atlas = font.atlas();
   for (unsigned row = 0; row < glyph->height; row++)
      for (unsigned column = 0; column < glyph->width; column++)
         out.push_back(atlas->buffer[(glyph->atlas_offset_y + row) * atlas->width + glyph->atlas_offset_x + column]);
   return out;
}

// The user's language for the length of a test.
struct language_scope
{
   uint32_t saved = *msg_language_ptr();
   explicit language_scope(uint32_t language)
   {
      *msg_language_ptr() = language;
   }
   ~language_scope()
   {
      *msg_language_ptr() = saved;
   }
};

// Kana, kanji and Hangul come out as glyphs of the collection's face that
// names itself in the user's language, or of its first face (Japanese)
// for a language that none names: "化" is drawn differently in Japan,
// Korea and either China.
TEST(stb_unicode_font, a_cjk_collection_draws_with_the_face_of_the_users_language)
{
   const unsigned size = 32;
   const struct
   {
      uint32_t language;
      int face;
   } cases[] = {
      {MSG_LANGUAGE_ENGLISH, 0},
      {MSG_LANGUAGE_JAPANESE, 0},
      {MSG_LANGUAGE_KOREAN, 1},
      {MSG_LANGUAGE_CHINESE_SIMPLIFIED, 2},
      {MSG_LANGUAGE_CHINESE_TRADITIONAL, 3},
      {MSG_LANGUAGE_ESPERANTO, 0},
   };
   std::vector<std::vector<uint8_t>> forms;
   for (int face = 0; face < 4; face++)
   {
      reference_face reference(noto_cjk, face, (float)size);
      ASSERT_GT(reference.scale, 0.0f) << "fonts-noto-cjk is not installed";
      for (const std::vector<uint8_t> &other : forms)
         ASSERT_NE(reference.cell(0x5316, size), other) << face;
      forms.push_back(reference.cell(0x5316, size));
   }

   for (const auto &c : cases)
   {
      language_scope language(c.language);
      reference_face face(noto_cjk, c.face, (float)size);
      stb_font_instance font(noto_cjk, (float)size);
      ASSERT_NE(font.data, nullptr) << c.language;
      // ス, ロ, ッ, ト, に, 状, 態, 슬, 롯, 저, 장, 骨 and 化.
      for (uint32_t code : {0x30B9u, 0x30EDu, 0x30C3u, 0x30C8u, 0x306Bu, 0x72B6u, 0x614Bu, 0xC2ACu, 0xB86Fu, 0xC800u,
                            0xC7A5u, 0x9AA8u, 0x5316u})
      {
         const struct font_glyph *glyph = font.glyph(code);
         ASSERT_NE(glyph, nullptr) << std::hex << code;
         std::vector<uint8_t> pixels = atlas_cell(font, glyph);
         EXPECT_EQ(pixels, face.cell(code, size)) << c.language << " " << std::hex << code;
         EXPECT_GT(std::count_if(pixels.begin(), pixels.end(), [](uint8_t p) { return p > 128; }), 20) << code;
         int advance = 0, bearing = 0;
         stbtt_GetGlyphHMetrics(&face.info, stbtt_FindGlyphIndex(&face.info, (int)code), &advance, &bearing);
         EXPECT_EQ(glyph->advance_x, (int32_t)((float)advance * face.scale)) << std::hex << code;
      }
   }
}

TEST(stb_unicode_font, refuses_a_cut_collection)
{
   std::string bytes = test_read_file(noto_cjk);
   ASSERT_GT(bytes.size(), 1u << 20) << "fonts-noto-cjk is not installed";
   test_scratch_dir dir;
   // 14 bytes hold the collection's tag and face count but not the first
   // face's offset; 40 not every face's; the others cut into the faces'
   // tables. In Chinese every face's names are read too.
   for (uint32_t language : {MSG_LANGUAGE_ENGLISH, MSG_LANGUAGE_CHINESE_SIMPLIFIED})
   {
      language_scope scope(language);
      for (size_t keep : {(size_t)4, (size_t)14, (size_t)40, (size_t)64, (size_t)4096, bytes.size() / 8})
      {
         std::string path = dir.file("cut.ttc");
         ASSERT_TRUE(test_write_file(path, bytes.substr(0, keep)));
         EXPECT_EQ(stb_unicode_font_renderer.init(path.c_str(), 16.0f), nullptr) << keep;
      }
   }
}

} // namespace
