#include "menu/cbs/menu_cbs_bind.h"

// Switching lists rebuilds the new one once its action exists; until then it does nothing.
static int deferred_push_content_list(struct file_list *, struct file_list *, const char *, const char *, unsigned)
{
   return 0;
}

int menu_bind_content_list_switch(struct menu_entry_callbacks *cbs)
{
   MENU_CBS_BIND(cbs, content_list_switch, deferred_push_content_list, "deferred_push_content_list");
   return 0;
}
