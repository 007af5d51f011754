/*
 * Moves the selection through the menu core's navigation requests and checks where xmb's rows go.
 * Each test sends a request, advances the fake clock past the tweens and compares the rows with
 * their resting places; some stop part way to catch the rows in motion. The last one takes nodes
 * and rows away, and there only the absence of a crash and the selection count.
 */
#include "menu/drivers/xmb.h"

#include <gtest/gtest.h>

#include "tests/menu/xmb_menu_fixture.h"

namespace
{
class xmb_navigation : public xmb_fixture::xmb_menu
{
};

TEST_F(xmb_navigation, a_move_slides_the_near_rows_and_sets_the_far_ones_at_once)
{
   ASSERT_EQ(list->size, 40u);
   ASSERT_NE(node(0), nullptr);
   expect_placed(0);
   // A start row of 7 is planted first, so that the 0 read after the move is the move's own doing.
   size_t start = 7;
   menu_entries_control(ENTRIES_REQ_SET_START, &start);

   unsigned step = 1;
   ASSERT_TRUE(menu_driver_control(MENU_REQ_NAV_INCREMENT, &step));
   ASSERT_EQ(menu_state_get_ptr()->selection, 1u);
   menu_entries_control(ENTRIES_REQ_GET_START, &start);
   EXPECT_EQ(start, 0u);
   // Row 39's top lies beyond ten icon sizes below the screen: already
   // there; rows 0 and 1 half way.
   EXPECT_FLOAT_EQ(node(39)->y, xmb_entry_y(xmb, 39, 1));
   EXPECT_GT(node(39)->y + xmb->screen_top, 1080.0f + 10.0f * xmb->icon_size);
   EXPECT_FLOAT_EQ(node(1)->zoom, xmb->entry_passive_zoom);
   advance(83);
   EXPECT_GT(node(1)->zoom, xmb->entry_passive_zoom);
   EXPECT_LT(node(1)->zoom, xmb->entry_active_zoom);
   EXPECT_LT(node(0)->y, xmb_entry_y(xmb, 0, 0));
   EXPECT_GT(node(0)->y, xmb_entry_y(xmb, 0, 1));
   // With the 83 ms before it this makes 183 ms, by which time the slide has to be over.
   advance(100);
   expect_placed(1);

   // Up again, from the end of the list, and with the last-row jump.
   ASSERT_TRUE(menu_driver_control(MENU_REQ_NAV_DECREMENT, &step));
   advance(200);
   expect_placed(0);
   ASSERT_TRUE(menu_driver_control(MENU_REQ_NAV_SET_LAST, NULL));
   advance(200);
   expect_placed(39);
}

TEST_F(xmb_navigation, the_rows_tweens_carry_the_lists_address)
{
   unsigned step = 1;
   ASSERT_TRUE(menu_driver_control(MENU_REQ_NAV_INCREMENT, &step));
   advance(83);
   float half = node(1)->zoom;
   ASSERT_LT(half, xmb->entry_active_zoom);
   // Killing by the list's address stops the tweens where they stand, so 200 ms more leave the
   // zoom at its half-way value.
   menu_tween_kill_tag((uintptr_t)list);
   advance(200);
   EXPECT_FLOAT_EQ(node(1)->zoom, half);

   // A second move restarts from where the rows stand.
   ASSERT_TRUE(menu_driver_control(MENU_REQ_NAV_INCREMENT, &step));
   advance(200);
   expect_placed(2);
}

TEST_F(xmb_navigation, a_clear_goes_to_the_first_row)
{
   unsigned step = 3;
   ASSERT_TRUE(menu_driver_control(MENU_REQ_NAV_INCREMENT, &step));
   advance(200);
   expect_placed(3);

   // The menu core's clear reaches xmb through navigation_set, with or
   // without a push to come.
   for (bool pending_push : {true, false})
   {
      // Written directly, without a request, so the rows stay where they were and only the clear
      // can bring both selection and rows to 0.
      menu_state_get_ptr()->selection = 5;
      ASSERT_TRUE(menu_driver_control(MENU_REQ_NAV_CLEAR, &pending_push));
      EXPECT_EQ(menu_state_get_ptr()->selection, 0u);
      advance(200);
      expect_placed(0);
   }
}

TEST_F(xmb_navigation, letter_jumps_move_the_rows_to_the_new_selection)
{
   // Indices left from before would change the jumps. With 0, 10 and 25 alone, the way from row 0
   // is 10, 25 and back to 10.
   menu_driver_control(MENU_REQ_CLEAR_SCROLL_INDICES, NULL);
   for (size_t index : {(size_t)0, (size_t)10, (size_t)25})
      menu_driver_control(MENU_REQ_ADD_SCROLL_INDEX, &index);
   ASSERT_TRUE(menu_driver_control(MENU_REQ_NAV_NEXT_LETTER, NULL));
   ASSERT_EQ(menu_state_get_ptr()->selection, 10u);
   advance(200);
   expect_placed(10);
   ASSERT_TRUE(menu_driver_control(MENU_REQ_NAV_NEXT_LETTER, NULL));
   advance(200);
   expect_placed(25);
   ASSERT_TRUE(menu_driver_control(MENU_REQ_NAV_PREV_LETTER, NULL));
   ASSERT_EQ(menu_state_get_ptr()->selection, 10u);
   advance(200);
   expect_placed(10);
}

TEST_F(xmb_navigation, an_empty_list_and_rows_without_nodes_are_passed_over)
{
   // Takes the node of row 4 alone; the move after it has to step over the gap and must not create
   // a node there.
   xmb_list_free(list, 4, list->size);
   ASSERT_EQ(node(4), nullptr);
   unsigned step = 1;
   ASSERT_TRUE(menu_driver_control(MENU_REQ_NAV_INCREMENT, &step));
   EXPECT_EQ(node(4), nullptr);

   fill(0);
   ASSERT_EQ(list->size, 0u);
   // With no rows there is no selected entry to read, so the update has to return without touching
   // the list.
   xmb_update_selection(xmb, true);
   ASSERT_TRUE(menu_driver_control(MENU_REQ_NAV_SET_LAST, NULL));
   EXPECT_EQ(menu_state_get_ptr()->selection, 0u);
   xmb_update_selection(NULL, true);
}
} // namespace
