/*
 * Binds one shared down action to each row it is given; the action requests a navigation
 * increment.
 */
#include "menu/cbs/menu_cbs_bind.h"
#include "menu/cbs/menu_cbs_up.h"

static int action_bind_down_generic(unsigned, const char *, struct menu_entry_callbacks *)
{
   return menu_cbs_navigate(MENU_REQ_NAV_INCREMENT);
}

int menu_bind_down(struct menu_entry_callbacks *cbs)
{
   MENU_CBS_BIND(cbs, down, action_bind_down_generic, "action_bind_down_generic");
   return 0;
}
