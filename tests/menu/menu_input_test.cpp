#include "menu/menu_input.h"

#include <string.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "configuration.h"
#include "input/input_driver.h"
#include "menu/menu_animation.h"
#include "menu/menu_driver.h"
#include "runloop.h"

namespace
{
enum
{
   B = 0,
   Y = 1,
   SELECT = 2,
   START = 3,
   UP = 4,
   DOWN = 5,
   LEFT = 6,
   RIGHT = 7,
   A = 8,
   X = 9,
   L = 10,
   R = 11,
   EXIT_EMULATOR = 43,
   MENU_TOGGLE = 71
};

struct input_bits bits(std::initializer_list<unsigned> ids)
{
   struct input_bits b = {};
   for (unsigned id : ids)
      input_bits_set(&b, id);
   return b;
}

unsigned scroll_accel(void)
{
   unsigned accel = 0;
   menu_driver_control(MENU_REQ_GET_SCROLL_ACCEL, &accel);
   return accel;
}

class menu_input_test : public ::testing::Test
{
protected:
   void SetUp() override
   {
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
      *menu_state_get_ptr() = {};
      menu_pointer_state_control(MENU_POINTER_RESET, nullptr);
      menu_animation_delta_ms = 20.0f;
      release();
   }
   void TearDown() override
   {
      menu_animation_delta_ms = 0.0f;
      release();
      runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
   }
   // A frame with nothing held ends every hold and ok press.
   void release(void)
   {
      struct input_bits none = {};
      struct input_bits trigger = {};
      menu_event_from_input(&none, &trigger);
      old = {};
   }
   // One frame as the main loop makes it: the trigger is what was not
   // held on the previous frame.
   enum menu_action_code frame(const struct input_bits &held)
   {
      struct input_bits pressed = held;
      struct input_bits trigger = {};
      for (size_t i = 0; i < 8; i++)
         trigger.pressed[i] = pressed.pressed[i] & ~old.pressed[i];
      old = held;
      return menu_event_from_input(&pressed, &trigger);
   }
   struct input_bits old = {};
};

TEST_F(menu_input_test, the_first_match_wins_in_a_fixed_order)
{
   struct
   {
      std::initializer_list<unsigned> pressed;
      enum menu_action_code action;
   } cases[] = {
      {{}, MENU_ACT_NONE},
      {{UP, DOWN, A}, MENU_ACT_UP},
      {{DOWN, LEFT}, MENU_ACT_DOWN},
      {{LEFT, RIGHT}, MENU_ACT_LEFT},
      {{RIGHT, L}, MENU_ACT_RIGHT},
      {{L, R}, MENU_ACT_PREV_LETTER},
      {{R, A}, MENU_ACT_NEXT_LETTER},
      {{A, B}, MENU_ACT_OK},
      {{B, X}, MENU_ACT_CANCEL},
      {{X, Y}, MENU_ACT_SEARCH},
      {{Y, START}, MENU_ACT_SCAN},
      {{START, SELECT}, MENU_ACT_START},
      {{SELECT, MENU_TOGGLE}, MENU_ACT_INFO},
      {{MENU_TOGGLE}, MENU_ACT_TOGGLE},
      {{UP, EXIT_EMULATOR}, MENU_ACT_QUIT},
   };
   for (const auto &c : cases)
   {
      release();
      EXPECT_EQ(frame(bits(c.pressed)), c.action) << (int)c.action;
   }
}

TEST_F(menu_input_test, ok_fires_on_its_press_edge_only)
{
   EXPECT_EQ(frame(bits({A})), MENU_ACT_OK);
   // Held: neither the held bit nor a trigger set by hand repeats it.
   EXPECT_EQ(frame(bits({A})), MENU_ACT_NONE);
   struct input_bits pressed = bits({A});
   struct input_bits trigger = bits({A});
   EXPECT_EQ(menu_event_from_input(&pressed, &trigger), MENU_ACT_NONE);
   release();
   EXPECT_EQ(frame(bits({A})), MENU_ACT_OK);
}

TEST_F(menu_input_test, swapped_buttons_confirm_with_b_and_go_back_with_a)
{
   config_get_ptr()->bools.menu_swap_ok_cancel_buttons = true;
   EXPECT_EQ(frame(bits({B})), MENU_ACT_OK);
   release();
   EXPECT_EQ(frame(bits({A})), MENU_ACT_CANCEL);
   config_get_ptr()->bools.menu_swap_ok_cancel_buttons = false;
   release();
   EXPECT_EQ(frame(bits({B})), MENU_ACT_CANCEL);
}

TEST_F(menu_input_test, a_held_direction_repeats_after_200_ms_then_every_100_ms)
{
   // 20 ms a frame. The frame that re-arms the repeat counts no time, so
   // after the first repeat each period takes one frame more than 100 ms.
   std::vector<int> repeats;
   std::vector<unsigned> accels;
   for (int k = 0; k < 30; k++)
   {
      enum menu_action_code action = frame(bits({DOWN}));
      if (k == 0)
      {
         EXPECT_EQ(action, MENU_ACT_DOWN);
         EXPECT_EQ(scroll_accel(), 0u);
      }
      else if (action != MENU_ACT_NONE)
      {
         EXPECT_EQ(action, MENU_ACT_DOWN);
         repeats.push_back(k * 20);
         accels.push_back(scroll_accel());
      }
   }
   EXPECT_EQ(repeats, (std::vector<int>{200, 320, 440, 560}));
   EXPECT_EQ(accels, (std::vector<unsigned>{1, 2, 3, 4}));

   release();
   EXPECT_EQ(scroll_accel(), 0u);
   // After a release the first repeat waits the full 200 ms again.
   EXPECT_EQ(frame(bits({DOWN})), MENU_ACT_DOWN);
   for (int k = 1; k < 10; k++)
      EXPECT_EQ(frame(bits({DOWN})), MENU_ACT_NONE) << k;
   EXPECT_EQ(frame(bits({DOWN})), MENU_ACT_DOWN);
}

TEST_F(menu_input_test, the_scroll_acceleration_stops_at_64_and_falls_to_0_on_release)
{
   menu_animation_delta_ms = 500.0f;
   unsigned highest = 0;
   for (int k = 0; k < 200; k++)
   {
      frame(bits({UP}));
      highest = std::max(highest, scroll_accel());
   }
   EXPECT_EQ(highest, 64u);
   EXPECT_EQ(scroll_accel(), 64u);
   release();
   EXPECT_EQ(scroll_accel(), 0u);
}

TEST_F(menu_input_test, only_directions_and_shoulders_repeat)
{
   menu_animation_delta_ms = 500.0f;
   frame(bits({START, A, LEFT}));
   struct input_bits pressed = bits({START, A, LEFT, R});
   struct input_bits trigger = {};
   // The repeat is due: the held left and R join the trigger, start does not.
   menu_event_from_input(&pressed, &trigger);
   EXPECT_TRUE(input_bits_get(&trigger, LEFT));
   EXPECT_TRUE(input_bits_get(&trigger, R));
   EXPECT_FALSE(input_bits_get(&trigger, START));
   EXPECT_FALSE(input_bits_get(&trigger, A));
}

TEST_F(menu_input_test, the_grab_mouse_key_is_consumed)
{
   menu_keyboard_key_state[292] = 1;
   frame(bits({}));
   EXPECT_EQ(menu_keyboard_key_state[292], 0);
}

TEST_F(menu_input_test, the_pointer_rests_without_a_pointer_driver)
{
   struct menu_pointer_state *pointer = menu_pointer_state_get_ptr();
   unsigned hovered = 6;
   menu_pointer_state_control(MENU_POINTER_SET_PTR, &hovered);
   menu_pointer_state_control(MENU_POINTER_SET_TOUCH_PTR, &hovered);
   pointer->x = 10;
   pointer->y = 11;
   pointer->dx = 2;
   pointer->dy = 3;
   pointer->accel = 1.5f;
   pointer->pressed[0] = 1;
   pointer->pressed[1] = 1;
   pointer->back = 1;
   frame(bits({DOWN}));
   EXPECT_EQ(pointer->x, 0);
   EXPECT_EQ(pointer->y, 0);
   EXPECT_EQ(pointer->dx, 0);
   EXPECT_EQ(pointer->dy, 0);
   EXPECT_EQ(pointer->accel, 0.0f);
   EXPECT_EQ(pointer->pressed[0] | pointer->pressed[1] | pointer->back, 0);
   EXPECT_EQ(pointer->touch_ptr, 0u);
   EXPECT_EQ(pointer->ptr, 6u);
}

TEST_F(menu_input_test, pointer_state_requests)
{
   float accel = 2.5f;
   EXPECT_TRUE(menu_pointer_state_control(MENU_POINTER_SET_ACCEL, &accel));
   accel = 0.0f;
   EXPECT_TRUE(menu_pointer_state_control(MENU_POINTER_GET_ACCEL, &accel));
   EXPECT_EQ(accel, 2.5f);
   EXPECT_FALSE(menu_pointer_state_control(MENU_POINTER_IS_MOVED, nullptr));
   EXPECT_TRUE(menu_pointer_state_control(MENU_POINTER_SET_MOVED, nullptr));
   EXPECT_TRUE(menu_pointer_state_control(MENU_POINTER_IS_MOVED, nullptr));
   EXPECT_TRUE(menu_pointer_state_control(MENU_POINTER_UNSET_MOVED, nullptr));
   EXPECT_FALSE(menu_pointer_state_control(MENU_POINTER_IS_MOVED, nullptr));
   for (enum menu_pointer_state_request request :
        {MENU_POINTER_SET_PTR, MENU_POINTER_SET_TOUCH_PTR, MENU_POINTER_GET_ACCEL, MENU_POINTER_SET_ACCEL})
      EXPECT_FALSE(menu_pointer_state_control(request, nullptr)) << request;

   unsigned hovered = 4;
   menu_pointer_state_control(MENU_POINTER_SET_PTR, &hovered);
   menu_pointer_state_control(MENU_POINTER_SET_MOVED, nullptr);
   EXPECT_TRUE(menu_pointer_state_control(MENU_POINTER_RESET, nullptr));
   EXPECT_EQ(menu_pointer_state_get_ptr()->ptr, 0u);
   EXPECT_EQ(menu_pointer_state_get_ptr()->accel, 0.0f);
   EXPECT_FALSE(menu_pointer_state_control(MENU_POINTER_IS_MOVED, nullptr));
}
} // namespace
