#include <gtest/gtest.h>

#include <string.h>
#include <vector>
#include <string>

#include "messages/msg_hash.h"
#include "messages/msg_languages.h"
#include "messages/msg_tables.h"
#include "tests/messages/msg_language_fixture.h"

// German as the user sees it through the catalogue: the label copy first,
// then its own rows; its help through the common template, hotkey block and
// pages included, with English behind it.

namespace
{
const char no_information_de[] = "Keine Informationen verfügbar.";

using msg_german = msg_in_language_with_settings<MSG_LANGUAGE_GERMAN>;

msg_help_result help_de(msg_enum msg, const char *start = "", size_t len = 1024)
{
   return msg_help_run(msg_help_de, msg, start, len);
}
} // namespace

TEST_F(msg_german, label_numbers_answer_the_english_identifiers_before_any_german_row)
{
   static const struct
   {
      msg_enum msg;
      const char *text;
   } cases[] = {
      {71, "failed_to_start_audio_driver"},
      {72, "found_last_state_slot"},
      {86, "disconnect_device_from_a_valid_port"},
      {89, "bringing_up_command_interface_at_port"},
      {1015, "menu_show_online_updater"},
      {2976, "rename_entry"},
      {2, "Failed to set disk"},
      {350, "input_hotkey_binds_0"},
      {424, "input_hotkey_binds_74"},
      {0, "Unbekannt"},
      {1636, "Unbekannt"},
      {10, "Du bist als Spieler %u beigetreten"},
      {230, "Spielstand aus Speicherplatz #%d geladen."},
      {657, "(Taste: %s)"},
      {45, "Frontend für kelora"},
      {3212, no_information_de},
      {3473, "Modus für gleichbleibende Leistung"},
      {3474, "null"},
      {3589, "null"},
   };
   for (const auto &c : cases)
      EXPECT_STREQ(msg_text_de(c.msg), c.text) << c.msg;
   // The hotkey identifiers stay put when another one is asked for.
   const char *first = msg_label_de(350);
   EXPECT_STREQ(msg_label_de(424), "input_hotkey_binds_74");
   EXPECT_STREQ(first, "input_hotkey_binds_0");
   // The neighbours of the hotkey block are labels of their own.
   EXPECT_STREQ(msg_label_de(349), msg_label_en(349));
   EXPECT_STREQ(msg_label_de(425), "menu_wallpaper_opacity");
   // Past the table, and where German has no row, English answers.
   EXPECT_STREQ(msg_text_get(3474), msg_text_en(3474));
   EXPECT_STREQ(msg_text_get(40), msg_text_en(40));
   EXPECT_STRNE(msg_text_en(40), "null");
}

TEST_F(msg_german, help_follows_the_template_and_english_stands_behind_it)
{
   const std::vector<msg_help_case> cases = {
      {"a plain row", 312, "", NULL, NULL, 0, "Menü aufrufen und schließen.", 0},
      {"a hotkey with a German text", 386, "", NULL, NULL, 0,
       "Wechselt zwischen Schnellvorlauf und \nnormaler Geschwindigkeit.", 0},
      // English has help for 388, but the hotkey block answers first.
      {"a hotkey without a German text", 388, "", NULL, NULL, 0, no_information_de, 0},
      {"a hotkey without a text, filled buffer", 350, "kept", NULL, NULL, 0, "kept", 0},
      {"resampler sinc", 2297, "", "audio_resampler", "sinc", 0, "Windowed-SINC-Implementierung.", 0},
      {"resampler cc", 2297, "kept", "audio_resampler", "cc", 0, "Convoluted-Kosinus-Implementierung.", 0},
      {"resampler nearest, empty", 2297, "", "audio_resampler", "nearest", 0, no_information_de, 0},
      {"resampler nearest, filled", 2297, "kept", "audio_resampler", "nearest", 0, "kept", 0},
      {"video d3d11 keeps the header", 2303, "", "video_driver", "d3d11", 0, "Aktueller Grafiktreiber", 0},
      {"video without a setting", 2303, "", NULL, NULL, 0, "Aktueller Grafiktreiber", 0},
      {"input raw gives the generic text", 2306, "", "input_driver", "raw", 0,
       "Eingabetreiber.\n \nJe nach Grafiktreiber wird unter Umständen \nein anderer Eingabetreiber erzwungen.", 0},
      // Neither German nor English help: the German no-information text stays.
      {"no help anywhere", 0, "", NULL, NULL, -1, no_information_de, -1},
      {"no help anywhere, filled buffer", 0, "kept", NULL, NULL, -1, "kept", -1},
   };
   msg_expect_help(msg_help_de, no_information_de, cases);

   // Only the exact ident picks a driver's own text, in the listed order.
   msg_expect_video_driver_texts(msg_help_de, &msg_help_de_table,
                                 {"gl", "sdl2", "sdl1", "d3d", "exynos", "drm", "sunxi"});
   for (size_t i = 0; i < msg_help_de_table.video.count; i++)
      EXPECT_STRNE(msg_help_de_table.video.texts[i].text, msg_help_en_table.video.texts[i].text);
   msg_test_settings()["video_driver"] = "d3d";
   EXPECT_EQ(help_de(2303).text.rfind("Direct3D-Grafiktreiber.", 0), 0u);
   msg_test_settings()["input_driver"] = "udev";
   EXPECT_EQ(help_de(2306).text.rfind("udev-Eingabetreiber.", 0), 0u);
   msg_test_settings()["input_driver"] = "linuxraw";
   EXPECT_EQ(help_de(2306).text.rfind("linuxraw-Eingabetreiber.", 0), 0u);
}

TEST_F(msg_german, a_number_only_english_helps_with_is_answered_in_english)
{
   // German has no help for 810: it leaves its no-information text and -1,
   // and English help then writes its own.
   msg_help_result de = help_de(810);
   EXPECT_EQ(de.text, no_information_de);
   EXPECT_EQ(de.result, -1);
   msg_help_result all = msg_help_run(msg_help_get, 810);
   EXPECT_EQ(all.text, msg_english_help(810));
   EXPECT_EQ(all.result, 0);
   // The four texts German keeps in English.
   for (msg_enum msg : {403u, 404u, 405u, 759u})
      EXPECT_EQ(help_de(msg).text, msg_english_help(msg)) << msg;
}

TEST_F(msg_german, pages_take_the_german_names_in_the_english_order)
{
   msg_help_result core = help_de(3227);
   EXPECT_EQ(core.result, 0);
   size_t a = core.text.find("'Online-Aktualisierung' -> 'Core-Aktualisierung'");
   size_t b = core.text.find("in\n'Core'.");
   EXPECT_NE(a, std::string::npos) << core.text;
   EXPECT_NE(b, std::string::npos) << core.text;
   EXPECT_LT(a, b);

   msg_help_result gamepad = help_de(3233);
   EXPECT_NE(gamepad.text.find("'Einstellungen' -> 'Bildschirm-Overlay'"), std::string::npos) << gamepad.text;
   EXPECT_NE(gamepad.text.find("'Overlay im Menü ausblenden'"), std::string::npos) << gamepad.text;

   msg_help_result scanning = help_de(3241);
   for (const char *name : {"'Inhalte durchsuchen'", "'Verzeichnis durchsuchen'", "'Datei durchsuchen'",
                            "'Inhalt laden' ->\n'Sammlungen'"})
      EXPECT_NE(scanning.text.find(name), std::string::npos) << name << "\n" << scanning.text;

   // The troubleshooting page: the introduction, then the list formatted
   // apart; a small buffer cuts the list first, then the introduction.
   const std::string intro = msg_help_de_table.troubleshooting_intro;
   msg_help_result full = help_de(3237);
   const std::string list_start = "a) Gehe zu 'Einstellungen' -> 'Video'";
   EXPECT_EQ(full.text.substr(0, intro.size()), intro);
   EXPECT_EQ(full.text.substr(intro.size(), list_start.size()), list_start);
   EXPECT_NE(full.text.find("'Geschätzte Bildwiederholrate des Bildschirms'"), std::string::npos) << full.text;
   msg_help_result shorter = help_de(3237, "", intro.size() + 11);
   EXPECT_EQ(shorter.text, intro + "a) Gehe zu");
   msg_help_result tiny = help_de(3237, "", 9);
   EXPECT_EQ(tiny.text, intro.substr(0, 8));
   EXPECT_EQ(tiny.result, 0);
}

TEST_F(msg_german, a_cut_never_leaves_part_of_a_character)
{
   // "Menü aufrufen und schließen.": the "ü" takes bytes 3 and 4.
   static const struct
   {
      size_t len;
      const char *text;
   } cuts[] = {
      {1, ""},
      {2, "M"},
      {4, "Men"},
      {5, "Men"},
      {6, "Menü"},
      {8, "Menü a"},
      {29, "Menü aufrufen und schließe"},
      {30, "Menü aufrufen und schließen"},
      {31, "Menü aufrufen und schließen."},
   };
   for (const auto &c : cuts)
   {
      msg_help_result r = help_de(312, "", c.len);
      EXPECT_EQ(r.text, c.text) << c.len;
      EXPECT_EQ(r.result, 0) << c.len;
   }
   // A buffer of 0 bytes is not touched; 8 bytes of ASCII take 7 and the end.
   msg_help_result none = help_de(312, "kept", 0);
   EXPECT_EQ(none.text, "kept");
   EXPECT_EQ(none.result, 0);
   msg_help_result ascii = help_de(391, "", 8);
   EXPECT_EQ(ascii.text, "Speiche");
   // The no-information text and the driver texts are cut the same way.
   EXPECT_EQ(help_de(0, "", 26).text, "Keine Informationen verf");
   msg_test_settings()["video_driver"] = "d3d11";
   EXPECT_EQ(help_de(2303, "", 24).text, "Aktueller Grafiktreiber");
}
