#include "tests/support/test_support.h"
#include "tests/vantoro/menu_walk.h"
#include "tests/vantoro/program_keys.h"
#include "tests/vantoro/screen_text.h"

#include "messages/msg_hash.h"
#include "messages/msg_ids.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// These run under an X server of their own (vantoro.menu_languages_xmb_on_screen
// and vantoro.menu_languages_glui_on_screen):
// vantoro.exe on Direct3D 11 starts without content in a language, with
// the build's assets and no font set, and its main menu is read back by
// OCR in that language: the translated "Load Content" row shows, and no
// "?" stands for a letter the fonts could not draw.
namespace
{
struct menu_language_case
{
   const char *name;
   const char *driver;
   uint32_t language;
   // tesseract's language data.
   const char *ocr;
};

const menu_language_case cases[] = {
   {"xmb_Japanese", "xmb", MSG_LANGUAGE_JAPANESE, "jpn"},
   {"xmb_Korean", "xmb", MSG_LANGUAGE_KOREAN, "kor"},
   {"xmb_SimplifiedChinese", "xmb", MSG_LANGUAGE_CHINESE_SIMPLIFIED, "chi_sim"},
   {"xmb_TraditionalChinese", "xmb", MSG_LANGUAGE_CHINESE_TRADITIONAL, "chi_tra"},
   {"xmb_Russian", "xmb", MSG_LANGUAGE_RUSSIAN, "rus"},
   {"xmb_Greek", "xmb", MSG_LANGUAGE_GREEK, "ell"},
   {"xmb_Arabic", "xmb", MSG_LANGUAGE_ARABIC, "ara"},
   {"xmb_Vietnamese", "xmb", MSG_LANGUAGE_VIETNAMESE, "vie"},
   {"glui_Japanese", "glui", MSG_LANGUAGE_JAPANESE, "jpn"},
   {"glui_Korean", "glui", MSG_LANGUAGE_KOREAN, "kor"},
   {"glui_SimplifiedChinese", "glui", MSG_LANGUAGE_CHINESE_SIMPLIFIED, "chi_sim"},
   {"glui_TraditionalChinese", "glui", MSG_LANGUAGE_CHINESE_TRADITIONAL, "chi_tra"},
   {"glui_Russian", "glui", MSG_LANGUAGE_RUSSIAN, "rus"},
   {"glui_Greek", "glui", MSG_LANGUAGE_GREEK, "ell"},
   {"glui_Arabic", "glui", MSG_LANGUAGE_ARABIC, "ara"},
   {"glui_Vietnamese", "glui", MSG_LANGUAGE_VIETNAMESE, "vie"},
   {"glui_English", "glui", MSG_LANGUAGE_ENGLISH, "eng"},
};

// A message's text in a language.
std::string text_in(uint32_t language, msg_enum msg)
{
   uint32_t saved = *msg_language_ptr();
   *msg_language_ptr() = language;
   std::string text = msg_text_get(msg);
   *msg_language_ptr() = saved;
   return text;
}

class menu_language_end_to_end : public ::testing::TestWithParam<menu_language_case>
{
protected:
   void SetUp() override
   {
      if (const char *why = program_keys_unavailable())
         GTEST_SKIP() << why;
   }
   void TearDown() override
   {
      if (run.thread.joinable())
         program_keys_finish(&run);
   }

   // The program started in the case's language, its main menu shown.
   bool start()
   {
      const menu_language_case &c = GetParam();
      std::string config = program_keys_menu_config(c.driver) + "assets_directory = \"" +
                           std::string(VANTORO_TEST_BINARY_DIR) +
                           "/assets\"\n"
                           "user_language = \"" +
                           std::to_string(c.language) +
                           "\"\n"
                           // The ribbon behind xmb's list never stops moving.
                           "menu_shader_pipeline = \"0\"\n";
      std::string file = dir.file("menu.cfg");
      std::string level;
      return test_write_file(file, config) &&
             program_keys_start_without_content(&run, {"-c", file}, {}, dir.file("menu.dump")) &&
             menu_walk_wait_level(
                &run, [](const std::string &l) { return l.find("\"main_menu\"") != std::string::npos; }, &level);
   }

   // The rows' column: right of xmb's entry icons, under its category
   // row; right of glui's icons, between its header and its tabs.
   bool read(std::string *text)
   {
      const menu_language_case &c = GetParam();
      bool xmb = std::string(c.driver) == "xmb";
      screen_text_area area =
         xmb ? screen_text_area{0.31f, 0.3f, 1.0f, 0.92f} : screen_text_area{0.07f, 0.12f, 1.0f, 0.9f};
      return screen_text_read(&run, dir, c.ocr, area, xmb, text);
   }

   test_scratch_dir dir;
   program_keys_run run;
};

TEST_P(menu_language_end_to_end, the_main_menu_reads_in_the_users_language)
{
   const menu_language_case &c = GetParam();
   const std::string load_content = text_in(c.language, MSG_LOAD_CONTENT);
   if (c.language != MSG_LANGUAGE_ENGLISH)
      ASSERT_NE(load_content, text_in(MSG_LANGUAGE_ENGLISH, MSG_LOAD_CONTENT)) << "the catalogue has no row for it";
   ASSERT_TRUE(start()) << program_keys_report(&run);

   std::string text;
   ASSERT_TRUE(read(&text)) << text << "\n" << program_keys_report(&run);
   std::string read_back = screen_text_squeezed(text);
   EXPECT_NE(read_back.find(screen_text_squeezed(load_content)), std::string::npos)
      << c.name << ": \"" << load_content << "\" not read in:\n"
      << text;
   EXPECT_EQ(text.find('?'), std::string::npos) << c.name << ": a letter drawn as \"?\" in:\n" << text;
   if (c.language == MSG_LANGUAGE_ENGLISH)
      EXPECT_NE(read_back.find(screen_text_squeezed(text_in(c.language, MSG_LOAD_CORE_LIST + 1))), std::string::npos)
         << "the first row's sublabel not read in:\n"
         << text;
}

INSTANTIATE_TEST_SUITE_P(menus, menu_language_end_to_end, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<menu_language_case> &info) { return info.param.name; });
} // namespace
