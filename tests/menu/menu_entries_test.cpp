#include "menu/menu_entries.h"

#include <gtest/gtest.h>

#include "menu/cbs/menu_cbs_ok.h"

namespace
{
void clear_refresh(void)
{
   for (bool nonblocking : {false, true})
      menu_entries_control(ENTRIES_REQ_UNSET_REFRESH, &nonblocking);
}

TEST(menu_entries, a_nonblocking_refresh_holds_the_rebuild_back)
{
   clear_refresh();
   bool blocking = false;
   bool nonblocking = true;
   EXPECT_FALSE(menu_entries_control(ENTRIES_REQ_NEEDS_REFRESH, nullptr));
   EXPECT_TRUE(menu_entries_control(ENTRIES_REQ_SET_REFRESH, &blocking));
   EXPECT_TRUE(menu_entries_control(ENTRIES_REQ_NEEDS_REFRESH, nullptr));
   EXPECT_TRUE(menu_entries_control(ENTRIES_REQ_SET_REFRESH, &nonblocking));
   EXPECT_FALSE(menu_entries_control(ENTRIES_REQ_NEEDS_REFRESH, nullptr));
   EXPECT_TRUE(menu_entries_control(ENTRIES_REQ_UNSET_REFRESH, &nonblocking));
   EXPECT_TRUE(menu_entries_control(ENTRIES_REQ_NEEDS_REFRESH, nullptr));
   EXPECT_TRUE(menu_entries_control(ENTRIES_REQ_UNSET_REFRESH, &blocking));
   EXPECT_FALSE(menu_entries_control(ENTRIES_REQ_NEEDS_REFRESH, nullptr));

   EXPECT_FALSE(menu_entries_control(ENTRIES_REQ_SET_REFRESH, nullptr));
   EXPECT_FALSE(menu_entries_control(ENTRIES_REQ_UNSET_REFRESH, nullptr));
   EXPECT_TRUE(menu_entries_control((enum menu_entries_request)0, nullptr));
}

TEST(menu_entries, popping_to_a_level_marks_the_list_for_rebuilding)
{
   clear_refresh();
   menu_stack_pop_to(nullptr, 102);
   EXPECT_TRUE(menu_entries_control(ENTRIES_REQ_NEEDS_REFRESH, nullptr));
   EXPECT_EQ(menu_selection_count(), 0u);
   clear_refresh();
}

TEST(menu_entries, no_ok_action_builds_a_list_yet)
{
   EXPECT_EQ(menu_ok_push_list("", NULL, "", 0, 0, 0, 100), -1);
}
} // namespace
