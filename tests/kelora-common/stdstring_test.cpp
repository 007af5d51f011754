#include "kelora-common/string/stdstring.h"

#include <gtest/gtest.h>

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
