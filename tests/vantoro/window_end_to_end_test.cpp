#include "tests/support/test_support.h"
#include "tests/vantoro/program_keys.h"
#include "tests/vantoro/program_keys_fixture.h"
#include "tests/vantoro/screen_colour.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

// These run under an X server of their own (vantoro.window_under_a_display):
// vantoro.exe on each video driver that draws into the window at twice the
// core's size, with nearest filtering, the window read back from the
// screen.
namespace
{
class window_end_to_end : public program_keys_fixture, public ::testing::WithParamInterface<const char *>
{
protected:
   bool start(const std::string &extra)
   {
      std::string config = std::string("video_driver = \"") + GetParam() +
                           "\"\n"
                           "video_smooth = \"false\"\n"
                           "audio_driver = \"null\"\n"
                           "input_driver = \"raw\"\n"
                           "menu_driver = \"null\"\n"
                           "config_save_on_exit = \"false\"\n"
                           "video_scale = \"2.0\"\n" +
                           extra;
      std::string config_file = dir.file("video.cfg");
      std::string content = dir.file("game.bin");
      if (!test_write_file(config_file, config) || !test_write_file(content, "content"))
         return false;
      return program_keys_start(&run, {"-c", config_file, "-L", test_core_library_path("test_core.dll"), content}, {},
                                dir.file("core.log"));
   }
};

// The test core's picture (x, y) = (x, y, frame) at twice its size: each
// pixel of the window is the picture's pixel under it.
bool is_the_cores_frame_doubled(const std::vector<uint32_t> &pixels, unsigned width, unsigned height, unsigned *frame)
{
   if (width != 640 || height != 480)
      return false;
   *frame = pixels[0] & 0xFF;
   for (unsigned y = 0; y < height; y++)
      for (unsigned x = 0; x < width; x++)
         if ((pixels[y * width + x] & 0xFFFFFF) != ((x / 2 & 0xFF) << 16 | (y / 2 & 0xFF) << 8 | *frame))
            return false;
   return true;
}
} // namespace

// Paused, the window shows the last frame, drawn again by the driver.
TEST_P(window_end_to_end, the_window_shows_the_cores_frame_at_twice_its_size_pixel_for_pixel)
{
   ASSERT_TRUE(start("video_font_enable = \"false\"\n")) << report();
   // Held past a poll, but not as long as the key repeat.
   ASSERT_TRUE(program_keys_send(&run, "keydown p")) << report();
   Sleep(300);
   ASSERT_TRUE(program_keys_send(&run, "keyup p")) << report();
   unsigned frame = 0, width = 0, height = 0;
   std::vector<uint32_t> pixels;
   EXPECT_TRUE(screen_colour_until(
      &run, dir,
      [&](const std::vector<uint32_t> &shot, unsigned w, unsigned h) {
         width = w;
         height = h;
         return is_the_cores_frame_doubled(shot, w, h, &frame);
      },
      &pixels))
      << width << "x" << height << "\n"
      << report();
}

// The frame counter shown on screen, in the message colour (which the
// core's picture never holds: its green stays below 240).
TEST_P(window_end_to_end, a_message_lights_pixels_of_its_colour)
{
   ASSERT_TRUE(start("fps_show = \"true\"\n"
                     "video_message_color = \"00FF00\"\n"))
      << report();
   unsigned lit = 0;
   EXPECT_TRUE(screen_colour_until(&run, dir,
                                   [&](const std::vector<uint32_t> &shot, unsigned, unsigned) {
                                      lit = 0;
                                      for (uint32_t p : shot)
                                         lit += screen_colour_near(p, {0, 255, 0}, 1);
                                      return lit >= 20;
                                   }))
      << lit << " pixels\n"
      << report();
}

INSTANTIATE_TEST_SUITE_P(drivers, window_end_to_end, ::testing::Values("gdi", "d3d10"));
