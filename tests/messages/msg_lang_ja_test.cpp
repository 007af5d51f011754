#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>
#include <string>

#include "messages/msg_hash.h"
#include "messages/msg_languages.h"
#include "messages/msg_tables.h"
#include "tests/messages/msg_language_fixture.h"

// Japanese as the user sees it: its own rows, label numbers included, then
// English; its help through the whole template, mostly in English, with
// the Japanese names of other entries filled into the pages.

namespace
{
const char no_information_ja[] = "情報はありません。";

using msg_japanese = msg_in_language_with_settings<MSG_LANGUAGE_JAPANESE>;

msg_help_result help_ja(msg_enum msg, const char *start = "", size_t len = 1024)
{
   return msg_help_run(msg_help_ja, msg, start, len);
}
} // namespace

TEST_F(msg_japanese, own_rows_answer_before_english_label_numbers_included)
{
   msg_expect_texts(msg_text_ja, {
                                    // English answers these with identifiers; Japanese has no label copy.
                                    {71, "オーディオドライバーの開始に失敗しました。オーディオなしで続行します"},
                                    {2976, "Rename"},
                                    {0, "不明"},
                                    {3200, "ポルトガル語"},
                                    {3201, "ポルトガル語"},
                                    {3212, no_information_ja},
                                    {3331, "コアをロード(&L)..."},
                                    {3405, "「%1」というプレイリストを削除しますか？"},
                                    {3473, "持続的なパフォーマンスモード"},
                                    // No Japanese row: English through the dispatcher.
                                    {3210, "null", "Greek"},
                                    {2, "null", "Failed to set disk"},
                                    {3474, "null"},
                                    {3589, "null"},
                                 });
   EXPECT_EQ(msg_text_ja(3200), msg_text_ja(3201));
   EXPECT_STREQ(msg_text_en(71), "failed_to_start_audio_driver");
   EXPECT_STRNE(msg_text_get(3474), "null");
}

TEST_F(msg_japanese, rows_take_the_english_entrys_arguments)
{
   EXPECT_EQ(msg_formatted(msg_text_get(10), 3u), "「プレイヤー3」で接続しました");
   EXPECT_EQ(msg_formatted(msg_text_get(13), 4, "Aki1234", 2u), "「Aki1」がプレイヤー「2」として接続しました");
   EXPECT_EQ(msg_formatted(msg_text_get(238), 0), "スロット0にステートセーブしました");
   EXPECT_EQ(msg_formatted(msg_text_get(76), "Aki", "10.0.0.2"), "「Aki (10.0.0.2)」からの接続が確立しました");
}

TEST_F(msg_japanese, help_follows_the_template_in_english_with_its_own_rows)
{
   msg_expect_help(
      msg_help_ja, no_information_ja,
      {
         {"a Japanese hotkey text", 386, "", NULL, NULL, 0, "普通のスピードから早送りまで切り替える。", 0},
         // English has help for 388, but the hotkey block answers first.
         {"a hotkey without a text", 388, "", NULL, NULL, 0, no_information_ja, 0},
         {"a hotkey without a text, filled buffer", 350, "kept", NULL, NULL, 0, "kept", 0},
         {"the welcome line", 1498, "", NULL, NULL, 0, "Vantoroにようこそ\n", 0},
         {"a row in English of its own", 801, "", NULL, NULL, 0, "Allow any KeloPad to control the menu.", 0},
         {"video gl", 2303, "", "video_driver", "gl", 0,
          "OpenGL Video driver. \n \nThis driver allows kelora GL cores to  \nbe used in addition to software-rendered \n"
          "core implementations.\n \nPerformance for software-rendered and \nkelora GL core implementations is \n"
          "dependent on your graphics card's \nunderlying GL driver).",
          0},
         {"video d3d11 keeps the header", 2303, "", "video_driver", "d3d11", 0, "Current Video driver.", 0},
         {"resampler nearest, empty", 2297, "", "audio_resampler", "nearest", 0, no_information_ja, 0},
         {"resampler sinc", 2297, "kept", "audio_resampler", "sinc", 0, "Windowed SINC implementation.", 0},
         {"input raw", 2306, "", "input_driver", "raw", 0,
          "Input driver.\n \nDepending on video driver, it might \nforce a different input driver.", 0},
         // Only English helps: its text replaces the no-information one.
         {"only English helps", 780, "", NULL, NULL, -1, NULL, 0},
         // Neither Japanese nor English help: the Japanese text stays.
         {"no help anywhere", 1000, "", NULL, NULL, -1, no_information_ja, -1},
      });
   EXPECT_NE(msg_english_help(388), no_information_ja);

   // Only the udev text is the template's own: it says the driver runs
   // without X.
   msg_test_settings()["input_driver"] = "udev";
   msg_help_result udev = help_ja(2306);
   EXPECT_NE(udev.text.find("This driver can run without X."), std::string::npos) << udev.text;
   EXPECT_NE(udev.text, msg_english_help(2306));
}

TEST_F(msg_japanese, pages_are_english_with_the_japanese_names)
{
   msg_help_result core = help_ja(3227);
   EXPECT_EQ(core.result, 0);
   size_t a = core.text.find("'オンラインアップデーター' -> 'コアのアップデーター'");
   size_t b = core.text.find("'コア'.");
   EXPECT_NE(a, std::string::npos) << core.text;
   EXPECT_NE(b, std::string::npos) << core.text;
   EXPECT_LT(a, b);
   EXPECT_EQ(core.text.rfind("Vantoro by itself does nothing.", 0), 0u);

   const std::string intro = msg_help_ja_table.troubleshooting_intro;
   msg_help_result trouble = help_ja(3237);
   EXPECT_EQ(trouble.result, 0);
   EXPECT_EQ(trouble.text.substr(0, intro.size()), intro);
   EXPECT_EQ(trouble.text.substr(intro.size()).rfind("a) Go to '設定' -> 'ビデオ', and enable", 0), 0u) << trouble.text;
   EXPECT_NE(trouble.text.find("'推定した画面のフレームレート'"), std::string::npos) << trouble.text;
}

TEST_F(msg_japanese, a_cut_keeps_whole_characters)
{
   // "ホールドで早送り。": three bytes a character.
   static const struct
   {
      size_t len;
      const char *text;
   } cuts[] = {
      {1, ""}, {3, ""}, {4, "ホ"}, {15, "ホールド"}, {16, "ホールドで"}, {17, "ホールドで"},
   };
   for (const auto &c : cuts)
   {
      msg_help_result r = help_ja(387, "", c.len);
      EXPECT_EQ(r.text, c.text) << c.len;
      EXPECT_EQ(r.result, 0) << c.len;
   }
   EXPECT_EQ(help_ja(387, "", 15).text.size(), 12u);
   // The no-information text is cut the same way.
   EXPECT_EQ(help_ja(1000, "", 8).text, "情報");
}
