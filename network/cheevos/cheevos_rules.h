#ifndef NETWORK_CHEEVOS_CHEEVOS_RULES_H
#define NETWORK_CHEEVOS_CHEEVOS_RULES_H

#include <stdbool.h>
#include <stdint.h>

#include "network/cheevos/cheevos_condition.h"

// The rules engine: whether requirements hold in the core's memory this
// frame, counting hits, and the award the first frame an achievement's
// requirements hold after they did not. Main thread, after the core frame.

struct cheevo;

// The operand's value now; a delta operand gives the value of the
// previous test and keeps this one.
uint32_t cheevos_var_get_value(struct cheevos_var *var);

// source + the add buffer compared with target, unsigned.
bool cheevos_test_cond(struct cheevos_cond *cond);

// Whether the set holds this frame; *reset is raised when one of its
// reset conditions held.
bool cheevos_test_condset(struct cheevos_condset *set, bool *reset);

// Zeroes the set's hit counts; true when any was not 0.
bool cheevos_reset_condset(struct cheevos_condset *set);

// The core group and (with alternates) one alternate hold; a reset
// condition that held zeroes the hits of every set. No sets: false.
bool cheevos_test_condition(struct cheevos_condition *condition);

// Tests every achievement of a set in the current mode and awards those
// whose requirements turned true.
void cheevos_test_cheevo_set(struct cheevo *cheevos, unsigned count);

#endif
