#ifndef NETWORK_CHEEVOS_CHEEVOS_MEMORY_H
#define NETWORK_CHEEVOS_CHEEVOS_MEMORY_H

#include <stddef.h>
#include <stdint.h>

#include "network/cheevos/cheevos_condition.h"

// Operands name addresses of the service's address space for a console;
// the core shows its memory as a memory map (descriptors) or as the four
// regions. Mapping turns an address into a bank and an offset once per
// load; reads then find the byte through them.
//
// Banks: with a memory map the descriptor's index; without one 0 system
// RAM, 1 save RAM, 2 video RAM, 3 the real-time clock.

struct cheevo;
struct cheevos_expr;

// Writes the operand's bank (-1 when no bank holds the address) and turns
// its address into the offset inside that bank.
void cheevos_var_patch_addr(struct cheevos_var *var, uint32_t console_id);

// The operand's first byte in core memory, with *room the bytes from there
// to the end of its bank; NULL (and 0) when it maps nowhere or the core
// gives no memory there.
uint8_t *cheevos_var_get_memory(const struct cheevos_var *var, size_t *room);

// Map every address and delta operand, with the console id of the loaded
// patch; constants stay as they are.
void cheevos_patch_cheevo_addresses(struct cheevo *cheevos, unsigned count);
void cheevos_patch_condset_addresses(struct cheevos_condition *condition);
void cheevos_patch_value_addresses(struct cheevos_expr *expr);

#endif
