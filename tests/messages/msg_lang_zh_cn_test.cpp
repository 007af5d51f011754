#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>
#include <string>

#include "messages/msg_hash.h"
#include "messages/msg_languages.h"
#include "messages/msg_tables.h"
#include "tests/messages/msg_language_fixture.h"

// Simplified Chinese as the user sees it: its own rows, label numbers and
// numbers English leaves empty included, then English, never Traditional
// Chinese; its help through the whole template with Chinese pages.

namespace
{
const char no_information_zh_cn[] = "没有可用的信息。";

using msg_simplified_chinese = msg_in_language_with_settings<MSG_LANGUAGE_CHINESE_SIMPLIFIED>;

msg_help_result help_zh_cn(msg_enum msg, const char *start = "", size_t len = 1024)
{
   return msg_help_run(msg_help_zh_cn, msg, start, len);
}
} // namespace

TEST_F(msg_simplified_chinese, own_rows_answer_before_english_label_numbers_included)
{
   msg_expect_texts(msg_text_zh_cn, {
                                       // English answers these from its label table; the rows replace it.
                                       {71, "音频驱动启动失败，将在无音频模式下继续启动。"},
                                       {47, "Configured in port:"},
                                       {2, "设置磁盘失败"},
                                       // English has no text for these at all.
                                       {773, "显示键盘图层"},
                                       {2709, "菜单渲染器参数"},
                                       {0, "未知"},
                                       {3200, "葡萄牙语"},
                                       {3201, "葡萄牙语"},
                                       {3212, no_information_zh_cn},
                                       {3474, "模拟器"},
                                       {3524, "不等于之前"},
                                       // No row: English through the dispatcher, Traditional Chinese never.
                                       {1015, "null", "menu_show_online_updater"},
                                       {3209, "null", "Arabic"},
                                       {3210, "null", "Greek"},
                                       {3527, "null", "Successfully started cheat search"},
                                       {3555, "null"},
                                       {3589, "null"},
                                    });
   EXPECT_STREQ(msg_text_en(47), "configured in port");
   EXPECT_STREQ(msg_text_en(773), "null");
   EXPECT_STRNE(msg_text_zh_tw(1015), "null");
}

TEST_F(msg_simplified_chinese, rows_take_the_english_entrys_arguments)
{
   static const struct
   {
      std::string got;
      const char *expected;
   } cases[] = {
      // "%d" where English has "%u": the same player number.
      {msg_formatted(msg_text_get(10), 3u), "你已作为玩家 3 加入"},
      // Straight quotes in 24, corner brackets in 31.
      {msg_formatted(msg_text_get(24), "Aki"), "\"Aki\" 已断开连接"},
      {msg_formatted(msg_text_get(31), "Aki"), "联机游戏对方「Aki」暂停"},
      {msg_formatted(msg_text_get(76), "Aki", "10.0.0.2"), "连接来自：「Aki (10.0.0.2)」"},
      {msg_formatted(msg_text_get(238), 0), "保存 #0 号即时存档。"},
      // Address with eight digits, then the mask with two.
      {msg_formatted(msg_text_get(2072), 0x1234ABu, 0xFu), "匹配地址： 001234AB 掩码： 0F"},
      {msg_formatted(msg_text_get(3518), 7u, 7u), "等于 7 (7)"},
   };
   for (const auto &c : cases)
      EXPECT_EQ(c.got, c.expected);
}

TEST_F(msg_simplified_chinese, help_follows_the_template_with_its_own_rows)
{
   static const char opengl[] = "OpenGL视频驱动. \n \nThis driver allows kelora GL cores to  \nbe used in addition to "
                                "software-rendered \ncore implementations.\n \nPerformance for software-rendered and \n"
                                "kelora GL core implementations is \ndependent on your graphics card's \nunderlying GL "
                                "driver).";
   static const char udev[] =
      "udev Input driver. \n \nThis driver can run without X. \n \nIt uses the recent evdev joypad API \nfor joystick "
      "support. It supports \nhotplugging and force feedback (if \nsupported by device). \n \nThe driver reads evdev "
      "events for keyboard \nsupport. It also supports keyboard callback, \nmice and touchpads. \n \nBy default in most "
      "distros, /dev/input nodes \nare root-only (mode 600). You can set up a udev \nrule which makes these "
      "accessible to non-root.";
   msg_expect_help(
      msg_help_zh_cn, no_information_zh_cn,
      {
         {"a Chinese hotkey text", 386, "", NULL, NULL, 0, "在快进和正常速度之间切换。", 0},
         // English has help for 388, but the hotkey block answers first.
         {"a hotkey without a text", 388, "", NULL, NULL, 0, no_information_zh_cn, 0},
         {"the menu toggle outside the block", 312, "", NULL, NULL, 0, "切换菜单。", 0},
         {"the menu toggle hotkey", 421, "", NULL, NULL, 0, "切换菜单显示。", 0},
         {"the welcome line", 1498, "", NULL, NULL, 0, "欢迎来到 Vantoro\n", 0},
         {"video gl", 2303, "", "video_driver", "gl", 0, opengl, 0},
         {"video vulkan keeps the header", 2303, "", "video_driver", "vulkan", 0, "当前视频驱动.", 0},
         {"input udev, in English", 2306, "", "input_driver", "udev", 0, udev, 0},
         {"resampler sinc", 2297, "kept", "audio_resampler", "sinc", 0, "Windowed SINC implementation.", 0},
         // Only English helps: its text replaces the no-information one.
         {"only English helps", 780, "", NULL, NULL, -1, NULL, 0},
         // Neither Chinese nor English help: the Chinese text stays.
         {"no help anywhere", 1000, "", NULL, NULL, -1, no_information_zh_cn, -1},
      });
   EXPECT_EQ(msg_english_help(312), msg_english_help(421));
   msg_test_settings()["input_driver"] = "linuxraw";
   EXPECT_EQ(help_zh_cn(2306).text, msg_english_help(2306));
   msg_expect_video_driver_texts(msg_help_zh_cn, &msg_help_zh_cn_table,
                                 {"gl", "sdl2", "sdl1", "d3d", "exynos", "drm", "sunxi"});
   msg_test_settings()["video_driver"] = "sunxi";
   EXPECT_EQ(help_zh_cn(2303).text, "Sunxi-G2D 视频驱动. \n \nThis is a low-level Sunxi video driver. \nUses the G2D "
                                    "block in Allwinner SoCs.");

   // A Chinese first line over English help's sentences.
   const std::string mixed = help_zh_cn(975).text, english = msg_english_help(975);
   EXPECT_NE(mixed, english);
   EXPECT_NE(mixed.find(english.substr(english.find('\n') + 1)), std::string::npos) << mixed;
}

TEST_F(msg_simplified_chinese, pages_are_chinese_with_the_chinese_names)
{
   msg_help_result core = help_zh_cn(3227);
   EXPECT_EQ(core.result, 0);
   EXPECT_EQ(core.text,
             msg_formatted(msg_help_zh_cn_table.core_page.format, "在线更新器", "核心更新程序", "核心文件夹"));
   EXPECT_EQ(core.text.rfind("Vantoro 本身并不能做什么事情。", 0), 0u) << core.text;

   // The introduction, then directly the list.
   const std::string intro = msg_help_zh_cn_table.troubleshooting_intro;
   const std::string list =
      msg_formatted(msg_help_zh_cn_table.troubleshooting_list.format, "设置", "视频", "设置", "视频", "预估刷新率");
   msg_help_result trouble = help_zh_cn(3237);
   EXPECT_EQ(trouble.result, 0);
   EXPECT_EQ(trouble.text, intro + list);
   // The list fits its 501-byte scratch text with room to spare.
   EXPECT_EQ(list.size(), 281u);
   EXPECT_EQ(trouble.text.size(), 548u);

   msg_help_result gamepad = help_zh_cn(3233);
   EXPECT_EQ(gamepad.text.rfind("你可以通过「设置」->「", 0), 0u) << gamepad.text;
   msg_help_result scanning = help_zh_cn(3241);
   EXPECT_EQ(scanning.text.rfind("若要扫描游戏内容，请访问菜单「", 0), 0u) << scanning.text;
}

TEST_F(msg_simplified_chinese, a_cut_keeps_whole_characters)
{
   // "启动游戏.": three bytes a character.
   static const struct
   {
      size_t len;
      const char *text;
   } cuts[] = {
      {1, ""}, {3, ""}, {4, "启"}, {6, "启"}, {7, "启动"}, {13, "启动游戏"}, {14, "启动游戏."},
   };
   for (const auto &c : cuts)
   {
      msg_help_result r = help_zh_cn(1033, "", c.len);
      EXPECT_EQ(r.text, c.text) << c.len;
      EXPECT_EQ(r.result, 0) << c.len;
   }
   EXPECT_EQ(help_zh_cn(1000, "", 8).text, "没有");
}
