#include <gtest/gtest.h>

#include <string.h>
#include <vector>

#include "messages/msg_hash.h"
#include "messages/msg_languages.h"
#include "tests/messages/msg_language_fixture.h"

// French answers from its own rows only, label numbers included, and its
// help is English help with the French no-information text.

using msg_french = msg_in_language<MSG_LANGUAGE_FRENCH>;

TEST_F(msg_french, own_rows_answer_label_numbers_and_null_sends_the_rest_to_english)
{
   const std::vector<msg_text_case> cases = {
      {0, "Inconnu"},
      {10, "Vous avez rejoint le jeu en tant que joueur %u"},
      {657, "(Touche : %s)"},
      {2583, "Activer la manette réseau pour l'utilisateur %d"},
      {2976, "Renommer"},
      {1015, "Afficher les mises à jour"},
      {2, "null", "Failed to set disk"},
      {3474, "null"},
      {3589, "null"},
   };
   msg_expect_texts(msg_text_fr, cases);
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
