#include "tests/support/test_support.h"
#include "tests/vantoro/program_run.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

namespace
{

// The main window of the running vantoro.exe with that process id (other
// tests may run the program at the same time) once its menu is attached
// (the window exists a moment before) and the core has run a frame, or
// NULL after a generous bound.
HWND wait_for_main_window(const std::atomic<bool> &finished, const std::atomic<unsigned long> &process,
                          const std::string &log)
{
   const ULONGLONG deadline = GetTickCount64() + 120000;
   HWND window = NULL;
   while (!finished && GetTickCount64() < deadline)
   {
      window = process ? (HWND)program_run_window(process) : NULL;
      if (window && GetMenu(window) && test_read_file(log).find("kelo_run ") != std::string::npos)
         return window;
      Sleep(20);
   }
   return window;
}

} // namespace

// Under the run's display, the program with a test core and the Direct3D 11
// driver shows its main window with the window menu while the core runs.
TEST(main_window, the_running_program_shows_its_window_with_the_menu)
{
   if (!getenv("DISPLAY"))
      GTEST_SKIP() << "no display: run through scripts/test.sh";
   test_scratch_dir dir;
   // Other tests' windows on the run's display may take the focus; a
   // paused program would run no frames meanwhile.
   std::string config = dir.file("window.cfg");
   ASSERT_TRUE(test_write_file(config, "video_driver = \"d3d11\"\n"
                                       "audio_driver = \"null\"\n"
                                       "input_driver = \"null\"\n"
                                       "menu_driver = \"null\"\n"
                                       "config_save_on_exit = \"false\"\n"
                                       "pause_nonactive = \"false\"\n"));
   std::string content = dir.file("game.bin");
   ASSERT_TRUE(test_write_file(content, "content"));
   std::string log = dir.file("core.log");

   std::atomic<bool> finished{false};
   std::atomic<unsigned long> process{0};
   program_run_result run;
   std::thread program([&] {
      run = program_run({"-c", config, "-L", test_core_library_path("test_core.dll"), "--max-frames", "600", content},
                        {{"TEST_CORE_LOG", log}}, "", [&](void *, unsigned long id) { process = id; });
      finished = true;
   });

   HWND window = wait_for_main_window(finished, process, log);
   wchar_t title[256] = L"";
   HMENU menu = NULL;
   RECT client = {};
   if (window)
   {
      GetWindowTextW(window, title, 256);
      // Under Wine a menu's items can be read only in its own process; the
      // window's menu handle can be read from here.
      menu = GetMenu(window);
      GetClientRect(window, &client);
      // Closing the window ends the program; the frame limit bounds a run
      // whose window never showed.
      PostMessageW(window, WM_CLOSE, 0, 0);
   }
   program.join();

   ASSERT_NE(window, (HWND)NULL) << "no main window appeared\n" << run.err;
   EXPECT_EQ(std::wstring(title).rfind(L"Vantoro", 0), 0u);
   EXPECT_NE(menu, (HMENU)NULL) << "the window menu is missing";
   EXPECT_GT(client.right, 0);
   EXPECT_GT(client.bottom, 0);
   EXPECT_EQ(run.exit_code, 0u) << run.err;
   std::string calls = test_read_file(log);
   EXPECT_NE(calls.find("kelo_run "), std::string::npos) << "the core ran no frame";
}
