#include "input/input_joypad_driver.h"

const struct input_joypad_driver *const joypad_drivers[] = {
   &null_joypad,
   NULL,
};
