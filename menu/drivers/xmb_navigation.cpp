#include "menu/drivers/xmb.h"

#include "kelora-common/string/stdstring.h"
#include "menu/drivers/xmb_thumbnail.h"
#include "menu/menu_file_browser.h"

#include "kelora-common/lists/file_list.h"
#include "menu/menu_animation.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"

bool xmb_is_near_screen(const struct xmb_handle *xmb, float y, unsigned height)
{
   float top = y + xmb->screen_top;
   float margin = 10.0f * (float)xmb->icon_size;
   return top >= -margin && top <= (float)height + margin;
}

void xmb_tween(float *subject, float target, uintptr_t tag)
{
   struct menu_tween_request tween = {};
   tween.easing = EASING_OUT_QUAD;
   tween.tag = tag;
   tween.duration = 166.0f;
   tween.target_value = target;
   tween.subject = subject;
   menu_tween_push(&tween);
}

// The selected entry's pictures: content thumbnails where the category,
// depth or entry type has them, and always its save state's.
static void xmb_selection_thumbnails(struct xmb_handle *xmb, const struct file_list *list, size_t selection)
{
   bool right = xmb_thumbnail_is_on('R'), left = xmb_thumbnail_is_on('L');
   if ((right || left) && selection < list->size)
   {
      unsigned tab = xmb_category_tab(xmb, xmb->category_index);
      size_t depth = menu_stack_size();
      unsigned type = list->entries[selection].type;
      // Pictures, database files and database entries.
      bool pictures = type == 21 || type == 22 || type == 30 || type == 31;
      if ((tab > XMB_SYSTEM_TAB_SETTINGS && depth == 1) || (tab == XMB_SYSTEM_TAB_MAIN && depth == 4))
      {
         xmb_thumbnail_content_from_entry(xmb, selection);
         if (right)
            xmb_thumbnail_reload(xmb, (unsigned)selection, 'R');
         if (left)
            xmb_thumbnail_reload(xmb, (unsigned)selection, 'L');
      }
      else if ((pictures && tab <= XMB_SYSTEM_TAB_SETTINGS) || menu_file_browser_mode() != MENU_FILE_BROWSER_PLAIN)
      {
         if (pictures && tab <= XMB_SYSTEM_TAB_SETTINGS)
            xmb_thumbnail_content_from_entry(xmb, selection);
         else
            xmb_set_thumbnail_content(xmb, NULL, 0);
         xmb_thumbnail_reload(xmb, (unsigned)selection, right ? 'R' : 'L');
      }
   }
   xmb_update_state_thumbnail_path(xmb, (unsigned)selection);
   xmb_update_state_thumbnail_image(xmb);
}

void xmb_update_selection(struct xmb_handle *xmb, bool animate)
{
   struct file_list *list = menu_selection_list();
   if (!xmb || !list)
      return;
   size_t selection = menu_state_get_ptr()->selection;
   unsigned width = 0, height = 0;
   video_driver_get_size(&width, &height);
   uintptr_t tag = (uintptr_t)list;

   menu_tween_kill_tag(tag);
   size_t start = 0;
   menu_entries_control(ENTRIES_REQ_SET_START, &start);
   xmb_selection_thumbnails(xmb, list, selection);

   for (size_t i = 0; i < list->size; i++)
   {
      struct xmb_node *node = (struct xmb_node *)list->entries[i].user_data;
      if (!node)
         continue;
      bool active = i == selection;
      float y = xmb_entry_y(xmb, (int)i, (int)selection);
      float alpha = active ? xmb->entry_active_alpha : xmb->entry_passive_alpha;
      float zoom = active ? xmb->entry_active_zoom : xmb->entry_passive_zoom;
      // Rows far off screen are not seen moving; tweening them all would
      // cost a tween per row of a long list on every move.
      if (!animate || !xmb_is_near_screen(xmb, y, height))
      {
         node->alpha = node->label_alpha = alpha;
         node->zoom = zoom;
         node->y = y;
         continue;
      }
      xmb_tween(&node->alpha, alpha, tag);
      xmb_tween(&node->label_alpha, alpha, tag);
      xmb_tween(&node->zoom, zoom, tag);
      xmb_tween(&node->y, y, tag);
   }
}

void xmb_navigation_moved(void *data)
{
   xmb_update_selection((struct xmb_handle *)data, true);
}

void xmb_navigation_set(void *data, bool)
{
   xmb_navigation_moved(data);
}

// The letter jumps: the menu core has already moved the selection it hands
// over.
void xmb_navigation_letter(void *data, size_t *)
{
   xmb_navigation_moved(data);
}
