/*
 * Checks which left and right callbacks a row is bound to, then runs the two that move through the
 * menu itself: the tab move and the page scroll. The binding depends on the label of the open
 * list, the row's label, its enum and its type, so the tables vary these and compare idents. For
 * the tab move the fixture swaps in a copy of the menu driver whose slots report a fixed layout
 * and record each request. Page moves are read back from the selection in the menu state.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "config/configuration.h"
#include "kelora-common/lists/file_list.h"
#include "menu/cbs/menu_cbs_bind.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "messages/msg_ids.h"
#include "tests/menu/menu_cbs_test_support.h"

namespace
{
// What the tab-switching driver was told: list_cache's kind and action.
std::vector<std::pair<unsigned, unsigned>> *cached;
// The position the test driver reports as current. A recorded move does not change it, so a test
// sets it by hand before a press.
size_t tab_now;

// The last position a tab move can reach is 3 + 2 = 5, which is why the tests use 5 for the right
// end.
size_t tabs_size(void *, unsigned kind)
{
   // One vertical list, two system tabs past the first, three playlists.
   return kind == 0 ? 1 : kind == 1 ? 3 : 2;
}

size_t tabs_selection(void *)
{
   return tab_now;
}

// Driver slots are plain function pointers without access to the fixture, so the request goes
// through the file-level pointer that SetUp aims at the fixture's vector.
void tabs_cache(void *, unsigned kind, unsigned action)
{
   cached->emplace_back(kind, action);
}

int switched;
// Takes the place of a row's list switch callback and only counts, so a test can tell a move that
// switched the list from a press that did nothing.
int seen_switch(struct file_list *, struct file_list *, const char *, const char *, unsigned)
{
   switched++;
   return 0;
}

class menu_cbs_left_right_test : public menu_cbs_test
{
protected:
   void SetUp() override
   {
      menu_cbs_test::SetUp();
      struct menu_state *st = menu_state_get_ptr();
      // The driver is copied and the menu state pointed at the copy, so replacing slots in
      // with_tabs leaves the shared driver as it was. This needs a driver already set in the
      // state, hence the base SetUp first.
      driver = *st->driver;
      st->driver = &driver;
      cached = &seen;
      tab_now = 0;
      switched = 0;
   }
   void TearDown() override
   {
      // The vector dies with the fixture, so the file-level pointer must not outlive it.
      cached = nullptr;
      menu_cbs_test::TearDown();
   }
   // Kept out of SetUp because the binding tests only compare idents and need no tab layout.
   void with_tabs(void)
   {
      driver.list_get_size = tabs_size;
      driver.list_get_selection = tabs_selection;
      driver.list_cache = tabs_cache;
   }
   struct menu_driver driver = {};
   std::vector<std::pair<unsigned, unsigned>> seen;
};

// The same type can bind differently under another list: 124 moves the tab under "main_menu" but
// is generic under "settings", and 32 moves the tab under "horizontal_menu" but pages through a
// playlist. Left and right are chosen separately, as type 3 under "history_tab" shows with a
// generic left and a tab move on the right.
TEST_F(menu_cbs_left_right_test, the_top_levels_entries_move_the_tab_and_the_lists_rows_page)
{
   const struct
   {
      const char *menu_label;
      unsigned type;
      const char *left, *right;
   } rows[] = {
      {"main_menu", 126, "action_left_mainmenu", "action_right_mainmenu"},
      {"settings", 8, "action_left_mainmenu", "action_right_mainmenu"},
      {"main_menu", 124, "action_left_mainmenu", "action_right_mainmenu"},
      {"horizontal_menu", 124, "action_left_mainmenu", "action_right_mainmenu"},
      {"settings", 124, "bind_left_generic", "bind_right_generic"},
      {"horizontal_menu", 32, "action_left_mainmenu", "action_right_mainmenu"},
      {"deferred_playlist_list", 32, "action_left_scroll", "action_right_scroll"},
      {"history_tab", 3, "bind_left_generic", "action_right_mainmenu"},
      {"settings", 3, "bind_left_generic", "action_right_scroll"},
      {"playlists_tab", 3, "action_left_mainmenu", "action_right_mainmenu"},
      {"settings", 0, "bind_left_generic", "bind_right_generic"},
   };
   for (const auto &row : rows)
   {
      SCOPED_TRACE(std::string(row.menu_label) + " " + std::to_string(row.type));
      // The list has to be open before the row is added, because its label takes part in choosing
      // the callbacks that are read right after.
      enter(row.menu_label);
      struct menu_entry_callbacks *cbs = add("row", 0, row.type);
      ASSERT_NE(cbs, nullptr);
      EXPECT_EQ(std::string(cbs->action_left_ident), row.left);
      EXPECT_EQ(std::string(cbs->action_right_ident), row.right);
   }
}

// Type 854 shows the order of the choice. With the label of player 3 the row stays generic, with
// that of player 17 the label no longer matches and the type makes it a cheat row, and under
// "playlists_tab" the tab move wins over the type.
TEST_F(menu_cbs_left_right_test, rows_bind_their_own_step_by_label_first_then_by_type)
{
   // Left and right need not match here either: "cheat_delete_all" has a callback of its own on
   // the right only, so its left falls back to the tab move that type 126 gets. The type rows sit
   // on the edges of their ranges, such as 153 and 408 for shader parameters, with 409 already
   // generic.
   const struct
   {
      const char *menu_label;
      const char *label;
      const char *label_enum; // nullptr: none
      unsigned type;
      const char *left, *right;
   } rows[] = {
      // By label.
      {"settings", "input_player3_joypad_index", nullptr, 854, "bind_left_generic", "bind_right_generic"},
      {"settings", "input_player17_joypad_index", nullptr, 854, "action_left_cheat", "action_right_cheat"},
      {"playlists_tab", "row", nullptr, 854, "action_left_mainmenu", "action_right_mainmenu"},
      {"settings", "kedb_entry_publisher", nullptr, 854, "action_left_scroll", "action_right_scroll"},
      {"history_tab", "row", "no_items", 0, "action_left_mainmenu", "action_right_mainmenu"},
      {"settings", "row", "no_playlist_entries_available", 0, "action_left_scroll", "action_right_scroll"},
      {"images_tab", "row", "take_screenshot", 0, "action_left_mainmenu", "action_right_mainmenu"},
      {"quick_menu", "row", "take_screenshot", 126, "action_left_mainmenu", "action_right_mainmenu"},
      {"quick_menu", "row", "take_screenshot", 0, "bind_left_generic", "bind_right_generic"},
      {"settings", "row", "subsystem_load", 0, "action_left_mainmenu", "action_right_mainmenu"},
      {"settings", "row", "screen_resolution", 0, "action_left_video_resolution", "action_right_video_resolution"},
      {"settings", "row", "video_shader_filter_pass", 435, "action_left_shader_filter_pass",
       "action_right_shader_filter_pass"},
      {"settings", "row", "video_shader_scale_pass", 461, "action_left_shader_scale_pass",
       "action_right_shader_scale_pass"},
      {"settings", "row", "video_shader_num_passes", 0, "action_left_shader_num_passes",
       "action_right_shader_num_passes"},
      {"settings", "row", "cheat_num_passes", 0, "action_left_cheat_num_passes", "action_right_cheat_num_passes"},
      {"settings", "row", "video_shader_watch_files", 0, "action_left_shader_watch_for_changes",
       "action_right_shader_watch_for_changes"},
      {"settings", "row", "open_archive_detect_core", 0, "action_left_scroll", "action_right_scroll"},
      {"settings", "row", "cheat_delete_all", 126, "action_left_mainmenu", "action_right_cheat_delete_all"},
      // By type.
      {"settings", "row", nullptr, 6853, "action_left_cheat", "action_right_cheat"},
      {"settings", "row", nullptr, 649, "audio_mixer_stream_volume_left", "audio_mixer_stream_volume_right"},
      {"settings", "row", nullptr, 153, "shader_action_parameter_left", "shader_action_parameter_right"},
      {"settings", "row", nullptr, 408, "shader_action_parameter_left", "shader_action_parameter_right"},
      {"settings", "row", nullptr, 7281, "action_left_input_desc", "action_right_input_desc"},
      {"settings", "row", nullptr, 7282, "action_left_input_desc_kbd", "action_right_input_desc_kbd"},
      {"settings", "row", nullptr, 9474, "action_left_input_desc_kbd", "action_right_input_desc_kbd"},
      {"settings", "row", nullptr, 65536, "core_setting_left", "core_setting_right"},
      {"settings", "row", nullptr, 131071, "core_setting_left", "core_setting_right"},
      {"settings", "row", nullptr, 131072, "playlist_association_left", "playlist_association_right"},
      {"settings", "row", nullptr, 487, "disk_options_disk_idx_left", "disk_options_disk_idx_right"},
      {"settings", "row", nullptr, 409, "bind_left_generic", "bind_right_generic"},
   };
   for (const auto &row : rows)
   {
      SCOPED_TRACE(std::string(row.menu_label) + " " + row.label + " " + (row.label_enum ? row.label_enum : "-") + " " +
                   std::to_string(row.type));
      enter(row.menu_label);
      struct menu_entry_callbacks *cbs = add(row.label, row.label_enum ? msg_label_enum(row.label_enum) : 0, row.type);
      ASSERT_NE(cbs, nullptr);
      EXPECT_EQ(std::string(cbs->action_left_ident), row.left);
      EXPECT_EQ(std::string(cbs->action_right_ident), row.right);
   }

   // The default filter row has no label text of its own.
   struct menu_entry_callbacks cbs = {};
   cbs.enum_idx = MSG_VIDEO_SHADER_DEFAULT_FILTER;
   // The binder returns 0 when it found a specific callback and -1 when it left the generic one or
   // got no callbacks to fill.
   EXPECT_EQ(menu_bind_right(&cbs, "", 0, "settings", 0), 0);
   EXPECT_EQ(std::string(cbs.action_right_ident), "action_right_shader_filter_default");
   // Emptied so that the enum of the filter row cannot choose the callback again.
   cbs = {};
   EXPECT_EQ(menu_bind_left(&cbs, "row", 0, "settings", 0), -1) << "only the generic step";
   EXPECT_EQ(std::string(cbs.action_left_ident), "bind_left_generic");
   EXPECT_EQ(menu_bind_right(nullptr, "row", 0, "settings", 0), -1);
}

TEST_F(menu_cbs_left_right_test, a_tab_move_stops_at_the_ends_without_wraparound_and_switches_the_list)
{
   with_tabs();
   config_get_ptr()->bools.menu_navigation_wraparound_enable = false;
   enter("main_menu");
   struct menu_entry_callbacks *cbs = add("load_core", 0, 126);
   ASSERT_NE(cbs, nullptr);
   // Set after the row was added, since binding fills the callbacks and this must replace what it
   // chose.
   cbs->action_content_list_switch = seen_switch;

   // SetUp left the position at 0, the left end, so there is nowhere to go.
   EXPECT_EQ(cbs->action_left(126, "load_core", false), 0);
   tab_now = 5;
   EXPECT_EQ(cbs->action_right(126, "load_core", false), 0);
   EXPECT_TRUE(seen.empty()) << "no move past either end";
   EXPECT_EQ(switched, 0);

   // Position 2 has neighbours on both sides. As the test driver stays at 2, both presses start
   // from there.
   tab_now = 2;
   EXPECT_EQ(cbs->action_right(126, "load_core", false), 0);
   EXPECT_EQ(cbs->action_left(126, "load_core", false), 0);
   // The second number is the action handed to the driver: 4 for the right press, then 3 for the
   // left one. Each move also ran the list switch once, which gives the count of 2.
   EXPECT_EQ(seen, (std::vector<std::pair<unsigned, unsigned>>{{1, 4}, {1, 3}}));
   EXPECT_EQ(switched, 2);

   config_get_ptr()->bools.menu_navigation_wraparound_enable = true;
   tab_now = 5;
   EXPECT_EQ(cbs->action_right(126, "load_core", false), 0);
   EXPECT_EQ(seen.size(), 3u) << "wraparound goes round to the first tab";
}

TEST_F(menu_cbs_left_right_test, a_page_is_eight_rows_longer_as_it_speeds_up_and_stops_at_the_ends)
{
   enter("deferred_playlist_list");
   // Forty rows make 39 the last index, the value a page to the right is cut to.
   for (unsigned i = 0; i < 40; i++)
      add("row", 0, 32);
   struct menu_state *st = menu_state_get_ptr();
   // The callback works on the selection in the menu state and not on the row it was bound to, so
   // the first row's callbacks serve for each start position.
   struct menu_entry_callbacks *cbs = (struct menu_entry_callbacks *)menu_selection_list()->entries[0].action_data;
   // A page is 8 rows at accelerations 0 and 5, 12 at 6 and 16 at 10: from 20 these give 28, 32
   // and 36 to the right. From 35 a page of 8 would reach 43 and stops at 39, and from 8 to the
   // left it lands exactly on 0.
   const struct
   {
      unsigned accel;
      size_t from, right, left;
   } rows[] = {{0, 15, 23, 7}, {5, 20, 28, 12}, {6, 20, 32, 8}, {10, 20, 36, 4}, {0, 35, 39, 27}, {0, 8, 16, 0}};
   for (const auto &row : rows)
   {
      SCOPED_TRACE("acceleration " + std::to_string(row.accel) + " from " + std::to_string(row.from));
      st->scroll_accel = row.accel;
      st->selection = row.from;
      EXPECT_EQ(cbs->action_right(32, "row", false), 0);
      EXPECT_EQ(st->selection, row.right);
      // The right press moved the selection, so the start is set again before going left.
      st->selection = row.from;
      EXPECT_EQ(cbs->action_left(32, "row", false), 0);
      EXPECT_EQ(st->selection, row.left);
   }
}
} // namespace
