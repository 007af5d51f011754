#include "menu/cbs/menu_cbs_bind.h"

// Start resets the entry once its action exists; until then it does nothing.
static int action_start_lookup_setting(unsigned, const char *, struct menu_entry_callbacks *)
{
   return 0;
}

int menu_bind_start(struct menu_entry_callbacks *cbs, unsigned)
{
   MENU_CBS_BIND(cbs, start, action_start_lookup_setting, "action_start_lookup_setting");
   return 0;
}
