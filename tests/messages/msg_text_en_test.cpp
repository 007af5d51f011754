/*
 * Holds the English catalogue to fixed totals and sample answers. A number is answered by an
 * identifier from the label table or by a row in one of three range tables, and msg_text_en gives
 * the string "null" when neither has it. The tests call the English functions directly, so they
 * set no language. Adding or removing an entry means adjusting the totals here.
 */
#include <gtest/gtest.h>

#include <string>

#include "messages/msg_hash.h"
#include "messages/msg_service_names.h"
#include "messages/msg_tables.h"

TEST(msg_text_en, ranges_hold_their_counts_of_rows)
{
   static const struct
   {
      const msg_text_rows *table;
      msg_enum first, last;
      unsigned rows;
   } ranges[] = {
      {&msg_text_en_0_1099_rows, 0, 1099, 707},
      {&msg_text_en_1100_2299_rows, 1100, 2299, 578},
      {&msg_text_en_2300_3589_rows, 2300, 3589, 765},
   };
   unsigned empty = 0;
   for (const auto &range : ranges)
   {
      unsigned rows = 0;
      // Every table is searched for every number, not just its own range, so a row filed in the
      // wrong table is caught.
      for (msg_enum msg = 0; msg < MSG_ENUM_COUNT; msg++)
      {
         // NULL means there is no row; an empty text is still a row and is counted as one.
         const char *text = msg_rows_find(range.table, msg);
         if (!text)
            continue;
         EXPECT_TRUE(msg >= range.first && msg <= range.last) << msg;
         // Identifiers shadow texts, so no number may have both.
         EXPECT_STREQ(msg_label_en(msg), "null") << msg;
         rows++;
         empty += !*text;
      }
      EXPECT_EQ(rows, range.rows) << range.first;
   }
   // The total over all three tables; the numbers themselves are listed in
   // empty_texts_are_empty_not_null.
   EXPECT_EQ(empty, 15u);
}

TEST(msg_text_en, 571_numbers_have_no_english_entry)
{
   // Counts numbers with neither identifier nor row. Empty texts differ from "null" and stay out
   // of it.
   unsigned none = 0;
   for (msg_enum msg = 0; msg < MSG_ENUM_COUNT; msg++)
      none += std::string(msg_text_en(msg)) == "null";
   EXPECT_EQ(none, 571u);
}

TEST(msg_text_en, answers_sample_numbers)
{
   // Both seams have an identifier on one side: 1099 and 2300 come from the label table, 1100 and
   // 2299 from rows. 3590 lies just past the last range. Formats are compared unexpanded, with
   // "%s" and "%1" still in them.
   static const struct
   {
      msg_enum msg;
      const char *text;
   } cases[] = {
      // First and last of each range, and the numbers around the seams.
      {0, "Unknown"},
      {1098, "Menu Font"},
      {1099, "xmb_layout"},
      {1100, "Select a different layout for the XMB interface."},
      {2299, "Audio Resampler"},
      {2300, "record_driver"},
      {2301, "Record driver to use."},
      {3589, "Play Time:"},
      {3590, "null"},
      // The identifier shadows the text of its own.
      {2, "Failed to set disk"},
      {47, "configured in port"},
      {71, "failed_to_start_audio_driver"},
      {72, "found_last_state_slot"},
      {86, "disconnect_device_from_a_valid_port"},
      {89, "bringing_up_command_interface_at_port"},
      {350, "input_hotkey_binds_0"},
      // Neither identifier nor text.
      {277, "null"},
      // Escapes and conversions as they stand.
      {24, "\"%s\" has disconnected"},
      {13, "%.*s has joined as player %u"},
      {3405, "Are you sure you want to delete the playlist \"%1\"?"},
      {3518, "Equal to %u (%X)"},
      {3212, "No information is available."},
      // Names the texts leave to the project.
      {1426, MSG_ACHIEVEMENTS_SERVICE_NAME},
      {1428, "Input the username of your " MSG_ACHIEVEMENTS_SERVICE_NAME " account."},
      {3067, MSG_RATING_SCHEME_NAME " level"},
   };
   for (const auto &c : cases)
      EXPECT_STREQ(msg_text_en(c.msg), c.text) << c.msg;
}

TEST(msg_text_en, empty_texts_are_empty_not_null)
{
   // A caller can't take "null" as the sign for these: they have a row, and its text is "".
   static const msg_enum empty[] = {2011, 2020, 2023, 2026, 2029, 2032, 2035, 2044,
                                    2047, 2050, 2053, 2056, 2059, 2062, 2926};
   for (msg_enum msg : empty)
      EXPECT_STREQ(msg_text_en(msg), "") << msg;
}
