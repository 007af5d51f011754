/*
 * Owns the nodes that carry the position, zoom, alpha and icons of categories and list rows. A
 * category index runs through the system tabs first, whose nodes sit inside the handle, then
 * through category_list, whose nodes are heap blocks held in each row's user_data;
 * xmb_category_node hides the difference. xmb_reset_categories creates missing nodes and loads
 * their icons, then has xmb_reset_category_nodes set zoom and alpha. The list functions at the end
 * attach, free and look up rows for the menu. Freeing a node does not unload its textures, so
 * xmb_unload_category_icons has to run while the nodes still exist.
 */
#include "menu/drivers/xmb.h"

#include <stdlib.h>
#include <string.h>

#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/formats/image.h"
#include "kelora-common/log/log.h"
#include "kelora-common/streams/file_stream.h"
#include "kelora-common/string/stdstring.h"
#include "menu/menu_animation.h"
#include "menu/menu_entries.h"
#include "path_asset_dirs.h"

// Zeroed memory means a new node has no fullpath and no icons, so it can be freed at once. Returns
// NULL on failure, which callers must check.
struct xmb_node *xmb_node_new(void)
{
   struct xmb_node *node = (struct xmb_node *)calloc(1, sizeof(*node));
   if (!node)
      log_error("XMB node could not be allocated.\n");
   return node;
}

// For heap nodes only: those embedded in the handle, such as main_node, must not be passed here.
void xmb_node_free(struct xmb_node *node)
{
   if (!node)
      return;
   free(node->fullpath);
   free(node);
}

// Clears the pointers it frees, so freeing a row and later clearing its list does no harm.
// xmb_copy_rows has actiondata set because its copies own their callback blocks; xmb_list_free and
// xmb_list_clear leave that data in place.
static void xmb_free_row_node(struct file_list_entry *row, bool actiondata)
{
   xmb_node_free((struct xmb_node *)row->user_data);
   row->user_data = NULL;
   if (actiondata)
   {
      free(row->action_data);
      row->action_data = NULL;
   }
}

void xmb_free_list_nodes(struct file_list *list, bool actiondata)
{
   for (unsigned i = 0; list && i < list->size; i++)
      xmb_free_row_node(&list->entries[i], actiondata);
}

// last_system_tab is itself a valid index into system_tabs, hence the <=.
unsigned xmb_category_tab(const struct xmb_handle *xmb, unsigned i)
{
   return i <= xmb->last_system_tab ? xmb->system_tabs[i] : XMB_SYSTEM_TAB_NONE;
}

// The result is borrowed from the handle or the list, and is NULL for a category past the end or a
// row without a node.
struct xmb_node *xmb_category_node(struct xmb_handle *xmb, unsigned i)
{
   switch (xmb_category_tab(xmb, i))
   {
      case XMB_SYSTEM_TAB_MAIN:
         return &xmb->main_node;
      case XMB_SYSTEM_TAB_SETTINGS:
         return &xmb->settings_node;
      case XMB_SYSTEM_TAB_HISTORY:
         return &xmb->history_node;
      case XMB_SYSTEM_TAB_FAVORITES:
         return &xmb->favorites_node;
      case XMB_SYSTEM_TAB_MUSIC:
         return &xmb->music_node;
      case XMB_SYSTEM_TAB_IMAGES:
         return &xmb->images_node;
      case XMB_SYSTEM_TAB_NETPLAY:
         return &xmb->netplay_node;
      case XMB_SYSTEM_TAB_ADD:
         return &xmb->add_node;
      default:
         break;
   }
   // With last_system_tab at 3, category 4 is row 0. A tab the switch doesn't know makes the
   // subtraction wrap to a huge number, which the size test below rejects.
   unsigned row = i - xmb->last_system_tab - 1;
   if (!xmb->category_list || row >= xmb->category_list->size)
      return NULL;
   return (struct xmb_node *)xmb->category_list->entries[row].user_data;
}

// Expects category_list to exist and row to lie inside it. The old node is freed only once the new
// one is allocated, so a failure leaves the row as it was.
struct xmb_node *xmb_category_node_new(struct xmb_handle *xmb, unsigned row)
{
   struct xmb_node *node = xmb_node_new();
   if (!node)
      return NULL;
   // The reverse of the row calculation in xmb_category_node: row 0 after a last_system_tab of 3
   // is category 4.
   bool active = row + xmb->last_system_tab + 1 == xmb->active_category;
   node->alpha = active ? xmb->category_active_alpha : xmb->category_passive_alpha;
   node->zoom = active ? xmb->category_active_zoom : xmb->category_passive_zoom;
   xmb_node_free((struct xmb_node *)xmb->category_list->entries[row].user_data);
   xmb->category_list->entries[row].user_data = node;
   return node;
}

// folder/<system><suffix>, else folder/default<suffix>, into *texture.
static void xmb_load_category_icon(const char *folder, const char *system, const char *suffix, uintptr_t *texture)
{
   char path[PATH_MAX_LENGTH];
   path_join(path, folder, system, sizeof(path));
   strlcat(path, suffix, sizeof(path));
   if (!file_stream_exists(path))
   {
      path_join(path, folder, "default", sizeof(path));
      strlcat(path, suffix, sizeof(path));
   }
   struct texture_image image = {};
   image.supports_rgba = video_driver_supports_rgba();
   if (!image_texture_load(&image, path) || !image.pixels)
      return;
   // The old texture is dropped only after the new image has been decoded, so a file that fails to
   // load keeps the icon already shown.
   video_driver_texture_unload(texture);
   video_driver_texture_load(&image, 2, texture);
   free(image.pixels);
}

void xmb_reset_categories(struct xmb_handle *xmb)
{
   // Shifts the strip left until the chosen category stands at its origin: index 3 with a spacing
   // of 100 gives -300.
   xmb->categories_x = -((float)xmb->category_index * xmb->spacing_horizontal);
   xmb->entries_x = xmb->depth > 1 ? (float)(-2 * xmb->icon_size) : 0.0f;

   char folder[PATH_MAX_LENGTH] = "";
   path_application_special_dir(folder, sizeof(folder), APPLICATION_SPECIAL_DIR_ASSETS_XMB_ICONS);
   struct file_list *list = xmb->category_list;
   for (unsigned row = 0; list && row < list->size; row++)
   {
      struct xmb_node *node = (struct xmb_node *)list->entries[row].user_data;
      if (!node)
         node = xmb_category_node_new(xmb, row);
      const char *path = list->entries[row].path;
      // xmb_unload_category_icons uses the same test; the two must stay in step or loaded icons
      // would be left behind.
      if (!node || str_is_empty(path) || !strstr(path, ".lpl"))
         continue;
      char system[PATH_MAX_LENGTH];
      // A path ending in games.lpl becomes games, which leads to games.png and games-content.png.
      strlcpy(system, path_basename(path), sizeof(system));
      path_remove_extension(system);
      xmb_load_category_icon(folder, system, ".png", &node->icon);
      xmb_load_category_icon(folder, system, "-content.png", &node->content_icon);
   }
   // Runs last so that nodes created in the loop above get their zoom and alpha too.
   xmb_reset_category_nodes(xmb);
}

// Sets the values directly, without a tween. The loop includes last, since it is an index.
void xmb_reset_category_nodes(struct xmb_handle *xmb)
{
   unsigned last = xmb->last_system_tab + (xmb->category_list ? xmb->category_list->size : 0);
   for (unsigned i = 0; i <= last; i++)
   {
      struct xmb_node *node = xmb_category_node(xmb, i);
      if (!node)
         continue;
      node->zoom = xmb->category_passive_zoom;
      // Inside a submenu, with depth above 1, the inactive categories stay at 0 and only the
      // active one is visible.
      node->alpha = 0;
      if (i == xmb->active_category)
      {
         node->alpha = xmb->category_active_alpha;
         node->zoom = xmb->category_active_zoom;
      }
      else if (xmb->depth <= 1)
         node->alpha = xmb->category_passive_alpha;
   }
}

void xmb_unload_category_icons(struct xmb_handle *xmb)
{
   struct file_list *list = xmb->category_list;
   for (unsigned row = 0; list && row < list->size; row++)
   {
      struct xmb_node *node = (struct xmb_node *)list->entries[row].user_data;
      const char *path = list->entries[row].path;
      if (!node || str_is_empty(path) || !strstr(path, ".lpl"))
         continue;
      video_driver_texture_unload(&node->icon);
      video_driver_texture_unload(&node->content_icon);
   }
}

// The row must already be in the list; this gives it a node or reuses the one it has. If
// allocation fails the row stays without a node, and xmb_draw_entry skips such rows.
void xmb_list_insert(void *userdata, struct file_list *list, const char *, const char *fullpath, const char *,
                     size_t idx, unsigned)
{
   struct xmb_handle *xmb = (struct xmb_handle *)userdata;
   if (!xmb || !list || idx >= list->size)
      return;
   struct xmb_node *node = (struct xmb_node *)list->entries[idx].user_data;
   if (!node)
      node = xmb_node_new();
   if (!node)
      return;
   if (!str_is_empty(fullpath))
   {
      // A failed duplicate keeps the previous fullpath.
      char *copy = strdup(fullpath);
      if (copy)
      {
         free(node->fullpath);
         node->fullpath = copy;
      }
   }
   size_t selection = menu_state_get_ptr()->selection;
   bool active = idx == selection;
   node->alpha = node->label_alpha = active ? xmb->entry_active_alpha : xmb->entry_passive_alpha;
   node->zoom = active ? xmb->entry_active_zoom : xmb->entry_passive_zoom;
   // The position is relative to the selection, so the selection should be set before rows are
   // inserted.
   node->y = xmb_entry_y(xmb, (int)idx, (int)selection);
   node->x = 0;
   list->entries[idx].user_data = node;
}

void xmb_list_free(struct file_list *list, size_t idx, size_t)
{
   if (list && idx < list->size)
      xmb_free_row_node(&list->entries[idx], false);
}

// Tweens tagged with the list end first, so none is left working on a freed node.
void xmb_list_clear(struct file_list *list)
{
   if (!list)
      return;
   menu_tween_kill_tag((uintptr_t)list);
   xmb_free_list_nodes(list, false);
}

// Reports the chosen category, not the selected row of the entry list.
size_t xmb_list_get_selection(void *data)
{
   const struct xmb_handle *xmb = (const struct xmb_handle *)data;
   return xmb ? xmb->category_index : 0;
}

size_t xmb_list_get_size(void *data, unsigned type)
{
   const struct xmb_handle *xmb = (const struct xmb_handle *)data;
   switch (type)
   {
      case XMB_LIST_MENU_STACK:
         return menu_stack_size();
      case XMB_LIST_CATEGORIES:
         return xmb && xmb->category_list ? xmb->category_list->size : 0;
      // This is the index of the last tab, not the number of tabs: four tabs give 3.
      case XMB_LIST_SYSTEM_TABS:
         return xmb ? xmb->last_system_tab : 0;
      default:
         return 0;
   }
}

// Returns a pointer into the list's own array, which the caller must not free. System tabs have no
// list behind them and give NULL.
void *xmb_list_get_entry(void *data, unsigned type, unsigned i)
{
   const struct xmb_handle *xmb = (const struct xmb_handle *)data;
   struct file_list *list = NULL;
   if (type == XMB_LIST_MENU_STACK)
      list = menu_stack_list();
   else if (type == XMB_LIST_CATEGORIES && xmb)
      list = xmb->category_list;
   if (!list || i >= list->size)
      return NULL;
   return &list->entries[i];
}
