#include "menu/drivers/xmb.h"

#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include "menu/cbs/menu_cbs.h"
#include "tests/menu/menu_test_alloc.h"
#include "tests/menu/xmb_menu_fixture.h"

namespace
{
class xmb_cache : public xmb_fixture::xmb_menu
{
protected:
   const char *top_label(void)
   {
      struct file_list *stack = menu_stack_list();
      return stack->entries[stack->size - 1].label;
   }
   unsigned top_type(void)
   {
      struct file_list *stack = menu_stack_list();
      return stack->entries[stack->size - 1].type;
   }
};

TEST_F(xmb_cache, the_level_left_keeps_copies_of_its_visible_rows)
{
   settings->bools.menu_horizontal_animation = true;
   menu_state_get_ptr()->selection = 20;
   xmb_update_selection(xmb, false);
   file_list_set_alt_label(list, 20, "twenty");
   xmb_list_cache(xmb, XMB_LIST_MENU_STACK, 0);

   // At 1920 x 1080 rows 15 to 27 stand on the screen around row 20.
   struct file_list *previous = xmb->previous_list;
   ASSERT_EQ(previous->size, 13u);
   EXPECT_EQ(xmb->previous_selection, 5u);
   const struct file_list_entry *kept = &previous->entries[5];
   EXPECT_STREQ(kept->path, "row");
   EXPECT_NE(kept->path, list->entries[20].path);
   EXPECT_STREQ(kept->alt_label, "twenty");
   EXPECT_EQ(previous->entries[4].alt_label, nullptr);
   ASSERT_NE(kept->user_data, nullptr);
   EXPECT_NE(kept->user_data, list->entries[20].user_data);
   EXPECT_FLOAT_EQ(((const struct xmb_node *)kept->user_data)->zoom, xmb->entry_active_zoom);
   ASSERT_NE(kept->action_data, nullptr);
   EXPECT_NE(kept->action_data, list->entries[20].action_data);
   EXPECT_EQ(memcmp(kept->action_data, list->entries[20].action_data, sizeof(struct menu_entry_callbacks)), 0);

   // Freeing the shown level leaves the copies alone.
   fill(0);
   EXPECT_STREQ(previous->entries[0].path, "row");

   // Off: nothing is copied and the previous selection is 0.
   settings->bools.menu_horizontal_animation = false;
   fill(3);
   xmb_list_cache(xmb, XMB_LIST_MENU_STACK, 0);
   EXPECT_EQ(previous->size, 13u);
   EXPECT_EQ(xmb->previous_selection, 0u);

   // An empty level gives an empty copy.
   settings->bools.menu_horizontal_animation = true;
   fill(0);
   xmb_list_cache(xmb, XMB_LIST_MENU_STACK, 0);
   EXPECT_EQ(previous->size, 0u);
   EXPECT_EQ(xmb->previous_selection, 0u);
}

TEST_F(xmb_cache, a_copy_that_cannot_grow_takes_the_rows_that_fit)
{
   struct file_list *dest = (struct file_list *)calloc(1, sizeof(*dest));
   xmb_copy_rows(list, dest, 0, 2);
   ASSERT_EQ(dest->size, 3u);
   ASSERT_EQ(dest->capacity, 3u);
   {
      menu_test_alloc_scope alloc(10 * sizeof(struct file_list_entry));
      xmb_copy_rows(list, dest, 0, 9);
      EXPECT_EQ(alloc.failures(), 1u);
   }
   EXPECT_EQ(dest->capacity, 3u);
   EXPECT_EQ(dest->size, 3u);
   EXPECT_STREQ(dest->entries[2].path, "row");
   // Rows past the source's end are not read.
   xmb_copy_rows(list, dest, 38, 45);
   EXPECT_EQ(dest->size, 0u);
   xmb_free_list_nodes(dest, false);
   file_list_free(dest);
}

TEST_F(xmb_cache, categories_wrap_and_relabel_the_level)
{
   struct expectation
   {
      unsigned action;
      unsigned index, active;
      const char *label;
      unsigned type;
   };
   // Main, settings and history tabs; no playlists.
   xmb->system_tabs[0] = XMB_SYSTEM_TAB_MAIN;
   xmb->system_tabs[1] = XMB_SYSTEM_TAB_SETTINGS;
   xmb->system_tabs[2] = XMB_SYSTEM_TAB_HISTORY;
   xmb->last_system_tab = 2;
   xmb->category_index = 0;
   ASSERT_EQ(xmb_list_get_size(xmb, XMB_LIST_CATEGORIES), 0u);
   const struct expectation moves[] = {
      {MENU_ACT_LEFT, 2, 1, "history_tab", 104},   // left from main wraps to the last
      {MENU_ACT_RIGHT, 0, 1, "main_menu", 102},    // right from the last wraps to main
      {MENU_ACT_RIGHT, 1, 1, "settings_tab", 103}, // the switch, not the cache, moves active
      {MENU_ACT_LEFT, 0, 1, "main_menu", 102},
   };
   for (const expectation &move : moves)
   {
      unsigned before = xmb->category_index;
      xmb_list_cache(xmb, XMB_LIST_CATEGORIES, move.action);
      EXPECT_EQ(xmb->previous_category_index, before);
      EXPECT_EQ(xmb->category_index, move.index) << move.label;
      EXPECT_EQ(xmb->active_category, move.active) << move.label;
      EXPECT_STREQ(top_label(), move.label);
      EXPECT_EQ(top_type(), move.type);
   }

   // The main tab alone stays where it is: a wrap would set the active
   // category to -1.
   xmb->last_system_tab = 0;
   xmb->active_category = 0;
   xmb_list_cache(xmb, XMB_LIST_CATEGORIES, MENU_ACT_LEFT);
   EXPECT_EQ(xmb->category_index, 0u);
   EXPECT_EQ(xmb->active_category, 0u);
}
} // namespace
