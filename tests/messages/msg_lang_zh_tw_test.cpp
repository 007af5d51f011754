/*
 * Checks the Traditional Chinese catalogue twice over: through its own text and help functions,
 * which answer "null" or -1 where they hold nothing, and through the dispatchers msg_text_get and
 * msg_help_get, which then turn to English. The shared fixture makes this language current and
 * installs a settings reader before each test body, and undoes both afterwards. Settings such as
 * "video_driver" live in one map shared by the tests, so a value set in a test stays until a
 * helper or the fixture clears it.
 */
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>
#include <string>

#include "messages/msg_hash.h"
#include "messages/msg_languages.h"
#include "messages/msg_tables.h"
#include "tests/messages/msg_language_fixture.h"

// Traditional Chinese as the user sees it: its own rows, label numbers
// included, then English, never Simplified Chinese; its help through the
// whole template, two pages Chinese and two English help's with the
// Traditional names.

namespace
{
// Expected both as the text of number 3212 and as what the help leaves in an empty buffer when it
// answers -1. Hotkey 388 gets it too, but with the answer 0.
const char no_information_zh_tw[] = "沒有可用的訊息。";

using msg_traditional_chinese = msg_in_language_with_settings<MSG_LANGUAGE_CHINESE_TRADITIONAL>;

// Calls this language's help directly, so English never steps in; tests that want the fallback
// pass msg_help_get to msg_help_run instead. The buffer behind it holds 4096 bytes, so len must
// not exceed that.
msg_help_result help_zh_tw(msg_enum msg, const char *start = "", size_t len = 1024)
{
   return msg_help_run(msg_help_zh_tw, msg, start, len);
}
} // namespace

TEST_F(msg_traditional_chinese, own_rows_answer_before_english_label_numbers_included)
{
   // A case without a third field expects msg_text_get to show the same text. Where that text is
   // "null", as for 3474, the helper compares with msg_text_en instead. So 47 is "null" here but
   // reaches the user as English's "configured in port".
   msg_expect_texts(msg_text_zh_tw, {
                                       // English answers these from its label table; the rows replace it.
                                       {71, "聲音驅動啟動失敗，將在無聲音模式下繼續啟動。"},
                                       {2, "設定磁盤失敗"},
                                       {1015, "顯示 Online Updater"},
                                       {2976, "更名"},
                                       // English has no text for 773; for 2709 neither has.
                                       {773, "顯示鍵盤覆層"},
                                       {2709, "null"},
                                       {0, "未知"},
                                       {2842, "視訊"},
                                       {3200, "葡萄牙語"},
                                       {3201, "葡萄牙語"},
                                       {3212, no_information_zh_tw},
                                       {3316, "找到相容的遊戲內容"},
                                       // No row: English through the dispatcher, Simplified Chinese never.
                                       {47, "null", "configured in port"},
                                       {3209, "null", "Arabic"},
                                       {3210, "null", "Greek"},
                                       {3474, "null"},
                                       {3589, "null"},
                                    });
   // Simplified Chinese does have rows for 47 and 2709, so the "null" answers above can't come
   // from both tables lacking them.
   EXPECT_STREQ(msg_text_zh_cn(47), "Configured in port:");
   EXPECT_STREQ(msg_text_zh_cn(2709), "菜单渲染器参数");
   EXPECT_STREQ(msg_text_get(2709), "null");
   // Past 3316 every number is English's.
   for (msg_enum msg = 3317; msg < 3590; msg++)
   {
      // ASSERT ends the test at the first wrong number instead of reporting up to 273 of them.
      ASSERT_STREQ(msg_text_zh_tw(msg), "null") << msg;
      ASSERT_STREQ(msg_text_get(msg), msg_text_en(msg)) << msg;
   }
}

TEST_F(msg_traditional_chinese, rows_take_the_english_entrys_arguments)
{
   // The initialisers call msg_text_get, so the table has to stay inside the test body: there they
   // run after the fixture has set the language, while at namespace scope they would run before
   // it.
   static const struct
   {
      std::string got;
      const char *expected;
   } cases[] = {
      // "%d" where English has "%u": the same player number.
      {msg_formatted(msg_text_get(10), 3u), "你已作為玩家 3 加入"},
      // Straight quotes, the name before the address.
      {msg_formatted(msg_text_get(24), "Aki"), "\"Aki\" 已斷開連線"},
      {msg_formatted(msg_text_get(31), "Aki"), "連線遊戲對方 \"Aki\" 已暫停"},
      {msg_formatted(msg_text_get(76), "Aki", "10.0.0.2"), "連接來自： \"Aki (10.0.0.2)\""},
      {msg_formatted(msg_text_get(238), 0), "儲存狀態至槽 #0."},
      {msg_formatted(msg_text_get(1626), "Aki"), "暱稱 (lan): Aki"},
   };
   for (const auto &c : cases)
      EXPECT_EQ(c.got, c.expected);
}

TEST_F(msg_traditional_chinese, help_follows_the_template_with_its_own_rows)
{
   // Only the first line is translated; the driver's description stays English within the same
   // row.
   static const char sunxi[] =
      "Sunxi-G2D 視訊驅動. \n \nThis is a low-level Sunxi video driver. \nUses the G2D block in Allwinner SoCs.";
   // English throughout, yet a row of this language's table and not English help's wording, so it
   // has to be spelled out here.
   static const char udev[] =
      "udev Input driver. \n \nThis driver can run without X. \n \nIt uses the recent evdev joypad API \nfor joystick "
      "support. It supports \nhotplugging and force feedback (if \nsupported by device). \n \nThe driver reads evdev "
      "events for keyboard \nsupport. It also supports keyboard callback, \nmice and touchpads. \n \nBy default in most "
      "distros, /dev/input nodes \nare root-only (mode 600). You can set up a udev \nrule which makes these "
      "accessible to non-root.";
   // Each case runs through msg_help_zh_tw and then msg_help_get. The first number is the
   // language's own answer, the last the dispatcher's. For 780 the own help answers -1 and the
   // dispatcher 0 with English help's text, which NULL stands for. "vulkan" is none of the table's
   // seven drivers, so only the header is left.
   msg_expect_help(msg_help_zh_tw, no_information_zh_tw,
                   {
                      {"a Chinese hotkey text", 386, "", NULL, NULL, 0, "在快進和正常速度之間切換。", 0},
                      // English has help for 388, but the hotkey block answers first.
                      {"a hotkey without a text", 388, "", NULL, NULL, 0, no_information_zh_tw, 0},
                      {"the menu toggle outside the block", 312, "", NULL, NULL, 0, "切換菜單.", 0},
                      {"the menu toggle hotkey", 421, "", NULL, NULL, 0, "切換菜單顯示。", 0},
                      {"the welcome line", 1498, "", NULL, NULL, 0, "歡迎來到 Vantoro\n", 0},
                      {"a row in English of its own", 1039, "", NULL, NULL, 0,
                       "Dynamically load a new wallpaper \ndepending on context.", 0},
                      {"video sunxi", 2303, "", "video_driver", "sunxi", 0, sunxi, 0},
                      {"video vulkan keeps the header", 2303, "", "video_driver", "vulkan", 0, "當前視訊驅動.", 0},
                      {"input udev, in English", 2306, "", "input_driver", "udev", 0, udev, 0},
                      {"resampler sinc", 2297, "", "audio_resampler", "sinc", 0, "Windowed SINC implementation.", 0},
                      // Only English helps: its text replaces the no-information one.
                      {"only English helps", 780, "", NULL, NULL, -1, NULL, 0},
                      {"the nickname, English help's", 3001, "", NULL, NULL, -1, NULL, 0},
                      // Neither Chinese nor English help: the Chinese text stays.
                      {"no help anywhere", 1000, "", NULL, NULL, -1, no_information_zh_tw, -1},
                   });
   // The order matters, as each ident is compared with the table entry at the same index. The last
   // driver stays set until the fixture clears the settings.
   msg_expect_video_driver_texts(msg_help_zh_tw, &msg_help_zh_tw_table,
                                 {"gl", "sdl2", "sdl1", "d3d", "exynos", "drm", "sunxi"});
   EXPECT_EQ(help_zh_tw(801).text, "Allow any KeloPad to control the menu.");
   // The row is in English, so only this comparison shows that it is not English help's text.
   EXPECT_NE(help_zh_tw(801).text, msg_english_help(801));
}

TEST_F(msg_traditional_chinese, two_pages_are_chinese_and_two_english_helps_with_the_traditional_names)
{
   msg_help_result core = help_zh_tw(3227);
   EXPECT_EQ(core.result, 0);
   // The names are written out, not looked up, so a changed menu name fails here as well as a
   // changed page.
   EXPECT_EQ(core.text, msg_formatted(msg_help_zh_tw_table.core_page.format, "連線更新器", "核心更新程序", "核心目錄"));
   // rfind with position 0 can match only at the start, which makes this a prefix test.
   EXPECT_EQ(core.text.rfind("Vantoro本身並不能做什麼事情。", 0), 0u) << core.text;
   msg_help_result scanning = help_zh_tw(3241);
   EXPECT_EQ(scanning.text.rfind("若要掃瞄遊戲內容，請訪問菜單「", 0), 0u) << scanning.text;

   const msg_help_table *en = &msg_help_en_table;
   msg_help_result gamepad = msg_help_run(msg_help_get, 3233);
   EXPECT_EQ(gamepad.result, 0);
   // The expected page is built from English help's format and this language's names, in the order
   // the format takes them.
   EXPECT_EQ(gamepad.text,
             msg_formatted(en->gamepad_page.format, msg_text_zh_tw(2670), msg_text_zh_tw(2872), msg_text_zh_tw(779)));
   // Without this, a missing row would put "null" on both sides of the comparison above and go
   // unnoticed.
   EXPECT_STREQ(msg_text_zh_tw(2670), "設定");

   msg_help_result trouble = msg_help_run(msg_help_get, 3237);
   EXPECT_EQ(trouble.result, 0);
   EXPECT_EQ(trouble.text,
             std::string(en->troubleshooting_intro) +
                msg_formatted(en->troubleshooting_list.format, "設定", "視訊", "設定", "視訊", "估算的顯示器幀率"));
}

TEST_F(msg_traditional_chinese, a_cut_keeps_whole_characters)
{
   // "啟動遊戲.": three bytes a character.
   static const struct
   {
      // Counts the terminator: 4 holds one character, while 6 leaves five bytes, so the second
      // character is dropped whole. 14 is four characters, the one-byte full stop and the
      // terminator.
      size_t len;
      const char *text;
   } cuts[] = {
      {1, ""}, {3, ""}, {4, "啟"}, {6, "啟"}, {7, "啟動"}, {13, "啟動遊戲"}, {14, "啟動遊戲."},
   };
   for (const auto &c : cuts)
   {
      msg_help_result r = help_zh_tw(1033, "", c.len);
      EXPECT_EQ(r.text, c.text) << c.len;
      // A cut text still counts as answered, even when nothing of it fits.
      EXPECT_EQ(r.result, 0) << c.len;
   }
}
