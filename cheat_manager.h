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

// The longest description and code the menu edits, terminator included.
enum
{
   CHEAT_DESC_SIZE = 255,
   CHEAT_CODE_SIZE = 16384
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
   bool skip_logged; // a write outside the core's memory was skipped and told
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
   // The cheat being edited in the menu, apart from the list, with the
   // texts it is edited in, and the address the memory browser shows.
   struct cheat_record working_cheat;
   char working_desc[CHEAT_DESC_SIZE];
   char working_code[CHEAT_CODE_SIZE];
   unsigned browse_address;
   // Right presses on "Delete All Codes" so far; the fifth deletes.
   unsigned delete_all_presses;
};

struct cheat_state *cheat_manager_get_state(void);
// The last apply handed a cheat to the core; and whether any apply since
// the content was loaded did.
extern bool cheats_active;
extern bool cheats_used;

// The number of cheats in the list.
unsigned cheat_manager_get_size(void);
// A list of n disabled cheats without texts (none when the allocation
// fails), replacing the old one.
void cheat_manager_alloc(unsigned n);
// Resizes the list (making one when there is none), keeping the cheats
// below new_count; new ones get the given handler. On failure the list
// is gone and the answer is false.
bool cheat_manager_realloc(unsigned new_count, unsigned handler);
// Frees the list and the search memory; the search settings stay.
void cheat_manager_state_free(void);
// Reads a ".cht" file into the list, or after it (append); false when the
// file cannot be read, holds no cheats, or more than the list may hold.
bool cheat_manager_load(const char *path, bool append);
// Writes the list to path, or to cheat_folder + path + ".cht" when a
// folder is given, with its keys sorted; the file's other keys stay unless
// overwrite. False without cheats or when the file cannot be written.
bool cheat_manager_save(const char *path, const char *cheat_folder, bool overwrite);
// The content's cheat file (4096 bytes): "cheat_database_path", the
// core's name, the content's cheat file name; the folder is made. False
// when one of them is missing.
bool cheat_manager_path(char *out);
// Writes the list to the content's cheat file (the save RAM's companion).
void cheat_manager_save_current(void);
// Hands the enabled core cheats to the core, numbered in list order.
void cheat_manager_apply_cheats(void);
// Cheat index (below the count) becomes the working copy the menu edits,
// with its texts copied into the copy's own buffers.
void cheat_manager_working_copy_take(unsigned index);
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

// The front end's own cheats, once per frame after the core's frame.
void cheat_manager_frame_step(void);

// Finds the core's searchable memory (its system memory blocks, laid end
// to end); with start_search also takes the snapshot a search compares
// with, every item matching. The menu is refreshed unless keep_menu.
void cheat_manager_search_init(bool start_search, bool keep_menu);

// One search pass: keeps the matches whose value now compares by mode
// with the snapshot's (0 equal to exact_value, 1 less, 2 less or equal,
// 3 greater, 4 greater or equal, 5 equal, 6 different, 7 equal to the
// old + eqplus_value, 8 equal to the old - eqminus_value), then takes a
// new snapshot.
void cheat_manager_search(unsigned mode);

// The largest value of an item of memory-search size size (0 to 5: 1 to
// 32 bits), 2^(2^size) - 1; 0 for any other size.
uint32_t cheat_manager_size_max(unsigned size);

// Every match becomes a front-end cheat, unless the list would then hold
// more than 100.
void cheat_manager_add_matches(void);
// Appends a front-end cheat setting the item at address to value.
bool cheat_manager_append_code(unsigned size, unsigned address, unsigned mask, bool big_endian, unsigned value);

// The ok actions of the search settings: one pass each, and the copy and
// delete of the match at match_index.
struct setting_record;
int cheat_search_exact(struct setting_record *setting, bool wraparound);
int cheat_search_lt(struct setting_record *setting, bool wraparound);
int cheat_search_lte(struct setting_record *setting, bool wraparound);
int cheat_search_gt(struct setting_record *setting, bool wraparound);
int cheat_search_gte(struct setting_record *setting, bool wraparound);
int cheat_search_eq(struct setting_record *setting, bool wraparound);
int cheat_search_neq(struct setting_record *setting, bool wraparound);
int cheat_search_eqplus(struct setting_record *setting, bool wraparound);
int cheat_search_eqminus(struct setting_record *setting, bool wraparound);
int cheat_create_option(struct setting_record *setting, bool wraparound);
int cheat_delete_option(struct setting_record *setting, bool wraparound);

#endif
