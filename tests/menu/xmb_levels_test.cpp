/*
 * Drives xmb through level changes, category switches and playlist moves, then compares the row
 * and category nodes with the expected start and end of each slide. A level or category change is
 * made first, the rows are filled next, and xmb_populate_entries then puts the nodes at their
 * start values. Advancing the animation brings them to their end values. The handle carries depth
 * and active category from one populate to the next, so the order of these steps decides which
 * slide is seen.
 */
#include "menu/drivers/xmb.h"

#include <stdio.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include "tests/menu/xmb_menu_fixture.h"
#include "tests/support/test_support.h"

namespace
{
class xmb_levels : public xmb_fixture::xmb_menu
{
protected:
   void two_tabs(void)
   {
      // last_system_tab is an index, not a count: 1 goes with two tabs, and playlist categories
      // begin at index 2.
      xmb->system_tabs[0] = XMB_SYSTEM_TAB_MAIN;
      xmb->system_tabs[1] = XMB_SYSTEM_TAB_SETTINGS;
      xmb->last_system_tab = 1;
      xmb->category_index = xmb->active_category = xmb->previous_active_category = 0;
   }
   // The list is grown before the put, which writes at index size; size - 1 is then the new entry.
   // Its node hangs on user_data, where xmb looks for a playlist category's node.
   void add_playlist(const char *path)
   {
      struct file_list *categories = xmb->category_list;
      ASSERT_TRUE(file_list_grow(categories));
      file_list_put_entry(categories, categories->size, path, "", 0, 0, 0);
      categories->entries[categories->size - 1].user_data = xmb_node_new();
   }
};

TEST_F(xmb_levels, a_deeper_level_slides_in_and_the_categories_fade)
{
   two_tabs();
   ASSERT_EQ(menu_stack_size(), 1u);
   // Starting from 1 makes the pushed level count as a step down, from depth 1 to 2.
   xmb->previous_depth = 1;
   menu_list_add_entry(menu_stack_list(), "", "deeper", MSG_UNKNOWN, 0, 0, 0);
   fill(40);
   ASSERT_EQ(xmb_populate_entries(xmb, "", "deeper", 0), 0);
   EXPECT_EQ(xmb->depth, 2);
   EXPECT_EQ(xmb->previous_depth, 2);
   // Rows of a deeper level start two icon widths to the right; on the way back they start at the
   // same distance to the left.
   float in = (float)(2 * xmb->icon_size);
   EXPECT_FLOAT_EQ(node(0)->x, in);
   EXPECT_FLOAT_EQ(node(0)->alpha, 0.0f);
   // Far rows stand in place at once.
   EXPECT_FLOAT_EQ(node(39)->x, 0.0f);
   EXPECT_FLOAT_EQ(node(39)->alpha, xmb->entry_passive_alpha);

   // The rows' tweens carry the list, the column's and the categories' none.
   advance(83);
   float half = node(0)->x;
   EXPECT_GT(half, 0.0f);
   EXPECT_LT(half, in);
   // The tag is the list's address. Killing it freezes row 0 at half, while the column still
   // reaches -in, so the two do not share a tag.
   menu_tween_kill_tag((uintptr_t)list);
   advance(200);
   EXPECT_FLOAT_EQ(node(0)->x, half);
   EXPECT_FLOAT_EQ(xmb->entries_x, -in);
   EXPECT_FLOAT_EQ(xmb->arrow_alpha, 1.0f);
   EXPECT_FLOAT_EQ(xmb_category_node(xmb, 0)->alpha, xmb->category_active_alpha);
   EXPECT_FLOAT_EQ(xmb_category_node(xmb, 1)->alpha, 0.0f);

   // Back up: the selected row keeps its alpha, the others come from 0.
   struct menu_list_stack *stack = NULL;
   menu_entries_control(ENTRIES_REQ_GET_LIST_STACK, &stack);
   ASSERT_TRUE(menu_stack_pop(stack, 0, NULL, false));
   fill(40);
   ASSERT_EQ(xmb_populate_entries(xmb, "", "main_menu", 0), 0);
   EXPECT_EQ(xmb->depth, 1);
   EXPECT_FLOAT_EQ(node(0)->alpha, xmb->entry_active_alpha);
   EXPECT_FLOAT_EQ(node(0)->label_alpha, 0.0f);
   EXPECT_FLOAT_EQ(node(1)->alpha, 0.0f);
   EXPECT_FLOAT_EQ(node(0)->x, -in);
   advance(200);
   EXPECT_FLOAT_EQ(node(1)->x, 0.0f);
   EXPECT_FLOAT_EQ(node(1)->alpha, xmb->entry_passive_alpha);
   EXPECT_FLOAT_EQ(xmb->entries_x, 0.0f);
   EXPECT_FLOAT_EQ(xmb->arrow_alpha, 0.0f);
   EXPECT_FLOAT_EQ(xmb_category_node(xmb, 1)->alpha, xmb->category_passive_alpha);
}

TEST_F(xmb_levels, a_category_switch_slides_the_old_rows_out_and_the_new_in)
{
   two_tabs();
   settings->bools.menu_horizontal_animation = true;
   settings->bools.menu_dynamic_wallpaper_enable = false;
   xmb_list_cache(xmb, XMB_LIST_CATEGORIES, MENU_ACT_RIGHT);
   struct file_list *previous = xmb->previous_list;
   // The old rows move to previous_list before the new ones are filled; entries[0] is read from it
   // below, so it must not be empty.
   ASSERT_GT(previous->size, 0u);
   fill(40);
   ASSERT_EQ(xmb_populate_entries(xmb, "", "settings_tab", 0), 0);
   EXPECT_EQ(xmb->active_category, 1u);
   EXPECT_EQ(xmb->previous_active_category, 1u);
   // One category is one spacing wide: new rows come from +side, old rows leave to -side, and the
   // category row ends at -side for index 1.
   float side = xmb->spacing_horizontal;
   EXPECT_FLOAT_EQ(node(0)->x, side);
   EXPECT_FLOAT_EQ(node(39)->x, 0.0f);
   advance(200);
   EXPECT_FLOAT_EQ(xmb->categories_x, -side);
   EXPECT_FLOAT_EQ(xmb_category_node(xmb, 1)->zoom, xmb->category_active_zoom);
   EXPECT_FLOAT_EQ(xmb_category_node(xmb, 0)->alpha, xmb->category_passive_alpha);
   EXPECT_FLOAT_EQ(node(0)->x, 0.0f);
   EXPECT_FLOAT_EQ(node(0)->alpha, xmb->entry_active_alpha);
   const struct xmb_node *old = (const struct xmb_node *)previous->entries[0].user_data;
   EXPECT_FLOAT_EQ(old->x, -side);
   EXPECT_FLOAT_EQ(old->alpha, 0.0f);

   // Without the horizontal animation the new rows are not slid in.
   settings->bools.menu_horizontal_animation = false;
   // Index 1 is the last category here, so a step right wraps to 0.
   xmb_list_cache(xmb, XMB_LIST_CATEGORIES, MENU_ACT_RIGHT);
   fill(40);
   ASSERT_EQ(xmb_populate_entries(xmb, "", "main_menu", 0), 0);
   EXPECT_EQ(xmb->active_category, 0u);
   EXPECT_FLOAT_EQ(node(0)->x, 0.0f);
}

TEST_F(xmb_levels, a_playlist_category_names_its_wallpaper_by_one_file_name)
{
   test_scratch_dir dir;
   for (const char *name : {"Arcade Hits.png", "a b.png"})
      fclose(fopen(dir.file(name).c_str(), "wb"));
   strlcpy(settings->paths.dynamic_wallpapers_directory, dir.path.c_str(),
           sizeof(settings->paths.dynamic_wallpapers_directory));
   settings->bools.menu_dynamic_wallpaper_enable = true;
   settings->bools.menu_horizontal_animation = true;
   two_tabs();
   add_playlist("C:\\lists\\Arcade Hits.lpl");
   // The title keeps the colon, but a Windows file name cannot hold one, so the wallpaper is
   // looked up with a space: "a:b" gives "a b.png".
   add_playlist("C:\\lists\\a:b.lpl");
   // Without folder and ".lpl" the name left is "..".
   add_playlist("C:\\lists\\...lpl");

   struct expectation
   {
      const char *title;
      std::string wallpaper;
   } moves[] = {
      {"Arcade Hits", dir.file("Arcade Hits.png")},
      {"a:b", dir.file("a b.png")},
      // ".." would name the folder above: the wallpaper stays.
      {"..", dir.file("a b.png")},
   };
   // Starts on the last tab, so three steps right reach the playlists at 2, 3 and 4.
   xmb->category_index = xmb->active_category = xmb->previous_active_category = 1;
   for (const expectation &move : moves)
   {
      xmb_list_cache(xmb, XMB_LIST_CATEGORIES, MENU_ACT_RIGHT);
      ASSERT_EQ(xmb_populate_entries(xmb, "", "horizontal_menu", 0), 0);
      EXPECT_STREQ(xmb->title, move.title);
      ASSERT_NE(xmb->wallpaper_path, nullptr) << move.title;
      EXPECT_EQ(std::string(xmb->wallpaper_path), move.wallpaper);
   }
}
} // namespace
