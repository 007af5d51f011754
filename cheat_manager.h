#ifndef VANTORO_CHEAT_MANAGER_H
#define VANTORO_CHEAT_MANAGER_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

// The cheats of the running content: codes the core applies, and memory
// writes the front end makes itself.

enum cheat_handler
{
   CHEAT_HANDLER_CORE = 0,    // "Emulator": the core applies the code
   CHEAT_HANDLER_FRONTEND = 1 // "Vantoro": the front end writes memory
};

struct cheat_record
{
   uint32_t index;
   char *desc;
   bool enable;
   char *code;
   uint32_t handler;
   uint32_t memory_search_size;
   uint32_t cheat_type;
   uint32_t value;
   uint32_t address;
   uint32_t address_bit_position;
   bool big_endian;
   uint32_t rumble_type;
   uint32_t rumble_value;
   uint32_t rumble_previous;
   uint32_t rumble_warmup;
   uint32_t rumble_port;
   uint32_t rumble_primary_strength;
   uint32_t rumble_primary_duration;
   uint64_t rumble_primary_until;
   uint32_t rumble_secondary_strength;
   uint32_t rumble_secondary_duration;
   uint64_t rumble_secondary_until;
   uint32_t repeat_count;
   uint32_t repeat_add_to_value;
   uint32_t repeat_add_to_address;
};

struct cheat_state
{
   struct cheat_record *cheats; // NULL while no list exists
   unsigned selected;           // the hotkeys' selection
   unsigned count;
   unsigned capacity; // always count
   unsigned total_memory_size;
   uint8_t *first_block;
   uint8_t *previous_values;
   uint8_t *match_bits;
   uint8_t **block_pointers;
   size_t *block_sizes;
   unsigned block_count;
   unsigned search_size;
   unsigned exact_value;
   unsigned eqplus_value;
   unsigned eqminus_value;
   unsigned match_count;
   unsigned match_index; // the match the copy and delete settings act on
   bool search_big_endian;
   bool memory_ready;
   bool search_ready;
};

struct cheat_state *cheat_manager_get_state(void);
// The last apply handed a cheat to the core; and whether any apply since
// the content was loaded did.
extern bool cheats_active;
extern bool cheats_used;

// A list of n disabled cheats without texts (none when the allocation
// fails), replacing the old one.
void cheat_manager_alloc(unsigned n);
// Frees the list and the search memory; the search settings stay.
void cheat_manager_state_free(void);
// Hands the enabled core cheats to the core, numbered in list order.
void cheat_manager_apply_cheats(void);
// Shows and logs cheat index's state.
void cheat_manager_toggle_msg(const struct cheat_state *state, unsigned index);

enum cheat_match_action_type
{
   CHEAT_MATCH_ACTION_TYPE_VIEW = 0,
   CHEAT_MATCH_ACTION_TYPE_DELETE = 1,
   CHEAT_MATCH_ACTION_TYPE_COPY = 2,
   CHEAT_MATCH_ACTION_TYPE_BROWSE = 3
};

// One action on match match_index of the running search: view gives its
// address and mask; browse reads the value at *address now and in the
// search's snapshot. Outputs stay as they were where there is nothing to
// read or act on.
void cheat_manager_match_action(enum cheat_match_action_type action, unsigned match_index, unsigned *address,
                                unsigned *address_mask, unsigned *prev_value, unsigned *curr_value);

#endif
