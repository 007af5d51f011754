#include "menu/cbs/menu_cbs_bind.h"

// Entering a level builds its list once the level actions exist; until then it builds nothing.
static int deferred_push_default(struct displaylist_request *)
{
   return 0;
}

int menu_bind_deferred_push(struct menu_entry_callbacks *cbs, const char *, unsigned, uint32_t)
{
   MENU_CBS_BIND(cbs, deferred_push, deferred_push_default, "deferred_push_default");
   return 0;
}
