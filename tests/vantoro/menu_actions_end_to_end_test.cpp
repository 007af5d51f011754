#include "tests/support/test_support.h"
#include "tests/vantoro/menu_walk.h"
#include "tests/vantoro/program_keys.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <stdlib.h>
#include <string.h>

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
   ASSERT_TRUE(menu_walk_wait_level(
      run, [](const std::string &l) { return l.find("\"label\":\"main_menu\"") != std::string::npos; }, &line))
      << report();
   ASSERT_TRUE(quit()) << report();
   EXPECT_EQ(program_keys_finish(run).exit_code, 0u) << report();
   std::string untouched = test_read_file(config_file);
   ASSERT_NE(untouched.find("block_sram_overwrite = \"true\""), std::string::npos) << untouched;

   // The second run walks to the setting, resets it with start, backs out
   // to the main menu and quits.
   ASSERT_TRUE(start()) << report();
   ASSERT_TRUE(menu_walk_wait_level(
      run,
      [](const std::string &l) {
         return l.find("\"depth\":1,") != std::string::npos && menu_walk_row_of(l, "settings") >= 0;
      },
      &line))
      << report();
   ASSERT_TRUE(menu_walk_to(run, "settings", &line)) << report();
   ASSERT_TRUE(menu_walk_shows(
      run, [](const std::string &l) { return menu_walk_row_of(l, "saving_settings") >= 0; }, &line))
      << report();
   ASSERT_TRUE(menu_walk_to(run, "saving_settings", &line)) << report();
   ASSERT_TRUE(menu_walk_shows(
      run, [](const std::string &l) { return menu_walk_row_of(l, "block_sram_overwrite") >= 0; }, &line))
      << report();
   EXPECT_EQ(menu_walk_printed_of(line, "block_sram_overwrite"), "ON") << line;
   ASSERT_TRUE(menu_walk_to(run, "block_sram_overwrite", &line, false)) << report();

   ASSERT_TRUE(menu_walk_press_until(
      run, "space", [](const std::string &l) { return menu_walk_printed_of(l, "block_sram_overwrite") == "OFF"; },
      &line))
      << report();

   for (size_t depth = menu_walk_number_of(line, "depth"); depth > 1; depth--)
   {
      size_t up = depth - 1;
      ASSERT_TRUE(menu_walk_press_until(
         run, "BackSpace", [&](const std::string &l) { return menu_walk_number_of(l, "depth") == up; }, &line))
         << report();
   }
   EXPECT_NE(line.find("\"label\":\"main_menu\""), std::string::npos) << line;
   EXPECT_GE(menu_walk_row_of(line, "settings"), 0) << "the main menu's rows are shown again: " << line;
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
