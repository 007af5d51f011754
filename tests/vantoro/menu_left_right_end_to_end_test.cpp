#include "tests/support/test_support.h"
#include "tests/vantoro/menu_walk.h"
#include "tests/vantoro/program_keys.h"
#include "tests/vantoro/program_keys_fixture.h"

#include <gtest/gtest.h>

#include <string>

// These run under an X server of their own
// (vantoro.menu_left_right_under_a_display): vantoro.exe without content
// and with the kgui menu, a setting stepped with the arrow keys, its value
// read from the menu's dump and from the configuration saved at exit.
namespace
{
class menu_left_right_end_to_end : public program_keys_runs_fixture
{
};

TEST_F(menu_left_right_end_to_end, right_and_left_step_a_setting_and_the_last_value_is_saved)
{
   ASSERT_TRUE(start_next(program_keys_menu_config("kgui", true) +
                          "kgui_show_start_screen = \"false\"\nblock_sram_overwrite = \"false\"\n"))
      << report();
   std::string line;
   ASSERT_TRUE(menu_walk_to_saving_setting(run, "block_sram_overwrite", &line)) << report();
   EXPECT_EQ(menu_walk_printed_of(line, "block_sram_overwrite"), "OFF") << line;
   ASSERT_TRUE(menu_walk_to(run, "block_sram_overwrite", &line, false)) << report();

   const struct
   {
      const char *key, *value;
   } steps[] = {{"Right", "ON"}, {"Left", "OFF"}, {"Right", "ON"}};
   for (const auto &step : steps)
   {
      std::string key = step.key, value = step.value;
      ASSERT_TRUE(menu_walk_press_until(
         run, key, [&](const std::string &l) { return menu_walk_printed_of(l, "block_sram_overwrite") == value; },
         &line))
         << key << " to " << value << ": " << report();
   }
   EXPECT_GE(menu_walk_row_of(line, "block_sram_overwrite"), 0) << "the level stays: " << line;

   ASSERT_TRUE(program_keys_send(run, "keydown Escape") && program_keys_wait_exit(run)) << report();
   EXPECT_EQ(program_keys_finish(run).exit_code, 0u) << report();
   std::string saved = test_read_file(config_file);
   EXPECT_NE(saved.find("block_sram_overwrite = \"true\""), std::string::npos) << saved;
}
} // namespace
