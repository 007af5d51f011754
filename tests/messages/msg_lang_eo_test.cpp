/*
 * Checks Esperanto at two levels: msg_text_eo shows what the language's own table answers, while
 * msg_text_get and msg_help_get show what the user gets once English has filled the gaps.
 */
#include <gtest/gtest.h>

#include <string.h>

#include "messages/msg_hash.h"
#include "messages/msg_languages.h"
#include "tests/messages/msg_language_fixture.h"

// Esperanto: English texts but for one row, its own rows for label numbers,
// and English help behind its no-information text.

using msg_esperanto = msg_in_language<MSG_LANGUAGE_ESPERANTO>;

TEST_F(msg_esperanto, own_rows_answer_label_numbers_and_the_rest_is_english)
{
   static const struct
   {
      msg_enum msg;
      const char *text;
   } cases[] = {
      {1277, "3DS Fundo Ekrano"},
      {602, "Input Hotkey Binds"},
      {740, "Input User %u Binds"},
      {230, "Loaded state from slot #%d."},
      {3212, "No information is available."},
      {3149, "Database - Filter : Origin"},
      {3182, "Database - Filter : Releasedate By Year"},
      {71, "Failed to start audio driver. Will continue without audio."},
      {72, "Found last state slot"},
      {1015, "Show Online Updater"},
      {2976, "Rename"},
      {3474, "null"},
      {3589, "null"},
   };
   for (const auto &c : cases)
      EXPECT_STREQ(msg_text_eo(c.msg), c.text) << c.msg;
   // English and German both answer 3149 with its identifier, so the readable text from
   // msg_text_get shows that the Esperanto row is asked first.
   EXPECT_STREQ(msg_text_en(3149), "database_cursor_list_entry_origin");
   EXPECT_STREQ(msg_text_de(3149), "database_cursor_list_entry_origin");
   EXPECT_STREQ(msg_text_get(3149), "Database - Filter : Origin");
   EXPECT_STREQ(msg_text_get(2), "Failed to set disk");
   // The table's "null" for 3474 counts as no answer, so msg_text_get gives the English text
   // instead.
   EXPECT_STREQ(msg_text_get(3474), msg_text_en(3474));
}

TEST_F(msg_esperanto, help_without_english_help_keeps_the_no_information_text)
{
   char s[256] = "";
   // -1 reports that no help was found, even though the buffer now holds the no-information text.
   EXPECT_EQ(msg_help_get(0, s, sizeof(s)), -1);
   EXPECT_STREQ(s, "No information is available.");
   // Emptied so that the second lookup starts like the first, without the no-information text left
   // in the buffer.
   s[0] = '\0';
   EXPECT_EQ(msg_help_get(312, s, sizeof(s)), 0);
   EXPECT_STREQ(s, "Toggles menu.");
}
