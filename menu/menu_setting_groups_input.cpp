/*
 * Builds the three subgroups of the input settings and the separate group of hotkeys.
 * setting_rows_input() hands each subgroup to a helper: two append fixed tables, the third adds
 * one action for each user. The user and hotkey loops append a record first and then complete it
 * through setting_rows_last(), so no other append may come in between. User names and titles live
 * in static buffers, those of the hotkeys in fresh heap copies.
 */
#include "menu/menu_setting_groups.h"

#include <stdio.h>
#include <stdlib.h>

#include "config/configuration.h"
#include "input/input_binds.h"
#include "input/input_front.h"
#include "kelora-common/compat/posix_string.h"
#include "menu/menu_setting.h"
#include "menu/menu_setting_handlers.h"
#include "menu/menu_setting_print.h"
#include "menu/menu_setting_rows.h"
#include "messages/msg_ids.h"

// The input settings with the way into each user's binds, and the
// hotkeys.

namespace
{
// Both bases are added to the row's place in input_config_bind_map, not to a running count. A
// skipped row leaves a gap and the others keep their numbers: row 12 has bind type 662 and label
// enum 362.
enum
{
   BIND_ID_FIRST = 650,      // bind records' bind type: this plus the row
   HOTKEY_LABEL_FIRST = 350, // hotkey records' label enum: this plus the row
};

bool input_state_rows(const struct setting_rows *rows, struct settings *s)
{
   const uint64_t adv = SETTING_FLAG_ADVANCED;
   // Not all targets are fields of the settings: the number of users is kept by the input front,
   // which gives out a pointer to it. A field that a row does not name takes the value setting_row
   // itself gives it.
   const struct setting_row specs[] = {
      {.key = "input_max_users",
       .type = SETTING_UINT,
       .target = input_get_max_users_ptr(),
       .default_value = 5,
       .range = SETTING_ROW_RANGE,
       .min = 1,
       .max = 16,
       .offset = 1,
       .dropdown = true,
       .print = setting_print_int},
      {.key = "unified_menu_controls", .type = SETTING_BOOL, .target = &s->bools.menu_unified_controls},
      {.key = "input_poll_type_behavior",
       .type = SETTING_UINT,
       .target = &s->uints.input_poll_type_behavior,
       .default_value = 2,
       .range = SETTING_ROW_RANGE,
       .max = 2,
       .dropdown = true,
       .print = setting_print_poll_type},
      {.key = "input_menu_toggle_gamepad_combo",
       .type = SETTING_UINT,
       .target = &s->uints.input_menu_toggle_gamepad_combo,
       .range = SETTING_ROW_RANGE,
       .max = 8,
       .dropdown = true,
       .print = setting_print_menu_toggle_combo},
      {.key = "menu_swap_ok_cancel",
       .type = SETTING_BOOL,
       .target = &s->bools.menu_swap_ok_cancel_buttons,
       .default_value = true},
      {.key = "all_users_control_menu", .type = SETTING_BOOL, .target = &s->bools.all_users_control_menu},
      {.key = "input_remap_binds_enable",
       .type = SETTING_BOOL,
       .target = &s->bools.input_remap_binds_enable,
       .default_value = true,
       .flags = adv},
      {.key = "input_autodetect_enable",
       .type = SETTING_BOOL,
       .target = &s->bools.input_autodetect_enable,
       .default_value = true,
       .flags = adv},
   };
   return SETTING_ROWS_APPEND(rows, specs);
}

// The axis threshold is printed with three decimals because its step is 0.001; with fewer, a move
// from 0.500 to 0.501 would not show.
bool input_turbo_rows(const struct setting_rows *rows, struct settings *s)
{
   const uint64_t adv = SETTING_FLAG_ADVANCED;
   // The four counts start at 1 and have no top.
   const struct setting_row specs[] = {
      {.key = "input_axis_threshold",
       .type = SETTING_FLOAT,
       .target = input_get_axis_threshold_ptr(),
       .default_value = 0.5f,
       .range = SETTING_ROW_RANGE,
       .max = 1,
       .step = 0.001f,
       .rounding = "%.3f",
       .dropdown = true},
      {.key = "input_bind_timeout",
       .type = SETTING_UINT,
       .target = &s->uints.input_bind_timeout,
       .default_value = 5,
       .flags = adv,
       .range = SETTING_ROW_MIN_ONLY,
       .min = 1},
      {.key = "input_bind_hold",
       .type = SETTING_UINT,
       .target = &s->uints.input_bind_hold,
       .default_value = 1,
       .flags = adv,
       .range = SETTING_ROW_MIN_ONLY,
       .min = 1},
      {.key = "input_turbo_period",
       .type = SETTING_UINT,
       .target = &s->uints.input_turbo_period,
       .default_value = 6,
       .flags = adv,
       .range = SETTING_ROW_MIN_ONLY,
       .min = 1},
      {.key = "input_duty_cycle",
       .type = SETTING_UINT,
       .target = &s->uints.input_duty_cycle,
       .default_value = 3,
       .flags = adv,
       .range = SETTING_ROW_MIN_ONLY,
       .min = 1},
   };
   return SETTING_ROWS_APPEND(rows, specs);
}

// The names and titles of the sixteen ways into the users' binds; the
// records point at them until the list is built again.
char user_list_names[INPUT_MAX_USERS][255];
char user_list_titles[INPUT_MAX_USERS][255];

// Adds the hotkeys' entry first, then one entry for each user. Stops at the first failed append
// without taking back the rows already added.
bool input_binds_rows(const struct setting_rows *rows)
{
   if (!setting_rows_action(rows, msg_label_enum("input_hotkey_binds")))
      return false;
   // A copy, so that clearing the two handlers affects the user entries alone and the caller's
   // place keeps its own.
   struct setting_place place = *rows->place;
   place.change_handler = NULL;
   place.read_handler = NULL;
   for (unsigned user = 0; user < INPUT_MAX_USERS; user++)
   {
      // Names and titles count users from 1 while the loop counts from 0: user 0 is
      // "1_input_binds_list".
      snprintf(user_list_names[user], sizeof(user_list_names[user]), "%u_input_binds_list", user + 1);
      // The catalogue text is itself the format, so every translation has to take one unsigned
      // number, the user's.
      snprintf(user_list_titles[user], sizeof(user_list_titles[user]), msg_text_get(MSG_USER_BINDS), user + 1);
      if (!setting_append_action_literal(rows->list, rows->info, user_list_names[user], user_list_titles[user], &place))
         return false;
      struct setting_record *setting = setting_rows_last(rows);
      // The record carries the user twice: index counts from 1 and index_offset from 0, so the
      // third user has 3 and 2.
      setting->index = (uint8_t)(user + 1);
      setting->index_offset = user;
      // Relies on the catalogue keeping the users' enums in one unbroken run, in user order.
      setting_set_label_enum(rows->list, rows->info, MSG_USER_BINDS_FIRST + user);
   }
   return true;
}
} // namespace

// Subgroups 0 and 1 are the tables; any other number gives the users' binds.
bool setting_rows_input(const struct setting_rows *rows, unsigned subgroup)
{
   struct settings *settings = config_get_ptr();
   if (!settings)
      return true;
   switch (subgroup)
   {
      case 0:
         return input_state_rows(rows, settings);
      case 1:
         return input_turbo_rows(rows, settings);
      default:
         return input_binds_rows(rows);
   }
}

// Lists the binds of user 0 only, taking both the current bind and its default from that user.
// Rows of the map without meta are left out.
bool setting_rows_hotkey_binds(const struct setting_rows *rows, unsigned)
{
   struct setting_place place = setting_rows_value_place(rows);
   for (unsigned row = 0; row < INPUT_BIND_COUNT; row++)
   {
      // The desktop menu has no window of its own here.
      if (!input_config_bind_map[row].meta || row == BIND_DESKTOP_MENU_TOGGLE)
         continue;
      const char *description = input_config_bind_map_get_desc(row);
      char *name = strdup(input_config_bind_map[row].base);
      // A bind without a description gets an empty title, since strdup must not be given NULL.
      char *title = strdup(description ? description : "");
      if (!name || !title)
      {
         // Either copy may be the one that failed; free() accepts NULL, so both can be released
         // without asking which.
         free(name);
         free(title);
         return false;
      }
      if (!setting_append_bind(rows->list, rows->info, &input_config_binds[0][row], 0, 0, name, title,
                               input_config_default_bind(0, row), &place))
         return false;
      setting_rows_last(rows)->bind_type = BIND_ID_FIRST + row;
      setting_set_label_enum(rows->list, rows->info, HOTKEY_LABEL_FIRST + row);
   }
   return true;
}
