#include "tests/support/test_support.h"
#include "tests/vantoro/program_keys.h"
#include "tests/vantoro/program_keys_fixture.h"
#include "tests/vantoro/screen_colour.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

// These run under an X server of their own (vantoro.overlay_under_a_display):
// vantoro.exe on Direct3D 11 with an input overlay over the test core's
// black picture, the window read back from the screen and the mouse
// pressing the overlay's buttons.
namespace
{
const screen_rgb base_colour = {0, 0, 200};
const screen_rgb a_colour = {240, 20, 20};
const screen_rgb b_colour = {20, 240, 20};
const screen_rgb next_colour = {240, 240, 240};
const screen_rgb y_colour = {240, 240, 20};
const screen_rgb black = {0, 0, 0};

// src over dst at alpha, as the blend of 8-bit channels rounds it.
screen_rgb over(screen_rgb src, screen_rgb dst, float alpha)
{
   auto mix = [alpha](int s, int d) { return (int)(s * alpha + d * (1.0f - alpha) + 0.5f); };
   return {mix(src.r, dst.r), mix(src.g, dst.g), mix(src.b, dst.b)};
}

// Overlay 0: a base picture over all of the game, "a", "b|start" and a
// switch to overlay 1, which has "y" where the switch was. Places are
// normalized: the button centres lie at picture points (80, 120),
// (160, 120) and (240, 120) of the core's 320 x 240.
const char *const overlay_file = "overlays = 2\n"
                                 "overlay0_name = \"first\"\n"
                                 "overlay0_overlay = \"base.png\"\n"
                                 "overlay0_normalized = true\n"
                                 "overlay0_descs = 3\n"
                                 "overlay0_desc0 = \"a,0.25,0.5,rect,0.1,0.1\"\n"
                                 "overlay0_desc0_overlay = \"a.png\"\n"
                                 "overlay0_desc1 = \"b|start,0.5,0.5,rect,0.1,0.1\"\n"
                                 "overlay0_desc1_overlay = \"b.png\"\n"
                                 "overlay0_desc2 = \"overlay_next,0.75,0.5,radial,0.1,0.1\"\n"
                                 "overlay0_desc2_overlay = \"next.png\"\n"
                                 "overlay0_desc2_next_target = \"second\"\n"
                                 "overlay1_name = \"second\"\n"
                                 "overlay1_normalized = true\n"
                                 "overlay1_descs = 1\n"
                                 "overlay1_desc0 = \"y,0.75,0.5,rect,0.1,0.1\"\n"
                                 "overlay1_desc0_overlay = \"y.png\"\n";

class overlay_end_to_end : public program_keys_fixture
{
protected:
   // The pictures drawn by PIL, the overlay file beside them, and the
   // program started over them with the extra settings.
   bool start(const std::string &extra, const std::vector<std::pair<std::string, std::string>> &env = {})
   {
      std::string script = "/usr/bin/python3 - <<'EOF'\nfrom PIL import Image\n";
      auto picture = [&](const char *name, screen_rgb c) {
         script += "Image.new('RGBA', (32, 24), (" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " +
                   std::to_string(c.b) + ", 255)).save('" + test_unix_path(dir.file(name)) + "')\n";
      };
      picture("base.png", base_colour);
      picture("a.png", a_colour);
      picture("b.png", b_colour);
      picture("next.png", next_colour);
      picture("y.png", y_colour);
      script += "EOF\n";
      if (test_shell_script(dir, "pictures", script) != 0)
      {
         run.error = "PIL drew no pictures: " + test_read_file(dir.file("pictures.log"));
         return false;
      }
      std::string overlay = dir.file("pad.cfg");
      std::string config = dir.file("overlay.cfg");
      std::string content = dir.file("game.bin");
      std::string settings = program_keys_config() +
                             "video_font_enable = \"false\"\n"
                             "video_scale = \"2.0\"\n"
                             "input_overlay_enable = \"true\"\n"
                             "input_overlay_hide_in_menu = \"false\"\n"
                             "input_overlay_opacity = \"0.500000\"\n"
                             "input_overlay = \"" +
                             overlay + "\"\n" + extra;
      if (!test_write_file(overlay, overlay_file) || !test_write_file(config, settings) ||
          !test_write_file(content, "content"))
         return false;
      // Beside the tests' HLSL compiler: Wine's own refuses the sprite
      // program that draws the overlay.
      std::string program = dir.file("program");
      if (!CreateDirectoryA(program.c_str(), nullptr) ||
          !CopyFileA(VANTORO_TEST_BINARY_DIR "/vantoro.exe", (program + "\\vantoro.exe").c_str(), FALSE) ||
          !CopyFileA(test_core_library_path("d3dcompiler_47.dll").c_str(), (program + "\\d3dcompiler_47.dll").c_str(),
                     FALSE))
         return false;
      run.exe = program + "\\vantoro.exe";
      std::vector<std::pair<std::string, std::string>> vars = {
         {"TEST_CORE_BLACK", "1"}, {"TEST_CORE_LOG_INPUT", "1"}, {"WINEDLLOVERRIDES", "d3dcompiler_47=n"}};
      vars.insert(vars.end(), env.begin(), env.end());
      return program_keys_start(&run, {"-v", "-c", config, "-L", test_core_library_path("test_core.dll"), content},
                                vars, dir.file("core.log"));
   }

   // Until a read-back shows each colour at its picture point; seen says
   // what the last read-back showed there.
   bool shows(const std::vector<std::pair<POINT, screen_rgb>> &points)
   {
      seen.clear();
      bool held =
         screen_colour_until(&run, dir, [&](const std::vector<uint32_t> &pixels, unsigned width, unsigned height) {
            seen.clear();
            bool all = true;
            for (const auto &[at, colour] : points)
            {
               uint32_t pixel = screen_colour_of_picture(pixels, width, height, at.x, at.y);
               char text[64];
               snprintf(text, sizeof(text), "(%ld, %ld) %06x; ", at.x, at.y, pixel & 0xFFFFFF);
               seen += text;
               all = all && screen_colour_near(pixel, colour, 2);
            }
            return all;
         });
      return held;
   }

   // The mouse over picture point (x, y) of the window.
   bool move_to(int x, int y)
   {
      RECT client = {};
      GetClientRect(run.window, &client);
      POINT at = {(LONG)((2 * x + 1) * client.right / 640), (LONG)((2 * y + 1) * client.bottom / 480)};
      ClientToScreen(run.window, &at);
      // The relative step makes Raw Input see the mouse where it is.
      return program_keys_send(&run, "mousemove --sync " + std::to_string(at.x - 2) + " " + std::to_string(at.y - 2) +
                                        " mousemove_relative --sync 2 2");
   }

   // Until the core logs its pad mask as want.
   bool core_reads(unsigned want)
   {
      return program_keys_wait_log(
         &run,
         [want](const std::string &line) {
            unsigned mask = 0;
            return program_keys_input_mask(line, &mask) && mask == want;
         },
         30000);
   }

   std::string seen;

   // What went wrong, with the program's own log: the run is ended.
   std::string failure()
   {
      bool ended = run.finished;
      if (run.thread.joinable())
         program_keys_finish(&run);
      return seen + (ended ? "the program had ended, with " + std::to_string(run.result.exit_code) + "\n" : "") +
             report();
   }

   // The core's pad mask stays 0 over frames more frames.
   bool core_reads_nothing_over(unsigned frames)
   {
      std::string line;
      unsigned mask = 0;
      bool changed = program_keys_wait_log(
         &run, [&](const std::string &l) { return program_keys_input_mask(l, &mask); }, 1000 + 50 * frames, &line);
      return !changed;
   }
};

const unsigned pad_b = 1u << 0, pad_y = 1u << 1, pad_start = 1u << 3, pad_a = 1u << 8;
} // namespace

TEST_F(overlay_end_to_end, the_overlay_shows_over_the_game_and_its_buttons_press_the_pad)
{
   ASSERT_TRUE(start("")) << failure();
   screen_rgb base = over(base_colour, black, 0.5f);
   ASSERT_TRUE(shows({{{20, 20}, base},
                      {{80, 120}, over(a_colour, base, 0.5f)},
                      {{160, 120}, over(b_colour, base, 0.5f)},
                      {{240, 120}, over(next_colour, base, 0.5f)}}))
      << failure();

   // A press on "a" is A until it is released.
   ASSERT_TRUE(move_to(80, 120)) << run.error;
   ASSERT_TRUE(program_keys_send(&run, "mousedown 1")) << run.error;
   EXPECT_TRUE(core_reads(pad_a)) << failure();
   ASSERT_TRUE(program_keys_send(&run, "mouseup 1")) << run.error;
   EXPECT_TRUE(core_reads(0)) << failure();

   // Outside every area nothing is pressed.
   ASSERT_TRUE(move_to(20, 200)) << run.error;
   ASSERT_TRUE(program_keys_send(&run, "mousedown 1")) << run.error;
   EXPECT_TRUE(core_reads_nothing_over(60)) << failure();
   ASSERT_TRUE(program_keys_send(&run, "mouseup 1")) << run.error;

   // "b|start" presses both.
   ASSERT_TRUE(move_to(160, 120)) << run.error;
   ASSERT_TRUE(program_keys_send(&run, "mousedown 1")) << run.error;
   EXPECT_TRUE(core_reads(pad_b | pad_start)) << failure();
   ASSERT_TRUE(program_keys_send(&run, "mouseup 1")) << run.error;
   EXPECT_TRUE(core_reads(0)) << failure();

   // The switch shows overlay 1, which has no base picture; the finger
   // still held on its "y" presses nothing until lifted.
   ASSERT_TRUE(move_to(240, 120)) << run.error;
   ASSERT_TRUE(program_keys_send(&run, "mousedown 1")) << run.error;
   EXPECT_TRUE(shows({{{20, 20}, black}, {{80, 120}, black}, {{240, 120}, over(y_colour, black, 0.5f)}})) << failure();
   EXPECT_TRUE(core_reads_nothing_over(60)) << failure();
   ASSERT_TRUE(program_keys_send(&run, "mouseup 1")) << run.error;
   EXPECT_TRUE(core_reads_nothing_over(30)) << failure();
   ASSERT_TRUE(program_keys_send(&run, "mousedown 1")) << run.error;
   EXPECT_TRUE(core_reads(pad_y)) << failure();
   ASSERT_TRUE(program_keys_send(&run, "mouseup 1")) << run.error;
   EXPECT_TRUE(core_reads(0)) << failure();
}

// At half scale the overlay keeps its centre: it covers the middle half of
// the game, and "a" lies at picture point (120, 120).
TEST_F(overlay_end_to_end, half_scale_draws_and_hit_tests_about_the_centre)
{
   ASSERT_TRUE(start("input_overlay_scale = \"0.500000\"\n")) << failure();
   screen_rgb base = over(base_colour, black, 0.5f);
   ASSERT_TRUE(shows({{{60, 120}, black},
                      {{100, 80}, base},
                      {{120, 120}, over(a_colour, base, 0.5f)},
                      {{160, 120}, over(b_colour, base, 0.5f)},
                      {{70, 120}, black}}))
      << failure();
   ASSERT_TRUE(move_to(120, 120)) << run.error;
   ASSERT_TRUE(program_keys_send(&run, "mousedown 1")) << run.error;
   EXPECT_TRUE(core_reads(pad_a)) << failure();
   ASSERT_TRUE(program_keys_send(&run, "mouseup 1")) << run.error;
   EXPECT_TRUE(core_reads(0)) << failure();
}

// The core switches LED 0 every 60 frames; the overlay LED driver shows
// the picture "led1_map" names (1, "a") while it is on.
TEST_F(overlay_end_to_end, the_overlay_led_shows_and_hides_its_picture)
{
   ASSERT_TRUE(start("led_driver = \"overlay\"\nled1_map = \"1\"\n", {{"TEST_CORE_LED", "60"}})) << failure();
   screen_rgb base = over(base_colour, black, 0.5f);
   screen_rgb lit = over(a_colour, base, 0.5f);
   for (int round = 0; round < 2; round++)
   {
      EXPECT_TRUE(shows({{{80, 120}, lit}, {{160, 120}, over(b_colour, base, 0.5f)}})) << failure();
      EXPECT_TRUE(shows({{{80, 120}, base}, {{160, 120}, over(b_colour, base, 0.5f)}})) << failure();
   }
   EXPECT_NE(test_read_file(run.log).find("led interface 1"), std::string::npos);
}
