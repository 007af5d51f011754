#include <gtest/gtest.h>

#include <vector>

#include "command.h"
#include "menu/cbs/menu_cbs_ok.h"
#include "kelora-common/lists/file_list.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "tests/menu/menu_cbs_test_support.h"
#include "tests/menu/menu_test_events.h"

namespace
{
using menu_cbs_ok_command_test = menu_cbs_test;

TEST_F(menu_cbs_ok_command_test, each_row_runs_its_command_and_the_state_rows_go_back_to_the_content)
{
   const struct
   {
      menu_ok_t callback;
      std::vector<unsigned> codes;
   } rows[] = {
      {action_ok_load_state, {EVENT_CMD_LOAD_STATE, EVENT_CMD_RESUME}},
      {action_ok_save_state, {EVENT_CMD_SAVE_STATE, EVENT_CMD_RESUME}},
      {action_ok_undo_load_state, {EVENT_CMD_UNDO_LOAD_STATE, EVENT_CMD_RESUME}},
      {action_ok_undo_save_state, {EVENT_CMD_UNDO_SAVE_STATE, EVENT_CMD_RESUME}},
      {action_ok_cheat_apply_changes, {EVENT_CMD_CHEATS_APPLY}},
      {action_ok_quit, {EVENT_CMD_QUIT}},
      {action_ok_save_new_config, {EVENT_CMD_SAVE_NEW_CONFIG}},
      {action_ok_resume_content, {EVENT_CMD_RESUME}},
      {action_ok_restart_content, {EVENT_CMD_RESET}},
      {action_ok_screenshot, {EVENT_CMD_SCREENSHOT}},
      {action_ok_disk_cycle_tray_status, {EVENT_CMD_DISK_EJECT_TOGGLE}},
      {action_ok_shader_apply_changes, {EVENT_CMD_SHADER_PRESET_APPLY}},
      {action_ok_show_wimp, {EVENT_CMD_UI_COMPANION_TOGGLE}},
      {action_ok_close_content, {EVENT_CMD_CLOSE_CONTENT}},
   };
   for (const auto &row : rows)
   {
      menu_test_events events;
      EXPECT_EQ(row.callback("", "", 0, 0, 0), 0);
      EXPECT_EQ(events.codes(), row.codes) << row.codes[0];
   }
}

// The content's levels go with it: the menu is back on the main menu,
// marked for rebuilding, at its first row.
TEST_F(menu_cbs_ok_command_test, closing_the_content_goes_back_to_the_main_menu)
{
   enter("quick_menu");
   enter("core_options");
   enter("quick_menu");
   menu_state_get_ptr()->selection = 2;
   bool nonblocking = false;
   menu_entries_control(ENTRIES_REQ_UNSET_REFRESH, &nonblocking);
   menu_test_events events;
   EXPECT_EQ(action_ok_close_content("", "", 0, 0, 0), 0);
   EXPECT_EQ(events.codes(), std::vector<unsigned>({EVENT_CMD_CLOSE_CONTENT}));
   const struct file_list *stack = menu_stack_list();
   ASSERT_EQ(stack->size, 1u);
   EXPECT_STREQ(stack->entries[0].label, "main_menu");
   EXPECT_TRUE(menu_entries_control(ENTRIES_REQ_NEEDS_REFRESH, nullptr));
   EXPECT_EQ(menu_state_get_ptr()->selection, 0u);
}

// Without the recorder the commands run: a state save with no core fails,
// and the menu stays.
TEST_F(menu_cbs_ok_command_test, a_command_that_fails_does_not_leave_the_menu)
{
   menu_state_get_ptr()->selection = 5;
   EXPECT_EQ(action_ok_save_state("", "", 0, 0, 0), -1);
   EXPECT_EQ(action_ok_close_content("", "", 0, 0, 0), menu_ok_command(EVENT_CMD_CLOSE_CONTENT));
   EXPECT_EQ(menu_state_get_ptr()->selection, 0u) << "the list starts at its first row";
}
} // namespace
