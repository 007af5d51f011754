#include "menu/menu_shared.h"

#include "configuration.h"
#include "kelora-common/lists/file_list.h"
#include "menu/cbs/menu_cbs.h"
#include "menu/menu_display.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"

// The levels that are a dialog (help, information, key binding) join
// here with the dialogs; every level is a plain list until then.
int menu_shared_iterate(struct menu_handle *menu, void *, enum menu_action_code action)
{
   if (!menu)
      return 0;
   struct menu_state *st = menu_state_get_ptr();
   if (action != MENU_ACT_NONE || menu_entries_control(ENTRIES_REQ_NEEDS_REFRESH, NULL) || menu_animation_running())
      menu->state |= MENU_STATE_REDRAW;

   size_t count = menu_selection_count();
   if (count && st->selection >= count)
      st->selection = count - 1;
   struct menu_entry_view entry = {};
   menu_entry_fill(&entry, st->selection, NULL, false);
   int ret = menu_entry_run_action(&entry, st->selection, action);
   menu_entry_release(&entry);
   if (ret)
      return -1;
   menu->state |= MENU_STATE_POINTER_PASS | MENU_STATE_RENDER;

   const struct file_list *list = menu_selection_list();
   struct menu_entry_callbacks *cbs = list && st->selection < list->size
                                         ? (struct menu_entry_callbacks *)list->entries[st->selection].action_data
                                         : NULL;
   entry = {};
   menu_entry_fill(&entry, st->selection, NULL, false);
   ret = menu_mouse_step(cbs, &entry, action);
   const struct settings *settings = config_get_ptr();
   if (settings && settings->bools.menu_pointer_enable)
      ret |= menu_touch_step(cbs, &entry, action);
   menu_entry_release(&entry);
   return ret ? -1 : 0;
}

bool menu_shared_lists_init(struct menu_handle *)
{
   // The main menu's rows come from the display-list builder (list 7),
   // which fills the selection list for this level once it is there.
   menu_list_add_entry(menu_stack_list(), NULL, msg_text_get(MSG_MAIN_MENU), MSG_MAIN_MENU, 0, 0, 0);
   return true;
}
