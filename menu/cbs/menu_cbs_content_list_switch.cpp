#include "menu/cbs/menu_cbs_bind.h"
#include "menu/cbs/menu_cbs_refresh.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"

// Another list was switched to: it is rebuilt and shown from its top. The
// menu stack the driver passes is not needed; the rebuild reads the stack
// itself.
static int deferred_push_content_list(struct file_list *list, struct file_list *, const char *, const char *, unsigned)
{
   menu_state_get_ptr()->selection = 0;
   return action_refresh_default(list, menu_selection_list());
}

int menu_bind_content_list_switch(struct menu_entry_callbacks *cbs)
{
   MENU_CBS_BIND(cbs, content_list_switch, deferred_push_content_list, "deferred_push_content_list");
   return 0;
}
