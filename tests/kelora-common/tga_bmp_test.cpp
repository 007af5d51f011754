#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "kelora-common/formats/image.h"

namespace
{

std::string tga_header(int cmap_type, int type, int cmap_len, int cmap_bits, int w, int h, int bits, int descriptor)
{
   unsigned char hd[18] = {0,
                           (unsigned char)cmap_type,
                           (unsigned char)type,
                           0,
                           0,
                           (unsigned char)cmap_len,
                           (unsigned char)(cmap_len >> 8),
                           (unsigned char)cmap_bits,
                           0,
                           0,
                           0,
                           0,
                           (unsigned char)w,
                           (unsigned char)(w >> 8),
                           (unsigned char)h,
                           (unsigned char)(h >> 8),
                           (unsigned char)bits,
                           (unsigned char)descriptor};
   return std::string((const char *)hd, 18);
}

bool load(enum image_type type, const std::string &file, texture_image *image)
{
   *image = {};
   image->supports_rgba = true;
   return image_texture_load_buffer(image, type, (const uint8_t *)file.data(), file.size());
}

} // namespace

TEST(tga_decode, packets_maps_grey_alpha_and_orientation)
{
   texture_image image;
   // Run packet 0x83: four equal pixels; raw packet 0x03: four given ones.
   std::string rle = tga_header(0, 10, 0, 0, 8, 1, 24, 0x20) + "\x83\x01\x02\x03" + "\x03" +
                     std::string("\x10\x11\x12\x20\x21\x22\x30\x31\x32\x40\x41\x42");
   ASSERT_TRUE(load(IMAGE_TYPE_TGA, rle, &image));
   EXPECT_EQ(image.pixels[0], 0xFF010203u); // B,G,R in the file: R=3 G=2 B=1
   EXPECT_EQ(image.pixels[3], 0xFF010203u);
   EXPECT_EQ(image.pixels[4], 0xFF101112u);
   EXPECT_EQ(image.pixels[7], 0xFF404142u);
   free(image.pixels);

   // An index past the map shows entry 0.
   std::string mapped = tga_header(1, 1, 2, 24, 2, 1, 8, 0x20) + "\x0A\x0B\x0C\x1A\x1B\x1C" + "\x01\x09";
   ASSERT_TRUE(load(IMAGE_TYPE_TGA, mapped, &image));
   EXPECT_EQ(image.pixels[0], 0xFF1A1B1Cu);
   EXPECT_EQ(image.pixels[1], 0xFF0A0B0Cu);
   free(image.pixels);

   // 16-bit grey (value, alpha).
   ASSERT_TRUE(load(IMAGE_TYPE_TGA, tga_header(0, 3, 0, 0, 1, 1, 16, 0x20) + "\x50\x80", &image));
   EXPECT_EQ(image.pixels[0], 0x80505050u);
   free(image.pixels);

   // Bottom-up rows: the last stored row comes first.
   ASSERT_TRUE(load(IMAGE_TYPE_TGA, tga_header(0, 3, 0, 0, 1, 2, 8, 0) + "\x11\x22", &image));
   EXPECT_EQ(image.pixels[0], 0xFF222222u);
   EXPECT_EQ(image.pixels[1], 0xFF111111u);
   free(image.pixels);
}

TEST(tga_decode, uncovered_rows_are_black_and_bad_headers_fail)
{
   texture_image image;
   // Three rows of 2 grey pixels, only one stored (top first).
   ASSERT_TRUE(load(IMAGE_TYPE_TGA, tga_header(0, 3, 0, 0, 2, 3, 8, 0x20) + "\x77\x77\x55", &image));
   EXPECT_EQ(image.pixels[0], 0xFF777777u);
   for (int i = 2; i < 6; i++)
      EXPECT_EQ(image.pixels[i], 0xFF000000u) << i;
   free(image.pixels);

   const std::string bad[] = {
      tga_header(0, 2, 0, 0, 0, 1, 24, 0),               // no width
      tga_header(0, 4, 0, 0, 1, 1, 24, 0),               // unknown type
      tga_header(0, 2, 0, 0, 1, 1, 15, 0),               // 15-bit pixels
      tga_header(1, 1, 4, 15, 1, 1, 8, 0),               // 15-bit map entries
      tga_header(1, 1, 0, 24, 1, 1, 8, 0),               // empty map
      tga_header(1, 1, 200, 24, 1, 1, 8, 0),             // map past the end
      tga_header(0, 2, 0, 0, 65535, 65535, 32, 0) + "x", // too large to exist
   };
   for (const std::string &file : bad)
   {
      EXPECT_FALSE(load(IMAGE_TYPE_TGA, file, &image));
      EXPECT_EQ(image.pixels, nullptr);
   }
}

namespace
{

void le(std::string &s, uint32_t v, int bytes)
{
   for (int i = 0; i < bytes; i++)
      s += (char)(v >> (8 * i));
}

// A 40-byte-header BMP of the given size and depth, followed by data.
std::string bmp(int32_t w, int32_t h, int bpp, uint32_t offset, const std::string &data)
{
   std::string s = "BM";
   le(s, 0, 4);
   le(s, 0, 4);
   le(s, offset, 4);
   le(s, 40, 4);
   le(s, (uint32_t)w, 4);
   le(s, (uint32_t)h, 4);
   le(s, 1, 2);
   le(s, bpp, 2);
   for (int i = 0; i < 6; i++)
      le(s, 0, 4);
   return s + data;
}

} // namespace

TEST(bmp_decode, sizes_from_the_file_are_checked)
{
   texture_image image;
   std::string pixel("\x01\x02\x03\x00", 4);
   ASSERT_TRUE(load(IMAGE_TYPE_BMP, bmp(1, 1, 24, 54, pixel), &image));
   EXPECT_EQ(image.pixels[0], 0xFF010203u);
   free(image.pixels);

   // A short file reads zeros for the missing pixels.
   ASSERT_TRUE(load(IMAGE_TYPE_BMP, bmp(2, 2, 24, 54, pixel), &image));
   EXPECT_EQ(image.pixels[2], 0xFF010203u); // bottom-up: first stored row is the last
   EXPECT_EQ(image.pixels[0], 0xFF000000u);
   free(image.pixels);

   const std::string bad[] = {
      bmp(0, 1, 24, 54, pixel),          bmp(-5, 1, 24, 54, pixel),          bmp(1, 0, 24, 54, pixel),
      bmp(1, INT32_MIN, 24, 54, pixel),  bmp(100000, 100000, 24, 54, pixel), bmp(1, 1, 1, 62, pixel), // 1-bit
      bmp(1, 1, 32, 54, pixel),          // 32-bit with a 40-byte header
      bmp(1, 1, 8, 54 + 257 * 4, pixel), // 257 palette entries
      bmp(1, 1, 8, 54, pixel),           // no palette at all
   };
   for (const std::string &file : bad)
   {
      EXPECT_FALSE(load(IMAGE_TYPE_BMP, file, &image));
      EXPECT_EQ(image.pixels, nullptr);
   }
}

TEST(image_decode, a_header_its_data_cannot_begin_to_fill_is_refused)
{
   // A file cut short still reads zeros for what is missing, but a few
   // bytes naming a picture of hundreds of megabytes describe no picture:
   // they would size and fill a buffer of a gigabyte.
   texture_image image;
   std::string pixels(64, '\x40');
   struct
   {
      enum image_type type;
      std::string file;
      bool decodes;
   } cases[] = {
      {IMAGE_TYPE_BMP, bmp(16, 16, 24, 54, pixels), true}, // 64 of its 768 bytes
      {IMAGE_TYPE_BMP, bmp(16384, 16384, 24, 54, pixels), false},
      {IMAGE_TYPE_BMP, bmp(13, 16842759, 8, 54 + 4, "\x01\x02\x03\x00" + pixels), false},
      {IMAGE_TYPE_TGA, tga_header(0, 2, 0, 0, 20, 20, 32, 0x20) + pixels + pixels, true}, // 128 of 1600
      {IMAGE_TYPE_TGA, tga_header(0, 2, 0, 0, 16384, 16384, 32, 0x20) + pixels, false},
      // Run-length packets make 128 pixels of 5 bytes: 16384 x 16384 needs 10 MiB.
      {IMAGE_TYPE_TGA, tga_header(0, 10, 0, 0, 16384, 16384, 32, 0x20) + pixels, false},
      {IMAGE_TYPE_TGA, tga_header(0, 10, 0, 0, 1024, 1024, 32, 0x20) + std::string(2600, '\xFF'), true},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.file.size());
      EXPECT_EQ(load(c.type, c.file, &image), c.decodes);
      EXPECT_EQ(image.pixels != nullptr, c.decodes);
      free(image.pixels);
   }
}
