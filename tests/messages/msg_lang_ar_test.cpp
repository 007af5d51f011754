#include <gtest/gtest.h>

#include <string.h>
#include <string>
#include <vector>

#include "messages/msg_hash.h"
#include "messages/msg_languages.h"
#include "tests/messages/msg_language_fixture.h"

// Arabic: the label copy first, a small table of Arabic and English rows,
// and English help but for two entries.

namespace
{
using msg_arabic = msg_in_language_with_settings<MSG_LANGUAGE_ARABIC>;

const char no_information_en[] = "No information is available.";

msg_help_result help_ar(msg_enum msg, const char *start = "", size_t len = 1024)
{
   return msg_help_run(msg_help_ar, msg, start, len);
}
} // namespace

TEST_F(msg_arabic, the_label_copy_answers_first_and_the_rest_is_english)
{
   msg_expect_texts(msg_text_ar,
                    {
                       {71, "failed_to_start_audio_driver"},
                       {72, "found_last_state_slot"},
                       {86, "disconnect_device_from_a_valid_port"},
                       {89, "bringing_up_command_interface_at_port"},
                       {3209, "عربى"},
                       {3202, "null", "Russian"},
                       // English has no text for 2709.
                       {2709, "Menu Shader Parameters"},
                       {2625, "إنهاء البرنامج"},
                       {1370, "القائمة السريعة"},
                       {1693, "القائمة السريعة"},
                       {2838, "تغيير أنظمة التشغيل المستخدمة من قبل البرنامج."},
                       {2296, "نظام تشغيل الواي-فاي"},
                       {19, "WARNING: A netlpay peer is running a different version of the core. If problems occur, "
                            "use the same version."},
                       {3212, "null", no_information_en},
                       // The same answer as English where the Arabic row would
                       // equal it, and past the table.
                       {1, "null", "null"},
                       {3474, "null", "null"},
                    });
   EXPECT_STREQ(msg_text_en(2709), "null");
   // Alef maksura ends the language's name: four letters, eight bytes.
   EXPECT_EQ(strlen(msg_text_get(3209)), 8u);
   EXPECT_STREQ(msg_text_get(3209) + 6, "\xD9\x89");
   EXPECT_EQ(msg_formatted(msg_text_get(740), 2u), "Input User 2 Binds");
}

TEST_F(msg_arabic, the_hotkey_labels_are_held_apart_from_englishs)
{
   const char *arabic = msg_text_get(350);
   EXPECT_STREQ(arabic, "input_hotkey_binds_0");
   EXPECT_STREQ(msg_label_en(351), "input_hotkey_binds_1");
   EXPECT_STREQ(arabic, "input_hotkey_binds_0");
}

TEST_F(msg_arabic, arabic_rows_are_plain_letters_in_logical_order)
{
   // The product name in Arabic letters; the program where English names it.
   const std::string program = msg_text_get(113);
   EXPECT_FALSE(program.empty());
   for (unsigned char c : program)
      EXPECT_GE(c, 0x80) << program;
   EXPECT_EQ(std::string(msg_text_get(2625)).find("Vantoro"), std::string::npos);
   // The full stop closes 2838, stored last; only 2838 and 2296 hold ASCII
   // other than blanks.
   const std::string drivers = msg_text_get(2838);
   EXPECT_EQ(drivers.back(), '.');
   EXPECT_EQ(drivers.rfind("تغيير", 0), 0u);
   // Drivers are named with the words for operating system.
   for (msg_enum msg : {2281u, 2284u, 2287u, 2293u, 2296u, 2302u, 2305u, 2308u})
      EXPECT_EQ(std::string(msg_text_get(msg)).rfind("نظام تشغيل ", 0), 0u) << msg;
}

TEST_F(msg_arabic, help_is_english_help_but_for_two_entries)
{
   const std::string english_386 = msg_english_help(386), english_984 = msg_english_help(984);
   const std::vector<msg_help_case> cases = {
      {"hotkey 409, empty buffer", 409, "", NULL, NULL, 0, no_information_en, 0},
      {"hotkey 409, filled buffer", 409, "kept", NULL, NULL, 0, "kept", 0},
      {"hotkey 410", 410, "", NULL, NULL, 0, "Netplay toggle play/spectate mode.", 0},
      {"hotkey 386", 386, "", NULL, NULL, 0, english_386.c_str(), 0},
      {"resampler sinc", 2297, "", "audio_resampler", "sinc", 0, "Windowed SINC implementation.", 0},
      {"video without a setting", 2303, "", NULL, NULL, 0, "Current Video driver.", 0},
      {"no Arabic row", 984, "", NULL, NULL, -1, english_984.c_str(), 0},
      {"no help anywhere", 0, "", NULL, NULL, -1, no_information_en, -1},
   };
   msg_expect_help(msg_help_ar, no_information_en, cases);
   EXPECT_EQ(msg_english_help(409), "Toggles frames per second counter.");

   // 2235 opens on one line: English help's second paragraph follows at once.
   std::string english = msg_english_help(2235), own = help_ar(2235).text;
   EXPECT_EQ(own.rfind("Fastforward ratio. \nThe maximum rate at which content will\n", 0), 0u) << own;
   EXPECT_EQ(own.substr(strlen("Fastforward ratio. \n")), english.substr(strlen("Fastforward ratio.\n \n")));

   // English help's udev text, which says nothing of running without X.
   msg_test_settings()["input_driver"] = "udev";
   EXPECT_EQ(help_ar(2306).text, msg_english_help(2306));
   EXPECT_EQ(help_ar(2306).text.find("without X"), std::string::npos);
}

TEST_F(msg_arabic, pages_put_the_arabic_names_between_englishs_quotes)
{
   const std::string core = help_ar(3227).text;
   EXPECT_NE(core.find("'التحديث عبر الانترنت' -> 'Core Updater'"), std::string::npos) << core;
   EXPECT_NE(core.find("over to\n'Core'."), std::string::npos) << core;
   const std::string troubleshooting = help_ar(3237).text;
   EXPECT_NE(troubleshooting.find("a) Go to 'Settings' -> 'الفيديو'"), std::string::npos) << troubleshooting;
   EXPECT_NE(troubleshooting.find("b) Go to 'Settings' -> 'الفيديو'"), std::string::npos) << troubleshooting;
   EXPECT_NE(help_ar(3241).text.find("'تحميل المحتوى' ->"), std::string::npos);
}
