#ifndef INPUT_INPUT_REMAPPING_H
#define INPUT_INPUT_REMAPPING_H

#include <stdbool.h>

struct config_file;

// Ids of the remap tables: 0-15 the pad buttons, 16-23 the stick
// half-axes (left X+, X-, Y+, Y-, right X+, X-, Y+, Y-); an entry holding
// its own id is not remapped, one holding INPUT_REMAP_UNMAPPED is dropped.
enum
{
   INPUT_REMAP_BUTTONS = 16,
   INPUT_REMAP_HALF_AXES = 8,
   INPUT_REMAP_TARGETS = INPUT_REMAP_BUTTONS + INPUT_REMAP_HALF_AXES,
   INPUT_REMAP_UNMAPPED = 1024
};

// Takes the remaps of a ".rmp" file (conf, freed here) found at path into
// the settings' remap tables, restoring the defaults of a file taken
// before; false for a NULL conf or an empty path.
bool input_remapping_load_file(struct config_file *conf, const char *path);
// Writes the remaps of every user below "input_max_users" into
// "<input_remapping_directory>/<name>.rmp", keeping the file's other keys;
// false for a name that would leave that folder, or when the write fails.
bool input_remapping_save_file(const char *name);
// The remap file taken last; "" when none.
const char *input_remapping_get_path(void);

// Resets the remap tables of all users to no remapping and puts back the
// D-pad modes and device types a remap file replaced; with deinit the
// loaded remap file and the three remap-active flags go first.
void input_remapping_set_defaults(bool deinit);

// The first remap file of the game, the content folder and the core
// ("input_remapping_directory", config_overrides.h) that the remap tables
// take; true when one was taken.
bool config_load_remap(void);

#endif
