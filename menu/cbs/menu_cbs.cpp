#include "menu/cbs/menu_cbs.h"

#include "kelora-common/lists/file_list.h"
#include "kelora-common/string/stdstring.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"

void menu_entry_bind_callbacks(struct menu_entry_callbacks *cbs, const char *path, const char *label, unsigned type,
                               size_t idx)
{
   struct file_list *stack = menu_stack_list();
   const char *menu_label = stack && stack->size ? stack->entries[stack->size - 1].label : NULL;
   if (!label || !menu_label)
      return;
   uint32_t label_hash = msg_hash_djb2(label);

   // The kinds' binders (ok, cancel, scan, start, select, info, the list
   // switch, up, down, left, right, deferred push, refresh, get value,
   // title, label and sublabel, in that order) join here as they come; a
   // kind without one stays empty and its action answers 0.

   struct menu_bind_request request = {path, label, type, label_hash, idx, 0, cbs};
   menu_driver_control(MENU_REQ_BIND_INIT, &request);
}
