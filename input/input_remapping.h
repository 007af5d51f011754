#ifndef INPUT_INPUT_REMAPPING_H
#define INPUT_INPUT_REMAPPING_H

#include <stdbool.h>

// Resets the remap tables of all users to no remapping; with forget the
// loaded remap file and the three remap-active flags go first.
void input_remapping_set_defaults(bool forget);

#endif
