/*
 * Checks the conversions between UTF-16 and UTF-8, the decoder that reads one code point at a
 * time, and the helpers that count, copy and allocate text. Tables pin the edge cases, while
 * seeded random text is compared with the answer of the Windows conversion functions. The encoder
 * and decoder also check each other: random code points are encoded, decoded and rebuilt into
 * UTF-16. Sentinel characters after the expected output show any write beyond it.
 */
#include "kelora-common/encodings/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{

// Converts in two passes: a null buffer only measures, then the text is written into a string of
// exactly that length. Both passes must agree. EXPECT is used because ASSERT cannot appear in a
// function that returns a value.
std::string utf8_of(const std::wstring &w)
{
   size_t length = 0;
   EXPECT_TRUE(utf16_to_utf8_buf(nullptr, &length, w.data(), w.size()));
   std::string out(length, '\0');
   size_t written = 0;
   EXPECT_TRUE(utf16_to_utf8_buf(out.data(), &written, w.data(), w.size()));
   EXPECT_EQ(written, length);
   return out;
}

// Appends one code point, as a surrogate pair from 0x10000 up. For 0x1F600 the remainder is
// 0xF600: its upper bits 0x3D give 0xD83D, its lower ten bits 0x200 give 0xDE00. A value in the
// surrogate range would go in as a lone unit, so callers that want valid text must not pass one.
void append_utf16(std::wstring &w, uint32_t cp)
{
   if (cp < 0x10000)
      w += (wchar_t)cp;
   else
   {
      w += (wchar_t)(0xD800 + ((cp - 0x10000) >> 10));
      w += (wchar_t)(0xDC00 + ((cp - 0x10000) & 0x3FF));
   }
}

// The platform's own conversion; false when it refuses the text.
bool platform_utf8(const std::wstring &w, std::string &out)
{
   // WideCharToMultiByte treats a length of zero as an error, so empty text is answered here as
   // the success it is.
   if (w.empty())
   {
      out.clear();
      return true;
   }
   // WC_ERR_INVALID_CHARS makes a lone surrogate fail instead of turning into a replacement
   // character. The explicit length lets embedded zeros through and keeps a terminator out of the
   // count.
   int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, w.data(), (int)w.size(), nullptr, 0, nullptr, nullptr);
   if (n <= 0)
      return false;
   out.assign((size_t)n, '\0');
   WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, w.data(), (int)w.size(), out.data(), n, nullptr, nullptr);
   return true;
}

// Yields only code points that can be encoded: no branch can return a surrogate, which lets the
// caller demand that the platform accept the text.
uint32_t random_code_point(std::mt19937 &rng)
{
   // Weighted towards each encoded length and the edges between them.
   static const uint32_t edges[] = {0x0,    0x7F,   0x80,   0x7FF,  0x800,   0xD7FF,
                                    0xE000, 0xFFFD, 0xFFFE, 0xFFFF, 0x10000, 0x10FFFF};
   switch (rng() % 5)
   {
      case 0:
         return edges[rng() % (sizeof(edges) / sizeof(edges[0]))];
      case 1:
         return rng() % 0x80;
      case 2:
         return 0x80 + rng() % (0x800 - 0x80);
      case 3:
      {
         uint32_t cp = 0x800 + rng() % (0x10000 - 0x800);
         // Moves a surrogate up past the range: 0xD800 becomes 0xE000 and 0xDFFF becomes 0xE7FF.
         return (cp >= 0xD800 && cp <= 0xDFFF) ? cp + 0x800 : cp;
      }
      default:
         return 0x10000 + rng() % 0x100000;
   }
}

} // namespace

TEST(utf16_to_utf8, table)
{
   struct row
   {
      std::wstring in;
      bool ok;
      std::string out; // the bytes produced (up to the failure)
   };
   // A failing row lists what comes before the bad unit. In the last row the first high surrogate
   // is followed by another high one, so conversion stops there with nothing produced, although a
   // valid pair comes next.
   const row rows[] = {
      {L"", true, ""},
      {L"abc", true, "abc"},
      {std::wstring(L"a\0b", 3), true, std::string("a\0b", 3)},
      {L"\x00E9", true, "\xC3\xA9"},
      {L"\x07FF\x0800", true, "\xDF\xBF\xE0\xA0\x80"},
      {L"\xFFFF", true, "\xEF\xBF\xBF"},
      {L"\xD83D\xDE00", true, "\xF0\x9F\x98\x80"},
      {L"\xDBFF\xDFFF", true, "\xF4\x8F\xBF\xBF"},
      {L"\xDE00", false, ""},
      {L"ab\xDE00z", false, "ab"},
      {L"a\xD83D", false, "a"},
      {L"a\xD83Dz", false, "a"},
      {L"\xD83D\xD83D\xDE00", false, ""},
   };
   for (const row &r : rows)
   {
      // Starts at a value no row expects, so a call that leaves the length unset is noticed. The
      // length must be set on failure too.
      size_t measured = 99;
      EXPECT_EQ(utf16_to_utf8_buf(nullptr, &measured, r.in.data(), r.in.size()), r.ok);
      EXPECT_EQ(measured, r.out.size());
      // Four spare characters catch a write past the reported length, including a terminator,
      // which this form does not add.
      std::string out(r.out.size() + 4, '#');
      size_t written = 99;
      EXPECT_EQ(utf16_to_utf8_buf(out.data(), &written, r.in.data(), r.in.size()), r.ok);
      ASSERT_EQ(written, r.out.size());
      EXPECT_EQ(out.substr(0, written), r.out);
      EXPECT_EQ(out.substr(written), "####");
   }
}

TEST(utf16_to_utf8, random_code_points_agree_with_the_platform)
{
   std::mt19937 rng(2024);
   for (int round = 0; round < 2000; round++)
   {
      std::wstring w;
      for (size_t n = rng() % 20; n > 0; n--)
         append_utf16(w, random_code_point(rng));
      std::string expected;
      ASSERT_TRUE(platform_utf8(w, expected));
      ASSERT_EQ(utf8_of(w), expected) << "round " << round;

      // Every code point decodes back, one character at a time.
      std::wstring back;
      const char *cursor = expected.c_str();
      const char *end = cursor + expected.size();
      while (cursor < end)
      {
         // The decoder returns 0 at a zero byte and does not move, so an embedded U+0000 has to be
         // stepped over by hand; otherwise this loop would not end.
         if (*cursor == '\0')
         {
            back += L'\0';
            cursor++;
            continue;
         }
         append_utf16(back, utf8_next_codepoint(&cursor));
      }
      ASSERT_EQ(cursor, end);
      ASSERT_EQ(back, w) << "round " << round;
   }
}

TEST(utf16_to_utf8, random_units_with_lone_surrogates_are_refused_like_the_platform_does)
{
   std::mt19937 rng(99);
   // Both halves of pairs are in the set, so random strings hold valid pairs as well as lone
   // halves, and both answers of the platform get compared.
   const wchar_t units[] = {L'a', 0xE9, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xFFFF};
   for (int round = 0; round < 2000; round++)
   {
      std::wstring w;
      for (size_t n = 1 + rng() % 8; n > 0; n--)
         w += units[rng() % (sizeof(units) / sizeof(units[0]))];
      std::string expected;
      bool platform_ok = platform_utf8(w, expected);
      size_t length = 0;
      ASSERT_EQ(utf16_to_utf8_buf(nullptr, &length, w.data(), w.size()), platform_ok);
      if (platform_ok)
      {
         ASSERT_EQ(utf8_of(w), expected);
      }
   }
}

TEST(utf16_to_utf8, string_form_cuts_at_4096_and_fails_untouched)
{
   std::wstring w(3000, (wchar_t)0x00E9); // 6000 bytes of UTF-8
   std::vector<char> out(4100, '#');
   ASSERT_TRUE(utf16_to_utf8_string(w.c_str(), out.data()));
   // 4095 bytes plus the terminator fill the 4096. The cut counts bytes, not characters: 4095 is
   // odd, so it falls inside a two-byte character.
   EXPECT_EQ(strlen(out.data()), 4095u);
   EXPECT_EQ(out[4096], '#');

   // Eight bytes are enough because the strings converted into it are short; the function is not
   // told the buffer's size.
   char small[8] = "keep";
   EXPECT_FALSE(utf16_to_utf8_string(L"a\xDC00", small));
   EXPECT_STREQ(small, "keep");
   EXPECT_TRUE(utf16_to_utf8_string(L"\x65E5", small));
   EXPECT_STREQ(small, "\xE6\x97\xA5");
}

TEST(utf8_length, counts_characters)
{
   EXPECT_EQ(utf8_length(""), 0u);
   EXPECT_EQ(utf8_length("abc"), 3u);
   EXPECT_EQ(utf8_length("\xC3\xA9\xC3\xA8\xC3\xAA"), 3u);
   EXPECT_EQ(utf8_length("a\xF0\x9F\x98\x80z"), 3u);
}

TEST(utf8_copy_chars, copies_whole_characters)
{
   struct row
   {
      const char *src;
      size_t chars;
      const char *copy;
   };
   // The literals are split after a hex escape because a following a or b would be read as more
   // hex digits. The count limits characters while the return value is in bytes: two characters of
   // the first row are 3 + 1 = 4 bytes.
   const row rows[] = {
      {"\xE6\x97\xA5"
       "ab",
       2,
       "\xE6\x97\xA5"
       "a"},
      {"abc", 0, ""},
      {"abc", 10, "abc"},
      {"", 3, ""},
      {"a\xF0\x9F\x98\x80"
       "b",
       2, "a\xF0\x9F\x98\x80"},
   };
   for (const row &r : rows)
   {
      char dst[4096];
      memset(dst, '#', sizeof(dst));
      EXPECT_EQ(utf8_copy_chars(dst, r.src, r.chars), strlen(r.copy));
      EXPECT_STREQ(dst, r.copy);
   }
   char untouched[4] = "xyz";
   // A null source leaves the destination alone, unlike the empty string above, which still writes
   // a terminator.
   EXPECT_EQ(utf8_copy_chars(untouched, nullptr, 3), 0u);
   EXPECT_STREQ(untouched, "xyz");
}

TEST(utf8_copy_chars, never_splits_a_character_at_the_limit)
{
   // 4094 ASCII bytes, then a three-byte character that would end at 4097.
   std::string src(4094, 'a');
   src += "\xE6\x97\xA5"
          "tail";
   std::vector<char> dst(4096, '#');
   // The character count is far too large to matter, so only the 4096-byte limit acts here.
   EXPECT_EQ(utf8_copy_chars(dst.data(), src.c_str(), 100000), 4094u);
   EXPECT_EQ(std::string(dst.data()), std::string(4094, 'a'));

   std::string exact(4092, 'a');
   exact += "\xE6\x97\xA5"
            "tail";
   // The counterpart that just fits: 4092 + 3 = 4095 bytes, and the terminator takes the last
   // place.
   EXPECT_EQ(utf8_copy_chars(dst.data(), exact.c_str(), 100000), 4095u);
   EXPECT_EQ(std::string(dst.data()), exact.substr(0, 4095));
}

TEST(utf8_next_codepoint, malformed_sequences_give_replacements)
{
   struct row
   {
      const char *in;
      std::vector<uint32_t> code_points;
   };
   // How much one replacement consumes depends on the lead byte. A lead that can never be valid,
   // such as 0xC0 or 0xF5, is consumed alone, and its continuation bytes then give one replacement
   // each. A usable lead with all its continuation bytes is consumed whole, even when the value is
   // overlong, a surrogate or too large.
   const row rows[] = {
      {"a\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80", {'a', 0xE9, 0x65E5, 0x1F600}},
      // Cut short by the terminator: the cursor stops on it.
      {"\xC3", {0xFFFD}},
      {"\xE6\x97", {0xFFFD}},
      {"\xF0\x9F\x98", {0xFFFD}},
      // Cut short by a byte that starts something else: that byte is kept.
      {"\xC3"
       "A",
       {0xFFFD, 'A'}},
      {"\xE6\x97\xC3\xA9", {0xFFFD, 0xE9}},
      // Stray continuation bytes and leads that cannot start a character.
      {"\x80\xBF", {0xFFFD, 0xFFFD}},
      {"\xF8\x88\x80\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
      {"\xFE\xFF", {0xFFFD, 0xFFFD}},
      // Overlong forms, surrogates and values beyond U+10FFFF.
      {"\xC0\xAF", {0xFFFD, 0xFFFD}},
      {"\xE0\x80\xAF", {0xFFFD}},
      {"\xF0\x80\x80\xAF", {0xFFFD}},
      {"\xED\xA0\x80", {0xFFFD}},
      {"\xED\xBF\xBF", {0xFFFD}},
      {"\xF4\x90\x80\x80", {0xFFFD}},
      {"\xF5\x80\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
      // The largest values of each length are fine.
      {"\x7F\xDF\xBF\xEF\xBF\xBF\xF4\x8F\xBF\xBF", {0x7F, 0x7FF, 0xFFFF, 0x10FFFF}},
   };
   for (const row &r : rows)
   {
      const char *cursor = r.in;
      const char *end = r.in + strlen(r.in);
      std::vector<uint32_t> got;
      while (cursor < end)
         got.push_back(utf8_next_codepoint(&cursor));
      EXPECT_EQ(cursor, end) << r.in;
      EXPECT_EQ(got, r.code_points) << r.in;
      // At the terminator the decoder keeps returning 0 and stays put, so calling it again at the
      // end is harmless.
      EXPECT_EQ(utf8_next_codepoint(&cursor), 0u);
      EXPECT_EQ(cursor, end);
   }
}

TEST(utf8_next_codepoint, random_bytes_never_pass_the_terminator)
{
   std::mt19937 rng(5);
   // Lead and continuation bytes are the interesting ones.
   const unsigned char bytes[] = {'a', 0x80, 0xBF, 0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF7, 0xFF};
   for (int round = 0; round < 20000; round++)
   {
      std::vector<char> text;
      for (size_t n = rng() % 7; n > 0; n--)
         text.push_back((char)bytes[rng() % sizeof(bytes)]);
      size_t length = text.size();
      text.push_back('\0');
      // Bytes past the terminator that would decode if they were read.
      text.push_back((char)0x80);
      text.push_back((char)0x80);
      text.push_back((char)0x80);
      const char *cursor = text.data();
      const char *end = text.data() + length;
      size_t steps = 0;
      while (cursor < end)
      {
         const char *before = cursor;
         uint32_t cp = utf8_next_codepoint(&cursor);
         // Each call must advance, or a caller's loop would never end on bad input.
         ASSERT_GT(cursor, before);
         ASSERT_LE(cursor, end);
         ASSERT_TRUE(cp == 0xFFFD || cp < 0xD800 || (cp > 0xDFFF && cp <= 0x10FFFF));
         // With at least one byte consumed per call, the number of steps cannot exceed the number
         // of bytes.
         ASSERT_LE(++steps, length);
      }
      ASSERT_EQ(utf8_next_codepoint(&cursor), 0u);
      ASSERT_EQ(cursor, end);
   }
}

// Null is the answer for empty text, not an allocated empty string, so callers must expect it and
// cannot treat it as proof of a failed conversion.
TEST(utf_codepage, empty_texts_give_null)
{
   EXPECT_EQ(utf8_to_wide_alloc(""), nullptr);
   EXPECT_EQ(wide_to_utf8_alloc(L""), nullptr);
   EXPECT_EQ(local_to_utf8_alloc(""), nullptr);
   EXPECT_EQ(local_to_utf8_alloc(nullptr), nullptr);
}

TEST(utf_codepage, round_trip_through_utf16)
{
   const char *texts[] = {"plain", "\xCE\xA9mega \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80"};
   for (const char *t : texts)
   {
      wchar_t *wide = utf8_to_wide_alloc(t);
      ASSERT_NE(wide, nullptr);
      char *back = wide_to_utf8_alloc(wide);
      ASSERT_NE(back, nullptr);
      EXPECT_STREQ(back, t);
      // Runs the same wide text through the buffer encoder too, so both ways to UTF-8 must agree.
      std::string ours = utf8_of(std::wstring(wide));
      EXPECT_EQ(ours, t);
      // The returned strings belong to the caller and are released with free.
      free(wide);
      free(back);
   }
}

TEST(utf_codepage, text_that_is_not_utf8_is_read_in_the_ansi_code_page)
{
   // 0xE9 alone is no UTF-8, but it is a character in the ANSI code page.
   const char local[] = "caf\xE9";
   wchar_t expected[16] = {};
   // The expected text comes from the platform at run time, because what 0xE9 means depends on the
   // machine's code page. The length -1 includes the terminator.
   ASSERT_GT(MultiByteToWideChar(CP_ACP, 0, local, -1, expected, 16), 0);
   wchar_t *wide = utf8_to_wide_alloc(local);
   ASSERT_NE(wide, nullptr);
   EXPECT_EQ(std::wstring(wide), std::wstring(expected));
   free(wide);

   char *utf8 = local_to_utf8_alloc(local);
   ASSERT_NE(utf8, nullptr);
   EXPECT_EQ(std::string(utf8), utf8_of(std::wstring(expected)));
   free(utf8);
}
