#include "input/input_driver.h"

const struct input_driver *const input_drivers[] = {
   &input_null,
   NULL,
};
