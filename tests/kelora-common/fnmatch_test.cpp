/*
 * Checks fnmatch, which takes the pattern before the text and returns 0 for a match and 1
 * otherwise. A table fixes the individual rules, random pairs are compared with reference_match,
 * and a last test feeds a pattern full of stars to a long text. reference_match recurses at every
 * star, so it is given only short inputs.
 */
#include "kelora-common/compat/fnmatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

TEST(fnmatch, table)
{
   struct row
   {
      const char *pattern, *text;
      int result;
   };
   // A star also spans "/", and letter case counts. In the failing "*a*b*c*" row the only c comes
   // before the b, so the order of the pieces decides.
   const row rows[] = {
      {"*.zip", "dir/x.zip", 0},
      {"*.zip", "x.zip.bak", 1},
      {"*", "", 0},
      {"", "", 0},
      {"", "a", 1},
      {"a", "", 1},
      {"***", "a/b/c", 0},
      {"a*", "a", 0},
      {"*a*b*c*", "xxaxxbxxcxx", 0},
      {"*a*b*c*", "xxaxxcxxbxx", 1},
      {"?", "", 1},
      {"?", "a", 0},
      {"??", "a", 1},
      {"a?c", "abc", 0},
      {"ABC", "abc", 1},
      {"[abc]", "b", 0},
      {"[abc]", "d", 1},
      // No ranges: "-" is a member like any other.
      {"[a-c]", "b", 1},
      {"[a-c]", "-", 0},
      {"[a-c]", "c", 0},
      // No negation either.
      {"[!a]", "b", 1},
      {"[!a]", "!", 0},
      {"[^a]", "^", 0},
      // A set never closed matches nothing, not even its own bytes.
      {"[ab", "[ab", 1},
      {"[ab", "a", 1},
      {"*[ab", "x[ab", 1},
      {"[]", "]", 1},
      {"[*]", "*", 0},
      {"[*]", "x", 1},
      {"a\\*", "a*", 0},
      {"a\\*", "ab", 1},
      {"\\?", "?", 0},
      {"\\?", "x", 1},
      // A "\" that ends the pattern matches nothing.
      {"a\\", "a", 1},
      {"a\\", "a\\", 1},
      {"*.[ch]", "src/x.c", 0},
      {"*.[ch]", "src/x.cc", 1},
   };
   for (const row &r : rows)
      EXPECT_EQ(fnmatch(r.pattern, r.text), r.result) << r.pattern << " vs " << r.text;
}

// The plain reading of the rules: after a star, the rest of the pattern at
// every later position of the text.
static bool reference_match(const char *p, const char *t)
{
   if (*p == '*')
   {
      while (*p == '*')
         p++;
      // The rest is tried before the end check, so it also gets the empty tail: "a*" matches "a"
      // because the pattern left after the star is empty too.
      for (;; t++)
      {
         if (reference_match(p, t))
            return true;
         if (!*t)
            return false;
      }
   }
   if (!*p)
      return !*t;
   if (!*t)
      return false;
   if (*p == '?')
      return reference_match(p + 1, t + 1);
   if (*p == '[')
   {
      // The search starts right after the "[", so "[]" is a closed set without members and matches
      // nothing.
      const char *close = strchr(p + 1, ']');
      if (!close)
         return false;
      for (const char *m = p + 1; m < close; m++)
         if (*m == *t)
            return reference_match(close + 1, t + 1);
      return false;
   }
   // The escaped byte is compared literally: "\*" uses up two pattern bytes and one text byte.
   if (*p == '\\')
      return p[1] && p[1] == *t && reference_match(p + 2, t + 1);
   return *p == *t && reference_match(p + 1, t + 1);
}

TEST(fnmatch, agrees_with_the_plain_backtracking_reading)
{
   // The fixed seed gives the same 20000 pairs on each run, so a failure can be repeated. Lengths
   // run from 0 to 8.
   std::mt19937 rng(77);
   const char pattern_bytes[] = "ab*?[]\\-";
   // Only the text can hold "/", so just a star or "?" can match it there.
   const char text_bytes[] = "ab*?[]\\-/";
   for (int round = 0; round < 20000; round++)
   {
      std::string pattern, text;
      for (size_t n = rng() % 9; n > 0; n--)
         pattern += pattern_bytes[rng() % (sizeof(pattern_bytes) - 1)];
      for (size_t n = rng() % 9; n > 0; n--)
         text += text_bytes[rng() % (sizeof(text_bytes) - 1)];
      int expected = reference_match(pattern.c_str(), text.c_str()) ? 0 : 1;
      ASSERT_EQ(fnmatch(pattern.c_str(), text.c_str()), expected) << pattern << " vs " << text;
   }
}

TEST(fnmatch, many_stars_stay_cheap)
{
   // Backtracking over every star would take about 40^10 steps here.
   std::string pattern;
   for (int i = 0; i < 10; i++)
      pattern += "*a";
   pattern += "*b";
   std::string text(4000, 'a');
   // Without a b in the text, a backtracking matcher would try each placement of the stars before
   // giving up.
   EXPECT_EQ(fnmatch(pattern.c_str(), text.c_str()), 1);
   text += 'b';
   EXPECT_EQ(fnmatch(pattern.c_str(), text.c_str()), 0);
}
