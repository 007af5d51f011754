#include "command.h"
#include "menu/cbs/menu_cbs_ok.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"

// The ok actions that run one command, some of them then leaving the menu.

int menu_ok_command(enum event_command command)
{
   menu_ok_play_sound();
   return command_event(command, NULL) ? 0 : -1;
}

// A command, then back to the content when it worked.
static int ok_command_then_resume(enum event_command command)
{
   if (menu_ok_command(command) == -1)
      return -1;
   return menu_ok_command(EVENT_CMD_RESUME);
}

#define OK_COMMAND_DEFINE(name, command, resume)                                  \
   int name(const char *, const char *, unsigned, size_t, size_t)                 \
   {                                                                              \
      return resume ? ok_command_then_resume(command) : menu_ok_command(command); \
   }
MENU_OK_COMMANDS(OK_COMMAND_DEFINE)
#undef OK_COMMAND_DEFINE

// The content's levels go with it: the menu goes back to the main menu,
// rebuilt without them, at its first row.
int action_ok_close_content(const char *, const char *, unsigned, size_t, size_t)
{
   menu_state_get_ptr()->selection = 0;
   int ret = menu_ok_command(EVENT_CMD_CLOSE_CONTENT);
   if (ret == 0)
      menu_stack_pop_to("main_menu", 0);
   menu_state_get_ptr()->selection = 0;
   return ret;
}
