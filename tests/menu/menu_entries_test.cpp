/*
 * Drives the menu's entry lists from outside: rows enter through the menu_list_add_entry family,
 * receive a callback record, and are then read as views, run as actions, indexed by letter, popped
 * or cleared. The fixture zeroes the shared menu state and installs a driver whose hooks append
 * lines of text to the global calls, so a test can compare the order of driver calls with plain
 * strings. A second global log, cb_calls, does the same for callbacks that tests plant in a row's
 * record. Since both logs and the menu state are shared, tests empty a log just before the step
 * they measure.
 */
#include "menu/menu_entries.h"

#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_line.h"
#include "config/configuration.h"
#include "kelora-common/compat/posix_string.h"
#include "kelora-common/lists/file_list.h"
#include "menu/cbs/menu_cbs.h"
#include "menu/menu_driver.h"
#include "menu/menu_setting.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"
#include "runloop.h"
#include "tests/menu/menu_test_alloc.h"

namespace
{
std::vector<std::string> calls;

// Building a std::string from a null pointer is undefined behaviour. Writing null as "(null)" also
// keeps it apart from an empty text in the log, which the insert line of a row without a level
// depends on.
std::string text(const char *s)
{
   return s ? s : "(null)";
}

void rec_list_insert(void *, struct file_list *, const char *path, const char *fullpath, const char *label, size_t idx,
                     unsigned type)
{
   // The index comes before the type here, while the bind line has the type first: row 1 of type 2
   // logs "insert second C:\games second_label 1 2" but "bind second second_label 2 1".
   calls.push_back("insert " + text(path) + " " + text(fullpath) + " " + text(label) + " " + std::to_string(idx) + " " +
                   std::to_string(type));
}

int rec_bind_init(struct menu_entry_callbacks *cbs, const char *path, const char *label, unsigned type, size_t idx)
{
   // The suffix appears only for a null record, so an expected bind line without it also asserts
   // that the row's record already existed when the driver was asked.
   calls.push_back("bind " + text(path) + " " + text(label) + " " + std::to_string(type) + " " + std::to_string(idx) +
                   (cbs ? "" : " no-record"));
   return 0;
}

void rec_list_cache(void *, unsigned type, unsigned action)
{
   calls.push_back("cache " + std::to_string(type) + " " + std::to_string(action));
}

void rec_list_set_selection(void *, struct file_list *list)
{
   // The size is read during the call, so the number tells whether a popped row had already left
   // the list: "set_selection 2" after popping one of three levels.
   calls.push_back("set_selection " + std::to_string(list->size));
}

void rec_list_clear(struct file_list *list)
{
   // Reading the size here shows the order of a clear: "clear 2" for two rows can only be logged
   // while the rows are still in the list.
   calls.push_back("clear " + std::to_string(list->size));
}

void rec_list_free(struct file_list *, size_t idx, size_t size)
{
   // Both numbers are the caller's. Popping the third of three levels gives "list_free 2 2": index
   // 2, and a size from which the popped row is already gone.
   calls.push_back("list_free " + std::to_string(idx) + " " + std::to_string(size));
}

void rec_navigation_set(void *, bool scroll)
{
   calls.push_back(std::string("navigation_set ") + (scroll ? "1" : "0"));
}

void rec_navigation_clear(void *, bool pending_push)
{
   calls.push_back(std::string("navigation_clear ") + (pending_push ? "1" : "0"));
}

struct menu_driver recording_driver(void)
{
   // The empty initialiser leaves the hooks that are not assigned below null, so the tests run the
   // menu code with a driver that offers just these.
   struct menu_driver d = {};
   d.list_insert = rec_list_insert;
   d.bind_init = rec_bind_init;
   d.list_cache = rec_list_cache;
   d.list_set_selection = rec_list_set_selection;
   d.list_clear = rec_list_clear;
   d.list_free = rec_list_free;
   d.navigation_set = rec_navigation_set;
   d.navigation_clear = rec_navigation_clear;
   d.ident = "recorder";
   return d;
}

// The menu state keeps this object's address during a test, so it needs a lifetime longer than the
// fixture's; namespace scope gives it that.
const struct menu_driver recorder = recording_driver();

// A test starts with one empty menu stack, one empty selection list, selection 0 and an empty
// driver log. No level has been pushed yet, so a test that wants its rows bound must call
// push_level first.
class menu_entries_test : public ::testing::Test
{
protected:
   void SetUp() override
   {
      // A failed ASSERT leaves SetUp at once. GoogleTest then skips the test body but still runs
      // TearDown, so the teardown requests must cope with a half-finished setup.
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
      *menu_state_get_ptr() = {};
      // Zeroing the state wipes the driver pointer, so it is set after that, and before the init
      // request, so that init already finds a driver.
      menu_state_get_ptr()->driver = &recorder;
      ASSERT_TRUE(menu_entries_control(ENTRIES_REQ_INIT, nullptr));
      // Drops whatever init caused the driver to log, so expected lists hold just the test's own
      // calls.
      calls.clear();
   }
   void TearDown() override
   {
      // Deinit comes before the zeroing so that it still finds the recorder in the state. The
      // first test has already sent this request itself, so it must also tolerate a second run.
      menu_entries_control(ENTRIES_REQ_DEINIT, nullptr);
      *menu_state_get_ptr() = {};
      runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
   }
   // A level entered: a row of the menu stack.
   void push_level(const char *label, const char *path = "", unsigned type = 0, size_t saved_selection = 0)
   {
      // The saved selection travels in the argument that becomes the row's dir_index;
      // menu_stack_pop later hands it back as the selection to restore.
      menu_list_add_entry(menu_stack_list(), path, label, 0, type, saved_selection, 0);
   }
   void add_rows(const std::vector<std::string> &paths, unsigned type = 1)
   {
      // A row with a null label is not added, so these share the label "row". Label enum 0 gives
      // them no setting of their own.
      for (const std::string &path : paths)
         menu_list_add_entry(menu_selection_list(), path.c_str(), "row", 0, type, 0, 0);
   }
   std::vector<size_t> indices(void)
   {
      const struct menu_state *st = menu_state_get_ptr();
      // Copies the indices, so the result stays as it was when a later build overwrites the shared
      // array.
      return std::vector<size_t>(st->scroll_indices, st->scroll_indices + st->scroll_index_count);
   }
   struct menu_entry_callbacks *row_cbs(size_t i)
   {
      // The index is not checked and must be below the list's size. The result is null for a row
      // whose record could not be allocated, and it dies with the row when the list is cleared.
      return (struct menu_entry_callbacks *)menu_selection_list()->entries[i].action_data;
   }
};

TEST_F(menu_entries_test, the_list_stack_and_the_settings_live_from_init_to_deinit)
{
   // Starts as null so that a request which answered true without writing its result would be
   // caught by the check for null below.
   struct menu_list_stack *stack = nullptr;
   EXPECT_FALSE(menu_entries_control(ENTRIES_REQ_GET_LIST_STACK, nullptr));
   ASSERT_TRUE(menu_entries_control(ENTRIES_REQ_GET_LIST_STACK, &stack));
   ASSERT_NE(stack, nullptr);
   EXPECT_EQ(stack->menu_stack_count, 1u);
   EXPECT_EQ(stack->selection_buf_count, 1u);
   EXPECT_EQ(menu_list_stack_get(stack, 0), menu_stack_list());
   // An index past the last stack gives null instead of reading beyond the array; with a count of
   // 1, index 1 is the first such case.
   EXPECT_EQ(menu_list_stack_get(stack, 1), nullptr);
   EXPECT_EQ(menu_stack_size(), 0u);
   EXPECT_EQ(menu_selection_count(), 0u);

   struct setting_record *settings = nullptr;
   EXPECT_FALSE(menu_entries_control(ENTRIES_REQ_GET_SETTINGS, nullptr));
   ASSERT_TRUE(menu_entries_control(ENTRIES_REQ_GET_SETTINGS, &settings));
   ASSERT_NE(settings, nullptr);
   // The settings array opens with the main menu's group record. Another test finds a group
   // through MSG_MAIN_MENU when it adds a row.
   EXPECT_EQ(settings[0].type, (uint32_t)SETTING_GROUP);
   EXPECT_STREQ(settings[0].name, "main_menu");
   EXPECT_NE(setting_lookup_by_name("video_driver"), nullptr);
   EXPECT_EQ(setting_lookup_by_name("no_such_setting"), nullptr);
   // Rows without a label enum pass 0, so 0 must not match a setting, or such rows would pick up
   // an unrelated one.
   EXPECT_EQ(setting_lookup_by_enum(0), nullptr);

   // The drivers' first visible row is kept here.
   size_t start = 17;
   EXPECT_FALSE(menu_entries_control(ENTRIES_REQ_SET_START, nullptr));
   EXPECT_TRUE(menu_entries_control(ENTRIES_REQ_SET_START, &start));
   // Overwrites the local copy, so the 17 read back below has to come from the menu's own storage.
   start = 0;
   EXPECT_FALSE(menu_entries_control(ENTRIES_REQ_GET_START, nullptr));
   EXPECT_TRUE(menu_entries_control(ENTRIES_REQ_GET_START, &start));
   EXPECT_EQ(start, 17u);

   // With an empty stack the answer is false; the two levels pushed next turn it to true.
   EXPECT_FALSE(menu_entries_control(ENTRIES_REQ_STACK_IS_DEEP, nullptr));
   push_level("main_menu");
   push_level("settings");
   EXPECT_TRUE(menu_entries_control(ENTRIES_REQ_STACK_IS_DEEP, nullptr));
   // The requests that work on a list take it as their argument and answer false when it is null.
   EXPECT_FALSE(menu_entries_control(ENTRIES_REQ_REFRESH_INDICES, nullptr));
   EXPECT_FALSE(menu_entries_control(ENTRIES_REQ_CLEAR_LIST, nullptr));

   bool blocking = false;
   // Raises the rebuild request right before deinit, so the later NEEDS_REFRESH check shows that
   // deinit drops it instead of carrying it into the next init.
   menu_entries_control(ENTRIES_REQ_SET_REFRESH, &blocking);
   EXPECT_TRUE(menu_entries_control(ENTRIES_REQ_DEINIT, nullptr));
   // After deinit the getters still answer true but hand out null. Callers therefore have to test
   // the pointer, not just the result.
   EXPECT_TRUE(menu_entries_control(ENTRIES_REQ_GET_LIST_STACK, &stack));
   EXPECT_EQ(stack, nullptr);
   EXPECT_TRUE(menu_entries_control(ENTRIES_REQ_GET_SETTINGS, &settings));
   EXPECT_EQ(settings, nullptr);
   // The stored first row goes back to 0 as well, from the 17 set earlier.
   EXPECT_TRUE(menu_entries_control(ENTRIES_REQ_GET_START, &start));
   EXPECT_EQ(start, 0u);
   EXPECT_FALSE(menu_entries_control(ENTRIES_REQ_NEEDS_REFRESH, nullptr));
   EXPECT_EQ(menu_stack_list(), nullptr);
   EXPECT_EQ(menu_selection_count(), 0u);
   // A request number without a handler answers true, unlike the requests above that fail for want
   // of an argument.
   EXPECT_TRUE(menu_entries_control((enum menu_entries_request)99, nullptr));
}

TEST_F(menu_entries_test, a_nonblocking_refresh_holds_the_rebuild_back)
{
   // The flag passed selects which of two independent states is changed: false the rebuild
   // request, true the hold on it. A rebuild is reported as needed when the request is set and the
   // hold is not.
   bool blocking = false;
   bool nonblocking = true;
   EXPECT_FALSE(menu_entries_control(ENTRIES_REQ_NEEDS_REFRESH, nullptr));
   EXPECT_TRUE(menu_entries_control(ENTRIES_REQ_SET_REFRESH, &blocking));
   EXPECT_TRUE(menu_entries_control(ENTRIES_REQ_NEEDS_REFRESH, nullptr));
   EXPECT_TRUE(menu_entries_control(ENTRIES_REQ_SET_REFRESH, &nonblocking));
   EXPECT_FALSE(menu_entries_control(ENTRIES_REQ_NEEDS_REFRESH, nullptr));
   // Lifting the hold is enough to bring the earlier request back, with no new SET in between, so
   // the hold did not erase it.
   EXPECT_TRUE(menu_entries_control(ENTRIES_REQ_UNSET_REFRESH, &nonblocking));
   EXPECT_TRUE(menu_entries_control(ENTRIES_REQ_NEEDS_REFRESH, nullptr));
   EXPECT_TRUE(menu_entries_control(ENTRIES_REQ_UNSET_REFRESH, &blocking));
   EXPECT_FALSE(menu_entries_control(ENTRIES_REQ_NEEDS_REFRESH, nullptr));
   EXPECT_FALSE(menu_entries_control(ENTRIES_REQ_SET_REFRESH, nullptr));
   EXPECT_FALSE(menu_entries_control(ENTRIES_REQ_UNSET_REFRESH, nullptr));
}

TEST_F(menu_entries_test, rows_get_bound_only_under_a_labelled_level)
{
   // No level yet: the row and its record exist, but nothing is bound and
   // the driver is not asked.
   menu_list_add_entry(menu_selection_list(), "first", "first_label", MSG_MAIN_MENU, 4, 7, 9);
   ASSERT_EQ(menu_selection_count(), 1u);
   const struct file_list_entry *row = &menu_selection_list()->entries[0];
   EXPECT_STREQ(row->path, "first");
   EXPECT_STREQ(row->label, "first_label");
   EXPECT_EQ(row->type, 4u);
   EXPECT_EQ(row->dir_index, 7u);
   EXPECT_EQ(row->entry_index, 9u);
   ASSERT_NE(row_cbs(0), nullptr);
   EXPECT_EQ(row_cbs(0)->enum_idx, (msg_enum)MSG_MAIN_MENU);
   // Its setting is found by the label enum: the main menu's group.
   ASSERT_NE(row_cbs(0)->setting, nullptr);
   EXPECT_EQ(row_cbs(0)->setting->type, (uint32_t)SETTING_GROUP);

   // The level's row is on the stack by the time the driver is told, so it counts as its own
   // current level: its path fills both path fields of the insert line, and it gets bound.
   push_level("main_menu", "C:\\games");
   menu_list_add_entry(menu_selection_list(), "second", "second_label", 0, 2, 0, 0);
   menu_list_add_entry_by_label(menu_selection_list(), "third", "third_label", 3);
   // Nothing without a label.
   menu_list_add_entry(menu_selection_list(), "none", nullptr, 0, 1, 0, 0);
   // A null list is ignored, so the count stays at the three rows added before.
   menu_list_add_entry(nullptr, "none", "none", 0, 1, 0, 0);
   EXPECT_EQ(menu_selection_count(), 3u);

   // The row added without a level still reaches list_insert, with a null level path, but has no
   // bind line. Under a level, insert comes before bind for a row, and the selection list's rows
   // carry the level's path as their second text.
   const std::vector<std::string> expected = {
      "insert first (null) first_label 0 4", "insert C:\\games C:\\games main_menu 0 0",
      "bind C:\\games main_menu 0 0",        "insert second C:\\games second_label 1 2",
      "bind second second_label 2 1",        "insert third C:\\games third_label 2 3",
      "bind third third_label 3 2",
   };
   EXPECT_EQ(calls, expected);
}

TEST_F(menu_entries_test, a_prepended_row_moves_the_others_down_and_is_bound_at_0)
{
   // Without a labelled level the prepended row would not be bound, and the last check would find
   // no bind line.
   push_level("main_menu");
   add_rows({"b", "c"});
   calls.clear();
   menu_list_prepend_entry(menu_selection_list(), "a", "first", 0, 5);
   ASSERT_EQ(menu_selection_count(), 3u);
   const struct file_list *list = menu_selection_list();
   EXPECT_STREQ(list->entries[0].path, "a");
   EXPECT_STREQ(list->entries[1].path, "b");
   EXPECT_STREQ(list->entries[2].path, "c");
   // The shifted rows keep their own records. A prepended row sharing the record of the row it
   // pushed down would change that row's callbacks and be freed twice on clear.
   EXPECT_NE(list->entries[0].action_data, list->entries[1].action_data);
   // Binding is the last driver call of a prepend, made with type 5 and index 0, the place where
   // the row ends up.
   EXPECT_EQ(calls.back(), "bind a first 5 0");
}

TEST_F(menu_entries_test, a_row_whose_record_cannot_be_allocated_does_nothing)
{
   push_level("main_menu");
   {
      // While this scope lives, allocations of exactly the record's size are refused. It closes
      // before the view is filled, so that step allocates normally.
      menu_test_alloc_scope alloc(sizeof(struct menu_entry_callbacks));
      add_rows({"row"});
      // Shows that the refusal was really reached. At least one is asked for, not exactly one,
      // since another block may happen to have the same size.
      EXPECT_GE(alloc.failures(), 1u);
   }
   ASSERT_EQ(menu_selection_count(), 1u);
   EXPECT_EQ(menu_selection_list()->entries[0].action_data, nullptr);
   struct menu_entry_view entry = {};
   menu_entry_fill(&entry, 0, nullptr, false);
   EXPECT_STREQ(entry.path, "row");
   // Counts through the enum's values, so it covers whatever lies between MENU_ACT_UP and
   // MENU_ACT_PREV_LETTER in the enum's order, the letter jumps included; a null record must
   // answer 0 for them.
   for (int action = MENU_ACT_UP; action <= MENU_ACT_PREV_LETTER; action++)
      EXPECT_EQ(menu_entry_run_action(&entry, 0, (enum menu_action_code)action), 0) << action;
   menu_entry_release(&entry);
}

TEST_F(menu_entries_test, freeing_the_settings_frees_exactly_the_texts_they_own)
{
   // Not a heap block, so if setting_list_free released a text whose flag is clear, foreign_frees
   // would count it; a strdup'd text it missed would leave live above 0.
   static const char name[] = "catalogue name";
   // Opened before the first allocation so that the array and the copied texts count as this
   // scope's own blocks.
   menu_test_alloc_scope alloc;
   // setting_list_free is given no count. Four records are filled in and the fifth stays zeroed to
   // mark the end.
   struct setting_record *list = (struct setting_record *)calloc(5, sizeof(struct setting_record));
   ASSERT_NE(list, nullptr);
   // Every combination a builder makes: none owned, the values, the name
   // and description, all three.
   const uint64_t flags[] = {0, SETTING_FREE_VALUES, SETTING_FREE_NAME | SETTING_FREE_SHORT,
                             SETTING_FREE_VALUES | SETTING_FREE_NAME | SETTING_FREE_SHORT};
   for (size_t i = 0; i < 4; i++)
   {
      list[i].type = SETTING_STRING_OPTIONS;
      list[i].free_flags = flags[i];
      // Text and flag have to agree: a field holds a heap copy exactly when its free flag is set,
      // and the static name otherwise.
      list[i].values = flags[i] & SETTING_FREE_VALUES ? strdup("a|b") : name;
      list[i].name = flags[i] & SETTING_FREE_NAME ? strdup("p1_b") : name;
      list[i].short_description = flags[i] & SETTING_FREE_SHORT ? strdup("User 1 B") : name;
   }
   setting_list_free(list);
   // Zero live blocks covers the array as well as the texts, so the call takes over the list
   // itself and the pointer is dead afterwards.
   EXPECT_EQ(alloc.live(), 0u);
   EXPECT_EQ(alloc.foreign_frees(), 0u);
   setting_list_free(nullptr);
}

TEST_F(menu_entries_test, scroll_indices_start_where_the_letter_grows)
{
   // The result opens with 0 and closes with the last row's index, even if that repeats one. For
   // Apple, banana, Cherry, cherry, 1up the starts are 0, 1 and 2; the second cherry equals its
   // predecessor, 1up is lower, and the closing 4 follows: {0, 1, 2, 4}. Type 2 marks a folder, so
   // in the second case row 2 is both the first file and the last row, giving {0, 2, 2}.
   struct
   {
      std::vector<std::string> paths;
      std::vector<unsigned> types;
      std::vector<size_t> indices;
   } cases[] = {
      // Only a greater key starts a letter; a digit counts below 'a'.
      {{"Apple", "banana", "Cherry", "cherry", "1up"}, {1, 1, 1, 1, 1}, {0, 1, 2, 4}},
      // The first file after the folders starts one, whatever its letter.
      {{"x1", "x2", "x3"}, {2, 2, 1}, {0, 2, 2}},
      {{"a", "b", "b", "c"}, {2, 2, 1, 1}, {0, 1, 2, 3, 3}},
      // Past 'z' counts as one key.
      {{"~x", "{y", "zed"}, {1, 1, 1}, {0, 2}},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.paths[0]);
      // A bare list with no level, record or driver call behind it is enough, since the build
      // reads just the rows.
      struct file_list list = {};
      for (size_t i = 0; i < c.paths.size(); i++)
      {
         // Room must be made before file_list_put_entry writes the row at index i.
         ASSERT_TRUE(file_list_grow(&list));
         file_list_put_entry(&list, (unsigned)i, c.paths[i].c_str(), "", c.types[i], 0, 0);
      }
      EXPECT_TRUE(menu_build_scroll_indices(&list));
      // The indices land in the menu state although the list is local. A build must therefore drop
      // those of the case before, or they would pile up across this loop.
      EXPECT_EQ(indices(), c.indices);
      file_list_empty(&list);
      // Emptying the rows leaves the array that held them, and the list struct itself lives on the
      // stack, so the array is released separately.
      free(list.entries);
   }
}

TEST_F(menu_entries_test, scroll_indices_prefer_the_alt_label_and_keep_the_selection_in_the_list)
{
   add_rows({"b", "a", "c"});
   file_list_set_alt_label(menu_selection_list(), 1, "bb");
   // Past the end of three rows. The build pulls it back to the last row, 2, and reports that with
   // navigation_set and scrolling on.
   menu_state_get_ptr()->selection = 7;
   calls.clear();
   EXPECT_TRUE(menu_build_scroll_indices(menu_selection_list()));
   EXPECT_EQ(indices(), (std::vector<size_t>{0, 2, 2}));
   EXPECT_EQ(menu_state_get_ptr()->selection, 2u);
   EXPECT_EQ(calls, std::vector<std::string>{"navigation_set 1"});
}

TEST_F(menu_entries_test, an_empty_list_has_no_scroll_index_and_clears_the_navigation)
{
   // Plants an index left from an earlier list, so the count of 0 below shows that the build
   // discards old ones even when there is nothing to index.
   size_t stale = 5;
   menu_driver_control(MENU_REQ_ADD_SCROLL_INDEX, &stale);
   menu_state_get_ptr()->selection = 3;
   EXPECT_TRUE(menu_entries_control(ENTRIES_REQ_REFRESH_INDICES, menu_selection_list()));
   EXPECT_EQ(menu_state_get_ptr()->scroll_index_count, 0u);
   EXPECT_EQ(menu_state_get_ptr()->selection, 0u);
   EXPECT_EQ(calls.back(), "navigation_clear 1");
   // A letter jump then has nowhere to go.
   EXPECT_FALSE(menu_driver_control(MENU_REQ_NAV_NEXT_LETTER, nullptr));
}

TEST_F(menu_entries_test, popping_restores_the_saved_selection_and_never_pops_the_root)
{
   size_t selection = 99;
   // A null stack is refused before the selection is written.
   EXPECT_FALSE(menu_stack_pop(nullptr, 0, &selection, true));
   push_level("main_menu");
   struct menu_list_stack *stack = nullptr;
   menu_entries_control(ENTRIES_REQ_GET_LIST_STACK, &stack);
   calls.clear();
   // With a single level left the pop fails without side effects: the caller's 99 stays, the stack
   // keeps its row and the driver hears nothing.
   EXPECT_FALSE(menu_stack_pop(stack, 0, &selection, true));
   EXPECT_EQ(selection, 99u);
   EXPECT_EQ(menu_stack_size(), 1u);
   EXPECT_TRUE(calls.empty());

   push_level("settings", "", 8, 4);
   push_level("video_settings", "", 9, 6);
   calls.clear();
   EXPECT_TRUE(menu_stack_pop(stack, 0, &selection, true));
   // The selection handed back is the one saved with the popped level, 6, not the 4 stored with
   // the level that is now on top.
   EXPECT_EQ(selection, 6u);
   EXPECT_EQ(menu_stack_size(), 2u);
   EXPECT_TRUE(menu_entries_control(ENTRIES_REQ_NEEDS_REFRESH, nullptr));
   // With the last argument true the driver is asked to cache first, while the row still exists;
   // then the row is freed, and then the new stack size is visible to list_set_selection.
   const std::vector<std::string> expected = {"cache 0 0", "list_free 2 2", "set_selection 2"};
   EXPECT_EQ(calls, expected);

   bool blocking = false;
   // The pop above raised the rebuild request. Taking it back makes the next check speak for the
   // second pop alone.
   menu_entries_control(ENTRIES_REQ_UNSET_REFRESH, &blocking);
   calls.clear();
   // A null selection is allowed when the caller does not need the value. With the last argument
   // false there is no cache call and no rebuild request.
   EXPECT_TRUE(menu_stack_pop(stack, 0, nullptr, false));
   EXPECT_FALSE(menu_entries_control(ENTRIES_REQ_NEEDS_REFRESH, nullptr));
   EXPECT_EQ(calls, (std::vector<std::string>{"list_free 1 1", "set_selection 1"}));
}

TEST_F(menu_entries_test, popping_to_a_level_stops_at_it_or_at_the_root)
{
   push_level("main_menu", "", 0, 0);
   push_level("quick_menu", "", 102, 3);
   push_level("options", "", 7, 5);
   push_level("deep", "", 8, 2);
   menu_stack_pop_to(nullptr, 102);
   EXPECT_EQ(menu_stack_size(), 2u);
   // With a null label the target is found by its type, 102. Popping deep gives 2, then popping
   // options gives 5; the last pop decides, so 5 remains.
   EXPECT_EQ(menu_state_get_ptr()->selection, 5u);
   EXPECT_TRUE(menu_entries_control(ENTRIES_REQ_NEEDS_REFRESH, nullptr));

   push_level("options", "", 7, 1);
   menu_stack_pop_to("nosuch", 0);
   EXPECT_EQ(menu_stack_size(), 1u);
   // No level matches, so popping goes on to the root: options gives 1, then quick_menu gives 3,
   // and the root stays.
   EXPECT_EQ(menu_state_get_ptr()->selection, 3u);
   // The target is already on top, so nothing is popped.
   menu_stack_pop_to("main_menu", 0);
   EXPECT_EQ(menu_stack_size(), 1u);
}

TEST_F(menu_entries_test, clearing_a_list_tells_the_driver_then_frees_the_records)
{
   push_level("main_menu");
   add_rows({"a", "b"});
   calls.clear();
   {
      // Opened after the rows were added, so their blocks count as foreign when the list frees
      // them, while the user data allocated next counts as the scope's own.
      menu_test_alloc_scope alloc;
      void *user_data = malloc(4);
      menu_selection_list()->entries[0].user_data = user_data;
      EXPECT_TRUE(menu_entries_control(ENTRIES_REQ_CLEAR_LIST, menu_selection_list()));
      // Two records and each row's path and label were the list's; the
      // builder's user data stays the builder's.
      EXPECT_EQ(alloc.foreign_frees(), 6u);
      EXPECT_EQ(alloc.live(), 1u);
      free(user_data);
   }
   EXPECT_EQ(menu_selection_count(), 0u);
   EXPECT_EQ(calls, std::vector<std::string>{"clear 2"});
}

// What the recording callbacks were called with.
std::vector<std::string> cb_calls;
// What the logging callbacks return. It is global, so a test that changes it has to put 0 back for
// the tests after it.
int cb_result = 0;

int record_cb(const std::string &line)
{
   cb_calls.push_back(line);
   return cb_result;
}

// Shared by the select, cancel and scan callbacks, which take the same arguments; the leading word
// tells which slot was called.
int cb_path_kind(const char *kind, const char *path, const char *label, unsigned type, size_t idx)
{
   return record_cb(std::string(kind) + " " + text(path) + " " + text(label) + " " + std::to_string(type) + " " +
                    std::to_string(idx));
}

int cb_select(const char *path, const char *label, unsigned type, size_t idx)
{
   return cb_path_kind("select", path, label, type, idx);
}

int cb_cancel(const char *path, const char *label, unsigned type, size_t idx)
{
   return cb_path_kind("cancel", path, label, type, idx);
}

int cb_scan(const char *path, const char *label, unsigned type, size_t idx)
{
   return cb_path_kind("scan", path, label, type, idx);
}

// Unlike the other path callbacks, ok also receives the row's entry index, logged last: "ok two
// label_two 21 2 44" is row 2 with entry index 44.
int cb_ok(const char *path, const char *label, unsigned type, size_t idx, size_t entry_idx)
{
   return record_cb("ok " + text(path) + " " + text(label) + " " + std::to_string(type) + " " + std::to_string(idx) +
                    " " + std::to_string(entry_idx));
}

// Set by a test to the record whose callbacks it plants. The comparison is by address, so a copy
// of the record would log " other".
struct menu_entry_callbacks *expected_record;

int cb_entry_kind(const char *kind, unsigned type, const char *label, struct menu_entry_callbacks *cbs)
{
   return record_cb(std::string(kind) + " " + std::to_string(type) + " " + text(label) +
                    (cbs == expected_record ? " record" : " other"));
}

int cb_up(unsigned type, const char *label, struct menu_entry_callbacks *cbs)
{
   return cb_entry_kind("up", type, label, cbs);
}

int cb_down(unsigned type, const char *label, struct menu_entry_callbacks *cbs)
{
   return cb_entry_kind("down", type, label, cbs);
}

int cb_info(unsigned type, const char *label, struct menu_entry_callbacks *cbs)
{
   return cb_entry_kind("info", type, label, cbs);
}

int cb_start(unsigned type, const char *label, struct menu_entry_callbacks *cbs)
{
   return cb_entry_kind("start", type, label, cbs);
}

int cb_left(unsigned type, const char *label, bool wrap)
{
   return record_cb("left " + std::to_string(type) + " " + text(label) + (wrap ? " wrap" : " nowrap"));
}

int cb_right(unsigned type, const char *label, bool wrap)
{
   return record_cb("right " + std::to_string(type) + " " + text(label) + (wrap ? " wrap" : " nowrap"));
}

int cb_refresh(struct file_list *list, struct file_list *menu_list)
{
   // The selection list must come first and the menu stack second; swapped lists would log "wrong
   // lists".
   bool right_lists = list == menu_selection_list() && menu_list == menu_stack_list();
   return record_cb(std::string("refresh") + (right_lists ? "" : " wrong lists"));
}

TEST_F(menu_entries_test, each_action_reaches_its_callback_with_its_arguments)
{
   push_level("main_menu");
   // Rows whose ok does nothing (no setting of their label).
   add_rows({"zero", "one"}, 0);
   // Type 21, list index 2 and entry index 44 all differ, so arguments passed in the wrong order
   // show up in the logged line.
   menu_list_add_entry(menu_selection_list(), "two", "label_two", 0, 21, 0, 44);
   struct menu_entry_callbacks *cbs = row_cbs(2);
   expected_record = cbs;
   cbs->action_up = cb_up;
   cbs->action_down = cb_down;
   cbs->action_left = cb_left;
   cbs->action_right = cb_right;
   cbs->action_ok = cb_ok;
   cbs->action_scan = cb_scan;
   cbs->action_cancel = cb_cancel;
   cbs->action_info = cb_info;
   cbs->action_select = cb_select;
   cbs->action_start = cb_start;

   struct menu_entry_view entry = {};
   menu_entry_fill(&entry, 2, nullptr, false);
   EXPECT_EQ(entry.entry_idx, 44u);
   // The null entries are actions that lead to none of the callbacks planted above; they must
   // answer 0 and leave the log empty.
   struct
   {
      enum menu_action_code action;
      const char *call; // NULL: none
   } cases[] = {
      {MENU_ACT_NONE, nullptr},
      {MENU_ACT_UP, "up 21 label_two record"},
      {MENU_ACT_DOWN, "down 21 label_two record"},
      {MENU_ACT_LEFT, "left 21 label_two nowrap"},
      {MENU_ACT_RIGHT, "right 21 label_two nowrap"},
      {MENU_ACT_OK, "ok two label_two 21 2 44"},
      {MENU_ACT_SEARCH, nullptr},
      {MENU_ACT_SCAN, "scan two label_two 21 2"},
      {MENU_ACT_CANCEL, "cancel two label_two 21 2"},
      {MENU_ACT_INFO, "info 21 label_two record"},
      {MENU_ACT_SELECT, "select two label_two 21 2"},
      {MENU_ACT_START, "start 21 label_two record"},
      {MENU_ACT_TOGGLE, nullptr},
      {MENU_ACT_QUIT, nullptr},
   };
   // Running the table with 0 and with -1 tells a result passed through from the callback apart
   // from a constant 0.
   for (int result : {0, -1})
      for (const auto &c : cases)
      {
         SCOPED_TRACE((int)c.action);
         cb_calls.clear();
         cb_result = result;
         int ret = menu_entry_run_action(&entry, 2, c.action);
         if (c.call)
         {
            EXPECT_EQ(ret, result);
            ASSERT_FALSE(cb_calls.empty());
            EXPECT_EQ(cb_calls[0], c.call);
         }
         else
         {
            EXPECT_EQ(ret, 0);
            EXPECT_TRUE(cb_calls.empty());
         }
      }
   cb_result = 0;

   // A row without that callback, or an index past the list, answers 0.
   cb_calls.clear();
   // The view still describes row 2, but the index passed picks the record, so row 2's ok callback
   // is not called here.
   EXPECT_EQ(menu_entry_run_action(&entry, 0, MENU_ACT_OK), 0);
   EXPECT_EQ(menu_entry_run_action(&entry, 7, MENU_ACT_OK), 0);
   EXPECT_TRUE(cb_calls.empty());
   menu_entry_release(&entry);
}

TEST_F(menu_entries_test, letter_actions_jump_through_the_scroll_indices)
{
   push_level("main_menu");
   add_rows({"apple", "avocado", "banana", "cherry"});
   // The first letters a, a, b, c give the indices {0, 2, 3, 3}, the closing 3 repeating the last
   // start.
   menu_build_scroll_indices(menu_selection_list());
   // Stays empty: the letter jumps work from the indices and selection in the menu state, not from
   // the view.
   struct menu_entry_view entry = {};
   EXPECT_EQ(menu_entry_run_action(&entry, 0, MENU_ACT_NEXT_LETTER), 0);
   EXPECT_EQ(menu_state_get_ptr()->selection, 2u);
   EXPECT_EQ(menu_entry_run_action(&entry, 2, MENU_ACT_NEXT_LETTER), 0);
   EXPECT_EQ(menu_state_get_ptr()->selection, 3u);
   EXPECT_EQ(menu_entry_run_action(&entry, 3, MENU_ACT_PREV_LETTER), 0);
   // Going back from row 3 reaches 2 although 3 stands twice in the indices; the repeated end must
   // not hold the jump in place.
   EXPECT_EQ(menu_state_get_ptr()->selection, 2u);
}

TEST_F(menu_entries_test, a_pending_rebuild_runs_the_rows_refresh_once)
{
   push_level("main_menu");
   add_rows({"only"});
   row_cbs(0)->action_refresh = cb_refresh;
   struct menu_entry_view entry = {};
   cb_calls.clear();
   menu_entry_run_action(&entry, 0, MENU_ACT_NONE);
   EXPECT_TRUE(cb_calls.empty());

   bool blocking = false;
   menu_entries_control(ENTRIES_REQ_SET_REFRESH, &blocking);
   // The pending rebuild is served even for MENU_ACT_NONE, so it does not wait for a key press.
   menu_entry_run_action(&entry, 0, MENU_ACT_NONE);
   EXPECT_EQ(cb_calls, std::vector<std::string>{"refresh"});
   // cb_refresh leaves the flag alone, so it is menu_entry_run_action that takes the request back;
   // otherwise the next run would rebuild again.
   EXPECT_FALSE(menu_entries_control(ENTRIES_REQ_NEEDS_REFRESH, nullptr));
   menu_entry_run_action(&entry, 0, MENU_ACT_NONE);
   EXPECT_EQ(cb_calls.size(), 1u);
}

int cb_get_value(struct file_list *, unsigned *spacing, unsigned, unsigned i, const char *menu_label, char *s,
                 size_t len, const char *, const char *, char *path_buf, size_t path_len)
{
   *spacing = 19;
   // menu_label is the current level's label, not the row's, which is why the expected value reads
   // "value 0 of main_menu".
   snprintf(s, len, "value %u of %s", i, menu_label);
   snprintf(path_buf, path_len, "shown path");
   return 0;
}

int cb_label(struct file_list *, unsigned, unsigned i, const char *, const char *path, char *s, size_t len)
{
   // path is the row's own "file.bin", even though the value callback has put "shown path" into
   // the view.
   snprintf(s, len, "rich %s %u", path, i);
   return 0;
}

int cb_sublabel(struct file_list *, unsigned, unsigned, const char *, const char *, char *s, size_t len)
{
   EXPECT_EQ(len, 512u);
   snprintf(s, len, "help line");
   return 0;
}

TEST_F(menu_entries_test, a_view_takes_the_callbacks_texts_and_the_settings_name)
{
   push_level("main_menu");
   add_rows({"file.bin", ""});
   struct menu_entry_callbacks *cbs = row_cbs(0);
   cbs->action_get_value = cb_get_value;
   cbs->action_label = cb_label;
   cbs->action_sublabel = cb_sublabel;
   cbs->checked = true;

   struct menu_entry_view entry = {};
   // The last argument asks for the value callback. With false, further down, the value stays null
   // and the path is the row's own.
   menu_entry_fill(&entry, 0, nullptr, true);
   EXPECT_STREQ(entry.value, "value 0 of main_menu");
   EXPECT_EQ(entry.spacing, 19u);
   EXPECT_STREQ(entry.path, "shown path") << "the representation keeps the value's path";
   EXPECT_STREQ(entry.rich_label, "rich file.bin 0");
   EXPECT_STREQ(entry.sublabel, "help line");
   EXPECT_STREQ(entry.label, "row");
   EXPECT_TRUE(entry.checked);
   // Returns a fresh copy that the caller must free; the view keeps its own text.
   char *rich = menu_entry_copy_rich_label(&entry);
   EXPECT_STREQ(rich, "rich file.bin 0");
   free(rich);
   menu_entry_release(&entry);
   // Release also nulls the pointers, so the same view can be filled again right after.
   EXPECT_EQ(entry.value, nullptr);
   EXPECT_EQ(entry.path, nullptr);

   menu_entry_fill(&entry, 0, nullptr, false);
   EXPECT_EQ(entry.value, nullptr);
   EXPECT_STREQ(entry.path, "file.bin");
   menu_entry_release(&entry);

   // A row without a path shows its setting's name.
   struct setting_record setting = {};
   setting.enum_value_idx = MSG_MAIN_MENU;
   row_cbs(1)->setting = &setting;
   menu_entry_fill(&entry, 1, nullptr, false);
   EXPECT_STREQ(entry.path, "main_menu");
   EXPECT_EQ(entry.idx, 1u);
   menu_entry_release(&entry);
   // Turns off the fallback to the setting's name. An empty path then becomes null in the view,
   // not "", and with no rich label either the copy is null too.
   setting.dont_use_enum_idx_representation = true;
   menu_entry_fill(&entry, 1, nullptr, false);
   EXPECT_EQ(entry.path, nullptr);
   EXPECT_EQ(menu_entry_copy_rich_label(&entry), nullptr);
   menu_entry_release(&entry);
}

TEST_F(menu_entries_test, a_secret_value_shows_the_same_mask_whatever_its_length)
{
   // The mask hides the length as well: 1 and 40 characters look alike. An empty secret stays
   // empty, so an unset password can be told from a set one, and cheevos_username shows that other
   // labels pass unchanged.
   struct
   {
      const char *label;
      const char *value;
      const char *shown;
   } cases[] = {
      {"cheevos_password", "x", SETTING_SECRET_TEXT},
      {"cheevos_password", "0123456789012345678901234567890123456789", SETTING_SECRET_TEXT},
      {"netplay_password", "hunter2", SETTING_SECRET_TEXT},
      {"netplay_spectate_password", "p", SETTING_SECRET_TEXT},
      {"youtube_stream_key", "abcd-efgh", SETTING_SECRET_TEXT},
      {"twitch_stream_key", "live_123", SETTING_SECRET_TEXT},
      {"menu_disable_kiosk_mode_password", "k", SETTING_SECRET_TEXT},
      {"content_show_settings_password", "s", SETTING_SECRET_TEXT},
      {"cheevos_password", "", ""},
      {"cheevos_username", "player", "player"},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.label);
      struct menu_entry_view entry = {};
      // The view borrows string literals here, so it must not go through menu_entry_release, which
      // frees the texts a view owns.
      entry.label = (char *)c.label;
      entry.value = (char *)c.value;
      char shown[256];
      menu_entry_copy_value(&entry, shown, sizeof(shown));
      EXPECT_STREQ(shown, c.shown);
   }
   // A row added by its label enum alone is known by the enum's label.
   struct menu_entry_view by_enum = {};
   by_enum.value = (char *)"secret";
   // Searches for the enum by its English label. The check after the loop rejects 0, which would
   // mean that no label matched.
   for (msg_enum i = 0; i < MSG_ENUM_COUNT; i++)
      if (strcmp(msg_label_en(i), "cheevos_password") == 0)
         by_enum.enum_idx = i;
   ASSERT_NE(by_enum.enum_idx, 0u);
   EXPECT_TRUE(menu_entry_is_secret(&by_enum));
}

int cb_title(const char *path, const char *label, unsigned type, char *s, size_t len)
{
   snprintf(s, len, "%s|%s|%u|%u", path, label, type, (unsigned)len);
   // A value the menu code would not produce by itself in this test, so getting 3 back shows that
   // the callback's result is passed on.
   return 3;
}

TEST_F(menu_entries_test, the_title_comes_from_the_current_levels_callback)
{
   char title[255] = "";
   // Without a level the answer is -1; a level whose record has no title callback gives 0 instead.
   EXPECT_EQ(menu_current_title(title, sizeof(title)), -1) << "no level";
   push_level("settings", "C:\\", 8);
   EXPECT_EQ(menu_current_title(title, sizeof(title)), 0) << "no title callback";
   menu_stack_top_callbacks()->action_get_title = cb_title;
   EXPECT_EQ(menu_current_title(title, sizeof(title)), 3);
   EXPECT_STREQ(title, "C:\\|settings|8|255");
}

TEST_F(menu_entries_test, the_core_title_names_the_core_or_no_core)
{
   struct kelo_system_info *info = &runloop_system_info_ptr()->info;
   // The system info is shared by the whole process, so it is saved here and put back at the end.
   // The checks are EXPECT, which carry on after a failure, so the restore is still reached.
   struct kelo_system_info saved = *info;
   char title[255];
   *info = {};
   menu_core_title_text(title, sizeof(title));
   // The trailing space belongs to the text: name and version are joined by a space, and with no
   // core the version is empty.
   EXPECT_EQ(std::string(title), VANTORO_VERSION " GCC - No Core ");
   info->core_name = "Test Core";
   info->core_version = "v2";
   menu_core_title_text(title, sizeof(title));
   EXPECT_EQ(std::string(title), VANTORO_VERSION " GCC - Test Core v2");
   *info = saved;
}
} // namespace
