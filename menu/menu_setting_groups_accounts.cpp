/*
 * Appends the records for the user's name, page and language, the entries leading to the accounts,
 * and the sign-in texts and stream keys of each service. Each function builds a small local table
 * of rows whose targets are the live settings buffers, then hands it to SETTING_ROWS_APPEND, so an
 * edit in the menu writes straight into the settings. The sub-group number is ignored throughout,
 * since each group here has a single set of rows.
 */
#include "menu/menu_setting_groups.h"

#include "config/configuration.h"
#include "menu/menu_setting.h"
#include "menu/menu_setting_handlers.h"
#include "menu/menu_setting_print.h"
#include "menu/menu_setting_rows.h"

// The user, and the accounts of the services the program signs in to or
// streams to. Their passwords and keys are secrets.

bool setting_rows_user(const struct setting_rows *rows, unsigned)
{
   struct settings *settings = config_get_ptr();
   // No settings means no buffers to edit, yet the result is true: false would count as a failed
   // append, on which setting_list_new frees the whole list.
   if (!settings)
      return true;
   struct settings::settings_paths *p = &settings->paths;
   if (!setting_rows_action(rows, msg_label_enum("accounts_list")))
      return false;
   // Members a row leaves out take the defaults of setting_row. Each size is the sizeof of the
   // array member itself, which bounds the text typed into it. Languages count from 0, so the
   // highest choice is the count less one.
   const setting_row user[] = {
      {.key = "netplay_nickname",
       .type = SETTING_STRING,
       .target = p->netplay_nickname,
       .default_text = "",
       .size = sizeof(p->netplay_nickname),
       .flags = SETTING_FLAG_ALLOW_INPUT},
      {.key = "browse_url",
       .type = SETTING_STRING,
       .target = p->browse_url,
       .default_text = "",
       .size = sizeof(p->browse_url),
       .flags = SETTING_FLAG_ALLOW_INPUT},
      // The language is the catalogue's, which the cores are told too.
      {.key = "user_language",
       .type = SETTING_UINT,
       .target = msg_language_ptr(),
       .range = SETTING_ROW_RANGE,
       .max = MSG_LANGUAGE_COUNT - 1,
       .dropdown = true,
       .print = setting_print_language},
   };
   return SETTING_ROWS_APPEND(rows, user);
}

bool setting_rows_accounts(const struct setting_rows *rows, unsigned)
{
   // The entries appear in this order, and the first failed append stops the rest.
   return setting_rows_action(rows, msg_label_enum("kelo_achievements")) &&
          setting_rows_action(rows, msg_label_enum("youtube")) && setting_rows_action(rows, msg_label_enum("twitch"));
}

bool setting_rows_achievements_account(const struct setting_rows *rows, unsigned)
{
   struct settings *settings = config_get_ptr();
   if (!settings)
      return true;
   struct settings::settings_arrays *a = &settings->arrays;
   // The password row is marked secret, while the user name stays readable and opens the line
   // input through its flag.
   const setting_row account[] = {
      {.key = "cheevos_username",
       .type = SETTING_STRING,
       .target = a->cheevos_username,
       .default_text = "",
       .size = sizeof(a->cheevos_username),
       .flags = SETTING_FLAG_ALLOW_INPUT},
      {.key = "cheevos_password",
       .type = SETTING_STRING,
       .target = a->cheevos_password,
       .default_text = "",
       .size = sizeof(a->cheevos_password),
       .secret = true},
   };
   return SETTING_ROWS_APPEND(rows, account);
}

// A stream key: the streaming address follows it.
static setting_row stream_key(const char *key, char *target, size_t size)
{
   // The row keeps the pointers it is given, so target has to be the settings' own buffer. The
   // size comes from the caller because here target is a plain pointer, and its sizeof would be
   // that of a pointer.
   return {.key = key,
           .type = SETTING_STRING,
           .target = target,
           .default_text = "",
           .size = size,
           .change = setting_change_streaming,
           .secret = true};
}

bool setting_rows_youtube(const struct setting_rows *rows, unsigned)
{
   struct settings *settings = config_get_ptr();
   if (!settings)
      return true;
   // A table of one row, as the append macro is given an array.
   const setting_row key[] = {stream_key("youtube_stream_key", settings->arrays.youtube_stream_key,
                                         sizeof(settings->arrays.youtube_stream_key))};
   return SETTING_ROWS_APPEND(rows, key);
}

bool setting_rows_twitch(const struct setting_rows *rows, unsigned)
{
   struct settings *settings = config_get_ptr();
   if (!settings)
      return true;
   const setting_row key[] = {
      stream_key("twitch_stream_key", settings->arrays.twitch_stream_key, sizeof(settings->arrays.twitch_stream_key))};
   return SETTING_ROWS_APPEND(rows, key);
}
