/*
 * Checks the paths that path_application_special_dir builds for each kind of folder or file, as
 * exact strings. The fixture allocates the global settings before a test and frees them after it.
 * Each test changes the settings, or state kept elsewhere such as the menu language and the main
 * configuration file's path, then reads the result through dir() and compares it.
 */
#include "path_asset_dirs.h"

#include "config/configuration.h"
#include "kelora-common/compat/compat_strl.h"
#include "messages/msg_hash.h"
#include "run/paths.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace
{

struct special_dir : ::testing::Test
{
   // A fatal failure here makes googletest skip the test body, so no test runs with s still null.
   void SetUp() override
   {
      ASSERT_TRUE(config_settings_alloc());
      s = config_get_ptr();
      strlcpy(s->paths.assets_directory, "C:\\va\\assets", sizeof(s->paths.assets_directory));
      strlcpy(s->paths.thumbnails_directory, "C:\\va\\thumbs", sizeof(s->paths.thumbnails_directory));
      strlcpy(s->paths.joypad_autoconfig_dir, "C:\\va\\autoconfig", sizeof(s->paths.joypad_autoconfig_dir));
      // The driver's name becomes the last folder of the autoconfig path: "C:\va\autoconfig" gives
      // "C:\va\autoconfig\xinput".
      strlcpy(s->arrays.input_joypad_driver, "xinput", sizeof(s->arrays.input_joypad_driver));
      // Theme 2 is the folder "reactive", which the expected xmb paths in the other tests rely on.
      s->uints.xmb_theme = 2;
   }
   void TearDown() override
   {
      // This path is not part of the settings, so freeing them would leave it set for the next
      // test in the process.
      frontend_path_clear(FRONTEND_PATH_CONFIG);
      config_settings_free();
   }
   // The buffer starts out holding before, so a kind that writes nothing gives that text back;
   // with "kept" an untouched buffer can be told from one that was emptied.
   std::string dir(enum application_special_dir kind, const char *before = "")
   {
      char out[4096];
      strlcpy(out, before, sizeof(out));
      path_application_special_dir(out, sizeof(out), kind);
      return out;
   }
   // Points at the global settings, which config_settings_free releases in TearDown; valid only
   // while a test runs.
   struct settings *s = nullptr;
};

} // namespace

TEST_F(special_dir, kinds_from_the_settings)
{
   struct row
   {
      enum application_special_dir kind;
      const char *expected;
   };
   // The bare 13 must give the same path as the autoconfig kind. The glui and xmb icon folders and
   // the two thumbnail folders end in a backslash, the theme folders do not, and the comparison is
   // exact.
   const row rows[] = {
      {APPLICATION_SPECIAL_DIR_AUTOCONFIG, "C:\\va\\autoconfig\\xinput"},
      {(enum application_special_dir)13, "C:\\va\\autoconfig\\xinput"},
      {APPLICATION_SPECIAL_DIR_ASSETS_GLUI, "C:\\va\\assets\\glui"},
      {APPLICATION_SPECIAL_DIR_ASSETS_GLUI_FONT, "C:\\va\\assets\\glui\\font.ttf"},
      {APPLICATION_SPECIAL_DIR_ASSETS_GLUI_ICONS, "C:\\va\\assets\\glui\\"},
      {APPLICATION_SPECIAL_DIR_ASSETS_XMB, "C:\\va\\assets\\xmb\\reactive"},
      {APPLICATION_SPECIAL_DIR_ASSETS_XMB_ICONS, "C:\\va\\assets\\xmb\\reactive\\png\\"},
      {APPLICATION_SPECIAL_DIR_ASSETS_XMB_BG, "C:\\va\\assets\\xmb\\reactive\\png\\bg.png"},
      {APPLICATION_SPECIAL_DIR_ASSETS_XMB_FONT, "C:\\va\\assets\\xmb\\reactive\\font.ttf"},
      {APPLICATION_SPECIAL_DIR_THUMBNAILS_CHEEVOS_BADGES, "C:\\va\\thumbs\\cheevos\\badges\\"},
      {APPLICATION_SPECIAL_DIR_THUMBNAILS_DISCORD_AVATARS, "C:\\va\\thumbs\\discord\\avatars\\"},
   };
   for (const row &r : rows)
      EXPECT_EQ(dir(r.kind), r.expected) << "kind " << r.kind;
}

TEST_F(special_dir, xmb_theme_names)
{
   // The index is the theme's number, so the order matters: 9 and 12 give "monochrome" like 0, and
   // 10 and 11 both give "automatic".
   const char *names[] = {"monochrome", "flatui",      "reactive",   "pixel",     "neoactive", "systematic", "dot-art",
                          "custom",     "zadezadevir", "monochrome", "automatic", "automatic", "monochrome"};
   for (unsigned theme = 0; theme < sizeof(names) / sizeof(names[0]); theme++)
   {
      s->uints.xmb_theme = theme;
      EXPECT_EQ(dir(APPLICATION_SPECIAL_DIR_ASSETS_XMB), std::string("C:\\va\\assets\\xmb\\") + names[theme]);
   }
}

TEST_F(special_dir, settings_given_win_over_the_derived_paths)
{
   strlcpy(s->paths.menu_wallpaper, "D:\\wall.png", sizeof(s->paths.menu_wallpaper));
   strlcpy(s->paths.xmb_font, "D:\\font.ttf", sizeof(s->paths.xmb_font));
   // With no main configuration file set, this folder alone decides the config kind; were it empty
   // too, the buffer would stay as it was.
   strlcpy(s->paths.kgui_config_directory, "D:\\kgui", sizeof(s->paths.kgui_config_directory));
   EXPECT_EQ(dir(APPLICATION_SPECIAL_DIR_ASSETS_XMB_BG), "D:\\wall.png");
   EXPECT_EQ(dir(APPLICATION_SPECIAL_DIR_ASSETS_XMB_FONT), "D:\\font.ttf");
   EXPECT_EQ(dir(APPLICATION_SPECIAL_DIR_CONFIG), "D:\\kgui");
}

// Japanese, Korean and both Chinese take the assets' CJK collection for
// xmb and glui, where the file is there; the other languages, and a font
// the user set for xmb, keep theirs.
TEST_F(special_dir, the_menus_font_follows_the_language_unless_xmb_font_is_set)
{
   test_scratch_dir assets;
   strlcpy(s->paths.assets_directory, assets.path.c_str(), sizeof(s->paths.assets_directory));
   const std::string theme_font = assets.path + "\\xmb\\reactive\\font.ttf",
                     glui_font = assets.path + "\\glui\\font.ttf", cjk = assets.path + "\\fonts\\cjk.ttc";
   // The file column says whether cjk.ttc exists for that row. Rows share one folder and run in
   // order: the row without the file deletes what the row before it wrote, so it cannot come
   // first.
   const struct
   {
      uint32_t language;
      bool file;
      const char *xmb_font;
      std::string xmb, glui;
   } rows[] = {
      {MSG_LANGUAGE_JAPANESE, true, "", cjk, cjk},
      {MSG_LANGUAGE_KOREAN, true, "", cjk, cjk},
      {MSG_LANGUAGE_CHINESE_SIMPLIFIED, true, "", cjk, cjk},
      {MSG_LANGUAGE_CHINESE_TRADITIONAL, true, "", cjk, cjk},
      {MSG_LANGUAGE_ENGLISH, true, "", theme_font, glui_font},
      {MSG_LANGUAGE_RUSSIAN, true, "", theme_font, glui_font},
      {MSG_LANGUAGE_ARABIC, true, "", theme_font, glui_font},
      {MSG_LANGUAGE_JAPANESE, false, "", theme_font, glui_font},
      {MSG_LANGUAGE_JAPANESE, true, "D:\\font.ttf", "D:\\font.ttf", cjk},
   };
   uint32_t saved = *msg_language_ptr();
   ASSERT_TRUE(CreateDirectoryA((assets.path + "\\fonts").c_str(), NULL));
   for (const auto &r : rows)
   {
      SCOPED_TRACE(std::to_string(r.language) + (r.file ? "" : " without the file") + " " + r.xmb_font);
      if (r.file)
         ASSERT_TRUE(test_write_file(cjk, "ttcf"));
      else
         ASSERT_TRUE(DeleteFileA(cjk.c_str()));
      // Written for every row, so that an empty entry also clears a font set by an earlier one.
      strlcpy(s->paths.xmb_font, r.xmb_font, sizeof(s->paths.xmb_font));
      *msg_language_ptr() = r.language;
      EXPECT_EQ(dir(APPLICATION_SPECIAL_DIR_ASSETS_XMB_FONT), r.xmb);
      EXPECT_EQ(dir(APPLICATION_SPECIAL_DIR_ASSETS_GLUI_FONT), r.glui);
   }
   *msg_language_ptr() = saved;
}

TEST_F(special_dir, config_folder_comes_from_the_main_file_or_stays_untouched)
{
   // Neither a main file nor a kgui folder is set yet, so nothing is written.
   EXPECT_EQ(dir(APPLICATION_SPECIAL_DIR_CONFIG, "kept"), "kept");
   ASSERT_TRUE(frontend_path_set(FRONTEND_PATH_CONFIG, "C:\\va\\vantoro.cfg"));
   // The file's name is cut off and the backslash before it stays.
   EXPECT_EQ(dir(APPLICATION_SPECIAL_DIR_CONFIG), "C:\\va\\");
   // This kind leaves the buffer alone even with the main file set.
   EXPECT_EQ(dir(APPLICATION_SPECIAL_DIR_ASSETS_NIMBUS, "kept"), "kept");
}

TEST_F(special_dir, sounds_by_menu_driver)
{
   struct row
   {
      const char *driver;
      const char *expected;
   };
   // Only xmb and glui have sounds below their own folder, joined with a forward slash; the other
   // two drivers share the one directly under the assets.
   const row rows[] = {
      {"xmb", "C:\\va\\assets\\xmb\\reactive/sounds"},
      {"glui", "C:\\va\\assets\\glui/sounds"},
      {"nimbus", "C:\\va\\assets\\sounds"},
      {"kgui", "C:\\va\\assets\\sounds"},
   };
   for (const row &r : rows)
   {
      strlcpy(s->arrays.menu_driver, r.driver, sizeof(s->arrays.menu_driver));
      EXPECT_EQ(dir(APPLICATION_SPECIAL_DIR_ASSETS_SOUNDS), r.expected) << r.driver;
   }
}
