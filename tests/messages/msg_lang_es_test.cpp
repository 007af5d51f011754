#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>
#include <vector>
#include <string>

#include "messages/msg_hash.h"
#include "messages/msg_languages.h"
#include "messages/msg_tables.h"
#include "tests/messages/msg_language_fixture.h"

// Spanish as the user sees it: its own rows, label numbers and empty texts
// included, English behind them; its help with pages of its own making.

namespace
{
const char no_information_es[] = "No hay información disponible";

using msg_spanish = msg_in_language_with_settings<MSG_LANGUAGE_SPANISH>;

msg_help_result help_es(msg_enum msg, const char *start = "", size_t len = 1024)
{
   return msg_help_run(msg_help_es, msg, start, len);
}

// The Qt-style markers "%1" and "%2" filled as the desktop menu fills them.
std::string with_markers(std::string text, const char *first, const char *second)
{
   for (const auto &[marker, value] : {std::pair{"%1", first}, std::pair{"%2", second}})
      for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + strlen(value)))
         text.replace(at, 2, value);
   return text;
}
} // namespace

TEST_F(msg_spanish, own_rows_answer_label_numbers_and_empty_texts_and_null_sends_the_rest_to_english)
{
   const std::vector<msg_text_case> cases = {
      // Label numbers that English and German answer with an identifier.
      {71, "Fallo al iniciar el controlador de audio. Se continuará en silencio"},
      {2, "Fallo al establecer disco"},
      {47, "Configurado en puerto:"},
      // An empty text is an answer, not a fallback.
      {2011, ""},
      {2926, ""},
      // A hotkey label Spanish holds no row for: English's identifier.
      {350, "null", "input_hotkey_binds_0"},
      {45, "Interfaz de usuario para Kelora"},
      {3212, no_information_es},
      {3469, "Establecer volumen de salida (%)"},
      {3555, "Mantener Start (2 segundos)"},
      // Past the table.
      {3556, "null"},
      {3589, "null"},
   };
   msg_expect_texts(msg_text_es, cases);
   EXPECT_STREQ(msg_text_en(71), "failed_to_start_audio_driver");
   EXPECT_STREQ(msg_text_de(71), "failed_to_start_audio_driver");
   EXPECT_STREQ(msg_text_en(2011), "");
   // English has a text of its own where Spanish has none.
   EXPECT_STREQ(msg_text_es(38), "null");
   EXPECT_STREQ(msg_text_get(38), msg_text_en(38));
   EXPECT_STRNE(msg_text_en(38), "null");
}

TEST_F(msg_spanish, rows_formatted_with_the_english_arguments_print_them_in_place)
{
   char s[256];
   snprintf(s, sizeof(s), msg_text_get(13), 4, "Anna and more", 2u);
   EXPECT_STREQ(s, "Anna se ha unido como jugador 2");
   snprintf(s, sizeof(s), msg_text_get(2072), 0x1234ABCDu, 0x0Fu);
   EXPECT_STREQ(s, "Coindidir dirección: 1234ABCD Máscara: 0F");
   EXPECT_EQ(with_markers(msg_text_get(3458), "3", "1"), "Exitos: 3 Fallos: 1");
   snprintf(s, sizeof(s), msg_text_get(238), 0);
   EXPECT_STREQ(s, "Guardado rápido en la ranura #0.");
}

TEST_F(msg_spanish, help_follows_the_template_without_the_hotkey_block_and_english_stands_behind_it)
{
   const std::vector<msg_help_case> cases = {
      {"a plain row", 312, "", NULL, NULL, 0, "Muestra u oculta el menú.", 0},
      // No hotkey block: Spanish leaves its no-information text and -1, and
      // English writes its hotkey help over it.
      {"a hotkey", 386, "", NULL, NULL, -1, NULL, 0},
      {"Spanish help English lacks", 1852, "", NULL, NULL, 0, "Sube el índice de trucos.\n", 0},
      {"resampler sinc", 2297, "", "audio_resampler", "sinc", 0, "Implementación windowed SINC.", 0},
      {"resampler cc", 2297, "kept", "audio_resampler", "cc", 0, "Implementación de cosenos complejos.", 0},
      // Neither resampler: no blank help screen, as in the rest of the family.
      {"resampler nearest, empty", 2297, "", "audio_resampler", "nearest", 0, no_information_es, 0},
      {"resampler nearest, filled", 2297, "kept", "audio_resampler", "nearest", 0, "kept", 0},
      {"video gdi", 2303, "", "video_driver", "gdi", 0, "Controlador de vídeo actual.", 0},
      {"video without a setting", 2303, "", NULL, NULL, 0, "Controlador de vídeo actual.", 0},
      {"input raw", 2306, "", "input_driver", "raw", 0,
       "Controlador de entrada.\n \nSegún el controlador de vídeo, puede \nforzarse otro controlador de entrada.", 0},
      {"no help anywhere", 0, "", NULL, NULL, -1, no_information_es, -1},
      {"no help anywhere, filled buffer", 0, "kept", NULL, NULL, -1, "kept", -1},
   };
   msg_expect_help(msg_help_es, no_information_es, cases);

   // Seven video drivers with texts of their own, in the order compared.
   msg_expect_video_driver_texts(msg_help_es, &msg_help_es_table,
                                 {"gl", "sdl2", "sdl1", "d3d", "exynos", "drm", "sunxi"});
   msg_test_settings()["video_driver"] = "drm";
   EXPECT_EQ(help_es(2303).text.rfind("Controlador de vídeo DRM simple.", 0), 0u);
   msg_test_settings()["input_driver"] = "udev";
   EXPECT_EQ(help_es(2306).text.rfind("Controlador de entrada udev.", 0), 0u);
   msg_test_settings()["input_driver"] = "linuxraw";
   EXPECT_EQ(help_es(2306).text.rfind("Controlador de entrada linuxraw.", 0), 0u);
}

TEST_F(msg_spanish, pages_take_the_spanish_names_in_the_spanish_order)
{
   static const struct
   {
      msg_enum msg;
      // The names as they stand in the page, in order.
      const char *names;
   } pages[] = {
      {1694, "la carpeta del \n'Explorador de archivos' en 'Ajustes' -> 'Carpetas'. \n"},
      {1694, "en 'Cargar núcleo' y usará"},
      {3233, "en 'Ajustes' -> 'Visualización en pantalla' -> 'Superposición en pantalla'. \n"},
      {3233, "desactiva 'Ocultar la superposición en el menú'."},
      {3237, "a) Ve a 'Ajustes' -> 'Vídeo' y mira\n'Frecuencia estimada de la pantalla'."},
      {3237, "b) Ve a 'Ajustes' -> 'Vídeo' y activa\n'Vídeo en hilos'."},
      {3227, "'Actualizador en línea' -> 'Actualizador de núcleos'.\n* Muévelos a mano a\n'Núcleo'."},
      {3241, "'Cargar contenido' ->\n'Colecciones'"},
   };
   for (const auto &p : pages)
   {
      msg_help_result r = help_es(p.msg);
      EXPECT_EQ(r.result, 0) << p.msg;
      EXPECT_NE(r.text.find(p.names), std::string::npos) << p.msg << ": " << p.names << "\n" << r.text;
   }
   // The pages no longer read as the English ones.
   EXPECT_NE(help_es(1694).text, msg_english_help(1694));

   // A buffer that ends inside the names keeps what fits, to a whole
   // character.
   const std::string loading = help_es(1694).text;
   size_t at = loading.find("Explorador de archivos' en 'Aj");
   ASSERT_NE(at, std::string::npos);
   size_t len = at + strlen("Explorador de archivos' en 'Aj") + 1;
   EXPECT_EQ(help_es(1694, "", len).text, loading.substr(0, len - 1));
   const std::string gamepad = help_es(3233).text;
   at = gamepad.find("Visualizaci");
   ASSERT_NE(at, std::string::npos);
   // "ó" takes two bytes: a cut between them drops it whole.
   EXPECT_EQ(help_es(3233, "", at + strlen("Visualizaci") + 2).text, gamepad.substr(0, at + strlen("Visualizaci")));

   // The troubleshooting page: the introduction, then the list formatted
   // apart; a buffer that ends inside the list cuts it there.
   const std::string intro = msg_help_es_table.troubleshooting_intro;
   const std::string full = help_es(3237).text;
   EXPECT_EQ(full.substr(0, intro.size()), intro);
   EXPECT_EQ(full.substr(intro.size(), strlen("a) Ve a 'Ajustes'")), "a) Ve a 'Ajustes'");
   msg_help_result cut = help_es(3237, "", intro.size() + strlen("a) Ve a 'Ajustes' -> 'V") + 1);
   EXPECT_EQ(cut.text, intro + "a) Ve a 'Ajustes' -> 'V");
   EXPECT_EQ(cut.result, 0);
}
