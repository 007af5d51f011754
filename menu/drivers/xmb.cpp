/*
 * Builds, refreshes and tears down the menu's state, and publishes its functions in one table for
 * the menu core. xmb_init allocates a handle with the lists, tabs, textures and fonts, which the
 * slots then receive as their userdata. Textures and fonts belong to the graphics context:
 * xmb_context_reset loads them and xmb_context_destroy drops them, while lists and strings stay
 * until xmb_free. xmb_render tests for hovered rows and lays everything out again when the scale
 * changes. Message text crosses to the drawing side by an atomic pointer swap, because the frame
 * runs on another thread.
 */
#include "menu/drivers/xmb.h"

#include <atomic>

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "config/configuration.h"
#include "gfx/font_driver.h"
#include "input/input_driver.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/log/log.h"
#include "kelora-common/string/stdstring.h"
#include "kelora-common/time/perf_counter.h"
#include "menu/drivers/xmb_thumbnail.h"
#include "menu/menu_animation.h"
#include "menu/menu_display.h"
#include "menu/menu_entries.h"
#include "menu/menu_input.h"
#include "menu/menu_shared.h"
#include "path_asset_dirs.h"

// Ones mean no stretching. A first init with a factor of 100 or more leaves them as they are.
float xmb_scale_mods[8] = {1, 1, 1, 1, 1, 1, 1, 1};

// Gives 100 while there are no settings and lifts small values: a setting of 5 comes back as 20.
// Both the text modifiers and the scale in xmb_render start from this result, so they share the
// same lower limit.
unsigned xmb_scale_factor(void)
{
   const struct settings *settings = config_get_ptr();
   unsigned factor = settings ? settings->uints.xmb_scale_factor : 100;
   return factor < XMB_SCALE_FACTOR_MIN ? XMB_SCALE_FACTOR_MIN : factor;
}

// Below 100 the text widths stretch as the factor shrinks.
static void xmb_update_scale_mods(unsigned factor)
{
   if (factor >= 100)
      return;
   double s = factor;
   // Every formula falls as s grows. At s = 50 the first gives 4.083 - 1.5 = 2.583; at s = 99 the
   // second gives 3.95 - 2.97 = 0.98, which the loop below lifts to 1. The last has a negative
   // power, so s must stay above 0; the minimum of 20 in xmb_scale_factor sees to that.
   const double mods[8] = {
      4.083 - 0.03 * s, 3.95 - 0.03 * s,  3.033 - 0.02 * s,  2.416 - 0.014 * s,
      3.916 - 0.03 * s, 6.933 - 0.06 * s, 3.866 - 0.028 * s, 134.179 * pow(s, -1.0778),
   };
   for (size_t i = 0; i < 8; i++)
      xmb_scale_mods[i] = mods[i] < 1.0 ? 1.0f : (float)mods[i];
}

// The order of the table is the order in the array, and it differs from the enum: favorites come
// before history. Kiosk mode hides settings and add even when their own switches are on. With just
// history and music switched on, the array holds main, history, music and last_system_tab is 2.
static void xmb_build_system_tabs(struct xmb_handle *xmb, const struct settings *settings)
{
   bool kiosk = settings->bools.kiosk_mode_enable;
   const struct
   {
      bool shown;
      uint8_t tab;
   } optional[] = {
      {settings->bools.content_show_settings && !kiosk, XMB_SYSTEM_TAB_SETTINGS},
      {settings->bools.content_show_favorites, XMB_SYSTEM_TAB_FAVORITES},
      {settings->bools.content_show_history, XMB_SYSTEM_TAB_HISTORY},
      {settings->bools.content_show_images, XMB_SYSTEM_TAB_IMAGES},
      {settings->bools.content_show_music, XMB_SYSTEM_TAB_MUSIC},
      {settings->bools.content_show_netplay, XMB_SYSTEM_TAB_NETPLAY},
      {settings->bools.content_show_add && !kiosk, XMB_SYSTEM_TAB_ADD},
   };
   unsigned count = 0;
   // The main tab needs no setting, so count is at least 1 and last_system_tab cannot wrap below
   // 0. One fixed and seven optional tabs fill exactly the XMB_SYSTEM_TAB_MAX slots, so another
   // row in the table needs another enum value first.
   xmb->system_tabs[count++] = XMB_SYSTEM_TAB_MAIN;
   for (const auto &tab : optional)
      if (tab.shown)
         xmb->system_tabs[count++] = tab.tab;
   xmb->last_system_tab = (uint8_t)(count - 1);
}

// The background ribbon's mesh: 63 strips of 64 columns, every other strip
// walked right to left so that one triangle strip covers them all.
static bool xmb_append_grid(void)
{
   enum
   {
      ROWS = 63,
      COLUMNS = 64,
      // 63 * 64 * 2 = 8064: each column of a strip gives one vertex on its lower y and one on its
      // upper y.
      VERTICES = ROWS * COLUMNS * 2
   };
   float *vertex = (float *)calloc(VERTICES * 2, sizeof(float));
   // The colours stay at calloc's zero, and so do the texture coordinates, where one block serves
   // both pointers.
   float *color = (float *)calloc(VERTICES * 4, sizeof(float));
   float *zeros = (float *)calloc(VERTICES * 2, sizeof(float));
   bool ok = vertex && color && zeros;
   if (ok)
   {
      size_t n = 0;
      for (unsigned r = 0; r < ROWS; r++)
         for (unsigned c = 0; c < COLUMNS; c++)
         {
            // The turn keeps the strip joined: row 0 ends at x = 1 on the line where row 1 begins,
            // also at x = 1, so the triangles between them have no area. Without it, each new row
            // would open with triangles stretched across the whole width.
            unsigned k = (r % 2 == 0) ? c : COLUMNS - 1 - c;
            // k goes from 0 to 63, so x goes from -1 to 1; k = 21 gives 42 / 63 - 1, about -0.333.
            // The y values span the same range, as r + 1 reaches 63 in the last row.
            float x = 2.0f * k / 63.0f - 1.0f;
            vertex[n++] = x;
            vertex[n++] = 2.0f * r / 63.0f - 1.0f;
            vertex[n++] = x;
            vertex[n++] = 2.0f * (r + 1) / 63.0f - 1.0f;
         }
      struct video_coords coords = {};
      coords.vertex = vertex;
      coords.color = color;
      coords.tex_coord = zeros;
      coords.lut_tex_coord = zeros;
      coords.vertices = VERTICES;
      ok = video_coord_array_append(menu_display_coords_array(), &coords, VERTICES);
   }
   // Success and failure both pass here. free ignores NULL, so a partly failed allocation needs no
   // path of its own.
   free(vertex);
   free(color);
   free(zeros);
   return ok;
}

// Returns the menu and hands the handle out through userdata, which is written only at the end: a
// NULL return leaves it untouched. The handle has to start zeroed, since later code reads its
// pointers, texture ids and last_scale before anything has set them.
static struct menu_handle *xmb_init(void **userdata, bool video_is_threaded)
{
   const struct settings *settings = config_get_ptr();
   if (!settings)
      return NULL;
   struct menu_handle *menu = (struct menu_handle *)calloc(1, sizeof(*menu));
   if (!menu)
      return NULL;
   xmb_update_scale_mods(xmb_scale_factor());
   // Done before the handle and its lists exist, so a failure has only the menu to release.
   if (!menu_display_find_driver(video_is_threaded))
   {
      free(menu);
      return NULL;
   }
   unsigned width = 0, height = 0;
   video_driver_get_size(&width, &height);

   struct xmb_handle *xmb = (struct xmb_handle *)calloc(1, sizeof(*xmb));
   struct file_list *previous = (struct file_list *)calloc(1, sizeof(*previous));
   struct file_list *categories = (struct file_list *)calloc(1, sizeof(*categories));
   if (!xmb || !previous || !categories)
   {
      free(categories);
      free(previous);
      free(xmb);
      free(menu);
      return NULL;
   }
   // The handle owns both lists from here on, and xmb_free releases them.
   xmb->previous_list = previous;
   xmb->category_list = categories;
   xmb->depth = 1;
   xmb->previous_depth = 1;
   xmb_build_system_tabs(xmb, settings);

   menu_driver_control(MENU_REQ_UNSET_PREVENT_POPULATE, NULL);
   menu_display_set_width(width);
   menu_display_set_height(height);
   menu_display_make_white_texture();
   // Without its mesh the ribbon is only missing, the menu still works.
   if (!xmb_append_grid())
      log_error("[XMB] The background mesh could not be made.\n");
   *userdata = xmb;
   return menu;
}

// Releases what the handle points to, not the handle itself. Textures and fonts are left to
// xmb_context_destroy.
static void xmb_free(void *data)
{
   struct xmb_handle *xmb = (struct xmb_handle *)data;
   if (xmb)
   {
      // The nodes are reached through the rows, so they must go before the lists that hold those
      // rows.
      xmb_free_list_nodes(xmb->previous_list, false);
      xmb_free_list_nodes(xmb->category_list, false);
      file_list_free(xmb->previous_list);
      file_list_free(xmb->category_list);
      xmb->previous_list = NULL;
      xmb->category_list = NULL;
      video_coord_array_free(&xmb->text_batch.carr);
      video_coord_array_free(&xmb->small_text_batch.carr);
      // Holds the addresses of the fields, not their values, so that the loop can clear each field
      // as well as free it. A new owned string in the handle belongs here too.
      char **owned[] = {&xmb->box_message,          &xmb->thumbnail_system, &xmb->thumbnail_content,
                        &xmb->state_thumbnail_path, &xmb->thumbnail_path,   &xmb->left_thumbnail_path,
                        &xmb->wallpaper_path};
      for (char **s : owned)
      {
         free(*s);
         *s = NULL;
      }
   }
}

// Clearing both pointers keeps a later reset or destroy from freeing the same font twice.
static void xmb_free_fonts(struct xmb_handle *xmb)
{
   font_driver_free(xmb->font);
   font_driver_free(xmb->small_font);
   xmb->font = NULL;
   xmb->small_font = NULL;
}

// Rebuilds what depends on the output size. A new context passes true, as its textures have to be
// loaded again. A mere change of scale passes false and keeps icons and wallpaper, but still
// reloads both fonts, whose size is given at load time.
static void xmb_context_reset_internal(struct xmb_handle *xmb, bool reload_textures)
{
   char path[PATH_MAX_LENGTH] = "";
   path_application_special_dir(path, sizeof(path), APPLICATION_SPECIAL_DIR_ASSETS_XMB_BG);
   if (path[0])
   {
      // The copy is made before the old path is freed, so when memory runs out the old path stays
      // in use.
      char *copy = strdup(path);
      if (copy)
      {
         free(xmb->wallpaper_path);
         xmb->wallpaper_path = copy;
      }
   }
   char icons[PATH_MAX_LENGTH] = "";
   path_application_special_dir(icons, sizeof(icons), APPLICATION_SPECIAL_DIR_ASSETS_XMB_ICONS);

   // Has to precede the font loads, which use the font_size and small_font_size worked out here.
   xmb_apply_layout(xmb);

   // The display's kinds count from 1: the special folder's number plus one.
   xmb_free_fonts(xmb);
   xmb->font = menu_display_load_font(APPLICATION_SPECIAL_DIR_ASSETS_XMB_FONT + 1, xmb->font_size);
   xmb->small_font = menu_display_load_font(APPLICATION_SPECIAL_DIR_ASSETS_XMB_FONT + 1, xmb->small_font_size);

   if (reload_textures)
   {
      xmb_load_icons(xmb, icons);
      xmb_load_wallpaper(icons);
   }
   xmb_reset_categories(xmb);
   // A thumbnail's height is computed when its image arrives, from the width held at that moment,
   // so images are requested again once the layout is new.
   if (xmb_thumbnail_is_on('R'))
      xmb_thumbnail_reload(xmb, 0, 'R');
   if (xmb_thumbnail_is_on('L'))
      xmb_thumbnail_reload(xmb, 0, 'L');
   xmb_update_state_thumbnail_image(xmb);
}

static void xmb_context_reset(void *data, bool)
{
   struct xmb_handle *xmb = (struct xmb_handle *)data;
   if (xmb)
      xmb_context_reset_internal(xmb, true);
}

// Drops only what lives in the graphics context. Lists, paths and layout values remain, so a later
// xmb_context_reset can build on the same handle.
static void xmb_context_destroy(void *data)
{
   struct xmb_handle *xmb = (struct xmb_handle *)data;
   if (!xmb)
      return;
   for (uintptr_t &icon : xmb->icons)
      video_driver_texture_unload(&icon);
   video_driver_texture_unload(&xmb->thumbnail_texture);
   video_driver_texture_unload(&xmb->left_thumbnail_texture);
   video_driver_texture_unload(&xmb->state_thumbnail_texture);
   xmb_unload_category_icons(xmb);
   video_driver_texture_unload(&xmb->wallpaper_texture);
   menu_display_free_white_texture();
   xmb_free_fonts(xmb);
}

// Closing sets the alpha to 0 at once, while opening fades it to 1 over 332 ms. The depth is taken
// from the menu stack in both cases.
static void xmb_toggle(void *userdata, bool menu_on)
{
   struct xmb_handle *xmb = (struct xmb_handle *)userdata;
   if (!xmb)
      return;
   xmb->depth = (int)menu_stack_size();
   if (!menu_on)
   {
      xmb->menu_alpha = 0;
      return;
   }
   struct menu_tween_request fade = {};
   fade.easing = EASING_OUT_QUAD;
   fade.tag = MENU_TWEEN_TAG_NONE;
   fade.duration = 332;
   fade.target_value = 1.0f;
   // The tween writes through this pointer in later updates, so the handle must stay allocated
   // while the fade runs.
   fade.subject = &xmb->menu_alpha;
   menu_tween_push(&fade);

   bool refresh = menu_entries_control(ENTRIES_REQ_NEEDS_REFRESH, NULL);
   menu_driver_control(refresh ? MENU_REQ_UNSET_PREVENT_POPULATE : MENU_REQ_SET_PREVENT_POPULATE, NULL);
   xmb_reset_category_nodes(xmb);
}

enum
{
   XMB_ENVIRON_RESET_CATEGORIES = 1,
   XMB_ENVIRON_SHOW_CURSOR = 2,
   XMB_ENVIRON_HIDE_CURSOR = 3
};

// Returns 0 for a request it handled and -1 for an unknown type or a missing handle.
static int xmb_environ(unsigned type, void *, void *userdata)
{
   struct xmb_handle *xmb = (struct xmb_handle *)userdata;
   if (!xmb)
      return -1;
   switch (type)
   {
      case XMB_ENVIRON_RESET_CATEGORIES:
      {
         // The icons go first, while the category list and its nodes still exist; then the nodes,
         // then the list. A fresh list is filled from the playlist files before the row is placed
         // again.
         xmb_unload_category_icons(xmb);
         xmb_free_list_nodes(xmb->category_list, false);
         file_list_free(xmb->category_list);
         menu_driver_control(MENU_REQ_SET_PREVENT_POPULATE, NULL);
         xmb->category_list = (struct file_list *)calloc(1, sizeof(*xmb->category_list));
         if (xmb->category_list)
            xmb_init_category_list(xmb);
         xmb_reset_categories(xmb);
         return 0;
      }
      case XMB_ENVIRON_SHOW_CURSOR:
         xmb->cursor_visible = true;
         return 0;
      case XMB_ENVIRON_HIDE_CURSOR:
         xmb->cursor_visible = false;
         return 0;
      default:
         return -1;
   }
}

// The rows under the touch pointer and the mouse, by their tops around
// the selection.
static void xmb_hover(const struct xmb_handle *xmb, const struct settings *settings, const struct file_list *list)
{
   bool pointer = settings->bools.menu_pointer_enable;
   bool mouse = settings->bools.menu_mouse_enable;
   // An empty list has no row to hover (and no last row to walk to).
   if ((!pointer && !mouse) || !list || !list->size)
      return;
   unsigned width = 0, height = 0;
   video_driver_get_size(&width, &height);
   size_t selection = menu_state_get_ptr()->selection;
   int16_t pointer_y = menu_pointer_state_get_ptr()->y;
   int16_t mouse_y =
      (int16_t)(menu_input_driver_state(INPUT_DEVICE_MOUSE_SCREEN, 0, INPUT_MOUSE_Y) + xmb->cursor_size / 2);
   size_t first = 0, end = list->size - 1;
   // With a height of 0 the range cannot be worked out, and end stays at the last row.
   if (height)
      xmb_visible_range(xmb, height, list->size, selection, &first, &end);
   for (size_t i = 0; i <= end; i++)
   {
      float top = xmb->screen_top + xmb_entry_y(xmb, (int)i, (int)selection);
      float bottom = top + (float)xmb->icon_size;
      unsigned row = (unsigned)i;
      // The top edge is excluded and the bottom one included: with a top of 200 and an icon size
      // of 100, y from 201 to 300 hits. Where two rows touch, the shared edge belongs to the upper
      // one.
      if (pointer && top < pointer_y && pointer_y <= bottom)
         menu_pointer_state_control(MENU_POINTER_SET_TOUCH_PTR, &row);
      if (mouse && top < mouse_y && mouse_y <= bottom)
         menu_pointer_state_control(MENU_POINTER_SET_PTR, &row);
   }
}

static void xmb_render(void *data, bool)
{
   struct xmb_handle *xmb = (struct xmb_handle *)data;
   const struct settings *settings = config_get_ptr();
   if (!xmb || !settings)
      return;
   unsigned width = 0, height = 0;
   video_driver_get_size(&width, &height);
   // A width of 1920 at factor 100 gives 1.0, and 1280 gives about 0.667.
   float scale = (float)(xmb_scale_factor() * width) * (1.0f / 192000.0f);
   // last_scale starts at 0, so the first render with a scale of 0.1 or more lays everything out.
   // After that, equal inputs give an equal float, and the plain comparison stays quiet until
   // width or factor changes.
   if (scale >= 0.1f && scale != xmb->last_scale)
      xmb_context_reset_internal(xmb, false);
   xmb->last_scale = scale;

   struct file_list *list = menu_selection_list();
   xmb_hover(xmb, settings, list);

   size_t start = 0;
   menu_entries_control(ENTRIES_REQ_GET_START, &start);
   // A list may have shrunk below the old start: with start 12 and 5 rows it goes back to 0. A
   // missing list counts as empty.
   if (start >= (list ? list->size : 0))
   {
      start = 0;
      menu_entries_control(ENTRIES_REQ_SET_START, &start);
   }
   menu_animation_control(MENU_ANIMATION_CTL_CLEAR_ACTIVE);
   xmb_battery_update(perf_monotonic_usec());
}

// Stores a copy for the frame to take. Whatever pointer the exchange returns belongs to this
// thread, so a message not yet taken is freed here and only the newest one waits. An empty text
// returns early and leaves a waiting message alone.
static void xmb_render_messagebox(void *data, const char *msg)
{
   struct xmb_handle *xmb = (struct xmb_handle *)data;
   if (!xmb || str_is_empty(msg))
      return;
   // The frame takes the message by the same swap, on the video thread.
   free(std::atomic_ref<char *>(xmb->box_message).exchange(strdup(msg)));
}

// Slots not named here are null. C++ wants designators in the order in which the struct declares
// its members, so a new one cannot go just anywhere.
const struct menu_driver menu_driver_xmb = {
   .render_messagebox = xmb_render_messagebox,
   .iterate = menu_shared_iterate,
   .render = xmb_render,
   .frame = xmb_frame,
   .init = xmb_init,
   .free = xmb_free,
   .context_reset = xmb_context_reset,
   .context_destroy = xmb_context_destroy,
   .populate_entries = xmb_populate_entries,
   .toggle = xmb_toggle,
   // The menu core tells navigation_set of every step and clear itself:
   // the step and clear slots would update the selection a second time.
   .navigation_set = xmb_navigation_set,
   .navigation_set_last = xmb_navigation_moved,
   .navigation_descend_alphabet = xmb_navigation_letter,
   .navigation_ascend_alphabet = xmb_navigation_letter,
   .lists_init = xmb_lists_init,
   .list_insert = xmb_list_insert,
   .list_free = xmb_list_free,
   .list_clear = xmb_list_clear,
   .list_cache = xmb_list_cache,
   .list_push = xmb_list_push,
   .list_get_selection = xmb_list_get_selection,
   .list_get_size = xmb_list_get_size,
   .list_get_entry = xmb_list_get_entry,
   .bind_init = xmb_bind_init,
   .load_image = xmb_load_image,
   .ident = "xmb",
   .environ_cb = xmb_environ,
   .pointer_tap = menu_shared_pointer_tap,
   .update_thumbnail_path = xmb_update_thumbnail_path,
   .update_thumbnail_image = xmb_update_thumbnail_image,
   .set_thumbnail_system = xmb_set_thumbnail_system,
   .set_thumbnail_content = xmb_set_thumbnail_content,
   .update_savestate_thumbnail_path = xmb_update_state_thumbnail_path,
   .update_savestate_thumbnail_image = xmb_update_state_thumbnail_image,
   .background_shaders = true,
   .add_content_tab = true,
};
