/*
 * Turns short descriptions of settings into records at the end of a menu list. The single-row
 * helpers append one record directly; a table goes through setting_rows_append, which appends each
 * shown row by its type and then decorates the new record. The decorations find their record by
 * the list's current count, so they must follow a successful append and come before the next one.
 * The group's place is shared by the rows and is copied before its handlers are changed.
 */
#include "menu/menu_setting_rows.h"

#include "menu/menu_setting.h"
#include "menu/menu_setting_groups.h"
#include "menu/menu_setting_handlers.h"
#include "menu/menu_setting_print.h"

msg_enum setting_rows_display_name(msg_enum label)
{
   // Relies on the order of the message enum: with a label of 40, 41 is the description and 42 the
   // name. An entry inserted between them would shift the names of the settings built here.
   return label + 2;
}

struct setting_record *setting_rows_last(const struct setting_rows *rows)
{
   // An append gets the list by its address and can replace the array, so fetch this pointer again
   // after each one. The list must hold at least one record.
   return &(*rows->list)[rows->info->count - 1];
}

struct setting_place setting_rows_value_place(const struct setting_rows *rows)
{
   struct setting_place place = *rows->place;
   place.change_handler = setting_change_common;
   place.read_handler = setting_read_common;
   return place;
}

bool setting_rows_action(const struct setting_rows *rows, msg_enum label, uint32_t command, uint64_t flags)
{
   // A copy, so that clearing the handlers does not reach the value rows built from the same
   // place.
   struct setting_place place = *rows->place;
   place.change_handler = NULL;
   place.read_handler = NULL;
   if (!setting_append_action(rows->list, rows->info, label, setting_rows_display_name(label), &place))
      return false;
   // 0 stands for no command and leaves the record as the append made it.
   if (command)
      setting_set_command(rows->list, rows->info, command);
   if (flags)
      setting_add_flags(rows->list, rows->info, flags);
   return true;
}

bool setting_rows_bool(const struct setting_rows *rows, const char *key, bool *target, bool default_value,
                       uint64_t flags)
{
   struct setting_place place = setting_rows_value_place(rows);
   msg_enum label = msg_label_enum(key);
   return setting_append_bool(rows->list, rows->info, target, label, setting_rows_display_name(label), default_value,
                              &place, flags);
}

bool setting_rows_uint(const struct setting_rows *rows, const char *key, uint32_t *target, uint32_t default_value)
{
   struct setting_place place = setting_rows_value_place(rows);
   msg_enum label = msg_label_enum(key);
   return setting_append_uint(rows->list, rows->info, target, label, setting_rows_display_name(label), default_value,
                              &place);
}

bool setting_rows_uint_range(const struct setting_rows *rows, const char *key, uint32_t *target, uint32_t default_value,
                             double min, double max)
{
   // Without this return a failed append would put the range on the record before it.
   if (!setting_rows_uint(rows, key, target, default_value))
      return false;
   setting_set_range(rows->list, rows->info, true, true, min, max, 1);
   return true;
}

struct setting_row setting_row_bool(const char *key, bool *target, bool default_value, bool shown, uint64_t flags)
{
   // The default travels as 1.0 or 0.0 and becomes a bool again by a test against 0. Members not
   // named here keep the defaults of the struct, such as no range and a step of 1.
   return {.key = key,
           .type = SETTING_BOOL,
           .target = target,
           .default_value = default_value ? 1.0 : 0.0,
           .shown = shown,
           .flags = flags};
}

static bool setting_rows_append_one(const struct setting_rows *rows, const struct setting_row *row)
{
   struct setting_place place = setting_rows_value_place(rows);
   if (row->change)
      place.change_handler = row->change;
   // Tested after the row's own change handler, so no_handlers wins when a row sets both.
   if (row->no_handlers)
   {
      place.change_handler = NULL;
      place.read_handler = NULL;
   }
   msg_enum label = msg_label_enum(row->key);
   msg_enum name = setting_rows_display_name(label);
   struct setting_record **list = rows->list;
   struct setting_list_info *info = rows->info;
   // The target is a void pointer, so the type alone decides how it is cast: a row whose type does
   // not match its variable would write through the wrong type.
   switch (row->type)
   {
      case SETTING_BOOL:
         // Flags are 0 here because setting_rows_append adds the row's flags afterwards, the same
         // way for every type.
         return setting_append_bool(list, info, (bool *)row->target, label, name, row->default_value != 0, &place, 0);
      case SETTING_INT:
         // A double holds every 32-bit integer exactly, so the cast back loses nothing.
         return setting_append_int(list, info, (int32_t *)row->target, label, name, (int32_t)row->default_value,
                                   &place);
      case SETTING_UINT:
         return setting_append_uint(list, info, (uint32_t *)row->target, label, name, (uint32_t)row->default_value,
                                    &place);
      case SETTING_FLOAT:
         return setting_append_float(list, info, (float *)row->target, label, name, (float)row->default_value,
                                     row->rounding ? row->rounding : "%.3f", &place);
      case SETTING_PATH:
         return setting_append_path(list, info, (char *)row->target, row->size, label, name, row->default_text, &place);
      case SETTING_DIR:
         return setting_append_dir(list, info, (char *)row->target, row->size, label, name, row->default_text,
                                   row->empty_path, &place);
      case SETTING_STRING:
         return setting_append_string(list, info, (char *)row->target, row->size, label, name, row->default_text,
                                      &place);
      // A type without a case appends nothing, and the false ends the whole table.
      default:
         return false;
   }
}

bool setting_rows_append(const struct setting_rows *rows, const struct setting_row *table, size_t count)
{
   for (size_t i = 0; i < count; i++)
   {
      const struct setting_row *row = &table[i];
      if (!row->shown)
         continue;
      // Rows appended before the failing one stay in the list.
      if (!setting_rows_append_one(rows, row))
         return false;
      uint64_t flags = row->flags | (row->secret ? SETTING_FLAG_ALLOW_INPUT : 0);
      if (flags)
         setting_add_flags(rows->list, rows->info, flags);
      // SETTING_ROW_RANGE enforces both ends, SETTING_ROW_MIN_ONLY passes true and false, and
      // SETTING_ROW_UNCLAMPED passes false twice but still gives min, max and step.
      if (row->range != SETTING_ROW_NO_RANGE)
         setting_set_range(rows->list, rows->info, row->range != SETTING_ROW_UNCLAMPED, row->range == SETTING_ROW_RANGE,
                           row->min, row->max, row->step);
      if (row->command)
         setting_set_command(rows->list, rows->info, row->command);
      if (row->values)
         setting_set_values(rows->list, rows->info, row->values);
      struct setting_record *setting = setting_rows_last(rows);
      if (row->offset)
         setting->offset_by = row->offset;
      // Set before the row's own ok below, which replaces the dropdown when both are given. A NULL
      // handler in the row leaves the one already on the record.
      if (row->dropdown)
         setting->action_ok = setting_ok_dropdown;
      if (row->left)
         setting->action_left = row->left;
      if (row->right)
         setting->action_right = row->right;
      if (row->print)
         setting->get_string_representation = row->print;
      // Comes after the row's print so that a secret is masked even if the row names a print
      // function.
      if (row->secret)
         setting->get_string_representation = setting_print_password;
      if (row->start)
         setting->action_start = row->start;
      if (row->ok)
         setting->action_ok = row->ok;
      if (row->select)
         setting->action_select = row->select;
   }
   return true;
}
