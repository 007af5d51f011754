/*
 * Runs a displaylist_request through its two stages: displaylist_fill or displaylist_push_by_label
 * chooses and builds a list, then displaylist_finish acts on the flags left in the request. The
 * fill offers the list number to the recording driver first and builds rows itself if the driver
 * does not answer 0. The finish step sorts, adds closing rows, clears navigation and hands a
 * pushed list to populate_entries. Tests compare the rows in the selection list and the shared
 * displaylist_calls log, which they empty between steps to see one stage alone. The last test does
 * without the fixture and runs a whole menu program.
 */
#include "menu/menu_displaylist.h"

#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/configuration.h"
#include "kelora-common/lists/file_list.h"
#include "menu/menu_dialog.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "menu/menu_shared.h"
#include "tests/menu/menu_displaylist_test_support.h"
#include "tests/menu/menu_test_program.h"

namespace
{
using rows = std::vector<displaylist_row>;

// Asks for the menu-wide refresh state. This is not the request's set_entries_refresh flag, which
// has no effect here until displaylist_finish has run.
bool needs_refresh(void)
{
   return menu_entries_control(ENTRIES_REQ_NEEDS_REFRESH, nullptr);
}

// Looks at the eight flags the fill can leave for the finish step, not at the texts, type or
// selection. A flag added to the request has to be added here too, or the "nothing changed" tests
// will not notice it.
bool flags_clear(const struct displaylist_request &r)
{
   return !r.sort && !r.refresh_indices && !r.set_entries_refresh && !r.push && !r.empty_playlist_entry &&
          !r.reset_selection && !r.core_updater_entries && !r.nav_clear;
}

// The fixed label "row" tells rows put in by a test from rows the fill or finish step made.
void add_row(const char *path, unsigned type = 1)
{
   menu_list_add_entry(menu_selection_list(), path, "row", 0, type, 0, 0);
}

TEST_F(displaylist_test, a_driver_that_builds_the_list_itself_gets_nothing_else_done)
{
   // This row shows whether a fill emptied the list: it survives when the driver takes over and is
   // gone after DL_NETPLAY_SUBLIST.
   add_row("kept");
   displaylist_list_push_answer = 0;
   EXPECT_TRUE(displaylist_fill(DL_SETTINGS_ALL, &info));
   EXPECT_EQ(displaylist_calls, std::vector<std::string>{"list_push 9"});
   EXPECT_EQ(displaylist_rows(info.list), (rows{{"kept", "row", 1}}));
   EXPECT_TRUE(flags_clear(info));

   // Any other answer: the list's own case runs.
   displaylist_list_push_answer = 1;
   // The log only grows, so without this the "list_push 9" of the first fill would still be in
   // front.
   displaylist_calls.clear();
   EXPECT_TRUE(displaylist_fill(DL_NETPLAY_SUBLIST, &info));
   EXPECT_EQ(displaylist_calls, std::vector<std::string>{"list_push 120"});
   EXPECT_TRUE(displaylist_rows(info.list).empty());
   EXPECT_TRUE(info.push);
   // The flags differ from list to list: this one asks to be pushed but needs no scroll indices.
   EXPECT_FALSE(info.refresh_indices);
}

TEST_F(displaylist_test, without_a_menu_handle_nothing_is_built)
{
   add_row("kept");
   struct menu_handle *handle = menu_state_get_ptr()->handle;
   // The handle is taken away for the one call and put back at once, so that TearDown finds the
   // menu SetUp made.
   menu_state_get_ptr()->handle = nullptr;
   EXPECT_FALSE(displaylist_fill(DL_NETPLAY_SUBLIST, &info));
   menu_state_get_ptr()->handle = handle;
   // An empty log means the handle is checked before the driver is asked, unlike an unknown
   // number, which still reaches list_push.
   EXPECT_TRUE(displaylist_calls.empty());
   EXPECT_EQ(displaylist_rows(info.list).size(), 1u);
   EXPECT_TRUE(flags_clear(info));
}

TEST_F(displaylist_test, numbers_out_of_range_and_the_empty_cases_change_nothing)
{
   add_row("kept");
   // The same request serves all five numbers. That works because no round may change it, which
   // flags_clear confirms each time.
   for (unsigned n : {0u, 96u, 116u, 131u, 1000u})
   {
      displaylist_calls.clear();
      EXPECT_TRUE(displaylist_fill((enum displaylist_type)n, &info)) << n;
      EXPECT_EQ(displaylist_rows(info.list), (rows{{"kept", "row", 1}})) << n;
      EXPECT_TRUE(flags_clear(info)) << n;
      // The driver is asked before the fill looks at the number, so even 1000 is logged as
      // "list_push 1000".
      EXPECT_EQ(displaylist_calls, std::vector<std::string>{"list_push " + std::to_string(n)});
   }
}

TEST_F(displaylist_test, the_placeholder_lists_add_the_requested_row_and_are_not_pushed)
{
   // What one list type does beyond adding its row: cached expects a list_cache call, and the
   // other two expect the request flags nav_clear and set_entries_refresh.
   struct placeholder
   {
      enum displaylist_type type;
      bool cached;
      bool nav_clear;
      bool refresh;
   };
   const placeholder cases[] = {
      {DL_SINGLE_ENTRY, false, false, false},   {DL_HELP, false, false, false},
      {DL_GENERIC, true, true, true},           {DL_GENERIC_FILE_SELECT, true, true, true},
      {DL_GENERIC_PLAYLISTS, true, true, true}, {DL_GENERIC_KEEP_SELECTION, true, false, true},
   };
   for (const placeholder &c : cases)
   {
      // The texts come from strdup and belong to the request. They have to be freed before the
      // next line overwrites the pointers.
      displaylist_request_free_texts(&info);
      info = request();
      menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info.list);
      add_row("kept");
      info.path = strdup("C:\\games");
      info.label = strdup("detect_core_list");
      info.type = 33;
      // The selection travels into the new row as its dir_index, so 4 has to come back from
      // entries[1] below.
      info.selection = 4;
      // Set again in each round because DL_HELP uses it up. After the other types the help must
      // still be pending.
      menu_help_set_pending(MENU_HELP_WELCOME);
      displaylist_calls.clear();
      ASSERT_TRUE(displaylist_fill(c.type, &info)) << c.type;
      // Appended to what the list held: these cases do not empty it.
      EXPECT_EQ(displaylist_rows(info.list), (rows{{"kept", "row", 1}, {"C:\\games", "detect_core_list", 33}}))
         << c.type;
      EXPECT_EQ(info.list->entries[1].dir_index, 4u);
      std::vector<std::string> expected = {"list_push " + std::to_string(c.type)};
      // The order counts as well: the driver is offered the list first, and list_cache is called
      // only after it has declined.
      if (c.cached)
         expected.push_back("cache 0 0");
      EXPECT_EQ(displaylist_calls, expected) << c.type;
      EXPECT_EQ(info.nav_clear, c.nav_clear) << c.type;
      EXPECT_EQ(info.set_entries_refresh, c.refresh) << c.type;
      EXPECT_FALSE(info.push || info.refresh_indices) << c.type;
      EXPECT_EQ(menu_help_is_pending(), c.type != DL_HELP) << c.type;
   }
   // The last case leaves the help pending, and that state is not part of the request, so it is
   // cleared by hand.
   menu_help_pending_clear(0);
}

TEST_F(displaylist_test, the_generic_list_with_empty_texts_only_clears_navigation_and_asks_for_a_refresh)
{
   info.path = strdup("");
   info.label = strdup("");
   ASSERT_TRUE(displaylist_fill(DL_GENERIC, &info));
   // Empty texts do not suppress the row: one with an empty path and label and type 0 is still
   // added.
   EXPECT_EQ(displaylist_rows(info.list), (rows{{"", "", 0}}));
   // Drops the list_push and cache entries of the fill, so that the next comparison covers the
   // finish step alone.
   displaylist_calls.clear();
   // The fill has only noted its wish in the request. The menu itself is told to refresh when
   // displaylist_finish runs.
   EXPECT_FALSE(needs_refresh());
   EXPECT_TRUE(displaylist_finish(&info));
   EXPECT_EQ(displaylist_calls, std::vector<std::string>{"navigation_clear 1"}) << "no populate: not pushed";
   EXPECT_TRUE(needs_refresh());
   EXPECT_EQ(displaylist_rows(info.list).size(), 1u);
}

TEST_F(displaylist_test, the_core_updater_rows_close_a_sorted_list_unless_in_kiosk_mode)
{
   struct settings *s = config_get_ptr();
   // These rows are added after the sort. Sorted in with the others, "Download a Core" would stand
   // between "Apple.dll" and "zebra.dll" instead of behind both.
   const rows updater = {{"Download a Core", "core_updater_list", 126},
                         {"Install or Restore a Core", "sideload_core", 126}};
   struct updater_case
   {
      bool show;
      bool kiosk;
      bool requested;
      bool expected;
   };
   // The rows need all three conditions: the setting on, kiosk mode off and the request's flag
   // set. Each later case breaks exactly one of them.
   const updater_case cases[] = {
      {true, false, true, true},
      {true, true, true, false},
      {false, false, true, false},
      {true, false, false, false},
   };
   for (const updater_case &c : cases)
   {
      menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info.list);
      s->bools.menu_show_core_updater = c.show;
      s->bools.kiosk_mode_enable = c.kiosk;
      add_row("zebra.dll");
      add_row("Apple.dll");
      // Every flag the case depends on is set in each round, so no round relies on what the
      // previous finish left in info.
      info.sort = true;
      info.core_updater_entries = c.requested;
      info.push = true;
      displaylist_calls.clear();
      EXPECT_TRUE(displaylist_finish(&info));
      rows expected = {{"Apple.dll", "row", 1}, {"zebra.dll", "row", 1}};
      if (c.expected)
         expected.insert(expected.end(), updater.begin(), updater.end());
      EXPECT_EQ(displaylist_rows(info.list), expected) << c.show << c.kiosk << c.requested;
      // The request has no texts here, hence the two "(null)". The push flag alone decides that
      // populate_entries is called.
      EXPECT_EQ(displaylist_calls, std::vector<std::string>{"populate (null) (null) 0"});
   }
}

TEST_F(displaylist_test, a_pending_first_entry_tops_the_next_finished_list_once)
{
   // This entry is shared state outside the request: whoever fills it affects the next list to be
   // finished, whichever that is. SetUp empties it for that reason.
   struct displaylist_pending_entry *pending = displaylist_pending_first_entry();
   strcpy(pending->path, "C:\\cores\\running.dll");
   strcpy(pending->label, "detect_core_list_ok_current_core");
   pending->enum_idx = 7;
   strcpy(pending->display, "Current core: Running");
   add_row("other.dll");
   info.sort = true;
   EXPECT_TRUE(displaylist_finish(&info));
   // The path and label are copied as they stand, while type 6 comes from the finish step, since
   // nothing here sets a type.
   EXPECT_EQ(displaylist_rows(info.list),
             (rows{{"C:\\cores\\running.dll", "detect_core_list_ok_current_core", 6}, {"other.dll", "row", 1}}));
   EXPECT_STREQ(info.list->entries[0].alt_label, "Current core: Running");
   // Emptying the fields is what makes the entry work only once. The second request below then
   // finds nothing to add.
   EXPECT_STREQ(pending->display, "");
   EXPECT_STREQ(pending->path, "");
   EXPECT_EQ(pending->enum_idx, 0u);

   // Consumed: the next list gets nothing on top.
   struct displaylist_request next = request();
   menu_entries_control(ENTRIES_REQ_CLEAR_LIST, next.list);
   add_row("third.dll");
   EXPECT_TRUE(displaylist_finish(&next));
   EXPECT_EQ(displaylist_rows(next.list), (rows{{"third.dll", "row", 1}}));
}

TEST_F(displaylist_test, the_finish_step_builds_indices_resets_the_selection_and_hands_over_a_pushed_list)
{
   add_row("alpha");
   add_row("beta");
   add_row("gamma");
   // Starts away from 0, so that the reset can be seen.
   menu_state_get_ptr()->selection = 2;
   info.refresh_indices = true;
   info.reset_selection = true;
   info.push = true;
   info.empty_playlist_entry = true;
   info.path = strdup("C:\\playlists");
   info.label = strdup("playlist");
   info.type = 14;
   EXPECT_TRUE(displaylist_finish(&info));
   EXPECT_EQ(menu_state_get_ptr()->selection, 0u);
   EXPECT_GE(menu_state_get_ptr()->scroll_index_count, 1u);
   // The row is added although three rows are already there: the finish step goes by the
   // empty_playlist_entry flag and does not look whether the list is empty.
   EXPECT_EQ(displaylist_rows(info.list).back(),
             (displaylist_row{"No playlist entries available.", "no_playlist_entries_available", 152}));
   EXPECT_EQ(displaylist_calls, std::vector<std::string>{"populate C:\\playlists playlist 14"});
}

TEST_F(displaylist_test, the_playlists_tab_without_a_playlist_folder_shows_only_the_empty_row)
{
   strcpy(config_get_ptr()->paths.playlist_directory, "");
   add_row("stale");
   // The label and extensions are heap copies because the push replaces both, and the request's
   // texts are freed in TearDown.
   info.label = strdup("playlists_tab");
   info.exts = strdup("zip");
   ASSERT_TRUE(displaylist_push_by_label(&info, "playlists_tab"));
   // Without a folder the function returns before the fill, so the driver is not asked. The type,
   // label and flags are set all the same, for the finish step to use.
   EXPECT_TRUE(displaylist_calls.empty()) << "no fill";
   EXPECT_STREQ(info.exts, "lpl");
   EXPECT_STREQ(info.label, "select_from_collection");
   EXPECT_EQ(info.type, 42u);
   EXPECT_TRUE(info.push && info.refresh_indices && info.empty_playlist_entry);
   EXPECT_TRUE(displaylist_finish(&info));
   // The stale row is gone, so the list was emptied even though no fill ran.
   EXPECT_EQ(displaylist_rows(info.list),
             (rows{{"No playlist entries available.", "no_playlist_entries_available", 152}}));

   // With a folder the path becomes a copy of it and the fill runs.
   strcpy(config_get_ptr()->paths.playlist_directory, "C:\\playlists");
   displaylist_calls.clear();
   // The request's own label is "select_from_collection" by now. The tab is chosen by the
   // argument, not by that label.
   ASSERT_TRUE(displaylist_push_by_label(&info, "playlists_tab"));
   EXPECT_STREQ(info.path, "C:\\playlists");
   EXPECT_EQ(displaylist_calls, std::vector<std::string>{"list_push 42"});
}

TEST_F(displaylist_test, tab_labels_choose_their_lists_and_other_labels_answer_false)
{
   // The numbers are list types as the driver receives them. For example, "settings_tab" gives 9,
   // the same number that DL_SETTINGS_ALL logs in the first test.
   const std::pair<const char *, unsigned> tabs[] = {
      {"history_tab", 12},  {"favorites_tab", 13},   {"settings_tab", 9}, {"Start or Continue Cheat Search", 75},
      {"music_tab", 16},    {"video_tab", 15},       {"images_tab", 17},  {"add_tab", 123},
      {"netplay_tab", 124}, {"horizontal_menu", 10},
   };
   for (auto [label, type] : tabs)
   {
      displaylist_calls.clear();
      // The driver builds each: only the choice of list is seen.
      displaylist_list_push_answer = 0;
      EXPECT_TRUE(displaylist_push_by_label(&info, label)) << label;
      EXPECT_EQ(displaylist_calls, std::vector<std::string>{"list_push " + std::to_string(type)}) << label;
   }
   displaylist_calls.clear();
   // False tells the caller that the label names no tab. A null label gets the same answer, and in
   // both cases the driver is not asked.
   EXPECT_FALSE(displaylist_push_by_label(&info, "main_menu"));
   EXPECT_FALSE(displaylist_push_by_label(&info, nullptr));
   EXPECT_TRUE(displaylist_calls.empty());
}

TEST_F(displaylist_test, the_shared_lists_init_makes_the_main_menu_the_first_level_through_list_7)
{
   // SetUp has already put a "main_menu" level on the stack. It is removed so that the level found
   // below can only come from the init, which also shows in its null path where SetUp used an
   // empty one.
   menu_entries_control(ENTRIES_REQ_CLEAR_LIST, menu_stack_list());
   displaylist_calls.clear();
   EXPECT_TRUE(menu_shared_lists_init(menu_state_get_ptr()->handle));
   EXPECT_EQ(displaylist_rows(menu_stack_list()), (rows{{"(null)", "main_menu", 0}}));
   // The driver declined, so the menu's own main menu was built and handed over.
   EXPECT_EQ(displaylist_calls, (std::vector<std::string>{"list_push 7", "populate (null) main_menu 0"}));
}

TEST(displaylist_program, a_run_starts_on_the_main_menu_and_ends_cleanly)
{
   menu_test_program program;
   program.start();
   program.start_menu();
   // An assertion rather than an expectation, because the next line reads entries[0].
   ASSERT_EQ(menu_stack_size(), 1u);
   EXPECT_STREQ(menu_stack_list()->entries[0].label, "main_menu");
   menu_set_visible(true);
   // Five passes with the menu shown and no key pressed must neither end the run nor leave the
   // main menu.
   for (int i = 0; i < 5; i++)
      EXPECT_NE(program.pass(), -1);
   EXPECT_STREQ(menu_stack_list()->entries[0].label, "main_menu");
}
} // namespace
