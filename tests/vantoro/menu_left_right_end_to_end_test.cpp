#include "tests/support/test_support.h"
#include "tests/vantoro/menu_walk.h"
#include "tests/vantoro/program_keys.h"
#include "tests/vantoro/program_keys_fixture.h"

#include <gtest/gtest.h>

#include <string>

// These run under an X server of their own
// (vantoro.menu_left_right_under_a_display): vantoro.exe without content
// and with the kgui menu, settings stepped with the arrow keys, each value
// read from the menu's dump after each press and from the configuration
// saved at exit.
namespace
{
class menu_left_right_end_to_end : public program_keys_runs_fixture
{
protected:
   // One press of key, one step: the row of setting shows value, and
   // still does once the menu has had the time for a second step.
   void step(const std::string &setting, const std::string &key, const std::string &value, std::string *line)
   {
      SCOPED_TRACE(setting + ": " + key + " to " + value);
      ASSERT_TRUE(menu_walk_press(run, key)) << report();
      ASSERT_TRUE(menu_walk_wait_level(
         run, [&](const std::string &l) { return menu_walk_printed_of(l, setting) == value; }, line, 10000))
         << "the press was not taken, or stepped past the value\n"
         << report();
      Sleep(500);
      *line = menu_walk_last_level(run);
      EXPECT_EQ(menu_walk_printed_of(*line, setting), value) << "a second step: " << *line;
   }
};

TEST_F(menu_left_right_end_to_end, each_press_of_right_and_left_steps_a_setting_once_and_the_last_value_is_saved)
{
   ASSERT_TRUE(start_next(program_keys_menu_config("kgui", true) +
                          "kgui_show_start_screen = \"false\"\nblock_sram_overwrite = \"false\"\n"
                          "autosave_interval = \"10\"\n"))
      << report();
   std::string line;
   ASSERT_TRUE(menu_walk_to_saving_setting(run, "block_sram_overwrite", &line)) << report();
   EXPECT_EQ(menu_walk_printed_of(line, "block_sram_overwrite"), "OFF") << line;
   EXPECT_EQ(menu_walk_printed_of(line, "autosave_interval"), "10 seconds") << line;

   // A switch, then a number, whose doubled step would show.
   const struct
   {
      const char *setting, *key, *value;
   } steps[] = {
      {"block_sram_overwrite", "Right", "ON"},      {"block_sram_overwrite", "Left", "OFF"},
      {"block_sram_overwrite", "Right", "ON"},      {"autosave_interval", "Right", "11 seconds"},
      {"autosave_interval", "Right", "12 seconds"}, {"autosave_interval", "Left", "11 seconds"},
   };
   std::string selected;
   for (const auto &s : steps)
   {
      if (selected != s.setting)
      {
         ASSERT_TRUE(menu_walk_to(run, s.setting, &line, false)) << report();
         selected = s.setting;
      }
      ASSERT_NO_FATAL_FAILURE(step(s.setting, s.key, s.value, &line));
   }
   EXPECT_GE(menu_walk_row_of(line, "autosave_interval"), 0) << "the level stays: " << line;

   ASSERT_TRUE(program_keys_send(run, "keydown Escape") && program_keys_wait_exit(run)) << report();
   EXPECT_EQ(program_keys_finish(run).exit_code, 0u) << report();
   std::string saved = test_read_file(config_file);
   EXPECT_NE(saved.find("block_sram_overwrite = \"true\""), std::string::npos) << saved;
   EXPECT_NE(saved.find("autosave_interval = \"11\""), std::string::npos) << saved;
}
} // namespace
