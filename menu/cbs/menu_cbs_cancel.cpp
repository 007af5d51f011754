#include "menu/cbs/menu_cbs_bind.h"

// Back leaves the level once its action exists; until then it does nothing.
static int action_cancel_pop_default(const char *, const char *, unsigned, size_t)
{
   return 0;
}

int menu_bind_cancel(struct menu_entry_callbacks *cbs, unsigned)
{
   MENU_CBS_BIND(cbs, cancel, action_cancel_pop_default, "action_cancel_pop_default");
   return 0;
}
