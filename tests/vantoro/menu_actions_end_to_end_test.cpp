#include "tests/support/test_support.h"
#include "tests/vantoro/menu_walk.h"
#include "tests/vantoro/program_keys.h"
#include "tests/vantoro/program_keys_fixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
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

// The lines of two saved files that differ, "before -> after" each; empty
// with a note in the first when the files have different lengths.
std::vector<std::string> changed_lines(const std::string &before_text, const std::string &after_text)
{
   std::vector<std::string> before = lines_of(before_text), after = lines_of(after_text);
   if (before.size() != after.size())
      return {"line counts differ: " + std::to_string(before.size()) + " and " + std::to_string(after.size())};
   std::vector<std::string> changed;
   for (size_t i = 0; i < before.size(); i++)
      if (before[i] != after[i])
         changed.push_back(before[i] + " -> " + after[i]);
   return changed;
}

class menu_actions_end_to_end : public program_keys_runs_fixture
{
protected:
   // The start file: the key runs' configuration with kgui, saved at exit,
   // and a setting a few levels down off its default.
   static std::string start_file(void)
   {
      return program_keys_menu_config("kgui", true) +
             "kgui_show_start_screen = \"false\"\nblock_sram_overwrite = \"true\"\n";
   }

   // Starts the next of the two runs.
   bool start(void)
   {
      return start_next(start_file());
   }

   // Escape ends the program, which saves its configuration.
   bool quit(void)
   {
      return program_keys_send(run, "keydown Escape") && program_keys_wait_exit(run);
   }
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
   ASSERT_TRUE(menu_walk_to_saving_setting(run, "block_sram_overwrite", &line)) << report();
   EXPECT_EQ(menu_walk_printed_of(line, "block_sram_overwrite"), "ON") << line;
   ASSERT_TRUE(menu_walk_to(run, "block_sram_overwrite", &line, false)) << report();

   ASSERT_TRUE(menu_walk_press_until(
      run, "space", [](const std::string &l) { return menu_walk_printed_of(l, "block_sram_overwrite") == "OFF"; },
      &line))
      << report();

   ASSERT_TRUE(menu_walk_back_to_main_menu(run, &line)) << report();
   EXPECT_NE(line.find("\"label\":\"main_menu\""), std::string::npos) << line;
   EXPECT_GE(menu_walk_row_of(line, "settings"), 0) << "the main menu's rows are shown again: " << line;
   ASSERT_TRUE(quit()) << report();
   EXPECT_EQ(program_keys_finish(run).exit_code, 0u) << report();

   // The two saved files differ in that key alone, now at its default.
   EXPECT_EQ(changed_lines(untouched, test_read_file(config_file)),
             std::vector<std::string>{"block_sram_overwrite = \"true\" -> block_sram_overwrite = \"false\""});
}
// One press of key, waited for until the dump's level answers check.
bool press_until_shown(program_keys_run *run, const std::string &key,
                       const std::function<bool(const std::string &)> &check, std::string *line)
{
   return menu_walk_press(run, key) && menu_walk_wait_level(run, check, line, 20000);
}

TEST_F(menu_actions_end_to_end, left_steps_a_level_down_and_a_drop_down_choice_is_saved)
{
   const std::string start_file = program_keys_menu_config("kgui", true) +
                                  "kgui_show_start_screen = \"false\"\nmenu_show_advanced_settings = \"true\"\n"
                                  "kelora_log_level = \"3\"\nautosave_interval = \"0\"\n";
   ASSERT_TRUE(start_next(start_file)) << report();
   std::string line;
   ASSERT_TRUE(menu_walk_wait_level(
      run, [](const std::string &l) { return l.find("\"label\":\"main_menu\"") != std::string::npos; }, &line))
      << report();
   ASSERT_TRUE(quit()) << report();
   EXPECT_EQ(program_keys_finish(run).exit_code, 0u) << report();
   std::string untouched = test_read_file(config_file);

   ASSERT_TRUE(start_next(start_file)) << report();
   ASSERT_TRUE(menu_walk_wait_level(
      run,
      [](const std::string &l) {
         return l.find("\"depth\":1,") != std::string::npos && menu_walk_row_of(l, "settings") >= 0;
      },
      &line))
      << report();
   ASSERT_TRUE(menu_walk_into(run, "settings", &line)) << report();
   ASSERT_TRUE(menu_walk_into(run, "logging_settings", &line)) << report();
   ASSERT_TRUE(menu_walk_into(run, "kelora_log_level", &line, false)) << report();
   EXPECT_EQ(menu_walk_printed_of(line, "kelora_log_level"), "3 (Error)") << line;
   for (const char *value : {"2 (Warning)", "1 (Info)"})
      ASSERT_TRUE(press_until_shown(
         run, "Left", [&](const std::string &l) { return menu_walk_printed_of(l, "kelora_log_level") == value; },
         &line))
         << value << "\n"
         << report();

   // Back to the main menu, then into the saving settings.
   ASSERT_TRUE(menu_walk_back_to_main_menu(run, &line)) << report();
   ASSERT_TRUE(menu_walk_into(run, "settings", &line)) << report();
   ASSERT_TRUE(menu_walk_into(run, "saving_settings", &line)) << report();
   ASSERT_TRUE(menu_walk_into(run, "autosave_interval", &line, false)) << report();
   size_t depth = menu_walk_number_of(line, "depth");
   ASSERT_TRUE(menu_walk_to(run, "autosave_interval", &line)) << report();
   ASSERT_TRUE(menu_walk_shows(
      run, [](const std::string &l) { return l.find("\"path\":\"2 seconds\"") != std::string::npos; }, &line))
      << report();
   EXPECT_EQ(menu_walk_number_of(line, "depth"), depth + 1) << line;
   // The drop-down opens on the current value, ticked.
   std::string rows = line.substr(line.find("\"rows\":[{"));
   std::string first_row = rows.substr(0, rows.find('}'));
   EXPECT_NE(first_row.find("\"path\":\"OFF\""), std::string::npos) << line;
   EXPECT_NE(first_row.find("\"checked\":true"), std::string::npos) << line;
   EXPECT_EQ(rows.find("\"checked\":true"), rows.rfind("\"checked\":true")) << "one row ticked: " << line;
   for (size_t selection : {1u, 2u})
      ASSERT_TRUE(press_until_shown(
         run, "Down", [&](const std::string &l) { return menu_walk_number_of(l, "selection") == selection; }, &line))
         << report();
   ASSERT_TRUE(press_until_shown(
      run, "Return",
      [&](const std::string &l) {
         return menu_walk_number_of(l, "depth") == depth && menu_walk_printed_of(l, "autosave_interval") == "2 seconds";
      },
      &line))
      << report();
   ASSERT_TRUE(quit()) << report();
   EXPECT_EQ(program_keys_finish(run).exit_code, 0u) << report();

   std::vector<std::string> changed = changed_lines(untouched, test_read_file(config_file));
   std::sort(changed.begin(), changed.end());
   EXPECT_EQ(changed, (std::vector<std::string>{"autosave_interval = \"0\" -> autosave_interval = \"2\"",
                                                "kelora_log_level = \"3\" -> kelora_log_level = \"1\""}));
}
} // namespace
