/*
 * Checks how the menu's ticker fits text into a field of a given width: printed whole, cut with
 * dots, or scrolled by bounce or loop as the tick index grows. Most tests go through a helper that
 * builds the request and returns text and scroll flag together, while the fixture resets the
 * global activity flag around each test. The last test compares nothing itself: it writes a grid
 * of cases to a file for an outside check.
 */
#include "menu/menu_animation.h"

#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace
{
struct ticked
{
   std::string text;
   bool scrolls;
};

ticked ticker(const char *text, unsigned width, uint64_t idx, bool selected = true,
              enum menu_ticker_type type = MENU_TICKER_BOUNCE, const char *spacer = NULL)
{
   static char out[MENU_TICKER_OUTPUT_SIZE];
   // Filled with a visible character, so a ticker that writes nothing or forgets the terminator
   // shows up as a run of x instead of passing on leftovers from the previous call.
   memset(out, 'x', sizeof(out));
   out[sizeof(out) - 1] = '\0';
   struct menu_ticker_request request = {selected, width, idx, type, out, text, spacer};
   bool scrolls = menu_ticker_text(&request);
   return {out, scrolls};
}

class menu_ticker_test : public ::testing::Test
{
protected:
   void SetUp() override
   {
      // The ticker reports scrolling through this global, and some tests expect it to be still
      // false at their end, so it must not carry over from an earlier test.
      menu_ticker_active = false;
   }
   void TearDown() override
   {
      menu_ticker_active = false;
   }
};

TEST_F(menu_ticker_test, a_text_that_fits_is_printed_whole_and_does_not_scroll)
{
   EXPECT_EQ(ticker("Video", 5, 3).text, "Video");
   EXPECT_FALSE(ticker("Video", 5, 3).scrolls);
   // Five characters but six bytes, so counting bytes would make it too long for the width of 5.
   EXPECT_EQ(ticker("Vidéo", 5, 3).text, "Vidéo") << "counted in characters, not bytes";
   EXPECT_EQ(ticker("", 5, 3).text, "");
   EXPECT_FALSE(ticker("", 0, 3).scrolls);
   EXPECT_FALSE(menu_ticker_active);

   // No text leaves the field as the caller prepared it.
   char out[MENU_TICKER_OUTPUT_SIZE] = "kept";
   struct menu_ticker_request request = {true, 4, 0, MENU_TICKER_LOOP, out, NULL, " | "};
   EXPECT_FALSE(menu_ticker_text(&request));
   EXPECT_STREQ(out, "kept");
}

TEST_F(menu_ticker_test, an_unselected_field_is_cut_with_dots_within_its_width)
{
   // The three dots count towards the width: 7 leaves room for 4 of the 8 characters.
   EXPECT_EQ(ticker("Settings", 7, 0, false).text, "Sett...");
   EXPECT_EQ(ticker("日本語のテキスト", 7, 0, false).text, "日本語の...");
   EXPECT_FALSE(ticker("Settings", 7, 0, false).scrolls);
   // Narrower than the dots: what fits of the text.
   EXPECT_EQ(ticker("Settings", 3, 0, false).text, "...");
   EXPECT_EQ(ticker("Settings", 2, 0, false).text, "Se");
   EXPECT_EQ(ticker("日本語", 1, 0, false).text, "日");
   EXPECT_EQ(ticker("Settings", 0, 0, false).text, "");
   EXPECT_FALSE(menu_ticker_active);
}

TEST_F(menu_ticker_test, bounce_rests_three_ticks_at_each_end)
{
   // One character too long: offsets 0, 0, 0, 1, 1, 1, then again.
   const char *expected[] = {"abcd", "abcd", "abcd", "bcde", "bcde", "bcde", "abcd", "abcd"};
   // With e characters too many, a cycle takes 2e + 4 ticks: here e = 1 gives 6, so index 6 starts
   // over at "abcd".
   for (uint64_t idx = 0; idx < 8; idx++)
   {
      ticked t = ticker("abcde", 4, idx);
      EXPECT_EQ(t.text, expected[idx]) << idx;
      EXPECT_TRUE(t.scrolls);
   }
   EXPECT_TRUE(menu_ticker_active);
   // The same in three-byte characters, and a longer way: e = 3, period 10.
   const char *wide[] = {"日本", "日本", "日本", "本語", "語の", "のテ", "のテ", "のテ", "語の", "本語", "日本"};
   // Five characters in a width of 2 give the offsets 0, 0, 0, 1, 2, 3, 3, 3, 2, 1, and index 10
   // is back at 0.
   for (uint64_t idx = 0; idx < 11; idx++)
      EXPECT_EQ(ticker("日本語のテ", 2, idx).text, wide[idx]) << idx;
   // The counter is 64 bits wide.
   EXPECT_EQ(ticker("abcde", 4, UINT64_C(6000000000)).text, "abcd") << "6e9 mod 6 = 0";
}

TEST_F(menu_ticker_test, loop_shows_the_width_from_the_endless_text_and_spacer)
{
   const struct
   {
      uint64_t idx;
      const char *ascii;
      const char *wide;
   } cases[] = {
      {0, "abcd", "αβγδ"}, {4, "ef12", "εζ•◦"}, {6, "123a", "•◦★α"}, {8, "3abc", "★αβγ"}, {9, "abcd", "αβγδ"},
   };
   for (const auto &c : cases)
   {
      // Text and spacer form a ring of 6 + 3 = 9 characters, and the index is the starting place:
      // 4 reads "ef12", 8 reads "3abc" across the seam, and 9 is 0 again.
      ticked t = ticker("abcdef", 4, c.idx, true, MENU_TICKER_LOOP, "123");
      EXPECT_EQ(t.text, c.ascii) << c.idx;
      EXPECT_TRUE(t.scrolls);
      // The same ring in multi-byte characters, which shows that the index steps by characters and
      // not by bytes.
      EXPECT_EQ(ticker("αβγδεζ", 4, c.idx, true, MENU_TICKER_LOOP, "•◦★").text, c.wide) << c.idx;
   }
   // Without a spacer the text follows itself.
   EXPECT_EQ(ticker("abcdef", 4, 4, true, MENU_TICKER_LOOP).text, "efab");
   // A field narrower than the spacer shows spacer only, never more than
   // its width.
   const char *narrow[] = {"a", "b", "c", " ", "|", " ", "a"};
   // The ring "abc | " has 6 characters, so index 3 shows the spacer's first blank and index 6 is
   // "a" again.
   for (uint64_t idx = 0; idx < 7; idx++)
      EXPECT_EQ(ticker("abc", 1, idx, true, MENU_TICKER_LOOP, " | ").text, narrow[idx]) << idx;
   EXPECT_EQ(ticker("abc", 2, 4, true, MENU_TICKER_LOOP, " | ").text, "| ");
}

TEST_F(menu_ticker_test, the_output_is_cut_between_characters_within_its_buffer)
{
   // 1366 three-byte characters: 4098 bytes, cut at 4095 (1365 whole).
   std::string long_text;
   for (int i = 0; i < 1366; i++)
      long_text += "語";
   // The width of 2000 exceeds the 1366 characters, so the text fits the field and only the
   // buffer's size cuts it.
   ticked whole = ticker(long_text.c_str(), 2000, 0);
   EXPECT_EQ(whole.text.size(), 4095u);
   EXPECT_EQ(whole.text, long_text.substr(0, 4095));
   // Four-byte characters: 4092 is the last boundary.
   std::string emoji;
   for (int i = 0; i < 1100; i++)
      emoji += "😀";
   // Starting at 7, the 1050 characters of the window all come from the text, 4200 bytes in all;
   // 1023 whole characters make the 4092 that fit.
   EXPECT_EQ(ticker(emoji.c_str(), 1050, 7, true, MENU_TICKER_LOOP, "★").text.size(), 4092u);
   // The dots would follow 1047 characters, 4188 bytes in, which is already past the end of the
   // buffer.
   EXPECT_EQ(ticker(emoji.c_str(), 1050, 7, false).text.size(), 4092u) << "the dots find no room";
}

// The ticker's answers for the reference check against Python's slicing
// (tests/menu/ticker_reference.py) when VANTORO_TICKER_REFERENCE names a
// file: one line a case, "selected width idx type spacer text out scrolls"
// with the three texts in hexadecimal ("-" for no spacer).
TEST(menu_ticker_reference, cases_for_the_reference_check)
{
   const char *out = getenv("VANTORO_TICKER_REFERENCE");
   // An ordinary run without the variable skips this test and writes no file.
   if (!out || !*out)
      GTEST_SKIP() << "run by menu_ticker.python_slicing_check";
   // Binary mode keeps "\n" from becoming "\r\n" on Windows.
   std::ofstream file(out, std::ios::binary);
   ASSERT_TRUE(file.good());
   // Hexadecimal keeps blanks inside a text from splitting the line's fields, so " | " becomes
   // "207c20". An empty string is written as "=", which keeps its field present and distinct from
   // the "-" of a missing spacer.
   auto hex = [](const std::string &s) {
      static const char digits[] = "0123456789abcdef";
      std::string h;
      // Taken as unsigned char because the bytes of multi-byte characters can be negative as plain
      // char, and the shift would then give a negative index.
      for (unsigned char ch : s)
      {
         h += digits[ch >> 4];
         h += digits[ch & 15];
      }
      return h.empty() ? std::string("=") : h;
   };
   std::string long_wide;
   // Two-byte and three-byte characters are mixed, so a byte position cannot be worked out from a
   // character index by one multiplication.
   for (int i = 0; i < 1400; i++)
      long_wide += i % 3 ? "語" : "é";
   std::string long_emoji;
   for (int i = 0; i < 1030; i++)
      long_emoji += i % 2 ? "😀" : "a";
   const std::vector<std::string> texts = {
      "",        "a",        "Hello, World", "Ça été très ü", "日本語のテキストです", "😀🎮👾🕹 mixed ascii",
      long_wide, long_emoji,
   };
   const char *spacers[] = {NULL, " | ", "★☆", "    "};
   const unsigned widths[] = {0, 1, 2, 3, 4, 5, 11, 40, 1024, 1500};
   std::vector<uint64_t> indices;
   for (uint64_t i = 0; i < 30; i++)
      indices.push_back(i);
   // Does not fit in 32 bits, so the reference check also covers large counters.
   indices.push_back(UINT64_C(123456789012));
   for (const std::string &text : texts)
   {
      // The long texts with fewer indices: their lines are long.
      size_t index_count = text.size() > 1000 ? 4 : indices.size();
      // Each short text gives 10 widths x 2 x 2 x 4 spacers x 31 indices = 4960 lines, each long
      // one 640.
      for (unsigned width : widths)
         for (int selected = 0; selected < 2; selected++)
            for (int type = 0; type < 2; type++)
               for (const char *spacer : spacers)
                  for (size_t i = 0; i < index_count; i++)
                  {
                     // A fresh, zeroed buffer for each case, so no output can be left over from
                     // the one before.
                     char buffer[MENU_TICKER_OUTPUT_SIZE] = "";
                     struct menu_ticker_request request = {
                        selected != 0, width, indices[i], (enum menu_ticker_type)type, buffer, text.c_str(), spacer};
                     bool scrolls = menu_ticker_text(&request);
                     file << selected << " " << width << " " << indices[i] << " " << type << " "
                          << (spacer ? hex(spacer) : std::string("-")) << " " << hex(text) << " " << hex(buffer) << " "
                          << scrolls << "\n";
                  }
   }
   // This test runs without the fixture, so it resets the flag itself after the scrolling cases.
   menu_ticker_active = false;
}
} // namespace
