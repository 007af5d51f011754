#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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
