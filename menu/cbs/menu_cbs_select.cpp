#include "menu/cbs/menu_cbs_bind.h"

// Select acts on the entry once its action exists; until then it does nothing.
static int action_select_default(const char *, const char *, unsigned, size_t)
{
   return 0;
}

int menu_bind_select(struct menu_entry_callbacks *cbs, const char *, unsigned)
{
   MENU_CBS_BIND(cbs, select, action_select_default, "action_select_default");
   return 0;
}
