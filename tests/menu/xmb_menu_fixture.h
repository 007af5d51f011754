/*
 * Starts the menu core with xmb over a 1920 by 1080 output and drives its animation by hand. SetUp
 * fills the selection list and installs a clock that reads a shared counter. advance moves that
 * counter and steps the tweens, after which expect_placed compares the rows with where they should
 * come to rest. The counter is a single inline variable, so the files that include this share it,
 * and SetUp sets it anew.
 */
#ifndef VANTORO_TESTS_MENU_XMB_MENU_FIXTURE_H
#define VANTORO_TESTS_MENU_XMB_MENU_FIXTURE_H

#include <gtest/gtest.h>

#include "config/configuration.h"
#include "gfx/video_front.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/lists/file_list.h"
#include "menu/drivers/xmb.h"
#include "menu/menu_animation.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "tests/menu/menu_test_program.h"

namespace xmb_fixture
{
inline uint64_t fake_now_usec;
inline uint64_t fake_clock(void)
{
   return fake_now_usec;
}

// The real menu core with xmb on the null video driver, a selection list of
// 40 rows and the animation on a clock of the test's own.
class xmb_menu : public ::testing::Test
{
protected:
   void SetUp() override
   {
      prog.start();
      settings = config_get_ptr();
      strlcpy(settings->arrays.menu_driver, "xmb", sizeof(settings->arrays.menu_driver));
      settings->bools.menu_navigation_wraparound_enable = false;
      video_driver_set_size(1920, 1080);
      menu_state_get_ptr()->driver = &menu_driver_xmb;
      ASSERT_TRUE(menu_driver_start(false));
      xmb = (struct xmb_handle *)menu_state_get_ptr()->userdata;
      ASSERT_NE(xmb, nullptr);
      list = menu_selection_list();
      fill(40);
      fake_now_usec = 1000000;
      menu_animation_set_clock(fake_clock);
      // Stepped once before a test pushes any tween, so that the animation has read the fake clock
      // and advance counts from there.
      menu_animation_step();
   }
   void TearDown() override
   {
      menu_animation_set_clock(NULL);
   }
   void fill(unsigned rows)
   {
      menu_entries_control(ENTRIES_REQ_CLEAR_LIST, list);
      // Set by hand, so that a refill with fewer rows, such as fill(0), cannot leave the selection
      // past the end.
      menu_state_get_ptr()->selection = 0;
      for (unsigned i = 0; i < rows; i++)
         menu_list_add_entry(list, "row", "row", MSG_UNKNOWN, 0, 0, 0);
   }
   void advance(unsigned ms)
   {
      // The ull suffix makes the product 64 bits wide: 83 ms add 83000 microseconds.
      fake_now_usec += ms * 1000ull;
      menu_animation_step();
   }
   const struct xmb_node *node(size_t i)
   {
      // NULL for a row whose node was freed. expect_placed reads through the result unchecked, so
      // it needs a node on every row.
      return (const struct xmb_node *)list->entries[i].user_data;
   }
   // Every node where the selection puts it.
   void expect_placed(size_t selection)
   {
      for (size_t i = 0; i < list->size; i++)
      {
         bool active = i == selection;
         EXPECT_FLOAT_EQ(node(i)->y, xmb_entry_y(xmb, (int)i, (int)selection)) << i;
         EXPECT_FLOAT_EQ(node(i)->zoom, active ? xmb->entry_active_zoom : xmb->entry_passive_zoom) << i;
         EXPECT_FLOAT_EQ(node(i)->alpha, active ? xmb->entry_active_alpha : xmb->entry_passive_alpha) << i;
         EXPECT_FLOAT_EQ(node(i)->label_alpha, node(i)->alpha) << i;
      }
   }

   menu_test_program prog;
   struct settings *settings = NULL;
   struct xmb_handle *xmb = NULL;
   struct file_list *list = NULL;
};

} // namespace xmb_fixture

#endif
