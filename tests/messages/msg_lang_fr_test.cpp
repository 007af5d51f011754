#include <gtest/gtest.h>

#include <string.h>

#include "messages/msg_hash.h"
#include "messages/msg_languages.h"
#include "tests/messages/msg_language_fixture.h"

// French answers from its own rows only, label numbers included, and its
// help is English help with the French no-information text.

using msg_french = msg_in_language<MSG_LANGUAGE_FRENCH>;

TEST_F(msg_french, own_rows_answer_label_numbers_and_null_sends_the_rest_to_english)
{
   static const struct
   {
      msg_enum msg;
      const char *french; // msg_text_fr
      const char *shown;  // msg_text_get
   } cases[] = {
      {0, "Inconnu", "Inconnu"},
      {10, "Vous avez rejoint le jeu en tant que joueur %u", "Vous avez rejoint le jeu en tant que joueur %u"},
      {657, "(Touche : %s)", "(Touche : %s)"},
      {2583, "Activer la manette réseau pour l'utilisateur %d", "Activer la manette réseau pour l'utilisateur %d"},
      {2976, "Renommer", "Renommer"},
      {1015, "Afficher les mises à jour", "Afficher les mises à jour"},
      {2, "null", "Failed to set disk"},
      {3474, "null", "null"},
      {3589, "null", "null"},
   };
   for (const auto &c : cases)
   {
      EXPECT_STREQ(msg_text_fr(c.msg), c.french) << c.msg;
      EXPECT_STREQ(msg_text_get(c.msg), strcmp(c.shown, "null") ? c.shown : msg_text_en(c.msg)) << c.msg;
   }
   // English and German show the identifier where French has its row.
   EXPECT_STREQ(msg_text_en(2976), "rename_entry");
   EXPECT_STREQ(msg_text_de(2976), "rename_entry");
}

TEST_F(msg_french, help_is_english_with_the_french_no_information_text)
{
   char s[256] = "";
   EXPECT_EQ(msg_help_get(0, s, sizeof(s)), -1);
   EXPECT_STREQ(s, "Pas d'informations disponibles.");
   s[0] = '\0';
   EXPECT_EQ(msg_help_get(391, s, sizeof(s)), 0);
   EXPECT_STREQ(s, "Saves state.");
   // The English pages take the French names.
   char page[1024] = "";
   EXPECT_EQ(msg_help_get(3227, page, sizeof(page)), 0);
   EXPECT_NE(strstr(page, "'Mises à jour en ligne' -> 'Mise à jour des cœurs'"), nullptr) << page;
}
