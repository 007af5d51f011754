/*
 * Keeps a snapshot of the menu level being left and steps the selection along the row of
 * categories. xmb_list_cache copies the range given by xmb_visible_range from the selection list
 * into previous_list, then, for a category change, moves category_index and relabels the top row
 * of the menu stack. Each copied row gets its own strings, node and callback block, so either list
 * can free its rows without touching the other's. The snapshot has to be taken before the new
 * level replaces the selection list.
 */
#include "menu/drivers/xmb.h"

#include <stdlib.h>
#include <string.h>

#include "config/configuration.h"
#include "kelora-common/lists/file_list.h"
#include "menu/cbs/menu_cbs.h"
#include "menu/menu_animation.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "messages/msg_hash.h"

// Rows beyond this would overflow the allocation's size.
#define XMB_COPY_ROWS_MAX (1u << 27)

// Walks outward from current, up and then down, and ends each walk at the first row off the
// output, which relies on row positions growing with the index. With current 4 and rows 2 to 7 on
// screen it gives 2 and 7. An empty list gives 0 and 0, the same as a list of one row, so callers
// must check the size themselves.
void xmb_visible_range(const struct xmb_handle *xmb, unsigned height, size_t size, size_t current, size_t *first,
                       size_t *last)
{
   *first = 0;
   *last = size ? size - 1 : 0;
   // The test comes before the decrement, so the unsigned index stops after row 0, and a current
   // of 0 skips the loop.
   for (size_t j = current; j-- > 0;)
   {
      // Adding the icon size tests the row's bottom edge, so a row that is partly above the top
      // still counts.
      if (xmb_entry_y(xmb, (int)j, (int)current) + xmb->screen_top + (float)xmb->icon_size < 0)
         break;
      *first = j;
   }
   for (size_t j = current + 1; j < size; j++)
   {
      if (xmb_entry_y(xmb, (int)j, (int)current) + xmb->screen_top > (float)height)
         break;
      *last = j;
   }
}

static char *xmb_copy_text(const char *text)
{
   return text && *text ? strdup(text) : NULL;
}

// The struct assignment also copies the fullpath pointer, which must be replaced at once or both
// nodes would free the same string. Texture handles are copied as plain values, so both nodes name
// the same textures.
static struct xmb_node *xmb_copy_node(const struct xmb_node *node)
{
   if (!node)
      return NULL;
   struct xmb_node *copy = xmb_node_new();
   if (!copy)
      return NULL;
   *copy = *node;
   copy->fullpath = xmb_copy_text(node->fullpath);
   return copy;
}

// A flat copy of the block: pointers inside it, if there are any, are shared with the source.
static void *xmb_copy_callbacks(const void *cbs)
{
   if (!cbs)
      return NULL;
   void *copy = malloc(sizeof(struct menu_entry_callbacks));
   if (copy)
      memcpy(copy, cbs, sizeof(struct menu_entry_callbacks));
   return copy;
}

// Replaces the contents of dest with rows first to last of source, both included. Tweens tagged
// with dest are killed before its nodes are freed, and the nodes are freed before the list is
// emptied, because xmb_free_list_nodes goes by the list's size.
void xmb_copy_rows(const struct file_list *source, struct file_list *dest, size_t first, size_t last)
{
   menu_tween_kill_tag((uintptr_t)dest);
   xmb_free_list_nodes(dest, true);
   file_list_empty(dest);
   // Rows 2 to 7 give 6. An inverted range, or one past the end of source, gives 0, and so does an
   // empty source.
   size_t count = last >= first && last < source->size ? last - first + 1 : 0;
   if (dest->capacity < count && count < XMB_COPY_ROWS_MAX)
   {
      struct file_list_entry *rows =
         (struct file_list_entry *)realloc(dest->entries, count * sizeof(struct file_list_entry));
      if (rows)
      {
         // realloc leaves the added tail undefined; growing from 4 to 6 entries clears the last
         // two.
         memset(rows + dest->capacity, 0, (count - dest->capacity) * sizeof(struct file_list_entry));
         dest->entries = rows;
         dest->capacity = (unsigned)count;
      }
   }
   // A list that could not grow takes the rows that fit.
   if (count > dest->capacity)
      count = dest->capacity;
   for (size_t i = 0; i < count; i++)
   {
      const struct file_list_entry *from = &source->entries[first + i];
      struct file_list_entry *to = &dest->entries[i];
      *to = *from;
      // The plain copy above left these pointers aimed at memory the source owns, so each is
      // replaced by a duplicate.
      to->path = xmb_copy_text(from->path);
      to->label = xmb_copy_text(from->label);
      to->alt_label = xmb_copy_text(from->alt_label);
      to->user_data = xmb_copy_node((const struct xmb_node *)from->user_data);
      to->action_data = xmb_copy_callbacks(from->action_data);
   }
   dest->size = (unsigned)count;
}

// The label and entry type the menu stack's top row takes for category i.
static void xmb_category_label(const struct xmb_handle *xmb, unsigned i, msg_enum *label, unsigned *type)
{
   // Categories past the system tabs come back as XMB_SYSTEM_TAB_NONE and take the default case,
   // so they all share one label and type.
   switch (xmb_category_tab(xmb, i))
   {
      case XMB_SYSTEM_TAB_MAIN:
         *label = MSG_MAIN_MENU, *type = 102;
         break;
      case XMB_SYSTEM_TAB_SETTINGS:
         *label = MSG_SETTINGS_TAB, *type = 103;
         break;
      case XMB_SYSTEM_TAB_HISTORY:
         *label = MSG_HISTORY_TAB, *type = 104;
         break;
      case XMB_SYSTEM_TAB_FAVORITES:
         *label = MSG_FAVORITES_TAB, *type = 105;
         break;
      case XMB_SYSTEM_TAB_MUSIC:
         *label = MSG_MUSIC_TAB, *type = 106;
         break;
      case XMB_SYSTEM_TAB_IMAGES:
         *label = MSG_IMAGES_TAB, *type = 108;
         break;
      case XMB_SYSTEM_TAB_NETPLAY:
         *label = MSG_NETPLAY_TAB, *type = 109;
         break;
      case XMB_SYSTEM_TAB_ADD:
         *label = MSG_ADD_TAB, *type = 110;
         break;
      default:
         *label = MSG_HORIZONTAL_MENU, *type = 144;
         break;
   }
}

void xmb_list_cache(void *data, unsigned kind, unsigned action)
{
   struct xmb_handle *xmb = (struct xmb_handle *)data;
   struct file_list *list = menu_selection_list();
   const struct settings *settings = config_get_ptr();
   if (!xmb || !list)
      return;
   if (settings && settings->bools.menu_horizontal_animation && xmb->previous_list)
   {
      size_t selection = menu_state_get_ptr()->selection;
      size_t last_row = list->size ? list->size - 1 : 0;
      // Clamps a stale selection: 12 in a list of 10 rows becomes 9, and an empty list gives 0.
      xmb->previous_selection = (unsigned)(selection < last_row ? selection : last_row);
      unsigned width = 0, height = 0;
      video_driver_get_size(&width, &height);
      size_t first = 0, last = 0;
      xmb_visible_range(xmb, height, list->size, xmb->previous_selection, &first, &last);
      xmb_copy_rows(list, xmb->previous_list, first, last);
      // Makes the selection an index into the copy: row 4 with a first row of 2 becomes row 2.
      xmb->previous_selection -= (unsigned)first;
   }
   else
      xmb->previous_selection = 0;

   if (kind != XMB_LIST_CATEGORIES)
      return;
   xmb->previous_category_index = xmb->category_index;
   // n is the last valid index, not a count: a last_system_tab of 3 with 5 listed categories gives
   // 8.
   unsigned n = xmb->last_system_tab + (xmb->category_list ? xmb->category_list->size : 0);
   // A single category has nowhere to go; wrapping would set the active
   // category to -1.
   if (n == 0)
      return;
   // Left from 0 wraps to n with active_category at n - 1, and right from n wraps to 0 with
   // active_category at 1. A plain step leaves active_category alone. An action other than left
   // moves right.
   if (action == MENU_ACT_LEFT)
   {
      if (xmb->category_index == 0)
      {
         xmb->category_index = n;
         xmb->active_category = n - 1;
      }
      else
         xmb->category_index--;
   }
   else if (xmb->category_index == n)
   {
      xmb->category_index = 0;
      xmb->active_category = 1;
   }
   else
      xmb->category_index++;

   struct file_list *stack = menu_stack_list();
   if (!stack || !stack->size)
      return;
   msg_enum label;
   unsigned type;
   xmb_category_label(xmb, xmb->category_index, &label, &type);
   struct file_list_entry *top = &stack->entries[stack->size - 1];
   // Duplicated before the old label is freed, so a failed allocation keeps the old text; the type
   // changes either way.
   char *copy = strdup(msg_text_get(label));
   if (copy)
   {
      free(top->label);
      top->label = copy;
   }
   top->type = type;
}
