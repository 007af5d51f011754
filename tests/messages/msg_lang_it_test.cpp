#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>
#include <vector>
#include <string>

#include "messages/msg_hash.h"
#include "messages/msg_languages.h"
#include "messages/msg_tables.h"
#include "tests/messages/msg_language_fixture.h"

// Italian as the user sees it: its own rows, label numbers included, with
// English behind them; its help through the template, much of it English.

namespace
{
const char no_information_it[] = "Nessuna informazione disponibile.";

using msg_italian = msg_in_language_with_settings<MSG_LANGUAGE_ITALIAN>;

msg_help_result help_it(msg_enum msg, const char *start = "", size_t len = 1024)
{
   return msg_help_run(msg_help_it, msg, start, len);
}
} // namespace

TEST_F(msg_italian, own_rows_answer_label_numbers_and_null_sends_the_rest_to_english)
{
   const std::vector<msg_text_case> cases = {
      {71, "Impossibile avviare il driver audio.Il contenuto continuerà senza audio."},
      // A label row in English words of its own, not the identifier.
      {89, "Bringing up command interface on port"},
      {0, "Sconosciuto"},
      {45, "Frontend per kelora"},
      {3212, no_information_it},
      {3473, "Modalità a prestazioni sostenute"},
      // Label numbers Italian holds no row for: English's identifiers.
      {2, "null", "Failed to set disk"},
      {350, "null", "input_hotkey_binds_0"},
      // Past the table.
      {3474, "null", "Emulator"},
      {3589, "null"},
   };
   msg_expect_texts(msg_text_it, cases);
   EXPECT_STREQ(msg_text_en(71), "failed_to_start_audio_driver");
   EXPECT_STREQ(msg_text_en(89), "bringing_up_command_interface_at_port");
}

TEST_F(msg_italian, rows_formatted_with_the_english_arguments_print_them_in_place)
{
   char s[256];
   snprintf(s, sizeof(s), msg_text_get(10), 3u);
   EXPECT_STREQ(s, "Sei entrato come giocatore 3");
   snprintf(s, sizeof(s), msg_text_get(230), 0);
   EXPECT_STREQ(s, "Caricamento del salvataggio dallo slot #0.");
   snprintf(s, sizeof(s), msg_text_get(2583), 2);
   EXPECT_STREQ(s, "Abilita Utente 2 da remoto");
}

TEST_F(msg_italian, help_follows_the_template_and_english_stands_behind_it)
{
   const std::vector<msg_help_case> cases = {
      {"a plain row", 312, "", NULL, NULL, 0, "Attiva menù.", 0},
      // Italian has no help for 1852: its no-information text, then English.
      {"a number only English helps with", 1852, "", NULL, NULL, -1, NULL, 0},
      {"a hotkey", 386, "", NULL, NULL, -1, NULL, 0},
      {"resampler sinc", 2297, "", "audio_resampler", "sinc", 0, "Implementazione SINC in modalità finestra.", 0},
      {"resampler cc", 2297, "kept", "audio_resampler", "cc", 0, "Implementazione coseno complesso.", 0},
      // Neither resampler: no blank help screen, as in the rest of the family.
      {"resampler nearest, empty", 2297, "", "audio_resampler", "nearest", 0, no_information_it, 0},
      {"resampler nearest, filled", 2297, "kept", "audio_resampler", "nearest", 0, "kept", 0},
      // Italian has no DRM text: the default, where the others have theirs.
      {"video drm", 2303, "", "video_driver", "drm", 0, "Driver video attuale.", 0},
      {"video without a setting", 2303, "", NULL, NULL, 0, "Driver video attuale.", 0},
      {"input raw", 2306, "", "input_driver", "raw", 0,
       "Driver di input.\n \nA seconda del driver video, potrebbe \nessere forzato un altro driver di input.", 0},
      {"no help anywhere", 0, "", NULL, NULL, -1, no_information_it, -1},
   };
   msg_expect_help(msg_help_it, no_information_it, cases);
   EXPECT_NE(msg_english_help(1852), no_information_it);
   msg_test_settings()["video_driver"] = "drm";
   EXPECT_NE(msg_help_run(msg_help_de, 2303).text, "Driver video attuale.");

   msg_expect_video_driver_texts(msg_help_it, &msg_help_it_table, {"gl", "sdl2", "sdl1", "d3d", "exynos", "sunxi"});
   // Help kept in English is the English text, word for word.
   for (msg_enum msg : {975u, 1736u, 1740u, 1879u, 1887u, 2250u})
      EXPECT_EQ(help_it(msg).text, msg_english_help(msg)) << msg;
}

TEST_F(msg_italian, pages_take_the_italian_names_in_the_english_order)
{
   EXPECT_NE(help_it(3227).text.find("'Aggiornamento online' -> 'Aggiornamento dei core'"), std::string::npos);
   EXPECT_NE(help_it(3233).text.find("'Impostazioni' -> 'Overlay su schermo'"), std::string::npos);
   EXPECT_NE(help_it(3233).text.find("'Nascondi l'overlay nel menu'"), std::string::npos);
   EXPECT_NE(help_it(3241).text.find("'Carica contenuto' ->\n'Collezioni'"), std::string::npos);
   // The troubleshooting page: the opening, then the list, each through its
   // scratch text, neither cut.
   const std::string intro = msg_help_it_table.troubleshooting_intro;
   const std::string full = help_it(3237).text;
   EXPECT_EQ(full.substr(0, intro.size()), intro);
   EXPECT_NE(full.find("'Frequenza stimata dello schermo'. Lascialo andare per\n2048 fotogrammi"), std::string::npos)
      << full;
   EXPECT_EQ(help_it(3237, "", intro.size() + strlen("a) Vai in 'Impostazioni'") + 1).text,
             intro + "a) Vai in 'Impostazioni'");
}
