/*
 * Builds the settings group of one user: it opens a group and a subgroup, appends the device rows,
 * then the binds, and closes both again. Texts of the group and the device rows live in a static
 * table with one entry per user, while bind names and titles are allocated row by row. The user
 * counts from 0 in array indexes and enum offsets, and from 1 in names and titles. A step that
 * fails ends the build with false, and the records appended so far stay in the list.
 */
#include "menu/menu_setting_groups.h"

#include <stdio.h>
#include <stdlib.h>

#include "config/configuration.h"
#include "input/input_binds.h"
#include "menu/menu_setting.h"
#include "menu/menu_setting_handlers.h"
#include "menu/menu_setting_print.h"
#include "menu/menu_setting_rows.h"
#include "messages/msg_ids.h"
#include "run/run_state.h"

// One user's bind group: the device rows and actions, then a bind per core
// button, each titled with the user's number in the user's language.

namespace
{
enum
{
   // Sizes the text arrays and the records table alike, so it must change together with the rows
   // listed there.
   USER_ROWS = 7,       // the records before the binds
   // Counted by the row in the bind map, not by the record's position: row 3 gets 653 even if rows
   // before it were left out.
   BIND_ID_FIRST = 650, // bind records' bind type: this plus the row
   LAST_DESCRIBED = 35  // rows below it can take the core's descriptions
};

// Every user's texts; the records point at them until the list is built
// again.
struct user_texts
{
   char group[255];
   // Longer texts are cut to fit, here at 15 characters and the terminator.
   char subgroup[16];
   char names[USER_ROWS][64];
   char titles[USER_ROWS][64];
};
// One entry per user, so that building one user's group leaves the texts of the others intact.
// Building the same user again overwrites them in place.
user_texts user_binds_texts[INPUT_MAX_USERS];

// "User 3 Device Type": the catalogue's "User", the number, the title.
void user_title(char *s, size_t len, unsigned number, msg_enum title)
{
   snprintf(s, len, "%s %u %s", msg_text_get(MSG_USER), number, msg_text_get(title));
}

// What core bind row of user is called: the core's description, "N/A"
// where the core gave none, or the map's; false when the row is left out.
bool core_bind_text(unsigned user, unsigned row, const char **text)
{
   const struct settings *settings = config_get_ptr();
   *text = input_config_bind_map_get_desc(row);
   // The map's own text stands when the labels are turned off, the core described nothing, or the
   // row is 35 or above. The row test also has to come before the lookup in button_labels below.
   if (!settings->bools.input_descriptor_label_show || row >= LAST_DESCRIBED ||
       !core_api_table_ptr()->descriptors_given)
      return true;
   const char *described = runloop_system_info_ptr()->button_labels[user][row];
   if (described && *described)
   {
      *text = described;
      return true;
   }
   *text = msg_text_get(MSG_NOT_AVAILABLE);
   // An undescribed row keeps its "N/A" text unless the user hides unbound inputs; then the caller
   // skips it.
   return !settings->bools.input_descriptor_hide_unbound;
}

// An allocated text of format and its arguments; NULL without memory.
template <typename... Args> char *format_text(const char *format, Args... args)
{
   // The first pass only measures. A result of 8 characters allocates 9 bytes, the last for the
   // terminator; a negative size is a format error and gives NULL. The caller owns the text.
   int size = snprintf(NULL, 0, format, args...);
   char *text = size < 0 ? NULL : (char *)malloc((size_t)size + 1);
   if (text)
      snprintf(text, (size_t)size + 1, format, args...);
   return text;
}

bool user_device_rows(struct setting_record **list, struct setting_list_info *info, unsigned user,
                      const struct setting_place *place)
{
   struct settings *settings = config_get_ptr();
   user_texts *texts = &user_binds_texts[user];
   unsigned number = user + 1;
   // Two places made from the caller's one: numbers are changed and read through the common
   // handlers, actions have neither.
   struct setting_place values = *place;
   values.change_handler = setting_change_common;
   values.read_handler = setting_read_common;
   struct setting_place actions = *place;
   actions.change_handler = NULL;
   actions.read_handler = NULL;

   // Each format takes the user's number, so user 0 gets "input_player1_bind_all". The first two
   // come from the label catalogue, the others are written out. Entries without a third member get
   // a NULL target and become actions.
   const struct
   {
      const char *format; // of the name, with the user's number
      msg_enum title;
      uint32_t *target; // NULL: an action
   } records[USER_ROWS] = {
      {msg_label_en(msg_label_enum("input_kelora_device_p%u")), MSG_DEVICE_TYPE,
       &settings->uints.input_kelora_device[user]},
      {msg_label_en(msg_label_enum("input_player%u_analog_dpad_mode")), MSG_ANALOG_TO_DIGITAL_TYPE,
       &settings->uints.input_analog_dpad_mode[user]},
      {"input_player%u_joypad_index", MSG_DEVICE_INDEX},
      {"input_player%u_bind_all", MSG_BIND_ALL},
      {"input_player%u_bind_defaults", MSG_BIND_DEFAULT_ALL},
      {"input_player%u_bind_all_save_autoconfig", MSG_SAVE_AUTOCONFIG},
      {"input_player%u_mouse_index", MSG_MOUSE_INDEX, &settings->uints.input_mouse_index[user]},
   };
   for (unsigned i = 0; i < USER_ROWS; i++)
   {
      char *name = texts->names[i];
      char *title = texts->titles[i];
      snprintf(name, sizeof(texts->names[i]), records[i].format, number);
      user_title(title, sizeof(texts->titles[i]), number, records[i].title);
      // Only the device type in row 0 defaults to 1; the other numbers default to 0.
      bool appended = records[i].target ? setting_append_uint_literal(list, info, records[i].target, name, title,
                                                                      i == 0 ? 1 : 0, &values)
                                        : setting_append_action_literal(list, info, name, title, &actions);
      if (!appended)
         return false;
      // Taken after the append, when the new record is the last one and the list pointer is
      // current.
      struct setting_record *setting = &(*list)[info->count - 1];
      // For user 2 the index is 3, as shown in the texts, and the offset is 2, as used for arrays.
      setting->index = (uint8_t)number;
      setting->index_offset = user;
      // The cases go by position in the records table, so moving a row there means moving its case
      // too.
      switch (i)
      {
         case 0:
            // The lookup finds the first user's enum and the offset steps to this user's, so these
            // enums must be consecutive in user order.
            setting->enum_idx = msg_label_enum("input_kelora_device_p%u") + user;
            setting->action_left = setting_left_device_type;
            setting->action_right = setting_right_device_type;
            setting->action_select = setting_right_device_type;
            setting->action_start = setting_start_device_type;
            setting->get_string_representation = setting_print_device_type;
            break;
         case 1:
            setting->enum_idx = msg_label_enum("input_player%u_analog_dpad_mode") + user;
            // Acts on the record appended last, which is still this one. The range 0 to 2 matches
            // the three values the print function tells apart.
            setting_set_range(list, info, true, true, 0, 2, 1);
            setting->action_left = setting_left_analog_dpad_mode;
            setting->action_right = setting_right_analog_dpad_mode;
            setting->action_select = setting_right_analog_dpad_mode;
            setting->action_start = setting_start_clear_uint;
            setting->action_ok = setting_ok_dropdown;
            setting->get_string_representation = setting_print_analog_dpad_mode;
            break;
         case 2:
            // This record is an action without a target, so its value is shown and stepped
            // entirely by the functions set here.
            setting->action_start = setting_start_joypad_index;
            setting->action_left = setting_left_joypad_index;
            setting->action_right = setting_right_joypad_index;
            setting->action_select = setting_right_joypad_index;
            setting->get_string_representation = setting_print_joypad_index;
            break;
         case 3:
            setting->action_ok = setting_ok_bind_all;
            break;
         case 4:
            setting->action_ok = setting_ok_bind_defaults;
            break;
         case 5:
            setting->action_ok = setting_ok_save_autoconfig;
            break;
         // Row 6, the mouse index: only left and right are replaced, the rest stays as the append
         // set it.
         default:
            setting->action_left = setting_left_mouse_index;
            setting->action_right = setting_right_mouse_index;
            break;
      }
   }
   return true;
}

bool user_core_binds(struct setting_record **list, struct setting_list_info *info, unsigned user,
                     const struct setting_place *place)
{
   for (unsigned row = 0; row < INPUT_BIND_COUNT; row++)
   {
      if (input_config_bind_map[row].meta)
         continue;
      const char *text;
      // Left out before anything is allocated, so skipping a row has nothing to release.
      if (!core_bind_text(user, row, &text))
         continue;
      char *title = format_text("%s %u %s", msg_text_get(MSG_USER), user + 1, text ? text : "");
      char *name = format_text("p%u_%s", user + 1, input_config_bind_map[row].base);
      // Either allocation may have failed alone, so both are freed; free accepts NULL.
      if (!title || !name)
      {
         free(title);
         free(name);
         return false;
      }
      // The number from 1 and the index from 0 are passed side by side; swapping them would tie
      // the bind to the wrong user.
      if (!setting_append_bind(list, info, &input_config_binds[user][row], (uint8_t)(user + 1), user, name, title,
                               input_config_default_bind(user, row), place))
         return false;
      (*list)[info->count - 1].bind_type = BIND_ID_FIRST + row;
   }
   return true;
}
} // namespace

bool setting_list_append_user_binds(struct setting_record **list, struct setting_list_info *info, unsigned user)
{
   // A user out of range or absent settings count as success with nothing appended, so the caller
   // can go on with its list.
   if (user >= INPUT_MAX_USERS || !config_get_ptr())
      return true;
   user_texts *texts = &user_binds_texts[user];
   // Written before the group is appended, since the records point at this text. The label enums
   // of the users' groups follow one another from MSG_USER_BINDS_FIRST.
   snprintf(texts->group, sizeof(texts->group), "%s", msg_label_en(MSG_USER_BINDS_FIRST + user));
   snprintf(texts->subgroup, sizeof(texts->subgroup), "%s %u", msg_text_get(MSG_USER), user + 1);

   struct setting_place place = {};
   if (!setting_append_group(list, info, texts->group, msg_text_get(MSG_MAIN_MENU), &place))
      return false;
   // Changed only after the group itself was appended: the group has the main menu as its parent,
   // the records after it have the settings.
   place.parent_group = msg_text_get(MSG_SETTINGS);
   if (!setting_append_subgroup(list, info, texts->subgroup, &place))
      return false;
   // Copied after both appends so that it carries whatever they stored in the place. The original
   // keeps its NULL handlers for the closing records.
   struct setting_place binds = place;
   binds.change_handler = setting_change_common;
   binds.read_handler = setting_read_common;
   // Runs left to right and stops at the first failure. The subgroup is closed before the group,
   // the reverse of how they were opened.
   return user_device_rows(list, info, user, &place) && user_core_binds(list, info, user, &binds) &&
          setting_append_end_subgroup(list, info, &place) && setting_append_end_group(list, info, &place);
}
