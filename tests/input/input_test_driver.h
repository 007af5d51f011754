#ifndef VANTORO_TESTS_INPUT_INPUT_TEST_DRIVER_H
#define VANTORO_TESTS_INPUT_INPUT_TEST_DRIVER_H

#include <stdint.h>

#include "input/input_driver.h"
#include "input/input_joypad_driver.h"

// An input driver and a joypad driver that answer from tables the test
// fills, started through the video front (null video) as the real ones are.
struct input_test_state
{
   bool keys[324];          // keyboard device
   bool buttons[16][128];   // joypad buttons by pad and button number
   int16_t axes[16][8];     // signed axis values by pad and axis
   bool mouse[11];          // user 1's mouse by id (left 2, wheel down 5 ...)
   int16_t mouse_screen[2]; // the screen mouse's x and y, in window pixels
   struct
   {
      bool pressed;
      int16_t x, y; // -32767 to 32767
   } pointers[4];   // fingers by index, pressed ones first
   bool mapping_blocked;
   unsigned polls;
   unsigned queries;
   uint16_t rumble[16][2]; // the strength last set, by port and effect
   unsigned rumble_sets;
};

extern struct input_test_state input_test;
extern const struct input_driver input_test_driver;
extern const struct input_joypad_driver input_test_joypad;

// Settings with the built-in defaults the front reads, binds reset, and the
// video front started with an input driver (the test one unless named);
// stop ends it.
void input_test_start(const struct input_driver *driver = &input_test_driver);
void input_test_stop(void);

#endif
