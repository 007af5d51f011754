#include "tests/support/test_support.h"
#include "tests/vantoro/program_keys.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

// These run under an X server of their own (vantoro.keys_under_a_display):
// keys sent with xdotool to the running program's main window travel
// through Wine, Raw Input and the input front into the test core, which
// logs user 1's pad mask whenever it changes. Each runs on the d3d11 and
// d3d10 drivers, with the video driver on the main thread and behind the
// threaded wrapper, where the window and its messages are the video
// thread's.
namespace
{
struct keys_video
{
   const char *driver;
   bool threaded;
};

class keys_end_to_end : public ::testing::TestWithParam<keys_video>
{
protected:
   void SetUp() override
   {
      if (const char *why = program_keys_unavailable())
         GTEST_SKIP() << why;
      std::string config = dir.file("keys.cfg");
      std::string text = program_keys_config();
      text.replace(text.find("\"d3d11\""), 7, std::string("\"") + GetParam().driver + "\"");
      ASSERT_TRUE(test_write_file(config, text + (GetParam().threaded ? "video_threaded = \"true\"\n" : "")));
      std::string content = dir.file("game.bin");
      ASSERT_TRUE(test_write_file(content, "content"));
      run.menu_bar = !GetParam().threaded;
      ASSERT_TRUE(program_keys_start(&run, {"-c", config, "-L", test_core_library_path("test_core.dll"), content},
                                     {{"TEST_CORE_LOG_INPUT", "1"}}, dir.file("core.log")))
         << report();
   }

   void TearDown() override
   {
      if (other)
         DestroyWindow(other);
      if (!run.thread.joinable())
         return;
      const program_run_result &result = program_keys_finish(&run);
      EXPECT_EQ(result.exit_code, 0u) << report();
   }

   // Waits for the core to log a pad mask that answers match.
   bool wait_mask(const std::function<bool(unsigned)> &match)
   {
      return program_keys_wait_log(&run, [&](const std::string &line) {
         unsigned mask = 0;
         return program_keys_input_mask(line, &mask) && match(mask);
      });
   }

   bool wait_exact(unsigned expected)
   {
      return wait_mask([expected](unsigned mask) { return mask == expected; });
   }

   // What went wrong, the program's errors and the core's log without its
   // line for every frame.
   std::string report()
   {
      std::istringstream log(test_read_file(run.log));
      std::string line, lines;
      unsigned frames = 0;
      while (std::getline(log, line))
         if (line.rfind("kelo_run ", 0) == 0)
            frames++;
         else
            lines += line + "\n";
      return run.error + "\nprogram's standard error:\n" + run.result.err + "\ncore log (" + std::to_string(frames) +
             " frames run):\n" + lines;
   }

   test_scratch_dir dir;
   program_keys_run run;
   HWND other = NULL; // a window of the test's own
};
} // namespace

// User 1's default keys, one at a time: held, the core reads that button
// alone; released, nothing.
TEST_P(keys_end_to_end, each_default_key_reads_as_its_bound_button)
{
   const struct
   {
      const char *key;
      unsigned id;
   } cases[] = {
      {"z", 0},    {"a", 1},     {"Shift_R", 2}, {"Return", 3}, {"Up", 4}, {"Down", 5},
      {"Left", 6}, {"Right", 7}, {"x", 8},       {"s", 9},      {"q", 10}, {"w", 11},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.key);
      ASSERT_TRUE(program_keys_send(&run, std::string("keydown ") + c.key)) << report();
      ASSERT_TRUE(wait_exact(1u << c.id)) << report();
      ASSERT_TRUE(program_keys_send(&run, std::string("keyup ") + c.key)) << report();
      ASSERT_TRUE(wait_exact(0)) << report();
   }
}

TEST_P(keys_end_to_end, two_keys_held_together_read_as_both_buttons)
{
   ASSERT_TRUE(program_keys_send(&run, "keydown z")) << report();
   ASSERT_TRUE(wait_exact(0x1)) << report();
   ASSERT_TRUE(program_keys_send(&run, "keydown x")) << report();
   ASSERT_TRUE(wait_exact(0x101)) << report();
   // Letting go of one leaves the other held.
   ASSERT_TRUE(program_keys_send(&run, "keyup z")) << report();
   ASSERT_TRUE(wait_exact(0x100)) << report();
   ASSERT_TRUE(program_keys_send(&run, "keyup x")) << report();
   ASSERT_TRUE(wait_exact(0)) << report();
}

// With Alt down, Windows reports the release as a system key-up; the core
// must still see the button let go.
TEST_P(keys_end_to_end, a_key_released_while_alt_is_held_is_released)
{
   ASSERT_TRUE(program_keys_send(&run, "keydown x")) << report();
   ASSERT_TRUE(wait_exact(0x100)) << report();
   ASSERT_TRUE(program_keys_send(&run, "keydown Alt_L keyup x")) << report();
   ASSERT_TRUE(wait_exact(0)) << report();
   ASSERT_TRUE(program_keys_send(&run, "keyup Alt_L")) << report();
}

// Another window takes the foreground (as another program's would); once
// the main window has it back, keys reach the core again.
TEST_P(keys_end_to_end, keys_reach_the_core_again_once_the_window_is_focused_again)
{
   other = CreateWindowExA(0, "STATIC", "keys-other-window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 200, NULL,
                           NULL, GetModuleHandleA(NULL), NULL);
   ASSERT_NE(other, (HWND)NULL);
   SetForegroundWindow(other);
   ASSERT_TRUE(test_xdotool("search --sync --name keys-other-window windowfocus --sync"));
   ASSERT_EQ(GetForegroundWindow(), other);

   ASSERT_TRUE(program_keys_send(&run, "keydown x")) << report();
   ASSERT_TRUE(wait_exact(0x100)) << report();
   ASSERT_TRUE(program_keys_send(&run, "keyup x")) << report();
   ASSERT_TRUE(wait_exact(0)) << report();
}

// A key let go while another program is in front sends the program no
// release: it must not stay held once the window has the focus back.
TEST_P(keys_end_to_end, a_key_released_behind_another_window_is_not_held)
{
   ASSERT_TRUE(program_keys_send(&run, "keydown z")) << report();
   ASSERT_TRUE(wait_exact(0x1)) << report();
   other = CreateWindowExA(0, "STATIC", "keys-other-window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 200, NULL,
                           NULL, GetModuleHandleA(NULL), NULL);
   ASSERT_NE(other, (HWND)NULL);
   SetForegroundWindow(other);
   ASSERT_TRUE(test_xdotool("search --sync --name keys-other-window windowfocus --sync"));
   ASSERT_TRUE(test_xdotool("keyup z"));
   run.held.clear();
   ASSERT_TRUE(program_keys_focus(&run)) << report();
   ASSERT_TRUE(wait_exact(0)) << report();
}

INSTANTIATE_TEST_SUITE_P(video, keys_end_to_end,
                         ::testing::Values(keys_video{"d3d11", false}, keys_video{"d3d11", true},
                                           keys_video{"d3d10", false}, keys_video{"d3d10", true}),
                         [](const ::testing::TestParamInfo<keys_video> &info) {
                            return std::string(info.param.driver) +
                                   (info.param.threaded ? "_threaded" : "_main_thread");
                         });

// The program started without content, with each menu driver (xmb over
// the theme the build drew): the menu shows at once and takes the keys;
// its dump tells what it did.
namespace
{
class menu_keys_end_to_end : public ::testing::TestWithParam<const char *>
{
protected:
   void SetUp() override
   {
      if (const char *why = program_keys_unavailable())
         GTEST_SKIP() << why;
      std::string text = program_keys_menu_config(GetParam());
      text += "assets_directory = \"" + std::string(VANTORO_TEST_BINARY_DIR) + "/assets\"\n";
      std::string config = dir.file("keys.cfg");
      ASSERT_TRUE(test_write_file(config, text));
      // Verbose: the log tells when the video driver starts again.
      ASSERT_TRUE(program_keys_start_without_content(&run, {"-c", config, "-v"}, {}, dir.file("menu.jsonl")))
         << report();
   }

   void TearDown() override
   {
      if (run.thread.joinable())
         program_keys_finish(&run);
   }

   std::string report()
   {
      return program_keys_report(&run);
   }

   // Down is a menu action; Escape ends the run, with 0.
   void down_then_escape(void)
   {
      ASSERT_TRUE(program_keys_send(&run, "keydown Down")) << report();
      ASSERT_TRUE(program_keys_wait_dump(&run, [](const std::string &line) {
         return line.rfind("{\"event\":\"action\",\"action\":2,", 0) == 0;
      })) << report();
      ASSERT_TRUE(program_keys_send(&run, "keyup Down")) << report();
      // Held until the program has seen it: a tap may fall between two polls.
      ASSERT_TRUE(program_keys_send(&run, "keydown Escape")) << report();
      ASSERT_TRUE(program_keys_wait_exit(&run)) << report();
      EXPECT_EQ(program_keys_finish(&run).exit_code, 0u) << report();
   }

   test_scratch_dir dir;
   program_keys_run run;
};

TEST_P(menu_keys_end_to_end, a_key_is_a_menu_action_and_escape_ends_the_run)
{
   // xmb's first level is the main menu that list 7 built; the null
   // driver makes no lists.
   if (std::string(GetParam()) == "xmb")
   {
      EXPECT_TRUE(program_keys_wait_dump(&run, [](const std::string &line) {
         return line.rfind("{\"event\":\"level\",\"depth\":1,\"label\":\"main_menu\"", 0) == 0;
      })) << report();
   }
   ASSERT_NO_FATAL_FAILURE(down_then_escape());
   EXPECT_TRUE(program_keys_wait_dump(&run, [](const std::string &line) { return line == "{\"event\":\"hidden\"}"; }))
      << report();
   EXPECT_EQ(run.result.err.find("Asset missing"), std::string::npos) << report();
}

// The settings records in the dump's settings lines: one text a record,
// its type and name.
std::vector<std::vector<std::string>> settings_records(const std::string &dump)
{
   static const std::regex record("\\{\"type\":(\\d+),\"group\":(?:null|\"(?:[^\"\\\\]|\\\\.)*\"),\"subgroup\":"
                                  "(?:null|\"(?:[^\"\\\\]|\\\\.)*\"),\"name\":(null|\"(?:[^\"\\\\]|\\\\.)*\")");
   std::vector<std::vector<std::string>> lists;
   std::istringstream lines(dump);
   std::string line;
   while (std::getline(lines, line))
   {
      if (line.rfind("{\"event\":\"settings\",", 0) != 0)
         continue;
      std::vector<std::string> records;
      for (std::sregex_iterator it(line.begin(), line.end(), record), end; it != end; ++it)
         records.push_back((*it)[1].str() + " " + (*it)[2].str());
      lists.push_back(records);
   }
   return lists;
}

TEST_P(menu_keys_end_to_end, the_settings_list_is_built_at_the_start_and_kept_through_a_fullscreen_toggle)
{
   // Written as the menu started: the group frames in order, the
   // terminator last. The start gave the cheat manager its empty list, so
   // the two groups of the cheat list stand before the cheat settings.
   std::vector<std::vector<std::string>> lists = settings_records(test_read_file(run.dump));
   ASSERT_EQ(lists.size(), 1u) << report();
   std::vector<std::string> groups;
   for (const std::string &r : lists[0])
      if (r.rfind("13 ", 0) == 0)
         groups.push_back(r.substr(3));
   ASSERT_EQ(groups.size(), 37u) << report();
   EXPECT_EQ(groups.front(), "\"main_menu\"");
   EXPECT_EQ(groups[1], "\"Drivers\"");
   EXPECT_EQ(groups[6], "\"Rewind\"");
   EXPECT_EQ(groups[7], "\"Cheat Details\"");
   EXPECT_EQ(groups[8], "\"Start or Continue Cheat Search\"");
   EXPECT_EQ(groups[9], "\"Cheat Settings\"");
   EXPECT_EQ(groups.back(), "\"MIDI\"");
   EXPECT_EQ(lists[0].back(), "0 null");

   // The fullscreen hotkey restarts every driver, the window with them
   // (the keys then follow the new one).
   HWND before = run.window;
   ASSERT_TRUE(program_keys_send(&run, "keydown f")) << report();
   const ULONGLONG deadline = GetTickCount64() + 60000;
   while (!run.finished && IsWindow(before) && GetTickCount64() < deadline)
      Sleep(50);
   ASSERT_FALSE(IsWindow(before)) << "the window of the first start is still there\n" << report();
   // Held on through the new drivers' first polls and the keyboard's
   // repeats: a held key acts once.
   ASSERT_TRUE(program_keys_focus(&run)) << report();
   Sleep(1500);
   ASSERT_TRUE(program_keys_send(&run, "keyup f")) << report();

   // The menu still shows and takes the keys; Escape ends the run.
   ASSERT_NO_FATAL_FAILURE(down_then_escape());
   const std::string &err = run.result.err;
   size_t fullscreen = err.find("[Video]: Video @ fullscreen");
   EXPECT_NE(fullscreen, std::string::npos) << report();
   EXPECT_EQ(err.rfind("[Video]: Video @ "), fullscreen) << "the window went back\n" << report();

   // Hidden only when the run ended; any list built again is the same list.
   std::string dump = test_read_file(run.dump);
   size_t hidden = dump.find("{\"event\":\"hidden\"}");
   EXPECT_NE(hidden, std::string::npos);
   EXPECT_GT(hidden, dump.rfind("{\"event\":\"action\",")) << report();
   for (const std::vector<std::string> &list : settings_records(dump))
      EXPECT_EQ(list, lists[0]);
}

INSTANTIATE_TEST_SUITE_P(drivers, menu_keys_end_to_end, ::testing::Values("null", "xmb"));
} // namespace
