#include "menu/menu_animation.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace
{
TEST(menu_animation, the_first_step_measures_no_time_and_later_steps_the_time_between)
{
   menu_animation_free();
   menu_animation_step();
   EXPECT_EQ(menu_animation_delta_ms, 0.0f);
   Sleep(30);
   menu_animation_step();
   // Only a lower bound: a loaded machine may take far longer.
   EXPECT_GE(menu_animation_delta_ms, 25.0f);
   menu_animation_free();
   EXPECT_EQ(menu_animation_delta_ms, 0.0f);
   menu_animation_step();
   EXPECT_EQ(menu_animation_delta_ms, 0.0f);
   menu_animation_free();
}
} // namespace
