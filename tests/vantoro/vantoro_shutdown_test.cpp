#include "kelora-common/encodings/crc32.h"
#include "tests/support/test_support.h"
#include "tests/vantoro/program_run.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <stdio.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

// The real program started and ended many times in a row with the test
// core while everything that can reach the core runs: the sound thread
// calling the core's audio callback, the task worker saving a state that
// the core serialises slowly at exit, the save RAM threads, keys for the
// core's keyboard callback, its camera, frame-time callback and
// performance counter. A call that reaches the core after kelo_deinit, or
// after its library is unloaded (a crash), fails the run.
namespace
{
const DWORD run_ms = 60000;

// vantoro.exe with the words and environment; while it runs, a key goes
// down and up in its window every few milliseconds when keys is set. A run that does
// not end in time (after a crash Wine waits for its debugger) ends with 1.
program_run_result run_program(const std::vector<std::string> &words,
                               const std::vector<std::pair<std::string, std::string>> &env, bool keys)
{
   const ULONGLONG deadline = GetTickCount64() + run_ms;
   ULONGLONG next_key = 0;
   return program_run(words, env, "", [&](void *process, unsigned long id) {
      ULONGLONG now = GetTickCount64();
      if (now > deadline)
         TerminateProcess(process, 1);
      if (!keys || now < next_key)
         return;
      next_key = now + 5;
      HWND window = (HWND)program_run_window(id);
      if (window)
      {
         PostMessageW(window, WM_KEYDOWN, 'A', 0x001E0001);
         PostMessageW(window, WM_KEYUP, 'A', (LPARAM)0xC01E0001);
      }
   });
}

// The core's log without its line for every frame.
std::string calls_of(const std::string &log)
{
   std::istringstream in(log);
   std::string line, lines;
   while (std::getline(in, line))
      if (line.rfind("kelo_run ", 0) != 0 && line.rfind("kelo_get_memory", 0) != 0)
         lines += line + "\n";
   return lines;
}

struct shutdown_case
{
   const char *settings;
   std::vector<std::pair<std::string, std::string>> core;
   bool callbacks; // the core hands over its callbacks, keys are sent
};

// Other tests' windows on the display may take the focus: the core runs
// on without it, so that the run reaches its last frame.
const char drivers[] = "video_driver = \"d3d11\"\n"
                       "video_threaded = \"true\"\n"
                       "audio_driver = \"xaudio\"\n"
                       "input_driver = \"raw\"\n"
                       "menu_driver = \"null\"\n"
                       "config_save_on_exit = \"false\"\n"
                       "savestate_auto_save = \"true\"\n"
                       "autosave_interval = \"1\"\n"
                       "pause_nonactive = \"false\"\n";

// Every start and end of the case, runs times: each ends with 0, its core
// stopped in order with nothing after kelo_deinit, and the state saved at
// exit on disk whole, byte for byte what the core serialised last.
void run_case(const shutdown_case &test, unsigned runs)
{
   if (!getenv("DISPLAY") || !getenv("PULSE_SERVER"))
      GTEST_SKIP() << "no display or sound server: run through scripts/test.sh";
   test_scratch_dir dir;
   std::string config = dir.file("shutdown.cfg");
   ASSERT_TRUE(test_write_file(config, std::string(drivers) + test.settings + "savestate_directory = \"" + dir.path +
                                          "\"\nsavefile_directory = \"" + dir.path + "\"\n"));
   std::string content = dir.file("game.bin");
   ASSERT_TRUE(test_write_file(content, "content"));
   std::string log = dir.file("core.log");
   std::string state = dir.file("game.state.auto");
   std::vector<std::pair<std::string, std::string>> env = test.core;
   env.emplace_back("TEST_CORE_LOG", log);
   // A state of many pages, whose every byte is compared.
   env.emplace_back("TEST_CORE_STATE_PADDING", "300000");
   env.emplace_back("TEST_CORE_LOG_STATE", "1");

   for (unsigned i = 0; i < runs; i++)
   {
      SCOPED_TRACE("run " + std::to_string(i + 1));
      DeleteFileA(log.c_str());
      DeleteFileA(state.c_str());
      program_run_result run =
         run_program({"-v", "-c", config, "-L", test_core_library_path("test_core.dll"), "--max-frames", "20", content},
                     env, test.callbacks);
      std::string calls = calls_of(test_read_file(log));
      ASSERT_TRUE(run.started);
      ASSERT_EQ(run.exit_code, 0u) << run.err << "\ncore log:\n" << calls;
      EXPECT_EQ(calls.find("after deinit"), std::string::npos) << calls;
      size_t deinit = calls.find("kelo_unload_game\n");
      ASSERT_NE(deinit, std::string::npos) << calls;
      EXPECT_NE(calls.find("kelo_deinit\n", deinit), std::string::npos) << calls;
      // The state on disk is the whole of the last one the core serialised.
      std::string raw = test_read_file(log);
      size_t last_state = raw.rfind("\nstate ", raw.find("kelo_unload_game\n"));
      ASSERT_NE(last_state, std::string::npos) << "the core serialised no state\n" << calls;
      std::string serialised = raw.substr(last_state + 1, raw.find('\n', last_state + 1) - last_state - 1);
      std::string saved = test_read_file(state);
      char written[64];
      snprintf(written, sizeof(written), "state %u %08x", (unsigned)saved.size(),
               (unsigned)crc32_update(0, saved.data(), saved.size()));
      EXPECT_EQ(written, serialised) << "the state saved at exit is lost or not the core's\n" << run.err;
      if (test.callbacks)
      {
         EXPECT_NE(calls.find("audio callback\n"), std::string::npos) << "the sound thread never ran\n" << calls;
         EXPECT_NE(calls.find("camera initialized\n"), std::string::npos) << calls;
         EXPECT_NE(calls.find("key 1 "), std::string::npos) << "no key reached the core\n" << calls << run.err;
      }
   }
}

const std::vector<std::pair<std::string, std::string>> everything = {
   {"TEST_CORE_AUDIO_CALLBACK", "1"}, {"TEST_CORE_STATE_IN_BACKGROUND", "1"}, {"TEST_CORE_SERIALIZE_DELAY_MS", "300"},
   {"TEST_CORE_KEYBOARD", "1"},       {"TEST_CORE_FRAME_TIME", "1"},          {"TEST_CORE_CAMERA", "1"},
   {"TEST_CORE_PERF", "1"},
};
} // namespace

TEST(vantoro_shutdown, the_plain_core_starts_and_ends_again_and_again)
{
   run_case({"", {}, false}, 6);
}

// The state is serialised on the task worker while the program ends.
TEST(vantoro_shutdown, a_core_with_every_thread_up_ends_after_all_of_them)
{
   run_case({"threaded_data_runloop_enable = \"true\"\n", everything, true}, 6);
}

// The same with the tasks on the main thread.
TEST(vantoro_shutdown, with_tasks_on_the_main_thread_the_core_ends_after_them)
{
   run_case({"threaded_data_runloop_enable = \"false\"\n", everything, true}, 6);
}
