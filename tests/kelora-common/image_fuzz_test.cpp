// Mutations of the picture fixtures: every decode must end, in a picture
// or an error, never in a crash or a hang. Bounded in count and in time.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "kelora-common/formats/image.h"
#include "tests/support/test_support.h"

TEST(image_fuzz, mutated_fixtures_end_in_pictures_or_errors)
{
   std::string dir = std::string(VANTORO_TEST_BINARY_DIR) + "/fixtures/images/";
   std::ifstream manifest(dir + "manifest.txt");
   std::vector<std::pair<enum image_type, std::string>> seeds;
   std::string line;
   while (std::getline(manifest, line))
   {
      std::istringstream fields(line);
      std::string kind, file;
      fields >> kind >> file;
      enum image_type type = kind == "png"    ? IMAGE_TYPE_PNG
                             : kind == "jpeg" ? IMAGE_TYPE_JPEG
                             : kind == "bmp"  ? IMAGE_TYPE_BMP
                                              : IMAGE_TYPE_TGA;
      std::string data = test_read_file(dir + file);
      if (!data.empty() && data.size() < 64 * 1024)
         seeds.emplace_back(type, data);
   }
   ASSERT_GT(seeds.size(), 100u);

   std::mt19937 rnd(12345);
   const ULONGLONG deadline = GetTickCount64() + 60 * 1000;
   unsigned runs = 0, decoded = 0;
   for (; runs < 20000 && GetTickCount64() < deadline; runs++)
   {
      const auto &seed = seeds[rnd() % seeds.size()];
      std::string data = seed.second;
      switch (rnd() % 4)
      {
         case 0: // a few random bytes
            for (unsigned n = 1 + rnd() % 8; n; n--)
               data[rnd() % data.size()] = (char)rnd();
            break;
         case 1: // bytes in the header area, where sizes and counts live
            for (unsigned n = 1 + rnd() % 4; n; n--)
               data[rnd() % std::min<size_t>(data.size(), 64)] = (char)rnd();
            break;
         case 2: // cut short
            data.resize(rnd() % data.size());
            break;
         default: // 0x00 or 0xFF runs, the bytes markers and lengths use
            for (size_t at = rnd() % data.size(), n = 1 + rnd() % 16; n && at < data.size(); n--)
               data[at++] = (rnd() & 1) ? '\xFF' : '\0';
            break;
      }
      texture_image image = {};
      if (image_texture_load_buffer(&image, seed.first, (const uint8_t *)data.data(), data.size()))
      {
         decoded++;
         EXPECT_GT(image.width, 0u);
         EXPECT_GT(image.height, 0u);
         free(image.pixels);
      }
   }
   std::printf("%u mutated pictures, %u decoded, the rest refused\n", runs, decoded);
   EXPECT_GT(runs, 500u);
}
