#include "menu/menu_setting_rows.h"

#include "menu/menu_setting_handlers.h"

msg_enum setting_row_name(msg_enum label)
{
   return label + 2;
}

struct setting_record *setting_row_last(const struct setting_rows *rows)
{
   return &(*rows->list)[rows->info->count - 1];
}

struct setting_place setting_row_place(const struct setting_rows *rows)
{
   struct setting_place place = *rows->place;
   place.change_handler = setting_change_common;
   place.read_handler = setting_read_common;
   return place;
}

bool setting_row_action(const struct setting_rows *rows, msg_enum label, uint32_t command, uint64_t flags)
{
   struct setting_place place = *rows->place;
   place.change_handler = NULL;
   place.read_handler = NULL;
   if (!setting_append_action(rows->list, rows->info, label, setting_row_name(label), &place))
      return false;
   if (command)
      setting_set_command(rows->list, rows->info, command);
   if (flags)
      setting_add_flags(rows->list, rows->info, flags);
   return true;
}

bool setting_row_bool(const struct setting_rows *rows, const char *key, bool *target, bool default_value,
                      uint64_t flags)
{
   struct setting_place place = setting_row_place(rows);
   msg_enum label = msg_label_enum(key);
   return setting_append_bool(rows->list, rows->info, target, label, setting_row_name(label), default_value, &place,
                              flags);
}

bool setting_row_uint(const struct setting_rows *rows, const char *key, uint32_t *target, uint32_t default_value)
{
   struct setting_place place = setting_row_place(rows);
   msg_enum label = msg_label_enum(key);
   return setting_append_uint(rows->list, rows->info, target, label, setting_row_name(label), default_value, &place);
}

bool setting_row_uint_range(const struct setting_rows *rows, const char *key, uint32_t *target, uint32_t default_value,
                            double min, double max)
{
   if (!setting_row_uint(rows, key, target, default_value))
      return false;
   setting_set_range(rows->list, rows->info, true, true, min, max, 1);
   return true;
}

static bool setting_row_append_spec(const struct setting_rows *rows, const struct setting_row_spec *spec)
{
   struct setting_place place = setting_row_place(rows);
   if (spec->change)
      place.change_handler = spec->change;
   msg_enum label = msg_label_enum(spec->key);
   msg_enum name = setting_row_name(label);
   bool appended = false;
   switch (spec->type)
   {
      case SETTING_BOOL:
         appended = setting_append_bool(rows->list, rows->info, (bool *)spec->target, label, name,
                                        spec->default_value != 0, &place, spec->flags);
         break;
      case SETTING_INT:
         appended = setting_append_int(rows->list, rows->info, (int32_t *)spec->target, label, name,
                                       (int32_t)spec->default_value, &place);
         break;
      case SETTING_UINT:
         appended = setting_append_uint(rows->list, rows->info, (uint32_t *)spec->target, label, name,
                                        (uint32_t)spec->default_value, &place);
         break;
      case SETTING_FLOAT:
         appended = setting_append_float(rows->list, rows->info, (float *)spec->target, label, name,
                                         (float)spec->default_value, spec->format, &place);
         break;
      default:
         break;
   }
   if (!appended)
      return false;
   if (spec->step != 0)
      setting_set_range(rows->list, rows->info, spec->min_on, spec->max_on, spec->min, spec->max, spec->step);
   // Booleans took their flags with the append.
   if (spec->flags && spec->type != SETTING_BOOL)
      setting_add_flags(rows->list, rows->info, spec->flags);
   if (spec->command)
      setting_set_command(rows->list, rows->info, spec->command);
   struct setting_record *setting = setting_row_last(rows);
   if (spec->offset)
      setting->offset_by = spec->offset;
   if (spec->ok)
      setting->action_ok = spec->ok;
   if (spec->select)
      setting->action_select = spec->select;
   if (spec->start)
      setting->action_start = spec->start;
   if (spec->left)
      setting->action_left = spec->left;
   if (spec->right)
      setting->action_right = spec->right;
   if (spec->print)
      setting->get_string_representation = spec->print;
   return true;
}

bool setting_rows_append(const struct setting_rows *rows, const struct setting_row_spec *specs, size_t count)
{
   for (size_t i = 0; i < count; i++)
      if (!specs[i].absent && !setting_row_append_spec(rows, &specs[i]))
         return false;
   return true;
}
