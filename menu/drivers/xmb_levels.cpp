#include "menu/drivers/xmb.h"

#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "config/configuration.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/lists/file_list.h"
#include "kelora-common/streams/file_stream.h"
#include "kelora-common/string/stdstring.h"
#include "menu/drivers/xmb_thumbnail.h"
#include "menu/menu_animation.h"
#include "menu/menu_display.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "path_asset_dirs.h"
#include "tasks/task_image.h"

static unsigned xmb_output_height(void)
{
   unsigned width = 0, height = 0;
   video_driver_get_size(&width, &height);
   return height;
}

static unsigned xmb_last_category(const struct xmb_handle *xmb)
{
   return xmb->last_system_tab + (xmb->category_list ? xmb->category_list->size : 0);
}

// The category's wallpaper from the title: one file name in the folder, so
// separators and drive colons become blanks and "." or ".." is refused.
static void xmb_dynamic_wallpaper(struct xmb_handle *xmb, const struct settings *settings)
{
   char name[sizeof(xmb->title)];
   strlcpy(name, xmb->title, sizeof(name));
   for (char *c = name; *c; c++)
      if (*c == '/' || *c == '\\' || *c == ':')
         *c = ' ';
   char path[PATH_MAX_LENGTH] = "";
   if (strcmp(name, ".") && strcmp(name, ".."))
   {
      path_join_noext(path, settings->paths.dynamic_wallpapers_directory, name);
      strlcat(path, ".png", sizeof(path));
   }
   if (!path[0] || !file_stream_exists(path))
      path_application_special_dir(path, sizeof(path), APPLICATION_SPECIAL_DIR_ASSETS_XMB_BG);
   if (str_equal(path, xmb->wallpaper_path) || !file_stream_exists(path))
      return;
   char *copy = strdup(path);
   if (!copy)
      return;
   task_push_image_load(path, menu_image_done_wallpaper);
   free(xmb->wallpaper_path);
   xmb->wallpaper_path = copy;
}

static void xmb_switch_in_entries(struct xmb_handle *xmb, struct file_list *list, int direction, size_t current)
{
   const struct settings *settings = config_get_ptr();
   if (settings->bools.menu_dynamic_wallpaper_enable)
      xmb_dynamic_wallpaper(xmb, settings);
   size_t first = 0, last = 0;
   xmb_visible_range(xmb, xmb_output_height(), list->size, current, &first, &last);
   for (size_t i = 0; i < list->size; i++)
   {
      struct xmb_node *node = (struct xmb_node *)list->entries[i].user_data;
      if (!node)
         continue;
      float alpha = i == current ? xmb->entry_active_alpha : xmb->entry_passive_alpha;
      if (i < first || i > last)
      {
         node->alpha = node->label_alpha = alpha;
         node->x = 0;
         continue;
      }
      node->alpha = node->label_alpha = 0;
      node->x = (float)direction * xmb->spacing_horizontal;
      xmb_tween(&node->alpha, alpha, (uintptr_t)list);
      xmb_tween(&node->label_alpha, alpha, (uintptr_t)list);
      xmb_tween(&node->x, 0, (uintptr_t)list);
   }
}

static void xmb_switch_category(struct xmb_handle *xmb)
{
   int direction = xmb->previous_category_index < xmb->category_index ? 1 : -1;
   xmb->active_category += (unsigned)direction;
   for (unsigned i = 0; i <= xmb_last_category(xmb); i++)
   {
      struct xmb_node *node = xmb_category_node(xmb, i);
      if (!node)
         continue;
      bool active = i == xmb->active_category;
      xmb_tween(&node->alpha, active ? xmb->category_active_alpha : xmb->category_passive_alpha, MENU_TWEEN_TAG_NONE);
      xmb_tween(&node->zoom, active ? xmb->category_active_zoom : xmb->category_passive_zoom, MENU_TWEEN_TAG_NONE);
   }
   xmb_tween(&xmb->categories_x, -((float)xmb->category_index * xmb->spacing_horizontal), MENU_TWEEN_TAG_NONE);

   struct file_list *previous = xmb->previous_list;
   size_t first = 0, last = 0;
   xmb_visible_range(xmb, xmb_output_height(), previous ? previous->size : 0, xmb->previous_selection, &first, &last);
   float away = -(float)direction * xmb->spacing_horizontal;
   for (size_t i = 0; previous && i < previous->size; i++)
   {
      struct xmb_node *node = (struct xmb_node *)previous->entries[i].user_data;
      if (!node)
         continue;
      if (i < first || i > last)
      {
         node->alpha = node->label_alpha = 0;
         node->x = away;
         continue;
      }
      xmb_tween(&node->alpha, 0, (uintptr_t)previous);
      xmb_tween(&node->label_alpha, 0, (uintptr_t)previous);
      xmb_tween(&node->x, away, (uintptr_t)previous);
   }
   if (config_get_ptr()->bools.menu_horizontal_animation)
      xmb_switch_in_entries(xmb, menu_selection_list(), direction, menu_state_get_ptr()->selection);
   xmb->previous_active_category = xmb->category_index;

   for (char position : {'R', 'L'})
      if (xmb_thumbnail_is_on(position))
      {
         xmb_thumbnail_content_from_entry(xmb, menu_state_get_ptr()->selection);
         xmb_thumbnail_reload(xmb, 0, position);
      }
}

static void xmb_open_level(struct xmb_handle *xmb)
{
   xmb->depth = (int)menu_stack_size();
   int direction = xmb->previous_depth < xmb->depth ? 1 : xmb->previous_depth > xmb->depth ? -1 : 0;
   unsigned height = xmb_output_height();
   for (unsigned i = 0; i <= xmb_last_category(xmb); i++)
   {
      struct xmb_node *node = xmb_category_node(xmb, i);
      if (!node)
         continue;
      float alpha = i == xmb->active_category ? xmb->category_active_alpha
                    : xmb->depth > 1          ? 0.0f
                                              : xmb->category_passive_alpha;
      xmb_tween(&node->alpha, alpha, MENU_TWEEN_TAG_NONE);
   }

   struct file_list *previous = xmb->previous_list;
   for (size_t i = 0; previous && i < previous->size; i++)
   {
      struct xmb_node *node = (struct xmb_node *)previous->entries[i].user_data;
      if (!node)
         continue;
      float alpha = i == xmb->previous_selection && direction != -1 ? xmb->entry_active_alpha : 0.0f;
      float x = (float)(-2 * direction * xmb->icon_size);
      if (!xmb_is_near_screen(xmb, node->y, height))
      {
         node->alpha = alpha;
         node->label_alpha = 0;
         node->x = x;
         continue;
      }
      xmb_tween(&node->alpha, alpha, (uintptr_t)previous);
      xmb_tween(&node->label_alpha, 0, (uintptr_t)previous);
      xmb_tween(&node->x, x, (uintptr_t)previous);
   }

   struct file_list *list = menu_selection_list();
   size_t selection = menu_state_get_ptr()->selection;
   for (size_t i = 0; list && i < list->size; i++)
   {
      struct xmb_node *node = (struct xmb_node *)list->entries[i].user_data;
      if (!node)
         continue;
      bool active = i == selection;
      if (direction == 1 || (direction == -1 && !active))
         node->alpha = 0;
      if (direction != 0)
         node->label_alpha = 0;
      node->x = (float)(2 * direction * xmb->icon_size);
      node->y = xmb_entry_y(xmb, (int)i, (int)selection);
      node->zoom = active ? xmb->category_active_zoom : xmb->category_passive_zoom;
      float alpha = active ? xmb->entry_active_alpha : xmb->entry_passive_alpha;
      if (!xmb_is_near_screen(xmb, node->y, height))
      {
         node->alpha = node->label_alpha = alpha;
         node->x = 0;
         continue;
      }
      xmb_tween(&node->alpha, alpha, (uintptr_t)list);
      xmb_tween(&node->label_alpha, alpha, (uintptr_t)list);
      xmb_tween(&node->x, 0, (uintptr_t)list);
   }
   xmb->previous_depth = xmb->depth;
   size_t start = 0;
   menu_entries_control(ENTRIES_REQ_SET_START, &start);

   if (xmb->depth == 1 || xmb->depth == 2)
   {
      bool deep = xmb->depth == 2;
      xmb_tween(&xmb->entries_x, deep ? (float)(-2 * xmb->icon_size) : 0.0f, MENU_TWEEN_TAG_NONE);
      xmb_tween(&xmb->arrow_alpha, deep ? 1.0f : 0.0f, MENU_TWEEN_TAG_NONE);
   }

   if (xmb_category_tab(xmb, xmb->category_index) <= XMB_SYSTEM_TAB_SETTINGS)
   {
      if (xmb->depth < 4)
         xmb_set_thumbnail_content(xmb, NULL, 0);
      xmb_thumbnail_reload(xmb, 0, 'R');
      xmb_thumbnail_reload(xmb, 0, 'L');
   }
}

int xmb_populate_entries(void *data, const char *, const char *, unsigned)
{
   struct xmb_handle *xmb = (struct xmb_handle *)data;
   if (!xmb)
      return -1;
   if (menu_driver_control(MENU_REQ_IS_PREVENT_POPULATE, NULL))
   {
      xmb_update_selection(xmb, false);
      menu_driver_control(MENU_REQ_UNSET_PREVENT_POPULATE, NULL);
      if (xmb_thumbnail_is_on('R'))
         xmb_thumbnail_reload(xmb, 0, 'R');
      xmb_update_state_thumbnail_image(xmb);
      if (xmb_thumbnail_is_on('L'))
         xmb_thumbnail_reload(xmb, 0, 'L');
      return 0;
   }
   if (xmb_category_tab(xmb, xmb->category_index) == XMB_SYSTEM_TAB_NONE)
   {
      const struct file_list_entry *row = (const struct file_list_entry *)xmb_list_get_entry(
         xmb, XMB_LIST_CATEGORIES, xmb->category_index - xmb->last_system_tab - 1);
      xmb->title[0] = '\0';
      if (row && row->path)
         path_copy_basename_noext(xmb->title, row->path, sizeof(xmb->title));
   }
   else
      menu_current_title(xmb->title, sizeof(xmb->title));
   if (xmb->category_index != xmb->previous_active_category)
      xmb_switch_category(xmb);
   else
      xmb_open_level(xmb);
   return 0;
}
