#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>
#include <vector>

#include "messages/msg_hash.h"
#include "messages/msg_languages.h"
#include "messages/msg_tables.h"
#include "tests/messages/msg_language_fixture.h"

// Dutch as the user sees it: its own rows before any label table, English
// behind them, and English help with the Dutch no-information text.

namespace
{
using msg_dutch = msg_in_language<MSG_LANGUAGE_DUTCH>;
} // namespace

TEST_F(msg_dutch, own_rows_replace_label_identifiers_and_null_sends_the_rest_to_english)
{
   const std::vector<msg_text_case> cases = {
      {71, "Failed to start audio driver. Will continue without audio."},
      {1015, "Online Updater Weergeven"},
      // Of the filters beside 3148 Dutch holds no row: English's text, and
      // English's identifier beside it.
      {3148, "Database - Filter : Uitgever"},
      {3149, "null"},
      {3151, "null"},
      {1, "null"},
      {3474, "null"},
      // Esperanto, Arabic and Greek keep their English names.
      {3206, "null"},
      {3209, "null"},
      {3210, "null"},
      {3212, "Informatie is niet beschikbaar."},
   };
   msg_expect_texts(msg_text_nl, cases);
   EXPECT_STREQ(msg_text_get(3149), "database_cursor_list_entry_origin");
   EXPECT_STREQ(msg_text_get(3151), "Database - Filter : Origin");
   EXPECT_STREQ(msg_text_get(3474), "Emulator");
   EXPECT_STREQ(msg_text_get(3206), "Esperanto");
   EXPECT_STREQ(msg_text_get(3209), "Arabic");
   EXPECT_STREQ(msg_text_get(3210), "Greek");
}

TEST_F(msg_dutch, rows_formatted_with_the_english_arguments_print_them_in_place)
{
   char s[256];
   snprintf(s, sizeof(s), msg_text_get(230), 4);
   EXPECT_STREQ(s, "State geladen van slot #4.");
   snprintf(s, sizeof(s), msg_text_get(76), "Jan", "192.0.2.5");
   EXPECT_STREQ(s, "Verbonden met: \"Jan (192.0.2.5)\"");
}

TEST_F(msg_dutch, help_is_english_but_for_the_two_dutch_texts)
{
   // English help where it has a text; where it has none, Dutch's own
   // words stay, and the welcome line is Dutch.
   EXPECT_EQ(msg_help_run(msg_help_get, 312).text, msg_english_help(312));
   EXPECT_EQ(msg_help_run(msg_help_get, 0).text, "Geen informatie beschikbaar.");
   EXPECT_EQ(msg_help_run(msg_help_get, 1498).text, "Welkom bij Vantoro\n");
}
