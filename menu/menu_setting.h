#ifndef MENU_MENU_SETTING_H
#define MENU_MENU_SETTING_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "menu/menu_input.h"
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

// --- Building a list ------------------------------------------------------

// Records appended so far and room for them, while a list is built.
struct setting_list_info
{
   unsigned count;
   unsigned capacity;
};

// What the records being appended belong to: the current group and
// sub-group texts (kept up to date by the group and sub-group appends),
// the parent text they carry, and the change and read handlers every
// typed record gets.
struct setting_place
{
   const char *group;
   const char *subgroup;
   const char *parent_group;
   setting_change_handler_t change_handler;
   setting_change_handler_t read_handler;
};

// Every append adds one record at the end of *list, first doubling the
// array when it is full; false (the array as it was, nothing added) when
// that growth fails. Names and descriptions are the texts of the label
// and value enums unless given literally; texts are referenced, not
// copied, except where an append takes them.

bool setting_append_group(struct setting_record **list, struct setting_list_info *info, const char *name,
                          const char *parent_group, struct setting_place *place);
bool setting_append_subgroup(struct setting_record **list, struct setting_list_info *info, const char *name,
                             struct setting_place *place);
bool setting_append_end_subgroup(struct setting_record **list, struct setting_list_info *info,
                                 const struct setting_place *place);
bool setting_append_end_group(struct setting_record **list, struct setting_list_info *info,
                              const struct setting_place *place);

bool setting_append_action(struct setting_record **list, struct setting_list_info *info, msg_enum label, msg_enum value,
                           const struct setting_place *place);
bool setting_append_action_literal(struct setting_record **list, struct setting_list_info *info, const char *name,
                                   const char *short_description, const struct setting_place *place);
bool setting_append_bool(struct setting_record **list, struct setting_list_info *info, bool *target, msg_enum label,
                         msg_enum value, bool default_value, const struct setting_place *place, uint64_t flags);
bool setting_append_bool_labels(struct setting_record **list, struct setting_list_info *info, bool *target,
                                const char *name, const char *short_description, bool default_value, msg_enum off,
                                msg_enum on, const struct setting_place *place);
bool setting_append_int(struct setting_record **list, struct setting_list_info *info, int32_t *target, msg_enum label,
                        msg_enum value, int32_t default_value, const struct setting_place *place);
bool setting_append_uint(struct setting_record **list, struct setting_list_info *info, uint32_t *target, msg_enum label,
                         msg_enum value, uint32_t default_value, const struct setting_place *place);
bool setting_append_uint_literal(struct setting_record **list, struct setting_list_info *info, uint32_t *target,
                                 const char *name, const char *short_description, uint32_t default_value,
                                 const struct setting_place *place);
// The rewind buffer's size in bytes, by default 20 MiB.
bool setting_append_size(struct setting_record **list, struct setting_list_info *info, uint32_t *target,
                         const struct setting_place *place);
bool setting_append_float(struct setting_record **list, struct setting_list_info *info, float *target, msg_enum label,
                          msg_enum value, float default_value, const char *rounding, const struct setting_place *place);
// Text settings edit a buffer of size bytes; their default is a text.
bool setting_append_path(struct setting_record **list, struct setting_list_info *info, char *target, size_t size,
                         msg_enum label, msg_enum value, const char *default_value, const struct setting_place *place);
bool setting_append_dir(struct setting_record **list, struct setting_list_info *info, char *target, size_t size,
                        msg_enum label, msg_enum value, const char *default_value, msg_enum empty_path,
                        const struct setting_place *place);
bool setting_append_string(struct setting_record **list, struct setting_list_info *info, char *target, size_t size,
                           msg_enum label, msg_enum value, const char *default_value,
                           const struct setting_place *place);
// Takes values (an allocated "|"-joined list of choices) in every case:
// the record owns it, or it is freed when the append fails.
bool setting_append_string_options(struct setting_record **list, struct setting_list_info *info, char *target,
                                   size_t size, msg_enum label, msg_enum value, const char *default_value, char *values,
                                   const struct setting_place *place);
// index is the user number + 1 (0 for hotkeys), index_offset the user
// number. Takes name and short_description (allocated) as values does.
bool setting_append_bind(struct setting_record **list, struct setting_list_info *info, struct input_bind *target,
                         uint8_t index, uint32_t index_offset, char *name, char *short_description,
                         const struct input_bind *default_value, const struct setting_place *place);

// Decorations of the record appended last; nothing without one.

// ORs flags in; with SETTING_FLAG_ALLOW_INPUT ok and select open the line
// input (unsigned, size and hex lose cancel; strings also get start
// clearing the value).
void setting_add_flags(struct setting_record **list, struct setting_list_info *info, uint64_t flags);
void setting_add_free_flags(struct setting_record **list, struct setting_list_info *info, uint64_t flags);
// Also sets SETTING_FLAG_HAS_RANGE; returns max.
double setting_set_range(struct setting_record **list, struct setting_list_info *info, bool enforce_min,
                         bool enforce_max, double min, double max, float step);
void setting_set_values(struct setting_record **list, struct setting_list_info *info, const char *values);
void setting_set_command(struct setting_record **list, struct setting_list_info *info, uint32_t command);
void setting_set_label_enum(struct setting_record **list, struct setting_list_info *info, msg_enum label);

// --- Handlers every type gets ---------------------------------------------

// Each returns 0, or -1 for a NULL record.
int setting_reset_to_default(struct setting_record *setting);
int setting_clear_value(struct setting_record *setting);
int setting_bind_reset(struct setting_record *setting);
int setting_trigger_command(struct setting_record *setting, bool wraparound);
int setting_run_command(struct setting_record *setting, bool wraparound);
int setting_bool_toggle(struct setting_record *setting, bool wraparound);
// 0 when the key-bind dialog started for the setting, else -1.
int setting_bind_start_dialog(struct setting_record *setting, bool wraparound);
// Opens the line input on the setting; 0 when it opened, else -1.
int setting_line_input_ok(struct setting_record *setting, bool wraparound);

// Steps the value; wrap-around follows "menu_navigation_wraparound_enable".
// Unsigned steps speed up while the menu action is held; sums are
// computed wide, so a step past the 32 bits counts as past the maximum.
int setting_int_left(struct setting_record *setting, bool wraparound);
int setting_int_right(struct setting_record *setting, bool wraparound);
int setting_float_left(struct setting_record *setting, bool wraparound);
int setting_float_right(struct setting_record *setting, bool wraparound);
int setting_uint_left(struct setting_record *setting, bool wraparound);
int setting_uint_right(struct setting_record *setting, bool wraparound);
// The same, then the shown list is rebuilt (its content follows the value).
int setting_uint_left_refresh(struct setting_record *setting, bool wraparound);
int setting_uint_right_refresh(struct setting_record *setting, bool wraparound);

// The unsigned step, times 1 to 1,000,000 by how long (microseconds) the
// current menu action has been held.
uint64_t setting_step_accelerated(const struct setting_record *setting, int64_t held_usec);

// Typed text into the value (bools take "true" and "false" only; numbers
// are clamped when the record has a range; texts are cut to the buffer;
// hex and bind values are left), then the change handler runs. -1 for a
// NULL record or text.
int setting_set_from_text(struct setting_record *setting, const char *text);

// Completions of the line input: the text into the setting it was opened
// on, then the line input closes.
void setting_line_input_done_uint(void *userdata, const char *line);
void setting_line_input_done_hex(void *userdata, const char *line);
void setting_line_input_done_string(void *userdata, const char *line);

// The generic value printers.
void setting_print_uint(struct setting_record *setting, char *s, size_t len);
void setting_print_uint_hex(struct setting_record *setting, char *s, size_t len);
void setting_print_megabytes(struct setting_record *setting, char *s, size_t len);
void setting_print_enum_text(struct setting_record *setting, char *s, size_t len);
void setting_print_int(struct setting_record *setting, char *s, size_t len);
void setting_print_float(struct setting_record *setting, char *s, size_t len);
void setting_print_bool(struct setting_record *setting, char *s, size_t len);
void setting_print_path(struct setting_record *setting, char *s, size_t len);
void setting_print_dir(struct setting_record *setting, char *s, size_t len);
void setting_print_string(struct setting_record *setting, char *s, size_t len);
void setting_print_bind(struct setting_record *setting, char *s, size_t len);
void setting_print_ellipsis(struct setting_record *setting, char *s, size_t len);

// --- The settings list ----------------------------------------------------

// Builds a new settings list into *list (NULL when none could be made);
// true.
bool setting_list_init(struct setting_record **list);
// The 38 groups (those of the cheat list only while one exists), the
// terminator, the array cut to size. NULL, with everything freed, when an
// append fails: a later decoration would land on the wrong record.
struct setting_record *setting_list_new(struct setting_list_info *info);
// Appends the records of group id (1 to 38; others append nothing); false
// when an append failed.
bool setting_list_append_group(unsigned id, struct setting_record **list, struct setting_list_info *info,
                               const char *parent_group);
// Frees the texts each record owns (its free flags), then the array; NULL
// is accepted.
void setting_list_free(struct setting_record *list);

// The first record up to the terminator of type SETTING_GROUP or below
// whose name (or label enum, never 0) is the key; NULL when that record
// has no short description, and for a missing list or key. The record's
// read handler runs before it is returned.
struct setting_record *setting_lookup_by_name(const char *name);
// Sets the setting name from text and runs its change handler: 0, or 0
// when there is no such setting; -1 when a one-shot setting's command was
// triggered (and is now cleared).
int menu_setting_set_by_name(const char *name, const char *text);
struct setting_record *setting_lookup_by_enum(msg_enum enum_idx);

// The value of a setting of types 2 to 10 and 12; NULL otherwise.
void *setting_value_pointer(struct setting_record *setting);
// The record's handler for action; -1 without a record or handler.
int setting_run_action(struct setting_record *setting, enum menu_action_code action);
// Marks the command, runs the change handler; -1 (leave the menu) for a
// one-shot record whose command was marked, else 0.
int setting_apply_change(struct setting_record *setting);
// The same after a step that may have run the change handler itself
// (handled): a record whose command is automatic sent it then, and is left.
int setting_apply_changed(struct setting_record *setting, bool handled);
// How many times the value setters (typed text, reset, toggle) have run a
// change handler: a caller compares it before and after a step.
unsigned setting_change_count(void);
// An action on the setting's entry (of type entry_type): the record's
// handler, then the change applied; -1 when refused or not a value type.
int setting_handle_menu_action(struct setting_record *setting, unsigned entry_type, enum menu_action_code action);

// Secrets (passwords, stream keys) are shown as this text whatever their
// length, by the printers, the entry values and the drivers alike.
#define SETTING_SECRET_TEXT "********"

// True for the name of a setting whose value is a secret: its
// configuration row is a credential, or it is never stored at all.
bool setting_name_is_secret(const char *name);

#endif
