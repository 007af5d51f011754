#include "tests/support/test_support.h"
#include "tests/vantoro/program_keys.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

// These run under an X server of their own
// (vantoro.menu_actions_under_a_display): vantoro.exe without content and
// with the kgui menu, walked with the keyboard as a user walks it, its
// menu followed through the menu's dump.
namespace
{
std::vector<std::string> lines_of(const std::string &text)
{
   std::vector<std::string> lines;
   std::istringstream in(text);
   for (std::string line; std::getline(in, line);)
      lines.push_back(line);
   return lines;
}

class menu_actions_end_to_end : public ::testing::Test
{
protected:
   void SetUp() override
   {
      if (const char *why = program_keys_unavailable())
         GTEST_SKIP() << why;
      config_file = dir.file("menu.cfg");
   }

   void TearDown() override
   {
      for (program_keys_run &each : runs)
         if (each.thread.joinable())
            program_keys_finish(&each);
   }

   // The start file: the key runs' configuration with kgui, saved at exit,
   // and a setting a few levels down off its default.
   static std::string start_file(void)
   {
      std::string config = program_keys_config();
      config.replace(config.find("menu_driver = \"null\""), strlen("menu_driver = \"null\""), "menu_driver = \"kgui\"");
      config.replace(config.find("config_save_on_exit = \"false\""), strlen("config_save_on_exit = \"false\""),
                     "config_save_on_exit = \"true\"");
      return config + "kgui_show_start_screen = \"false\"\nblock_sram_overwrite = \"true\"\n";
   }

   // Starts the next of the two runs.
   bool start(void)
   {
      run = run ? run + 1 : &runs[0];
      return test_write_file(config_file, start_file()) &&
             program_keys_start_without_content(run, {"-c", config_file}, {},
                                                dir.file("menu" + std::to_string(run - runs) + ".jsonl"));
   }

   std::string report()
   {
      return run->error + "\nprogram's standard error:\n" + run->result.err + "\nmenu dump:\n" +
             test_read_file(run->dump);
   }

   static bool is_level(const std::string &line)
   {
      return line.rfind("{\"event\":\"level\",", 0) == 0;
   }

   static size_t number_of(const std::string &line, const std::string &key)
   {
      size_t at = line.find("\"" + key + "\":");
      return at == std::string::npos ? (size_t)-1 : strtoull(line.c_str() + at + key.size() + 3, NULL, 10);
   }

   // The row of the level line whose label is label, -1 when none is.
   static long row_of(const std::string &line, const std::string &label)
   {
      size_t rows = line.find("\"rows\":[");
      size_t at = line.find("\"label\":\"" + label + "\"", rows);
      if (rows == std::string::npos || at == std::string::npos)
         return -1;
      long row = -1;
      for (size_t i = line.find("{\"type\":", rows); i != std::string::npos && i < at;
           i = line.find("{\"type\":", i + 1))
         row++;
      return row;
   }

   // The printed value of the row labelled label.
   static std::string printed_of(const std::string &line, const std::string &label)
   {
      size_t at = line.find("\"label\":\"" + label + "\"", line.find("\"rows\":["));
      size_t printed = line.find("\"printed\":\"", at);
      if (at == std::string::npos || printed == std::string::npos)
         return "(none)";
      printed += strlen("\"printed\":\"");
      return line.substr(printed, line.find('"', printed) - printed);
   }

   // Waits for a level line that answers check.
   bool wait_level(const std::function<bool(const std::string &)> &check, std::string *line, DWORD ms = 60000)
   {
      return program_keys_wait_dump(
         run, [&](const std::string &l) { return is_level(l) && check(l); }, ms, line);
   }

   // The level in line, or a later one, answers check; line receives it.
   bool shows(const std::function<bool(const std::string &)> &check, std::string *line)
   {
      return check(*line) || wait_level(check, line);
   }

   // One short press of key (a held key would repeat after 200 ms), down
   // long enough for a few of the menu's passes to see it.
   bool press(const std::string &key)
   {
      return program_keys_send(run, "keydown " + key + " sleep 0.08 keyup " + key);
   }

   // Presses key until the menu shows a level that answers check: a press
   // that no pass saw (a loaded machine) is made again.
   bool press_until(const std::string &key, const std::function<bool(const std::string &)> &check, std::string *line)
   {
      for (int presses = 0; presses < 5; presses++)
      {
         if (!press(key))
            return false;
         if (wait_level(check, line, 3000))
            return true;
      }
      run->error = "the menu did not take " + key;
      return false;
   }

   // The last level line the dump holds, once the menu has had the time
   // to take a key's repeats.
   std::string settled_level(void)
   {
      Sleep(400);
      std::string last;
      for (const std::string &line : lines_of(test_read_file(run->dump)))
         if (is_level(line))
            last = line;
      return last;
   }

   // From the level shown in line, moves the selection with Down and Up to
   // the row labelled label and enters it with Return (or, with enter
   // false, stays on it); line receives the level then shown. A key held
   // a little long under load may move twice: the walk goes on from where
   // the selection came to rest.
   bool walk_to(const std::string &label, std::string *line, bool enter = true)
   {
      long row = row_of(*line, label);
      size_t depth = number_of(*line, "depth");
      if (row < 0)
      {
         run->error = "no row " + label + " in " + *line;
         return false;
      }
      size_t selection = number_of(*line, "selection");
      for (int presses = 0; selection != (size_t)row; presses++)
      {
         bool down = selection < (size_t)row;
         if (presses == 64 || !press(down ? "Down" : "Up"))
            return false;
         *line = settled_level();
         selection = number_of(*line, "selection");
      }
      if (!enter)
         return true;
      return press_until(
         "Return", [&](const std::string &l) { return number_of(l, "depth") == depth + 1; }, line);
   }

   // Escape ends the program, which saves its configuration.
   bool quit(void)
   {
      return program_keys_send(run, "keydown Escape") && program_keys_wait_exit(run);
   }

   test_scratch_dir dir;
   std::string config_file;
   program_keys_run runs[2];
   program_keys_run *run = nullptr;
};

TEST_F(menu_actions_end_to_end, start_puts_a_setting_back_to_its_default_and_back_leaves_it_saved)
{
   // A run that only quits saves the start file's values.
   ASSERT_TRUE(start()) << report();
   std::string line;
   ASSERT_TRUE(
      wait_level([](const std::string &l) { return l.find("\"label\":\"main_menu\"") != std::string::npos; }, &line))
      << report();
   ASSERT_TRUE(quit()) << report();
   EXPECT_EQ(program_keys_finish(run).exit_code, 0u) << report();
   std::string untouched = test_read_file(config_file);
   ASSERT_NE(untouched.find("block_sram_overwrite = \"true\""), std::string::npos) << untouched;

   // The second run walks to the setting, resets it with start, backs out
   // to the main menu and quits.
   ASSERT_TRUE(start()) << report();
   ASSERT_TRUE(wait_level(
      [](const std::string &l) { return l.find("\"depth\":1,") != std::string::npos && row_of(l, "settings") >= 0; },
      &line))
      << report();
   ASSERT_TRUE(walk_to("settings", &line)) << report();
   ASSERT_TRUE(shows([](const std::string &l) { return row_of(l, "saving_settings") >= 0; }, &line)) << report();
   ASSERT_TRUE(walk_to("saving_settings", &line)) << report();
   ASSERT_TRUE(shows([](const std::string &l) { return row_of(l, "block_sram_overwrite") >= 0; }, &line)) << report();
   EXPECT_EQ(printed_of(line, "block_sram_overwrite"), "ON") << line;
   ASSERT_TRUE(walk_to("block_sram_overwrite", &line, false)) << report();

   ASSERT_TRUE(press_until(
      "space", [](const std::string &l) { return printed_of(l, "block_sram_overwrite") == "OFF"; }, &line))
      << report();

   for (size_t depth = number_of(line, "depth"); depth > 1; depth--)
   {
      size_t up = depth - 1;
      ASSERT_TRUE(press_until(
         "BackSpace", [&](const std::string &l) { return number_of(l, "depth") == up; }, &line))
         << report();
   }
   EXPECT_NE(line.find("\"label\":\"main_menu\""), std::string::npos) << line;
   EXPECT_GE(row_of(line, "settings"), 0) << "the main menu's rows are shown again: " << line;
   ASSERT_TRUE(quit()) << report();
   EXPECT_EQ(program_keys_finish(run).exit_code, 0u) << report();

   // The two saved files differ in that key alone, now at its default.
   std::vector<std::string> before = lines_of(untouched), after = lines_of(test_read_file(config_file));
   ASSERT_EQ(before.size(), after.size());
   std::vector<std::string> changed;
   for (size_t i = 0; i < before.size(); i++)
      if (before[i] != after[i])
         changed.push_back(before[i] + " -> " + after[i]);
   EXPECT_EQ(changed, std::vector<std::string>{"block_sram_overwrite = \"true\" -> block_sram_overwrite = \"false\""});
}
} // namespace
