#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>

#include "messages/msg_hash.h"
#include "messages/msg_languages.h"
#include "messages/msg_tables.h"
#include "tests/messages/msg_language_fixture.h"

// Brazilian Portuguese as the user sees it: the label copy first, then its
// own rows, English behind them; its help through the whole template, the
// hotkey block and the pages included.

namespace
{
const char no_information_pt_br[] = "Não há informação disponível.";

using msg_brazilian = msg_in_language_with_settings<MSG_LANGUAGE_PORTUGUESE_BRAZIL>;

msg_help_result help_pt_br(msg_enum msg, const char *start = "", size_t len = 1024)
{
   return msg_help_run(msg_help_pt_br, msg, start, len);
}

// The two pieces of 975 as the table holds them joined.
const char refresh_first[] = "Taxa de Atualização Automática. \n \nA taxa de atualização estimada da tela (Hz). \n"
                             "É utilizado para calcular a taxa de entrada \nde áudio com a fórmula: \n \n"
                             "taxa de ent de áudio = taxa de ent do jogo * \ntaxa de atlz da tela / taxa de atlz "
                             "do jogo \n \n";
const char refresh_second[] = "Se a implementação não reportar nenhum \nvalor, os padrões NTSC serão usados para \n"
                              "garantir compatibilidade.\n \nEste valor deve ficar próximo de 60Hz para \nevitar "
                              "mudanças drásticas no timbre do som. \nSe seu monitor não roda a 60Hz, ou próximo \n"
                              "disso, desative o V-Sync, e deixe este valor \nno padrão.";
} // namespace

TEST_F(msg_brazilian, the_label_copy_wins_and_the_rest_is_portuguese_or_english)
{
   const std::vector<msg_text_case> cases = {
      // Label numbers: the English label table answers before any row.
      {71, "failed_to_start_audio_driver"},
      {2, "Failed to set disk"},
      {360, "input_hotkey_binds_10"},
      {361, "input_hotkey_binds_11"},
      // No row: English through the dispatcher.
      {108, "null"},
      {3556, "null"},
      {0, "Desconhecido"},
      {238, "Estado de Jogo salvo no compartimento #%d."},
      {1426, "Achievements"},
      {1470, "Achievements"},
      {3330, "&Arquivo"},
      {3555, "Manter Start pressionado (2 segundos)"},
   };
   msg_expect_texts(msg_text_pt_br, cases);
   EXPECT_STREQ(msg_text_get(108), "Core does not support VFS, and loading from a local copy failed");
   EXPECT_STREQ(msg_text_get(3556), "Down + Select");
   // Each hotkey identifier is a constant of its own: one asked for later
   // leaves the first in place.
   const char *first = msg_label_pt_br(360);
   EXPECT_STREQ(msg_label_pt_br(361), "input_hotkey_binds_11");
   EXPECT_STREQ(first, "input_hotkey_binds_10");
   // The no-information text as UTF-8: ã, á and í are two bytes each.
   const char *none = msg_text_pt_br(3212);
   EXPECT_STREQ(none, "N\xC3\xA3o h\xC3\xA1 informa\xC3\xA7\xC3\xA3o dispon\xC3\xADvel.");
   // The achievements rows end at the service's address.
   EXPECT_NE(strstr(msg_text_get(1457), "https://"), nullptr);
   EXPECT_NE(strstr(msg_text_get(1469), " (em inglês)"), nullptr);
}

TEST_F(msg_brazilian, rows_formatted_with_the_english_arguments_print_them_in_place)
{
   char s[256];
   snprintf(s, sizeof(s), msg_text_get(10), 3u);
   EXPECT_STREQ(s, "Você se juntou como jogador 3");
   snprintf(s, sizeof(s), msg_text_get(11), 4, "pad1 and more");
   EXPECT_STREQ(s, "Você se juntou ao dispositivo de entrada pad1");
   snprintf(s, sizeof(s), msg_text_get(76), "Ana", "192.0.2.7");
   EXPECT_STREQ(s, "Conexão recebida de: \"Ana (192.0.2.7)\"");
   snprintf(s, sizeof(s), msg_text_get(2072), 0x1234ABCDu, 0x0Fu);
   EXPECT_STREQ(s, "Coindidir Endereço: 1234ABCD Mask: 0F");
}

TEST_F(msg_brazilian, help_follows_the_whole_template_and_english_stands_behind_it)
{
   const std::vector<msg_help_case> cases = {
      {"a plain row", 312, "", NULL, NULL, 0, "Alternar o menu.", 0},
      {"a hotkey with a text", 386, "", NULL, NULL, 0, "Alternar entre Avanço Rápido e \nvelocidade normal.", 0},
      // English explains 388, but the hotkey block answers first.
      {"a hotkey without a text", 388, "", NULL, NULL, 0, no_information_pt_br, 0},
      {"a hotkey without a text, filled buffer", 409, "kept", NULL, NULL, 0, "kept", 0},
      // No row: the no-information text, then English writes over it.
      {"no Portuguese row", 810, "", NULL, NULL, -1, NULL, 0},
      {"no help anywhere, filled buffer", 0, "kept", NULL, NULL, -1, "kept", -1},
      {"resampler sinc", 2297, "", "audio_resampler", "sinc", 0, "Implementação SINC windowed.", 0},
      {"resampler cc", 2297, "kept", "audio_resampler", "cc", 0, "Implementação Convoluted Cosine.", 0},
      {"resampler nearest", 2297, "", "audio_resampler", "nearest", 0, no_information_pt_br, 0},
      {"resampler nearest, filled", 2297, "kept", "audio_resampler", "nearest", 0, "kept", 0},
      {"video vulkan", 2303, "", "video_driver", "vulkan", 0, "Driver de vídeo atual.", 0},
      // The comparison is exact.
      {"video GL", 2303, "", "video_driver", "GL", 0, "Driver de vídeo atual.", 0},
      {"input generic", 2306, "", "input_driver", "sdl2", 0,
       "Driver de entrada.\n \nDependendo do driver de vídeo, pode \nforçar um driver de entrada diferente.", 0},
   };
   msg_expect_help(msg_help_pt_br, no_information_pt_br, cases);

   msg_expect_video_driver_texts(msg_help_pt_br, &msg_help_pt_br_table,
                                 {"gl", "sdl2", "sdl1", "d3d", "exynos", "drm", "sunxi"});
   msg_test_settings()["video_driver"] = "gl";
   EXPECT_EQ(help_pt_br(2303).text.rfind("Driver de vídeo OpenGL. \n", 0), 0u);
   msg_test_settings()["input_driver"] = "udev";
   EXPECT_EQ(help_pt_br(2306).text.rfind("Driver de entrada udev. \n", 0), 0u);

   // 2608 and 2611 name the servers as English help does.
   for (msg_enum msg : {2608, 2611})
      EXPECT_NE(help_pt_br(msg).text.find("buildbot do Kelora"), std::string::npos) << msg;
}

TEST_F(msg_brazilian, joined_rows_and_pages_take_the_portuguese_pieces_and_names)
{
   // 975: both pieces with nothing between; 100 bytes hold the first 99 of
   // the first piece, which end on a whole character, and none of the second.
   EXPECT_EQ(help_pt_br(975).text, std::string(refresh_first) + refresh_second);
   msg_help_result cut = help_pt_br(975, "", 100);
   EXPECT_EQ(cut.text, std::string(refresh_first, 99));
   EXPECT_EQ(cut.result, 0);
   EXPECT_EQ(help_pt_br(2142).text.rfind("A frequência em quadros na qual o Netplay \n", 0), 0u);
   const std::string sync = help_pt_br(2142).text;
   EXPECT_NE(sync.find("estão sincronizados. \n \nCom a maioria"), std::string::npos);
   // Its second piece ends without the line break that ends English's text.
   EXPECT_EQ(sync.substr(sync.size() - strlen("no hospedeiro de Netplay.")), "no hospedeiro de Netplay.");

   msg_help_result core = help_pt_br(3227);
   EXPECT_EQ(core.result, 0);
   EXPECT_NE(core.text.find("'Atualizador On-line' -> 'Atualizador de Núcleo'.\n* Movendo-os manualmente para \n"
                            "'Núcleo'."),
             std::string::npos)
      << core.text;
   EXPECT_NE(help_pt_br(3233).text.find("'Configurações' -> 'Transparência na Tela'. \n"), std::string::npos);
   EXPECT_NE(help_pt_br(3241).text.find("'Carregar Conteúdo' -> 'Coleções'\n"), std::string::npos);

   // The troubleshooting page: the introduction, then the list.
   const std::string full = help_pt_br(3237).text;
   EXPECT_EQ(full.rfind("O Vantoro utiliza uma forma única de \n", 0), 0u);
   EXPECT_NE(full.find("a) Vá para 'Configurações' -> 'Vídeo', e habilite \n"), std::string::npos) << full;
   EXPECT_NE(full.find("'Taxa de Quadros Estimada da Tela'. Deixe executar até"), std::string::npos) << full;
}
