/*
 * Builds the flat array of setting records and supplies the handlers that step, reset, type and
 * print their values. A setting_append_ function fills a record from its type's row and the
 * current setting_place, then setting_append copies it in; decorators such as setting_set_range
 * then change the last record, so they must directly follow the append they belong to. Records
 * hold pointers to the live values, which the handlers write in place. Typed text, toggles and
 * string defaults meet in setting_set_from_text, which ends in setting_changed, the place where
 * the shared change counter rises.
 */
#include "menu/menu_setting.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "command.h"
#include "config/configuration.h"
#include "input/input_binds.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/compat/posix_string.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/string/stdstring.h"
#include "menu/menu_dialog.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "menu/menu_keybind.h"
#include "menu/menu_setting_print.h"
#include "messages/msg_ids.h"
#include "run/paths.h"

// --- Appending ------------------------------------------------------------

static struct setting_record *setting_last(struct setting_record **list, struct setting_list_info *info)
{
   // Looked up afresh by each decorator, because an append that grows the array may move it and
   // leave an older record pointer dangling. An empty list gives NULL, which turns the decorators
   // into no-ops.
   return list && *list && info && info->count ? &(*list)[info->count - 1] : NULL;
}

// Copies record behind the others, doubling the array when it is full;
// a failed growth leaves the array and the count as they were.
static struct setting_record *setting_append(struct setting_record **list, struct setting_list_info *info,
                                             const struct setting_record *record)
{
   // The first array must come from the caller and from the malloc family, since realloc below
   // resizes it; a NULL array is refused, not created.
   if (!list || !*list || !info)
      return NULL;
   // A zero capacity starts at 32, after which the size doubles: 32, 64, 128. With count 32 and
   // capacity 32 the next record makes the array 64 long before it is stored at index 32.
   if (info->count >= info->capacity)
   {
      unsigned capacity = info->capacity ? info->capacity * 2 : 32;
      // The result goes to a variable of its own because a failed realloc returns NULL but keeps
      // the old block, which *list must still reach.
      struct setting_record *grown =
         (struct setting_record *)realloc(*list, (size_t)capacity * sizeof(struct setting_record));
      if (!grown)
         return NULL;
      *list = grown;
      // Raised after the array has really grown, so that capacity never promises room that is not
      // there.
      info->capacity = capacity;
   }
   (*list)[info->count] = *record;
   // The pointer holds until a later append grows the array. The callers here just test it for
   // NULL.
   return &(*list)[info->count++];
}

namespace
{
// What every record of a type gets (sizes of text types come with their
// buffer).
struct setting_defaults
{
   uint32_t size;
   setting_action_t start;
   // The ok and select actions are separate because they can differ: a bool is toggled by ok,
   // while select marks its command as triggered.
   setting_step_t left, right, ok, select;
   setting_print_t print;
};

// Rows are found by position, so their order must follow enum setting_type. The assertion below
// catches a missing or surplus row but not two swapped ones, which would give a type the handlers
// of another and so access its value through the wrong union member.
const setting_defaults setting_type_defaults[] = {
   {},
   {0, NULL, NULL, NULL, setting_run_command, setting_run_command, setting_print_ellipsis},
   {sizeof(bool), setting_reset_to_default, setting_bool_toggle, setting_bool_toggle, setting_bool_toggle,
    setting_trigger_command, setting_print_bool},
   {sizeof(int32_t), setting_reset_to_default, setting_int_left, setting_int_right, setting_trigger_command,
    setting_trigger_command, setting_print_int},
   {sizeof(uint32_t), setting_reset_to_default, setting_uint_left, setting_uint_right, setting_trigger_command,
    setting_trigger_command, setting_print_uint},
   {sizeof(uint32_t), setting_reset_to_default, setting_uint_left, setting_uint_right, setting_trigger_command,
    setting_trigger_command, setting_print_megabytes},
   {sizeof(float), setting_reset_to_default, setting_float_left, setting_float_right, setting_trigger_command,
    setting_trigger_command, setting_print_float},
   {0, setting_clear_value, NULL, NULL, NULL, NULL, setting_print_path},
   {0, setting_clear_value, NULL, NULL, NULL, NULL, setting_print_dir},
   {0, NULL, NULL, NULL, NULL, NULL, setting_print_string},
   {0, NULL, NULL, NULL, NULL, NULL, setting_print_string},
   {}, // no constructor makes a hex record
   {sizeof(struct input_bind), setting_bind_reset, NULL, NULL, setting_bind_start_dialog, setting_bind_start_dialog,
    setting_print_bind},
   {0, NULL, NULL, NULL, NULL, NULL, setting_print_ellipsis},
   {0, NULL, NULL, NULL, NULL, NULL, setting_print_ellipsis},
   {0, NULL, NULL, NULL, NULL, NULL, setting_print_ellipsis},
   {0, NULL, NULL, NULL, NULL, NULL, setting_print_ellipsis},
};
static_assert(sizeof(setting_type_defaults) / sizeof(setting_type_defaults[0]) == SETTING_END_SUBGROUP + 1,
              "one row a setting type");
} // namespace

// A record of the place's group with the handlers of its type.
static struct setting_record setting_make(enum setting_type type, const char *name, const char *short_description,
                                          const struct setting_place *place)
{
   // The type is used as an index without a check, so it must be one of the enum's values up to
   // SETTING_END_SUBGROUP.
   const setting_defaults *defaults = &setting_type_defaults[type];
   // Zeroing matters beyond tidiness: no range is enforced, cmd_trigger_idx 0 means no command,
   // and the step stays 0 until setting_set_range gives one, so until then left and right do not
   // move a number.
   struct setting_record record = {};
   record.type = type;
   // The pointers are stored and the text is not copied, so name and description must live as long
   // as the record.
   record.name = name;
   record.short_description = short_description;
   // Markers pass no place and so get no change or read handler; their group fields are filled in
   // by setting_append_marker.
   if (place)
   {
      record.group = place->group;
      record.subgroup = place->subgroup;
      record.parent_group = place->parent_group;
      record.change_handler = place->change_handler;
      record.read_handler = place->read_handler;
   }
   // Text types get 0 from the table here; setting_make_text then puts in the real buffer size.
   // While it is 0, setting_set_from_text copies no text.
   record.size = defaults->size;
   record.action_start = defaults->start;
   record.action_left = defaults->left;
   record.action_right = defaults->right;
   record.action_ok = defaults->ok;
   record.action_select = defaults->select;
   record.get_string_representation = defaults->print;
   if (type == SETTING_PATH || type == SETTING_DIR)
      record.browser_selection_type = type;
   return record;
}

// Fetches both texts while the record is built and keeps the ids beside them, so a record has a
// name to be looked up by as well as its message ids.
static struct setting_record setting_make_enums(enum setting_type type, msg_enum label, msg_enum value,
                                                const struct setting_place *place)
{
   struct setting_record record = setting_make(type, msg_text_get(label), msg_text_get(value), place);
   record.enum_idx = label;
   record.enum_value_idx = value;
   return record;
}

// Group boundaries are records in the same flat array, so nesting is expressed by order alone: a
// start marker, its settings, then the end marker. The name doubles as the description, and end
// markers have neither.
static bool setting_append_marker(struct setting_record **list, struct setting_list_info *info, enum setting_type type,
                                  const char *name, const char *group, const char *parent_group)
{
   struct setting_record record = setting_make(type, name, name, NULL);
   record.group = group;
   record.parent_group = parent_group;
   return setting_append(list, info, &record) != NULL;
}

// Moves place into the new group once its marker is stored, so a failed append leaves place as it
// was. The subgroup is cleared because the previous group's does not apply here. The parent_group
// argument goes to the marker alone; place->parent_group, which the later records use, is the
// caller's to set.
bool setting_append_group(struct setting_record **list, struct setting_list_info *info, const char *name,
                          const char *parent_group, struct setting_place *place)
{
   if (!setting_append_marker(list, info, SETTING_GROUP, name, NULL, parent_group))
      return false;
   place->group = name;
   place->subgroup = NULL;
   return true;
}

// Needs the group in place already, as the marker is filed under place->group. Records appended
// afterwards with this place carry the new subgroup.
bool setting_append_subgroup(struct setting_record **list, struct setting_list_info *info, const char *name,
                             struct setting_place *place)
{
   if (!setting_append_marker(list, info, SETTING_SUBGROUP, name, place->group, place->parent_group))
      return false;
   place->subgroup = name;
   return true;
}

// Adds the marker without touching place, whose subgroup stays in force until the next group or
// subgroup is appended.
bool setting_append_end_subgroup(struct setting_record **list, struct setting_list_info *info,
                                 const struct setting_place *place)
{
   return setting_append_marker(list, info, SETTING_END_SUBGROUP, NULL, NULL, place->parent_group);
}

// Like the subgroup's end, this leaves place->group set; the next setting_append_group replaces
// it.
bool setting_append_end_group(struct setting_record **list, struct setting_list_info *info,
                              const struct setting_place *place)
{
   return setting_append_marker(list, info, SETTING_END_GROUP, NULL, NULL, place->parent_group);
}

// An action has no value to point at. Its ok and select run the command that setting_set_command
// gives it afterwards, and do nothing while it has none.
bool setting_append_action(struct setting_record **list, struct setting_list_info *info, msg_enum label, msg_enum value,
                           const struct setting_place *place)
{
   struct setting_record record = setting_make_enums(SETTING_ACTION, label, value, place);
   return setting_append(list, info, &record) != NULL;
}

// For texts with no message id behind them: enum_idx stays 0 here, so the flag keeps it from being
// taken for a label.
bool setting_append_action_literal(struct setting_record **list, struct setting_list_info *info, const char *name,
                                   const char *short_description, const struct setting_place *place)
{
   struct setting_record record = setting_make(SETTING_ACTION, name, short_description, place);
   record.dont_use_enum_idx_representation = true;
   return setting_append(list, info, &record) != NULL;
}

// The original value is a copy taken now, so later edits of the target do not alter it. A NULL
// target counts as false, and the handlers then refuse the record.
static void setting_bool_target(struct setting_record *record, bool *target, bool default_value)
{
   record->value.boolean = target;
   record->default_value.boolean = default_value;
   record->original_value.boolean = target && *target;
}

bool setting_append_bool(struct setting_record **list, struct setting_list_info *info, bool *target, msg_enum label,
                         msg_enum value, bool default_value, const struct setting_place *place, uint64_t flags)
{
   struct setting_record record = setting_make_enums(SETTING_BOOL, label, value, place);
   setting_bool_target(&record, target, default_value);
   record.off_label = msg_text_get(MSG_OFF);
   record.on_label = msg_text_get(MSG_ON);
   if (!setting_append(list, info, &record))
      return false;
   // Has to come after the append, since setting_add_flags works on the last record; before it,
   // the flags would land on the setting in front.
   if (flags)
      setting_add_flags(list, info, flags);
   return true;
}

// The name and description are plain texts, but the two state labels are still message ids. The
// record is always marked advanced, as there is no flags argument; setting_add_flags can add more
// flags but not take that one away.
bool setting_append_bool_labels(struct setting_record **list, struct setting_list_info *info, bool *target,
                                const char *name, const char *short_description, bool default_value, msg_enum off,
                                msg_enum on, const struct setting_place *place)
{
   struct setting_record record = setting_make(SETTING_BOOL, name, short_description, place);
   setting_bool_target(&record, target, default_value);
   record.off_label = msg_text_get(off);
   record.on_label = msg_text_get(on);
   record.dont_use_enum_idx_representation = true;
   record.flags = SETTING_FLAG_ADVANCED;
   return setting_append(list, info, &record) != NULL;
}

bool setting_append_int(struct setting_record **list, struct setting_list_info *info, int32_t *target, msg_enum label,
                        msg_enum value, int32_t default_value, const struct setting_place *place)
{
   struct setting_record record = setting_make_enums(SETTING_INT, label, value, place);
   record.value.integer = target;
   record.default_value.integer = default_value;
   record.original_value.integer = target ? *target : 0;
   return setting_append(list, info, &record) != NULL;
}

// Shared by the unsigned and the size types, which both keep a uint32_t and differ in how it is
// printed.
static void setting_uint_target(struct setting_record *record, uint32_t *target, uint32_t default_value)
{
   record->value.unsigned_integer = target;
   record->default_value.unsigned_integer = default_value;
   record->original_value.unsigned_integer = target ? *target : 0;
}

bool setting_append_uint(struct setting_record **list, struct setting_list_info *info, uint32_t *target, msg_enum label,
                         msg_enum value, uint32_t default_value, const struct setting_place *place)
{
   struct setting_record record = setting_make_enums(SETTING_UINT, label, value, place);
   setting_uint_target(&record, target, default_value);
   return setting_append(list, info, &record) != NULL;
}

bool setting_append_uint_literal(struct setting_record **list, struct setting_list_info *info, uint32_t *target,
                                 const char *name, const char *short_description, uint32_t default_value,
                                 const struct setting_place *place)
{
   struct setting_record record = setting_make(SETTING_UINT, name, short_description, place);
   setting_uint_target(&record, target, default_value);
   record.dont_use_enum_idx_representation = true;
   return setting_append(list, info, &record) != NULL;
}

// Label, value text and default are fixed here, so a second size setting through this function
// would carry the same name and be confused with the first in a lookup by name.
bool setting_append_size(struct setting_record **list, struct setting_list_info *info, uint32_t *target,
                         const struct setting_place *place)
{
   struct setting_record record =
      setting_make_enums(SETTING_SIZE, MSG_REWIND_BUFFER_SIZE, MSG_REWIND_BUFFER_SIZE_NAME, place);
   // 0x1400000 is 20 shifted left by 20 bits, so setting_print_megabytes shows this default as 20.
   setting_uint_target(&record, target, 0x1400000);
   return setting_append(list, info, &record) != NULL;
}

// The rounding text is later used as the snprintf format and must hold exactly one conversion for
// a double: "%.2f" prints 0.5 as 0.50. With NULL the value is not printed.
bool setting_append_float(struct setting_record **list, struct setting_list_info *info, float *target, msg_enum label,
                          msg_enum value, float default_value, const char *rounding, const struct setting_place *place)
{
   struct setting_record record = setting_make_enums(SETTING_FLOAT, label, value, place);
   record.value.fraction = target;
   record.default_value.fraction = default_value;
   record.original_value.fraction = target ? *target : 0.0f;
   record.rounding_fraction = rounding;
   return setting_append(list, info, &record) != NULL;
}

// The original value is the target pointer itself, not a copy of its text, so it shows the buffer
// as it is now. The size is the whole buffer with its terminator, because strlcpy is later bounded
// by it.
static struct setting_record setting_make_text(enum setting_type type, char *target, size_t size, msg_enum label,
                                               msg_enum value, const char *default_value,
                                               const struct setting_place *place)
{
   struct setting_record record = setting_make_enums(type, label, value, place);
   record.value.string = target;
   record.size = (uint32_t)size;
   record.default_value.string = default_value;
   record.original_value.string = target;
   return record;
}

bool setting_append_path(struct setting_record **list, struct setting_list_info *info, char *target, size_t size,
                         msg_enum label, msg_enum value, const char *default_value, const struct setting_place *place)
{
   struct setting_record record = setting_make_text(SETTING_PATH, target, size, label, value, default_value, place);
   record.empty_path = "";
   return setting_append(list, info, &record) != NULL;
}

bool setting_append_dir(struct setting_record **list, struct setting_list_info *info, char *target, size_t size,
                        msg_enum label, msg_enum value, const char *default_value, msg_enum empty_path,
                        const struct setting_place *place)
{
   struct setting_record record = setting_make_text(SETTING_DIR, target, size, label, value, default_value, place);
   // The text setting_print_dir shows in place of an empty directory, for instance to say what
   // applies then.
   record.empty_path = msg_text_get(empty_path);
   return setting_append(list, info, &record) != NULL;
}

bool setting_append_string(struct setting_record **list, struct setting_list_info *info, char *target, size_t size,
                           msg_enum label, msg_enum value, const char *default_value, const struct setting_place *place)
{
   struct setting_record record = setting_make_text(SETTING_STRING, target, size, label, value, default_value, place);
   return setting_append(list, info, &record) != NULL;
}

// Takes over values, which must come from malloc: on success the record is marked as owning it, on
// failure it is freed here. The caller must not free it in either case.
bool setting_append_string_options(struct setting_record **list, struct setting_list_info *info, char *target,
                                   size_t size, msg_enum label, msg_enum value, const char *default_value, char *values,
                                   const struct setting_place *place)
{
   struct setting_record record =
      setting_make_text(SETTING_STRING_OPTIONS, target, size, label, value, default_value, place);
   record.values = values;
   record.free_flags = SETTING_FREE_VALUES;
   if (setting_append(list, info, &record))
      return true;
   free(values);
   return false;
}

// Takes over name and short_description in the same way as setting_append_string_options does its
// values, so literals must not be passed. The index_offset is the user's number counted from 0,
// which the printer and the reset rely on.
bool setting_append_bind(struct setting_record **list, struct setting_list_info *info, struct input_bind *target,
                         uint8_t index, uint32_t index_offset, char *name, char *short_description,
                         const struct input_bind *default_value, const struct setting_place *place)
{
   struct setting_record record = setting_make(SETTING_BIND, name, short_description, place);
   record.value.keybind = target;
   record.default_value.keybind = default_value;
   record.original_value.keybind = target;
   record.index = index;
   record.index_offset = index_offset;
   record.free_flags = SETTING_FREE_NAME | SETTING_FREE_SHORT;
   // A refused record was never stored, so nothing else holds the two texts and they have to be
   // freed here.
   if (setting_append(list, info, &record))
      return true;
   free(name);
   free(short_description);
   return false;
}

// --- Decorations ----------------------------------------------------------

void setting_add_flags(struct setting_record **list, struct setting_list_info *info, uint64_t flags)
{
   struct setting_record *setting = setting_last(list, info);
   if (!setting)
      return;
   // Flags are added to those already set, never cleared, so several calls on one record add up.
   setting->flags |= flags;
   if (!(flags & SETTING_FLAG_ALLOW_INPUT))
      return;
   // Replaces what the type's row gave: ok and select now open the line input in place of marking
   // the command as triggered.
   setting->action_ok = setting_line_input_ok;
   setting->action_select = setting_line_input_ok;
   switch (setting->type)
   {
      case SETTING_UINT:
      case SETTING_SIZE:
      case SETTING_HEX:
         setting->action_cancel = NULL;
         break;
      case SETTING_STRING:
         // The string row has no start action; once the text can be typed, start empties it.
         setting->action_start = setting_clear_value;
         setting->action_cancel = NULL;
         break;
      default:
         break;
   }
}

void setting_add_free_flags(struct setting_record **list, struct setting_list_info *info, uint64_t flags)
{
   if (struct setting_record *setting = setting_last(list, info))
      setting->free_flags |= flags;
}

// The enforce flags are what the steps look at, while SETTING_FLAG_HAS_RANGE is what
// setting_clamped looks at first for typed numbers; both are set here so that the two ways of
// editing agree. The maximum comes back unchanged, even when the list is empty.
double setting_set_range(struct setting_record **list, struct setting_list_info *info, bool enforce_min,
                         bool enforce_max, double min, double max, float step)
{
   struct setting_record *setting = setting_last(list, info);
   if (!setting)
      return max;
   setting->enforce_minrange = enforce_min;
   setting->enforce_maxrange = enforce_max;
   setting->min = min;
   setting->max = max;
   setting->step = step;
   setting->flags |= SETTING_FLAG_HAS_RANGE;
   return max;
}

// Does not mark the text as owned. A text from the heap also needs setting_add_free_flags with
// SETTING_FREE_VALUES.
void setting_set_values(struct setting_record **list, struct setting_list_info *info, const char *values)
{
   if (struct setting_record *setting = setting_last(list, info))
      setting->values = values;
}

// Command 0 cannot be attached, because the handlers read 0 as having no command.
void setting_set_command(struct setting_record **list, struct setting_list_info *info, uint32_t command)
{
   if (struct setting_record *setting = setting_last(list, info))
      setting->cmd_trigger_idx = command;
}

// Changes the label's id alone; the name, by which the record is looked up, stays the one it was
// built with.
void setting_set_label_enum(struct setting_record **list, struct setting_list_info *info, msg_enum label)
{
   if (struct setting_record *setting = setting_last(list, info))
      setting->enum_idx = label;
}

// --- Handlers -------------------------------------------------------------

static unsigned setting_changes;

// The counter goes up before the handler runs, so a handler that reads setting_change_count
// already sees this change. The numeric steps write their target without coming through here.
static void setting_changed(struct setting_record *setting)
{
   setting_changes++;
   if (setting->change_handler)
      setting->change_handler(setting);
}

// Compare two readings for being different and do not take the gap as a number of edits: resetting
// a string that has a default adds two, one in setting_set_from_text and one in
// setting_reset_to_default.
unsigned setting_change_count(void)
{
   return setting_changes;
}

// Read at each use, so a changed preference takes effect at the next step. Without a
// configuration, values stop at their limits.
static bool setting_wraparound(void)
{
   const struct settings *settings = config_get_ptr();
   return settings && settings->bools.menu_navigation_wraparound_enable;
}

int setting_reset_to_default(struct setting_record *setting)
{
   if (!setting)
      return -1;
   switch (setting->type)
   {
      case SETTING_BOOL:
         if (setting->value.boolean)
            *setting->value.boolean = setting->default_value.boolean;
         break;
      case SETTING_INT:
      case SETTING_UINT:
      case SETTING_SIZE:
      case SETTING_FLOAT:
         // The default is one 32-bit slot whatever its type.
         if (setting->value.unsigned_integer)
            *setting->value.unsigned_integer = setting->default_value.unsigned_integer;
         break;
      case SETTING_STRING:
      case SETTING_STRING_OPTIONS:
         if (setting->default_value.string)
            setting_set_from_text(setting, setting->default_value.string);
         break;
      case SETTING_PATH:
      case SETTING_DIR:
         if (setting->default_value.string && setting->value.string && setting->size)
            path_expand_special(setting->value.string, setting->default_value.string, setting->size);
         break;
      case SETTING_BIND:
         if (setting->default_value.keybind && setting->value.keybind)
            input_config_bind_copy(setting->value.keybind, setting->default_value.keybind);
         break;
      default:
         break;
   }
   setting_changed(setting);
   return 0;
}

int setting_clear_value(struct setting_record *setting)
{
   if (!setting)
      return -1;
   if (setting->value.string)
      *setting->value.string = '\0';
   return 0;
}

// Does not use the record's default_value: the key comes from the default tables by bind id, and
// mouse button, joypad button and axis are all unbound.
int setting_bind_reset(struct setting_record *setting)
{
   if (!setting || !setting->value.keybind)
      return -1;
   struct input_bind *bind = setting->value.keybind;
   // User 1 has default keys of its own; the other users share one table.
   bind->key = input_config_default_key(setting->index_offset ? 1 : 0, bind->id);
   bind->mbutton = NO_BTN;
   bind->joykey = NO_BTN;
   bind->joyaxis = AXIS_NONE;
   return 0;
}

// Marks the record and does not run the command, unlike setting_run_command. The unnamed bool is
// there to fit setting_step_t; wrap-around is read from the configuration instead.
int setting_trigger_command(struct setting_record *setting, bool)
{
   if (!setting)
      return -1;
   if (setting->cmd_trigger_idx)
      setting->cmd_trigger_triggered = true;
   return 0;
}

int setting_run_command(struct setting_record *setting, bool)
{
   if (!setting)
      return -1;
   if (setting->cmd_trigger_idx)
      command_event((enum event_command)setting->cmd_trigger_idx, NULL);
   return 0;
}

// Serves left, right and ok alike, since with two states both directions lead to the other one. It
// goes through setting_set_from_text so that the change is counted and the change handler runs.
int setting_bool_toggle(struct setting_record *setting, bool)
{
   if (!setting || !setting->value.boolean)
      return -1;
   setting_set_from_text(setting, *setting->value.boolean ? "false" : "true");
   return 0;
}

int setting_bind_start_dialog(struct setting_record *setting, bool)
{
   return setting && menu_keybind_start(MENU_KEYBIND_ONE, setting) ? 0 : -1;
}

int setting_line_input_ok(struct setting_record *setting, bool)
{
   if (!setting)
      return -1;
   struct menu_line_input_request request = {};
   request.title = setting->short_description;
   // The setting is passed on by name, not by pointer, and looked up again when the line is done;
   // a record pointer could have gone stale by then if the list was rebuilt during typing.
   request.setting = setting->name;
   // What is never printed is never echoed either.
   request.secret = setting->get_string_representation == setting_print_password;
   switch (setting->type)
   {
      case SETTING_UINT:
      case SETTING_SIZE:
         request.cb = setting_line_input_done_uint;
         break;
      case SETTING_HEX:
         request.cb = setting_line_input_done_hex;
         break;
      case SETTING_STRING:
      case SETTING_STRING_OPTIONS:
         request.cb = setting_line_input_done_string;
         break;
      default:
         break;
   }
   return menu_line_input_start(&request) ? 0 : -1;
}

// --- Steps ----------------------------------------------------------------

// The end a value passing a limit goes to: the other end with wrap-around,
// else the limit it passed.
static double setting_limit(const struct setting_record *setting, bool passed_max)
{
   bool wrap = setting_wraparound();
   // Passing the maximum gives the minimum with wrap-around and the maximum without; passing the
   // minimum gives the reverse. It does not ask which ends are enforced, so a setting with one
   // enforced end still needs a sensible value at the other.
   return passed_max == wrap ? setting->min : setting->max;
}

static int setting_int_step(struct setting_record *setting, int direction)
{
   if (!setting || !setting->value.integer)
      return -1;
   // Worked out in 64 bits, so INT32_MAX plus a step does not overflow before the checks below.
   // The step loses its fraction: 2.5 moves by 2, and 0.5 does not move at all.
   int64_t value = (int64_t)*setting->value.integer + direction * (int64_t)setting->step;
   // The limit tested is the one in the direction of travel. With a range of 0 to 10 and a step of
   // 1, left from 0 gives -1, which becomes 0, or 10 with wrap-around. A value already above the
   // maximum can thus be stepped down gradually.
   if (direction < 0 && setting->enforce_minrange && (double)value < setting->min)
      value = (int64_t)setting_limit(setting, false);
   else if (direction > 0 && setting->enforce_maxrange && ((double)value > setting->max || value > INT32_MAX))
      value = (int64_t)setting_limit(setting, true);
   // Without a limit to stop it the value stops at the type's own.
   if (value < INT32_MIN)
      value = INT32_MIN;
   else if (value > INT32_MAX)
      value = INT32_MAX;
   *setting->value.integer = (int32_t)value;
   return 0;
}

int setting_int_left(struct setting_record *setting, bool)
{
   return setting_int_step(setting, -1);
}

int setting_int_right(struct setting_record *setting, bool)
{
   return setting_int_step(setting, 1);
}

static int setting_float_step(struct setting_record *setting, float direction)
{
   if (!setting || !setting->value.fraction)
      return -1;
   // The step does not grow with holding, unlike the unsigned one. From 0.75 with a step of 0.5
   // and an enforced maximum of 1.0, right gives 1.25, which becomes 1.0, or the minimum with
   // wrap-around.
   float value = *setting->value.fraction + direction * setting->step;
   if (direction < 0 && setting->enforce_minrange && value < setting->min)
      value = (float)setting_limit(setting, false);
   else if (direction > 0 && setting->enforce_maxrange && value > setting->max)
      value = (float)setting_limit(setting, true);
   *setting->value.fraction = value;
   return 0;
}

int setting_float_left(struct setting_record *setting, bool)
{
   return setting_float_step(setting, -1.0f);
}

int setting_float_right(struct setting_record *setting, bool)
{
   return setting_float_step(setting, 1.0f);
}

// Multiplies the step by how long the press has lasted. With a step of 1, a hold of 10 seconds
// passes the 9 second row and gives 100; exactly 3 seconds still gives 1, as the comparison is
// strict.
uint64_t setting_step_accelerated(const struct setting_record *setting, int64_t held_usec)
{
   static const struct
   {
      // The rows must stay in falling order of time, because the loop takes the first one
      // exceeded; with 3 seconds in front, longer holds would never get past a factor of 5.
      int64_t held;
      uint64_t factor;
   } speeds[] = {
      {21000000, 1000000}, {18000000, 100000}, {15000000, 10000}, {12000000, 1000},
      {9000000, 100},      {6000000, 10},      {3000000, 5},
   };
   float step = setting ? setting->step : 0.0f;
   // The step is a count of units; the 32 bits bound it.
   uint64_t plain = step >= 1.0f ? (step < 4294967295.0f ? (uint64_t)step : UINT32_MAX) : 0;
   for (const auto &speed : speeds)
      if (held_usec > speed.held)
         return plain * speed.factor;
   // The largest product, 4294967295 times 1000000, is about 4.3e15 and fits in 64 bits, so the
   // callers can add it to a 32-bit value without wrapping.
   return plain;
}

static int64_t setting_held_usec(void)
{
   return runloop_global_ptr()->menu_press_timing.action_press_time;
}

// A limit as a value of 32 bits.
static uint32_t setting_uint_limit(double limit)
{
   // Bounds the number before the cast, since converting a double outside the type's range is
   // undefined in C++. So -1 gives 0, 5e9 gives UINT32_MAX, and 12.9 gives 12.
   return limit <= 0 ? 0 : limit >= 4294967295.0 ? UINT32_MAX : (uint32_t)limit;
}

int setting_uint_left(struct setting_record *setting, bool)
{
   if (!setting || !setting->value.unsigned_integer)
      return -1;
   uint64_t step = setting_step_accelerated(setting, setting_held_usec());
   // Compared with the step before subtracting, because an unsigned 3 - 5 would wrap to a huge
   // number that passes the minimum check.
   uint64_t value = *setting->value.unsigned_integer;
   // A step past 0 leaves the value and counts as passing the minimum.
   bool underflow = step > value;
   if (!underflow)
      value -= step;
   // From 3 with a step of 5 and an enforced minimum of 1, the result is 1, or the maximum with
   // wrap-around. With no enforced minimum the value stays 3 and does not drop to 0.
   if (setting->enforce_minrange && (underflow || (double)value < setting->min))
      value = setting_uint_limit(setting_limit(setting, false));
   *setting->value.unsigned_integer = (uint32_t)value;
   return 0;
}

int setting_uint_right(struct setting_record *setting, bool)
{
   if (!setting || !setting->value.unsigned_integer)
      return -1;
   // The step is 64 bits wide, so the sum is too, and going past UINT32_MAX can be seen below.
   // From 95 with a step of 10 and an enforced maximum of 100, 105 becomes 100, or the minimum
   // with wrap-around.
   uint64_t value = *setting->value.unsigned_integer + setting_step_accelerated(setting, setting_held_usec());
   // A sum past the 32 bits is past any maximum the value can hold.
   if (setting->enforce_maxrange && (value > UINT32_MAX || (double)value > setting->max))
      value = setting_uint_limit(setting_limit(setting, true));
   else if (value > UINT32_MAX)
      value = UINT32_MAX;
   *setting->value.unsigned_integer = (uint32_t)value;
   return 0;
}

// Takes the step's result as its argument, so the value has been written by the time the refresh
// is requested. The requests go out even when the step returned -1.
static int setting_refreshed(int result)
{
   bool nonblocking = false;
   menu_entries_control(ENTRIES_REQ_SET_REFRESH, &nonblocking);
   menu_driver_control(MENU_REQ_SET_PREVENT_POPULATE, NULL);
   return result;
}

int setting_uint_left_refresh(struct setting_record *setting, bool wraparound)
{
   return setting_refreshed(setting_uint_left(setting, wraparound));
}

int setting_uint_right_refresh(struct setting_record *setting, bool wraparound)
{
   return setting_refreshed(setting_uint_right(setting, wraparound));
}

// --- Typed text -----------------------------------------------------------

// A typed number within the record's range, when it has one: below the
// minimum the minimum, above the maximum the minimum with wrap-around,
// else the maximum.
static double setting_clamped(const struct setting_record *setting, double value)
{
   // A record without setting_set_range has min and max at 0, so the flag is tested before
   // anything else is read from the range.
   if (!(setting->flags & SETTING_FLAG_HAS_RANGE))
      return value;
   if (setting->enforce_minrange && value < setting->min)
      return setting->min;
   if (setting->enforce_maxrange && value > setting->max)
      return setting_limit(setting, true);
   return value;
}

// The common way in for values given as text. A type without a case, such as a bind, keeps its
// value, but the change is still counted and the handler still runs, as they do for text that
// matches nothing.
int setting_set_from_text(struct setting_record *setting, const char *text)
{
   if (!setting || !text)
      return -1;
   switch (setting->type)
   {
      case SETTING_BOOL:
         // Just these two words are taken; other text leaves the value alone.
         if (setting->value.boolean && str_equal(text, "true"))
            *setting->value.boolean = true;
         else if (setting->value.boolean && str_equal(text, "false"))
            *setting->value.boolean = false;
         break;
      case SETTING_INT:
         if (setting->value.integer)
         {
            // Scans straight into the target, so text that does not start with a number leaves the
            // old value, which is then clamped in its place.
            sscanf(text, "%d", setting->value.integer);
            // Clamped as a double, which holds each 32-bit integer exactly. The bounds on the next
            // line keep a range wider than the type from reaching the cast.
            double value = setting_clamped(setting, *setting->value.integer);
            *setting->value.integer = value <= INT32_MIN ? INT32_MIN : value >= INT32_MAX ? INT32_MAX : (int32_t)value;
         }
         break;
      case SETTING_UINT:
      case SETTING_SIZE:
         if (setting->value.unsigned_integer)
         {
            // With a range of 1 to 100, a typed 500 ends as 100, or as 1 with wrap-around.
            sscanf(text, "%u", setting->value.unsigned_integer);
            *setting->value.unsigned_integer =
               setting_uint_limit(setting_clamped(setting, *setting->value.unsigned_integer));
         }
         break;
      case SETTING_FLOAT:
         if (setting->value.fraction)
         {
            sscanf(text, "%f", setting->value.fraction);
            *setting->value.fraction = (float)setting_clamped(setting, *setting->value.fraction);
         }
         break;
      case SETTING_ACTION:
      case SETTING_PATH:
      case SETTING_DIR:
      case SETTING_STRING:
      case SETTING_STRING_OPTIONS:
         // Text longer than the buffer is cut to size - 1 characters and stays terminated. An
         // action gets a NULL string and size 0 from setting_make, so nothing is copied for it.
         if (setting->value.string && setting->size)
            strlcpy(setting->value.string, text, setting->size);
         break;
      default:
         break;
   }
   setting_changed(setting);
   return 0;
}

// The setting the open line input edits.
static struct setting_record *setting_line_input_target(void)
{
   return setting_lookup_by_name(menu_line_input_get_ptr()->setting);
}

// An empty or NULL line leaves the setting as it is, but the input is still closed. Closing comes
// last because the setting's name is read from the open input's state.
void setting_line_input_done_uint(void *, const char *line)
{
   struct setting_record *setting = str_is_empty(line) ? NULL : setting_line_input_target();
   if (setting)
      setting_set_from_text(setting, line);
   menu_line_input_close();
}

void setting_line_input_done_hex(void *, const char *line)
{
   struct setting_record *setting = str_is_empty(line) ? NULL : setting_line_input_target();
   // Writes the target itself because setting_set_from_text has no case for SETTING_HEX. One
   // leading # is skipped, so #FF8000 and FF8000 both give 16744448; the record's range is not
   // applied.
   if (setting && setting->value.unsigned_integer)
   {
      if (*line == '#')
         line++;
      *setting->value.unsigned_integer = (uint32_t)strtoul(line, NULL, 16);
   }
   menu_line_input_close();
}

void setting_line_input_done_string(void *, const char *line)
{
   struct setting_record *setting = str_is_empty(line) ? NULL : setting_line_input_target();
   if (setting)
   {
      setting_set_from_text(setting, line);
      // Typed strings are also applied at once, after the new text is in the buffer.
      setting_apply_change(setting);
   }
   menu_line_input_close();
}

// --- Generic printers -----------------------------------------------------

void setting_print_uint(struct setting_record *setting, char *s, size_t len)
{
   if (setting && setting->value.unsigned_integer)
      snprintf(s, len, "%u", *setting->value.unsigned_integer);
}

void setting_print_uint_hex(struct setting_record *setting, char *s, size_t len)
{
   // The same value twice, in decimal and as eight hex digits: 255 prints as 255 (000000FF).
   if (setting && setting->value.unsigned_integer)
      snprintf(s, len, "%u (%08X)", *setting->value.unsigned_integer, *setting->value.unsigned_integer);
}

void setting_print_megabytes(struct setting_record *setting, char *s, size_t len)
{
   // Shifting by 20 divides by 1048576 and drops the remainder, so 1572864, one and a half times
   // that, prints as 1.
   if (setting && setting->value.unsigned_integer)
      snprintf(s, len, "%u", *setting->value.unsigned_integer >> 20);
}

void setting_print_enum_text(struct setting_record *setting, char *s, size_t len)
{
   // The value counts from the message id in index_offset, so with an offset of 100 a value of 3
   // shows text 103. The texts must therefore sit in the message ids in the order of the values.
   if (setting && setting->value.unsigned_integer)
      strlcpy(s, msg_text_get(*setting->value.unsigned_integer + setting->index_offset), len);
}

void setting_print_int(struct setting_record *setting, char *s, size_t len)
{
   if (setting && setting->value.integer)
      snprintf(s, len, "%d", *setting->value.integer);
}

void setting_print_float(struct setting_record *setting, char *s, size_t len)
{
   if (setting && setting->value.fraction && setting->rounding_fraction)
      snprintf(s, len, setting->rounding_fraction, (double)*setting->value.fraction);
}

void setting_print_bool(struct setting_record *setting, char *s, size_t len)
{
   if (!setting || !setting->value.boolean)
      return;
   const char *label = *setting->value.boolean ? setting->on_label : setting->off_label;
   if (label)
      strlcpy(s, label, len);
}

void setting_print_path(struct setting_record *setting, char *s, size_t len)
{
   if (setting && setting->value.string)
      path_copy_basename_noext(s, setting->value.string, len);
}

void setting_print_dir(struct setting_record *setting, char *s, size_t len)
{
   if (!setting || !setting->value.string)
      return;
   const char *text = *setting->value.string ? setting->value.string : setting->empty_path;
   if (text)
      strlcpy(s, text, len);
}

void setting_print_string(struct setting_record *setting, char *s, size_t len)
{
   if (setting && setting->value.string)
      strlcpy(s, setting->value.string, len);
}

void setting_print_bind(struct setting_record *setting, char *s, size_t len)
{
   if (!setting || !setting->value.keybind)
      return;
   const struct input_bind *bind = setting->value.keybind;
   const struct settings *settings = config_get_ptr();
   // With the bind the pad of the bind's user would give it.
   const struct input_bind *auto_bind = NULL;
   // Both numbers index fixed arrays, so they are checked first. The user is mapped to a pad,
   // whose number is checked as well; if one is out of range, auto_bind stays NULL and the string
   // is made from the bind alone.
   if (settings && setting->index_offset < INPUT_MAX_USERS && bind->id < INPUT_BIND_COUNT)
   {
      unsigned pad = settings->uints.input_joypad_map[setting->index_offset];
      if (pad < INPUT_MAX_USERS)
         auto_bind = &input_autoconf_binds[pad][bind->id];
   }
   input_config_get_bind_string(s, bind, auto_bind, len);
}

// For records with no value to show: actions and the group markers.
void setting_print_ellipsis(struct setting_record *setting, char *s, size_t len)
{
   if (setting)
      strlcpy(s, "...", len);
}

// Sets a value by the record's name from outside the list's own handlers. An unknown name returns
// 0; otherwise the result is that of setting_apply_changed, which runs after the new value is
// stored.
int menu_setting_set_by_name(const char *name, const char *text)
{
   struct setting_record *setting = setting_lookup_by_name(name);
   if (!setting)
      return 0;
   // Cleared before the value is set, so a mark found afterwards can only come from this change,
   // for instance from its change handler.
   setting->cmd_trigger_triggered = false; // an earlier change's mark has gone out with it
   setting_set_from_text(setting, text);
   return setting_apply_changed(setting, true);
}
