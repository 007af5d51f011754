#include "kelora-common/encodings/crc32.h"
#include "tests/support/test_support.h"
#include "tests/vantoro/program_keys.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

// These run under an X server of their own (vantoro.core_info_under_a_display):
// a user loads a file through the window menu's File > Load Content... and
// the file dialog, with a cores folder of copies of the test core whose
// information files the test writes.
namespace
{
// Bounds for windows of the program to come and go on a loaded machine.
const DWORD dialog_ms = 60000;
// The list box of the "Pick Core" dialog.
const int pick_core_list = 40002;

struct core_file
{
   const char *name;
   const char *info;
};

std::string tool_fixture(const std::string &name)
{
   return std::string(VANTORO_TEST_BINARY_DIR) + "/tool-fixtures/" + name;
}

// The CRC-32 of bytes in hexadecimal, as wide as format makes it.
std::string crc_text(const std::string &bytes, const char *format = "%08x")
{
   char text[16];
   snprintf(text, sizeof(text), format, (unsigned)crc32_update(0, bytes.data(), bytes.size()));
   return text;
}

// Asks done every 20 ms until it answers true or ms pass.
bool wait_until(const std::function<bool()> &done, DWORD ms)
{
   const ULONGLONG deadline = GetTickCount64() + ms;
   while (!done())
   {
      if (GetTickCount64() >= deadline)
         return false;
      Sleep(20);
   }
   return true;
}

// The program's visible dialog with this exact title, or NULL after ms.
HWND wait_for_dialog(const wchar_t *title, DWORD ms)
{
   HWND dialog = NULL;
   wait_until(
      [&] {
         dialog = FindWindowW(L"#32770", title);
         return dialog && IsWindowVisible(dialog);
      },
      ms);
   return dialog && IsWindowVisible(dialog) ? dialog : NULL;
}

// The control of dialog that holds the keyboard focus, once there is one.
HWND wait_for_focus(HWND dialog, DWORD ms)
{
   DWORD thread = GetWindowThreadProcessId(dialog, NULL);
   GUITHREADINFO info = {};
   info.cbSize = sizeof(info);
   bool found = wait_until(
      [&] { return GetGUIThreadInfo(thread, &info) && info.hwndFocus && IsChild(dialog, info.hwndFocus); }, ms);
   return found ? info.hwndFocus : NULL;
}

// The text of another process's control (GetWindowText would give only
// its caption).
std::string window_text(HWND window)
{
   wchar_t text[1024] = L"";
   DWORD_PTR copied = 0;
   SendMessageTimeoutW(window, WM_GETTEXT, 1024, (LPARAM)text, SMTO_ABORTIFHUNG, 5000, &copied);
   char utf8[4096] = "";
   WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof(utf8), NULL, NULL);
   return utf8;
}

bool popup_menu_shown(void)
{
   HWND popup = FindWindowW(L"#32768", NULL);
   return popup && IsWindowVisible(popup);
}

bool window_gone(HWND window)
{
   return !IsWindow(window) || !IsWindowVisible(window);
}

// The texts of a list box, in its order.
std::vector<std::string> list_box_texts(HWND list)
{
   std::vector<std::string> texts;
   LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
   for (LRESULT i = 0; i < count; i++)
   {
      wchar_t text[256] = L"";
      if (SendMessageW(list, LB_GETTEXTLEN, (WPARAM)i, 0) >= 256)
         return texts;
      SendMessageW(list, LB_GETTEXT, (WPARAM)i, (LPARAM)text);
      char utf8[1024] = "";
      WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof(utf8), NULL, NULL);
      texts.push_back(utf8);
   }
   return texts;
}

class core_info_end_to_end : public ::testing::Test
{
protected:
   void SetUp() override
   {
      if (const char *why = program_keys_unavailable())
         GTEST_SKIP() << why;
      cores = dir.file("cores");
      system = dir.file("system");
      ASSERT_TRUE(CreateDirectoryA(cores.c_str(), NULL));
      ASSERT_TRUE(CreateDirectoryA(system.c_str(), NULL));
      ASSERT_TRUE(CreateDirectoryA((system + "\\bios").c_str(), NULL));
   }

   void TearDown() override
   {
      if (!run.thread.joinable())
         return;
      const program_run_result &result = program_keys_finish(&run);
      EXPECT_EQ(result.exit_code, 0u) << report();
   }

   // Copies of the test core named after the cores, with their
   // information files.
   void make_cores(const std::vector<core_file> &files)
   {
      for (const core_file &core : files)
      {
         std::string path = cores + "\\" + core.name;
         ASSERT_TRUE(CopyFileA(test_core_library_path("test_core.dll").c_str(), path.c_str(), FALSE));
         if (!core.info)
            continue;
         std::string info = path.substr(0, path.rfind('.')) + ".info";
         ASSERT_TRUE(test_write_file(info, core.info));
      }
   }

   // The program runs the test core from the build with a content of its
   // own, so that none of the folder's cores is the running one.
   void start()
   {
      std::string config = dir.file("core-info.cfg");
      std::string text = program_keys_config();
      text += "kelora_directory = \"" + cores + "\"\n";
      text += "kelora_info_path = \"" + cores + "\"\n";
      text += "system_directory = \"" + system + "\"\n";
      text += "check_firmware_before_loading = \"true\"\n";
      ASSERT_TRUE(test_write_file(config, text));
      std::string boot = dir.file("boot.bin");
      ASSERT_TRUE(test_write_file(boot, "boot"));
      ASSERT_TRUE(program_keys_start(&run, {"-v", "-c", config, "-L", test_core_library_path("test_core.dll"), boot},
                                     {{"TEST_CORE_LOG_CRC", "1"}}, dir.file("core.log")))
         << report();
   }

   // File > Load Content... in the window menu, and path typed into the
   // file dialog.
   bool load_content(const std::string &path)
   {
      if (!program_keys_focus(&run))
         return false;
      POINT client = {0, 0};
      ClientToScreen(run.window, &client);
      std::string file_menu =
         std::to_string((int)client.x + 12) + " " + std::to_string((int)client.y - GetSystemMetrics(SM_CYMENU) / 2);
      // Keys for the popup go to the main window until the popup is shown.
      bool opened =
         test_xdotool("mousemove --sync " + file_menu + " click 1") && wait_until(popup_menu_shown, dialog_ms);
      // The first item of the popup is "Load Core...", the second "Load Content...".
      if (!opened || !test_xdotool("key Down Down Return"))
      {
         run.error = "the window menu's File popup did not open";
         return false;
      }
      HWND dialog = wait_for_dialog(L"Load Content", dialog_ms);
      if (!dialog)
      {
         run.error = "no file dialog appeared";
         return false;
      }
      // Keys typed before the dialog has put the focus into its file name
      // box would be lost.
      HWND name = wait_for_focus(dialog, dialog_ms);
      std::string focus = "search --sync --onlyvisible --name \"^Load Content$\" windowfocus --sync ";
      if (!name || !test_xdotool(focus + "type --delay 20 \"" + path + "\""))
      {
         run.error = "xdotool could not type into the file dialog";
         return false;
      }
      // The keys reach the box a little after xdotool has sent them.
      std::string typed;
      if (!wait_until([&] { return (typed = window_text(name)) == path; }, 10000))
      {
         run.error = "the file dialog's name box holds \"" + typed + "\"";
         return false;
      }
      if (!test_xdotool(focus + "key Return"))
      {
         run.error = "xdotool could not confirm the file dialog";
         return false;
      }
      if (!wait_until([dialog] { return window_gone(dialog); }, dialog_ms))
      {
         run.error = "the file dialog stayed open";
         return false;
      }
      return true;
   }

   // Waits for the core to be handed content with these bytes and to run
   // a frame of it.
   bool wait_runs(const std::string &bytes)
   {
      std::string expected = "content crc " + crc_text(bytes);
      return program_keys_wait_log(&run, [&](const std::string &line) { return line == expected; }) &&
             program_keys_wait_log(&run, [](const std::string &line) { return line.rfind("kelo_run ", 0) == 0; });
   }

   // The program's log, once it has ended.
   std::string program_log()
   {
      const program_run_result &result = program_keys_finish(&run);
      return result.out + result.err;
   }

   std::string loaded_core(const char *name)
   {
      return "Loading dynamic kelora core from: \"" + cores + "\\" + name + "\"";
   }

   std::string report()
   {
      std::istringstream log(test_read_file(run.log));
      std::string line, lines;
      while (std::getline(log, line))
         if (line.rfind("kelo_run ", 0) != 0)
            lines += line + "\n";
      return run.error + "\nprogram's output:\n" + run.result.out + run.result.err + "\ncore log:\n" + lines;
   }

   test_scratch_dir dir;
   std::string cores;
   std::string system;
   program_keys_run run;
};
} // namespace

// One core of the folder supports the file: the content runs with it.
TEST_F(core_info_end_to_end, one_supporting_core_runs_the_content)
{
   make_cores({{"solo.dll", "display_name = \"Solo\"\nsupported_extensions = \"rom\"\n"},
               {"zeta.dll", "display_name = \"Zeta\"\nsupported_extensions = \"bin|nes\"\n"},
               {"plain.dll", nullptr}});
   std::string game = dir.file("game.rom");
   std::string bytes = "a game for the only core that takes rom files";
   ASSERT_TRUE(test_write_file(game, bytes));
   start();
   ASSERT_TRUE(load_content(game)) << report();
   ASSERT_TRUE(wait_runs(bytes)) << report();
   // Starting that content built the list anew: the next file is looked
   // up in the new one.
   std::string next = dir.file("next.rom");
   std::string next_bytes = "the next game for the same core";
   ASSERT_TRUE(test_write_file(next, next_bytes));
   ASSERT_TRUE(load_content(next)) << report();
   EXPECT_TRUE(wait_runs(next_bytes)) << report();
   std::string log = program_log();
   EXPECT_NE(log.find(loaded_core("solo.dll")), std::string::npos) << log;
   EXPECT_NE(log.find("CRC32: 0x" + crc_text(bytes, "%x") + " ."), std::string::npos) << log;
}

// An archive whose member one core takes and which another takes as it
// is: both are offered by display name; the one picked runs the member.
struct pick_case
{
   const char *keys; // typed into the dialog's list box, which has the focus
   const char *runs, *not_loaded;
};

class pick_core_info_end_to_end : public core_info_end_to_end, public ::testing::WithParamInterface<pick_case>
{
};

TEST_P(pick_core_info_end_to_end, two_supporting_cores_are_offered_in_the_pick_core_dialog)
{
   make_cores({{"zeta.dll", "display_name = \"Zeta\"\nsupported_extensions = \"bin|nes\"\n"},
               {"solo.dll", "display_name = \"Solo\"\nsupported_extensions = \"rom\"\n"},
               {"alpha.dll", "display_name = \"alpha\"\nsupported_extensions = \"zip\"\n"},
               {"plain.dll", nullptr}});
   std::string zip = dir.file("games.zip");
   ASSERT_TRUE(CopyFileA(tool_fixture("core-info/bin.zip").c_str(), zip.c_str(), FALSE)) << "tool fixtures missing";
   std::string member = test_read_file(tool_fixture("core-info/a.bin"));
   start();
   ASSERT_TRUE(load_content(zip)) << report();

   HWND pick = wait_for_dialog(L"Pick Core", dialog_ms);
   ASSERT_NE(pick, (HWND)NULL) << "no Pick Core dialog appeared\n" << report();
   HWND list = GetDlgItem(pick, pick_core_list);
   ASSERT_EQ(wait_for_focus(pick, dialog_ms), list) << report();
   std::vector<std::string> offered = list_box_texts(list);
   EXPECT_EQ(offered, (std::vector<std::string>{"alpha", "Zeta"}));
   ASSERT_TRUE(test_xdotool(std::string("search --sync --onlyvisible --name \"^Pick Core$\" windowfocus --sync key ") +
                            GetParam().keys));
   ASSERT_TRUE(wait_until([pick] { return window_gone(pick); }, dialog_ms)) << report();
   EXPECT_TRUE(wait_runs(member)) << report();
   std::string log = program_log();
   EXPECT_NE(log.find(loaded_core(GetParam().runs)), std::string::npos) << log;
   EXPECT_EQ(log.find(loaded_core(GetParam().not_loaded)), std::string::npos) << log;
}

// Home selects the first core, Down the next one, Return is OK; OK
// without a move takes the first row, which the dialog shows selected.
INSTANTIATE_TEST_SUITE_P(keys, pick_core_info_end_to_end,
                         ::testing::Values(pick_case{"Home Down Return", "zeta.dll", "alpha.dll"},
                                           pick_case{"Return", "alpha.dll", "zeta.dll"}));

// A missing required firmware file blocks the load and says which; a
// missing optional one neither blocks nor is reported.
TEST_F(core_info_end_to_end, missing_firmware_blocks_only_when_required)
{
   make_cores({{"needs.dll", "display_name = \"Needs Bios\"\nsupported_extensions = \"md\"\n"
                             "firmware_count = 2\nfirmware0_path = \"bios/required.bin\"\n"
                             "firmware1_path = \"bios/present.bin\"\n"},
               {"optional.dll", "display_name = \"Optional Bios\"\nsupported_extensions = \"gg\"\n"
                                "firmware_count = 1\nfirmware0_path = \"bios/optional.bin\"\n"
                                "firmware0_opt = \"true\"\n"}});
   ASSERT_TRUE(test_write_file(system + "\\bios\\present.bin", "bios"));
   std::string blocked = dir.file("game.md");
   std::string blocked_bytes = "a game that needs a firmware file";
   ASSERT_TRUE(test_write_file(blocked, blocked_bytes));
   std::string loaded = dir.file("game.gg");
   std::string loaded_bytes = "a game that runs without its optional firmware";
   ASSERT_TRUE(test_write_file(loaded, loaded_bytes));
   start();
   ASSERT_TRUE(load_content(blocked)) << report();
   // The second load comes after the first has been refused.
   ASSERT_TRUE(load_content(loaded)) << report();
   EXPECT_TRUE(wait_runs(loaded_bytes)) << report();

   std::string log = program_log();
   EXPECT_NE(log.find("[WARN] Firmware missing: bios/required.bin\n"), std::string::npos) << log;
   EXPECT_NE(log.find("Load content blocked. Reason: One or more firmware files are missing\n"), std::string::npos)
      << log;
   EXPECT_EQ(log.find("Firmware missing: bios/present.bin"), std::string::npos) << log;
   EXPECT_EQ(log.find("Firmware missing: bios/optional.bin"), std::string::npos) << log;
   EXPECT_EQ(log.find(loaded_core("needs.dll")), std::string::npos) << log;
   EXPECT_NE(log.find(loaded_core("optional.dll")), std::string::npos) << log;
   EXPECT_EQ(test_read_file(run.log).find("content crc " + crc_text(blocked_bytes)), std::string::npos);
}
