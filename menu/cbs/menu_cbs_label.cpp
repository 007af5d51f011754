#include "menu/cbs/menu_cbs_bind.h"

// The generic label leaves the row's own text.
static int action_bind_label_generic(struct file_list *, unsigned, unsigned, const char *, const char *, char *, size_t)
{
   return 0;
}

int menu_bind_label(struct menu_entry_callbacks *cbs, unsigned)
{
   MENU_CBS_BIND(cbs, label, action_bind_label_generic, "action_bind_label_generic");
   return 0;
}
