/*
 * Turns a folder kind into a path built from the current settings, with one switch choosing the
 * recipe. A kind that lies inside another kind's folder calls the same function again for its
 * parent and joins its own part on, so a new XMB theme moves the icons, the default background and
 * the theme font together. A wallpaper or XMB font set by the user goes before the derived path.
 * The settings are read afresh on each call and no result is kept or reported as failed.
 */
#include "path_asset_dirs.h"

#include "config/configuration.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/streams/file_stream.h"
#include "kelora-common/string/stdstring.h"
#include "messages/msg_hash.h"
#include "run/paths.h"

// The names are folder names under the assets' "xmb" folder. Numbers without a case, such as 0, 9
// or 12, give "monochrome", so the result is never NULL.
static const char *xmb_theme_name(unsigned theme)
{
   switch (theme)
   {
      case 1:
         return "flatui";
      case 2:
         return "reactive";
      case 3:
         return "pixel";
      case 4:
         return "neoactive";
      case 5:
         return "systematic";
      case 6:
         return "dot-art";
      case 7:
         return "custom";
      case 8:
         return "zadezadevir";
      case 10:
      case 11:
         return "automatic";
      default:
         return "monochrome";
   }
}

// dir joined with a and then with b.
static void join_two(char *out, size_t size, const char *dir, const char *a, const char *b)
{
   // The halfway path has its own buffer and limit, so size bounds just the final join into out.
   char first[PATH_MAX_LENGTH];
   path_join(first, dir, a, sizeof(first));
   path_join(out, first, b, size);
}

// The menu's font for a language that the themes' "font.ttf" cannot
// draw: Japanese, Korean and Chinese take the assets' collection of
// their faces (the font driver picks the language's face). false, out
// untouched, for the other languages or when the file is missing.
static bool language_font(char *out, size_t size, const char *assets)
{
   switch (*msg_language_ptr())
   {
      case MSG_LANGUAGE_JAPANESE:
      case MSG_LANGUAGE_KOREAN:
      case MSG_LANGUAGE_CHINESE_SIMPLIFIED:
      case MSG_LANGUAGE_CHINESE_TRADITIONAL:
         break;
      default:
         return false;
   }
   char path[PATH_MAX_LENGTH];
   // Built aside rather than in out, because both callers go on to a theme font after false.
   join_two(path, sizeof(path), assets, "fonts", "cjk.ttc");
   if (!file_stream_exists(path))
      return false;
   strlcpy(out, path, size);
   return true;
}

void path_application_special_dir(char *out, size_t size, enum application_special_dir kind)
{
   const struct settings *settings = config_get_ptr();
   const char *assets = settings->paths.assets_directory;
   // Holds the parent folder while out is still unwritten. The deepest chain is background, icons,
   // theme folder; it ends there because the theme folder is joined without another call.
   char part[PATH_MAX_LENGTH];

   switch (kind)
   {
      case APPLICATION_SPECIAL_DIR_CONFIG:
         frontend_path_config_dir(out, size);
         break;
      case APPLICATION_SPECIAL_DIR_ASSETS_GLUI:
         path_join(out, assets, "glui", size);
         break;
      case APPLICATION_SPECIAL_DIR_ASSETS_GLUI_FONT:
         if (language_font(out, size, assets))
            break;
         path_application_special_dir(part, sizeof(part), APPLICATION_SPECIAL_DIR_ASSETS_GLUI);
         path_join(out, part, path_fixed_name(PATH_FIXED_FONT_TTF), size);
         break;
      // The same folder as the GLUI kind, but ending in a slash.
      case APPLICATION_SPECIAL_DIR_ASSETS_GLUI_ICONS:
         path_application_special_dir(out, size, APPLICATION_SPECIAL_DIR_ASSETS_GLUI);
         path_append_slash(out, size);
         break;
      case APPLICATION_SPECIAL_DIR_ASSETS_XMB:
         join_two(out, size, assets, "xmb", xmb_theme_name(settings->uints.xmb_theme));
         break;
      case APPLICATION_SPECIAL_DIR_ASSETS_XMB_BG:
         // The setting is taken as a whole path, without a check that the file exists.
         if (!str_is_empty(settings->paths.menu_wallpaper))
            strlcpy(out, settings->paths.menu_wallpaper, size);
         else
         {
            path_application_special_dir(part, sizeof(part), APPLICATION_SPECIAL_DIR_ASSETS_XMB_ICONS);
            path_join(out, part, path_fixed_name(PATH_FIXED_BACKGROUND_PNG), size);
         }
         break;
      // With assets in "/a" and theme 3 this gives "/a/xmb/pixel/png/".
      case APPLICATION_SPECIAL_DIR_ASSETS_XMB_ICONS:
         path_application_special_dir(part, sizeof(part), APPLICATION_SPECIAL_DIR_ASSETS_XMB);
         path_join(out, part, "png", size);
         path_append_slash(out, size);
         break;
      case APPLICATION_SPECIAL_DIR_ASSETS_XMB_FONT:
         // A font set by the user wins even for the languages that need the collection; the
         // theme's font comes last.
         if (!str_is_empty(settings->paths.xmb_font))
            strlcpy(out, settings->paths.xmb_font, size);
         else if (!language_font(out, size, assets))
         {
            path_application_special_dir(part, sizeof(part), APPLICATION_SPECIAL_DIR_ASSETS_XMB);
            path_join(out, part, path_fixed_name(PATH_FIXED_FONT_TTF), size);
         }
         break;
      // Leaves out as it was, so a caller that reads it afterwards must have set it before.
      case APPLICATION_SPECIAL_DIR_ASSETS_NIMBUS:
         break;
      case APPLICATION_SPECIAL_DIR_ASSETS_SOUNDS:
      {
         const char *driver = settings->arrays.menu_driver;
         // Stays empty when the menu driver is neither "xmb" nor "glui", which selects the shared
         // sounds folder below. With "xmb" and theme 3 the sounds come from "xmb/pixel/sounds"
         // under the assets instead.
         part[0] = '\0';
         if (str_equal(driver, "xmb"))
            path_application_special_dir(part, sizeof(part), APPLICATION_SPECIAL_DIR_ASSETS_XMB);
         else if (str_equal(driver, "glui"))
            path_application_special_dir(part, sizeof(part), APPLICATION_SPECIAL_DIR_ASSETS_GLUI);
         if (part[0])
         {
            strlcpy(out, part, size);
            // strlcat takes the size of the whole buffer, not the room left.
            strlcat(out, "/sounds", size);
         }
         else
            path_join(out, assets, "sounds", size);
         break;
      }
      case APPLICATION_SPECIAL_DIR_THUMBNAILS_CHEEVOS_BADGES:
         join_two(out, size, settings->paths.thumbnails_directory, "cheevos", "badges");
         path_append_slash(out, size);
         break;
      case APPLICATION_SPECIAL_DIR_THUMBNAILS_DISCORD_AVATARS:
         join_two(out, size, settings->paths.thumbnails_directory, "discord", "avatars");
         path_append_slash(out, size);
         break;
      case APPLICATION_SPECIAL_DIR_AUTOCONFIG:
      // The folder is named after the joypad driver, so it changes with that setting.
      default:
         path_join(out, settings->paths.joypad_autoconfig_dir, settings->arrays.input_joypad_driver, size);
         break;
   }
}
