#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "messages/msg_hash.h"
#include "messages/msg_languages.h"
#include "messages/msg_tables.h"
#include "tests/messages/msg_language_fixture.h"

// Vietnamese: a partial table before English, and a help of its own whose
// hotkeys without a text end with English's no-information text.

namespace
{
using msg_vietnamese = msg_in_language_with_settings<MSG_LANGUAGE_VIETNAMESE>;

const char no_information_en[] = "No information is available.";

msg_help_result help_vi(msg_enum msg, const char *start = "", size_t len = 1024)
{
   return msg_help_call(msg_help_vi, msg, start, len);
}
} // namespace

TEST_F(msg_vietnamese, own_rows_come_before_english_labels_and_the_rest_is_english)
{
   static const struct
   {
      msg_enum msg;
      const char *text;
   } cases[] = {
      {1015, "Show Online Updater"},
      {2976, "Rename"},
      {71, "Bị lỗi khi chạy chương trình điều khiển âm thanh. Sẽ tiếp tục chạy và bỏ âm thanh."},
      {3212, no_information_en},
      {2510, "ON"},
      {2815, "Core Danh mục"},
      {2604, "Cập nhật cho Core"},
      {3207, "Polish"},
      {3209, "Arabic"},
      {3210, "Greek"},
      {3208, "Tiếng Việt"},
      {1770, "OptionsTùy chọn"},
      {245, "Âm thanh muted."},
      {3474, "Emulator"},
   };
   for (const auto &c : cases)
      EXPECT_STREQ(msg_text_get(c.msg), c.text) << c.msg;
   EXPECT_STREQ(msg_text_vi(3212), "null");
   EXPECT_STREQ(msg_text_vi(3474), "null");
   EXPECT_EQ(msg_formatted(msg_text_get(740), 4u), "Input User 4 Binds");
   EXPECT_EQ(msg_formatted(msg_text_get(2583), 2), "User 2 Remote Enable");
}

TEST_F(msg_vietnamese, help_follows_the_template_with_rows_of_its_own)
{
   static const struct
   {
      const char *what;
      msg_enum msg;
      const char *start;
      const char *text; // NULL: English help's text
      int vietnamese;   // msg_help_vi's result
      int dispatched;   // msg_help_get's result
   } cases[] = {
      {"a Vietnamese hotkey", 390, "", "Tải state.", 0, 0},
      {"a hotkey with English help's text", 394, "", NULL, 0, 0},
      // English help explains 388, but the hotkey block answers first.
      {"hotkey 388, empty buffer", 388, "", no_information_en, 0, 0},
      {"hotkey 388, filled buffer", 388, "kept", "kept", 0, 0},
      {"the menu key", 312, "", "Bật/tắt menu.", 0, 0},
      {"the menu hotkey", 421, "", "Bật/tắt menu.", 0, 0},
      {"a mixed row", 2333, "", "Thumbnails thư mục. \n \nTo store thumbnail files.", 0, 0},
      {"an English row of its own", 801, "", "Allow any KeloPad to control the menu.", 0, 0},
      {"no Vietnamese row", 780, "", NULL, -1, 0},
      {"no help anywhere", 1000, "", no_information_en, -1, -1},
   };
   for (const auto &c : cases)
   {
      std::string text = c.text ? c.text : msg_english_help(c.msg);
      msg_help_result all = msg_help_call(msg_help_get, c.msg, c.start);
      EXPECT_EQ(all.text, text) << c.what;
      EXPECT_EQ(all.result, c.dispatched) << c.what;
      EXPECT_EQ(help_vi(c.msg, c.start).result, c.vietnamese) << c.what;
   }
   EXPECT_NE(msg_english_help(388), no_information_en);
   EXPECT_NE(help_vi(2235).text, msg_english_help(2235));
   EXPECT_EQ(help_vi(2235).text.rfind("Fastforward ratio. \nThe maximum rate", 0), 0u);
}

TEST_F(msg_vietnamese, the_udev_text_is_the_templates_and_the_others_are_english_helps)
{
   msg_test_settings()["input_driver"] = "udev";
   std::string udev = help_vi(2306).text;
   EXPECT_NE(udev.find("This driver can run without X. "), std::string::npos) << udev;
   EXPECT_NE(udev, msg_english_help(2306));
   for (const char *driver : {"linuxraw", "raw"})
   {
      msg_test_settings()["input_driver"] = driver;
      EXPECT_EQ(help_vi(2306).text, msg_english_help(2306)) << driver;
   }
   msg_test_settings()["audio_resampler"] = "sinc";
   EXPECT_EQ(help_vi(2297).text, "Windowed SINC implementation.");
}

TEST_F(msg_vietnamese, the_core_page_has_a_format_of_its_own_and_vietnamese_names)
{
   msg_help_result core = help_vi(3227);
   EXPECT_EQ(core.result, 0);
   size_t a = core.text.find("'Online Updater' -> 'Cập nhật cho Core'");
   size_t b = core.text.find("over to\n'Core Danh mục'.");
   EXPECT_NE(a, std::string::npos) << core.text;
   EXPECT_NE(b, std::string::npos) << core.text;
   EXPECT_LT(a, b);
   EXPECT_NE(core.text.find("'Tải Core'"), std::string::npos) << core.text;
   // The other pages are English help's.
   EXPECT_EQ(help_vi(3233).text, msg_english_help(3233));
   EXPECT_EQ(help_vi(3241).text, msg_english_help(3241));
}

TEST_F(msg_vietnamese, mixed_rows_keep_none_of_the_replaced_english_words)
{
   // The rows with Vietnamese words in English help's text: none holds a
   // replaced word, and each holds one of its replacements.
   static const msg_enum mixed[] = {418,  981,  1039, 1283, 1609, 1694, 1765, 1855, 1858, 1890, 1899, 1902, 2088,
                                    2091, 2111, 2251, 2253, 2324, 2327, 2330, 2333, 2608, 2611, 2641, 2677, 2737,
                                    2739, 2783, 2786, 2789, 2795, 2813, 2816, 2822, 2825, 2828, 2831, 2898, 2982};
   const std::regex replaced("\\b(load|Load|directory|Directory|Toggles|Applies)\\b");
   const std::regex replacement("tải|Tải|thư mục|Thư mục|Bật/tắt|Áp dụng");
   for (msg_enum msg : mixed)
   {
      const char *row = msg_rows_find(&msg_help_vi_table.rows, msg);
      ASSERT_NE(row, nullptr) << msg;
      EXPECT_FALSE(std::regex_search(row, replaced)) << msg << ": " << row;
      EXPECT_TRUE(std::regex_search(row, replacement)) << msg << ": " << row;
   }
   // 393 opens in Vietnamese and keeps English help's second paragraph.
   std::string english = msg_english_help(393), own = help_vi(393).text;
   EXPECT_EQ(own.rfind("Phím", 0), 0u) << own;
   EXPECT_EQ(own.substr(own.find(" \n \n")), english.substr(english.find(" \n \n")));
   EXPECT_NE(std::string(help_vi(1039).text).find("wallpaper"), std::string::npos);
   EXPECT_NE(std::string(help_vi(2739).text).find("Tải a /HLSL preset directly."), std::string::npos);
   EXPECT_NE(std::string(help_vi(2982).text).find("Screenshot Thư mục."), std::string::npos);
}

TEST_F(msg_vietnamese, a_cut_keeps_whole_letters)
{
   // "Tải state.": "ả" takes bytes 2 to 4.
   static const struct
   {
      size_t len;
      const char *text;
   } cuts[] = {{2, "T"},   {3, "T"},         {4, "T"},          {5, "Tả"},
               {6, "Tải"}, {11, "Tải stat"}, {12, "Tải state"}, {13, "Tải state."}};
   for (const auto &c : cuts)
      EXPECT_EQ(help_vi(390, "", c.len).text, c.text) << c.len;
   msg_help_result none = help_vi(390, "kept", 0);
   EXPECT_EQ(none.text, "kept");
   EXPECT_EQ(none.result, 0);
}
