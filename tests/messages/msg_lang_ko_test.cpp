/*
 * Checks what Korean answers by itself and what the user gets once English stands behind it.
 * msg_text_ko and msg_help_ko are asked directly for the first, msg_text_get and msg_help_get for
 * the second. Help calls give back the buffer's text and a result, where -1 marks a number Korean
 * leaves to English. Driver helps depend on msg_test_settings(), so the setting is written before
 * the call.
 */
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>
#include <string>

#include "messages/msg_hash.h"
#include "messages/msg_languages.h"
#include "messages/msg_tables.h"
#include "tests/messages/msg_language_fixture.h"

// Korean as the user sees it: the label copy first, then its own rows,
// then English; its help is the English template with Korean rows in the
// hotkey block and on two screens.

namespace
{
const char no_information_ko[] = "이용 가능한 정보 없음.";

using msg_korean = msg_in_language_with_settings<MSG_LANGUAGE_KOREAN>;

// start is what the buffer holds before the call. A number without a text fills an empty buffer
// with the no-information text but leaves "kept" alone, so both starts are worth testing.
msg_help_result help_ko(msg_enum msg, const char *start = "", size_t len = 1024)
{
   return msg_help_run(msg_help_ko, msg, start, len);
}
} // namespace

TEST_F(msg_korean, the_label_copy_answers_before_any_korean_row)
{
   msg_expect_texts(msg_text_ko, {
                                    {71, "failed_to_start_audio_driver"},
                                    {72, "found_last_state_slot"},
                                    {1015, "menu_show_online_updater"},
                                    {2976, "rename_entry"},
                                    {2, "Failed to set disk"},
                                    {350, "input_hotkey_binds_0"},
                                    {424, "input_hotkey_binds_74"},
                                    {0, "알수없음"},
                                    {2510, "켬"},
                                    {3200, "포르투칼어"},
                                    {3201, "포르투칼어"},
                                    {3212, no_information_ko},
                                    {3473, "지속 성능 모드"},
                                    // No Korean row: "null" here, English through the dispatcher.
                                    {11, "null"},
                                    {3210, "null", "Greek"},
                                    {3474, "null"},
                                    {3589, "null"},
                                 });
   EXPECT_STRNE(msg_text_get(11), "null");
   // Two hotkey identifiers can be held at once.
   const char *first = msg_label_ko(350);
   // Numbers count from 350, so 424 gives 424 - 350 = 74. This lookup comes before first is
   // compared: with one buffer shared by both calls, first would now read "input_hotkey_binds_74".
   EXPECT_STREQ(msg_label_ko(424), "input_hotkey_binds_74");
   EXPECT_STREQ(first, "input_hotkey_binds_0");
   for (msg_enum msg = 0; msg < 3590; msg++)
      ASSERT_STREQ(msg_label_ko(msg), msg_label_en(msg)) << msg;
}

TEST_F(msg_korean, rows_take_the_english_entrys_arguments)
{
   char s[256];
   // The row itself is the format string, so its conversions must match the English entry's
   // arguments in order and type. A row that swapped them would make snprintf read the wrong
   // argument.
   snprintf(s, sizeof(s), msg_text_get(10), 3u);
   EXPECT_STREQ(s, "Y3 플레이어로 입장했습니다");
   snprintf(s, sizeof(s), msg_text_get(76), "Aki", "10.0.0.2");
   EXPECT_STREQ(s, "다음에서 연결: \"Aki (10.0.0.2)\"");
   snprintf(s, sizeof(s), msg_text_get(238), 0);
   EXPECT_STREQ(s, "슬롯 #0에 상태저장.");
   snprintf(s, sizeof(s), msg_text_get(740), 2u);
   EXPECT_STREQ(s, "사용자 2 입력 설정");
}

TEST_F(msg_korean, help_is_the_english_template_with_its_korean_rows)
{
   msg_expect_help(
      msg_help_ko, no_information_ko,
      {
         {"a Korean hotkey text", 386, "", NULL, NULL, 0, "빨리감기와 보통속도간 전환합니다.", 0},
         {"the menu toggle", 421, "", NULL, NULL, 0, "메뉴를 전환합니다.", 0},
         {"a cheat key", 404, "", NULL, NULL, 0, "치트", 0},
         {"a hotkey without a text", 350, "", NULL, NULL, 0, no_information_ko, 0},
         {"a hotkey without a text, filled buffer", 350, "kept", NULL, NULL, 0, "kept", 0},
         {"the controls screen", 1481, "", NULL, NULL, 0,
          "메뉴를 조작하려면 게임패드 또는 \n키보드를 통해 다음의 조작 방법을\n사용 할 수 있습니다: \n \n", 0},
         {"the welcome line", 1498, "", NULL, NULL, 0, "Vantoro에 오신걸 환영합니다\n", 0},
         {"video d3d11 keeps the header", 2303, "", "video_driver", "d3d11", 0, "Current Video driver.", 0},
         {"resampler nearest, filled", 2297, "kept", "audio_resampler", "nearest", 0, "kept", 0},
         // Only English helps: its text replaces the no-information one.
         {"only English helps", 780, "", NULL, NULL, -1, NULL, 0},
         // Neither Korean nor English help: the Korean text stays.
         {"no help anywhere", 1000, "", NULL, NULL, -1, no_information_ko, -1},
      });

   // English help's own texts: 391, 393 to 397 and 419 in the hotkey block,
   // 312 beside 421 (the two share a text in English), and every driver text.
   for (msg_enum msg : {391u, 393u, 394u, 395u, 396u, 397u, 419u})
   {
      // Korean help is asked directly, so equal text with result 0 shows that it gives the English
      // words itself and does not leave the number to the dispatcher.
      msg_help_result r = help_ko(msg);
      EXPECT_EQ(r.text, msg_english_help(msg)) << msg;
      EXPECT_EQ(r.result, 0) << msg;
   }
   // Korean has its own text for 421 only: 312 still shows the English one, although English uses
   // the same words for both.
   EXPECT_EQ(msg_english_help(312), msg_english_help(421));
   EXPECT_EQ(msg_help_run(msg_help_get, 312).text, msg_english_help(312));
   for (const char *driver : {"gl", "sdl2", "sdl1", "d3d", "exynos", "drm", "sunxi"})
   {
      msg_test_settings()["video_driver"] = driver;
      EXPECT_EQ(help_ko(2303).text, msg_english_help(2303)) << driver;
   }
   msg_test_settings()["input_driver"] = "udev";
   EXPECT_EQ(help_ko(2306).text, msg_english_help(2306));

   // 2235 is English help's text, opened differently.
   msg_help_result ratio = help_ko(2235);
   const std::string english = msg_english_help(2235);
   EXPECT_EQ(ratio.text.rfind("Fastforward ratio. \nThe maximum rate", 0), 0u) << ratio.text;
   // Only the opening differs. The Korean side is cut at its first line break, the English side at
   // the second break of its first "\n \n" (hence + 2), so both remainders start with a line break
   // and must then match to the end.
   EXPECT_EQ(ratio.text.substr(ratio.text.find('\n')), english.substr(english.find("\n \n") + 2));
}

TEST_F(msg_korean, pages_are_english_with_the_korean_names)
{
   msg_help_result core = help_ko(3227);
   EXPECT_EQ(core.result, 0);
   size_t a = core.text.find("'온라인 업데이터' -> '코어 업데이터'");
   size_t b = core.text.find("'코어'.");
   EXPECT_NE(a, std::string::npos) << core.text;
   EXPECT_NE(b, std::string::npos) << core.text;
   // The updater path must come before the directory name. npos is the largest size_t, so a
   // missing b would pass this comparison, which is why both positions are checked against npos
   // first.
   EXPECT_LT(a, b);
   msg_help_result gamepad = help_ko(3233);
   EXPECT_NE(gamepad.text.find("'설정' -> '화면 오버레이'"), std::string::npos) << gamepad.text;
   EXPECT_NE(gamepad.text.find("'메뉴에서 오버레이 숨기기'"), std::string::npos) << gamepad.text;
   msg_help_result scanning = help_ko(3241);
   EXPECT_NE(scanning.text.find("'콘텐츠 검색'"), std::string::npos) << scanning.text;
   EXPECT_NE(scanning.text.find("'콘텐츠 불러오기' ->\n'모음집'"), std::string::npos) << scanning.text;
}

TEST_F(msg_korean, a_cut_keeps_whole_hangul_syllables)
{
   // "메뉴를 전환합니다.": three bytes a syllable.
   static const struct
   {
      // Buffer size with the terminating zero counted. Size 4 leaves 3 bytes, one syllable; size
      // 13 leaves 12, which is "메뉴를 " (10 bytes) and two bytes of "전", so that syllable is
      // dropped; size 14 has room for it.
      size_t len;
      const char *text;
   } cuts[] = {
      {1, ""}, {3, ""}, {4, "메"}, {10, "메뉴를"}, {11, "메뉴를 "}, {13, "메뉴를 "}, {14, "메뉴를 전"},
   };
   for (const auto &c : cuts)
   {
      msg_help_result r = help_ko(421, "", c.len);
      EXPECT_EQ(r.text, c.text) << c.len;
      EXPECT_EQ(r.result, 0) << c.len;
   }
   // With size 0 there is no room even for the terminating zero, so the buffer must stay
   // untouched, and the result is still 0.
   msg_help_result none = help_ko(421, "kept", 0);
   EXPECT_EQ(none.text, "kept");
   EXPECT_EQ(none.result, 0);
}
