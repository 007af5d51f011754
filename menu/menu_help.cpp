/*
 * Keeps which help page is wanted and supplies its text. Setting a kind marks it pending and
 * clears the welcome timer; the dialog push turns a pending page into a DL_HELP list on the menu
 * stack, and the text call fills the caller's buffer for the current kind. The text call's result
 * tells whether the page is over: only the welcome and the extraction page end by themselves, and
 * both then set the kind to none. The pending flag stays set until the clear function is called.
 */
#include <stdio.h>
#include <string.h>

#include "config/configuration.h"
#include "input/input_binds.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/time/perf_counter.h"
#include "menu/menu_dialog.h"
#include "menu/menu_displaylist.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "network/cheevos/cheevos.h"
#include "messages/msg_hash.h"

enum
{
   MENU_HELP_WELCOME_USEC = 3000000
};

static struct
{
   bool pending;
   enum menu_help_kind kind;
   unsigned cheevo; // the achievement entry whose description is asked for
   struct
   {
      // Times in microseconds of the monotonic clock; end means something only while active is
      // set.
      int64_t now;
      int64_t remaining;
      int64_t end;
      bool active;
      bool expired;
   } welcome;
} menu_help;

void menu_help_set_pending(enum menu_help_kind kind)
{
   menu_help.pending = true;
   menu_help.kind = kind;
   // Without this a welcome asked for again would get only what was left of the earlier 3 seconds.
   menu_help.welcome = {};
}

void menu_help_set_cheevo(unsigned index)
{
   menu_help.cheevo = index;
}

bool menu_help_is_pending(void)
{
   return menu_help.pending;
}

enum menu_help_kind menu_help_kind_get(void)
{
   return menu_help.kind;
}

int menu_help_pending_clear(int x)
{
   menu_help.pending = false;
   return x;
}

// The welcome's 3 seconds run from the first time its text is asked for.
static bool menu_help_welcome_over(void)
{
   int64_t now = (int64_t)perf_monotonic_usec();
   if (!menu_help.welcome.active)
   {
      menu_help.welcome = {};
      menu_help.welcome.active = true;
      // First asked at 10,000,000, the end is 13,000,000 and 3,000,000 remain; a call at
      // 13,000,000 or later finds nothing remaining and reports the end.
      menu_help.welcome.end = now + MENU_HELP_WELCOME_USEC;
   }
   menu_help.welcome.now = now;
   menu_help.welcome.remaining = menu_help.welcome.end - now;
   if (menu_help.welcome.remaining > 0)
      return false;
   // This clears active too, so another call would start a new 3 seconds; menu_help_text avoids
   // that by setting the kind to none.
   menu_help.welcome = {};
   menu_help.welcome.expired = true;
   return true;
}

// The menu's actions with user 1's binds, each after the page's opening
// lines: "[action]: bind".
static void menu_help_controls(char *s, size_t len)
{
   static const struct
   {
      msg_enum action;
      unsigned bind;
   } lines[] = {
      {MSG_CONTROLS_SCROLL_UP, BIND_UP},
      {MSG_CONTROLS_SCROLL_DOWN, BIND_DOWN},
      {MSG_CONTROLS_CONFIRM, BIND_A},
      {MSG_CONTROLS_BACK, BIND_B},
      {MSG_CONTROLS_INFO, BIND_SELECT},
      {MSG_CONTROLS_START, BIND_START},
      {MSG_CONTROLS_TOGGLE_MENU, BIND_MENU_TOGGLE},
      {MSG_CONTROLS_QUIT, BIND_EXIT_EMULATOR},
      {MSG_CONTROLS_TOGGLE_KEYBOARD, BIND_X},
   };
   const struct settings *settings = config_get_ptr();
   unsigned pad = settings ? settings->uints.input_joypad_map[0] : 0;
   // Has to come first: it fills the buffer from the start, and the rows below are appended to it.
   msg_help_get(MSG_HELP_CONTROLS_PROLOG, s, len);
   for (const auto &line : lines)
   {
      char bind[64];
      // A pad number outside the autoconfiguration table leaves only the configured bind to show.
      const struct input_bind *auto_bind = pad < INPUT_MAX_USERS ? &input_autoconf_binds[pad][line.bind] : NULL;
      input_config_get_bind_string(bind, &input_config_binds[0][line.bind], auto_bind, sizeof(bind));
      char row[256];
      snprintf(row, sizeof(row), "[%s]: %-20s\n", msg_text_get(line.action), bind);
      // Stops at len with the text still terminated, so a small buffer loses the last rows.
      strlcat(s, row, len);
   }
}

bool menu_help_text(char *s, size_t len)
{
   if (!s || !len)
      return false;
   *s = '\0';
   switch (menu_help.kind)
   {
      case MENU_HELP_WELCOME:
         // Written before the timer is checked, so the call that ends the page still delivers its
         // text.
         msg_help_get(MSG_HELP_WELCOME, s, len);
         if (!menu_help_welcome_over())
            return false;
         menu_help.kind = MENU_HELP_NONE;
         return true;
      case MENU_HELP_EXTRACT:
      {
         msg_help_get(MSG_HELP_EXTRACTING_ASSETS, s, len);
         struct settings *settings = config_get_ptr();
         if (!settings || !settings->bundle_finished)
            return false;
         // Consumes the signal; left set, it would end the next extraction page on its first call.
         settings->bundle_finished = false;
         menu_help.kind = MENU_HELP_NONE;
         return true;
      }
      case MENU_HELP_CONTROLS:
         menu_help_controls(s, len);
         return false;
      case MENU_HELP_CHEEVOS:
      {
         struct cheevos_description_request request = {menu_help.cheevo, s, len};
         cheevos_get_description(&request);
         return false;
      }
      default:
         break;
   }
   // The pages of one catalogue help text each; an achievement's
   // description comes from the achievements client, and kinds 10 to 14
   // have no text.
   static const struct
   {
      enum menu_help_kind kind;
      msg_enum msg;
   } pages[] = {
      {MENU_HELP_LOAD_CONTENT, MSG_LOAD_CONTENT_LIST},
      {MENU_HELP_WHAT_IS_A_CORE, MSG_HELP_CORE_PAGE},
      {MENU_HELP_CHANGE_VIRTUAL_GAMEPAD, MSG_HELP_GAMEPAD_PAGE},
      {MENU_HELP_AUDIO_VIDEO_TROUBLESHOOTING, MSG_HELP_TROUBLESHOOTING_PAGE},
      {MENU_HELP_SCANNING_CONTENT, MSG_HELP_SCANNING_PAGE},
   };
   // A kind without a page here leaves the empty string written at the top.
   for (const auto &page : pages)
      if (page.kind == menu_help.kind)
         msg_help_get(page.msg, s, len);
   return false;
}

void menu_help_dialog_push(void)
{
   if (!menu_help.pending)
      return;
   struct displaylist_request info = {};
   info.enum_idx = MSG_HELP;
   // A heap copy, because the request's texts are freed below whether or not filling worked.
   info.label = strdup(msg_text_get(MSG_HELP));
   info.list = menu_stack_list();
   info.selection = (uint32_t)menu_state_get_ptr()->selection;
   if (displaylist_fill(DL_HELP, &info))
      displaylist_finish(&info);
   displaylist_request_free_texts(&info);
}
