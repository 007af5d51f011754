#include "kelora-common/string/word_wrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

static std::string wrapped(const std::string &text, int width, bool count_characters)
{
   std::vector<char> destination(text.size() + 1);
   return word_wrap(destination.data(), text.c_str(), width, count_characters);
}

TEST(word_wrap, breaks_at_spaces_and_keeps_every_byte)
{
   struct
   {
      const char *text;
      int width;
      const char *expected;
   } cases[] = {
      {"one two three", 7, "one two\nthree"},
      {"one two three", 100, "one two three"},
      {"", 5, ""},
      {"aaa bbb ccc", 3, "aaa\nbbb\nccc"},
      // A word longer than a line stays whole and the rest still follows.
      {"a verylongword and more", 5, "a\nverylongword\nand\nmore"},
      {"verylongword x", 4, "verylongword\nx"},
      // A line feed in the text starts a new line.
      {"ab\ncd ef gh", 5, "ab\ncd\nef gh"},
   };
   for (const auto &c : cases)
   {
      std::string out = wrapped(c.text, c.width, false);
      EXPECT_EQ(out, c.expected) << c.text << " / " << c.width;
      EXPECT_EQ(out.size(), strlen(c.text));
   }
}

TEST(word_wrap, counts_characters_or_bytes)
{
   // "é" is two bytes: by bytes the first line holds only "éé".
   EXPECT_EQ(wrapped("\xC3\xA9\xC3\xA9\xC3\xA9 x", 5, true), "\xC3\xA9\xC3\xA9\xC3\xA9 x");
   EXPECT_EQ(wrapped("\xC3\xA9\xC3\xA9 \xC3\xA9\xC3\xA9", 4, false), "\xC3\xA9\xC3\xA9\n\xC3\xA9\xC3\xA9");
}

TEST(word_wrap, works_in_place)
{
   char text[] = "one two three";
   EXPECT_STREQ(word_wrap(text, text, 7, true), "one two\nthree");
}
