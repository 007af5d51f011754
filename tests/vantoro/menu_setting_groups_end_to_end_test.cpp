#include "tests/support/test_support.h"
#include "tests/vantoro/menu_walk.h"
#include "tests/vantoro/program_keys.h"
#include "tests/vantoro/program_keys_fixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <stdlib.h>

#include <functional>
#include <string>

#include "config/configuration.h"
#include "config/configuration_file.h"

// These run under an X server of their own
// (vantoro.setting_groups_under_a_display): vantoro.exe without content,
// the kgui menu walked with the keyboard to settings of the user
// interface, the network and the folders, changed there, and read back
// from the file the program saves at exit and from a second run.
namespace
{
class menu_setting_groups_end_to_end : public program_keys_runs_fixture
{
protected:
   // The key runs' configuration with kgui, saved at exit, and extra.
   static std::string start_file(const std::string &extra = "")
   {
      return program_keys_menu_config("kgui", true) + "kgui_show_start_screen = \"false\"\n" + extra;
   }

   // Starts the next run, logging all it does.
   bool start(const std::string &config)
   {
      return start_next(config, {"-v"});
   }

   bool main_menu(std::string *line)
   {
      return menu_walk_wait_level(
         run, [](const std::string &l) { return l.find("\"label\":\"main_menu\"") != std::string::npos; }, line);
   }

   // From the main menu in line: Settings, then the row labelled group.
   bool to_settings_group(const std::string &group, std::string *line)
   {
      return menu_walk_to(run, "settings", line) && shows_row(group, line) && menu_walk_to(run, group, line);
   }

   // The level in line, or a later one, holds the row labelled label.
   bool shows_row(const std::string &label, std::string *line)
   {
      return menu_walk_shows(
         run, [&](const std::string &l) { return menu_walk_row_of(l, label) >= 0; }, line);
   }

   // Back to the main menu, one level a press.
   bool back_to_main_menu(std::string *line)
   {
      for (size_t depth = menu_walk_number_of(*line, "depth"); depth > 1; depth--)
      {
         size_t up = depth - 1;
         if (!menu_walk_press_until(
                run, "BackSpace", [&](const std::string &l) { return menu_walk_number_of(l, "depth") == up; }, line))
            return false;
      }
      return true;
   }

   // Escape ends the program, which saves its configuration.
   bool quit(void)
   {
      return program_keys_send(run, "keydown Escape") && program_keys_wait_exit(run);
   }

   // The value the saved file holds for key, "(none)" without one.
   std::string saved(const std::string &key)
   {
      std::string text = test_read_file(config_file), want = "\n" + key + " = \"";
      size_t at = ("\n" + text).find(want);
      if (at == std::string::npos)
         return "(none)";
      at += want.size() - 1;
      return text.substr(at, text.find('"', at) - at);
   }
};

TEST_F(menu_setting_groups_end_to_end, hiding_help_from_the_views_takes_it_off_the_main_menu_for_good)
{
   ASSERT_TRUE(start(start_file())) << report();
   std::string line;
   ASSERT_TRUE(main_menu(&line)) << report();
   ASSERT_GE(menu_walk_row_of(line, "help_list"), 0) << line;
   ASSERT_TRUE(to_settings_group("user_interface_settings", &line)) << report();
   // The views come first in the user interface's list.
   ASSERT_TRUE(menu_walk_to_row(run, 0, &line)) << report();
   ASSERT_TRUE(shows_row("menu_show_help", &line)) << report();
   EXPECT_EQ(menu_walk_printed_of(line, "menu_show_help"), "ON") << line;
   ASSERT_TRUE(menu_walk_to(run, "menu_show_help", &line, false)) << report();
   ASSERT_TRUE(menu_walk_press_until(
      run, "Return", [](const std::string &l) { return menu_walk_printed_of(l, "menu_show_help") == "OFF"; }, &line))
      << report();
   ASSERT_TRUE(back_to_main_menu(&line)) << report();
   EXPECT_NE(line.find("\"label\":\"main_menu\""), std::string::npos) << line;
   EXPECT_LT(menu_walk_row_of(line, "help_list"), 0) << line;
   EXPECT_GE(menu_walk_row_of(line, "settings"), 0) << line;
   ASSERT_TRUE(quit()) << report();
   EXPECT_EQ(program_keys_finish(run).exit_code, 0u) << report();
   EXPECT_EQ(saved("menu_show_help"), "false");

   // The next start has it off from the first.
   ASSERT_TRUE(start(test_read_file(config_file))) << report();
   ASSERT_TRUE(main_menu(&line)) << report();
   EXPECT_LT(menu_walk_row_of(line, "help_list"), 0) << line;
   EXPECT_GE(menu_walk_row_of(line, "settings"), 0) << line;
   ASSERT_TRUE(quit()) << report();
   EXPECT_EQ(program_keys_finish(run).exit_code, 0u) << report();
}

TEST_F(menu_setting_groups_end_to_end, a_typed_netplay_password_is_shown_logged_and_saved_only_masked)
{
   const std::string password = "s3cret";
   ASSERT_TRUE(start(start_file())) << report();
   std::string line;
   ASSERT_TRUE(main_menu(&line)) << report();
   ASSERT_TRUE(to_settings_group("network_settings", &line)) << report();
   ASSERT_TRUE(shows_row("netplay_password", &line)) << report();
   EXPECT_EQ(menu_walk_printed_of(line, "netplay_password"), "") << line;
   ASSERT_TRUE(menu_walk_to(run, "netplay_password", &line, false)) << report();
   // Each character typed shows as one more star.
   auto typed = [&](size_t stars) {
      std::string want =
         "\"setting\":\"netplay_password\",\"text\":\"" + std::string(stars, '*') + "\",\"secret\":true}";
      return [want](const std::string &l) { return l.find(want) != std::string::npos; };
   };
   ASSERT_TRUE(menu_walk_press_until(run, "Return", typed(0), &line)) << report();
   for (size_t i = 0; i < password.size(); i++)
      ASSERT_TRUE(program_keys_send(run, std::string("type --delay 30 ") + password[i]) &&
                  program_keys_wait_dump(run, typed(i + 1), 60000, &line))
         << report();
   ASSERT_TRUE(program_keys_send(run, "key Return")) << report();
   ASSERT_TRUE(menu_walk_shows(
      run, [](const std::string &l) { return menu_walk_printed_of(l, "netplay_password") == "********"; }, &line))
      << report();
   ASSERT_TRUE(quit()) << report();
   const program_run_result &first = program_keys_finish(run);
   EXPECT_EQ(first.exit_code, 0u) << report();

   std::string file = test_read_file(config_file);
   EXPECT_EQ(saved("netplay_password").rfind("dpapi:", 0), 0u) << file;
   for (const std::string &text : {first.err, first.out, test_read_file(run->dump), file})
      EXPECT_EQ(text.find(password), std::string::npos) << "the password is nowhere to be read";
   // What the program saved, the configuration's loader gives back.
   struct settings *loaded = (struct settings *)calloc(1, sizeof(struct settings));
   ASSERT_NE(loaded, nullptr);
   EXPECT_TRUE(config_load_file(config_file.c_str(), loaded));
   EXPECT_EQ(std::string(loaded->paths.netplay_password), password);
   free(loaded);

   // A second run shows it masked from the first.
   ASSERT_TRUE(start(file)) << report();
   ASSERT_TRUE(main_menu(&line)) << report();
   ASSERT_TRUE(to_settings_group("network_settings", &line)) << report();
   ASSERT_TRUE(shows_row("netplay_password", &line)) << report();
   EXPECT_EQ(menu_walk_printed_of(line, "netplay_password"), "********") << line;
   ASSERT_TRUE(quit()) << report();
   const program_run_result &second = program_keys_finish(run);
   EXPECT_EQ(second.err.find(password), std::string::npos);
   EXPECT_EQ(test_read_file(run->dump).find(password), std::string::npos);
}

TEST_F(menu_setting_groups_end_to_end, start_on_the_save_state_folder_restores_the_built_in_one)
{
   std::string mine = dir.file("my_states");
   ASSERT_TRUE(CreateDirectoryA(mine.c_str(), NULL)) << mine;
   ASSERT_TRUE(start(start_file("savestate_directory = \"" + mine + "\"\n"))) << report();
   std::string line;
   ASSERT_TRUE(main_menu(&line)) << report();
   ASSERT_TRUE(to_settings_group("directory_settings", &line)) << report();
   ASSERT_TRUE(shows_row("savestate_directory", &line)) << report();
   std::string escaped = mine;
   for (size_t at = 0; (at = escaped.find('\\', at)) != std::string::npos; at += 2)
      escaped.insert(at, "\\");
   EXPECT_EQ(menu_walk_printed_of(line, "savestate_directory"), escaped) << line;
   ASSERT_TRUE(menu_walk_to(run, "savestate_directory", &line, false)) << report();
   ASSERT_TRUE(menu_walk_press_until(
      run, "space", [&](const std::string &l) { return menu_walk_printed_of(l, "savestate_directory") != escaped; },
      &line))
      << report();
   // The program's own folder for states, beside it.
   std::string shown = menu_walk_printed_of(line, "savestate_directory");
   EXPECT_TRUE(shown.ends_with("\\\\states")) << shown;
   ASSERT_TRUE(quit()) << report();
   EXPECT_EQ(program_keys_finish(run).exit_code, 0u) << report();
   std::string kept = saved("savestate_directory");
   EXPECT_NE(kept, mine);
   EXPECT_TRUE(kept.ends_with("\\states")) << test_read_file(config_file);
}
} // namespace
