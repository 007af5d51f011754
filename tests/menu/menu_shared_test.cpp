/*
 * Tests the iteration and pointer taps that menu drivers share, using a driver that records calls
 * instead of drawing. Rows added to the selection list get their callbacks from rec_bind_init, and
 * the recorders append to one shared list. After a pass or a tap the tests compare that list, the
 * state bits, the level stack and the selection. The fixture starts each of its tests with a
 * single level and an empty record, and a test that makes several passes clears the record where
 * it needs to.
 */
#include "menu/menu_shared.h"

#include <string.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/configuration.h"
#include "kelora-common/lists/file_list.h"
#include "menu/cbs/menu_cbs.h"
#include "menu/menu_animation.h"
#include "menu/menu_display.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "menu/menu_keybind.h"
#include "messages/msg_ids.h"
#include "runloop.h"

namespace
{
std::vector<std::string> calls;

// A row labelled "leaves" answers 1, which the shared iteration turns into a result of -1 and an
// early end of the pass. Other rows answer 0.
int rec_ok(const char *, const char *label, unsigned, size_t idx, size_t)
{
   calls.push_back("ok " + std::to_string(idx));
   return strcmp(label, "leaves") == 0 ? 1 : 0;
}

int rec_cancel(const char *, const char *, unsigned, size_t idx)
{
   calls.push_back("cancel " + std::to_string(idx));
   return 0;
}

// The 7 cannot be confused with the 0 that the other tap paths return.
int rec_select(const char *, const char *, unsigned, size_t idx)
{
   calls.push_back("select " + std::to_string(idx));
   return 7;
}

// Every row goes back on cancel and answers ok; rows labelled
// "selectable" alone have a select action.
int rec_bind_init(struct menu_entry_callbacks *cbs, const char *, const char *label, unsigned, size_t)
{
   cbs->action_ok = rec_ok;
   cbs->action_cancel = rec_cancel;
   bool selectable = strcmp(label, "selectable") == 0;
   // Without a select action, a tap on the selected row takes the same path as a tap on another
   // row and ends in navigation_set.
   cbs->action_select = selectable ? rec_select : NULL;
   cbs->action_select_ident = selectable ? "rec_select" : NULL;
   return 0;
}

void rec_navigation_set(void *, bool scroll)
{
   calls.push_back(std::string("navigation_set ") + (scroll ? "1" : "0"));
}

// Starts from a zeroed driver and fills in the hooks these tests go through; the others stay null.
struct menu_driver recording_driver(void)
{
   struct menu_driver d = {};
   d.iterate = menu_shared_iterate;
   d.bind_init = rec_bind_init;
   d.navigation_set = rec_navigation_set;
   d.pointer_tap = menu_shared_pointer_tap;
   d.ident = "recorder";
   return d;
}

// The menu state is given the address of this object, so it has to outlive every test.
const struct menu_driver recorder = recording_driver();

class menu_shared_test : public ::testing::Test
{
protected:
   void SetUp() override
   {
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
      *menu_state_get_ptr() = {};
      // Set before rows are added, because they get their callbacks through this driver's
      // bind_init.
      menu_state_get_ptr()->driver = &recorder;
      ASSERT_TRUE(menu_entries_control(ENTRIES_REQ_INIT, nullptr));
      // A running animation would add the redraw bit to a pass that has no action.
      menu_animation_control(MENU_ANIMATION_CTL_CLEAR_ACTIVE);
      menu_display_unset_framebuffer_dirty_flag();
      // With a height of 40, taps at y 10 and 39 hit the header and one at 100 falls among the
      // rows.
      menu_display_set_header_height(40);
      handle = {};
      push_level("main_menu");
      // Comes after the push, so a refresh raised by adding the level does not reach the test.
      no_refresh();
      calls.clear();
   }
   void TearDown() override
   {
      menu_display_set_header_height(0);
      // The lists go before the state is emptied, the reverse of the order in SetUp.
      menu_entries_control(ENTRIES_REQ_DEINIT, nullptr);
      *menu_state_get_ptr() = {};
      runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
   }
   // The saved selection is what comes back when the level is left by cancel; information and help
   // pages keep the current selection instead.
   void push_level(const char *label, size_t saved_selection = 0)
   {
      menu_list_add_entry(menu_stack_list(), "", label, 0, 0, saved_selection, 0);
   }
   // An enum_idx of 0 means the row has no label enum, so its help text is chosen by type.
   void add_rows(unsigned count, const char *label = "row", msg_enum enum_idx = 0, unsigned type = 1)
   {
      for (unsigned i = 0; i < count; i++)
         menu_list_add_entry(menu_selection_list(), "path", label, enum_idx, type, 0, 0);
   }
   void no_refresh(void)
   {
      bool blocking = false;
      menu_entries_control(ENTRIES_REQ_UNSET_REFRESH, &blocking);
   }
   // One pass: the bits it left, its result in ret.
   uint64_t iterate(enum menu_action_code action)
   {
      // The state is cleared first, so the returned bits belong to this pass alone.
      handle.state = 0;
      ret = menu_shared_iterate(&handle, nullptr, action);
      return handle.state;
   }
   size_t &selection(void)
   {
      return menu_state_get_ptr()->selection;
   }
   // A ptr past the last row gets null callbacks, which stands for a tap below the list.
   int tap(unsigned y, unsigned ptr)
   {
      const struct file_list *list = menu_selection_list();
      struct menu_entry_callbacks *cbs =
         list && ptr < list->size ? (struct menu_entry_callbacks *)list->entries[ptr].action_data : nullptr;
      struct menu_entry_view view = {};
      return menu_shared_pointer_tap(nullptr, 5, y, ptr, cbs, &view, MENU_ACT_NONE);
   }
   struct menu_handle handle;
   int ret = 0;
};

// Needs no fixture, as the kind follows from the label alone. Case and length both count: "Help",
// "hel" and "info_screen " with its trailing blank are plain levels, and so is a null label.
TEST(menu_shared, the_kind_of_a_level_comes_from_its_whole_label)
{
   const struct
   {
      const char *label;
      enum menu_iterate_type type;
   } cases[] = {
      {"info_screen", ITERATE_TYPE_INFO},
      {"help", ITERATE_TYPE_HELP},
      {"help_controls", ITERATE_TYPE_HELP},
      {"help_what_is_a_core", ITERATE_TYPE_HELP},
      {"help_loading_content", ITERATE_TYPE_HELP},
      {"help_scanning_content", ITERATE_TYPE_HELP},
      {"help_change_virtual_gamepad", ITERATE_TYPE_HELP},
      {"help_audio_video_troubleshooting", ITERATE_TYPE_HELP},
      {"cheevos_description", ITERATE_TYPE_HELP},
      {"custom_bind", ITERATE_TYPE_BIND},
      {"custom_bind_all", ITERATE_TYPE_BIND},
      {"custom_bind_defaults", ITERATE_TYPE_BIND},
      // Near misses are plain levels.
      {"Help", ITERATE_TYPE_DEFAULT},
      {"help_controls2", ITERATE_TYPE_DEFAULT},
      {"hel", ITERATE_TYPE_DEFAULT},
      {"info_screen ", ITERATE_TYPE_DEFAULT},
      {"custom_bind_", ITERATE_TYPE_DEFAULT},
      {"main_menu", ITERATE_TYPE_DEFAULT},
      {"", ITERATE_TYPE_DEFAULT},
      {NULL, ITERATE_TYPE_DEFAULT},
   };
   for (const auto &c : cases)
      EXPECT_EQ(menu_iterate_kind(c.label), c.type) << (c.label ? c.label : "(none)");
}

TEST_F(menu_shared_test, a_plain_level_runs_the_action_on_the_selected_entry)
{
   add_rows(3);
   selection() = 1;
   uint64_t bits = iterate(MENU_ACT_OK);
   EXPECT_EQ(calls, (std::vector<std::string>{"ok 1"}));
   EXPECT_EQ(ret, 0);
   // Compared for equality and not by mask, so a stray message box or pop bit would fail the test.
   EXPECT_EQ(bits, MENU_STATE_REDRAW | MENU_STATE_RENDER | MENU_STATE_POINTER_PASS);

   // No action still runs the entry and the pointer, and asks for a redraw
   // only while something moves or a rebuild waits.
   EXPECT_EQ(iterate(MENU_ACT_NONE), MENU_STATE_RENDER | MENU_STATE_POINTER_PASS);
   menu_animation_control(MENU_ANIMATION_CTL_SET_ACTIVE);
   EXPECT_TRUE(iterate(MENU_ACT_NONE) & MENU_STATE_REDRAW);
   menu_animation_control(MENU_ANIMATION_CTL_CLEAR_ACTIVE);
   bool blocking = false;
   menu_entries_control(ENTRIES_REQ_SET_REFRESH, &blocking);
   EXPECT_TRUE(iterate(MENU_ACT_NONE) & MENU_STATE_REDRAW);
   no_refresh();

   // A selection past the end (rows removed) acts on the last entry.
   calls.clear();
   // Three rows have the indices 0 to 2, so 9 is brought back to 2, and the corrected value is
   // stored in the selection.
   selection() = 9;
   iterate(MENU_ACT_OK);
   EXPECT_EQ(calls, (std::vector<std::string>{"ok 2"}));
   EXPECT_EQ(selection(), 2u);
   EXPECT_FALSE(menu_state_get_ptr()->binding);
   EXPECT_STREQ(handle.menu_state_msg, "");
}

TEST_F(menu_shared_test, an_action_that_leaves_the_menu_ends_the_pass_at_once)
{
   add_rows(1, "leaves");
   strcpy(handle.menu_state_msg, "old");
   uint64_t bits = iterate(MENU_ACT_OK);
   // The row's own answer was 1; the pass reports leaving the menu as -1.
   EXPECT_EQ(ret, -1);
   EXPECT_EQ(bits, MENU_STATE_REDRAW) << "neither render nor pointer";
   EXPECT_STREQ(handle.menu_state_msg, "") << "emptied at the start of every pass";
   EXPECT_EQ(menu_shared_iterate(nullptr, nullptr, MENU_ACT_OK), 0);
}

TEST_F(menu_shared_test, an_empty_list_touches_no_entry_but_cancel_still_goes_back)
{
   push_level("netplay", 4);
   for (enum menu_action_code action : {MENU_ACT_OK, MENU_ACT_NONE, MENU_ACT_START, MENU_ACT_SELECT})
   {
      uint64_t bits = iterate(action);
      EXPECT_EQ(ret, 0);
      EXPECT_TRUE(bits & MENU_STATE_RENDER);
   }
   EXPECT_TRUE(calls.empty());
   EXPECT_EQ(menu_stack_size(), 2u);
   // There is no row whose cancel action could run, so the iteration pops the level itself and
   // brings back the saved 4, although the list has no such row.
   iterate(MENU_ACT_CANCEL);
   EXPECT_EQ(ret, 0);
   EXPECT_EQ(menu_stack_size(), 1u);
   EXPECT_EQ(selection(), 4u) << "the selection the level saved";
   // The first level is never left.
   iterate(MENU_ACT_CANCEL);
   EXPECT_EQ(menu_stack_size(), 1u);
}

// No row of the empty level can rebuild the one below: it is rebuilt at
// once, not left marked for a refresh that no row would make.
TEST_F(menu_shared_test, leaving_an_empty_level_rebuilds_the_one_below_at_once)
{
   // The handle belongs to the fixture, so the pointer is taken back at the end of the test.
   menu_state_get_ptr()->handle = &handle;
   // This is the level whose rows the cancel has to build; the one pushed on top of it has none.
   push_level("add_tab", 1);
   push_level("deferred_driver_settings_list");
   iterate(MENU_ACT_CANCEL);
   EXPECT_EQ(menu_stack_size(), 2u);
   EXPECT_FALSE(menu_entries_control(ENTRIES_REQ_NEEDS_REFRESH, nullptr));
   const struct file_list *list = menu_selection_list();
   bool found = false;
   // Rows can come without a label, so the pointer is checked before strcmp reads it.
   for (size_t i = 0; list && i < list->size; i++)
      found |= list->entries[i].label && !strcmp(list->entries[i].label, "scan_directory");
   EXPECT_TRUE(found) << "the rows of the tab below";
   menu_state_get_ptr()->handle = NULL;
}

TEST_F(menu_shared_test, help_and_information_levels_close_on_ok_and_cancel_and_keep_the_selection)
{
   add_rows(3);
   for (const char *label : {"help", "info_screen"})
      for (enum menu_action_code action : {MENU_ACT_OK, MENU_ACT_CANCEL, MENU_ACT_DOWN, MENU_ACT_NONE})
      {
         SCOPED_TRACE(std::string(label) + " " + std::to_string(action));
         push_level(label, 0);
         // The level saved 0 and the selection is 2, so the two can be told apart after the pop.
         selection() = 2;
         calls.clear();
         uint64_t bits = iterate(action);
         bool closes = action == MENU_ACT_OK || action == MENU_ACT_CANCEL;
         EXPECT_TRUE(bits & MENU_STATE_MESSAGEBOX);
         EXPECT_TRUE(bits & MENU_STATE_RENDER);
         EXPECT_EQ((bits & MENU_STATE_POP) != 0, closes);
         EXPECT_EQ(menu_stack_size(), closes ? 1u : 2u);
         EXPECT_EQ(selection(), 2u) << "the selection before the pop, not the saved one";
         EXPECT_TRUE(calls.empty()) << "the entry's own callbacks do not run";
         if (!closes)
         {
            // Down and no action leave the page open, so it is popped by hand; otherwise the next
            // round would begin with two levels and fail the size check.
            size_t dropped = 0;
            struct menu_list_stack *stack = nullptr;
            menu_entries_control(ENTRIES_REQ_GET_LIST_STACK, &stack);
            menu_stack_pop(stack, 0, &dropped, false);
         }
      }
}

TEST_F(menu_shared_test, an_information_page_shows_the_help_of_the_selected_entry)
{
   // By its label enum when it has one, else by its entry type.
   add_rows(1, "row", MSG_FILE_BROWSER_CONFIG, 2);
   add_rows(1, "row", 0, 2);
   add_rows(1, "row", 0, 45);
   add_rows(1, "row", 0, 77);
   // The first two rows share type 2 but give different texts, which shows that the label enum
   // goes before the type.
   const char *expected[] = {"Configuration file.", "Directory. \n \nSelect it to open this directory.", "Plain file.",
                             ""};
   for (size_t i = 0; i < 4; i++)
   {
      push_level("info_screen");
      selection() = i;
      iterate(MENU_ACT_NONE);
      EXPECT_STREQ(handle.menu_state_msg, expected[i]) << i;
      // Closes the page, so each round starts from one level again.
      iterate(MENU_ACT_OK);
      EXPECT_EQ(menu_stack_size(), 1u) << "an entry without help still closes";
   }
   // A selection past the end reads no row.
   push_level("info_screen");
   // The four rows end at index 3, so 4 is the first index past the end.
   selection() = 4;
   iterate(MENU_ACT_NONE);
   EXPECT_STREQ(handle.menu_state_msg, "");
}

TEST_F(menu_shared_test, a_bind_level_raises_the_binding_flag_and_closes_without_a_dialog_behind_it)
{
   *menu_keybind_get_ptr() = {};
   add_rows(2);
   push_level("custom_bind_all", 1);
   // With the keybind state zeroed there is no dialog to wait for, so the level closes in this
   // first pass and its saved selection 1 returns. The ok does not reach a row.
   uint64_t bits = iterate(MENU_ACT_OK);
   EXPECT_TRUE(menu_state_get_ptr()->binding);
   EXPECT_EQ(bits, MENU_STATE_REDRAW | MENU_STATE_RENDER);
   EXPECT_TRUE(calls.empty());
   EXPECT_EQ(menu_stack_size(), 1u);
   EXPECT_EQ(selection(), 1u);
   // The next pass runs on a plain level and takes the flag down again.
   iterate(MENU_ACT_NONE);
   EXPECT_FALSE(menu_state_get_ptr()->binding);
}

TEST_F(menu_shared_test, taps_go_back_on_the_header_select_the_selected_entry_and_move_to_others)
{
   push_level("settings", 1);
   add_rows(1);
   add_rows(1, "selectable");
   add_rows(1);
   selection() = 1;
   // The selected entry runs its select action and hands on its result.
   EXPECT_EQ(tap(100, 1), 7);
   EXPECT_EQ(calls, (std::vector<std::string>{"select 1"}));
   // Another entry becomes the selection, without scrolling.
   calls.clear();
   EXPECT_EQ(tap(100, 2), 0);
   EXPECT_EQ(selection(), 2u);
   EXPECT_EQ(calls, (std::vector<std::string>{"navigation_set 0"}));
   // The selected entry without a select action stays selected.
   calls.clear();
   // Row 2 is the selected one now, yet navigation_set runs again because the row has no select
   // action.
   EXPECT_EQ(tap(100, 2), 0);
   EXPECT_EQ(selection(), 2u);
   EXPECT_EQ(calls, (std::vector<std::string>{"navigation_set 0"}));
   // Below the last entry: nothing.
   calls.clear();
   EXPECT_EQ(tap(300, 3), 0);
   EXPECT_EQ(selection(), 2u);
   EXPECT_TRUE(calls.empty());
   // The header: cancel on the selection.
   EXPECT_EQ(tap(39, 0), 0);
   EXPECT_EQ(calls, (std::vector<std::string>{"cancel 2"}));

   // An empty list: the header goes back, entries are not there.
   menu_entries_control(ENTRIES_REQ_CLEAR_LIST, menu_selection_list());
   calls.clear();
   EXPECT_EQ(tap(100, 0), 0);
   EXPECT_EQ(menu_stack_size(), 2u);
   // With no row to run a cancel action, the tap on the header pops the settings level, and its
   // saved selection 1 comes back.
   EXPECT_EQ(tap(10, 0), 0);
   EXPECT_EQ(menu_stack_size(), 1u);
   EXPECT_EQ(selection(), 1u);
   EXPECT_TRUE(calls.empty());
}

TEST_F(menu_shared_test, the_lists_init_makes_the_main_menu_the_first_level)
{
   // SetUp has already pushed a level, so the lists are made anew to give the init an empty stack.
   menu_entries_control(ENTRIES_REQ_DEINIT, nullptr);
   ASSERT_TRUE(menu_entries_control(ENTRIES_REQ_INIT, nullptr));
   EXPECT_TRUE(menu_shared_lists_init(&handle));
   ASSERT_EQ(menu_stack_size(), 1u);
   const struct file_list_entry *top = &menu_stack_list()->entries[0];
   EXPECT_STREQ(top->label, "main_menu");
   EXPECT_EQ(top->type, 0u);
   EXPECT_EQ(top->dir_index, 0u);
   push_level("info_screen");
   // The page lies above the first level, so cancel has a level to pop.
   EXPECT_EQ(iterate(MENU_ACT_CANCEL) & MENU_STATE_POP, MENU_STATE_POP);
}
} // namespace
