/*
 * Checks strlcpy and strlcat against tables of text, size limit and expected outcome, using small
 * stack buffers. Both report the length the full text would have had, so a result not below the
 * size means the text was cut.
 */
#include "kelora-common/compat/compat_strl.h"

#include <gtest/gtest.h>

#include <string>

TEST(compat_strl, strlcpy_cuts_and_terminates)
{
   struct row
   {
      const char *src;
      size_t size;
      const char *left;
   };
   const row rows[] = {
      {"hello", 3, "he"},      {"hello", 5, "hell"}, {"hello", 6, "hello"},
      {"hello", 100, "hello"}, {"", 1, ""},          {"x", 1, ""},
   };
   for (const row &r : rows)
   {
      char buf[16];
      // The filler exposes stray writes: for hello with size 3, he and its terminator take 3 bytes
      // and the other 13 must still be #.
      memset(buf, '#', sizeof(buf));
      EXPECT_EQ(strlcpy(buf, r.src, r.size), strlen(r.src));
      EXPECT_STREQ(buf, r.left) << r.src << " size " << r.size;
      // Nothing past the terminator is touched.
      size_t used = strlen(r.left) + 1;
      EXPECT_EQ(std::string(buf + used, sizeof(buf) - used), std::string(sizeof(buf) - used, '#'));
   }
}

TEST(compat_strl, strlcpy_size_zero_writes_nothing)
{
   char buf[2] = {'#', '#'};
   EXPECT_EQ(strlcpy(buf, "a", 0), 1u);
   EXPECT_EQ(buf[0], '#');
}

TEST(compat_strl, strlcat_appends_within_size)
{
   struct row
   {
      const char *dst, *src;
      size_t size;
      const char *result;
      // Both lengths in full: 6 + 3 = 9 for abcdef and xyz, even at size 4.
      size_t returned;
   };
   const row rows[] = {
      {"abcdef", "xyz", 8, "abcdefx", 9},
      {"abc", "xyz", 16, "abcxyz", 6},
      {"", "xyz", 3, "xy", 3},
      // The text already fills the size: nothing is appended, the length of
      // dst still counts in full.
      {"abcdef", "xyz", 7, "abcdef", 9},
      {"abcdef", "xyz", 4, "abcdef", 9},
   };
   for (const row &r : rows)
   {
      char buf[16] = {};
      strcpy(buf, r.dst);
      EXPECT_EQ(strlcat(buf, r.src, r.size), r.returned) << r.dst << " + " << r.src;
      EXPECT_STREQ(buf, r.result);
   }
}
