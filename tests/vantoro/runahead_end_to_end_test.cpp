#include "tests/support/test_support.h"
#include "tests/vantoro/program_keys.h"
#include "tests/vantoro/program_run.h"

#include "content/content.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// The program with the test core and Direct3D 11 on the run's display,
// 60 frames, then the screenshot of the frame limit, read back from the
// screen: the core draws its frame number in blue, so the picture tells
// which frame of the core was shown.
namespace
{
class runahead_end_to_end : public ::testing::Test
{
protected:
   void SetUp() override
   {
      if (!getenv("DISPLAY"))
         GTEST_SKIP() << "no display: run through scripts/test.sh";
      content = dir.file("game.bin");
      ASSERT_TRUE(test_write_file(content, "content"));
      log = dir.file("core.log");
   }

   // The program's arguments for a run with these settings added.
   std::vector<std::string> arguments(const std::string &settings)
   {
      std::string config = dir.file("runahead.cfg");
      EXPECT_TRUE(test_write_file(config, "video_driver = \"d3d11\"\n"
                                          "audio_driver = \"null\"\n"
                                          "input_driver = \"null\"\n"
                                          "menu_driver = \"null\"\n"
                                          "video_smooth = \"false\"\n"
                                          "video_scale_integer = \"true\"\n"
                                          "config_save_on_exit = \"false\"\n"
                                          // Another window on the display may take the focus;
                                          // paused, the loop would count frames the core never ran.
                                          "pause_nonactive = \"false\"\n" +
                                             settings));
      shot = dir.file("shot.png");
      DeleteFileA(shot.c_str());
      DeleteFileA(log.c_str());
      return {"-c",
              config,
              "-L",
              test_core_library_path("test_core.dll"),
              content,
              "--max-frames",
              "60",
              "--max-frames-ss",
              "--max-frames-ss-path",
              shot};
   }

   // The blue values of the screenshot of a run with these settings.
   std::vector<int> shown(const std::string &settings, const std::vector<std::pair<std::string, std::string>> &env = {})
   {
      result = program_run(arguments(settings), with_log(env));
      EXPECT_EQ(result.exit_code, 0u) << result.err;
      return test_png_blue(dir, shot);
   }

   std::vector<std::pair<std::string, std::string>> with_log(std::vector<std::pair<std::string, std::string>> env)
   {
      env.emplace_back("TEST_CORE_LOG", log);
      return env;
   }

   unsigned log_lines(const std::string &line)
   {
      std::istringstream in(test_read_file(log));
      std::string found;
      unsigned count = 0;
      while (std::getline(in, found))
         count += found == line;
      return count;
   }

   test_scratch_dir dir;
   std::string content, log, shot;
   program_run_result result;
};

const char run_ahead_two[] = "run_ahead_enabled = \"true\"\nrun_ahead_frames = \"2\"\n";

// Frame 60 shows the core's frame 59; two frames ahead, its frame 61.
TEST_F(runahead_end_to_end, two_frames_ahead_the_screen_shows_the_cores_frame_two_ahead)
{
   EXPECT_EQ(shown(""), std::vector<int>{59}) << result.err;
   EXPECT_EQ(shown(run_ahead_two), std::vector<int>{61}) << result.err;
   EXPECT_EQ(log_lines("kelo_init"), 1u);
}

// The copy of the core library lives in the temporary folder while the
// program runs and is gone after it; both instances start.
TEST_F(runahead_end_to_end, the_second_instance_shows_the_same_frame_from_a_copy_of_the_core)
{
   char folder[4096];
   ASSERT_TRUE(content_temp_directory(folder, sizeof(folder)));
   std::string copy = std::string(folder) + "\\test_core.dll";
   DeleteFileA(copy.c_str());

   std::vector<std::string> args = arguments(std::string(run_ahead_two) + "run_ahead_secondary_instance = \"true\"\n");
   std::atomic<bool> finished{false};
   std::thread program([&] {
      result = program_run(args, with_log({}));
      finished = true;
   });
   bool seen = false;
   while (!finished && !seen)
   {
      seen = GetFileAttributesA(copy.c_str()) != INVALID_FILE_ATTRIBUTES;
      Sleep(5);
   }
   program.join();
   EXPECT_TRUE(seen) << "no copy at " << copy;
   EXPECT_EQ(GetFileAttributesA(copy.c_str()), INVALID_FILE_ATTRIBUTES) << "the copy is left behind";
   EXPECT_EQ(result.exit_code, 0u) << result.err;
   EXPECT_EQ(test_png_blue(dir, shot), std::vector<int>{61}) << result.err;
   EXPECT_EQ(log_lines("kelo_init"), 2u);
}

// A core without states plays on as if run-ahead were off.
TEST_F(runahead_end_to_end, a_core_without_states_plays_on_without_it)
{
   EXPECT_EQ(shown(run_ahead_two, {{"TEST_CORE_STATE_SIZE", "0"}}), std::vector<int>{59}) << result.err;
}

// These run under an X server of their own (vantoro.keys_under_a_display):
// with run-ahead on, a key held on the main window still reaches the core.
class runahead_keys_end_to_end : public ::testing::Test
{
protected:
   void SetUp() override
   {
      if (const char *why = program_keys_unavailable())
         GTEST_SKIP() << why;
   }

   void start(const std::string &settings)
   {
      std::string config = dir.file("keys.cfg");
      ASSERT_TRUE(test_write_file(config, program_keys_config() + settings));
      std::string content = dir.file("game.bin");
      ASSERT_TRUE(test_write_file(content, "content"));
      ASSERT_TRUE(program_keys_start(&run, {"-c", config, "-L", test_core_library_path("test_core.dll"), content},
                                     {{"TEST_CORE_LOG_INPUT", "1"}}, dir.file("core.log")))
         << run.error;
   }

   void TearDown() override
   {
      if (!run.thread.joinable())
         return;
      EXPECT_EQ(program_keys_finish(&run).exit_code, 0u) << run.result.err;
   }

   bool wait_exact(unsigned expected)
   {
      return program_keys_wait_log(&run, [expected](const std::string &line) {
         unsigned mask = 0;
         return program_keys_input_mask(line, &mask) && mask == expected;
      });
   }

   test_scratch_dir dir;
   program_keys_run run;
};

TEST_F(runahead_keys_end_to_end, a_held_key_reaches_the_core_running_ahead)
{
   start(run_ahead_two);
   ASSERT_TRUE(program_keys_send(&run, "keydown z")) << run.error;
   EXPECT_TRUE(wait_exact(1)) << run.error;
   ASSERT_TRUE(program_keys_send(&run, "keyup z")) << run.error;
   EXPECT_TRUE(wait_exact(0)) << run.error;
}

// Both instances log what they read: the current core, then its copy.
TEST_F(runahead_keys_end_to_end, a_held_key_reaches_both_instances)
{
   start(std::string(run_ahead_two) + "run_ahead_secondary_instance = \"true\"\n");
   ASSERT_TRUE(program_keys_send(&run, "keydown x")) << run.error;
   EXPECT_TRUE(wait_exact(0x100) && wait_exact(0x100)) << run.error;
   ASSERT_TRUE(program_keys_send(&run, "keyup x")) << run.error;
   EXPECT_TRUE(wait_exact(0) && wait_exact(0)) << run.error;
}
} // namespace
