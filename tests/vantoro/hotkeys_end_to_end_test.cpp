#include "tests/support/test_support.h"
#include "tests/vantoro/program_keys.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

// These run under an X server of their own (vantoro.keys_under_a_display):
// the default hotkeys pressed on the running program's main window act on
// the running program.
namespace
{
class hotkeys_end_to_end : public ::testing::Test
{
protected:
   void SetUp() override
   {
      if (const char *why = program_keys_unavailable())
         GTEST_SKIP() << why;
      std::string config = dir.file("hotkeys.cfg");
      ASSERT_TRUE(test_write_file(config, program_keys_config() + "savestate_directory = \"" + dir.file("") + "\"\n"));
      content = dir.file("game.bin");
      ASSERT_TRUE(test_write_file(content, "content"));
      // Far more frames than the test needs: the run ends by its keys.
      ASSERT_TRUE(program_keys_start(
         &run, {"-v", "-c", config, "-L", test_core_library_path("test_core.dll"), "--max-frames", "1000000", content},
         {}, dir.file("core.log")))
         << run.error;
   }

   void TearDown() override
   {
      if (run.thread.joinable())
         program_keys_finish(&run);
   }

   // Until the core has run count more frames (the main loop has polled
   // the keys meanwhile).
   bool frames_pass(unsigned count)
   {
      unsigned until = frames_run() + count;
      DWORD start = GetTickCount();
      while (frames_run() < until)
      {
         if (GetTickCount() - start > 60000)
            return false;
         Sleep(20);
      }
      return true;
   }

   // Down for a few frames, then up.
   bool press(const std::string &key)
   {
      return program_keys_send(&run, "keydown " + key) && frames_pass(3) && program_keys_send(&run, "keyup " + key) &&
             frames_pass(3);
   }

   // Frames the core has run so far, by its log.
   unsigned frames_run()
   {
      std::string log = test_read_file(run.log);
      unsigned count = 0;
      for (size_t at = log.find("kelo_run "); at != std::string::npos; at = log.find("kelo_run ", at + 1))
         count++;
      return count;
   }

   static bool wait_for_file(const std::string &path, DWORD ms)
   {
      DWORD start = GetTickCount();
      while (GetTickCount() - start < ms)
      {
         if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES)
            return true;
         Sleep(50);
      }
      return false;
   }

   test_scratch_dir dir;
   std::string content;
   program_keys_run run;
};
} // namespace

// F7 raises the state slot, F2 saves into it, Escape ends the run at once.
TEST_F(hotkeys_end_to_end, slot_save_and_quit_keys_act_on_the_running_program)
{
   ASSERT_TRUE(press("F7")) << run.error;
   ASSERT_TRUE(press("F2")) << run.error;
   EXPECT_TRUE(wait_for_file(dir.file("game.state1"), 60000));
   EXPECT_EQ(GetFileAttributesA(dir.file("game.state").c_str()), INVALID_FILE_ATTRIBUTES);

   ASSERT_TRUE(program_keys_send(&run, "keydown Escape")) << run.error;
   EXPECT_TRUE(program_keys_wait_exit(&run, 60000));
   program_keys_send(&run, "keyup Escape");
   const program_run_result &result = program_keys_finish(&run);
   EXPECT_EQ(result.exit_code, 0u) << result.err;
   EXPECT_NE(result.err.find("State slot: 1\n"), std::string::npos) << result.err;
}

// While paused the core stands; p again lets it go on.
TEST_F(hotkeys_end_to_end, pause_stops_the_core_until_pressed_again)
{
   // The paused loop polls every few milliseconds; a key held longer than
   // the X server's repeat delay would come again as fresh presses.
   ASSERT_TRUE(program_keys_send(&run, "keydown p")) << run.error;
   Sleep(300);
   ASSERT_TRUE(program_keys_send(&run, "keyup p")) << run.error;
   // Running, 180 frames would pass in these 3 seconds.
   unsigned paused_at = frames_run();
   Sleep(3000);
   EXPECT_LE(frames_run(), paused_at + 1) << "the core ran while paused";

   ASSERT_TRUE(program_keys_send(&run, "keydown p")) << run.error;
   Sleep(300);
   ASSERT_TRUE(program_keys_send(&run, "keyup p")) << run.error;
   EXPECT_TRUE(frames_pass(10)) << "the core did not go on";
   const program_run_result &result = program_keys_finish(&run);
   EXPECT_NE(result.err.find("Paused.\n"), std::string::npos) << result.err;
}
