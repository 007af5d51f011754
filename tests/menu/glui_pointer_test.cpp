/*
 * Checks where presses and releases land on the screen and which callback they run. A press picks
 * the row under it and moves the selection; a release may run a row's select, go back from the
 * header or switch tabs in the bar at the bottom. The callbacks write their names into a shared
 * log and return different numbers, so both the log and the result tell which one ran. The layout
 * is set by hand, which lets the cases name exact pixels.
 */
#include "menu/drivers/glui.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelora-common/lists/file_list.h"
#include "menu/cbs/menu_cbs.h"
#include "tests/menu/glui_fixture.h"

using namespace glui_fixture;

namespace
{
std::vector<std::string> calls;

// Returns 3, where select returns 7 and switch 5, so a result passed up through the driver names
// its callback.
int rec_cancel(const char *, const char *, unsigned, size_t idx)
{
   calls.push_back("cancel " + std::to_string(idx));
   return 3;
}

int rec_select(const char *, const char *, unsigned, size_t idx)
{
   calls.push_back("select " + std::to_string(idx));
   return 7;
}

// Also logs whether the two lists came as the selection list first and the menu stack second;
// swapped, they would read "other".
int rec_switch(struct file_list *list, struct file_list *menu_list, const char *path, const char *label, unsigned type)
{
   calls.push_back("switch " + std::string(path) + "|" + label + "|" + std::to_string(type) +
                   (list == menu_selection_list() && menu_list == menu_stack_list() ? " lists" : " other"));
   return 5;
}

// A 1000 x 800 screen, a header of 100 and a tab bar of 80 pixels, five
// rows of 50 pixels from the top of the list.
class glui_pointer : public glui_menu
{
protected:
   void SetUp() override
   {
      glui_menu::SetUp();
      glui = start();
      ASSERT_NE(glui, nullptr);
      video_driver_set_size(1000, 800);
      menu_display_set_header_height(100);
      glui->tabs_height = 80;
      glui->scroll_y = 0;
      list = menu_selection_list();
      menu_entries_control(ENTRIES_REQ_CLEAR_LIST, list);
      for (unsigned i = 0; i < 5; i++)
      {
         // Adding through the menu gives the entry both its node and its callbacks. The node's
         // position and height are then overwritten, so the rows do not depend on the density.
         menu_list_add_entry(list, "path", "row", MSG_UNKNOWN, 0, 0, 0);
         struct glui_node *node = (struct glui_node *)list->entries[i].user_data;
         ASSERT_NE(node, nullptr);
         // On the screen, row i runs from 100 + 50 * i to 150 + 50 * i while nothing is scrolled.
         node->y = 50.0f * i;
         node->line_height = 50;
         struct menu_entry_callbacks *cbs = (struct menu_entry_callbacks *)list->entries[i].action_data;
         ASSERT_NE(cbs, nullptr);
         cbs->action_cancel = rec_cancel;
         cbs->action_select = rec_select;
      }
      // Starting on the last row makes a press that hits nothing easy to see: the selection stays
      // at 4.
      menu_state_get_ptr()->selection = 4;
      calls.clear();
   }
   void TearDown() override
   {
      // The header height belongs to the display, not to the handle, so it would outlast this
      // test.
      menu_display_set_header_height(0);
      glui_menu::TearDown();
   }
   struct menu_entry_callbacks *cbs(size_t i)
   {
      return (struct menu_entry_callbacks *)list->entries[i].action_data;
   }
   int down(unsigned y, unsigned ptr)
   {
      struct menu_entry_view view = {};
      return glui_pointer_down(glui, 10, y, ptr, cbs(0), &view, MENU_ACT_NONE);
   }
   int up(unsigned x, unsigned y, unsigned ptr, struct menu_entry_callbacks *callbacks)
   {
      struct menu_entry_view view = {};
      return glui_pointer_up(glui, x, y, ptr, callbacks, &view, MENU_ACT_NONE);
   }
   size_t selection(void)
   {
      return menu_state_get_ptr()->selection;
   }

   struct glui_handle *glui = NULL;
   struct file_list *list = NULL;
};
} // namespace

TEST_F(glui_pointer, a_press_selects_the_row_under_it_and_nothing_outside_the_list)
{
   struct press_case
   {
      const char *what;
      float scroll;
      unsigned y, ptr;
      size_t selection; // 4: unchanged
   };
   // The row is found by height, not by ptr: 175 - 100 = 75 lies in row 1, from 50 to 100, though
   // ptr is 0. Scrolled by 100 it becomes 175, in row 3. Both edges are left out, so 150 hits
   // neither row 0 nor row 1. A ptr of 5 stops the search even over a row.
   const press_case cases[] = {
      {"row 1", 0, 175, 0, 1},
      {"the first row's top edge", 0, 100, 0, 4},
      {"between rows 0 and 1", 0, 150, 0, 4},
      {"the header", 0, 99, 0, 4},
      {"the tab bar", 0, 721, 0, 4},
      {"the last pixel above the tab bar", 0, 720, 0, 4},
      {"a hovered row past the list", 0, 175, 5, 4},
      {"scrolled by two rows", 100, 175, 0, 3},
      {"row 0 at its bottom", 0, 149, 0, 0},
   };
   for (const press_case &c : cases)
   {
      SCOPED_TRACE(c.what);
      menu_state_get_ptr()->selection = 4;
      glui->scroll_y = c.scroll;
      EXPECT_EQ(down(c.y, c.ptr), 0);
      EXPECT_EQ(selection(), c.selection);
   }
   EXPECT_TRUE(calls.empty());
}

TEST_F(glui_pointer, rows_without_a_node_are_not_pressed)
{
   // The pointer is set to null after the free, or clearing the list later would free the node a
   // second time.
   free(list->entries[1].user_data);
   list->entries[1].user_data = NULL;
   EXPECT_EQ(down(175, 0), 0);
   EXPECT_EQ(selection(), 4u);
   // 225 - 100 = 125 lies in row 2, so the walk must go on past the row without a node.
   EXPECT_EQ(down(225, 0), 0);
   EXPECT_EQ(selection(), 2u);
   // The release walks past it too.
   EXPECT_EQ(up(10, 175, 1, cbs(1)), 0);
   EXPECT_TRUE(calls.empty());
}

TEST_F(glui_pointer, a_release_runs_select_only_on_the_pressed_row)
{
   // Two things have to agree: ptr names row 2, and the height of 125 inside the list lies in row
   // 2, from 100 to 150.
   EXPECT_EQ(up(10, 225, 2, cbs(2)), 7);
   EXPECT_EQ(calls, std::vector<std::string>{"select 2"});
   calls.clear();
   // Released over row 3 after the press on row 2: nothing.
   EXPECT_EQ(up(10, 275, 2, cbs(2)), 0);
   // A hovered row past the list, or no select callback: nothing.
   EXPECT_EQ(up(10, 225, 5, cbs(2)), 0);
   EXPECT_EQ(up(10, 225, 2, NULL), 0);
   struct menu_entry_callbacks none = {};
   EXPECT_EQ(up(10, 225, 2, &none), 0);
   EXPECT_TRUE(calls.empty());
}

TEST_F(glui_pointer, a_release_on_the_header_goes_back_even_at_the_top_level)
{
   ASSERT_EQ(menu_stack_size(), 1u);
   menu_state_get_ptr()->selection = 3;
   // The cancel gets the current selection, 3, and not the ptr of 0 that came with the release.
   EXPECT_EQ(up(500, 99, 0, cbs(0)), 3);
   EXPECT_EQ(calls, std::vector<std::string>{"cancel 3"});
}

TEST_F(glui_pointer, a_release_in_the_tab_bar_switches_by_thirds_of_the_width)
{
   struct tab_case
   {
      unsigned x;
      bool switched;
      unsigned tab;
   };
   // 1000 / 3 = 333: the last pixel column is no tab's.
   const tab_case cases[] = {
      {0, true, GLUI_TAB_MAIN},         {332, true, GLUI_TAB_MAIN},     {333, true, GLUI_TAB_PLAYLISTS},
      {665, true, GLUI_TAB_PLAYLISTS},  {666, true, GLUI_TAB_SETTINGS}, {998, true, GLUI_TAB_SETTINGS},
      {999, false, GLUI_TAB_PLAYLISTS},
   };
   const char *labels[] = {"main_menu", "playlists_tab", "settings_tab"};
   struct menu_entry_callbacks switching = {};
   switching.action_content_list_switch = rec_switch;
   for (const tab_case &c : cases)
   {
      SCOPED_TRACE(c.x);
      // Set again for each case, so the column that belongs to no tab must leave playlists in
      // place. A release on playlists itself still runs the switch.
      glui->tab_selection = GLUI_TAB_PLAYLISTS;
      struct file_list *stack = menu_stack_list();
      // The entry owns its label, so the old one is freed and the new one comes from strdup, ready
      // for the driver to free.
      free(stack->entries[stack->size - 1].label);
      stack->entries[stack->size - 1].label = strdup("before");
      calls.clear();
      EXPECT_EQ(up(c.x, 790, 0, &switching), c.switched ? 5 : 0);
      EXPECT_EQ(glui->tab_selection, c.tab);
      EXPECT_STREQ(stack->entries[stack->size - 1].label, c.switched ? labels[c.tab] : "before");
      EXPECT_EQ(calls, c.switched ? std::vector<std::string>{"switch ||0 lists"} : std::vector<std::string>{});
   }
   // Without the callback the tab still changes; the result is 0.
   calls.clear();
   EXPECT_EQ(up(10, 790, 0, NULL), 0);
   EXPECT_EQ(glui->tab_selection, (uint32_t)GLUI_TAB_MAIN);
   EXPECT_TRUE(calls.empty());
   // Without a tab bar the bottom of the screen is list area.
   glui->tabs_height = 0;
   glui->tab_selection = GLUI_TAB_SETTINGS;
   // With no bar, 790 is 690 pixels into the list, far below the last row's end at 250, so no row
   // takes the release either.
   EXPECT_EQ(up(10, 790, 0, &switching), 0);
   EXPECT_EQ(glui->tab_selection, (uint32_t)GLUI_TAB_SETTINGS);
}
