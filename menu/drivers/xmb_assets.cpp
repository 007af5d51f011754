#include "menu/drivers/xmb.h"

#include <stdlib.h>
#include <string.h>

#include "config/configuration.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/formats/image.h"
#include "kelora-common/log/log.h"
#include "kelora-common/streams/file_stream.h"
#include "kelora-common/string/stdstring.h"
#include "menu/menu_display.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"
#include "path_asset_dirs.h"
#include "runloop.h"
#include "tasks/task_image.h"

// Opaque white until xmb_load_icons first gets through a whole set; a set that is given up leaves
// the colours as they were.
float xmb_item_color[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

// By texture id; scripts/make_menu_assets.py draws a file for each.
static const char *const xmb_texture_names[XMB_TEXTURE_LAST] = {
   "vantoro.png",
   "settings.png",
   "history.png",
   "favorites.png",
   "musics.png",
   "netplay.png",
   "menu_room.png",
   "menu_room_lan.png",
   "menu_room_relay.png",
   "images.png",
   "setting.png",
   "subsetting.png",
   "arrow.png",
   "run.png",
   "close.png",
   "resume.png",
   "savestate.png",
   "loadstate.png",
   "undo.png",
   "core-infos.png",
   "wifi.png",
   "core-options.png",
   "core-input-remapping-options.png",
   "core-cheat-options.png",
   "core-disk-options.png",
   "core-shader-options.png",
   "achievement-list.png",
   "screenshot.png",
   "reload.png",
   "rename.png",
   "file.png",
   "folder.png",
   "zip.png",
   "favorites-content.png",
   "add-favorite.png",
   "music.png",
   "image.png",
   "movie.png",
   "core.png",
   "database.png",
   "cursor.png",
   "on.png",
   "off.png",
   "clock.png",
   "battery-full.png",
   "battery-charging.png",
   "pointer.png",
   "add.png",
   "key.png",
   "key-hover.png",
   "dialog-slice.png",
   "menu_achievements.png",
   "menu_audio.png",
   "menu_exit.png",
   "menu_frameskip.png",
   "menu_info.png",
   "menu_help.png",
   "menu_network.png",
   "menu_power.png",
   "menu_saving.png",
   "menu_updater.png",
   "menu_video.png",
   "menu_record.png",
   "Kelora - Pad.png",
   "menu_mixer.png",
   "menu_log.png",
   "menu_osd.png",
   "menu_ui.png",
   "menu_user.png",
   "menu_privacy.png",
   "menu_latency.png",
   "menu_drivers.png",
   "menu_playlist.png",
   "menu_quickmenu.png",
   "menu_rewind.png",
   "menu_overlay.png",
   "menu_override.png",
   "menu_notifications.png",
   "menu_stream.png",
   "menu_shutdown.png",
   "input_DPAD-U.png",
   "input_DPAD-D.png",
   "input_DPAD-L.png",
   "input_DPAD-R.png",
   "input_STCK-U.png",
   "input_STCK-D.png",
   "input_STCK-L.png",
   "input_STCK-R.png",
   "input_STCK-P.png",
   "input_SELECT.png",
   "input_START.png",
   "input_BTN-U.png",
   "input_BTN-D.png",
   "input_BTN-L.png",
   "input_BTN-R.png",
   "input_LB.png",
   "input_RB.png",
   "input_LT.png",
   "input_RT.png",
   "input_ADC.png",
   "input_BIND_ALL.png",
   "input_MOUSE.png",
   "input_LGUN.png",
   "input_TURBO.png",
   "menu_check.png",
   "menu_add.png",
   "menu_brightness.png",
   "menu_pause.png",
   "default.png",
   "default-content.png",
   "menu_apply_toggle.png",
   "menu_apply_cog.png",
};

// The name table has an entry for each id below XMB_TEXTURE_LAST, so NULL comes back only for ids
// of 112 and up.
const char *xmb_texture_name(unsigned id)
{
   return id < XMB_TEXTURE_LAST ? xmb_texture_names[id] : NULL;
}

// Values of the xmb_theme setting that get special treatment here. Themes without a name in this
// enum are ordinary ones: they get white as item colour and the usual missing-file message.
enum
{
   XMB_THEME_MONOCHROME = 0,
   XMB_THEME_CUSTOM = 7,
   XMB_THEME_MONOCHROME_INVERTED = 9,
   XMB_THEME_AUTOMATIC = 10,
   XMB_THEME_AUTOMATIC_INVERTED = 11
};

// Without these the menu cannot be read: the frame then draws no icon.
static bool xmb_icon_is_critical(unsigned id)
{
   // The range relies on the enum's order: 43 to 46 are clock, full battery, charging battery and
   // pointer. An id inserted between them would become critical too.
   return id == XMB_TEXTURE_ARROW || (id >= XMB_TEXTURE_CLOCK && id <= XMB_TEXTURE_POINTER) ||
          id == XMB_TEXTURE_DEFAULT || id == XMB_TEXTURE_DEFAULT_CONTENT;
}

static void xmb_set_item_color(unsigned theme)
{
   // Sixteen floats are four corners of RGBA, so indices 3, 7, 11 and 15 are alpha and stay at 1.
   // The inverted themes come out black, the plain monochrome ones at 0.95, and the others, the
   // custom theme included, at full white.
   for (size_t i = 0; i < 16; i++)
   {
      bool alpha = i % 4 == 3;
      switch (theme)
      {
         case XMB_THEME_MONOCHROME_INVERTED:
         case XMB_THEME_AUTOMATIC_INVERTED:
            xmb_item_color[i] = alpha ? 1.0f : 0.0f;
            break;
         case XMB_THEME_MONOCHROME:
         case XMB_THEME_AUTOMATIC:
            xmb_item_color[i] = alpha ? 1.0f : 0.95f;
            break;
         default:
            xmb_item_color[i] = 1.0f;
      }
   }
}

// True means the loading may go on, not that the icon was found. A missing file is replaced by the
// subsetting icon in the same slot. If that fails too, the set is given up with a message on
// screen, unless the theme is custom.
static bool xmb_load_icon(struct xmb_handle *xmb, const char *folder, unsigned theme, unsigned id)
{
   const char *name = xmb_texture_names[id];
   if (menu_display_load_texture_file(folder, name, &xmb->icons[id]))
      return true;
   log_warn("[XMB] Asset missing: %s%s\n", folder, name);
   // These three may be absent: they get no substitute, and the rest of the set still loads.
   if (id == XMB_TEXTURE_KEY || id == XMB_TEXTURE_KEY_HOVER || id == XMB_TEXTURE_DIALOG_SLICE)
      return true;
   // A custom theme may leave icons out on purpose: no message for it.
   if (!menu_display_load_texture_file(folder, xmb_texture_names[XMB_TEXTURE_SUBSETTING], &xmb->icons[id]) &&
       theme != XMB_THEME_CUSTOM)
   {
      runloop_msg_queue_push(msg_text_get(MSG_MISSING_ASSETS), 1, 256, false);
      return false;
   }
   // A critical icon ends the set even when the substitute did load. For example, with arrow.png
   // (12) missing the result is false, but with file.png (30) missing it is true and the slot
   // shows the subsetting icon.
   return !xmb_icon_is_critical(id);
}

void xmb_load_icons(struct xmb_handle *xmb, const char *folder)
{
   const struct settings *settings = config_get_ptr();
   unsigned theme = settings ? settings->uints.xmb_theme : (unsigned)XMB_THEME_MONOCHROME;
   // Cleared on each attempt, so a complete set loaded later brings the icons back.
   xmb->assets_missing = false;
   menu_display_make_white_texture();
   for (unsigned id = 0; id < XMB_TEXTURE_LAST; id++)
      if (!xmb_load_icon(xmb, folder, theme, id))
      {
         // Returning here skips the remaining ids as well as the tab nodes and the item colour
         // below, which all keep their earlier values.
         xmb->assets_missing = true;
         log_warn("[XMB] Critical asset missing, no icons will be drawn\n");
         return;
      }

   struct
   {
      struct xmb_node *node;
      unsigned icon;
   } tabs[] = {
      {&xmb->main_node, XMB_TEXTURE_MAIN_MENU},  {&xmb->settings_node, XMB_TEXTURE_SETTINGS},
      {&xmb->history_node, XMB_TEXTURE_HISTORY}, {&xmb->favorites_node, XMB_TEXTURE_FAVORITES},
      {&xmb->music_node, XMB_TEXTURE_MUSICS},    {&xmb->images_node, XMB_TEXTURE_IMAGES},
      {&xmb->add_node, XMB_TEXTURE_ADD},         {&xmb->netplay_node, XMB_TEXTURE_NETPLAY},
   };
   // The nodes hold copies of the texture ids, so this has to follow the loop above and be
   // repeated after every load. The textures themselves belong to the icons array, through which
   // xmb_context_destroy unloads them.
   for (const auto &tab : tabs)
   {
      tab.node->alpha = xmb->category_active_alpha;
      tab.node->zoom = xmb->category_active_zoom;
      tab.node->icon = xmb->icons[tab.icon];
   }
   xmb_set_item_color(theme);
}

// A wallpaper path from the settings wins over bg.png in the folder. The choice is made before the
// file is looked for, so a configured path without a file starts no load, and bg.png is not tried
// in its place.
void xmb_load_wallpaper(const char *folder)
{
   const struct settings *settings = config_get_ptr();
   char path[PATH_MAX_LENGTH] = "";
   if (settings && !str_is_empty(settings->paths.menu_wallpaper))
      strlcpy(path, settings->paths.menu_wallpaper, sizeof(path));
   else if (!str_is_empty(folder))
      path_join(path, folder, "bg.png", sizeof(path));
   if (path[0] && file_stream_exists(path))
      task_push_image_load(path, menu_image_done_wallpaper);
}

// Keeps the width the layout chose and fits the height to the picture: a width of 400 and an image
// of 320 by 240 give 400 * 240 / 320 = 300. The old texture is unloaded before its id is
// overwritten.
static void xmb_take_thumbnail(struct texture_image *image, float width, float *height, uintptr_t *texture)
{
   // An image of zero width would divide by zero; the earlier height is kept instead.
   if (image->width)
      *height = width * (float)image->height / (float)image->width;
   video_driver_texture_unload(texture);
   video_driver_texture_load(image, 2, texture);
}

// Returns false only without a handle or an image. A kind it doesn't know changes nothing and
// still returns true. The image is not freed here.
bool xmb_load_image(void *userdata, struct texture_image *image, unsigned image_kind)
{
   struct xmb_handle *xmb = (struct xmb_handle *)userdata;
   if (!xmb || !image)
      return false;
   switch (image_kind)
   {
      case MENU_IMAGE_WALLPAPER:
         // The white texture is made again after the upload, as the
         // backends expect of a new wallpaper.
         menu_display_free_white_texture();
         video_driver_texture_unload(&xmb->wallpaper_texture);
         video_driver_texture_load(image, 2, &xmb->wallpaper_texture);
         menu_display_make_white_texture();
         break;
      case MENU_IMAGE_THUMBNAIL:
         xmb_take_thumbnail(image, xmb->thumbnail_width, &xmb->thumbnail_height, &xmb->thumbnail_texture);
         break;
      case MENU_IMAGE_LEFT_THUMBNAIL:
         xmb_take_thumbnail(image, xmb->left_thumbnail_width, &xmb->left_thumbnail_height,
                            &xmb->left_thumbnail_texture);
         break;
      case MENU_IMAGE_SAVESTATE_THUMBNAIL:
         xmb_take_thumbnail(image, xmb->state_thumbnail_width, &xmb->state_thumbnail_height,
                            &xmb->state_thumbnail_texture);
         break;
      default:
         break;
   }
   return true;
}
