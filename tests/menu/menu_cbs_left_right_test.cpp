#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "configuration.h"
#include "kelora-common/lists/file_list.h"
#include "menu/cbs/menu_cbs_bind.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "tests/menu/menu_cbs_test_support.h"

namespace
{
// What the tab-switching driver was told: list_cache's kind and action.
std::vector<std::pair<unsigned, unsigned>> *cached;
size_t tab_now;

size_t tabs_size(void *, unsigned kind)
{
   // One vertical list, two system tabs past the first, three playlists.
   return kind == 0 ? 1 : kind == 1 ? 3 : 2;
}

size_t tabs_selection(void *)
{
   return tab_now;
}

void tabs_cache(void *, unsigned kind, unsigned action)
{
   cached->emplace_back(kind, action);
}

int switched;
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
      driver = *st->driver;
      st->driver = &driver;
      cached = &seen;
      tab_now = 0;
      switched = 0;
   }
   void TearDown() override
   {
      cached = nullptr;
      menu_cbs_test::TearDown();
   }
   void with_tabs(void)
   {
      driver.list_get_size = tabs_size;
      driver.list_get_selection = tabs_selection;
      driver.list_cache = tabs_cache;
   }
   struct menu_driver driver = {};
   std::vector<std::pair<unsigned, unsigned>> seen;
};

TEST_F(menu_cbs_left_right_test, the_top_levels_entries_move_the_tab_and_the_lists_rows_page)
{
   const struct
   {
      const char *menu_label;
      unsigned type;
      const char *left, *right; // "" when nothing is bound
   } rows[] = {
      {"main_menu", 126, "action_left_mainmenu", "action_right_mainmenu"},
      {"settings", 8, "action_left_mainmenu", "action_right_mainmenu"},
      {"main_menu", 124, "action_left_mainmenu", "action_right_mainmenu"},
      {"horizontal_menu", 124, "action_left_mainmenu", "action_right_mainmenu"},
      {"settings", 124, "", ""},
      {"horizontal_menu", 32, "action_left_mainmenu", "action_right_mainmenu"},
      {"deferred_playlist_list", 32, "action_left_scroll", "action_right_scroll"},
      {"history_tab", 3, "", "action_right_mainmenu"},
      {"settings", 3, "", "action_right_scroll"},
      {"playlists_tab", 3, "action_left_mainmenu", "action_right_mainmenu"},
      {"settings", 0, "", ""},
   };
   for (const auto &row : rows)
   {
      SCOPED_TRACE(std::string(row.menu_label) + " " + std::to_string(row.type));
      enter(row.menu_label);
      struct menu_entry_callbacks *cbs = add("row", 0, row.type);
      ASSERT_NE(cbs, nullptr);
      EXPECT_EQ(std::string(cbs->action_left_ident ? cbs->action_left_ident : ""), row.left);
      EXPECT_EQ(std::string(cbs->action_right_ident ? cbs->action_right_ident : ""), row.right);
   }
}

TEST_F(menu_cbs_left_right_test, a_tab_move_stops_at_the_ends_without_wraparound_and_switches_the_list)
{
   with_tabs();
   config_get_ptr()->bools.menu_navigation_wraparound_enable = false;
   enter("main_menu");
   struct menu_entry_callbacks *cbs = add("load_core", 0, 126);
   ASSERT_NE(cbs, nullptr);
   cbs->action_content_list_switch = seen_switch;

   EXPECT_EQ(cbs->action_left(126, "load_core", false), 0);
   tab_now = 5;
   EXPECT_EQ(cbs->action_right(126, "load_core", false), 0);
   EXPECT_TRUE(seen.empty()) << "no move past either end";
   EXPECT_EQ(switched, 0);

   tab_now = 2;
   EXPECT_EQ(cbs->action_right(126, "load_core", false), 0);
   EXPECT_EQ(cbs->action_left(126, "load_core", false), 0);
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
   for (unsigned i = 0; i < 40; i++)
      add("row", 0, 32);
   struct menu_state *st = menu_state_get_ptr();
   struct menu_entry_callbacks *cbs = (struct menu_entry_callbacks *)menu_selection_list()->entries[0].action_data;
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
      st->selection = row.from;
      EXPECT_EQ(cbs->action_left(32, "row", false), 0);
      EXPECT_EQ(st->selection, row.left);
   }
}
} // namespace
