#include "tests/support/test_support.h"
#include "tests/vantoro/menu_walk.h"
#include "tests/vantoro/program_keys.h"
#include "tests/vantoro/program_keys_fixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <psapi.h>
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

// These run under an X server of their own (vantoro.threaded_soak_under_a_display):
// vantoro.exe without content, the video driver behind the threaded
// wrapper, each menu driver (in a colour theme other than its first)
// walked with keys through its settings while a setting changes, help
// boxes open and close and the window is resized under it. The run must keep answering and end cleanly; the program's
// handles and memory before and after are printed.
namespace
{
struct soak_case
{
   const char *driver;
   const char *theme; // a colour theme of the driver's other than the first
};

const soak_case soak_cases[] = {
   {"xmb", "xmb_menu_color_theme = \"2\"\n"},
   {"glui", "materialui_menu_color_theme = \"1\"\n"},
   {"kgui", "kgui_menu_color_theme = \"1\"\n"},
};

// What the program holds at one moment.
struct process_usage
{
   unsigned long handles = 0;
   SIZE_T working_set = 0;
};

// One open handle as the system lists them all.
struct system_handle
{
   ULONG process;
   BYTE type, flags;
   USHORT value;
   PVOID object;
   ACCESS_MASK access;
};

// The handles of the process with that id: Wine answers a count for
// another process with 0, but lists every process's handles.
bool handles_of(DWORD id, unsigned long *count)
{
   typedef LONG(WINAPI * query_t)(ULONG, PVOID, ULONG, PULONG);
   auto query = (query_t)(void *)GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation");
   const ULONG system_handle_information = 16;
   std::vector<uint8_t> buffer(1 << 20);
   LONG status = 0;
   while (query &&
          (status = query(system_handle_information, buffer.data(), (ULONG)buffer.size(), NULL)) == (LONG)0xC0000004L &&
          buffer.size() < (64u << 20)) // too small
      buffer.resize(buffer.size() * 2);
   if (!query || status != 0)
      return false;
   ULONG total = *(const ULONG *)buffer.data();
   const system_handle *all = (const system_handle *)(buffer.data() + sizeof(void *));
   *count = 0;
   for (ULONG i = 0; i < total; i++)
      *count += all[i].process == id;
   return true;
}

bool usage_of(HWND window, process_usage *usage)
{
   DWORD id = 0;
   GetWindowThreadProcessId(window, &id);
   HANDLE process = id ? OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id) : NULL;
   if (!process)
      return false;
   PROCESS_MEMORY_COUNTERS memory = {};
   bool known = GetProcessMemoryInfo(process, &memory, sizeof(memory)) && handles_of(id, &usage->handles);
   usage->working_set = memory.WorkingSetSize;
   CloseHandle(process);
   return known;
}

bool has(const std::string &text, const std::string &part)
{
   return text.find(part) != std::string::npos;
}

// The level line shows a message box.
bool shows_message(const std::string &line)
{
   return has(line, "\"message\":\"") && !has(line, "\"message\":\"\"");
}

class video_threaded_soak_end_to_end : public program_keys_fixture, public ::testing::WithParamInterface<soak_case>
{
protected:
   // Resizes the window from outside (as a user dragging its border) and
   // waits until it has that size.
   bool resize(int width, int height)
   {
      if (!program_keys_focus(&run))
         return false;
      // Asynchronously: the window is the video thread's, which may be
      // busy drawing.
      SetWindowPos(run.window, NULL, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_ASYNCWINDOWPOS);
      RECT outer = {}, client = {};
      for (int waited = 0; waited < 600; waited++)
      {
         if (GetWindowRect(run.window, &outer) && outer.right - outer.left == width &&
             outer.bottom - outer.top == height && GetClientRect(run.window, &client) && client.right > 0)
            return true;
         Sleep(50);
      }
      run.error = "the window was not resized to " + std::to_string(width) + "x" + std::to_string(height) + ": it is " +
                  std::to_string(outer.right - outer.left) + "x" + std::to_string(outer.bottom - outer.top);
      return false;
   }

   // Back with BackSpace to a level of that depth without a message box.
   bool back_to(size_t depth, std::string *line)
   {
      return menu_walk_press_until(
         &run, "BackSpace",
         [depth](const std::string &l) { return menu_walk_number_of(l, "depth") == depth && !shows_message(l); }, line);
   }
};
} // namespace

TEST_P(video_threaded_soak_end_to_end, walks_settings_help_and_resizes_end_without_a_crash_or_a_hang)
{
   const soak_case &c = GetParam();
   std::string config = dir.file("soak.cfg");
   ASSERT_TRUE(test_write_file(config, program_keys_menu_config(c.driver) +
                                          "video_threaded = \"true\"\n"
                                          "kgui_show_start_screen = \"false\"\n"
                                          "menu_show_advanced_settings = \"true\"\n"));
   run.menu_bar = false;
   ASSERT_TRUE(program_keys_start_without_content(&run, {"-v", "-c", config}, {}, dir.file("menu.jsonl"))) << report();

   std::string line;
   ASSERT_TRUE(menu_walk_wait_level(
      &run, [](const std::string &l) { return menu_walk_number_of(l, "depth") == 1 && !shows_message(l); }, &line))
      << report();
   process_usage before;
   ASSERT_TRUE(usage_of(run.window, &before)) << "the program's handles and memory cannot be read";

   // The settings: a row of kgui's main menu, a tab of the others'.
   if (std::string(c.driver) != "kgui")
      ASSERT_TRUE(menu_walk_press_until(
         &run, "Right", [](const std::string &l) { return has(l, "\"label\":\"settings_tab\""); }, &line))
         << report();
   else
      ASSERT_TRUE(menu_walk_to(&run, "settings", &line)) << report();
   const size_t settings_depth = menu_walk_number_of(line, "depth");

   const struct
   {
      int width, height;
   } sizes[] = {{1024, 700}, {400, 300}, {800, 600}, {1200, 680}, {660, 500}, {960, 540}};
   for (const auto &size : sizes)
   {
      SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
      ASSERT_TRUE(menu_walk_shows(
         &run, [](const std::string &l) { return menu_walk_row_of(l, "saving_settings") >= 0; }, &line))
         << report();
      ASSERT_TRUE(menu_walk_to(&run, "saving_settings", &line)) << report();
      ASSERT_TRUE(menu_walk_shows(
         &run, [](const std::string &l) { return menu_walk_row_of(l, "block_sram_overwrite") >= 0; }, &line))
         << report();
      ASSERT_TRUE(menu_walk_to(&run, "block_sram_overwrite", &line, false)) << report();

      // The setting stepped: the list is built anew around it.
      std::string value = menu_walk_printed_of(line, "block_sram_overwrite");
      ASSERT_TRUE(menu_walk_press_until(
         &run, "Right", [&](const std::string &l) { return menu_walk_printed_of(l, "block_sram_overwrite") != value; },
         &line))
         << report();

      // Its help in a message box, closed again.
      ASSERT_TRUE(menu_walk_press_until(&run, "Shift_R", shows_message, &line)) << report();
      ASSERT_TRUE(back_to(settings_depth + 1, &line)) << report();

      ASSERT_TRUE(resize(size.width, size.height)) << report();
      ASSERT_TRUE(back_to(settings_depth, &line)) << report();
   }

   process_usage after;
   ASSERT_TRUE(usage_of(run.window, &after));
   printf("%s behind the threaded wrapper: handles %lu before, %lu after; working set %.1f MiB before, %.1f MiB "
          "after\n",
          c.driver, before.handles, after.handles, before.working_set / 1048576.0, after.working_set / 1048576.0);
   RecordProperty("handles_before", (int)before.handles);
   RecordProperty("handles_after", (int)after.handles);

   ASSERT_TRUE(program_keys_send(&run, "keydown Escape") && program_keys_wait_exit(&run)) << report();
   const program_run_result &result = program_keys_finish(&run);
   EXPECT_EQ(result.exit_code, 0u) << report();
}

INSTANTIATE_TEST_SUITE_P(menus, video_threaded_soak_end_to_end, ::testing::ValuesIn(soak_cases),
                         [](const ::testing::TestParamInfo<soak_case> &info) {
                            return std::string(info.param.driver);
                         });
