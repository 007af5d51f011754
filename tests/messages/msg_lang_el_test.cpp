#include <gtest/gtest.h>

#include <string.h>
#include <string>
#include <vector>

#include "messages/msg_hash.h"
#include "messages/msg_languages.h"
#include "messages/msg_tables.h"
#include "tests/messages/msg_language_fixture.h"

// Greek: the label copy before its own rows, the date formats in Greek
// capitals, and a help of its own over English help.

namespace
{
using msg_greek = msg_in_language_with_settings<MSG_LANGUAGE_GREEK>;

const char no_information_el[] = "Δεν υπάρχουν διαθέσιμες πληροφορίες.";

msg_help_result help_el(msg_enum msg, const char *start = "", size_t len = 1024)
{
   return msg_help_run(msg_help_el, msg, start, len);
}
} // namespace

TEST_F(msg_greek, the_label_copy_answers_first_and_the_rest_is_english)
{
   msg_expect_texts(msg_text_el, {
                                    {47, "configured in port"},
                                    {2, "Failed to set disk"},
                                    {71, "failed_to_start_audio_driver"},
                                    {350, "input_hotkey_binds_0"},
                                    {424, "input_hotkey_binds_74"},
                                    {3193, "null", "English"},
                                    {3210, "Ελληνικά"},
                                    {3212, no_information_el},
                                    {3547, "ΧΧΧΧ-ΜΜ-ΗΗ ΩΩ:ΛΛ:ΔΔ"},
                                    {3554, "ΩΩ:ΛΛ:ΔΔ (ΠΜ/ΜΜ)"},
                                    // Past the date formats the table has no row.
                                    {3555, "null", "null"},
                                    {2583, "User %d Remote Enable"},
                                    {1484, "Τι Είναι Ο Πυρήνας;"},
                                 });
   EXPECT_STRNE(msg_text_get(2583), msg_text_en(2583));
   // The formats' letters are Greek capitals, not Latin look-alikes.
   for (const char *s = msg_text_el(3549); *s; s++)
      EXPECT_FALSE(isalpha((unsigned char)*s)) << msg_text_el(3549);
}

TEST_F(msg_greek, rows_take_the_arguments_of_the_english_entry)
{
   EXPECT_EQ(msg_formatted(msg_text_get(13), 2, "Jo", 2u), "Jo συνδέθηκε ως παίκτης 2");
   EXPECT_EQ(msg_formatted(msg_text_get(24), "Ann"), "\"Ann\" αποσυνδέθηκε");
}

TEST_F(msg_greek, help_has_its_own_rows_and_english_stands_behind_it)
{
   const std::string english_984 = msg_english_help(984);
   const std::vector<msg_help_case> cases = {
      {"a hotkey of its own", 390, "", NULL, NULL, 0, "Φορτώνει κατάσταση.", 0},
      // English help explains 409; Greek does not, and English is not asked.
      {"hotkey 409, empty buffer", 409, "", NULL, NULL, 0, no_information_el, 0},
      {"hotkey 409, filled buffer", 409, "kept", NULL, NULL, 0, "kept", 0},
      {"a row shared by three", 404, "", NULL, NULL, 0, "Κωδικοί.", 0},
      {"a row shared by two", 1280, "", NULL, NULL, 0, "Αρχείο Διαμόρφωσης.", 0},
      {"no Greek row", 984, "", NULL, NULL, -1, english_984.c_str(), 0},
      {"no help anywhere", 0, "", NULL, NULL, -1, no_information_el, -1},
      {"no help anywhere, filled buffer", 0, "kept", NULL, NULL, -1, "kept", -1},
      {"the OpenGL driver", 2303, "", "video_driver", "gl", 0, msg_help_en_table.video.texts[0].text, 0},
      {"the udev driver", 2306, "", "input_driver", "udev", 0, msg_help_en_table.input_udev, 0},
   };
   msg_expect_help(msg_help_el, no_information_el, cases);
   EXPECT_NE(msg_english_help(409), no_information_el);

   // The Greek sentence, then English help's second and third paragraphs.
   std::string english = msg_english_help(2584);
   EXPECT_EQ(help_el(2584).text,
             "Μερικοί πυρήνες μπορεί να έχουν \nλειτουργία απενεργοποίησης." + english.substr(english.find(" \n \n")));
}

TEST_F(msg_greek, rows_of_two_pieces_read_as_one_and_cut_as_one)
{
   const std::string whole = help_el(411).text;
   size_t join = whole.find("μόνο \nεάν");
   ASSERT_NE(join, std::string::npos) << whole;
   // A buffer smaller than the first piece holds the first piece cut, and
   // nothing of the second.
   size_t stop = whole.find(". \n \n") + 1;
   msg_help_result cut = help_el(411, "", stop + 1);
   EXPECT_EQ(cut.text, whole.substr(0, stop));
   EXPECT_EQ(cut.result, 0);
   // A cut inside a Greek letter keeps the letters before it whole.
   EXPECT_EQ(help_el(411, "", 4).text, "Ε");
   EXPECT_EQ(help_el(411, "", 5).text, "Εν");
   EXPECT_EQ(help_el(411, "", 0).result, 0);

   const std::string language = help_el(2998).text;
   EXPECT_NE(language.find("οι αλλαγές. \n \nΣημείωση:"), std::string::npos) << language;
   EXPECT_EQ(language.substr(language.size() - strlen("χρησιμοποιούμε τα Αγγλικά.")), "χρησιμοποιούμε τα Αγγλικά.");
}

TEST_F(msg_greek, pages_take_the_greek_names_in_the_english_order)
{
   const std::string core = help_el(3227).text;
   size_t a = core.find("'Διαδικτυακός Ενημερωτής' -> 'Ενημέρωση Πυρήνων'");
   size_t b = core.find("'Πυρήνας'.");
   EXPECT_NE(a, std::string::npos) << core;
   EXPECT_NE(b, std::string::npos) << core;
   EXPECT_LT(a, b);
   EXPECT_EQ(help_el(3227).result, 0);
   EXPECT_STREQ(msg_help_el_table.core_page.format, msg_help_en_table.core_page.format);
}
