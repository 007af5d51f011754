#ifndef CORE_CORE_OPTIONS_H
#define CORE_CORE_OPTIONS_H

#include <stdbool.h>

struct core_option_manager;
struct kelo_variable;

// The running core's options: one manager, made when the core declares
// its variables, from the per-game ".opt" file when
// "game_specific_options" is on and that file reads, else from the shared
// file ("core_options_path", or the fixed name beside the main
// configuration file). Main thread only.

// The current manager; NULL when the core declared no options.
struct core_option_manager *core_options_get(void);

// Replaces the manager by one for vars; true.
bool core_options_init(const struct kelo_variable *vars);
// Writes the manager's file (to the core-options path when one is set,
// which is then cleared) and frees it; false without a manager.
bool core_options_deinit(void);
// The core reads one variable: its selected value, NULL when the key is
// unknown; false without a manager or a variable.
bool core_options_get_variable(struct kelo_variable *var);

#endif
