#ifndef NETWORK_CHEEVOS_CHEEVOS_CONDITION_H
#define NETWORK_CHEEVOS_CHEEVOS_CONDITION_H

#include <stdint.h>

// The requirements of an achievement or of a leaderboard trigger as the
// service writes them ("0xH0010=5_d0xH0011<0xH0011S..."), parsed into
// records the rules engine tests once per frame.

// How many bits an operand reads at its address.
enum cheevos_var_size : uint32_t
{
   CHEEVOS_VAR_SIZE_BIT_0 = 0, // bit0 to bit7: one bit of a byte
   CHEEVOS_VAR_SIZE_BIT_7 = 7,
   CHEEVOS_VAR_SIZE_LOW_NIBBLE = 8,
   CHEEVOS_VAR_SIZE_HIGH_NIBBLE = 9,
   CHEEVOS_VAR_SIZE_EIGHT_BITS = 10,
   CHEEVOS_VAR_SIZE_SIXTEEN_BITS = 11,
   CHEEVOS_VAR_SIZE_THIRTY_TWO_BITS = 12
};

enum cheevos_var_type : uint32_t
{
   CHEEVOS_VAR_TYPE_ADDRESS = 0, // memory now
   CHEEVOS_VAR_TYPE_VALUE = 1,   // a constant
   CHEEVOS_VAR_TYPE_DELTA = 2    // memory at the previous test
};

// One operand. The memory mapping writes bank and rewrites value (the
// service's address) into the offset inside that bank.
struct cheevos_var
{
   enum cheevos_var_size size;
   enum cheevos_var_type type;
   int32_t bank; // -1: maps nowhere
   uint8_t bcd;
   uint32_t value;
   uint32_t previous;
};

enum cheevos_cond_type : uint32_t
{
   CHEEVOS_COND_TYPE_STANDARD = 0,
   CHEEVOS_COND_TYPE_PAUSE_IF = 1,
   CHEEVOS_COND_TYPE_RESET_IF = 2,
   CHEEVOS_COND_TYPE_ADD_SOURCE = 3,
   CHEEVOS_COND_TYPE_SUB_SOURCE = 4,
   CHEEVOS_COND_TYPE_ADD_HITS = 5
};

enum cheevos_cond_op : uint32_t
{
   CHEEVOS_COND_OP_EQUALS = 0,
   CHEEVOS_COND_OP_LESS_THAN = 1,
   CHEEVOS_COND_OP_LESS_THAN_OR_EQUAL = 2,
   CHEEVOS_COND_OP_GREATER_THAN = 3,
   CHEEVOS_COND_OP_GREATER_THAN_OR_EQUAL = 4,
   CHEEVOS_COND_OP_NOT_EQUAL_TO = 5
};

struct cheevos_cond
{
   enum cheevos_cond_type type;
   uint32_t required_hits; // 0: no hit target
   uint32_t current_hits;
   int8_t pause; // set again at every test of its set
   struct cheevos_var source;
   enum cheevos_cond_op op;
   struct cheevos_var target;
};

// Conditions that must hold together; an empty set holds.
struct cheevos_condset
{
   struct cheevos_cond *conds;
   unsigned count;
};

// Set 0 is the core group, the others its alternates.
struct cheevos_condition
{
   struct cheevos_condset *condsets;
   unsigned count;
};

// A number of the texts: signed 32-bit, clamped to that range, ending at
// the first character that is no digit of the base (an optional sign
// first); no digits read 0. Advances *text past what it read.
int32_t cheevos_read_number(const char **text, int base);

// One operand ("0xH0010", "d0x 0010", "b0xL0010", "h1F", "v12", "12");
// advances *text past it.
void cheevos_parse_var(struct cheevos_var *var, const char **text);

// Parses the condition list at text, which ends at the first character
// that cannot continue it, into condition (which it fills from empty).
// 0, or -1 when memory runs out (condition is then empty).
int cheevos_parse_condition(const char *text, struct cheevos_condition *condition);

// Releases the sets and their conditions; condition becomes empty.
void cheevos_free_condition(struct cheevos_condition *condition);

#endif
