// Decodes the pictures that tests/fixtures/make_images.py made with
// Debian's encoders and compares them with the reference decoders' RGBA.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kelora-common/formats/image.h"
#include "tests/support/test_support.h"

namespace
{

// One manifest line. For a must_fail entry the size, tolerance and reference keep their defaults.
struct manifest_entry
{
   std::string kind;
   std::string file;
   bool must_fail = false;
   unsigned width = 0;
   unsigned height = 0;
   int tolerance = 0;
   std::string reference;
};

std::string image_fixture(const std::string &name)
{
   return std::string(VANTORO_TEST_BINARY_DIR) + "/fixtures/images/" + name;
}

std::vector<manifest_entry> manifest_of(const std::string &kind)
{
   std::vector<manifest_entry> entries;
   std::ifstream in(image_fixture("manifest.txt"));
   std::string line;
   while (std::getline(in, line))
   {
      std::istringstream fields(line);
      manifest_entry e;
      std::string third;
      // The third field is either the word "fail" or the width, so it is read as text first. After
      // a width come the height, the tolerance and the reference name.
      fields >> e.kind >> e.file >> third;
      if (e.kind != kind)
         continue;
      if (third == "fail")
         e.must_fail = true;
      else
      {
         e.width = (unsigned)std::stoul(third);
         fields >> e.height >> e.tolerance >> e.reference;
      }
      entries.push_back(e);
   }
   return entries;
}

enum image_type type_of(const std::string &kind)
{
   if (kind == "png")
      return IMAGE_TYPE_PNG;
   if (kind == "jpeg")
      return IMAGE_TYPE_JPEG;
   if (kind == "bmp")
      return IMAGE_TYPE_BMP;
   return IMAGE_TYPE_TGA;
}

void check_kind(const std::string &kind, size_t at_least)
{
   std::vector<manifest_entry> entries = manifest_of(kind);
   // A missing manifest gives an empty list, and the loop below would then pass without checking
   // anything.
   ASSERT_GE(entries.size(), at_least) << "fixtures missing for " << kind;
   for (const manifest_entry &e : entries)
   {
      SCOPED_TRACE(e.file);
      std::string data = test_read_file(image_fixture(e.file));
      ASSERT_FALSE(data.empty());
      texture_image image = {};
      image.supports_rgba = true;
      bool ok = image_texture_load_buffer(&image, type_of(kind), (const uint8_t *)data.data(), data.size());
      if (e.must_fail)
      {
         EXPECT_FALSE(ok);
         // A failed decode must leave no pixels behind, so skipping the free below leaks nothing.
         EXPECT_EQ(image.pixels, nullptr);
         EXPECT_EQ(image.width, 0u);
         continue;
      }
      ASSERT_TRUE(ok);
      ASSERT_EQ(image.width, e.width);
      ASSERT_EQ(image.height, e.height);
      std::string ref = test_read_file(image_fixture(e.reference));
      // A reference is raw RGBA without a header, four bytes per pixel. The equal size also keeps
      // the loop inside the bytes expected from the decoder.
      ASSERT_EQ(ref.size(), (size_t)e.width * e.height * 4);
      const uint8_t *got = (const uint8_t *)image.pixels;
      // Only the largest difference is reported, not one failure per byte. A worst_at of 10 reads
      // as pixel 2, channel 2.
      int worst = 0;
      size_t worst_at = 0;
      for (size_t i = 0; i < ref.size(); i++)
      {
         // Where char is signed, a reference byte of 0xFF would become -1 without the uint8_t cast
         // and differ from 255 by 256.
         int d = std::abs((int)got[i] - (int)(uint8_t)ref[i]);
         if (d > worst)
         {
            worst = d;
            worst_at = i;
         }
      }
      EXPECT_LE(worst, e.tolerance) << "pixel " << worst_at / 4 << " channel " << worst_at % 4;
      // The decoded pixels belong to the caller.
      free(image.pixels);
   }
}

} // namespace

TEST(image_decode, png_suite_matches_reference)
{
   check_kind("png", 150);
}

TEST(image_decode, jpeg_matches_djpeg)
{
   check_kind("jpeg", 20);
}

TEST(image_decode, bmp_matches_reference)
{
   check_kind("bmp", 14);
}

TEST(image_decode, tga_matches_reference)
{
   check_kind("tga", 28);
}
