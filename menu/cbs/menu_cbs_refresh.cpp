/*
 * Turns the entry on top of the menu stack into a displaylist request and has the current level
 * built again from it; menu_bind_refresh makes this an entry's refresh action.
 */
#include "menu/cbs/menu_cbs_refresh.h"

#include "kelora-common/compat/posix_string.h"
#include "kelora-common/lists/file_list.h"
#include "menu/cbs/menu_cbs_bind.h"
#include "menu/menu_displaylist.h"
#include "menu/menu_entries.h"

int action_refresh_default(struct file_list *list, struct file_list *menu_list)
{
   const struct file_list *stack = menu_stack_list();
   if (!menu_list || !stack || !stack->size)
      return -1;
   const struct file_list_entry *top = &stack->entries[stack->size - 1];
   const struct menu_entry_callbacks *cbs = (const struct menu_entry_callbacks *)top->action_data;

   struct displaylist_request info = {};
   info.enum_idx = cbs ? cbs->enum_idx : 0;
   info.type = top->type;
   // The request holds its own copies of both texts, released below on every path, also when list
   // is null.
   info.path = top->path ? strdup(top->path) : NULL;
   info.label = top->label ? strdup(top->label) : NULL;
   info.list = list;
   info.menu_list = menu_list;

   int ret = -1;
   if (list)
   {
      // True means the label has a builder, and displaylist_finish then decides the result; the
      // deferred push is tried only on false.
      if (displaylist_push_by_label(&info, info.label))
         ret = displaylist_finish(&info) ? 0 : -1;
      else if (cbs && cbs->action_deferred_push)
         ret = cbs->action_deferred_push(&info) != 0 ? -1 : 0;
      else
         ret = 0;
   }
   displaylist_request_free_texts(&info);
   return ret;
}

int menu_bind_refresh(struct menu_entry_callbacks *cbs)
{
   MENU_CBS_BIND(cbs, refresh, action_refresh_default, "action_refresh_default");
   return 0;
}
