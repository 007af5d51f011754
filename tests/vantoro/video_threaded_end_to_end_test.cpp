#include "tests/support/test_support.h"
#include "tests/vantoro/program_run.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>

#include <string>

// The whole program with "video_threaded": Direct3D 11 or 10 runs on the
// video thread behind the wrapper, and what it showed is what the core
// drew.
namespace
{
struct video_threaded_end_to_end : ::testing::TestWithParam<const char *>
{
   test_scratch_dir dir;
};
} // namespace

// The screenshot at the last frame is read back from the output at
// integer scale and nearest filtering: frame k of the core, pixel for
// pixel. Every hand-over (the 120 frames and the screenshot's redraw) is
// either pushed or dropped.
TEST_P(video_threaded_end_to_end, the_screenshot_is_the_cores_frame_and_every_hand_over_is_counted)
{
   std::string config = dir.file("threaded.cfg");
   ASSERT_TRUE(test_write_file(config, std::string("video_driver = \"") + GetParam() + "\"\n" +
                                          "video_threaded = \"true\"\n"
                                          "audio_driver = \"null\"\n"
                                          "input_driver = \"null\"\n"
                                          "menu_driver = \"null\"\n"
                                          "video_smooth = \"false\"\n"
                                          "video_scale_integer = \"true\"\n"
                                          "video_scale = \"1.0\"\n"
                                          "video_font_enable = \"false\"\n"
                                          "config_save_on_exit = \"false\"\n"
                                          // Another window may take the focus; paused, the loop
                                          // would count frames the core never ran.
                                          "pause_nonactive = \"false\"\n"));
   std::string content = dir.file("game.bin");
   ASSERT_TRUE(test_write_file(content, "content"));
   std::string shot = dir.file("shot.png");
   program_run_result run = program_run({"-v", "-c", config, "-L", test_core_library_path("test_core.dll"), content,
                                         "--max-frames", "120", "--max-frames-ss", "--max-frames-ss-path", shot});
   ASSERT_EQ(run.exit_code, 0u) << run.err;
   EXPECT_NE(run.err.find("[INFO] [Video]: Starting threaded video driver ...\n"), std::string::npos) << run.err;

   std::string out = dir.file("frame.txt");
   ASSERT_EQ(test_shell_script(dir, "frame",
                               "/usr/bin/python3 '" +
                                  test_unix_path(test_fixture_path("../support/png_core_frame.py")) + "' '" +
                                  test_unix_path(shot) + "' '" + test_unix_path(out) + "'"),
             0)
      << test_read_file(dir.file("frame.log"));
   unsigned width = 0, height = 0, frame = 0, differ = 1;
   ASSERT_EQ(sscanf(test_read_file(out).c_str(), "%u %u %u %u", &width, &height, &frame, &differ), 4);
   EXPECT_EQ(width, 320u);
   EXPECT_EQ(height, 240u);
   EXPECT_EQ(differ, 0u) << "frame " << frame;
   EXPECT_GE(frame, 100u) << "a late frame";

   unsigned pushed = 0, dropped = 0;
   size_t at = run.err.find("Threaded video stats: ");
   ASSERT_NE(at, std::string::npos) << run.err;
   ASSERT_EQ(
      sscanf(run.err.c_str() + at, "Threaded video stats: Frames pushed: %u, Frames dropped: %u.", &pushed, &dropped),
      2);
   printf("threaded video: %u frames pushed, %u dropped\n", pushed, dropped);
   EXPECT_EQ(pushed + dropped, 121u) << pushed << " pushed";
}

INSTANTIATE_TEST_SUITE_P(drivers, video_threaded_end_to_end, ::testing::Values("d3d11", "d3d10"));
