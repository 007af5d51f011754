#include "kelora-common/string/stdstring.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>

TEST(stdstring, is_empty)
{
   EXPECT_TRUE(str_is_empty(nullptr));
   EXPECT_TRUE(str_is_empty(""));
   EXPECT_FALSE(str_is_empty(" "));
}

TEST(stdstring, comparisons)
{
   struct row
   {
      const char *a, *b;
      bool equal, nocase;
   };
   const row rows[] = {
      {nullptr, nullptr, false, false},
      {"a", nullptr, false, false},
      {nullptr, "a", false, false},
      {"", "", true, true},
      {"abc", "abc", true, true},
      {"Abc", "aBC", false, true},
      {"abc", "abcd", false, false},
      {"abcd", "abc", false, false},
      {"[Z]", "[z]", false, true},
      // "@" and "`" sit beside the capitals and the small letters.
      {"@", "`", false, false},
      // Only ASCII folds: small and capital e with acute accent differ.
      {"\xC3\xA9", "\xC3\x89", false, false},
   };
   for (const row &r : rows)
   {
      SCOPED_TRACE(std::string(r.a ? r.a : "(null)") + " / " + (r.b ? r.b : "(null)"));
      // Equal literals may share storage; b gets its own.
      std::string b_copy = r.b ? r.b : "";
      const char *b = r.b ? b_copy.c_str() : nullptr;
      EXPECT_EQ(str_equal(r.a, b), r.equal);
      EXPECT_EQ(str_not_equal(r.a, b), !r.equal);
      EXPECT_EQ(str_equal_nocase(r.a, b), r.nocase);
      EXPECT_EQ(str_equal_nocase_distinct(r.a, b), r.nocase);
   }
}

TEST(stdstring, same_pointer_twice)
{
   const char *s = "Same";
   EXPECT_TRUE(str_equal(s, s));
   EXPECT_TRUE(str_equal_nocase(s, s));
   EXPECT_FALSE(str_equal_nocase_distinct(s, s));
   char copy[] = "sAME";
   EXPECT_TRUE(str_equal_nocase_distinct(s, copy));
}

// The order of the C library's strcasecmp in the "C" locale, which sorted
// the file browser's names before: the same sign for every pair.
TEST(stdstring, nocase_order_is_strcasecmp_in_the_c_locale)
{
   const char *const names[] = {"",         "a",      "A",      "b",    "B",     "_",     "[",   "`",
                                "{",        "game 1", "Game 2", "GAME", "game",  "Z.bin", "z_b", "\xc3\xa9",
                                "\xc3\x89", "ab\x80", "AB",     "a~",   "0.iso", "@x",    "Zz",  "zZ"};
   for (const char *a : names)
      for (const char *b : names)
      {
         int ours = str_compare_nocase(a, b), theirs = strcasecmp(a, b);
         EXPECT_EQ((ours > 0) - (ours < 0), (theirs > 0) - (theirs < 0)) << "\"" << a << "\" \"" << b << "\"";
      }
}
