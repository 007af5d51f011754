/*
 * Checks how a theme choice becomes seven 16-bit colours and, for theme files, a wallpaper. A test
 * writes files under prog.dir, changes the settings, then calls kgui_theme_apply itself or lets
 * render notice the change, and reads kgui->colors and kgui_wallpaper. Theme number 0 stands for
 * the file at kgui_menu_theme_preset, while the higher numbers choose built-in themes, with
 * classic green in place of an unusable file or number. A wallpaper is loaded by a task, so the
 * task queue has to run before its pixels can be read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelora-common/string/stdstring.h"
#include "tests/menu/kgui_fixture.h"

using kgui_fixture::kgui_menu;
using kgui_fixture::write_png;

namespace
{
// The expected lists follow this order, hover before normal. color_keys has normal first, so its
// entries 0 and 1 are crossed against the list returned here.
std::vector<uint16_t> colors_of(const struct kgui_handle *kgui)
{
   const struct kgui_colors &c = kgui->colors;
   return {c.hover, c.normal, c.title, c.bg_dark, c.bg_light, c.border_dark, c.border_light};
}

// "Classic Green", every fallback's colours, in kgui's pixels.
const std::vector<uint16_t> classic_green = {0x6F6F, 0xFFFF, 0x6F6F, 0x222C, 0x444C, 0x242C, 0x484C};

const char *const color_keys[7] = {"kgui_entry_normal_color", "kgui_entry_hover_color", "kgui_title_color",
                                   "kgui_bg_dark_color",      "kgui_bg_light_color",    "kgui_border_dark_color",
                                   "kgui_border_light_color"};

// A theme file with every colour key but the one numbered left_out (-1:
// none), normal 0xF1234567, hover 0xF2345678 and so on, and extra lines.
std::string theme_text(int left_out, const std::string &extra = "")
{
   // Each channel has a different high nibble, so a swapped channel or key shows. Normal
   // 0xF1234567 has alpha F1, red 23, green 45 and blue 67, which become 0x246F, the second entry
   // of theme_file_colors.
   const char *const values[7] = {"0xF1234567", "0xF2345678", "0xF3456789", "0xF456789A",
                                  "0xF56789AB", "0xF6789ABC", "0xF789ABCD"};
   std::string text;
   for (int i = 0; i < 7; i++)
      if (i != left_out)
         text += std::string(color_keys[i]) + " = \"" + values[i] + "\"\n";
   return text + extra;
}
// Hover, normal, title, background dark and light, border dark and light.
const std::vector<uint16_t> theme_file_colors = {0x357F, 0x246F, 0x468F, 0x579F, 0x68AF, 0x79BF, 0x8ACF};

class kgui_theme : public kgui_menu
{
protected:
   void use_theme_file(const std::string &path)
   {
      // Number 0 is what makes the path count. Applying directly reads the file each time, so a
      // test may rewrite it under the same path and call this again.
      settings->uints.kgui_menu_color_theme = 0;
      strlcpy(settings->paths.kgui_menu_theme_preset, path.c_str(), sizeof(settings->paths.kgui_menu_theme_preset));
      kgui_theme_apply(kgui);
   }
   static bool wallpaper_loaded(void)
   {
      return kgui_wallpaper.loaded;
   }
};
} // namespace

TEST(kgui_pixel, a_colour_keeps_the_high_nibble_of_each_channel_in_red_green_blue_alpha_order)
{
   // 0x12345678 has alpha 12, red 34, green 56 and blue 78; the high nibbles 3, 5, 7 and then 1
   // give 0x3571. Low nibbles are cut off and not rounded, so 0x0F0F0F0F becomes 0.
   const struct
   {
      uint32_t argb;
      uint16_t pixel;
   } cases[] = {
      {0xFFFF362B, 0xF32F}, {0xC0202020, 0x222C}, {0xFFFFFFFF, 0xFFFF}, {0x00000000, 0x0000},
      {0x0F0F0F0F, 0x0000}, {0x12345678, 0x3571}, {0xE0ECF0F1, 0xEFFE}, {0xFF000000, 0x000F},
   };
   for (const auto &c : cases)
      EXPECT_EQ(kgui_pixel_from_argb(c.argb), c.pixel) << std::hex << c.argb;
}

TEST_F(kgui_theme, built_in_themes_and_the_classic_green_fallback)
{
   settings->uints.kgui_menu_color_theme = 1;
   kgui_theme_apply(kgui);
   EXPECT_EQ(colors_of(kgui), (std::vector<uint16_t>{0xF32F, 0xFFFF, 0xF32F, 0x222C, 0x444C, 0x800C, 0xC00C}));
   EXPECT_TRUE(kgui->background_dirty);
   EXPECT_EQ(kgui->theme, 1u);

   settings->uints.kgui_menu_color_theme = 32; // "Anti-Zenburn", the last
   kgui_theme_apply(kgui);
   EXPECT_EQ(colors_of(kgui), (std::vector<uint16_t>{0x366F, 0x223F, 0x257F, 0xCCCE, 0xCCCE, 0xAAAE, 0xAAAE}));

   for (unsigned theme : {4u, 33u, 34u, 1000u, 0xFFFFFFFFu})
   {
      settings->uints.kgui_menu_color_theme = theme;
      kgui_theme_apply(kgui);
      EXPECT_EQ(colors_of(kgui), classic_green) << theme;
      // The number asked for is kept even when it names no theme, so it still equals the setting
      // when render compares the two.
      EXPECT_EQ(kgui->theme, theme);
   }
}

TEST_F(kgui_theme, a_theme_file_gives_its_colours_and_one_that_lacks_any_key_the_whole_fallback)
{
   std::string path = prog.dir.file("theme.cfg");
   ASSERT_TRUE(test_write_file(path, theme_text(-1)));
   use_theme_file(path);
   EXPECT_EQ(colors_of(kgui), theme_file_colors);
   EXPECT_STREQ(kgui->theme_preset, path.c_str());
   EXPECT_FALSE(kgui->theme_wallpaper);

   for (int left_out = 0; left_out < 7; left_out++)
   {
      ASSERT_TRUE(test_write_file(path, theme_text(left_out)));
      use_theme_file(path);
      // A single missing key rejects the whole file; its six other colours must not be mixed with
      // the fallback's.
      EXPECT_EQ(colors_of(kgui), classic_green) << color_keys[left_out];
   }
   for (const std::string &unusable : {prog.dir.file("missing.cfg"), std::string(""), prog.dir.path})
   {
      use_theme_file(unusable);
      EXPECT_EQ(colors_of(kgui), classic_green) << unusable;
   }
}

TEST_F(kgui_theme, a_changed_preset_path_is_read_again_at_the_next_render)
{
   std::string first = prog.dir.file("first.cfg"), second = prog.dir.file("second.cfg");
   ASSERT_TRUE(test_write_file(first, theme_text(-1)));
   // Leaving out key 3 makes this file end in classic green, so the colours alone tell which of
   // the two files was read last.
   ASSERT_TRUE(test_write_file(second, theme_text(3)));
   use_theme_file(first);
   EXPECT_EQ(colors_of(kgui), theme_file_colors);
   strlcpy(settings->paths.kgui_menu_theme_preset, second.c_str(), sizeof(settings->paths.kgui_menu_theme_preset));
   menu_driver_kgui.render(kgui, true);
   EXPECT_EQ(colors_of(kgui), classic_green);
   EXPECT_STREQ(kgui->theme_preset, second.c_str());
}

TEST_F(kgui_theme, the_wallpaper_named_by_a_theme_file_is_loaded_once_and_a_wrong_size_ignored)
{
   ASSERT_TRUE(write_png(prog.dir.file("wall.png"), 320, 240, 0x1F2E3D));
   std::string path = prog.dir.file("theme.cfg");
   // Relative to the theme file's folder.
   ASSERT_TRUE(test_write_file(path, theme_text(-1, "kgui_wallpaper = \"wall.png\"\n")));
   use_theme_file(path);
   EXPECT_TRUE(kgui->theme_wallpaper);
   ASSERT_NE(kgui_wallpaper.path, nullptr);
   EXPECT_TRUE(str_equal(kgui_wallpaper.path, prog.dir.file("wall.png").c_str())) << kgui_wallpaper.path;
   // Applying the theme only starts the load; the pixels and the redraw request are there once the
   // task has finished.
   ASSERT_TRUE(tasks_until(wallpaper_loaded));
   EXPECT_TRUE(kgui->force_redraw);
   EXPECT_EQ(kgui_wallpaper.pixels[0], 0x123F);
   EXPECT_EQ(kgui_wallpaper.pixels[320 * 240 - 1], 0x123F);

   // The same wallpaper again: kept as it is, nothing is pushed.
   use_theme_file(path);
   EXPECT_TRUE(kgui->theme_wallpaper);
   EXPECT_TRUE(kgui_wallpaper.loaded);

   // A theme without a wallpaper leaves the held one but does not use it.
   std::string plain = prog.dir.file("plain.cfg");
   ASSERT_TRUE(test_write_file(plain, theme_text(-1)));
   use_theme_file(plain);
   EXPECT_FALSE(kgui->theme_wallpaper);

   // A 640 x 480 picture is no wallpaper; the checkers stay.
   ASSERT_TRUE(write_png(prog.dir.file("big.png"), 640, 480, 0xFFFFFF));
   ASSERT_TRUE(test_write_file(path, theme_text(-1, "kgui_wallpaper = \"big.png\"\n")));
   use_theme_file(path);
   // Naming another picture gives up the held one at once, before the new one has been decoded.
   EXPECT_FALSE(kgui_wallpaper.loaded);
   // There is no event to wait for when a picture is refused, so the queue gets a fixed 200 turns,
   // in which the load would otherwise have shown up.
   for (unsigned i = 0; i < 200; i++)
      task_queue_check();
   EXPECT_FALSE(kgui_wallpaper.loaded);

   // A wallpaper that is not there clears the flag.
   ASSERT_TRUE(test_write_file(path, theme_text(-1, "kgui_wallpaper = \"gone.png\"\n")));
   use_theme_file(path);
   // A missing file is noticed while the theme is applied, so no task has to run first.
   EXPECT_FALSE(kgui->theme_wallpaper);
   EXPECT_FALSE(kgui_wallpaper.loaded);
}
