#include "tests/support/test_support.h"
#include "tests/vantoro/program_keys.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>

#include <sstream>
#include <string>
#include <vector>

// These run under an X server of their own (vantoro.keys_under_a_display):
// the rewind key held on the running program's main window steps the test
// core back through its recorded states, two frames apart; the screen
// shows it, since the core draws its frame number in blue.
namespace
{
// What the core's log tells of a run: the frame each kelo_run after a
// kelo_unserialize ran from, and the frames run after the last of them.
struct rewind_log
{
   std::vector<unsigned> restored;
   std::vector<unsigned> after;
};

rewind_log read_rewind_log(const std::string &path)
{
   rewind_log log;
   std::istringstream in(test_read_file(path));
   std::string line;
   bool restoring = false;
   unsigned frame = 0;
   while (std::getline(in, line))
   {
      if (line.rfind("kelo_unserialize ", 0) == 0)
      {
         restoring = true;
         log.after.clear();
      }
      else if (sscanf(line.c_str(), "kelo_run %u", &frame) == 1)
      {
         if (restoring)
            log.restored.push_back(frame);
         else if (!log.restored.empty())
            log.after.push_back(frame);
         restoring = false;
      }
   }
   return log;
}

class rewind_keys_end_to_end : public ::testing::Test
{
protected:
   void SetUp() override
   {
      if (const char *why = program_keys_unavailable())
         GTEST_SKIP() << why;
   }

   void start(const std::string &settings, const std::vector<std::pair<std::string, std::string>> &env)
   {
      std::string config = dir.file("rewind.cfg");
      // Paced at the core's 60 frames a second, so that a second of
      // rewinding goes back a known stretch.
      ASSERT_TRUE(test_write_file(config, program_keys_config() +
                                             "rewind_enable = \"true\"\n"
                                             "rewind_granularity = \"2\"\n"
                                             "fastforward_ratio = \"1.0\"\n" +
                                             settings));
      std::string content = dir.file("game.bin");
      ASSERT_TRUE(test_write_file(content, "content"));
      ASSERT_TRUE(program_keys_start(&run, {"-c", config, "-L", test_core_library_path("test_core.dll"), content}, env,
                                     dir.file("core.log")))
         << run.error;
   }

   void TearDown() override
   {
      if (run.thread.joinable())
         program_keys_finish(&run);
   }

   // Until the core has run the frame numbered at least frame.
   bool reach_frame(unsigned frame)
   {
      return program_keys_wait_frame(&run, frame);
   }

   // Until the log shows count more lines starting with start.
   bool lines_pass(const std::string &start, unsigned count)
   {
      for (unsigned i = 0; i < count; i++)
         if (!program_keys_wait_log(&run, [&start](const std::string &line) { return line.rfind(start, 0) == 0; }))
            return false;
      return true;
   }

   // The blue of the middle of the main window's picture on the screen.
   int screen_blue(const std::string &name)
   {
      RECT client = {};
      GetClientRect(run.window, &client);
      POINT middle = {client.right / 2, client.bottom / 2};
      ClientToScreen(run.window, &middle);
      return test_screen_blue(dir, name, middle.x, middle.y);
   }

   // Ends the run with Escape.
   void quit(void)
   {
      ASSERT_TRUE(program_keys_send(&run, "keydown Escape")) << run.error;
      EXPECT_TRUE(program_keys_wait_exit(&run));
      program_keys_send(&run, "keyup Escape");
      EXPECT_EQ(program_keys_finish(&run).exit_code, 0u) << run.result.err;
   }

   test_scratch_dir dir;
   program_keys_run run;
};

// Held for a second, each frame runs from the state recorded two frames
// before the last; released, the core goes on from the last one restored.
TEST_F(rewind_keys_end_to_end, holding_the_key_steps_back_two_frames_a_frame)
{
   start("", {});
   // Far enough in for a second of rewinding, still below 256 on screen.
   ASSERT_TRUE(reach_frame(200)) << run.error;
   int before = screen_blue("before");
   ASSERT_TRUE(program_keys_send(&run, "keydown r")) << run.error;
   DWORD pressed = GetTickCount();
   ASSERT_TRUE(lines_pass("kelo_unserialize ", 20)) << run.error;
   int during = screen_blue("during");
   DWORD held = GetTickCount() - pressed;
   if (held < 1000)
      Sleep(1000 - held);
   ASSERT_TRUE(program_keys_send(&run, "keyup r")) << run.error;
   // Released, the frames record states again.
   ASSERT_TRUE(lines_pass("kelo_serialize ", 1) && lines_pass("kelo_run ", 20)) << run.error;
   quit();

   rewind_log log = read_rewind_log(run.log);
   ASSERT_GE(log.restored.size(), 20u);
   // The first step goes to the newest state, one or two frames back.
   for (size_t i = 1; i < log.restored.size(); i++)
      ASSERT_EQ(log.restored[i] + 2, log.restored[i - 1]) << "step " << i;
   ASSERT_GE(log.after.size(), 20u);
   for (size_t i = 0; i < log.after.size(); i++)
      ASSERT_EQ(log.after[i], log.restored.back() + 1 + i) << "frame " << i << " after the release";
   EXPECT_GE(before, 200);
   EXPECT_GE(during, 0);
   // The key may arrive some frames after the first picture was taken, so
   // the screen is compared with where rewinding began.
   EXPECT_LT(during, (int)log.restored.front()) << "the screen went back";
}

// A ring of 10000 bytes keeps only a few states of 3012 bytes that change
// whole from frame to frame: held past them, the core keeps going back to
// the oldest.
TEST_F(rewind_keys_end_to_end, held_past_the_states_kept_it_stays_at_the_oldest)
{
   start("rewind_buffer_size = \"10000\"\n", {{"TEST_CORE_STATE_PADDING", "3000"}});
   ASSERT_TRUE(reach_frame(100)) << run.error;
   ASSERT_TRUE(program_keys_send(&run, "keydown r")) << run.error;
   Sleep(1000);
   ASSERT_TRUE(program_keys_send(&run, "keyup r")) << run.error;
   ASSERT_TRUE(lines_pass("kelo_run ", 10)) << run.error;
   quit();

   rewind_log log = read_rewind_log(run.log);
   ASSERT_GE(log.restored.size(), 15u);
   unsigned oldest = log.restored.back();
   size_t first_oldest = log.restored.size();
   while (first_oldest > 0 && log.restored[first_oldest - 1] == oldest)
      first_oldest--;
   EXPECT_LE(first_oldest, 4u) << "a few states at most";
   EXPECT_GE(log.restored.size() - first_oldest, 10u) << "then the oldest again and again";
   for (size_t i = 1; i < first_oldest; i++)
      EXPECT_EQ(log.restored[i] + 2, log.restored[i - 1]);
   EXPECT_LE(log.restored.front() - oldest, 8u);
}
} // namespace
