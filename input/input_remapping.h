#ifndef INPUT_INPUT_REMAPPING_H
#define INPUT_INPUT_REMAPPING_H

#include <stdbool.h>

struct config_file;

// Takes the loaded remap file conf (freeing it) found at path and remembers
// the path; true when the remaps were taken.
bool input_remapping_load_file(struct config_file *conf, const char *path);
// The remap file taken last; "" when none.
const char *input_remapping_get_path(void);

// Resets the remap tables of all users to no remapping; with forget the
// loaded remap file and the three remap-active flags go first.
void input_remapping_set_defaults(bool forget);

// The first remap file of the game, the content folder and the core
// ("input_remapping_directory", config_overrides.h) that the remap tables
// take; true when one was taken.
bool config_load_remap(void);

#endif
