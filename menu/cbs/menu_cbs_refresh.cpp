#include "menu/cbs/menu_cbs_bind.h"

// A refresh rebuilds the level once its action exists; until then it does nothing.
static int action_refresh_default(struct file_list *, struct file_list *)
{
   return 0;
}

int menu_bind_refresh(struct menu_entry_callbacks *cbs)
{
   MENU_CBS_BIND(cbs, refresh, action_refresh_default, "action_refresh_default");
   return 0;
}
