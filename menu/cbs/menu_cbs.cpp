/*
 * Fills a menu row's callback record by running one binder per kind of event, then shows the same
 * row to the menu driver. The level the row belongs to is read from the top of the menu stack. The
 * hashes of the row's label and of that level's label are computed once here and handed to the
 * binders that choose by label.
 */
#include "menu/cbs/menu_cbs.h"

#include "kelora-common/lists/file_list.h"
#include "menu/cbs/menu_cbs_bind.h"
#include "menu/cbs/menu_cbs_scan.h"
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
   uint32_t menu_label_hash = msg_hash_djb2(menu_label);

   // The scan kind has no default: it stays empty where its binder binds
   // nothing. Left and right always step the setting at least.
   if (cbs)
   {
      menu_bind_ok_default(cbs);
      // A non-zero answer means the label bound nothing, and only then is the type tried. If that
      // binds nothing either, the default written just before stays in place.
      if (menu_bind_ok_by_label(cbs, label_hash) != 0)
         menu_bind_ok_by_type(cbs, label_hash, menu_label_hash, type);
      menu_bind_cancel(cbs, type);
      MENU_CBS_BIND(cbs, scan, NULL, "NULL");
      menu_bind_scan(cbs, type);
      menu_bind_start(cbs, type);
      menu_bind_select(cbs, label, type);
      menu_bind_info(cbs, type);
      menu_bind_content_list_switch(cbs);
      menu_bind_up(cbs);
      menu_bind_down(cbs);
      menu_bind_left(cbs, label, type, menu_label, label_hash);
      menu_bind_right(cbs, label, type, menu_label, label_hash);
      menu_bind_deferred_push(cbs, label, type, label_hash);
      menu_bind_refresh(cbs);
      menu_bind_title(cbs, label, type, label_hash);
      menu_bind_label(cbs, type);
      menu_bind_sublabel(cbs, type);
      menu_bind_get_value(cbs, label, type);
   }

   // Last, so that the driver's own binding wins.
   struct menu_bind_request request = {path, label, type, label_hash, idx, 0, cbs};
   menu_driver_control(MENU_REQ_BIND_INIT, &request);
}
