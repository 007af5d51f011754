// The module's header comes before the runtime's <cstring> and <string.h>
// here (and after them in posix_string_order_test.cpp): both orders must
// reach the module's functions.
#include "kelora-common/compat/posix_string.h"

#include <cstring>
#include <string.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

TEST(posix_string, names_reach_this_module)
{
   // Comparing addresses catches a name still bound to the runtime's function even where both
   // would return the same results.
   EXPECT_EQ(&strcasecmp, &compat_strcasecmp);
   EXPECT_EQ(&strtok_r, &compat_strtok_r);
   EXPECT_EQ(&strdup, &compat_strdup);
}

// Reduces a result to -1, 0 or 1, since the table states only the order and not the size of the
// difference.
static int sign(int v)
{
   return (v > 0) - (v < 0);
}

TEST(posix_string, strcasecmp_folds_ascii_on_signed_bytes)
{
   struct row
   {
      const char *a, *b;
      int sign;
   };
   const row rows[] = {
      {"abc", "ABC", 0},
      {"", "", 0},
      {"abc", "abd", -1},
      {"ABD", "abc", 1},
      {"ab", "abc", -1},
      {"abc", "AB", 1},
      {"Z", "a", 1},
      // "_" lies between the capitals and the small letters: folding first
      // puts it before them.
      {"_", "a", -1},
      {"_", "A", -1},
      // Non-ASCII bytes are negative and order before every ASCII byte.
      {"\xC3\xA9", "a", -1},
      {"a", "\xC3\xA9", 1},
      {"\xC3\x89", "\xC3\xA9", -1},
   };
   for (const row &r : rows)
      EXPECT_EQ(sign(strcasecmp(r.a, r.b)), r.sign) << r.a << " / " << r.b;
   // The result is the difference of the folded bytes, here 1. Without folding, 'b' - 'A' would be
   // 33.
   EXPECT_EQ(strcasecmp("b", "A"), 'b' - 'a');
}

static std::vector<std::string> tokens(const char *text, const char *delimiters)
{
   // strtok_r writes into its text, so it gets a private copy, terminator included.
   std::vector<char> buf(text, text + strlen(text) + 1);
   std::vector<std::string> out;
   char *save = nullptr;
   // Only the first call passes the text; later ones pass null and resume from save.
   for (char *t = strtok_r(buf.data(), delimiters, &save); t; t = strtok_r(nullptr, delimiters, &save))
      out.push_back(t);
   return out;
}

TEST(posix_string, strtok_r_never_returns_empty_tokens)
{
   using list = std::vector<std::string>;
   EXPECT_EQ(tokens(",,a,,b,", ","), (list{"a", "b"}));
   EXPECT_EQ(tokens("a b\tc", " \t"), (list{"a", "b", "c"}));
   EXPECT_EQ(tokens("abc", ","), (list{"abc"}));
   EXPECT_EQ(tokens("", ","), list{});
   EXPECT_EQ(tokens(",,,", ","), list{});
   // With no delimiters nothing can split the text, so it comes back whole.
   EXPECT_EQ(tokens("a,b", ""), (list{"a,b"}));
}

TEST(posix_string, strtok_r_overwrites_delimiters_and_keeps_its_place)
{
   char text[] = ",a;b";
   char *save = nullptr;
   // Missing arguments give null and must leave the text intact for the real scan that follows.
   EXPECT_EQ(strtok_r(text, ",;", nullptr), nullptr);
   EXPECT_EQ(strtok_r(text, nullptr, &save), nullptr);
   char *first = strtok_r(text, ",;", &save);
   EXPECT_EQ(first, text + 1);
   // Skipped leading delimiters are overwritten too, not just the one that ends the token.
   EXPECT_EQ(text[0], '\0');
   EXPECT_EQ(text[2], '\0');
   EXPECT_EQ(save, text + 3);
   EXPECT_STREQ(strtok_r(nullptr, ",;", &save), "b");
   // save now rests on the terminator, which is why further calls keep returning null.
   EXPECT_EQ(save, text + 4);
   EXPECT_EQ(strtok_r(nullptr, ",;", &save), nullptr);
   EXPECT_EQ(strtok_r(nullptr, ",;", &save), nullptr);
}

TEST(posix_string, strdup_copies)
{
   const char *texts[] = {"", "hello", "\xF0\x9F\x98\x80"};
   for (const char *t : texts)
   {
      char *copy = strdup(t);
      ASSERT_NE(copy, nullptr);
      EXPECT_NE(copy, t);
      EXPECT_STREQ(copy, t);
      free(copy);
   }
}
