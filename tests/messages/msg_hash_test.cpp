/*
 * Checks what a caller of the message catalogue gets back for a number: a text, a help text or a
 * file type. The fixture tests write a language number through msg_language_ptr() and then call
 * msg_text_get or msg_help_get, so that one variable steers every lookup that follows. The chosen
 * language answers first and English stands behind it; when neither has an answer, the caller gets
 * the string "null" or a no-information text. The row lookup and the file type hash are tested
 * apart from any language setting.
 */
#include <gtest/gtest.h>

#include <string.h>
#include <string>

#include "messages/msg_hash.h"
#include "messages/msg_languages.h"
#include "messages/msg_tables.h"
#include "tests/messages/msg_language_fixture.h"

// Every test leaves the user's language as it found it.
using msg_hash_language = msg_in_language<MSG_LANGUAGE_ENGLISH>;

TEST_F(msg_hash_language, every_language_falls_back_to_english_and_answers_null_past_the_end)
{
   // The order must follow the language numbers, because the loop below uses the language itself
   // as the index.
   static const char *(*const text[MSG_LANGUAGE_COUNT])(msg_enum) = {
      msg_text_en,    msg_text_ja,    msg_text_fr,    msg_text_es, msg_text_de, msg_text_it,
      msg_text_nl,    msg_text_pt_br, msg_text_pt_pt, msg_text_ru, msg_text_ko, msg_text_zh_tw,
      msg_text_zh_cn, msg_text_eo,    msg_text_pl,    msg_text_vi, msg_text_ar, msg_text_el};
   // 18 and above read as English.
   for (uint32_t language = 0; language <= MSG_LANGUAGE_COUNT + 1; language++)
   {
      *msg_language_ptr() = language;
      // Languages 18 and 19 lie outside the array, so they take entry 0, the English function,
      // instead of reading past its end.
      const char *(*own)(msg_enum) = text[language < MSG_LANGUAGE_COUNT ? language : 0];
      for (msg_enum msg = 0; msg < MSG_ENUM_COUNT; msg++)
      {
         // A language without a row for a number answers the string "null", not a null pointer.
         // That string is what sends the catalogue on to English, so it is compared by content.
         const char *row = own(msg);
         ASSERT_STREQ(msg_text_get(msg), strcmp(row, "null") ? row : msg_text_en(msg)) << language << " " << msg;
      }
      EXPECT_STREQ(msg_text_get(3590), "null") << language;
      EXPECT_STREQ(msg_text_get(0xFFFFFFFFu), "null") << language;
   }
}

// The language is read again on each lookup, so a write through the pointer needs no reload or
// other call to take effect.
TEST_F(msg_hash_language, the_next_lookup_follows_a_change_of_language)
{
   *msg_language_ptr() = MSG_LANGUAGE_FRENCH;
   EXPECT_STREQ(msg_text_get(0), "Inconnu");
   *msg_language_ptr() = MSG_LANGUAGE_ENGLISH;
   EXPECT_STREQ(msg_text_get(3001), "netplay_nickname");
}

// The form every language's text function takes, on rows of a test's own.
TEST(msg_text_from_rows, own_row_then_null_and_label_first_when_a_label_is_given)
{
   // The rows need not be sorted, since each lands at the place its number gives. The empty text
   // of 9 is a row like the others and must not be mistaken for a missing one.
   static constexpr msg_row list[] = {{5, "cinq"}, {2, "disque"}, {9, ""}};
   static constexpr auto dense = msg_rows_dense<0, 10>(list);
   const msg_text_rows rows = {0, 10, dense.data()};

   EXPECT_STREQ(msg_text_from_rows(NULL, &rows, 5), "cinq");
   EXPECT_STREQ(msg_text_from_rows(NULL, &rows, 9), "");
   // 6 lies inside the range but has no row, while 10 is the first number past it. Both answer
   // "null", the second without an array entry to read.
   EXPECT_STREQ(msg_text_from_rows(NULL, &rows, 6), "null");
   EXPECT_STREQ(msg_text_from_rows(NULL, &rows, 10), "null");
   EXPECT_STREQ(msg_text_from_rows(NULL, &rows, 3589), "null");
   // A label-first language never shows its own row for a labelled number.
   EXPECT_STREQ(msg_text_from_rows(msg_label_en(2), &rows, 2), "Failed to set disk");
   // 5 has no English label, so msg_label_en answers "null" and the lookup moves on to the row.
   EXPECT_STREQ(msg_text_from_rows(msg_label_en(5), &rows, 5), "cinq");
}

TEST_F(msg_hash_language, dutch_help_has_its_welcome_and_its_no_information_text)
{
   *msg_language_ptr() = MSG_LANGUAGE_DUTCH;
   char s[256] = "";
   EXPECT_EQ(msg_help_get(1498, s, sizeof(s)), 0);
   EXPECT_STREQ(s, "Welkom bij Vantoro\n");

   s[0] = '\0';
   // Dutch has no help of its own for 312, so the English text arrives.
   EXPECT_EQ(msg_help_get(312, s, sizeof(s)), 0);
   EXPECT_STREQ(s, "Toggles menu.");

   s[0] = '\0';
   // Neither language helps with 0. The Dutch no-information text stays because English help does
   // not overwrite a filled buffer.
   EXPECT_EQ(msg_help_get(0, s, sizeof(s)), -1);
   EXPECT_STREQ(s, "Geen informatie beschikbaar.");
}

TEST_F(msg_hash_language, esperanto_help_prefills_an_empty_buffer)
{
   *msg_language_ptr() = MSG_LANGUAGE_ESPERANTO;
   char s[256] = "";
   EXPECT_EQ(msg_help_get(0, s, sizeof(s)), -1);
   EXPECT_STREQ(s, msg_text_get(MSG_NO_INFORMATION));

   strcpy(s, "kept");
   EXPECT_EQ(msg_help_get(0, s, sizeof(s)), -1);
   EXPECT_STREQ(s, "kept");

   // The buffer must be emptied by hand, or "kept" would still be in it. A real help text then
   // replaces whatever the empty buffer was given first.
   s[0] = '\0';
   EXPECT_EQ(msg_help_get(312, s, sizeof(s)), 0);
   EXPECT_STREQ(s, "Toggles menu.");
}

TEST_F(msg_hash_language, help_without_a_language_table_is_english_help)
{
   // 99 is no language at all and reads as English.
   static const uint32_t languages[] = {MSG_LANGUAGE_ENGLISH, MSG_LANGUAGE_FRENCH, MSG_LANGUAGE_RUSSIAN,
                                        MSG_LANGUAGE_POLISH, 99};
   for (uint32_t language : languages)
   {
      *msg_language_ptr() = language;
      char s[64] = "";
      EXPECT_EQ(msg_help_get(391, s, sizeof(s)), 0) << language;
      EXPECT_STREQ(s, "Saves state.") << language;
      // Without this the saved text would count as a filled buffer and the no-information text
      // would not be written.
      s[0] = '\0';
      EXPECT_EQ(msg_help_get(3, s, sizeof(s)), -1) << language;
      // English help's default path leaves the user's own no-information text.
      EXPECT_STREQ(s, msg_text_get(MSG_NO_INFORMATION)) << language;
   }
}

TEST(msg_file_type_from_hash, maps_each_word_and_nothing_else)
{
   // The hash starts at 5381 and takes hash * 33 + character for each character. For "cg" that is
   // 5381 * 33 + 99 = 177672, then 177672 * 33 + 103 = 5863279. Words of four characters or more
   // pass 32 bits and wrap.
   static const struct
   {
      const char *word;
      uint32_t hash; // as published beside the word; 0 where none was
      unsigned type;
   } cases[] = {
      {"(FILE)", 1783194934u, 1},
      {"(DIR)", 184115029u, 2},
      {"(CORE)", 1779859327u, 6},
      {"(CFILE)", 2889794809u, 20},
      {"(IMAGE)", 3132615673u, 21},
      {"(KEDB)", 0, 30},
      {"(CURSOR)", 1471916212u, 33},
      {"ON", 5862594u, 34},
      {"OFF", 193465408u, 35},
      {"(MOVIE)", 3292285942u, 40},
      {"(MUSIC)", 3299293591u, 41},
      {"slang", 274523706u, 42},
      {"glsl", 2090296631u, 43},
      {"hlsl", 2090332568u, 44},
      {"cg", 5863279u, 45},
      {"glslp", 260312199u, 46},
      {"hlslp", 261498120u, 47},
      {"cgp", 193488319u, 48},
      {"slangp", 469347818u, 49},
      {"...", 193428655u, 51},
      {"zip", 193513432u, 52},
      {"ZIP", 193477496u, 52},
      {"7z", 5861846u, 52},
      {"7Z", 5861814u, 52},
      {"apk", 193486433u, 52},
      {"(COMP)", 1779854245u, 52},
      {"sha1", 2090722866u, 53},
      {"md5", 193499051u, 54},
      {"crc", 193488669u, 55},
      {"jpg", 193496230u, 85},
      {"JPG", 193460294u, 85},
      {"jpeg", 2090408331u, 85},
      {"JPEG", 2089222411u, 85},
      {"png", 193502698u, 86},
      {"PNG", 193466762u, 86},
      {"tga", 193506817u, 87},
      {"bmp", 193487428u, 88},
      {"mod", 193499461u, 89},
      {"s3m", 193504024u, 90},
      {"xm", 5863978u, 91},
      {"cue", 193488770u, 92},
      {"CUE", 193452834u, 92},
      {"gdi", 193492569u, 93},
      {"GDI", 193456633u, 93},
      {"iso", 193495248u, 94},
      {"ISO", 193459312u, 94},
      {"fenrik", 0, 95},
      {"chd", 193488340u, 96},
   };
   for (const auto &c : cases)
   {
      if (c.hash)
      {
         // Checked apart from the type, so a changed hash function shows up as such and not as a
         // wrong mapping.
         EXPECT_EQ(msg_hash_djb2(c.word), c.hash) << c.word;
      }
      EXPECT_EQ((unsigned)msg_file_type_from_hash(msg_hash_djb2(c.word)), c.type) << c.word;
   }
   EXPECT_EQ(msg_file_type_from_hash(msg_hash_djb2("(RDB)")), FILE_TYPE_DATABASE);

   // The hash tells upper from lower case, so "jpg" and "JPG" each need a case of their own and a
   // mixed spelling such as "Jpeg" finds none.
   static const char *const others[] = {"Jpeg", "Png", "txt", "", "jpe", "(file)", "on"};
   for (const char *word : others)
      EXPECT_EQ(msg_file_type_from_hash(msg_hash_djb2(word)), FILE_TYPE_NONE) << word;
   EXPECT_EQ(msg_file_type_from_hash(0), FILE_TYPE_NONE);
}
