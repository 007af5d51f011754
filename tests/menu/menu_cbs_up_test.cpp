/*
 * Calls the bound up and down handlers directly on a selection list and checks both the selection
 * and what the driver is told. The fixture swaps in a copy of the driver whose three navigation
 * hooks append to a vector. As those hooks are plain functions, they reach it through the global
 * moves, which is set from SetUp to TearDown.
 */
#include "menu/cbs/menu_cbs_up.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/cbs/menu_cbs_bind.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "tests/menu/menu_cbs_test_support.h"

namespace
{
std::vector<std::string> *moves;

void seen_increment(void *)
{
   moves->push_back("increment");
}

void seen_decrement(void *)
{
   moves->push_back("decrement");
}

void seen_clear(void *, bool)
{
   moves->push_back("clear");
}

// The recording driver, told of every move as well.
class menu_cbs_up_test : public menu_cbs_test
{
protected:
   void SetUp() override
   {
      menu_cbs_test::SetUp();
      struct menu_state *st = menu_state_get_ptr();
      driver = *st->driver;
      driver.navigation_increment = seen_increment;
      driver.navigation_decrement = seen_decrement;
      driver.navigation_clear = seen_clear;
      st->driver = &driver;
      moves = &seen;
      menu_bind_up(&cbs);
      menu_bind_down(&cbs);
   }
   void TearDown() override
   {
      moves = nullptr;
      menu_cbs_test::TearDown();
   }
   struct menu_driver driver = {};
   struct menu_entry_callbacks cbs = {};
   std::vector<std::string> seen;
};

TEST_F(menu_cbs_up_test, the_step_grows_with_the_acceleration_in_both_directions)
{
   for (unsigned i = 0; i < 40; i++)
      add("row");
   // The step changes between accelerations 5 and 6. Starting at row 20 of 40, the largest step of
   // 4 ends at 24 or 16, so no move meets an end of the list.
   const struct
   {
      unsigned accel;
      size_t step;
   } rows[] = {{0, 1}, {1, 1}, {5, 1}, {6, 2}, {14, 4}};
   struct menu_state *st = menu_state_get_ptr();
   for (const auto &row : rows)
   {
      SCOPED_TRACE("acceleration " + std::to_string(row.accel));
      st->scroll_accel = row.accel;
      st->selection = 20;
      EXPECT_EQ(cbs.action_down(0, "row", &cbs), 0);
      EXPECT_EQ(st->selection, 20 + row.step);
      st->selection = 20;
      EXPECT_EQ(cbs.action_up(0, "row", &cbs), 0);
      EXPECT_EQ(st->selection, 20 - row.step);
   }
   // One call down and one up for 5 rows make 10 moves, however large the step was.
   EXPECT_EQ(seen.size(), 10u);
}

TEST_F(menu_cbs_up_test, an_empty_list_is_not_moved_at_all)
{
   ASSERT_EQ(menu_selection_count(), 0u);
   // In a filled list this acceleration would move 4 rows.
   menu_state_get_ptr()->scroll_accel = 14;
   EXPECT_EQ(cbs.action_down(0, "row", &cbs), 0);
   EXPECT_EQ(cbs.action_up(0, "row", &cbs), 0);
   EXPECT_TRUE(seen.empty());
   EXPECT_EQ(menu_state_get_ptr()->selection, 0u);
   EXPECT_EQ(std::string(cbs.action_up_ident), "action_bind_up_generic");
   EXPECT_EQ(std::string(cbs.action_down_ident), "action_bind_down_generic");
}
} // namespace
