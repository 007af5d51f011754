#include "menu/menu_dump.h"

#include <stdio.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "kelora-common/lists/file_list.h"
#include "menu/cbs/menu_cbs.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "menu/menu_setting.h"
#include "runloop.h"
#include "tests/menu/menu_test_program.h"

// Walks through the main loop's passes, as a user's keys make them, seen
// through the menu's dump.
namespace
{
struct action_line
{
   int action;
   unsigned accel;
   unsigned held_ms;
   unsigned pass_ms;
};

std::vector<action_line> actions(const std::vector<std::string> &lines)
{
   static const std::regex pattern("^\\{\"event\":\"action\",\"action\":(\\d+),\"usec\":\\d+,\"accel\":(\\d+),"
                                   "\"held_ms\":(\\d+),\"pass_ms\":(\\d+)\\}$");
   std::vector<action_line> found;
   std::smatch match;
   for (const std::string &line : lines)
      if (std::regex_match(line, match, pattern))
         found.push_back({std::stoi(match[1]), (unsigned)std::stoul(match[2]), (unsigned)std::stoul(match[3]),
                          (unsigned)std::stoul(match[4])});
   return found;
}

size_t count_actions(const std::vector<std::string> &lines, int action)
{
   size_t n = 0;
   for (const action_line &line : actions(lines))
      n += line.action == action;
   return n;
}

size_t count_lines(const std::vector<std::string> &lines, const std::string &part)
{
   size_t n = 0;
   for (const std::string &line : lines)
      n += line.find(part) != std::string::npos;
   return n;
}

std::string all(const std::vector<std::string> &lines)
{
   std::string text;
   for (const std::string &line : lines)
      text += line + "\n";
   return text;
}

bool menu_shown(void)
{
   return menu_driver_is_alive();
}

bool menu_hidden(void)
{
   return !menu_driver_is_alive();
}

TEST(menu_dump, without_content_the_menu_shows_at_once_and_a_held_down_repeats)
{
   menu_test_program program;
   program.start();
   program.start_menu();
   ASSERT_TRUE(program.start_dummy_core());
   ASSERT_TRUE(program.pass_until(menu_shown, 2));
   program.pass();
   // The settings list built at the menu's start comes first.
   std::vector<std::string> lines = program.dump_lines();
   // Nothing was held when it opened.
   ASSERT_GE(lines.size(), 4u) << all(lines);
   EXPECT_EQ(lines[0].rfind("{\"event\":\"settings\",", 0), 0u);
   EXPECT_EQ(lines[1], "{\"event\":\"shown\"}");
   EXPECT_EQ(lines[2], "{\"event\":\"keys_released\"}");
   EXPECT_EQ(lines[3].rfind("{\"event\":\"level\",\"depth\":1,\"label\":\"main_menu\"", 0), 0u) << lines[3];

   // Down held for four moves, the passes as the main loop paces them.
   program.hold({TEST_KEY_DOWN});
   for (int i = 0; i < 3000 && actions(program.dump_lines()).size() < 4; i++)
      program.pass();
   program.hold({});
   program.pass();
   unsigned accel = 99;
   menu_driver_control(MENU_REQ_GET_SCROLL_ACCEL, &accel);
   EXPECT_EQ(accel, 0u) << "released";
   EXPECT_EQ(program.dump_lines().back(), "{\"event\":\"hold_ended\"}");

   // A repeat comes on the first pass whose counted hold reaches 200 ms,
   // then 100 ms, in the passes' own times.
   std::vector<action_line> downs = actions(program.dump_lines());
   ASSERT_GE(downs.size(), 4u) << all(program.dump_lines());
   for (size_t i = 0; i < downs.size(); i++)
   {
      SCOPED_TRACE(i);
      EXPECT_EQ(downs[i].action, (int)MENU_ACT_DOWN);
      EXPECT_EQ(downs[i].accel, (unsigned)i) << "one more for every repeat";
      if (i == 0)
      {
         EXPECT_EQ(downs[i].held_ms, 0u) << "the press moves at once";
         continue;
      }
      unsigned threshold = i == 1 ? 200 : 100;
      EXPECT_GE(downs[i].held_ms, threshold);
      EXPECT_LT(downs[i].held_ms - downs[i].pass_ms, threshold) << "the first pass past it, not a later one";
   }

   // Escape ends the run; the menu goes with it.
   program.hold({TEST_KEY_ESCAPE});
   int rc = 0;
   for (int i = 0; i < 5 && rc != -1; i++)
      rc = program.pass();
   EXPECT_EQ(rc, -1);
   EXPECT_EQ(program.dump_lines().back(), "{\"event\":\"hidden\"}");
}

// The test core running with the menu closed over it, the menu reading the
// core's keys (unified controls) and the core not paused under it.
bool start_core_behind_the_menu(menu_test_program *program)
{
   program->start();
   config_get_ptr()->bools.menu_pause_kelora = false;
   config_get_ptr()->bools.menu_unified_controls = true;
   program->start_menu();
   return program->start_test_core();
}

// With unified controls the menu reads the core's keys (z is B, cancel);
// otherwise it keeps its fixed keys.
TEST(menu_dump, the_menu_takes_the_keys_while_the_core_runs_on_behind_it)
{
   menu_test_program program;
   ASSERT_TRUE(start_core_behind_the_menu(&program));
   for (int i = 0; i < 3; i++)
      program.pass();
   EXPECT_FALSE(menu_driver_is_alive());

   program.hold({TEST_KEY_F1});
   ASSERT_TRUE(program.pass_until(menu_shown, 10));
   program.hold({});
   for (int i = 0; i < 3; i++)
      program.pass();

   size_t frames_before = test_read_file(program.core_log).size();
   program.hold({TEST_KEY_Z});
   for (int i = 0; i < 5; i++)
      program.pass();
   program.hold({});
   for (int i = 0; i < 3; i++)
      program.pass();
   // B confirms where ok and cancel are swapped.
   int b_action = config_get_ptr()->bools.menu_swap_ok_cancel_buttons ? MENU_ACT_OK : MENU_ACT_CANCEL;
   EXPECT_EQ(count_actions(program.dump_lines(), b_action), 1u) << all(program.dump_lines());
   EXPECT_EQ(count_lines(program.core_lines(), "input "), 0u) << "the core read nothing while the menu was shown";
   EXPECT_GT(test_read_file(program.core_log).size(), frames_before) << "the core went on running";

   program.hold({TEST_KEY_F1});
   ASSERT_TRUE(program.pass_until(menu_hidden, 10));
   program.hold({});
   for (int i = 0; i < 3; i++)
      program.pass();
   program.hold({TEST_KEY_Z});
   for (int i = 0; i < 5; i++)
      program.pass();
   std::vector<std::string> core = program.core_lines();
   EXPECT_EQ(count_lines(core, "input "), 1u) << all(core);
   EXPECT_EQ(count_actions(program.dump_lines(), b_action), 1u) << "z reached the core, not the menu";
}

// Keys still down when the menu opens reach nothing until every one is let
// go; the dump says when that happened, so a test pressing keys next knows
// they act.
TEST(menu_dump, keys_held_over_the_toggle_act_only_after_all_are_let_go)
{
   menu_test_program program;
   ASSERT_TRUE(start_core_behind_the_menu(&program));
   program.pass();
   int b_action = config_get_ptr()->bools.menu_swap_ok_cancel_buttons ? MENU_ACT_OK : MENU_ACT_CANCEL;
   auto released = [&program] { return count_lines(program.dump_lines(), "{\"event\":\"keys_released\"}"); };

   program.hold({TEST_KEY_F1});
   ASSERT_TRUE(program.pass_until(menu_shown, 10));
   // F1 let go and z pressed before the program saw the release: one pass.
   program.hold({TEST_KEY_Z});
   for (int i = 0; i < 5; i++)
      program.pass();
   EXPECT_EQ(released(), 0u);
   EXPECT_EQ(count_actions(program.dump_lines(), b_action), 0u) << "z was held over the toggle";

   program.hold({});
   program.pass();
   EXPECT_EQ(released(), 1u) << all(program.dump_lines());
   program.hold({TEST_KEY_Z});
   for (int i = 0; i < 3; i++)
      program.pass();
   EXPECT_EQ(count_actions(program.dump_lines(), b_action), 1u) << all(program.dump_lines());
}

TEST(menu_dump, starting_the_menu_again_leaves_the_running_core_alone)
{
   menu_test_program program;
   program.start();
   program.start_menu();
   ASSERT_TRUE(program.start_test_core());
   program.pass();
   const struct kelo_system_info *info = &runloop_system_info_ptr()->info;
   std::string name = info->core_name, version = info->core_version, extensions = info->extension_list;
   bool need_fullpath = info->need_fullpath;
   size_t info_calls = count_lines(program.core_lines(), "kelo_get_system_info");

   // A menu made anew, as after the drivers' teardown.
   menu_driver_control(MENU_REQ_UNSET_OWN_DATA, NULL);
   menu_driver_control(MENU_REQ_DEINIT, NULL);
   menu_state_get_ptr()->driver = &menu_test_driver;
   menu_driver_start(false);

   EXPECT_STREQ(info->core_name, name.c_str());
   EXPECT_STREQ(info->core_version, version.c_str());
   EXPECT_STREQ(info->extension_list, extensions.c_str());
   EXPECT_EQ(info->need_fullpath, need_fullpath);
   EXPECT_EQ(count_lines(program.core_lines(), "kelo_get_system_info"), info_calls) << "the core was not asked again";
   size_t before = test_read_file(program.core_log).size();
   program.hold({TEST_KEY_Z});
   for (int i = 0; i < 3; i++)
      program.pass();
   EXPECT_GT(test_read_file(program.core_log).size(), before);
   EXPECT_EQ(count_lines(program.core_lines(), "input "), 1u) << "the core still reads its pad";
}

void print_video_driver(struct setting_record *, char *s, size_t len)
{
   snprintf(s, len, "d3d11");
}

void print_password(struct setting_record *, char *s, size_t len)
{
   snprintf(s, len, "hunter2");
}

int value_of_password(struct file_list *, unsigned *, unsigned, unsigned, const char *, char *s, size_t len,
                      const char *, const char *, char *, size_t)
{
   snprintf(s, len, "hunter2");
   return 0;
}

TEST(menu_dump, a_level_is_told_when_it_changes_and_keeps_its_secrets)
{
   menu_test_program program;
   program.start();
   program.start_menu();
   ASSERT_TRUE(program.start_dummy_core());
   struct setting_record video = {};
   video.name = "video_driver";
   video.get_string_representation = print_video_driver;
   struct setting_record password = {};
   password.name = "netplay_password";
   password.get_string_representation = print_password;
   // Two rows of the test's own in place of the main menu's.
   struct file_list *list = menu_selection_list();
   menu_entries_control(ENTRIES_REQ_CLEAR_LIST, list);
   menu_list_add_entry(list, "Video", "video_driver", 0, 0, 0, 0);
   menu_list_add_entry(list, "Password", "netplay_password", 0, 0, 0, 0);
   ((struct menu_entry_callbacks *)list->entries[0].action_data)->setting = &video;
   struct menu_entry_callbacks *secret = (struct menu_entry_callbacks *)list->entries[1].action_data;
   secret->setting = &password;
   secret->action_get_value = value_of_password;
   // The level has no list of its own to rebuild when the menu shows.
   struct file_list *stack = menu_stack_list();
   ((struct menu_entry_callbacks *)stack->entries[stack->size - 1].action_data)->action_deferred_push = NULL;

   ASSERT_TRUE(program.pass_until(menu_shown, 2));
   for (int i = 0; i < 3; i++)
      program.pass();
   std::vector<std::string> lines = program.dump_lines();
   ASSERT_EQ(count_lines(lines, "\"event\":\"level\""), 1u) << "told once while it stays the same\n" << all(lines);
   const std::string &level = lines.back();
   // The row's value is what the settings list's record of its label prints.
   const std::string shown = std::string("{\"type\":0,\"path\":\"Video\",\"label\":\"video_driver\",\"value\":\"") +
                             config_get_ptr()->arrays.video_driver + "\"";
   EXPECT_NE(level.find(shown), std::string::npos) << level;
   EXPECT_NE(level.find("\"setting\":\"video_driver\",\"printed\":\"d3d11\""), std::string::npos) << level;
   EXPECT_NE(level.find("\"value\":\"********\""), std::string::npos) << level;
   EXPECT_NE(level.find("\"setting\":\"netplay_password\",\"printed\":\"********\""), std::string::npos) << level;
   EXPECT_EQ(test_read_file(program.dump).find("hunter2"), std::string::npos);

   // Another selection is another level to tell.
   menu_state_get_ptr()->selection = 1;
   program.pass();
   program.pass();
   lines = program.dump_lines();
   EXPECT_EQ(count_lines(lines, "\"event\":\"level\""), 2u) << all(lines);
   EXPECT_NE(lines.back().find("\"selection\":1"), std::string::npos) << lines.back();
}
} // namespace
