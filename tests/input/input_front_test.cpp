#include "input/input_front.h"

#include <string.h>

#include <gtest/gtest.h>

#include <string>

#include "config/configuration.h"
#include "gfx/video_front.h"
#include "input/input_binds.h"
#include "input/input_driver.h"
#include "input/input_keyboard.h"
#include "movie.h"
#include "tests/input/input_test_driver.h"
#include "tests/support/test_support.h"

namespace
{
class input_front_test : public ::testing::Test
{
protected:
   void SetUp() override
   {
      input_test_start();
      s = config_get_ptr();
      void *data = NULL;
      ASSERT_EQ(video_driver_input_get(&data), &input_test_driver);
   }
   void TearDown() override
   {
      input_keyboard_ctl(KEYBOARD_CTL_LINE_FREE, NULL);
      input_test_stop();
   }
   struct settings *s = NULL;
};

bool pressed(const struct input_bits &bits, unsigned bit)
{
   return input_bits_get(&bits, bit);
}
} // namespace

TEST_F(input_front_test, queries_out_of_range_read_zero)
{
   // User 1's pad presses A (bind 8) through button 3; user 3's too.
   input_config_binds[0][8].joykey = 3;
   input_config_binds[2][8].joykey = 3;
   input_test.buttons[0][3] = true;
   input_test.buttons[2][3] = true;
   input_test.keys[13] = true;
   input_driver_poll();

   struct
   {
      unsigned port, device, index, id;
      int16_t answer;
   } rows[] = {
      {0, INPUT_DEVICE_JOYPAD, 0, 8, 1},
      {0, INPUT_DEVICE_JOYPAD, 0, 0, 0},
      {2, INPUT_DEVICE_JOYPAD, 0, 8, 1},
      {5, INPUT_DEVICE_JOYPAD, 0, 8, 0},  // beyond input_max_users
      {16, INPUT_DEVICE_JOYPAD, 0, 8, 0}, // beyond the tables
      {0xFFFFFFFF, INPUT_DEVICE_JOYPAD, 0, 8, 0},
      {0, INPUT_DEVICE_JOYPAD, 0, 36, 0}, // a hotkey id is not a core input
      {0, INPUT_DEVICE_JOYPAD, 0, 1000, 0},
      {0, INPUT_DEVICE_KEYBOARD, 0, 13, 1},
      {0, INPUT_DEVICE_KEYBOARD, 0, 324, 0},
      {0, INPUT_DEVICE_KEYBOARD, 0, 0xFFFFFFFF, 0},
      {0, 99, 0, 8, 0},
      {0, INPUT_DEVICE_ANALOG, 7, 0, 0},
   };
   for (const auto &row : rows)
      EXPECT_EQ(input_state(row.port, row.device, row.index, row.id), row.answer)
         << row.port << " " << row.device << " " << row.id;

   // A pad number from the configuration beyond the pad tables reads as a
   // pad without a profile.
   s->uints.input_joypad_map[0] = 1000;
   EXPECT_EQ(input_state(0, INPUT_DEVICE_JOYPAD, 0, 8), 0);
   config_get_ptr()->input_max_users = 40;
   EXPECT_EQ(input_state(16, INPUT_DEVICE_JOYPAD, 0, 8), 0);

   // While flushing or blocked the core reads nothing.
   s->uints.input_joypad_map[0] = 0;
   input_driver_flushing_input = true;
   EXPECT_EQ(input_state(0, INPUT_DEVICE_JOYPAD, 0, 8), 0);
   input_driver_flushing_input = false;
   input_driver_block_core_input = true;
   EXPECT_EQ(input_state(0, INPUT_DEVICE_JOYPAD, 0, 8), 0);
}

TEST_F(input_front_test, a_remapped_input_reads_released)
{
   input_config_binds[0][0].joykey = 1;
   input_config_binds[0][16].joyaxis = AXIS_POS(0);
   input_config_binds[0][17].joyaxis = AXIS_NEG(0);
   input_test.buttons[0][1] = true;
   input_test.axes[0][0] = 20000;
   s->bools.input_remap_binds_enable = true;
   EXPECT_EQ(input_state(0, INPUT_DEVICE_JOYPAD, 0, 0), 1);
   EXPECT_EQ(input_state(0, INPUT_DEVICE_ANALOG, 0, 0), 20000);
   s->uints.input_remap_ids[0][0] = 8;   // B to A
   s->uints.input_remap_ids[0][17] = 16; // left X- to left X+
   EXPECT_EQ(input_state(0, INPUT_DEVICE_JOYPAD, 0, 0), 0);
   EXPECT_EQ(input_state(0, INPUT_DEVICE_ANALOG, 0, 0), 0);
   EXPECT_EQ(input_state(0, INPUT_DEVICE_ANALOG, 0, 1), 0);
   s->bools.input_remap_binds_enable = false;
   EXPECT_EQ(input_state(0, INPUT_DEVICE_JOYPAD, 0, 0), 1);
}

TEST_F(input_front_test, turbo_pulses_held_buttons_armed_by_the_turbo_bind)
{
   input_config_binds[0][0].joykey = 1;  // b
   input_config_binds[0][8].joykey = 2;  // a
   input_config_binds[0][4].joykey = 5;  // up
   input_config_binds[0][35].joykey = 9; // turbo
   input_test.buttons[0][1] = true;
   input_test.buttons[0][5] = true;

   // Turbo pressed while b and up are held arms b only (the D-pad never
   // pulses); a, pressed later, is not armed.
   input_test.buttons[0][9] = true;
   input_driver_poll();
   EXPECT_EQ(input_state(0, INPUT_DEVICE_JOYPAD, 0, 4), 1);
   input_state(0, INPUT_DEVICE_JOYPAD, 0, 0);
   input_test.buttons[0][9] = false;
   input_test.buttons[0][2] = true;

   std::string b, a, up;
   for (unsigned i = 0; i < 12; i++)
   {
      input_driver_poll();
      b += (char)('0' + input_state(0, INPUT_DEVICE_JOYPAD, 0, 0));
      a += (char)('0' + input_state(0, INPUT_DEVICE_JOYPAD, 0, 8));
      up += (char)('0' + input_state(0, INPUT_DEVICE_JOYPAD, 0, 4));
   }
   // Three polls on, three off, by the poll counter (here from 2 on).
   EXPECT_EQ(b, "100011100011");
   EXPECT_EQ(a, "111111111111");
   EXPECT_EQ(up, "111111111111");

   // A release disarms: held again without turbo it reads steadily.
   input_test.buttons[0][1] = false;
   input_driver_poll();
   EXPECT_EQ(input_state(0, INPUT_DEVICE_JOYPAD, 0, 0), 0);
   input_test.buttons[0][1] = true;
   std::string again;
   for (unsigned i = 0; i < 6; i++)
   {
      input_driver_poll();
      again += (char)('0' + input_state(0, INPUT_DEVICE_JOYPAD, 0, 0));
   }
   EXPECT_EQ(again, "111111");

   // A period of 0 is turbo off.
   s->uints.input_turbo_period = 0;
   input_test.buttons[0][9] = true;
   input_driver_poll();
   input_state(0, INPUT_DEVICE_JOYPAD, 0, 0);
   for (unsigned i = 0; i < 6; i++)
   {
      input_driver_poll();
      EXPECT_EQ(input_state(0, INPUT_DEVICE_JOYPAD, 0, 0), 1);
   }
}

TEST_F(input_front_test, hotkey_enable_and_game_focus_decide_what_is_read)
{
   struct input_bits bits;
   input_test.keys[122] = true; // z: b
   input_test.keys[289] = true; // F8: screenshot (56)

   // No enable bind: core binds and hotkeys both read.
   input_keys_pressed(s, &bits);
   EXPECT_TRUE(pressed(bits, 0));
   EXPECT_TRUE(pressed(bits, 56));
   EXPECT_FALSE(pressed(bits, 71));

   // An enable bind that is not held blocks the hotkeys.
   input_config_binds[0][61].key = 304; // shift
   input_keys_pressed(s, &bits);
   EXPECT_TRUE(pressed(bits, 0));
   EXPECT_FALSE(pressed(bits, 56));
   EXPECT_TRUE(input_driver_block_hotkey);

   // Held, it blocks the core instead: the core reads nothing, hotkeys fire.
   input_test.keys[304] = true;
   input_keys_pressed(s, &bits);
   EXPECT_TRUE(pressed(bits, 0));
   EXPECT_TRUE(pressed(bits, 56));
   EXPECT_TRUE(input_driver_block_core_input);
   EXPECT_EQ(input_state(0, INPUT_DEVICE_JOYPAD, 0, 0), 0);
   unsigned queries = input_test.queries;
   input_driver_poll();
   EXPECT_EQ(input_test.queries, queries); // no turbo reads while blocked

   // Keyboard mapping blocked (a dialog types): hotkeys are blocked too,
   // but the game-focus toggle still lifts that.
   input_test.keys[304] = false;
   input_config_binds[0][61].key = 0;
   input_test.mapping_blocked = true;
   input_test.keys[122] = false;
   input_keys_pressed(s, &bits);
   EXPECT_FALSE(pressed(bits, 56));
   input_config_binds[0][69].joykey = 4;
   input_test.buttons[0][4] = true;
   input_test.buttons[0][6] = true;
   input_config_binds[0][56].joykey = 6;
   input_keys_pressed(s, &bits);
   EXPECT_TRUE(pressed(bits, 56));
   EXPECT_TRUE(pressed(bits, 69));
}

TEST_F(input_front_test, menu_keyboard_fallback)
{
   struct
   {
      unsigned key;
      bool swap;
      unsigned bind;
   } rows[] = {
      {32, false, 3},  {47, false, 9},   {303, false, 2},  {275, false, 7}, {276, false, 6},  {274, false, 5},
      {273, false, 4}, {280, false, 10}, {281, false, 11}, {27, false, 43}, {102, false, 42}, {8, false, 0},
      {13, false, 8},  {127, false, 1},  {286, false, 70}, {8, true, 8},    {13, true, 0},
   };
   for (const auto &row : rows)
   {
      memset(input_test.keys, 0, sizeof(input_test.keys));
      input_test.keys[row.key] = true;
      s->bools.menu_swap_ok_cancel_buttons = row.swap;
      struct input_bits bits;
      input_menu_keys_pressed(s, &bits);
      for (unsigned id = 0; id < INPUT_BIND_COUNT; id++)
         EXPECT_EQ(pressed(bits, id), id == row.bind) << row.key << " bind " << id;
   }

   // The user's keyboard binds are not read by the menu (z is b), and a line
   // being typed takes the keys.
   memset(input_test.keys, 0, sizeof(input_test.keys));
   s->bools.menu_swap_ok_cancel_buttons = false;
   input_test.keys[122] = true;
   input_test.keys[13] = true;
   struct input_bits bits;
   input_menu_keys_pressed(s, &bits);
   EXPECT_FALSE(pressed(bits, 0));
   EXPECT_TRUE(pressed(bits, 8));
   ASSERT_NE(input_keyboard_start_line(NULL, NULL), nullptr);
   input_menu_keys_pressed(s, &bits);
   EXPECT_FALSE(pressed(bits, 8));
}

TEST_F(input_front_test, menu_reads_the_stick_as_dpad_without_changing_binds)
{
   // Pad 2's profile binds the left stick; user 3 drives the menu when all
   // users may.
   struct input_bind *profile = input_autoconf_binds[2];
   profile[16].joyaxis = AXIS_POS(0);
   profile[17].joyaxis = AXIS_NEG(0);
   profile[18].joyaxis = AXIS_POS(1);
   profile[19].joyaxis = AXIS_NEG(1);
   profile[4].joyaxis = AXIS_NONE;
   profile[8].joykey = 0;
   struct input_bind before[INPUT_BIND_COUNT];
   memcpy(before, profile, sizeof(before));

   input_test.axes[2][1] = -30000; // stick up
   input_test.buttons[2][0] = true;
   struct input_bits bits;
   input_menu_keys_pressed(s, &bits);
   EXPECT_FALSE(pressed(bits, 4));
   s->bools.all_users_control_menu = true;
   input_menu_keys_pressed(s, &bits);
   EXPECT_TRUE(pressed(bits, 4));
   EXPECT_FALSE(pressed(bits, 5));
   EXPECT_TRUE(pressed(bits, 8));
   EXPECT_EQ(memcmp(before, profile, sizeof(before)), 0);

   // Below the threshold the stick is not a press.
   input_test.axes[2][1] = -10000;
   input_menu_keys_pressed(s, &bits);
   EXPECT_FALSE(pressed(bits, 4));
}

TEST_F(input_front_test, joypad_masks_with_the_dpad_on_a_stick)
{
   input_config_binds[0][16].joyaxis = AXIS_POS(2);
   input_config_binds[0][17].joyaxis = AXIS_NEG(2);
   input_config_binds[0][18].joyaxis = AXIS_POS(3);
   input_config_binds[0][19].joyaxis = AXIS_NEG(3);
   input_config_binds[0][3].joykey = 7;  // start
   input_config_binds[1][11].joykey = 1; // r of user 2
   input_test.buttons[0][7] = true;
   input_test.buttons[1][1] = true;
   input_test.axes[0][2] = 32000; // stick right
   struct input_bind before[2][INPUT_BIND_COUNT];
   memcpy(before, input_config_binds, sizeof(before));

   uint16_t m1 = 0x5, m2 = 0;
   input_get_joypad_masks(&m1, &m2);
   EXPECT_EQ(m1, (1u << 12) | 0x5); // start; the low bits stay
   EXPECT_EQ(m2, 1u << 4);          // r

   EXPECT_EQ(input_state(0, INPUT_DEVICE_JOYPAD, 0, 7), 0);

   // The core and the masks read the D-pad on the left stick; the binds
   // a configuration save writes stay as they were.
   s->uints.input_analog_dpad_mode[0] = 1;
   m1 = 0;
   input_get_joypad_masks(&m1, &m2);
   EXPECT_EQ(m1, (1u << 12) | (1u << 8)); // start and right
   EXPECT_EQ(input_state(0, INPUT_DEVICE_JOYPAD, 0, 7), 1);
   EXPECT_EQ(input_state(0, INPUT_DEVICE_JOYPAD, 0, 6), 0);
   s->uints.input_analog_dpad_mode[0] = 2; // the right stick is not bound
   EXPECT_EQ(input_state(0, INPUT_DEVICE_JOYPAD, 0, 7), 0);
   EXPECT_EQ(memcmp(before, input_config_binds, sizeof(before)), 0);
}

TEST_F(input_front_test, user_pad_state_and_forwarders)
{
   input_config_binds[0][13].joyaxis = AXIS_POS(5); // r2 on a trigger
   input_config_binds[0][8].joykey = 2;
   input_config_binds[0][20].joyaxis = AXIS_POS(2);
   input_config_binds[0][21].joyaxis = AXIS_NEG(2);
   input_test.axes[0][5] = 30000;
   input_test.buttons[0][2] = true;
   input_test.axes[0][2] = -12000;
   struct input_bits bits = {};
   input_get_user_pad_state(s, 0, &bits);
   EXPECT_TRUE(pressed(bits, 13));
   EXPECT_EQ(bits.analog_buttons[13], 30000);
   EXPECT_TRUE(pressed(bits, 8));
   EXPECT_EQ(bits.analog_buttons[8], 32767);
   EXPECT_EQ(bits.analogs[4], 0);          // right X+
   EXPECT_EQ(bits.analogs[5], -12000);     // right X-
   input_get_user_pad_state(s, 99, &bits); // out of range: nothing

   uint64_t caps = 0;
   EXPECT_TRUE(input_driver_get_capabilities(&caps));
   EXPECT_EQ(caps, 2u);
   EXPECT_TRUE(input_driver_set_rumble_state(0, KELO_RUMBLE_STRONG, 100));
   EXPECT_EQ(input_test.rumble[0][KELO_RUMBLE_STRONG], 100);
   EXPECT_FALSE(input_driver_set_sensor_state(0, 0, 0));
   EXPECT_EQ(input_driver_get_sensor_input(0, 0), 0.0f);
   EXPECT_FALSE(input_driver_grab_mouse(true));
   input_driver_keyboard_mapping_set_block(true);
   EXPECT_TRUE(input_test.mapping_blocked);
   EXPECT_EQ(*input_get_max_users_ptr(), 5u);
   EXPECT_EQ(*input_get_axis_threshold_ptr(), 0.5f);
}

// A movie that plays back answers every query with its next value, even
// queries the live input would refuse; at its end the live input answers
// again. A recording keeps every answer, the refused ones too, so both
// see the same sequence of queries.
TEST_F(input_front_test, a_movie_answers_the_queries_or_keeps_their_answers)
{
   test_scratch_dir dir;
   std::string path = dir.file("movie.bsv");
   // Header without a state, then 7, -2 (0xFFFE) and one byte short of a third.
   ASSERT_TRUE(
      test_write_file(path, std::string("BSV1", 4) + std::string(12, '\0') + std::string("\x07\x00\xFE\xFF\x01", 5)));
   *movie_request_ptr() = {};
   ASSERT_TRUE(movie_open(path.c_str(), false));
   movie_request_ptr()->playback_active = true;
   input_config_binds[0][8].joykey = 3;
   input_test.buttons[0][3] = true;
   input_driver_poll();
   input_driver_flushing_input = true;
   EXPECT_EQ(input_state(0, INPUT_DEVICE_JOYPAD, 0, 8), 7);
   input_driver_flushing_input = false;
   EXPECT_EQ(input_state(9, 99, 0, 1000), -2);
   EXPECT_FALSE(movie_request_ptr()->end_reached);
   EXPECT_EQ(input_state(0, INPUT_DEVICE_JOYPAD, 0, 8), 1) << "the live pad, at the end";
   EXPECT_TRUE(movie_request_ptr()->end_reached);
   movie_deinit();
   *movie_request_ptr() = {};

   ASSERT_TRUE(movie_open(path.c_str(), true));
   EXPECT_EQ(input_state(0, INPUT_DEVICE_JOYPAD, 0, 8), 1);
   input_driver_block_core_input = true;
   EXPECT_EQ(input_state(0, INPUT_DEVICE_JOYPAD, 0, 8), 0);
   input_driver_block_core_input = false;
   EXPECT_EQ(input_state(0, INPUT_DEVICE_JOYPAD, 0, 0), 0);
   EXPECT_EQ(input_state(0, INPUT_DEVICE_JOYPAD, 0, 8), 1);
   movie_deinit();
   EXPECT_EQ(test_read_file(path).substr(16), std::string("\x01\x00\x00\x00\x00\x00\x01\x00", 8));
}
