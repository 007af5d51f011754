#include "menu/drivers/xmb_thumbnail.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "config/configuration.h"
#include "content/playlist.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/lists/file_list.h"
#include "kelora-common/streams/file_stream.h"
#include "kelora-common/string/stdstring.h"
#include "menu/drivers/xmb.h"
#include "menu/drivers/xmb_draw.h"
#include "menu/menu_display.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "menu/menu_file_browser.h"
#include "menu/menu_thumbnail.h"
#include "messages/msg_hash.h"
#include "run/paths.h"
#include "tasks/task_image.h"

const char *xmb_thumbnail_ident(char position)
{
   const struct settings *settings = config_get_ptr();
   const char *folder = NULL;
   if (settings && position == 'R')
      folder = menu_thumbnail_folder(settings->uints.menu_thumbnails);
   else if (settings && position == 'L')
      folder = menu_thumbnail_folder(settings->uints.menu_left_thumbnails);
   return folder ? folder : msg_text_get(MSG_OFF);
}

bool xmb_thumbnail_is_on(char position)
{
   return !str_equal(xmb_thumbnail_ident(position), msg_text_get(MSG_OFF));
}

static void xmb_replace(char **owned, const char *text)
{
   free(*owned);
   *owned = text ? strdup(text) : NULL;
}

void xmb_set_thumbnail_system(void *data, char *s, size_t len)
{
   struct xmb_handle *xmb = (struct xmb_handle *)data;
   if (!xmb || !s)
      return;
   // Every MAME set shares the one folder of pictures.
   if (strncmp(s, "MAME", 4) == 0)
      strlcpy(s, "MAME", len);
   xmb_replace(&xmb->thumbnail_system, s);
}

void xmb_set_thumbnail_content(void *data, const char *s, size_t)
{
   struct xmb_handle *xmb = (struct xmb_handle *)data;
   if (xmb)
      xmb_replace(&xmb->thumbnail_content, s);
}

// A picture entry of the image viewer is shown as content itself.
static bool xmb_is_image_viewer_entry(unsigned i)
{
   const struct playlist *playlist = menu_state_get_ptr()->playlist;
   return playlist && i < playlist->size && str_equal(playlist->entries[i].core_name, "imageviewer");
}

// thumbnails_directory/<system>/<kind>/<content>.png, the system one path
// component (the data it comes from may be downloaded); false when the
// system name is refused.
static bool xmb_thumbnail_form(const struct xmb_handle *xmb, char position, char *path, size_t size)
{
   strlcpy(path, config_get_ptr()->paths.thumbnails_directory, size);
   if (!str_is_empty(xmb->thumbnail_system))
   {
      char system[PATH_MAX_LENGTH];
      if (!menu_thumbnail_system_component(xmb->thumbnail_system, system, sizeof(system)))
         return false;
      path_append_slash(path, size);
      strlcat(path, system, size);
   }
   if (path[0])
      path_join(path, path, xmb_thumbnail_ident(position), size);
   if (!str_is_empty(xmb->thumbnail_content))
   {
      char name[PATH_MAX_LENGTH];
      menu_thumbnail_file_name(xmb->thumbnail_content, name, sizeof(name));
      path_join(path, path, name, size);
   }
   if (path[0])
      strlcat(path, ".png", size);
   return true;
}

int xmb_update_thumbnail_path(void *data, unsigned i, char position)
{
   struct xmb_handle *xmb = (struct xmb_handle *)data;
   const struct settings *settings = config_get_ptr();
   if (!xmb || !settings || str_is_empty(settings->paths.thumbnails_directory))
      return 0;
   uintptr_t *texture = position == 'R' ? &xmb->thumbnail_texture : &xmb->left_thumbnail_texture;
   char **stored = position == 'R' ? &xmb->thumbnail_path : &xmb->left_thumbnail_path;
   if (menu_file_browser_mode() != MENU_FILE_BROWSER_PLAIN)
   {
      video_driver_texture_unload(&xmb->thumbnail_texture);
      return 0;
   }
   if (xmb_is_image_viewer_entry(i))
   {
      if (position == 'L' && xmb_thumbnail_is_on('R'))
         video_driver_texture_unload(&xmb->left_thumbnail_texture);
      return 0;
   }
   char path[PATH_MAX_LENGTH] = "";
   if (!xmb_thumbnail_form(xmb, position, path, sizeof(path)))
   {
      // No picture of a folder outside the thumbnails, nor a stale one.
      free(*stored);
      *stored = NULL;
      video_driver_texture_unload(texture);
      return 0;
   }
   xmb_replace(stored, path);
   return 0;
}

static struct xmb_handle *xmb_current(void)
{
   const struct menu_state *st = menu_state_get_ptr();
   return st->driver == &menu_driver_xmb ? (struct xmb_handle *)st->userdata : NULL;
}

// A file that does not decode brings no picture: the one shown, of another
// entry, goes as for a missing file.
static void xmb_drop_unless(const void *picture, uintptr_t *texture)
{
   if (!picture)
      video_driver_texture_unload(texture);
}

static void xmb_thumbnail_done(struct task_record *task, void *task_data, void *user_data, const char *error)
{
   if (struct xmb_handle *xmb = xmb_current())
      xmb_drop_unless(task_data, &xmb->thumbnail_texture);
   menu_image_done_thumbnail(task, task_data, user_data, error);
}

static void xmb_left_thumbnail_done(struct task_record *task, void *task_data, void *user_data, const char *error)
{
   if (struct xmb_handle *xmb = xmb_current())
      xmb_drop_unless(task_data, &xmb->left_thumbnail_texture);
   menu_image_done_left_thumbnail(task, task_data, user_data, error);
}

static void xmb_state_thumbnail_done(struct task_record *task, void *task_data, void *user_data, const char *error)
{
   if (struct xmb_handle *xmb = xmb_current())
      xmb_drop_unless(task_data, &xmb->state_thumbnail_texture);
   menu_image_done_savestate_thumbnail(task, task_data, user_data, error);
}

static void xmb_thumbnail_start(char **path, uintptr_t *texture, task_callback_t done)
{
   if (str_is_empty(*path))
      return;
   if (file_stream_exists(*path))
      task_push_image_load(*path, done);
   else
      video_driver_texture_unload(texture);
   free(*path);
   *path = NULL;
}

void xmb_update_thumbnail_image(void *data)
{
   struct xmb_handle *xmb = (struct xmb_handle *)data;
   if (!xmb)
      return;
   xmb_thumbnail_start(&xmb->thumbnail_path, &xmb->thumbnail_texture, xmb_thumbnail_done);
   xmb_thumbnail_start(&xmb->left_thumbnail_path, &xmb->left_thumbnail_texture, xmb_left_thumbnail_done);
}

void xmb_update_state_thumbnail_path(void *data, unsigned i)
{
   struct xmb_handle *xmb = (struct xmb_handle *)data;
   const struct settings *settings = config_get_ptr();
   if (!xmb || !settings)
      return;
   free(xmb->state_thumbnail_path);
   xmb->state_thumbnail_path = NULL;
   const struct file_list *list = menu_selection_list();
   const char *label = list && i < list->size ? list->entries[i].label : NULL;
   if (str_is_empty(label) || !settings->bools.savestate_thumbnail_enable ||
       !(str_equal(label, "state_slot") || str_equal(label, "loadstate") || str_equal(label, "savestate")))
      return;
   // Without content there is no state, and no picture of one.
   const char *base = runloop_global_ptr()->name.savestate;
   if (!base[0])
      return;
   char path[8204];
   int slot = settings->ints.state_slot;
   if (slot > 0)
      snprintf(path, sizeof(path), "%s%d.png", base, slot);
   else if (slot == 0)
      snprintf(path, sizeof(path), "%s.png", base);
   else
      snprintf(path, sizeof(path), "%s.auto.png", base);
   if (file_stream_exists(path))
      xmb->state_thumbnail_path = strdup(path);
}

void xmb_update_state_thumbnail_image(void *data)
{
   struct xmb_handle *xmb = (struct xmb_handle *)data;
   if (!xmb)
      return;
   if (!str_is_empty(xmb->state_thumbnail_path) && file_stream_exists(xmb->state_thumbnail_path))
      task_push_image_load(xmb->state_thumbnail_path, xmb_state_thumbnail_done);
   else
      video_driver_texture_unload(&xmb->state_thumbnail_texture);
}

void xmb_thumbnail_reload(struct xmb_handle *xmb, unsigned i, char position)
{
   xmb_update_thumbnail_path(xmb, i, position);
   xmb_update_thumbnail_image(xmb);
}

void xmb_thumbnail_content_from_entry(struct xmb_handle *xmb, size_t i)
{
   struct menu_entry_view entry = {};
   menu_entry_fill(&entry, i, NULL, false);
   if (!str_is_empty(entry.path))
      xmb_replace(&xmb->thumbnail_content, entry.path);
   menu_entry_release(&entry);
}

// Shrinks w x h to fit a width limit.
static void xmb_fit_width(float *w, float *h, float limit)
{
   if (*w > limit)
   {
      *h *= limit / *w;
      *w = limit;
   }
}

static void xmb_scale(float *w, float *h, float factor)
{
   *w *= factor;
   *h *= factor;
}

unsigned xmb_thumbnail_pictures(const struct xmb_handle *xmb, unsigned width, unsigned height, bool pair,
                                struct xmb_picture out[3])
{
   const struct settings *settings = config_get_ptr();
   if (!xmb || !settings)
      return 0;
   unsigned count = 0;
   float W = (float)width, H = (float)height;
   float icon = (float)xmb->icon_size;
   float s = (float)((double)(xmb_scale_factor() * width) / 192000.0);
   float G = 4.0f * xmb->spacing_horizontal - (float)(xmb->icon_size / 4);
   float m4 = xmb_scale_mods[4], m5 = xmb_scale_mods[5];
   float E = W - (float)(xmb->icon_size / 6);
   float A = E - xmb->screen_left * m5 - xmb->spacing_horizontal - G;
   bool room = H >= icon + xmb->screen_top + 50.0f && W >= xmb->spacing_horizontal + xmb->screen_left * m5 + G + 50.0f;
   bool vertical = settings->bools.xmb_vertical_thumbnails;
   bool right_on = xmb_thumbnail_is_on('R'), left_on = xmb_thumbnail_is_on('L');
   bool state = xmb->state_thumbnail_texture != 0;
   bool right = xmb->thumbnail_texture != 0, left = xmb->left_thumbnail_texture != 0;
   bool allowed = xmb_category_tab(xmb, xmb->category_index) <= XMB_SYSTEM_TAB_SETTINGS || xmb->depth < 3;

   if (pair)
   {
      if (!allowed || state || !xmb->large_layout || !vertical || !right || !left || !room)
         return 0;
      float Q = (H - 2.0f * (float)(xmb->icon_size / 6) - icon) * 0.5f;
      float x0 = E - A;
      if (right_on)
      {
         float w = xmb->thumbnail_width * m4, h = xmb->thumbnail_height * m4;
         xmb_fit_width(&w, &h, A);
         if (h >= Q)
            xmb_scale(&w, &h, Q / h);
         out[count++] = {xmb->thumbnail_texture, x0 + (A - w) / 2.0f,
                         icon + (H * 0.5f - (icon + (float)(xmb->icon_size / 12)) - h) * 0.5f + h, w, h};
      }
      if (left_on)
      {
         float w = xmb->left_thumbnail_width * m4, h = xmb->left_thumbnail_height * m4;
         xmb_fit_width(&w, &h, A);
         if (h >= Q)
            xmb_scale(&w, &h, Q / h);
         out[count++] = {xmb->left_thumbnail_texture, x0 + (A - w) / 2.0f, icon + Q + (Q - h) * 0.5f + h, w, h};
      }
      return count;
   }

   if (state)
   {
      float w = xmb->state_thumbnail_width * m4, h = xmb->state_thumbnail_height * m4;
      out[count++] = {xmb->state_thumbnail_texture, xmb->spacing_horizontal + xmb->screen_left * m5 + G,
                      icon + xmb->screen_top + h, w, h};
   }
   if (!allowed)
      return count;

   if (!xmb->large_layout)
   {
      if (H >= xmb->screen_top + 1.5f * icon && left && left_on)
      {
         float L = 2.4f * icon;
         float w = xmb->left_thumbnail_width, h = xmb->left_thumbnail_height;
         xmb_fit_width(&w, &h, L);
         if (icon + xmb->screen_top + h >= H - 0.5f * icon)
            xmb_scale(&w, &h, (H - 0.5f * icon - xmb->screen_top - icon) / h);
         float F = xmb->depth == 1 ? 0.75f : 2.2f;
         out[count++] = {xmb->left_thumbnail_texture, (L - w) / 2.0f, h + xmb->screen_top + F * icon, w, h};
      }
      return count;
   }
   if (state)
      return count;

   // Beside the entries: the right thumbnail, or in vertical mode the
   // left one when it stands alone.
   uintptr_t beside = 0;
   float bw = 0, bh = 0;
   if ((!vertical || !left) && room && right && right_on)
   {
      beside = xmb->thumbnail_texture;
      bw = xmb->thumbnail_width;
      bh = xmb->thumbnail_height;
   }
   else if (vertical && !right && room && left && left_on)
   {
      beside = xmb->left_thumbnail_texture;
      bw = xmb->left_thumbnail_width;
      bh = xmb->left_thumbnail_height;
   }
   if (beside)
   {
      float w = bw * m4, h = bh * m4;
      xmb_fit_width(&w, &h, A);
      if (xmb->screen_top + icon + h >= 0.96f * H)
         xmb_scale(&w, &h, (0.96f * H - xmb->screen_top - icon) / h);
      out[count++] = {beside, E - A + (A - w) / 2.0f, xmb->screen_top + icon + h, w, h};
   }

   // At the left edge.
   float D = icon * (xmb->depth == 1 ? 1.0f : 2.1f);
   if (!vertical && H >= xmb->screen_top + D + 50.0f && left && left_on)
   {
      float L = 3.4f * icon;
      float w = xmb->left_thumbnail_width * m4, h = xmb->left_thumbnail_height * m4;
      xmb_fit_width(&w, &h, L);
      if (H - 96.0f * s <= xmb->screen_top + D + h)
         xmb_scale(&w, &h, (H - 96.0f * s - xmb->screen_top - D) / h);
      out[count++] = {xmb->left_thumbnail_texture, (float)(xmb->icon_size / 6) + (L - w) / 2.0f,
                      h + xmb->screen_top + D, w, h};
   }
   return count;
}

void xmb_draw_thumbnails(struct video_frame_info *video_info, const struct xmb_handle *xmb, unsigned width,
                         unsigned height, bool pair)
{
   struct xmb_picture pictures[3];
   unsigned count = xmb_thumbnail_pictures(xmb, width, height, pair, pictures);
   for (unsigned i = 0; i < count; i++)
      xmb_draw_picture(video_info, xmb, pictures[i].x, pictures[i].y, (unsigned)pictures[i].w, (unsigned)pictures[i].h,
                       width, height, pictures[i].texture);
}
