#include "menu/drivers/glui.h"

#include "kelora-common/lists/file_list.h"
#include "menu/cbs/menu_cbs.h"
#include "menu/menu_display.h"
#include "menu/menu_entries.h"
#include "menu/menu_shared.h"

// y lies in the tab bar at the bottom; kept signed, as a tab bar higher
// than the screen covers all of it.
static bool glui_in_tab_bar(const struct glui_handle *glui, unsigned y, unsigned height)
{
   return (int64_t)y > (int64_t)height - (int64_t)glui->tabs_height;
}

int glui_pointer_down(void *data, unsigned, unsigned y, unsigned ptr, struct menu_entry_callbacks *,
                      struct menu_entry_view *, enum menu_action_code)
{
   struct glui_handle *glui = (struct glui_handle *)data;
   struct file_list *list = menu_selection_list();
   if (!glui || !list)
      return 0;
   unsigned header = menu_display_get_header_height();
   unsigned width = 0, height = 0;
   video_driver_get_size(&width, &height);
   if (y < header || glui_in_tab_bar(glui, y, height) || ptr >= list->size)
      return 0;
   int row = glui_row_at(glui, (int)y);
   if (row >= 0)
      menu_state_get_ptr()->selection = (size_t)row;
   return 0;
}

int glui_pointer_up(void *data, unsigned x, unsigned y, unsigned ptr, struct menu_entry_callbacks *cbs,
                    struct menu_entry_view *entry, enum menu_action_code)
{
   struct glui_handle *glui = (struct glui_handle *)data;
   if (!glui)
      return 0;
   unsigned header = menu_display_get_header_height();
   unsigned width = 0, height = 0;
   video_driver_get_size(&width, &height);
   // The header works as a back button, at the top level too.
   if (y < header)
      return menu_shared_cancel(entry);
   if (glui_in_tab_bar(glui, y, height))
   {
      unsigned tab_width = width / 3;
      for (unsigned i = 0; i < 3; i++)
      {
         // The remainder pixels right of the third tab switch nothing.
         if (x < i * tab_width || x >= (i + 1) * tab_width)
            continue;
         glui->tab_selection = i;
         glui_preswitch_tabs(glui);
         if (cbs && cbs->action_content_list_switch)
            return cbs->action_content_list_switch(menu_selection_list(), menu_stack_list(), "", "", 0);
      }
      return 0;
   }
   struct file_list *list = menu_selection_list();
   if (!list || ptr >= list->size)
      return 0;
   // Only the row the press selected: a release over another does nothing.
   if (glui_row_at(glui, (int)y) == (int)ptr && cbs && cbs->action_select)
      return menu_entry_run_action(entry, ptr, MENU_ACT_SELECT);
   return 0;
}
