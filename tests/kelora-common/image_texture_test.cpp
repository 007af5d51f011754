/*
 * Follows a picture from its path to a texture_image: the extension chooses the type, the channels
 * are put in the order asked for, and a refused file leaves an empty record. The load tests write
 * a small PNG into a scratch directory and read it back. Pixels from a successful load belong to
 * the caller, who frees them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "kelora-common/formats/image.h"
#include "kelora-common/formats/png/kpng.h"
#include "tests/support/test_support.h"

TEST(image_texture, type_comes_from_the_extension_ignoring_case)
{
   // A known last extension wins over an earlier one, but archive.png.bak shows that an unknown
   // one does not hide the .png before it.
   struct
   {
      const char *path;
      enum image_type type;
   } cases[] = {
      {"a/b/shot.png", IMAGE_TYPE_PNG},
      {"IMAGE.PNG", IMAGE_TYPE_PNG},
      {"shot.tga.png", IMAGE_TYPE_PNG},
      {"photo.JpEg", IMAGE_TYPE_JPEG},
      {"photo.jpg", IMAGE_TYPE_JPEG},
      {"c:\\dir.png\\icon.bmp", IMAGE_TYPE_BMP},
      {"x.TGA", IMAGE_TYPE_TGA},
      {"archive.png.bak", IMAGE_TYPE_PNG},
      {"notes.txt", IMAGE_TYPE_NONE},
      {"png", IMAGE_TYPE_NONE},
      {"", IMAGE_TYPE_NONE},
   };
   for (const auto &c : cases)
      EXPECT_EQ(image_texture_get_type(c.path), c.type) << c.path;
   EXPECT_EQ(image_texture_get_type(nullptr), IMAGE_TYPE_NONE);
}

TEST(image_texture, color_shift_moves_channels_and_skips_argb)
{
   uint32_t pixels[2] = {0xFFFF0000u, 0x80123456u};
   texture_image image = {2, 1, pixels, false};
   // These are the positions the channels already have in 0xAARRGGBB, so nothing has to move and
   // the answer is false.
   EXPECT_FALSE(image_color_shift(16, 8, 0, 24, &image));
   EXPECT_EQ(pixels[0], 0xFFFF0000u);
   // Red goes to bit 0 and blue to bit 16: 0x80123456 has red 12 and blue 56 and becomes
   // 0x80563412.
   EXPECT_TRUE(image_color_shift(0, 8, 16, 24, &image));
   EXPECT_EQ(pixels[0], 0xFF0000FFu);
   EXPECT_EQ(pixels[1], 0x80563412u);
}

// A 2x1 picture written by the encoder: red and blue, opaque.
static std::string two_pixel_png(const test_scratch_dir &dir, const char *name)
{
   const uint8_t bgr[6] = {0, 0, 255, 255, 0, 0};
   std::string path = dir.file(name);
   EXPECT_TRUE(png_save_bgr24(path.c_str(), bgr, 2, 1, 6));
   return path;
}

TEST(image_texture, load_gives_argb_or_rgba_words)
{
   test_scratch_dir dir;
   std::string path = two_pixel_png(dir, "Red.PNG");

   texture_image image = {};
   ASSERT_TRUE(image_texture_load(&image, path.c_str()));
   ASSERT_EQ(image.width, 2u);
   ASSERT_EQ(image.height, 1u);
   EXPECT_EQ(image.pixels[0], 0xFFFF0000u);
   EXPECT_EQ(image.pixels[1], 0xFF0000FFu);
   free(image.pixels);

   image = {};
   // The flag is an input too: set before the load, it asks for red in the lowest byte.
   image.supports_rgba = true;
   ASSERT_TRUE(image_texture_load(&image, path.c_str()));
   EXPECT_EQ(image.pixels[0], 0xFF0000FFu);
   EXPECT_TRUE(image.supports_rgba);
   free(image.pixels);
}

TEST(image_texture, failed_load_clears_the_record)
{
   test_scratch_dir dir;
   std::string png = two_pixel_png(dir, "ok.png");
   std::string wrong = dir.file("not-a-picture.png");
   ASSERT_TRUE(test_write_file(wrong, "definitely not a PNG file"));
   std::string renamed = dir.file("picture.txt");
   ASSERT_TRUE(test_write_file(renamed, test_read_file(png)));

   uint32_t dummy = 0;
   for (const std::string &path : {wrong, renamed, dir.file("missing.png")})
   {
      // The pixel pointer refers to a local variable, so a failed load must drop it without
      // freeing it.
      texture_image image = {5, 6, &dummy, true};
      EXPECT_FALSE(image_texture_load(&image, path.c_str())) << path;
      EXPECT_EQ(image.width, 0u);
      EXPECT_EQ(image.height, 0u);
      EXPECT_EQ(image.pixels, nullptr);
      EXPECT_FALSE(image.supports_rgba);
   }
}
