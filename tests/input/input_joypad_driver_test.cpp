/*
 * Checks how a pad's axes and buttons become analog values and pressed states, and what the null
 * joypad and input drivers answer. The first test writes raw pad state into the shared input_test
 * record and queries it through the test joypad, with binds copied from two users so that edits
 * stay out of the configuration. The second calls the null drivers directly through their function
 * pointers and needs none of that state.
 */
#include "input/input_joypad_driver.h"

#include <string.h>

#include <gtest/gtest.h>

#include "input/input_binds.h"
#include "input/input_driver.h"
#include "tests/input/input_test_driver.h"

TEST(input_joypad_driver, analog_values_from_axes_and_buttons)
{
   input_config_reset();
   memset(&input_test, 0, sizeof(input_test));
   struct input_bind binds[INPUT_BIND_COUNT];
   memcpy(binds, input_config_binds[0], sizeof(binds));
   struct input_bind profile[INPUT_BIND_COUNT];
   memcpy(profile, input_config_binds[1], sizeof(profile));
   struct joypad_info info = {0, profile, 0.5f};

   // The left stick on axis 0 of the profile, the right stick on buttons.
   profile[16].joyaxis = AXIS_POS(0);
   profile[17].joyaxis = AXIS_NEG(0);
   // Binds 20 and 21 are the plus and minus halves of index 1, id 0: button 1 alone gives 32767,
   // button 2 alone -32767, and both together cancel to 0.
   binds[20].joykey = 1;
   binds[21].joykey = 2;
   binds[13].joyaxis = AXIS_POS(4);
   // With index 2 the id is a bind of its own: 13 passes axis 4 through unscaled (16447 stays
   // 16447), while 12 has a button and gives 32767 or 0.
   binds[12].joykey = 3;

   struct
   {
      int16_t axis0, axis4;
      bool b1, b2, b3;
      unsigned index, id;
      int16_t value;
   } rows[] = {
      {-32767, 0, false, false, false, 0, 0, -32767},
      {20000, 0, false, false, false, 0, 0, 20000},
      {0, 0, false, false, false, 0, 0, 0},
      {0, 0, true, false, false, 1, 0, 32767},
      {0, 0, false, true, false, 1, 0, -32767},
      {0, 0, true, true, false, 1, 0, 0},
      {0, 0, true, false, false, 1, 1, 0},
      {0, 16447, false, false, false, 2, 13, 16447},
      {0, 0, false, false, true, 2, 12, 32767},
      {0, 0, false, false, false, 2, 12, 0},
      {0, 0, false, false, true, 2, 16, 0},
      {20000, 0, false, false, false, 3, 0, 0},
      {20000, 0, false, false, false, 0, 2, 0},
   };
   for (const auto &row : rows)
   {
      input_test.axes[0][0] = row.axis0;
      input_test.axes[0][4] = row.axis4;
      input_test.buttons[0][1] = row.b1;
      input_test.buttons[0][2] = row.b2;
      input_test.buttons[0][3] = row.b3;
      EXPECT_EQ(input_joypad_analog_value(&input_test_joypad, &info, 0, row.index, row.id, binds), row.value)
         << row.index << "/" << row.id << " " << row.axis0;
   }

   // Pressed: a button, or an axis beyond the threshold.
   input_test.axes[0][0] = -16000;
   // Bind 17 takes its axis from the profile. 16000 / 32767 is about 0.49, under the 0.5
   // threshold, and 17000 is about 0.52.
   EXPECT_FALSE(input_joypad_pressed(&input_test_joypad, &info, binds, 17));
   input_test.axes[0][0] = -17000;
   EXPECT_TRUE(input_joypad_pressed(&input_test_joypad, &info, binds, 17));
   EXPECT_FALSE(input_joypad_pressed(&input_test_joypad, &info, binds, 74));
   EXPECT_FALSE(input_joypad_pressed(NULL, &info, binds, 17));
}

TEST(input_joypad_driver, the_null_drivers)
{
   const struct input_joypad_driver *first = input_joypad_init_driver("NULL", NULL);
   EXPECT_EQ(first, &null_joypad);
   EXPECT_TRUE(null_joypad.query_pad(3));
   EXPECT_FALSE(null_joypad.button(0, 0));
   EXPECT_EQ(null_joypad.axis(0, AXIS_POS(0)), 0);
   EXPECT_STREQ(null_joypad.name(0), "null");
   struct input_bits bits;
   // Filled with a pattern first, so any byte that get_buttons leaves unwritten fails the
   // comparison.
   memset(&bits, 0xAB, sizeof(bits));
   null_joypad.get_buttons(0, &bits);
   struct input_bits zero = {};
   EXPECT_EQ(memcmp(&bits, &zero, sizeof(bits)), 0);
   EXPECT_EQ(null_joypad.set_rumble, nullptr);
   EXPECT_STREQ(joypad_drivers[0]->ident, "xinput");
   EXPECT_STREQ(joypad_drivers[1]->ident, "null");

   void *data = input_null.init("");
   EXPECT_NE(data, nullptr);
   EXPECT_EQ(input_null.input_state(data, NULL, NULL, 0, 1, 0, 0), 0);
   EXPECT_EQ(input_null.get_capabilities(data), 2u);
   EXPECT_EQ(input_null.get_joypad_driver, nullptr);
   EXPECT_STREQ(input_drivers[0]->ident, "raw");
   EXPECT_STREQ(input_drivers[1]->ident, "null");
   input_null.free(data);
}
