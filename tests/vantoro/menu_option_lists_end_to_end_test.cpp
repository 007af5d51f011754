#include "tests/support/test_support.h"
#include "tests/vantoro/menu_walk.h"
#include "tests/vantoro/program_keys.h"
#include "tests/vantoro/program_keys_fixture.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

// Under an X server of its own (vantoro.option_lists_under_a_display):
// vantoro.exe with the kgui menu walked with keys into the value lists of
// settings, read back through the menu's dump.
namespace
{
class menu_option_lists_end_to_end : public program_keys_fixture
{
protected:
   bool start(const std::string &extra)
   {
      std::string config = program_keys_menu_config("kgui", false);
      config += "kgui_show_start_screen = \"false\"\n" + extra;
      return test_write_file(config_file, config) &&
             program_keys_start_without_content(&run, {"-c", config_file}, {}, dir.file("menu.jsonl"));
   }

   bool quit(void)
   {
      return program_keys_send(&run, "keydown Escape") && program_keys_wait_exit(&run);
   }

   std::string config_file = dir.file("menu.cfg");
};

// The shown texts of a level's rows, and the ones that are ticked.
void rows_of(const std::string &line, std::vector<std::string> *paths, std::vector<std::string> *ticked)
{
   std::regex row("\"path\":\"([^\"]*)\",\"label\":\"[^\"]*\",.*?\"checked\":(true|false)");
   std::string rows = line.substr(line.find("\"rows\":["));
   for (auto it = std::sregex_iterator(rows.begin(), rows.end(), row); it != std::sregex_iterator(); ++it)
   {
      paths->push_back((*it)[1].str());
      if ((*it)[2].str() == "true")
         ticked->push_back((*it)[1].str());
   }
}

TEST_F(menu_option_lists_end_to_end, the_log_level_drop_down_ticks_the_configured_level)
{
   ASSERT_TRUE(start("menu_show_advanced_settings = \"true\"\nkelora_log_level = \"2\"\n")) << report();
   std::string line;
   ASSERT_TRUE(menu_walk_wait_level(
      &run,
      [](const std::string &l) {
         return l.find("\"depth\":1,") != std::string::npos && menu_walk_row_of(l, "settings") >= 0;
      },
      &line))
      << report();
   ASSERT_TRUE(menu_walk_to(&run, "settings", &line)) << report();
   ASSERT_TRUE(menu_walk_shows(
      &run, [](const std::string &l) { return menu_walk_row_of(l, "logging_settings") >= 0; }, &line))
      << report();
   ASSERT_TRUE(menu_walk_to(&run, "logging_settings", &line)) << report();
   ASSERT_TRUE(menu_walk_shows(
      &run, [](const std::string &l) { return menu_walk_row_of(l, "kelora_log_level") >= 0; }, &line))
      << report();
   ASSERT_TRUE(menu_walk_to(&run, "kelora_log_level", &line)) << report();
   ASSERT_TRUE(menu_walk_shows(
      &run, [](const std::string &l) { return l.find("\"path\":\"3 (Error)\"") != std::string::npos; }, &line))
      << report();
   std::vector<std::string> paths, ticked;
   rows_of(line, &paths, &ticked);
   EXPECT_EQ(paths, (std::vector<std::string>{"0 (Debug)", "1 (Info)", "2 (Warning)", "3 (Error)"})) << line;
   EXPECT_EQ(ticked, (std::vector<std::string>{"2 (Warning)"})) << line;
   ASSERT_TRUE(quit()) << report();
   EXPECT_EQ(program_keys_finish(&run).exit_code, 0u) << report();
}
} // namespace
