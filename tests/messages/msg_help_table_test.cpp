/*
 * Checks msg_help_from_table, which answers a help number from whatever pieces a language's table
 * supplies. One table here fills in every piece and another has plain rows alone, so the same
 * numbers show both the answer and the default path. A return of 0 ends the search, while -1 lets
 * the caller go on to English. The page names are message numbers, so the expected pages hold
 * catalogue texts in English.
 */
#include <gtest/gtest.h>

#include <string.h>
#include <string>

#include "messages/msg_hash.h"
#include "messages/msg_tables.h"

// The help form the translations fill in, on a table of the test's own.

namespace
{
// 386 lies in the hotkey block and 1000 outside it, which gives one row of each kind.
constexpr msg_row test_rows[] = {{386, "hotkey text"}, {1000, "plain text"}};
constexpr auto test_dense = msg_rows_dense<0, MSG_ENUM_COUNT>(test_rows);
const msg_help_video_text test_video[] = {{"gdi", "GDI text"}};

// Each number supplies the text for one %s, in order: 2664, 2604 and 2815 become "Online Updater",
// "Core Updater" and "Core". The count beside a format must match both its list and its %s marks.
const msg_enum names3[] = {2664, 2604, 2815};
const msg_enum names_gamepad[] = {2670, 2872, 779};
const msg_enum names5[] = {2670, 2842, 2670, 2842, 977};
const msg_enum names6[] = {2670, 2842, 977, 2670, 2842, 959};
const msg_enum names_load_content[] = {2785, 2670, 1400, 2643};
const msg_enum names_scanning[] = {1629, 1614, 1617, 1696, 2934};

const msg_help_table test_full = {
   .rows = {0, MSG_ENUM_COUNT, test_dense.data()},
   .hotkey_block = true,
   .resampler_sinc = "sinc text",
   .resampler_cc = "cc text",
   .input_udev = "udev text",
   .input_linuxraw = "linuxraw text",
   .input_generic = "generic input text",
   .video = {"current video text", test_video, 1},
   .load_content_page = {"{%s|%s|%s|%s}", names_load_content, 4},
   .core_page = {"[%s|%s|%s]", names3, 3},
   .gamepad_page = {"<%s|%s|%s>", names_gamepad, 3},
   .troubleshooting_intro = "intro:",
   .troubleshooting_list = {"%s,%s,%s,%s,%s,%s", names6, 6},
   .scanning_page = {"(%s|%s|%s|%s|%s)", names_scanning, 5},
};

// Plain rows only, as a reduced language has them.
const msg_help_table test_plain = {.rows = {0, MSG_ENUM_COUNT, test_dense.data()}};

// start must fit in the 1024 bytes, and result must not be NULL here.
std::string run(const msg_help_table *table, msg_enum msg, int *result, const char *start = "")
{
   char s[1024];
   strcpy(s, start);
   *result = msg_help_from_table(table, msg, s, sizeof(s));
   return s;
}

const char *no_information = "No information is available.";
} // namespace

TEST(msg_help_from_table, a_full_table_answers_every_piece)
{
   int r = 1;
   EXPECT_EQ(run(&test_full, 386, &r), "hotkey text");
   EXPECT_EQ(r, 0);
   // A hotkey without a text of its own answers 0, so English is not asked.
   EXPECT_EQ(run(&test_full, 388, &r), no_information);
   EXPECT_EQ(r, 0);
   EXPECT_EQ(run(&test_full, 1000, &r, "old"), "plain text");
   EXPECT_EQ(r, 0);
   // 1001 has no row and is no hotkey, so it returns -1 where hotkey 388 returned 0 with the same
   // text.
   EXPECT_EQ(run(&test_full, 1001, &r), no_information);
   EXPECT_EQ(r, -1);
   // With no driver setting the "gdi" text is not chosen and the general video text answers.
   EXPECT_EQ(run(&test_full, 2303, &r), "current video text");
   EXPECT_EQ(r, 0);
   EXPECT_EQ(run(&test_full, 2306, &r), "generic input text");
   EXPECT_EQ(r, 0);
   // No resampler is set and there is no general text for one, so the buffer stays as it was, but
   // the entry is still answered.
   EXPECT_EQ(run(&test_full, 2297, &r, "kept"), "kept");
   EXPECT_EQ(r, 0);
   EXPECT_EQ(run(&test_full, 3227, &r), "[Online Updater|Core Updater|Core]");
   EXPECT_EQ(run(&test_full, 3233, &r), "<Settings|Onscreen Overlay|Hide Overlay In Menu>");
   EXPECT_EQ(run(&test_full, 3237, &r),
             "intro:Settings,Video,Estimated Screen Framerate,Settings,Video,Threaded Video");
   EXPECT_EQ(run(&test_full, 1694, &r, "old"), "{File Browser|Settings|Directory|Load Core}");
   EXPECT_EQ(run(&test_full, 3241, &r), "(Scan Content|Scan Directory|Scan File|Load Content|Collections)");
   EXPECT_EQ(r, 0);
}

TEST(msg_help_from_table, missing_pieces_take_the_default_path)
{
   static const msg_enum numbers[] = {386, 388, 1694, 2297, 2303, 2306, 3227, 3233, 3237, 3241};
   for (msg_enum msg : numbers)
   {
      int r = 1;
      std::string text = run(&test_plain, msg, &r, "kept");
      // 386 is answered by its plain row. 388 has no row, and as this table leaves hotkey_block
      // false it takes the default path, unlike in the full table.
      if (msg == 386)
      {
         EXPECT_EQ(text, "hotkey text");
         EXPECT_EQ(r, 0);
         continue;
      }
      EXPECT_EQ(text, "kept") << msg;
      EXPECT_EQ(r, -1) << msg;
      EXPECT_EQ(run(&test_plain, msg, &r), no_information) << msg;
   }
}

TEST(msg_help_from_table, the_troubleshooting_scratch_text_ends_at_a_whole_character)
{
   // 499 bytes, then a two-byte character across the scratch text's end.
   static const std::string format = std::string(499, 'x') + "\xc3\xbc%s%s%s%s%s";
   // Members not named here are zero, so the page must be answered without any rows.
   const msg_help_table table = {
      .troubleshooting_intro = "intro:",
      .troubleshooting_list = {format.c_str(), names5, 5},
   };
   int r = 1;
   // 6 + 499 = 505 bytes fit easily in the 1024 of run(), so the cut comes from the scratch text.
   // Half of the two-byte character would be invalid UTF-8, so it goes whole.
   EXPECT_EQ(run(&table, 3237, &r), "intro:" + std::string(499, 'x'));
   EXPECT_EQ(r, 0);
}
