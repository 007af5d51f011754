#include "menu/cbs/menu_cbs_bind.h"

// Down moves the selection once its action exists; until then it does nothing.
static int action_bind_down_generic(unsigned, const char *, struct menu_entry_callbacks *)
{
   return 0;
}

int menu_bind_down(struct menu_entry_callbacks *cbs)
{
   MENU_CBS_BIND(cbs, down, action_bind_down_generic, "action_bind_down_generic");
   return 0;
}
