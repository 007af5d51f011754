/*
 * Adds the rows for achievements, the updater addresses, netplay, the network command port and the
 * remote pads to the settings list. Fixed rows are laid out in tables that point into the
 * configuration and are appended in one go. Rows repeated for each user cannot be in a table,
 * since their names hold a number; user_bool makes those one at a time and gives the list
 * ownership of the text. Each step runs only if the one before it succeeded, and a failure is
 * returned as false at once.
 */
#include "menu/menu_setting_groups.h"

#include <stdio.h>
#include <stdlib.h>

#include "command.h"
#include "config/configuration.h"
#include "kelora-common/compat/posix_string.h"
#include "kelora-common/string/stdstring.h"
#include "menu/menu_setting.h"
#include "menu/menu_setting_handlers.h"
#include "menu/menu_setting_print.h"
#include "menu/menu_setting_rows.h"
#include "messages/msg_ids.h"

// The achievements, the core updater and the network: netplay, the
// command interface and the remote pad.

namespace
{
// The unnamed namespace keeps this constant private to the file, so another file can define the
// same name without a clash.
constexpr uint64_t ADV = SETTING_FLAG_ADVANCED;

// The relay server's row shows its choice by other means.
void print_nothing(struct setting_record *, char *s, size_t len)
{
   // With a length of 0 there is no first character to write. Otherwise the text is ended at once,
   // so the caller reads an empty value and not whatever the buffer held before.
   if (len)
      s[0] = '\0';
}

// A bool named by the text of a format with the user number, its name
// and description owned by the record.
bool user_bool(const struct setting_rows *rows, bool *target, const char *name_format, const char *short_format,
               unsigned user, msg_enum off, msg_enum on, msg_enum label)
{
   // Each format must take exactly one integer, the user number. Text too long for its buffer is
   // cut and still terminated: a name keeps at most 63 characters and a description 127. Names cut
   // before the number would be the same for every user.
   char name[64], short_description[128];
   snprintf(name, sizeof(name), name_format, user);
   snprintf(short_description, sizeof(short_description), short_format, user);
   // The buffers above vanish on return but the record keeps pointers to its text, so both are
   // copied to the heap first.
   char *owned_name = strdup(name), *owned_short = strdup(short_description);
   struct setting_place place = setting_rows_value_place(rows);
   // The copies are tested before the append, so a null name is never passed on. If a copy or the
   // append fails, both strings still belong to this function and are freed here; freeing a null
   // pointer does nothing, so one branch covers every case.
   if (!owned_name || !owned_short ||
       !setting_append_bool_labels(rows->list, rows->info, target, owned_name, owned_short, false, off, on, &place))
   {
      free(owned_name);
      free(owned_short);
      return false;
   }
   // From here the record owns the two strings. These calls name no record, just the list and its
   // info, so keep them directly after the append, before another row is added. Without the flags
   // the copies would have no owner to free them.
   setting_add_free_flags(rows->list, rows->info, SETTING_FREE_NAME | SETTING_FREE_SHORT);
   setting_set_label_enum(rows->list, rows->info, label);
   return true;
}

// A port the menu steps through by one, never 0; a port is 16 bits.
setting_row port(const char *key, uint32_t *target, uint32_t default_value)
{
   // The minimum of 1 keeps out 0, which in socket calls asks the system to pick a port. The
   // maximum is 2 to the 16th less one, 65535. The offset repeats the minimum, and the default is
   // cast because braces do not allow a uint32_t variable to become a double unasked.
   return {.key = key,
           .type = SETTING_UINT,
           .target = target,
           .default_value = (double)default_value,
           .flags = ADV,
           .range = SETTING_ROW_RANGE,
           .min = 1,
           .max = 65535,
           .offset = 1,
           .dropdown = true,
           .no_handlers = true};
}
} // namespace

bool setting_rows_achievements(const struct setting_rows *rows, unsigned)
{
   struct settings *settings = config_get_ptr();
   if (!settings)
      return true;
   struct settings::settings_bools *b = &settings->bools;
   const char *menu = settings->arrays.menu_driver;
   // Enabling achievements and hardcore mode share one change handler; hardcore mode also names a
   // toggle command of its own. Badges are shown under xmb and nimbus alone.
   const setting_row achievements[] = {
      {.key = "cheevos_enable",
       .type = SETTING_BOOL,
       .target = &b->cheevos_enable,
       .change = setting_change_achievements},
      setting_row_bool("cheevos_test_unofficial", &b->cheevos_test_unofficial, true, true, ADV),
      setting_row_bool("cheevos_leaderboards_enable", &b->cheevos_leaderboards_enable, false),
      {.key = "cheevos_badges_enable",
       .type = SETTING_BOOL,
       .target = &b->cheevos_badges_enable,
       .shown = str_equal(menu, "xmb") || str_equal(menu, "nimbus")},
      setting_row_bool("cheevos_verbose_enable", &b->cheevos_verbose_enable, false),
      setting_row_bool("cheevos_auto_screenshot", &b->cheevos_auto_screenshot, false),
      {.key = "cheevos_hardcore_mode_enable",
       .type = SETTING_BOOL,
       .target = &b->cheevos_hardcore_mode_enable,
       .command = EVENT_CMD_HARDCORE_TOGGLE,
       .change = setting_change_achievements},
   };
   return SETTING_ROWS_APPEND(rows, achievements);
}

bool setting_rows_updater(const struct setting_rows *rows, unsigned)
{
   struct settings *settings = config_get_ptr();
   if (!settings)
      return true;
   struct settings::settings_paths *p = &settings->paths;
   // Both address rows ask the configuration code for their default text instead of repeating it
   // here, and allow typed input. Each size is taken from the array the row writes to.
   const setting_row updater[] = {
      {.key = "core_updater_buildbot_url",
       .type = SETTING_STRING,
       .target = p->core_updater_buildbot_url,
       .default_text = config_get_default_core_updater_url(),
       .size = sizeof(p->core_updater_buildbot_url),
       .flags = SETTING_FLAG_ALLOW_INPUT},
      {.key = "buildbot_assets_url",
       .type = SETTING_STRING,
       .target = p->core_updater_buildbot_assets_url,
       .default_text = config_get_default_assets_url(),
       .size = sizeof(p->core_updater_buildbot_assets_url),
       .flags = SETTING_FLAG_ALLOW_INPUT},
      setting_row_bool("core_updater_auto_extract_archive", &settings->bools.core_updater_auto_extract_archive, true),
   };
   return SETTING_ROWS_APPEND(rows, updater);
}

bool setting_rows_network(const struct setting_rows *rows, unsigned subgroup)
{
   struct settings *settings = config_get_ptr();
   if (!settings)
      return true;
   struct settings::settings_bools *b = &settings->bools;
   struct settings::settings_uints *u = &settings->uints;
   struct settings::settings_paths *p = &settings->paths;
   constexpr uint64_t INPUT = SETTING_FLAG_ALLOW_INPUT;
   // Subgroup 0 is netplay; any other number goes on to the command interface and the remote pads.
   if (subgroup == 0)
   {
      // The relay server has its own left and right handlers and starts at nyc. The check frames
      // row is signed and unclamped because its bounds run from -600 to 600, with 600 as the
      // default. Sharing modes count from 0, so a maximum of 4 gives five digital choices and 3
      // gives four analog ones.
      const setting_row netplay[] = {
         setting_row_bool("netplay_public_announce", &b->netplay_public_announce, true),
         setting_row_bool("netplay_use_mitm_server", &b->netplay_use_mitm_server, false),
         {.key = "netplay_mitm_server",
          .type = SETTING_STRING,
          .target = settings->arrays.netplay_mitm_server,
          .default_text = "nyc",
          .size = sizeof(settings->arrays.netplay_mitm_server),
          .print = print_nothing,
          .left = setting_left_relay_server,
          .right = setting_right_relay_server},
         {.key = "netplay_ip_address",
          .type = SETTING_STRING,
          .target = p->netplay_ip_address,
          .default_text = "",
          .size = sizeof(p->netplay_ip_address),
          .flags = INPUT | ADV},
         {.key = "netplay_tcp_udp_port",
          .type = SETTING_UINT,
          .target = &u->netplay_ip_port,
          .default_value = 55435,
          .flags = INPUT | ADV,
          .range = SETTING_ROW_RANGE,
          .max = 65535},
         {.key = "netplay_password",
          .type = SETTING_STRING,
          .target = p->netplay_password,
          .default_text = "",
          .size = sizeof(p->netplay_password),
          .secret = true},
         {.key = "netplay_spectate_password",
          .type = SETTING_STRING,
          .target = p->netplay_spectate_password,
          .default_text = "",
          .size = sizeof(p->netplay_spectate_password),
          .secret = true},
         setting_row_bool("netplay_start_as_spectator", &b->netplay_start_as_spectator, false),
         setting_row_bool("netplay_allow_slaves", &b->netplay_allow_slaves, true, true, ADV),
         setting_row_bool("netplay_require_slaves", &b->netplay_require_slaves, false, true, ADV),
         setting_row_bool("netplay_stateless_mode", &b->netplay_stateless_mode, false, true, ADV),
         {.key = "netplay_check_frames",
          .type = SETTING_INT,
          .target = &settings->ints.netplay_check_frames,
          .default_value = 600,
          .flags = ADV,
          .range = SETTING_ROW_UNCLAMPED,
          .min = -600,
          .max = 600},
         // Signed rows over unsigned members: their values stay within
         // 0..15, where both read alike.
         {.key = "netplay_input_latency_frames_min",
          .type = SETTING_INT,
          .target = &u->netplay_input_latency_frames_min,
          .range = SETTING_ROW_RANGE,
          .max = 15,
          .dropdown = true},
         {.key = "netplay_input_latency_frames_range",
          .type = SETTING_INT,
          .target = &u->netplay_input_latency_frames_range,
          .range = SETTING_ROW_RANGE,
          .max = 15,
          .dropdown = true},
         setting_row_bool("netplay_nat_traversal", &b->netplay_nat_traversal, true, true, ADV),
         {.key = "netplay_share_digital",
          .type = SETTING_UINT,
          .target = &u->netplay_share_digital,
          .range = SETTING_ROW_RANGE,
          .max = 4,
          .dropdown = true,
          .print = setting_print_share_digital},
         {.key = "netplay_share_analog",
          .type = SETTING_UINT,
          .target = &u->netplay_share_analog,
          .range = SETTING_ROW_RANGE,
          .max = 3,
          .dropdown = true,
          .print = setting_print_share_analog},
      };
      // The fixed rows go in first, so the device rows of the users follow them in the list.
      if (!SETTING_ROWS_APPEND(rows, netplay))
         return false;
      // The members are separate fields and not an array, so this table makes them reachable by
      // number. Its order is the user order. It lists sixteen entries: a larger SETTINGS_MAX_USERS
      // would leave null pointers at the end, and a smaller one would not compile.
      bool *devices[SETTINGS_MAX_USERS] = {
         &b->netplay_request_device_p1,  &b->netplay_request_device_p2,  &b->netplay_request_device_p3,
         &b->netplay_request_device_p4,  &b->netplay_request_device_p5,  &b->netplay_request_device_p6,
         &b->netplay_request_device_p7,  &b->netplay_request_device_p8,  &b->netplay_request_device_p9,
         &b->netplay_request_device_p10, &b->netplay_request_device_p11, &b->netplay_request_device_p12,
         &b->netplay_request_device_p13, &b->netplay_request_device_p14, &b->netplay_request_device_p15,
         &b->netplay_request_device_p16,
      };
      // Every user's, however many users there are.
      for (unsigned user = 1; user <= SETTINGS_MAX_USERS; user++)
      {
         // Users count from 1 and the table from 0, so user 1 takes devices[0] and the first
         // label, and user 16 takes devices[15] and the label 15 further on. The label numbers
         // must therefore be consecutive.
         if (!user_bool(rows, devices[user - 1], msg_label_en(MSG_NETPLAY_REQUEST_DEVICE_I),
                        msg_text_get(MSG_NETPLAY_REQUEST_DEVICE_I_NAME), user, MSG_NO, MSG_YES,
                        MSG_NETPLAY_REQUEST_DEVICE_FIRST + user - 1))
            return false;
      }
      return true;
   }

   // Each switch stands directly before its port, and the ports start at different defaults, 55355
   // and 55400.
   const setting_row commands[] = {
      setting_row_bool("network_cmd_enable", &b->network_cmd_enable, false, true, ADV),
      port("network_cmd_port", &u->network_cmd_port, 55355),
      setting_row_bool("network_remote_enable", &b->network_remote_enable, false, true, ADV),
      port("network_remote_base_port", &u->network_remote_base_port, 55400),
   };
   if (!SETTING_ROWS_APPEND(rows, commands))
      return false;
   // One remote pad a user the input serves now.
   char name_format[64];
   // The format is made in two stages: the doubled percent sign leaves a plain %d in name_format,
   // which user_bool then fills. A label of network_remote_enable gives
   // network_remote_enable_user_p3 for user 3. The suffix takes 9 characters and the terminator
   // one, so a label over 54 characters would lose part of it.
   snprintf(name_format, sizeof(name_format), "%s_user_p%%d", msg_label_en(msg_label_enum("network_remote_enable")));
   // The smaller of the two counts is used, so the index below stays under SETTINGS_MAX_USERS
   // whatever the configuration says; a count of 0 adds no pad rows. It is read once, so a later
   // change shows when the rows are built again.
   unsigned users = settings->input_max_users < (unsigned)SETTINGS_MAX_USERS ? settings->input_max_users
                                                                             : (unsigned)SETTINGS_MAX_USERS;
   for (unsigned user = 1; user <= users; user++)
   {
      // User 1 uses element 0 and the first label, as with the netplay devices, but the values
      // read off and on instead of no and yes.
      if (!user_bool(rows, &b->network_remote_user_enable[user - 1], name_format,
                     msg_text_get(MSG_NETWORK_USER_REMOTE_ENABLE_NAME), user, MSG_OFF, MSG_ON,
                     MSG_NETWORK_REMOTE_USER_FIRST + user - 1))
         return false;
   }
   // Comes last and is reached only when every remote pad row was added; its own result becomes
   // that of the whole group.
   return setting_rows_bool(rows, "stdin_commands", &b->stdin_cmd_enable, false, ADV);
}
