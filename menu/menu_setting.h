#ifndef MENU_MENU_SETTING_H
#define MENU_MENU_SETTING_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "messages/msg_hash.h"

// The settings the menu shows and edits: one flat array of records, each a
// typed view on a member of the settings record (or another global) with
// its texts, limits and handlers, ended by a record of type SETTING_NONE.

struct input_bind;

enum setting_type
{
   SETTING_NONE = 0, // ends a settings array
   SETTING_ACTION = 1,
   SETTING_BOOL = 2,
   SETTING_INT = 3,
   SETTING_UINT = 4,
   SETTING_SIZE = 5,
   SETTING_FLOAT = 6,
   SETTING_PATH = 7,
   SETTING_DIR = 8,
   SETTING_STRING = 9,
   SETTING_STRING_OPTIONS = 10,
   SETTING_HEX = 11,
   SETTING_BIND = 12,
   // Structure markers; lookups find group starts but nothing after them.
   SETTING_GROUP = 13,
   SETTING_SUBGROUP = 14,
   SETTING_END_GROUP = 15,
   SETTING_END_SUBGROUP = 16
};

enum setting_flags
{
   SETTING_FLAG_HAS_RANGE = 0x8,
   SETTING_FLAG_ALLOW_INPUT = 0x10,
   SETTING_FLAG_ONE_SHOT = 0x40,
   SETTING_FLAG_AUTO_COMMAND = 0x80,
   SETTING_FLAG_ADVANCED = 0x200
};

// The texts a record owns; freeing the list frees exactly these.
enum setting_free_flags
{
   SETTING_FREE_VALUES = 1,
   SETTING_FREE_NAME = 2,
   SETTING_FREE_SHORT = 4
};

struct setting_record;

typedef void (*setting_change_handler_t)(struct setting_record *setting);
typedef int (*setting_action_t)(struct setting_record *setting);
typedef int (*setting_step_t)(struct setting_record *setting, bool wraparound);
// Writes the value as the menu shows it, bounded by len.
typedef void (*setting_print_t)(struct setting_record *setting, char *s, size_t len);

union setting_value
{
   bool boolean;
   int32_t integer;
   uint32_t unsigned_integer;
   float fraction;
   const char *string;
   const struct input_bind *keybind;
};

union setting_target
{
   bool *boolean;
   int32_t *integer;
   uint32_t *unsigned_integer;
   float *fraction;
   char *string;
   struct input_bind *keybind;
};

struct setting_record
{
   uint32_t browser_selection_type;
   msg_enum enum_idx;       // the label enum: lookups by enum compare it
   msg_enum enum_value_idx; // names the setting in lists
   uint32_t type;           // enum setting_type
   bool dont_use_enum_idx_representation;
   bool enforce_minrange;
   bool enforce_maxrange;
   uint8_t index;         // binds: the user number + 1
   uint32_t index_offset; // binds: the user number; enum values: the base
   int16_t offset_by;
   uint32_t bind_type;
   uint32_t size; // bytes of the value
   float step;
   uint64_t flags;
   uint64_t free_flags;
   double min;
   double max;
   const char *rounding_fraction; // printf format of float values
   const char *name;              // lookups by name compare it
   const char *short_description;
   const char *group;
   const char *subgroup;
   const char *parent_group;
   const char *values;
   setting_change_handler_t change_handler;
   setting_change_handler_t read_handler;
   setting_action_t action_start;
   setting_step_t action_left;
   setting_step_t action_right;
   setting_action_t action_up;
   setting_action_t action_down;
   setting_action_t action_cancel;
   setting_step_t action_ok;
   setting_step_t action_select;
   setting_print_t get_string_representation;
   union setting_value default_value;
   union setting_target value;
   union setting_value original_value;
   const char *empty_path;
   uint32_t cmd_trigger_idx; // enum event_command, 0 for none
   bool cmd_trigger_triggered;
   const char *off_label;
   const char *on_label;
};

// Builds a new settings list into *list (NULL when none could be made);
// true. The groups join it as they come; until then it holds only the
// terminator.
bool setting_list_init(struct setting_record **list);
// Frees the texts each record owns (its free flags), then the array; NULL
// is accepted.
void setting_list_free(struct setting_record *list);

// The first record up to the terminator of type SETTING_GROUP or below
// whose name (or label enum, never 0) is the key; NULL when that record
// has no short description, and for a missing list or key. The record's
// read handler runs before it is returned.
struct setting_record *setting_lookup_by_name(const char *name);
struct setting_record *setting_lookup_by_enum(msg_enum enum_idx);

// Secrets (passwords, stream keys) are shown as this text whatever their
// length, by the printers, the entry values and the drivers alike.
#define SETTING_SECRET_TEXT "********"

// True for the name of a setting whose value is a secret.
bool setting_name_is_secret(const char *name);

#endif
