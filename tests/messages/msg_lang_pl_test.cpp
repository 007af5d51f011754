#include <gtest/gtest.h>

#include "messages/msg_hash.h"
#include "messages/msg_languages.h"
#include "tests/messages/msg_language_fixture.h"

// Polish: its own rows before any English label, English where it has no
// row, English help with the Polish no-information text.

using msg_polish = msg_in_language<MSG_LANGUAGE_POLISH>;

TEST_F(msg_polish, own_rows_come_before_english_labels_and_the_rest_is_english)
{
   msg_expect_texts(msg_text_pl, {
                                    {71, "Nie można uruchomić sterownika audio. Będzie kontynuowany bez dźwięku."},
                                    {89, "Wprowadzanie interfejsu poleceń na porcie"},
                                    // No Polish row: the English label identifier shows.
                                    {1099, "null", "xmb_layout"},
                                    {2, "null", "Failed to set disk"},
                                    {38, "null", "Do you want to allow connection from user:"},
                                    {3474, "null", "Emulator"},
                                    {263, "Index"},
                                    {2510, "Włącz"},
                                    {2513, "Wyłącz"},
                                    {3210, "null", "Greek"},
                                    {3209, "arabski"},
                                    {1426, "Osiągnięcia"},
                                    {1470, "Osiągniecia"},
                                    {3469, "Ustaw głośność wyjściową (%)."},
                                 });
   // "ę" is the two bytes C4 99.
   EXPECT_STREQ(msg_text_get(3000), "J\xC4\x99zyk");
   // The pad and the keyboard of the core API in two words.
   for (msg_enum msg : {557u, 2543u, 2544u, 2545u})
      EXPECT_NE(strstr(msg_text_get(msg), "Kelo "), nullptr) << msg;
}

TEST_F(msg_polish, rows_take_the_arguments_of_the_english_entry)
{
   EXPECT_EQ(msg_formatted(msg_text_get(13), 2, "Jo", 2u), "Jo dołączył jako gracz 2");
   EXPECT_EQ(msg_formatted(msg_text_get(14), 3, "Ann", 5, "pad 1"), "Ann dołączył z urządzeniami wejściowymi pad 1");
   EXPECT_EQ(msg_formatted(msg_text_get(2583), -1), "Użytkownik -1 Zdalny Włącz");
   EXPECT_EQ(msg_formatted(msg_text_get(238), 0), "Zapisany stan do gniazda #0.");
}

TEST_F(msg_polish, help_is_english_with_the_polish_no_information_text)
{
   msg_help_result none = msg_help_run(msg_help_get, 0);
   EXPECT_EQ(none.text, "Brak informacji.");
   EXPECT_EQ(none.result, -1);
   EXPECT_EQ(msg_help_run(msg_help_get, 421).text, msg_english_help(421));
}
