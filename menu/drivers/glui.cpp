/*
 * Sets up and tears down the state behind a touch-style menu and fills the table of functions
 * through which the menu core reaches it. One handle, made at init, carries sizes, fonts, textures
 * and the message-box text between these functions. Fonts and textures follow the graphics
 * context, while the lock and the text live from init to free. The message text is the one part
 * shared between threads: it is stored by the message-box slot and copied out by the frame, both
 * under the lock.
 */
#include "menu/drivers/glui.h"

#include <stdlib.h>
#include <string.h>

#include "config/configuration.h"
#include "gfx/font_driver.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/streams/file_stream.h"
#include "kelora-common/string/stdstring.h"
#include "kelora-common/threads/threads.h"
#include "menu/menu_display.h"
#include "menu/menu_entries.h"
#include "menu/menu_input.h"
#include "menu/menu_shared.h"
#include "path_asset_dirs.h"
#include "tasks/task_image.h"

// By texture id; scripts/make_menu_assets.py draws a file for each name.
static const char *const glui_texture_names[GLUI_TEXTURE_LAST] = {
   "pointer.png",
   "back.png",
   "on.png",
   "off.png",
   "main_tab_passive.png",
   "playlists_tab_passive.png",
   "settings_tab_passive.png",
   "key.png",
   "key-hover.png",
   "folder.png",
   "parent_directory.png",
   "image.png",
   "archive.png",
   "video.png",
   "music.png",
   "quit.png",
   "help.png",
   NULL,
   "history.png",
   "information.png",
   "add.png",
   "settings.png",
   "file.png",
   "playlist.png",
   "update.png",
   "quickmenu.png",
   "netplay.png",
   "cores.png",
   "shaders.png",
   "controls.png",
   "close.png",
   "core_options.png",
   "core_cheat_options.png",
   "resume.png",
   "restart.png",
   "add_to_favorites.png",
   "run.png",
   "rename.png",
   "database.png",
   "add_to_mixer.png",
   "scan.png",
   "remove.png",
   "start_core.png",
   "load_state.png",
   "save_state.png",
   "undo_load_state.png",
   "undo_save_state.png",
   "state_slot.png",
   "take_screenshot.png",
   "configurations.png",
   "load_content.png",
   "disk.png",
   "eject.png",
};

// The same id indexes this table and the handle's textures, so the order of the names must match
// glui_texture_id.
const char *glui_texture_name(unsigned id)
{
   return id < GLUI_TEXTURE_LAST ? glui_texture_names[id] : NULL;
}

// Returns the menu handle and passes the driver's own handle out through userdata, which is
// written only on success. Each failure path frees what was allocated before it.
static struct menu_handle *glui_init(void **userdata, bool video_is_threaded)
{
   float density = menu_display_pixel_density();
   struct menu_handle *menu = (struct menu_handle *)calloc(1, sizeof(*menu));
   if (!menu)
      return NULL;
   if (!menu_display_find_driver(video_is_threaded))
   {
      free(menu);
      return NULL;
   }
   struct glui_handle *glui = (struct glui_handle *)calloc(1, sizeof(*glui));
   // The lock is made only when the handle exists, so the one test below covers both failures;
   // free accepts the NULL handle.
   struct mutex *lock = glui ? mutex_new() : NULL;
   if (!lock)
   {
      free(glui);
      free(menu);
      return NULL;
   }
   glui->box_lock = lock;
   glui->cursor_size = (uint32_t)(density / 3.0f);
   *userdata = glui;
   return menu;
}

// Releases the glyph batches, the text and the lock, but not the handle's own memory. Fonts and
// textures are released in glui_context_destroy.
static void glui_free(void *data)
{
   struct glui_handle *glui = (struct glui_handle *)data;
   if (!glui)
      return;
   video_coord_array_free(&glui->glyph_batch);
   video_coord_array_free(&glui->glyph_batch_small);
   // The default font may still point at a batch that is gone now.
   struct font_handle *osd = font_driver_get_osd();
   if (osd && osd->renderer && osd->renderer->bind_block)
      osd->renderer->bind_block(osd->renderer_data, NULL);
   free(glui->box_message);
   glui->box_message = NULL;
   mutex_free(glui->box_lock);
   // With the lock cleared, glui_box_message_take returns false instead of locking freed memory.
   glui->box_lock = NULL;
}

// The white texture goes with the wallpaper: the backends expect it made
// again after a new wallpaper.
static void glui_unload_wallpaper(struct glui_handle *glui)
{
   video_driver_texture_unload(&glui->wallpaper_texture);
   menu_display_free_white_texture();
}

static void glui_load_textures(struct glui_handle *glui)
{
   char folder[PATH_MAX_LENGTH] = "";
   path_application_special_dir(folder, sizeof(folder), APPLICATION_SPECIAL_DIR_ASSETS_GLUI_ICONS);
   // The slot without a name is passed over and keeps the 0 it got from calloc.
   for (unsigned id = 0; id < GLUI_TEXTURE_LAST; id++)
      if (glui_texture_names[id])
         menu_display_load_texture_file(folder, glui_texture_names[id], &glui->textures[id]);
}

// Builds everything that depends on the graphics context. The white texture is made after the
// wallpaper is unloaded, since that step frees it too. The wallpaper is handed to a task, so the
// menu can draw without one until glui_load_image receives it.
static void glui_context_reset(void *data, bool video_is_threaded)
{
   struct glui_handle *glui = (struct glui_handle *)data;
   const struct settings *settings = config_get_ptr();
   if (!glui || !settings)
      return;
   glui_layout(glui, video_is_threaded);
   glui_unload_wallpaper(glui);
   menu_display_make_white_texture();
   glui_load_textures(glui);
   const char *wallpaper = settings->paths.menu_wallpaper;
   if (!str_is_empty(wallpaper) && file_stream_exists(wallpaper))
      task_push_image_load(wallpaper, menu_image_done_wallpaper);
}

// Counterpart of glui_context_reset. The fonts are set to NULL because the handle outlives the
// context, and the drawing code tests for NULL before it uses a font.
static void glui_context_destroy(void *data)
{
   struct glui_handle *glui = (struct glui_handle *)data;
   if (!glui)
      return;
   for (uintptr_t &texture : glui->textures)
      video_driver_texture_unload(&texture);
   font_driver_free(glui->font);
   font_driver_free(glui->font_small);
   glui->font = NULL;
   glui->font_small = NULL;
   glui_unload_wallpaper(glui);
}

// Takes over a decoded wallpaper: the old one is unloaded first, so its texture is not lost when
// the slot is overwritten. Images of another kind are ignored and still give true.
static bool glui_load_image(void *userdata, struct texture_image *image, unsigned image_kind)
{
   struct glui_handle *glui = (struct glui_handle *)userdata;
   if (glui && image && image_kind == MENU_IMAGE_WALLPAPER)
   {
      glui_unload_wallpaper(glui);
      video_driver_texture_load(image, 2, &glui->wallpaper_texture);
      menu_display_make_white_texture();
   }
   return true;
}

// Replaces the stored text, even one that no frame has shown yet. An empty message or a failed
// copy leaves the old text as it was.
static void glui_render_messagebox(void *data, const char *msg)
{
   struct glui_handle *glui = (struct glui_handle *)data;
   if (!glui || str_is_empty(msg))
      return;
   char *copy = strdup(msg);
   if (!copy)
      return;
   // Only the pointer swap happens under the lock; the copy is made before and the old text freed
   // after, so the frame waits as briefly as possible.
   mutex_lock(glui->box_lock);
   char *old = glui->box_message;
   glui->box_message = copy;
   glui->box_message_shown = false;
   mutex_unlock(glui->box_lock);
   free(old);
}

bool glui_box_message_take(struct glui_handle *glui, char *out, size_t size)
{
   if (!glui || !glui->box_lock)
      return false;
   mutex_lock(glui->box_lock);
   // Shown text stays allocated until the next message or glui_free; the flag alone keeps it from
   // being taken twice.
   bool pending = glui->box_message && !glui->box_message_shown;
   if (pending)
   {
      strlcpy(out, glui->box_message, size);
      glui->box_message_shown = true;
   }
   mutex_unlock(glui->box_lock);
   return pending;
}

enum
{
   GLUI_ENVIRON_SHOW_CURSOR = 2,
   GLUI_ENVIRON_HIDE_CURSOR = 3
};

// Switches the flag that glui_frame reads before drawing the pointer. The result is -1 for handled
// requests as well as for unknown ones.
static int glui_environ(unsigned type, void *, void *userdata)
{
   struct glui_handle *glui = (struct glui_handle *)userdata;
   if (glui && type == GLUI_ENVIRON_SHOW_CURSOR)
      glui->cursor_visible = true;
   else if (glui && type == GLUI_ENVIRON_HIDE_CURSOR)
      glui->cursor_visible = false;
   return -1;
}

static size_t glui_list_get_size(void *, unsigned kind)
{
   switch (kind)
   {
      case GLUI_LIST_PLAIN:
         return menu_stack_size();
      case GLUI_LIST_TABS:
         // The number of the last tab, as the menu core counts them.
         return GLUI_TAB_SETTINGS;
      // The horizontal kind ends here too and reports 0.
      default:
         return 0;
   }
}

static size_t glui_list_get_selection(void *data)
{
   const struct glui_handle *glui = (const struct glui_handle *)data;
   return glui ? glui->tab_selection : 0;
}

// C++ wants designated initializers in the order of the struct's fields, so a new slot must go in
// its proper place; slots left out are null. Both alphabet directions share one handler.
const struct menu_driver menu_driver_glui = {
   .render_messagebox = glui_render_messagebox,
   .iterate = menu_shared_iterate,
   .render = glui_render,
   .frame = glui_frame,
   .init = glui_init,
   .free = glui_free,
   .context_reset = glui_context_reset,
   .context_destroy = glui_context_destroy,
   .populate_entries = glui_populate_entries,
   .navigation_clear = glui_navigation_clear,
   .navigation_set = glui_navigation_set,
   .navigation_set_last = glui_navigation_set_last,
   .navigation_descend_alphabet = glui_navigation_letter,
   .navigation_ascend_alphabet = glui_navigation_letter,
   .lists_init = menu_shared_lists_init,
   .list_insert = glui_list_insert,
   .list_clear = glui_list_clear,
   .list_cache = glui_list_cache,
   .list_push = glui_list_push,
   .list_get_selection = glui_list_get_selection,
   .list_get_size = glui_list_get_size,
   .list_set_selection = glui_list_set_selection,
   .load_image = glui_load_image,
   .ident = "glui",
   .environ_cb = glui_environ,
   .osk_ptr_at_pos = menu_osk_ptr_at_pos,
   .pointer_down = glui_pointer_down,
   .pointer_up = glui_pointer_up,
};
