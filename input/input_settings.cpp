/*
 * Sets the starting values: five users and a 0.5 threshold.
 */
#include "input/input_settings.h"

unsigned input_max_users = 5;
float input_axis_threshold = 0.5f;
