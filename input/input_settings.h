#ifndef INPUT_INPUT_SETTINGS_H
#define INPUT_INPUT_SETTINGS_H

// The input front's values that configuration keys of the same names are
// bound to.
extern unsigned input_max_users;   // the number of users the input front serves
extern float input_axis_threshold; // how far an axis moves before it counts as pressed

#endif
