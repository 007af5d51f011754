#include "tests/support/test_support.h"
#include "tests/vantoro/menu_walk.h"
#include "tests/vantoro/program_keys.h"
#include "tests/vantoro/program_keys_fixture.h"
#include "tests/vantoro/screen_colour.h"
#include "tests/vantoro/screen_text.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

// These run under an X server of their own (vantoro.glui_under_a_display):
// vantoro.exe on Direct3D 11 with the touch-style menu, its screen read
// back. A density of 180 makes the header and the base row 60 pixels, the
// margin and the font 20.
namespace
{
const unsigned header = 60;
const unsigned margin = 20;

const screen_rgb blue = {0x21, 0x96, 0xF3};      // theme 0's header, accent and marker
const screen_rgb highlight = {0xE3, 0xF2, 0xFD}; // theme 0's selection bar, opaque

class glui_end_to_end : public program_keys_fixture
{
protected:
   glui_end_to_end() : program_keys_fixture("glui")
   {
   }

   // Without content: the menu shows at once over the clear colour.
   bool start(const std::string &extra = "", const std::vector<std::pair<std::string, std::string>> &env = {})
   {
      std::string config = program_keys_menu_config("glui");
      config += "assets_directory = \"" + dir.path +
                "\"\n"
                "materialui_menu_color_theme = \"0\"\n"
                "dpi_override_enable = \"true\"\n"
                "dpi_override_value = \"180\"\n"
                "menu_header_opacity = \"1.000000\"\n"
                "menu_footer_opacity = \"1.000000\"\n"
                "video_scale = \"2.0\"\n" +
                extra;
      std::string file = dir.file("glui.cfg");
      if (!test_write_file(file, config))
         return false;
      return program_keys_start_without_content(&run, {"-c", file, "-v"}, env, dir.file("menu.dump")) &&
             menu_walk_wait_level(
                &run, [](const std::string &l) { return l.find("\"main_menu\"") != std::string::npos; }, &level);
   }

   uint32_t at(const std::vector<uint32_t> &pixels, unsigned x, unsigned y)
   {
      return pixels[(size_t)y * width + x];
   }

   // The selection bar's rows, first and last, in the column at x = 3
   // (left of every icon and text); false when none shows.
   bool bar_rows(const std::vector<uint32_t> &pixels, unsigned *top, unsigned *bottom)
   {
      *top = height;
      *bottom = 0;
      for (unsigned y = 0; y < height; y++)
         if (screen_colour_near(at(pixels, 3, y), highlight, 3))
         {
            *top = y < *top ? y : *top;
            *bottom = y;
         }
      return *top <= *bottom;
   }

   // Polls the screen until check holds for a capture.
   template <typename F> bool screen_shows(F check, std::vector<uint32_t> *pixels = nullptr)
   {
      return screen_colour_until(
         &run, dir,
         [&](const std::vector<uint32_t> &shot, unsigned w, unsigned h) {
            width = w;
            height = h;
            return check(shot);
         },
         pixels);
   }

   // The marker under the main tab: accent pixels in the bottom rows.
   bool tab_marker(const std::vector<uint32_t> &pixels)
   {
      return screen_colour_near(at(pixels, width / 6, height - 1), blue, 3);
   }

   // Something other than the header's blue left of the title's margin:
   // the back arrow.
   bool back_arrow(const std::vector<uint32_t> &pixels)
   {
      for (unsigned y = 0; y < header; y++)
         for (unsigned x = 0; x < margin; x++)
            if (!screen_colour_near(at(pixels, x, y), blue, 8))
               return true;
      return false;
   }

   std::string level;
   unsigned width = 0, height = 0;
};

TEST_F(glui_end_to_end, the_selection_bar_follows_down_and_enter_opens_a_level_with_a_back_arrow)
{
   ASSERT_TRUE(start()) << report();
   std::vector<uint32_t> pixels;
   unsigned top = 0, bottom = 0;
   ASSERT_TRUE(screen_shows([&](const std::vector<uint32_t> &p) { return bar_rows(p, &top, &bottom); }, &pixels))
      << report();
   // Under the first row: right below the header and the 5 rows of its
   // shadow.
   EXPECT_EQ(top, header + 5) << width << "x" << height;
   unsigned row_height = bottom + 1 - header;
   EXPECT_GE(row_height, 60u);
   EXPECT_TRUE(tab_marker(pixels));
   EXPECT_FALSE(back_arrow(pixels));
   EXPECT_TRUE(screen_colour_near(at(pixels, width / 2, header / 2), blue, 3)) << "the header";

   // The first row's label: dark text pixels inside its box.
   unsigned dark = 0;
   for (unsigned y = top; y <= bottom; y++)
      for (unsigned x = margin; x < width / 2; x++)
         dark += (at(pixels, x, y) >> 16 & 0xFF) < 0x60 && (at(pixels, x, y) & 0xFF) < 0x60;
   EXPECT_GT(dark, 20u) << "no label text in the first row's box";

   ASSERT_TRUE(menu_walk_press(&run, "Down")) << report();
   unsigned moved_top = 0, moved_bottom = 0;
   EXPECT_TRUE(screen_shows([&](const std::vector<uint32_t> &p) {
      return bar_rows(p, &moved_top, &moved_bottom) && moved_top != top;
   })) << report();
   EXPECT_EQ(moved_top, header + row_height);

   ASSERT_TRUE(menu_walk_press(&run, "Return")) << report();
   ASSERT_TRUE(menu_walk_wait_level(
      &run, [](const std::string &l) { return l.find("\"depth\":2") != std::string::npos; }, &level))
      << report();
   EXPECT_TRUE(screen_shows([&](const std::vector<uint32_t> &p) { return back_arrow(p) && !tab_marker(p); }, &pixels))
      << report();

   ASSERT_TRUE(program_keys_send(&run, "keydown Escape")) << report();
   ASSERT_TRUE(program_keys_wait_exit(&run)) << report();
   EXPECT_EQ(program_keys_finish(&run).exit_code, 0u) << report();
}

TEST_F(glui_end_to_end, a_wallpaper_shows_through_the_background)
{
   std::string wallpaper = dir.file("wallpaper.png");
   ASSERT_EQ(
      test_shell_script(dir, "wallpaper", "convert -size 64x64 xc:'#FF0000' '" + test_unix_path(wallpaper) + "'"), 0);
   ASSERT_TRUE(start("menu_wallpaper = \"" + wallpaper + "\"\nmenu_wallpaper_opacity = \"1.000000\"\n")) << report();
   // The list area right of the rows' text, below the last row: red tinted
   // near-white, about (250, 0, 0).
   const screen_rgb red = {250, 0, 0};
   EXPECT_TRUE(screen_shows([&](const std::vector<uint32_t> &p) {
      unsigned reds = 0, all = 0;
      for (unsigned y = header; y + header < height; y += 4)
         for (unsigned x = width - 18; x < width - 12; x += 2, all++)
            reds += screen_colour_near(at(p, x, y), red, 8);
      return all && reds * 2 > all;
   })) << report();
   ASSERT_TRUE(program_keys_send(&run, "keydown Escape")) << report();
   ASSERT_TRUE(program_keys_wait_exit(&run)) << report();
   program_keys_finish(&run);
}

// Without its font file glui draws its text with the built-in bitmap font
// (Wine has no system font it could take), readable, and says so in one
// line.
TEST_F(glui_end_to_end, without_its_font_file_the_text_is_drawn_in_the_bitmap_font_and_said_once)
{
   ASSERT_TRUE(DeleteFileA((dir.path + "\\glui\\font.ttf").c_str()));
   ASSERT_TRUE(start()) << report();
   std::string text;
   ASSERT_TRUE(screen_text_read(&run, dir, "eng", {0.0f, 0.12f, 1.0f, 0.88f}, false, &text)) << text << report();
   std::string read_back = screen_text_squeezed(text);
   EXPECT_NE(read_back.find("LoadContent"), std::string::npos) << text;
   // The bitmap font's full stop reads as a comma.
   EXPECT_NE(read_back.find("Selectwhichcoretouse"), std::string::npos) << text;
   ASSERT_TRUE(program_keys_send(&run, "keydown Escape")) << report();
   ASSERT_TRUE(program_keys_wait_exit(&run)) << report();
   const program_run_result &result = program_keys_finish(&run);
   const std::string warning = "[GLUI] Font missing: " + dir.path + "\\glui\\font.ttf";
   size_t first = result.err.find(warning);
   ASSERT_NE(first, std::string::npos) << result.err;
   EXPECT_EQ(result.err.find("Font missing", first + warning.size()), std::string::npos) << result.err;
   // Nothing else speaks of the font file.
   EXPECT_EQ(result.err.find("font.ttf", first + warning.size()), std::string::npos) << result.err;
   EXPECT_EQ(result.err.find("font.ttf"), first + warning.size() - 8) << result.err;
}

// The cores folder is the build's test cores, the start directory a
// folder holding game.bin: Load Core loads test_core.dll, then Load
// Content runs game.bin with it and leaves the menu for its picture.
TEST_F(glui_end_to_end, load_core_then_load_content_runs_the_test_core_and_shows_its_frame)
{
   std::string setup = menu_walk_load_setup(&run, dir);
   ASSERT_FALSE(setup.empty());
   ASSERT_TRUE(start(setup, {{"TEST_CORE_LOG", run.log}})) << report();
   ASSERT_TRUE(menu_walk_load_core_and_content(&run, "test_core.dll", "game.bin", "test core", &level)) << report();
   EXPECT_TRUE(menu_walk_content_runs(&run, dir, "game.bin")) << report();
}
} // namespace
