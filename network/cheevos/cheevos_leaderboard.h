#ifndef NETWORK_CHEEVOS_CHEEVOS_LEADERBOARD_H
#define NETWORK_CHEEVOS_CHEEVOS_LEADERBOARD_H

#include <stddef.h>
#include <stdint.h>

#include "network/cheevos/cheevos_condition.h"

// Leaderboards: a start trigger begins an attempt, a cancel trigger
// abandons it, a submit trigger ends it with a value read from core
// memory. Tested after the achievement sets, in hardcore only.

enum cheevos_lboard_format : uint32_t
{
   CHEEVOS_FORMAT_FRAMES = 0,
   CHEEVOS_FORMAT_SECONDS = 1,
   CHEEVOS_FORMAT_MILLISECS = 2, // hundredths of a second
   CHEEVOS_FORMAT_SCORE = 3,
   CHEEVOS_FORMAT_VALUE = 4,
   CHEEVOS_FORMAT_OTHER = 5
};

struct cheevos_term
{
   struct cheevos_var var;
   double multiplier;
   uint8_t ends_value; // the next term starts a new value
};

// Terms summed into values ('_' adds, '$' starts the next value); the
// expression's value is the largest of them.
struct cheevos_expr
{
   struct cheevos_term *terms;
   uint32_t count;
   uint32_t value_count;
};

struct cheevos_leaderboard
{
   uint32_t id;
   enum cheevos_lboard_format format;
   char *title; // owned
   char *description;
   uint32_t active; // an attempt runs
   uint32_t last_value;
   struct cheevos_condition start;
   struct cheevos_condition cancel;
   struct cheevos_condition submit;
   struct cheevos_expr value;
};

// The fields of one "Leaderboards" entry as they stand in the patch text
// (NULL: absent), and the record they build.
struct cheevos_lboard_fields
{
   const char *id, *format, *title, *description, *mem;
   size_t id_length, format_length, title_length, description_length, mem_length;
};
// 0, or -1 (nothing is kept) when a text cannot be copied or "Mem" fails.
int cheevos_parse_lboard_entry(const struct cheevos_lboard_fields *fields, struct cheevos_leaderboard *lboard);

// The format a "Format" text of length bytes names.
enum cheevos_lboard_format cheevos_lboard_format_named(const char *text, size_t length);

// The parts of a "Mem" text ("STA:...::CAN:...::SUB:...::VAL:..."), which
// ends at its zero byte or at a '"'. 0, or -1 with all four released.
int cheevos_parse_lboard_mem(const char *text, struct cheevos_leaderboard *lboard);

// A value expression, ending at a zero byte, '"', ',' or "::". 0, or -1
// with no terms.
int cheevos_parse_expression(const char *text, struct cheevos_expr *expr);
void cheevos_free_expression(struct cheevos_expr *expr);

// The expression's value from core memory now.
int32_t cheevos_expr_value(struct cheevos_expr *expr);

// value shown in the format, into out of size bytes.
void cheevos_format_value(uint32_t value, enum cheevos_lboard_format format, char *out, size_t size);

// Releases the texts, the triggers and the value.
void cheevos_free_lboard(struct cheevos_leaderboard *lboard);

// The per-frame test of every leaderboard of the client.
void cheevos_test_leaderboards(void);

#endif
