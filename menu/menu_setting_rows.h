#ifndef MENU_MENU_SETTING_ROWS_H
#define MENU_MENU_SETTING_ROWS_H

#include <stdbool.h>
#include <stdint.h>

#include "menu/menu_setting.h"
#include "messages/msg_hash.h"

// The shapes most rows of the settings groups take, shared by the files
// that append them. Each append returns false when it failed; the
// decorations act on the record appended last.

struct setting_rows;

// The display name follows a setting's label enum and description.
msg_enum setting_rows_display_name(msg_enum label);
struct setting_record *setting_rows_last(const struct setting_rows *rows);
// Value records change through the common handlers.
struct setting_place setting_rows_value_place(const struct setting_rows *rows);

// Actions have no change handler; their ok runs their command.
bool setting_rows_action(const struct setting_rows *rows, msg_enum label, uint32_t command = 0, uint64_t flags = 0);
bool setting_rows_bool(const struct setting_rows *rows, const char *key, bool *target, bool default_value,
                       uint64_t flags = 0);
bool setting_rows_uint(const struct setting_rows *rows, const char *key, uint32_t *target, uint32_t default_value);
// An unsigned setting with both ends enforced and a step of 1.
bool setting_rows_uint_range(const struct setting_rows *rows, const char *key, uint32_t *target, uint32_t default_value,
                             double min, double max);

enum setting_row_range
{
   SETTING_ROW_NO_RANGE = 0,
   SETTING_ROW_RANGE,     // both ends enforced
   SETTING_ROW_MIN_ONLY,  // only the minimum enforced
   SETTING_ROW_UNCLAMPED, // a range the value may leave
};

// One value row as a group's table gives it: the member it edits (of the
// type's C type; texts a buffer of size bytes), its default, where it
// applies, and what it has besides the type's own handlers.
struct setting_row
{
   const char *key;
   enum setting_type type; // bool, int, uint, float, path, dir or string
   void *target;
   double default_value;     // numbers and bools
   const char *default_text; // texts
   size_t size;
   bool shown = true; // the row's condition at build time
   uint64_t flags = 0;
   enum setting_row_range range = SETTING_ROW_NO_RANGE;
   double min = 0, max = 0;
   float step = 1;
   int16_t offset = 0;
   uint32_t command = 0;
   const char *rounding = NULL; // floats: "%.3f" without one
   const char *values = NULL;   // paths: the extension filter
   msg_enum empty_path = 0;     // directories: the text of none
   bool dropdown = false;       // ok opens the list of values
   setting_print_t print = NULL;
   setting_step_t left = NULL, right = NULL;
   setting_action_t start = NULL;
   setting_step_t ok = NULL, select = NULL; // in place of the type's own
   setting_change_handler_t change = NULL;  // in place of the common one
   bool no_handlers = false;                // neither change nor read handler
   // A password or key: never printed, typed into a masked line input.
   bool secret = false;
};

// A bool row with its condition and flags.
struct setting_row setting_row_bool(const char *key, bool *target, bool default_value, bool shown = true,
                                    uint64_t flags = 0);

// Appends the rows that are shown, in order.
bool setting_rows_append(const struct setting_rows *rows, const struct setting_row *table, size_t count);
#define SETTING_ROWS_APPEND(rows, table) setting_rows_append(rows, table, sizeof(table) / sizeof(table[0]))

#endif
