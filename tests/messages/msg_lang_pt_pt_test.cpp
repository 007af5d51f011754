#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>

#include "messages/msg_hash.h"
#include "messages/msg_languages.h"
#include "messages/msg_tables.h"
#include "tests/messages/msg_language_fixture.h"

// European Portuguese as the user sees it: its own rows before any label
// table, English behind them; the reduced help, with English help behind
// every number it leaves out.

namespace
{
const char no_information_pt_pt[] = "Não há informação disponível.";

using msg_european_portuguese = msg_in_language_with_settings<MSG_LANGUAGE_PORTUGUESE_PORTUGAL>;

msg_help_result help_pt_pt(msg_enum msg, const char *start = "", size_t len = 1024)
{
   return msg_help_run(msg_help_pt_pt, msg, start, len);
}
} // namespace

TEST_F(msg_european_portuguese, own_rows_replace_label_identifiers_and_null_sends_the_rest_to_english)
{
   const std::vector<msg_text_case> cases = {
      // Label numbers: no label table is asked before the row.
      {1099, "Select a different layout for the XMB interface."},
      {2976, "Renomear"},
      {71, "Falha ao iniciar o controlador de som. Continuará sem som."},
      // No row: English, the label table first.
      {2, "null"},
      {108, "null"},
      {11, "null"},
      // Past the table.
      {3474, "null"},
      {3206, "null"},
      {3210, "null"},
      {238, "Estado guardado na posição #%d."},
      {1764, "Shader"},
      {2661, "On-line"},
   };
   msg_expect_texts(msg_text_pt_pt, cases);
   EXPECT_STREQ(msg_text_en(1099), "xmb_layout");
   EXPECT_STREQ(msg_text_get(2), "Failed to set disk");
   EXPECT_STREQ(msg_text_get(108), "Core does not support VFS, and loading from a local copy failed");
   EXPECT_STREQ(msg_text_get(3474), "Emulator");
   EXPECT_STREQ(msg_text_get(3210), "Greek");
   EXPECT_STREQ(msg_text_pt_pt(3212), "N\xC3\xA3o h\xC3\xA1 informa\xC3\xA7\xC3\xA3o dispon\xC3\xADvel.");
}

TEST_F(msg_european_portuguese, rows_formatted_with_the_english_arguments_print_them_in_place)
{
   char s[256];
   snprintf(s, sizeof(s), msg_text_get(10), 2u);
   EXPECT_STREQ(s, "Você juntou-se como o(a) jogador(a) 2");
   snprintf(s, sizeof(s), msg_text_get(2583), -1);
   EXPECT_STREQ(s, "Permitir utilizador remoto -1");
   snprintf(s, sizeof(s), msg_text_get(76), "Rui", "192.0.2.9");
   EXPECT_STREQ(s, "Ligação obtida de: \"Rui (192.0.2.9)\"");
   // English's own row, filled with English's arguments.
   snprintf(s, sizeof(s), msg_text_get(11), 3, "pad and more");
   EXPECT_STREQ(s, "You have joined with input devices pad");
}

TEST_F(msg_european_portuguese, the_reduced_help_and_english_behind_it)
{
   const std::vector<msg_help_case> cases = {
      {"a plain row", 963, "", NULL, NULL, 0, "Ativa/desativa ecr\xC3\xA3 completo.", 0},
      // No hotkey block and no pages: the default path, then English.
      {"a hotkey", 350, "", NULL, NULL, -1, NULL, 0},
      {"the core page", 3227, "", NULL, NULL, -1, NULL, 0},
      {"no help anywhere, filled buffer", 0, "kept", NULL, NULL, -1, "kept", -1},
      {"video drm", 2303, "", "video_driver", "drm", 0, "Driver de Vídeo em uso.", 0},
      {"video GL", 2303, "", "video_driver", "GL", 0, "Driver de Vídeo em uso.", 0},
      {"resampler cc", 2297, "", "audio_resampler", "cc", 0, "Implementação Convoluted Cosine.", 0},
      // Neither resampler: the family's choice.
      {"resampler nearest", 2297, "", "audio_resampler", "nearest", 0, no_information_pt_pt, 0},
      {"resampler nearest, filled", 2297, "kept", "audio_resampler", "nearest", 0, "kept", 0},
      {"input sdl2", 2306, "", "input_driver", "sdl2", 0,
       "Driver de Entrada.\n \nDependendo do driver de vídeo, pode ser necessário \nforçar um driver de entrada "
       "diferente.",
       0},
   };
   msg_expect_help(msg_help_pt_pt, no_information_pt_pt, cases);
   EXPECT_NE(msg_help_run(msg_help_get, 3227).text, no_information_pt_pt);

   // Six video drivers, no DRM text.
   msg_expect_video_driver_texts(msg_help_pt_pt, &msg_help_pt_pt_table,
                                 {"gl", "sdl2", "sdl1", "d3d", "exynos", "sunxi"});
   msg_test_settings()["video_driver"] = "gl";
   EXPECT_EQ(help_pt_pt(2303).text.rfind("Driver de Vídeo OpenGL. \n", 0), 0u);

   // Shared texts.
   for (msg_enum axis = 1880; axis <= 1886; axis++)
      EXPECT_EQ(help_pt_pt(axis).text, help_pt_pt(1879).text) << axis;
   EXPECT_EQ(help_pt_pt(2258).text, help_pt_pt(2255).text);

   // 975: two pieces; 64 bytes hold the first 63 bytes of the first.
   const std::string refresh = help_pt_pt(975).text;
   EXPECT_EQ(refresh.rfind("Taxa de Atualização Automática.\n \n", 0), 0u);
   EXPECT_NE(refresh.find("refresh rate / game refresh rate\n \nSe a implementação"), std::string::npos);
   msg_help_result cut = help_pt_pt(975, "", 64);
   EXPECT_EQ(cut.text, refresh.substr(0, 63));
   EXPECT_EQ(cut.result, 0);
}
