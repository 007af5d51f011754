#ifndef MENU_MENU_SETTING_ROWS_H
#define MENU_MENU_SETTING_ROWS_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "menu/menu_setting.h"
#include "menu/menu_setting_groups.h"

// What the groups' rows functions share: the record appended last, the
// place value records take, and appends by configuration key.

// The display name follows a setting's label enum and description.
msg_enum setting_row_name(msg_enum label);
struct setting_record *setting_row_last(const struct setting_rows *rows);
// Value records change through the common handlers; actions have none,
// their ok runs their command.
struct setting_place setting_row_place(const struct setting_rows *rows);

bool setting_row_action(const struct setting_rows *rows, msg_enum label, uint32_t command = 0, uint64_t flags = 0);
bool setting_row_bool(const struct setting_rows *rows, const char *key, bool *target, bool default_value,
                      uint64_t flags = 0);
bool setting_row_uint(const struct setting_rows *rows, const char *key, uint32_t *target, uint32_t default_value);
// An unsigned setting with both ends enforced and a step of 1.
bool setting_row_uint_range(const struct setting_rows *rows, const char *key, uint32_t *target, uint32_t default_value,
                            double min, double max);

// A value row as a table line: the record, its range when step is not 0
// (each end enforced only when marked), and what it has beside the type's
// own handlers. absent rows are left out.
struct setting_row_spec
{
   const char *key;
   uint32_t type; // SETTING_BOOL, SETTING_INT, SETTING_UINT or SETTING_FLOAT
   void *target;
   double default_value;
   const char *format; // floats: the printf form of the value
   bool min_on, max_on;
   double min, max;
   float step;
   uint64_t flags;
   uint32_t command;
   int16_t offset;
   setting_step_t ok;
   setting_step_t select;
   setting_action_t start;
   setting_step_t left, right;
   setting_print_t print;
   setting_change_handler_t change;
   bool absent;
};

// Appends the present rows in order; false when an append failed.
bool setting_rows_append(const struct setting_rows *rows, const struct setting_row_spec *specs, size_t count);

#define SETTING_ROW_SPECS(list) list, sizeof(list) / sizeof(list[0])

#endif
