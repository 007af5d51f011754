#include "input/input_mapper.h"

#include <gtest/gtest.h>

#include <vector>

#include "config/configuration.h"
#include "input/input_binds.h"
#include "input/input_front.h"
#include "input/input_remapping.h"
#include "kelora.h"
#include "run/run_state.h"
#include "tests/input/input_test_driver.h"

namespace
{
std::vector<std::pair<bool, unsigned>> core_keys;

void KELO_CALLCONV core_key(bool down, unsigned code, uint32_t, uint16_t)
{
   core_keys.push_back({down, code});
}

// The remapper between the test pad and the core's queries, as a running
// core sees it: user 1's B on pad button 0, A on 8, left stick on axes 0/1.
class input_mapper_test : public ::testing::Test
{
protected:
   void SetUp() override
   {
      input_test_start();
      s = config_get_ptr();
      s->bools.input_remap_binds_enable = true;
      s->uints.input_kelora_device[0] = INPUT_DEVICE_JOYPAD;
      for (unsigned id = 0; id < 16; id++)
         input_config_binds[0][id].joykey = (uint16_t)id;
      input_config_binds[0][16].joyaxis = AXIS_POS(0);
      input_config_binds[0][17].joyaxis = AXIS_NEG(0);
      input_config_binds[0][18].joyaxis = AXIS_POS(1);
      input_config_binds[0][19].joyaxis = AXIS_NEG(1);
      ASSERT_TRUE(input_driver_mapper_init());
   }
   void TearDown() override
   {
      input_driver_mapper_deinit();
      input_driver_menu_visible = false;
      input_test_stop();
   }
   int16_t button(unsigned id)
   {
      return input_state(0, INPUT_DEVICE_JOYPAD, 0, id);
   }
   int16_t left(unsigned axis)
   {
      return input_state(0, INPUT_DEVICE_ANALOG, INPUT_ANALOG_LEFT, axis);
   }
   struct settings *s = nullptr;
};
} // namespace

TEST_F(input_mapper_test, buttons_move_drop_and_drive_half_axes)
{
   uint32_t *remap = s->uints.input_remap_ids[0];
   remap[8] = 0;                    // A presses B
   remap[1] = INPUT_REMAP_UNMAPPED; // Y is dropped
   remap[9] = 17;                   // X pushes the left stick left
   remap[10] = 18;                  // L pushes it fully up
   input_test.buttons[0][8] = true;
   input_test.buttons[0][1] = true;
   input_test.buttons[0][9] = true;
   input_driver_poll();
   EXPECT_EQ(button(0), 1);
   EXPECT_EQ(button(8), 0);
   EXPECT_EQ(button(1), 0);
   EXPECT_EQ(button(9), 0);
   EXPECT_EQ(left(INPUT_ANALOG_X), -32767);
   EXPECT_EQ(left(INPUT_ANALOG_Y), 0);

   input_test.buttons[0][9] = false;
   input_test.buttons[0][10] = true;
   input_driver_poll();
   EXPECT_EQ(left(INPUT_ANALOG_X), 0);
   EXPECT_EQ(left(INPUT_ANALOG_Y), 32767);

   // Without the setting the core reads the pad as it is.
   s->bools.input_remap_binds_enable = false;
   EXPECT_EQ(button(8), 1);
   EXPECT_EQ(button(0), 0);
}

TEST_F(input_mapper_test, half_axes_press_beyond_the_threshold_or_move)
{
   uint32_t *remap = s->uints.input_remap_ids[0];
   remap[16] = 8;  // left X plus presses A
   remap[18] = 21; // left Y plus drives right X minus
   struct
   {
      int16_t x, y;
      int16_t a, right_x;
   } rows[] = {
      {10000, 0, 0, 0},      // below half the travel
      {20000, 0, 1, 0},      // beyond it
      {-20000, 0, 0, 0},     // the other half is not remapped
      {0, 12000, 0, -12000}, // plus onto minus: the direction turns
      {0, -12000, 0, 0},
   };
   for (const auto &r : rows)
   {
      input_test.axes[0][0] = r.x;
      input_test.axes[0][1] = r.y;
      input_driver_poll();
      EXPECT_EQ(button(8), r.a) << r.x << "," << r.y;
      EXPECT_EQ(input_state(0, INPUT_DEVICE_ANALOG, INPUT_ANALOG_RIGHT, INPUT_ANALOG_X), r.right_x) << r.y;
      // An axis with a remapped half reads nothing of its own.
      EXPECT_EQ(left(INPUT_ANALOG_X), 0);
      EXPECT_EQ(left(INPUT_ANALOG_Y), 0);
   }
}

TEST_F(input_mapper_test, keyboard_users_type_keys)
{
   kelo_keyboard_event_t *slot = runloop_key_event_ptr();
   *slot = core_key;
   core_keys.clear();
   s->uints.input_kelora_device[0] = INPUT_DEVICE_KEYBOARD;
   s->uints.input_keymapper_ids[0][3] = 13; // start types return
   input_test.buttons[0][3] = true;
   input_driver_poll();
   EXPECT_EQ(input_state(0, INPUT_DEVICE_KEYBOARD, 0, 13), 1);
   input_test.buttons[0][3] = false;
   input_driver_poll();
   EXPECT_EQ(input_state(0, INPUT_DEVICE_KEYBOARD, 0, 13), 0);
   EXPECT_EQ(core_keys, (std::vector<std::pair<bool, unsigned>>{{true, 13}, {false, 13}}));
   *slot = NULL;
}

// Under the menu the remapper keeps what it made last.
TEST_F(input_mapper_test, menu_keeps_the_last_state)
{
   s->uints.input_remap_ids[0][8] = 0;
   input_test.buttons[0][8] = true;
   input_driver_poll();
   input_driver_menu_visible = true;
   input_test.buttons[0][8] = false;
   input_driver_poll();
   EXPECT_EQ(button(0), 1);
   input_driver_menu_visible = false;
   input_driver_poll();
   EXPECT_EQ(button(0), 0);
}
