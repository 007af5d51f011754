#include "menu/cbs/menu_cbs_bind.h"

// Info opens the entry's help once its action exists; until then it does nothing.
static int action_info_default(unsigned, const char *, struct menu_entry_callbacks *)
{
   return 0;
}

int menu_bind_info(struct menu_entry_callbacks *cbs, unsigned)
{
   MENU_CBS_BIND(cbs, info, action_info_default, "action_info_default");
   return 0;
}
