#include "menu/drivers/xmb.h"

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

void xmb_navigation_clear(void *data, bool pending_push)
{
   if (!pending_push)
      xmb_navigation_moved(data);
}
