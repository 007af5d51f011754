/*
 * Checks the Vietnamese texts and help, many of which mix Vietnamese words into English sentences.
 * Expected values are partly fixed strings and partly whatever English help returns at run time,
 * so those comparisons follow a change in the English wording. Most help checks ask msg_help_vi
 * through help_vi, while the check of mixed rows reads msg_help_vi_table itself. Driver texts
 * depend on msg_test_settings(), which is set before each such call.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "messages/msg_hash.h"
#include "messages/msg_languages.h"
#include "messages/msg_tables.h"
#include "tests/messages/msg_language_fixture.h"

// Vietnamese: a partial table before English, and a help of its own whose
// hotkeys without a text end with English's no-information text.

namespace
{
using msg_vietnamese = msg_in_language_with_settings<MSG_LANGUAGE_VIETNAMESE>;

// Vietnamese has no row 3212, so these English words are expected both from the dispatcher and
// from Vietnamese help that has no text to give.
const char no_information_en[] = "No information is available.";

msg_help_result help_vi(msg_enum msg, const char *start = "", size_t len = 1024)
{
   return msg_help_run(msg_help_vi, msg, start, len);
}
} // namespace

TEST_F(msg_vietnamese, own_rows_come_before_english_labels_and_the_rest_is_english)
{
   // A third value is the text expected from the dispatcher: for 2510 Vietnamese answers "null"
   // and the user sees "ON".
   msg_expect_texts(msg_text_vi,
                    {
                       {1015, "Show Online Updater"},
                       {2976, "Rename"},
                       {71, "Bị lỗi khi chạy chương trình điều khiển âm thanh. Sẽ tiếp tục chạy và bỏ âm thanh."},
                       {3212, "null", no_information_en},
                       {2510, "null", "ON"},
                       {2815, "Core Danh mục"},
                       {2604, "Cập nhật cho Core"},
                       {3207, "null", "Polish"},
                       {3209, "null", "Arabic"},
                       {3210, "null", "Greek"},
                       {3208, "Tiếng Việt"},
                       {1770, "OptionsTùy chọn"},
                       {245, "Âm thanh muted."},
                       {3474, "null", "Emulator"},
                    });
   EXPECT_EQ(msg_formatted(msg_text_get(740), 4u), "Input User 4 Binds");
   EXPECT_EQ(msg_formatted(msg_text_get(2583), 2), "User 2 Remote Enable");
}

TEST_F(msg_vietnamese, help_follows_the_template_with_rows_of_its_own)
{
   // The cases hold c_str() pointers into these two strings, so the strings must outlive
   // msg_expect_help. Calling c_str() on the returned temporaries would leave the pointers
   // dangling.
   const std::string english_394 = msg_english_help(394), english_780 = msg_english_help(780);
   const std::vector<msg_help_case> cases = {
      {"a Vietnamese hotkey", 390, "", NULL, NULL, 0, "Tải state.", 0},
      {"a hotkey with English help's text", 394, "", NULL, NULL, 0, english_394.c_str(), 0},
      // English help explains 388, but the hotkey block answers first.
      {"hotkey 388, empty buffer", 388, "", NULL, NULL, 0, no_information_en, 0},
      {"hotkey 388, filled buffer", 388, "kept", NULL, NULL, 0, "kept", 0},
      {"the menu key", 312, "", NULL, NULL, 0, "Bật/tắt menu.", 0},
      {"the menu hotkey", 421, "", NULL, NULL, 0, "Bật/tắt menu.", 0},
      {"a mixed row", 2333, "", NULL, NULL, 0, "Thumbnails thư mục. \n \nTo store thumbnail files.", 0},
      {"an English row of its own", 801, "", NULL, NULL, 0, "Allow any KeloPad to control the menu.", 0},
      {"resampler sinc", 2297, "", "audio_resampler", "sinc", 0, "Windowed SINC implementation.", 0},
      {"resampler nearest, filled", 2297, "kept", "audio_resampler", "nearest", 0, "kept", 0},
      {"no Vietnamese row", 780, "", NULL, NULL, -1, english_780.c_str(), 0},
      {"no help anywhere", 1000, "", NULL, NULL, -1, no_information_en, -1},
   };
   msg_expect_help(msg_help_vi, no_information_en, cases);
   // Without this check the 388 cases would prove little: English must have a real text there for
   // the hotkey block's no-information answer to differ from it.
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
      // The setting is replaced on each pass, and the help text is chosen from the value it holds
      // at the call.
      msg_test_settings()["input_driver"] = driver;
      EXPECT_EQ(help_vi(2306).text, msg_english_help(2306)) << driver;
   }
}

TEST_F(msg_vietnamese, the_core_page_has_a_format_of_its_own_and_vietnamese_names)
{
   msg_help_result core = help_vi(3227);
   EXPECT_EQ(core.result, 0);
   size_t a = core.text.find("'Online Updater' -> 'Cập nhật cho Core'");
   size_t b = core.text.find("over to\n'Core Danh mục'.");
   EXPECT_NE(a, std::string::npos) << core.text;
   EXPECT_NE(b, std::string::npos) << core.text;
   // The menu path comes before the directory name. A missing b is npos, the largest size_t, and
   // would pass here, so the checks above are needed too.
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
   // The \b marks limit this to whole words in the listed spellings: "load" is refused, but
   // "download" and "loaded" pass. The replacements below are searched as plain substrings.
   const std::regex replaced("\\b(load|Load|directory|Directory|Toggles|Applies)\\b");
   const std::regex replacement("tải|Tải|thư mục|Thư mục|Bật/tắt|Áp dụng");
   for (msg_enum msg : mixed)
   {
      // Reads the row straight from the table, so no buffer size or setting can alter it. The
      // assertion must come before the searches, because std::regex_search cannot take a null
      // pointer.
      const char *row = msg_rows_find(&msg_help_vi_table.rows, msg);
      ASSERT_NE(row, nullptr) << msg;
      EXPECT_FALSE(std::regex_search(row, replaced)) << msg << ": " << row;
      EXPECT_TRUE(std::regex_search(row, replacement)) << msg << ": " << row;
   }
   // 393 opens in Vietnamese and keeps English help's second paragraph.
   std::string english = msg_english_help(393), own = help_vi(393).text;
   EXPECT_EQ(own.rfind("Phím", 0), 0u) << own;
   // Both texts are compared from their first " \n \n" to the end. Each must contain that break,
   // since substr throws when find returns npos.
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
      // Buffer size with the terminating zero counted. Sizes 3 and 4 leave 2 and 3 bytes, which
      // would split "ả", so only "T" stays; size 5 fits "Tả". The whole text is 12 bytes and needs
      // 13.
      size_t len;
      const char *text;
   } cuts[] = {{2, "T"},   {3, "T"},         {4, "T"},          {5, "Tả"},
               {6, "Tải"}, {11, "Tải stat"}, {12, "Tải state"}, {13, "Tải state."}};
   for (const auto &c : cuts)
      EXPECT_EQ(help_vi(390, "", c.len).text, c.text) << c.len;
   // Size 0 leaves no room for a terminating zero, so the old text must survive, with result 0 as
   // for the other cuts.
   msg_help_result none = help_vi(390, "kept", 0);
   EXPECT_EQ(none.text, "kept");
   EXPECT_EQ(none.result, 0);
}
