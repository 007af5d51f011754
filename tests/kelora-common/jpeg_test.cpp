#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kelora-common/formats/jpeg/kjpeg.h"
#include "tests/support/test_support.h"

static std::string jpeg_fixture(const char *name)
{
   return test_read_file(std::string(VANTORO_TEST_BINARY_DIR) + "/fixtures/images/" + name);
}

TEST(jpeg_decode, reports_the_file_component_count)
{
   struct
   {
      const char *name;
      int components;
   } cases[] = {{"jpeg_grey.jpg", 1}, {"jpeg_baseline420.jpg", 3}, {"jpeg_progressive444.jpg", 3}};
   for (const auto &c : cases)
   {
      std::string data = jpeg_fixture(c.name);
      ASSERT_FALSE(data.empty()) << c.name;
      unsigned w = 0, h = 0;
      int comp = 0;
      uint8_t *px = jpeg_load_from_memory((const uint8_t *)data.data(), data.size(), &w, &h, &comp, false);
      ASSERT_NE(px, nullptr) << c.name;
      EXPECT_EQ(comp, c.components) << c.name;
      if (c.components == 1)
      {
         for (unsigned i = 0; i < w * h; i++)
            ASSERT_TRUE(px[i * 4] == px[i * 4 + 1] && px[i * 4] == px[i * 4 + 2] && px[i * 4 + 3] == 255);
      }
      free(px);
   }
}

TEST(jpeg_decode, hostile_tables_and_headers_fail)
{
   std::string good = jpeg_fixture("jpeg_baseline444.jpg");
   ASSERT_FALSE(good.empty());
   unsigned w, h;
   size_t dht = good.find("\xFF\xC4");
   size_t sof = good.find("\xFF\xC0");
   ASSERT_NE(dht, std::string::npos);
   ASSERT_NE(sof, std::string::npos);

   std::string too_many_codes = good; // code counts adding up past 256
   for (int i = 0; i < 16; i++)
      too_many_codes[dht + 5 + i] = '\x20';
   std::string bad_sampling = good; // sampling factor 5
   bad_sampling[sof + 11] = '\x51';
   std::string zero_width = good;
   zero_width[sof + 7] = 0;
   zero_width[sof + 8] = 0;
   std::string no_soi = good.substr(2);
   // 16384 x 16384 from a file that holds not a bit for most of its
   // blocks: refused before a gigabyte of planes is made and decoded.
   std::string huge = good;
   huge.replace(sof + 5, 4, "\x40\x00\x40\x00", 4);
   for (const std::string &data : {too_many_codes, bad_sampling, zero_width, no_soi, huge})
      EXPECT_EQ(jpeg_load_from_memory((const uint8_t *)data.data(), data.size(), &w, &h, NULL, false), nullptr);
}

// A scan cut short by a marker where a restart should be leaves the rest
// of the picture undecoded: that part is the same on every decode, never
// what the heap held before.
TEST(jpeg_decode, a_scan_ended_early_leaves_no_stale_memory_in_the_picture)
{
   std::string data = jpeg_fixture("jpeg_restart1.jpg");
   ASSERT_FALSE(data.empty());
   // The fourth restart marker made an end of picture.
   size_t at = data.find("\xFF\xDA");
   ASSERT_NE(at, std::string::npos);
   for (int n = 0; n < 4; n++)
   {
      do
         at = data.find('\xFF', at + 2);
      while (at != std::string::npos && at + 1 < data.size() && ((uint8_t)data[at + 1] & 0xF8) != 0xD0);
      ASSERT_LT(at + 1, data.size());
   }
   data[at + 1] = '\xD9';

   auto decode = [&](unsigned *w, unsigned *h) {
      return jpeg_load_from_memory((const uint8_t *)data.data(), data.size(), w, h, NULL, false);
   };
   unsigned w1 = 0, h1 = 0, w2 = 0, h2 = 0;
   uint8_t *first = decode(&w1, &h1);
   ASSERT_NE(first, nullptr);
   // Freed blocks of the sample buffers' sizes (this 4:2:0 picture's
   // planes, 80 x 64 and 40 x 32, or two MCU rows of them, and their
   // alignment slack), filled, for the next decode.
   std::vector<void *> blocks;
   for (int n = 0; n < 16; n++)
      for (size_t size : {80 * 64 + 15, 40 * 32 + 15, 80 * 32 + 15, 40 * 16 + 15})
      {
         blocks.push_back(malloc(size));
         memset(blocks.back(), 0x5A, size);
      }
   for (void *p : blocks)
      free(p);
   uint8_t *second = decode(&w2, &h2);
   ASSERT_NE(second, nullptr);
   ASSERT_EQ(w1, w2);
   ASSERT_EQ(h1, h2);
   EXPECT_EQ(memcmp(first, second, (size_t)w1 * h1 * 4), 0);
   // The scan ended in the first MCU row: from the third on every sample
   // is zero, never one of the rows decoded before. Zero luma and chroma
   // make red and blue 0 and green 135.
   const uint8_t zero_samples[4] = {0, 135, 0, 255};
   for (unsigned y = 32; y < h1; y++)
      for (unsigned x = 0; x < w1; x++)
         ASSERT_EQ(memcmp(second + ((size_t)y * w1 + x) * 4, zero_samples, 4), 0) << x << "," << y;
   free(first);
   free(second);
}
