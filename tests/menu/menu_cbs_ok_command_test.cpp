/*
 * Checks the OK actions that send commands and those that act on a playlist entry. For most checks
 * a menu_test_events object records the command codes, and the test compares their order; where no
 * recorder exists the commands really run, which shows how failures are handled. The playlist
 * tests work on files in a scratch folder and compare three views of one list: the file, the copy
 * the menu shows and the history kept open by the run. Actions find their entry through the menu
 * handle's rpl_entry_selection_ptr, so tests set that first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command.h"
#include "config/configuration.h"
#include "content/content_history.h"
#include "content/playlist.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/lists/file_list.h"
#include "menu/cbs/menu_cbs_ok.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "network/cheevos/cheevos.h"
#include "tests/menu/menu_cbs_test_support.h"
#include "tests/menu/menu_test_events.h"
#include "tests/support/test_support.h"

namespace
{
using menu_cbs_ok_command_test = menu_cbs_test;

// The four state rows expect a resume after their command, which takes the user back to the
// content. The others send one command and nothing more.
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
      // A new recorder for each row, so its codes start empty and hold nothing from the row
      // before.
      menu_test_events events;
      EXPECT_EQ(row.callback("", "", 0, 0, 0), 0);
      EXPECT_EQ(events.codes(), row.codes) << row.codes[0];
   }
}

// The content's levels go with it: the menu is back on the main menu,
// marked for rebuilding, at its first row.
TEST_F(menu_cbs_ok_command_test, closing_the_content_goes_back_to_the_main_menu)
{
   // quick_menu is opened twice with another level between, so going back just one level, or just
   // to the nearest quick menu, would not pass.
   enter("quick_menu");
   enter("core_options");
   enter("quick_menu");
   // A row other than the first, so that the 0 checked at the end must come from the action.
   menu_state_get_ptr()->selection = 2;
   bool nonblocking = false;
   // The refresh mark is cleared beforehand; finding it set afterwards then shows that closing the
   // content asked for the rebuild.
   menu_entries_control(ENTRIES_REQ_UNSET_REFRESH, &nonblocking);
   menu_test_events events;
   EXPECT_EQ(action_ok_close_content("", "", 0, 0, 0), 0);
   EXPECT_EQ(events.codes(), std::vector<unsigned>({EVENT_CMD_CLOSE_CONTENT}));
   const struct file_list *stack = menu_stack_list();
   // Checked with ASSERT because the next line reads the first entry.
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
   // The expected answer comes from running the same command directly, so the check holds whether
   // or not closing succeeds with nothing loaded.
   EXPECT_EQ(action_ok_close_content("", "", 0, 0, 0), menu_ok_command(EVENT_CMD_CLOSE_CONTENT));
   EXPECT_EQ(menu_state_get_ptr()->selection, 0u) << "the list starts at its first row";
}
} // namespace

namespace
{
// The hardcore switch and the recordings leave the menu whatever their
// first command gave; a recording cannot start without a record driver.
TEST_F(menu_cbs_ok_command_test, switches_and_recordings_leave_the_menu_whatever_their_command_gave)
{
   // The streaming field is what the flag must be after a start. It is compared just for the two
   // rows that send the record init command.
   const struct
   {
      menu_ok_t callback;
      std::vector<unsigned> codes;
      bool streaming;
   } rows[] = {
      {action_ok_cheevos_toggle_hardcore_mode, {EVENT_CMD_HARDCORE_TOGGLE, EVENT_CMD_RESUME}, false},
      {action_ok_start_recording, {EVENT_CMD_RECORD_INIT, EVENT_CMD_RESUME}, false},
      {action_ok_start_streaming, {EVENT_CMD_RECORD_INIT, EVENT_CMD_RESUME}, true},
      {action_ok_stop_recording, {EVENT_CMD_RECORD_DEINIT, EVENT_CMD_RESUME}, false},
      {action_ok_stop_streaming, {EVENT_CMD_RECORD_DEINIT, EVENT_CMD_RESUME}, false},
   };
   // The flag is first set to the opposite of the expected value, so a start action that forgot to
   // write it would be caught. For example, the streaming row begins with false and must end with
   // true.
   for (const auto &row : rows)
   {
      *command_streaming_flag() = !row.streaming;
      menu_test_events events;
      EXPECT_EQ(row.callback("", "", 0, 0, 0), 0);
      EXPECT_EQ(events.codes(), row.codes) << row.codes[0];
      if (row.codes[0] == EVENT_CMD_RECORD_INIT)
      {
         EXPECT_EQ(*command_streaming_flag(), row.streaming) << "the recording is told where it goes";
      }
   }
   *command_streaming_flag() = false;

   // Run for real: the recording fails to start, the menu is left anyway.
   EXPECT_FALSE(command_event(EVENT_CMD_RECORD_INIT, nullptr));
   // The direct call above shows that the command fails here, yet the action still answers 0.
   EXPECT_EQ(action_ok_start_recording("", "", 0, 0, 0), 0);
   // The hardcore state is shared, so its value is remembered, compared after the switch and put
   // back at the end.
   bool paused = cheevos_get_state()->hardcore_paused;
   EXPECT_EQ(action_ok_cheevos_toggle_hardcore_mode("", "", 0, 0, 0), 0);
   EXPECT_NE(cheevos_get_state()->hardcore_paused, paused);
   cheevos_get_state()->hardcore_paused = paused;
}

// Opens the actions of a playlist entry over the history list, with the history file placed in a
// scratch folder. Tests hand a playlist to playlist_set_cached() and leave it there; TearDown
// frees it.
class menu_cbs_ok_playlist_test : public menu_cbs_test
{
protected:
   void SetUp() override
   {
      menu_cbs_test::SetUp();
      // The action reads the chosen entry from this handle. If it is missing, the failed ASSERT in
      // SetUp keeps the test body from running with a null pointer.
      ASSERT_TRUE(menu_driver_control(MENU_REQ_GET_HANDLE, &menu) && menu);
      struct settings *settings = config_get_ptr();
      settings->bools.history_list_enable = true;
      strlcpy(settings->paths.content_history_path, history_file.c_str(), sizeof(settings->paths.content_history_path));
      // The entry's actions over the history's list.
      enter("history");
      enter("deferred_rpl_entry_actions");
   }
   void TearDown() override
   {
      content_history_deinit();
      // Freed first and then unset, so that the cache does not keep pointing at a freed playlist
      // for the next test.
      playlist_free(playlist_get_cached());
      playlist_set_cached(nullptr);
      menu_cbs_test::TearDown();
   }
   // The history file holding these content paths, first on top.
   void history(const std::vector<std::string> &paths)
   {
      // A push puts its entry on top, so the paths are pushed in reverse: for one and two, two
      // goes in first and one ends above it.
      struct playlist *playlist = playlist_init(history_file.c_str(), 100);
      for (auto it = paths.rbegin(); it != paths.rend(); ++it)
         EXPECT_TRUE(playlist_push(playlist, it->c_str(), nullptr, "C:\\cores\\a.dll", "A", nullptr, nullptr));
      EXPECT_TRUE(playlist_write_file(playlist));
      playlist_free(playlist);
   }
   // The paths in the playlist file, read again.
   std::vector<std::string> paths_on_disk(const std::string &file)
   {
      // Reads the file into a playlist of its own, so the answer shows what was written and not
      // what the cached copy holds.
      struct playlist *playlist = playlist_init(file.c_str(), 100);
      std::vector<std::string> paths;
      for (unsigned i = 0; i < playlist->size; i++)
         paths.push_back(playlist->entries[i].path ? playlist->entries[i].path : "");
      playlist_free(playlist);
      return paths;
   }
   // Must stay declared before history_file, whose initializer calls it; members are initialized
   // in the order of their declaration.
   test_scratch_dir dir;
   std::string history_file = dir.file("history.lpl");
   struct menu_handle *menu = nullptr;
};

// The history is open for the whole run and the menu shows a copy read from
// its file: the entry goes from the history the run writes, so that its
// next write does not bring it back.
TEST_F(menu_cbs_ok_playlist_test, deleting_from_the_history_edits_the_history_the_run_keeps)
{
   // Written before content_history_init(), which has to find the three entries in it.
   history({"C:\\g\\one.bin", "C:\\g\\two.bin", "C:\\g\\three.bin"});
   ASSERT_TRUE(content_history_init());
   struct playlist *kept = content_history_get(CONTENT_HISTORY);
   ASSERT_EQ(kept->size, 3u);
   // A second playlist read from the same file, separate from the one kept by the run. A delete
   // applied to just one of them would leave the other at three entries.
   playlist_set_cached(playlist_init(history_file.c_str(), 100));
   // Index 1 is two.bin. The menu row is set to a different number, 4, so the delete must go by
   // this index and not by the highlighted row.
   menu->rpl_entry_selection_ptr = 1;
   menu_state_get_ptr()->selection = 4;

   EXPECT_EQ(action_ok_delete_entry("", "", 0, 0, 0), 0);
   EXPECT_EQ(paths_on_disk(history_file), std::vector<std::string>({"C:\\g\\one.bin", "C:\\g\\three.bin"}));
   EXPECT_EQ(kept->size, 2u);
   EXPECT_EQ(playlist_get_cached()->size, 2u) << "the copy shown follows";
   const struct file_list *stack = menu_stack_list();
   EXPECT_STREQ(stack->entries[stack->size - 1].label, "history") << "back on the list";

   // The history's next write keeps the entry out.
   playlist_push(kept, "C:\\g\\four.bin", nullptr, "C:\\cores\\a.dll", "A", nullptr, nullptr);
   EXPECT_TRUE(playlist_write_file(kept));
   // The new entry is on top and two.bin stays away, which it would not if the kept history still
   // held it.
   EXPECT_EQ(paths_on_disk(history_file),
             std::vector<std::string>({"C:\\g\\four.bin", "C:\\g\\one.bin", "C:\\g\\three.bin"}));
}

TEST_F(menu_cbs_ok_playlist_test, deleting_the_last_entry_writes_an_empty_playlist)
{
   std::string file = dir.file("mine.lpl");
   struct playlist *playlist = playlist_init(file.c_str(), 100);
   playlist_push(playlist, "C:\\g\\only.bin", nullptr, "C:\\cores\\a.dll", "A", nullptr, nullptr);
   ASSERT_TRUE(playlist_write_file(playlist));
   // The cache now holds this same playlist, so the test does not free it.
   playlist_set_cached(playlist);

   // With one entry the valid index is 0, so 1 is just past the end; the delete answers 0 and the
   // file keeps its entry.
   menu->rpl_entry_selection_ptr = 1;
   EXPECT_EQ(action_ok_delete_entry("", "", 0, 0, 0), 0) << "an entry beyond the list";
   EXPECT_EQ(paths_on_disk(file).size(), 1u);

   menu->rpl_entry_selection_ptr = 0;
   // Opens the actions again so the second delete starts from their level, however the first one
   // left the stack.
   enter("deferred_rpl_entry_actions");
   EXPECT_EQ(action_ok_delete_entry("", "", 0, 0, 0), 0);
   EXPECT_TRUE(paths_on_disk(file).empty());
   // An absent or blank file could also give no paths, so the raw text is searched for the items
   // key to show that a real, empty playlist was written.
   std::string text = test_read_file(file);
   EXPECT_NE(text.find("\"items\""), std::string::npos) << text;
}

TEST_F(menu_cbs_ok_playlist_test, association_and_favorites_act_on_the_entry_whose_actions_are_open)
{
   // These two calls come before a playlist is cached, and both must answer 0 without one.
   EXPECT_EQ(action_ok_reset_core_association("", "", 0, 0, 0), 0) << "no playlist shown";
   EXPECT_EQ(action_ok_add_to_favorites_playlist("", "", 0, 0, 0), 0);

   history({"C:\\g\\one.bin", "C:\\g\\two.bin"});
   playlist_set_cached(playlist_init(history_file.c_str(), 100));
   menu->rpl_entry_selection_ptr = 1;
   // Created after the calls without a playlist, so the codes compared below come from the two
   // calls that have an entry.
   menu_test_events events;
   EXPECT_EQ(action_ok_reset_core_association("", "", 0, 0, 0), 0);
   EXPECT_EQ(action_ok_add_to_favorites_playlist("", "", 0, 0, 0), 0);
   EXPECT_EQ(events.codes(), std::vector<unsigned>({EVENT_CMD_RESET_CORE_ASSOCIATION, EVENT_CMD_ADD_TO_FAVORITES}));
   // Two entries make 1 the last valid index. Unlike the missing playlist, an index past the end
   // is answered with -1.
   menu->rpl_entry_selection_ptr = 2;
   EXPECT_EQ(action_ok_add_to_favorites_playlist("", "", 0, 0, 0), -1) << "beyond the list";
}
} // namespace
