#include "tests/support/test_support.h"
#include "tests/vantoro/menu_walk.h"
#include "tests/vantoro/program_keys.h"
#include "tests/vantoro/program_keys_fixture.h"
#include "tests/vantoro/screen_colour.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

// These run under an X server of their own (vantoro.kgui_under_a_display):
// vantoro.exe on Direct3D 11 with the software-drawn menu, its picture
// read back from the screen.
namespace
{
class kgui_end_to_end : public program_keys_fixture
{
protected:
   bool start(const std::string &theme, const std::string &extra)
   {
      std::string theme_file = dir.file("theme.cfg");
      std::string config = program_keys_menu_config("kgui");
      config.replace(config.find("video_driver = \"d3d11\""), 22, "video_driver = \"" + video_driver + "\"");
      config += "kgui_menu_color_theme = \"0\"\n"
                "kgui_menu_theme_preset = \"" +
                theme_file +
                "\"\n"
                "kgui_background_filler_thickness_enable = \"true\"\n"
                "kgui_border_filler_thickness_enable = \"true\"\n"
                "menu_linear_filter = \"false\"\n"
                "kgui_show_start_screen = \"false\"\n"
                "menu_mouse_enable = \"true\"\n"
                "video_scale = \"2.0\"\n" +
                extra;
      std::string config_file = dir.file("kgui.cfg");
      std::string content = dir.file("game.bin");
      if (!test_write_file(theme_file, theme) || !test_write_file(config_file, config) ||
          !test_write_file(content, "content"))
         return false;
      run.dump = dir.file("menu.dump");
      std::vector<std::pair<std::string, std::string>> env = {{"VANTORO_MENU_DUMP", run.dump}};
      if (video_driver == "d3d9")
      {
         // Beside the tests' HLSL compiler, which D3DX compiles through:
         // Wine's own refuses the stock program.
         std::string program = dir.file("program");
         if (!CreateDirectoryA(program.c_str(), nullptr) ||
             !CopyFileA(VANTORO_TEST_BINARY_DIR "/vantoro.exe", (program + "\\vantoro.exe").c_str(), FALSE) ||
             !CopyFileA(test_core_library_path("d3dcompiler_47.dll").c_str(),
                        (program + "\\d3dcompiler_47.dll").c_str(), FALSE))
            return false;
         run.exe = program + "\\vantoro.exe";
         env.push_back({"WINEDLLOVERRIDES", "d3dcompiler_47=n"});
      }
      return program_keys_start(
         &run,
         {"-v", "-c", config_file, "-L", test_core_library_path("test_core.dll"), "--max-frames", "1000000", content},
         env, dir.file("core.log"));
   }

   static unsigned share_of(const std::vector<uint32_t> &pixels, screen_rgb want)
   {
      size_t n = 0;
      for (uint32_t p : pixels)
         if (screen_colour_near(p, want, 1))
            n++;
      return pixels.empty() ? 0 : (unsigned)(n * 100 / pixels.size());
   }

   // Starts with the extra settings, shows the menu and expects the two
   // background colours on the screen, each nibble times 17.
   void expect_theme_colours(const std::string &extra)
   {
      // Opaque colours whose three nibbles differ, so that any swap of them
      // in the menu texture shows.
      ASSERT_TRUE(start("kgui_entry_normal_color = \"0xFFFFFFFF\"\n"
                        "kgui_entry_hover_color = \"0xFFFF362B\"\n"
                        "kgui_title_color = \"0xFFFF362B\"\n"
                        "kgui_bg_dark_color = \"0xFF5A3CC3\"\n"
                        "kgui_bg_light_color = \"0xFFC3A55A\"\n"
                        "kgui_border_dark_color = \"0xFF1E87F0\"\n"
                        "kgui_border_light_color = \"0xFF1E87F0\"\n",
                        extra))
         << run.error;
      ASSERT_TRUE(menu_walk_toggle(&run, true)) << run.error;
      const screen_rgb dark = {0x55, 0x33, 0xCC}, light = {0xCC, 0xAA, 0x55};
      unsigned dark_share = 0, light_share = 0, width = 0, height = 0;
      screen_colour_until(&run, dir, [&](const std::vector<uint32_t> &pixels, unsigned w, unsigned h) {
         width = w;
         height = h;
         dark_share = share_of(pixels, dark);
         light_share = share_of(pixels, light);
         return dark_share >= 10 && light_share >= 10;
      });
      EXPECT_GE(dark_share, 10u) << width << "x" << height << "\n" << run.result.err;
      EXPECT_GE(light_share, 10u) << width << "x" << height;
      const program_run_result &result = program_keys_finish(&run);
      EXPECT_EQ(result.err.find("Couldn't find any menu driver"), std::string::npos) << result.err;
   }

   std::string video_driver = "d3d11";
};

TEST_F(kgui_end_to_end, the_menu_shows_the_theme_colours_nibble_for_nibble)
{
   expect_theme_colours("");
}

TEST_F(kgui_end_to_end, the_upscaled_menu_shows_the_same_colours)
{
   expect_theme_colours("kgui_internal_upscale_level = \"1\"\n");
}

// GDI widens the menu frame's four-bit channels itself.
TEST_F(kgui_end_to_end, on_gdi_the_menu_shows_the_same_colours)
{
   video_driver = "gdi";
   expect_theme_colours("");
}

// The list as users see it, the window mapped onto the 320 x 240 picture:
// the selected row carries ">" in the hover colour; a wheel step over the
// window and then Down each move it one 11-pixel row down, and Return
// opens that row's level under a title of its own.
TEST_F(kgui_end_to_end, the_selected_row_carries_the_marker_and_follows_the_wheel_and_the_keys)
{
   ASSERT_TRUE(start("kgui_entry_normal_color = \"0xFFFFFFFF\"\n"
                     "kgui_entry_hover_color = \"0xFFFF362B\"\n"
                     "kgui_title_color = \"0xFFF0C31E\"\n"
                     "kgui_bg_dark_color = \"0xFF202020\"\n"
                     "kgui_bg_light_color = \"0xFF404040\"\n"
                     "kgui_border_dark_color = \"0xFF1E87F0\"\n"
                     "kgui_border_light_color = \"0xFF1E87F0\"\n",
                     ""))
      << run.error;
   ASSERT_TRUE(menu_walk_toggle(&run, true)) << run.error;
   // With content loaded the menu opens on the quick menu; back leaves it
   // for the main menu.
   auto level = [this](const char *label) {
      std::string want = std::string("\"label\":\"") + label + "\"";
      return program_keys_wait_dump(
         &run, [&](const std::string &l) { return l.rfind("{\"event\":\"level\",", 0) == 0 && l.find(want) < 40; },
         20000);
   };
   ASSERT_TRUE(level("quick_menu")) << run.error << "\n" << test_read_file(run.dump);
   ASSERT_TRUE(program_keys_send(&run, "keydown BackSpace sleep 0.08 keyup BackSpace")) << run.error;
   ASSERT_TRUE(level("main_menu")) << run.error << "\n" << test_read_file(run.dump);
   const screen_rgb hover = {0xFF, 0x33, 0x22};
   // The selected row: its hover pixels (each picture pixel sampled at its
   // centre) lie in one 11-pixel row of the list (top 26), the first of
   // them in the marker's columns 15 to 19; -1 when none shows.
   auto selected_row = [&]() {
      int row = -1;
      screen_colour_until(&run, dir, [&](const std::vector<uint32_t> &pixels, unsigned width, unsigned height) {
         unsigned top = 240, bottom = 0;
         bool marker = false;
         for (unsigned y = 26; y < 215; y++)
            for (unsigned x = 15; x < 305; x++)
               if (screen_colour_near(screen_colour_of_picture(pixels, width, height, x, y), hover, 1))
               {
                  top = std::min(top, y);
                  bottom = std::max(bottom, y);
                  marker = marker || x < 20;
               }
         if (!marker || top > bottom || (top - 26) / 11 != (bottom - 26) / 11)
            return false;
         row = (int)(top - 26) / 11;
         return true;
      });
      return row;
   };
   ASSERT_EQ(selected_row(), 0) << run.result.err;

   RECT client = {};
   GetClientRect(run.window, &client);
   POINT at = {client.right / 2, client.bottom / 2};
   ClientToScreen(run.window, &at);
   ASSERT_TRUE(
      program_keys_send(&run, "mousemove --sync " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 5"));
   int row = 0;
   for (int attempt = 0; attempt < 10 && row == 0; attempt++)
      row = selected_row();
   ASSERT_EQ(row, 1) << test_read_file(run.dump);

   // A short press: a key held past 200 ms repeats.
   ASSERT_TRUE(program_keys_send(&run, "keydown Down sleep 0.08 keyup Down")) << run.error;
   for (int attempt = 0; attempt < 10 && row == 1; attempt++)
      row = selected_row();
   ASSERT_EQ(row, 2) << test_read_file(run.dump);

   // The title strip: the picture's rows above the list.
   auto title_strip = [&]() {
      unsigned width = 0, height = 0;
      std::vector<uint32_t> pixels = program_keys_capture(&run, dir, &width, &height), strip;
      for (unsigned y = 0; y < 22 && width; y++)
         for (unsigned x = 0; x < 320; x++)
            strip.push_back(screen_colour_of_picture(pixels, width, height, x, y));
      return strip;
   };
   std::vector<uint32_t> main_title = title_strip();
   ASSERT_FALSE(main_title.empty());
   ASSERT_TRUE(program_keys_send(&run, "keydown Return sleep 0.08 keyup Return")) << run.error;
   EXPECT_TRUE(program_keys_wait_dump(
      &run,
      [](const std::string &l) {
         return l.rfind("{\"event\":\"level\",", 0) == 0 && l.find("\"label\":\"main_menu\"") == std::string::npos;
      },
      20000))
      << run.error << "\n"
      << test_read_file(run.dump);
   std::vector<uint32_t> level_title;
   for (int attempt = 0; attempt < 20 && (level_title.empty() || level_title == main_title); attempt++)
   {
      Sleep(250);
      level_title = title_strip();
   }
   EXPECT_NE(level_title, main_title) << "the title strip did not change";
   program_keys_finish(&run);
}

// Under d3d9 every show and hide of the menu resets the device (vsync
// follows the menu): the menu's graphics are made again, its lists stay.
TEST_F(kgui_end_to_end, on_d3d9_the_menu_hidden_and_shown_again_keeps_its_level_and_selection)
{
   video_driver = "d3d9";
   ASSERT_TRUE(start("kgui_entry_normal_color = \"0xFFFFFFFF\"\n", "")) << run.error;
   ASSERT_TRUE(menu_walk_toggle(&run, true)) << run.error;
   // With content the menu opens on the quick menu; back leaves it for the
   // main menu (a press no pass saw, on a loaded machine, is made again).
   std::string line;
   auto has_row = [](const char *label) {
      return [label](const std::string &l) { return menu_walk_row_of(l, label) >= 0; };
   };
   ASSERT_TRUE(menu_walk_shows(
      &run, [](const std::string &l) { return l.find("\"label\":\"quick_menu\"") < 40; }, &line))
      << run.error;
   ASSERT_TRUE(menu_walk_press_until(&run, "BackSpace", has_row("settings"), &line)) << run.error;
   ASSERT_TRUE(menu_walk_to(&run, "settings", &line)) << run.error;
   ASSERT_TRUE(menu_walk_shows(&run, has_row("saving_settings"), &line)) << run.error;
   ASSERT_TRUE(menu_walk_to(&run, "saving_settings", &line)) << run.error;
   ASSERT_TRUE(menu_walk_shows(&run, has_row("block_sram_overwrite"), &line)) << run.error;
   ASSERT_TRUE(menu_walk_to(&run, "block_sram_overwrite", &line, false)) << run.error;
   const size_t depth = menu_walk_number_of(line, "depth"), selection = menu_walk_number_of(line, "selection");
   const long row = menu_walk_row_of(line, "block_sram_overwrite");
   ASSERT_EQ(selection, (size_t)row) << line;

   ASSERT_TRUE(menu_walk_toggle(&run, false)) << run.error;
   ASSERT_TRUE(menu_walk_toggle(&run, true)) << run.error;
   // The level the menu shows once it is back.
   Sleep(500);
   std::string shown = menu_walk_last_level(&run);
   EXPECT_EQ(menu_walk_number_of(shown, "depth"), depth) << shown;
   EXPECT_EQ(menu_walk_number_of(shown, "selection"), selection) << shown;
   EXPECT_EQ(menu_walk_row_of(shown, "block_sram_overwrite"), row) << shown;
   const program_run_result &result = program_keys_finish(&run);
   EXPECT_NE(result.err.find("[D3D9]: Init complete."), std::string::npos) << result.err;
   // The chain is made at the start and again at each of the resets.
   size_t chains = 0;
   for (size_t at = result.err.find("[D3D9]: Renderchain driver:"); at != std::string::npos;
        at = result.err.find("[D3D9]: Renderchain driver:", at + 1))
      chains++;
   EXPECT_GE(chains, 4u) << result.err;
   EXPECT_EQ(result.err.find("Restore error"), std::string::npos) << result.err;
}
} // namespace
