#include "menu/cbs/menu_cbs_bind.h"

// Up moves the selection once its action exists; until then it does nothing.
static int action_bind_up_generic(unsigned, const char *, struct menu_entry_callbacks *)
{
   return 0;
}

int menu_bind_up(struct menu_entry_callbacks *cbs)
{
   MENU_CBS_BIND(cbs, up, action_bind_up_generic, "action_bind_up_generic");
   return 0;
}
