#include <string.h>

#include "config/configuration.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/config_file.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/streams/file_stream.h"
#include "kelora-common/string/stdstring.h"
#include "menu/drivers/kgui.h"

enum
{
   KGUI_THEME_COLORS = 7
};

// Themes 1 to 32 by row: hover, normal, title, background dark,
// background light, border dark, border light.
static const uint32_t kgui_themes[KGUI_THEME_COUNT - 1][KGUI_THEME_COLORS] = {
   {0xFFFF362B, 0xFFFFFFFF, 0xFFFF362B, 0xC0202020, 0xC0404040, 0xC08C0000, 0xC0CC0E03}, // Classic Red
   {0xFFF87217, 0xFFFFFFFF, 0xFFF87217, 0xC0202020, 0xC0404040, 0xC0962800, 0xC0E46C03}, // Classic Orange
   {0xFFFFD801, 0xFFFFFFFF, 0xFFFFD801, 0xC0202020, 0xC0404040, 0xC0AC7800, 0xC0F3C60D}, // Classic Yellow
   {0xFF64FF64, 0xFFFFFFFF, 0xFF64FF64, 0xC0202020, 0xC0404040, 0xC0204020, 0xC0408040}, // Classic Green
   {0xFF48BEFF, 0xFFFFFFFF, 0xFF48BEFF, 0xC0202020, 0xC0404040, 0xC0005BA6, 0xC02E94E2}, // Classic Blue
   {0xFFD86EFF, 0xFFFFFFFF, 0xFFD86EFF, 0xC0202020, 0xC0404040, 0xC04C0A60, 0xC0842DCE}, // Classic Violet
   {0xFFB6C1C7, 0xFFFFFFFF, 0xFFB6C1C7, 0xC0202020, 0xC0404040, 0xC0505050, 0xC0798A99}, // Classic Grey
   {0xFFFFBDBD, 0xFFFAF6D5, 0xFFFF948A, 0xC09E4137, 0xC0B34B41, 0xC0BF5E58, 0xC0F27A6F}, // Legacy Red
   {0xFFF2B5D6, 0xFFE8D0CC, 0xFFC79FC2, 0xC0562D56, 0xC0663A66, 0xC0885783, 0xC0A675A1}, // Dark Purple
   {0xFFB2D3ED, 0xFFD3DCDE, 0xFF86A1BA, 0xC024374A, 0xC03C4D5E, 0xC046586A, 0xC06D7F91}, // Midnight Blue
   {0xFFFFE666, 0xFFFFFFDC, 0xFFFFCC00, 0xC0B88D0B, 0xC0BF962B, 0xC0E1AD21, 0xC0FCC717}, // Golden
   {0xFF7DF9FF, 0xFFDBE9F4, 0xFF86CDE0, 0xC02E69C6, 0xC0007FFF, 0xC034A5D8, 0xC070C9FF}, // Electric Blue
   {0xFFB0FC64, 0xFFD8F2CB, 0xFFA6D652, 0xC04F7942, 0xC0688539, 0xC0608E3A, 0xC09AB973}, // Apple Green
   {0xFFFFCC99, 0xFFD3D3D3, 0xFFDDADAF, 0xC0922724, 0xC0BD0F1E, 0xC0CE2029, 0xC0FF0000}, // Volcanic Red
   {0xFFBCE1EB, 0xFFCFCFC4, 0xFF86C7C7, 0xC0495C6B, 0xC0526778, 0xC058848F, 0xC060909C}, // Lagoon
   {0xFF3498DB, 0xFFECF0F1, 0xFF2ECC71, 0xC0242424, 0xC0242424, 0xC0E74C3C, 0xC0E74C3C}, // Brogrammer
   {0xFFBD93F9, 0xFFF8F8F2, 0xFFFF79C6, 0xC02F3240, 0xC02F3240, 0xC06272A4, 0xC06272A4}, // Dracula
   {0xFFFFF352, 0xFFF8F8F2, 0xFFFFB8D1, 0xC0675F87, 0xC0675F87, 0xC08077A8, 0xC08077A8}, // Fairy Floss
   {0xFF0A74B9, 0xFF2C3E50, 0xFF8E44AD, 0xE0ECF0F1, 0xE0ECF0F1, 0xE095A5A6, 0xE095A5A6}, // Flat UI
   {0xFFFE8019, 0xFFEBDBB2, 0xFF83A598, 0xC03D3D3D, 0xC03D3D3D, 0xC099897A, 0xC099897A}, // Gruvbox Dark
   {0xFFAF3A03, 0xFF3C3836, 0xFF076678, 0xE0FBEBC7, 0xE0FBEBC7, 0xE0928374, 0xE0928374}, // Gruvbox Light
   {0xFF83FF83, 0xFF00E000, 0xFF00FF00, 0xC0000000, 0xC0000000, 0xC0036303, 0xC0036303}, // Hacking the Kernel
   {0xFF8FBCBB, 0xFFD8DEE9, 0xFF81A1C1, 0xC0363C4F, 0xC0363C4F, 0xC04E596E, 0xC04E596E}, // Nord
   {0xFF7FC1CA, 0xFFC5D4DD, 0xFF9A93E1, 0xC0485B66, 0xC0485B66, 0xC0627985, 0xC0627985}, // Nova
   {0xFF98C379, 0xFFBBBBBB, 0xFFD19A66, 0xC02D323B, 0xC02D323B, 0xC0495162, 0xC0495162}, // One Dark
   {0xFFC792EA, 0xFFBFC7D5, 0xFF82AAFF, 0xC02F3347, 0xC02F3347, 0xC0697098, 0xC0697098}, // Palenight
   {0xFFB58900, 0xFF839496, 0xFF268BD2, 0xC0003542, 0xC0003542, 0xC093A1A1, 0xC093A1A1}, // Solarized Dark
   {0xFFB58900, 0xFF657B83, 0xFF268BD2, 0xE0FDEDDF, 0xE0FDEDDF, 0xE093A1A1, 0xE093A1A1}, // Solarized Light
   {0xFF8AE234, 0xFFEEEEEC, 0xFF729FCF, 0xC0384042, 0xC0384042, 0xC06A767A, 0xC06A767A}, // Tango Dark
   {0xFF4E9A06, 0xFF2E3436, 0xFF204A87, 0xE0EEEEEC, 0xE0EEEEEC, 0xE0C7C7C7, 0xE0C7C7C7}, // Tango Light
   {0xFFF0DFAF, 0xFFDCDCCC, 0xFF8FB28F, 0xC04F4F4F, 0xC04F4F4F, 0xC0636363, 0xC0636363}, // Zenburn
   {0xFF336C6C, 0xFF232333, 0xFF205070, 0xE0C0C0C0, 0xE0C0C0C0, 0xE0A0A0A0, 0xE0A0A0A0}, // Anti-Zenburn
};

// A theme file's keys, in the order they are read (the first missing one
// ends the reading) and the slot of kgui_themes' rows each fills.
static const struct
{
   const char *key;
   unsigned slot;
} kgui_theme_keys[KGUI_THEME_COLORS] = {
   {"kgui_entry_normal_color", 1}, {"kgui_entry_hover_color", 0}, {"kgui_title_color", 2},
   {"kgui_bg_dark_color", 3},      {"kgui_bg_light_color", 4},    {"kgui_border_dark_color", 5},
   {"kgui_border_light_color", 6},
};

uint16_t kgui_pixel_from_argb(uint32_t argb)
{
   return (uint16_t)(((argb >> 8) & 0xF000) | ((argb >> 4) & 0x0F00) | (argb & 0x00F0) | (argb >> 28));
}

const uint32_t *kgui_theme_builtin(unsigned theme)
{
   return kgui_themes[(theme >= 1 && theme < KGUI_THEME_COUNT ? theme : (unsigned)KGUI_THEME_FALLBACK) - 1];
}

// The seven colours of the theme file at path into out; false (out left
// alone) when the file is missing, unreadable or lacks a colour. On
// success its wallpaper is requested.
static bool kgui_theme_read_file(struct kgui_handle *kgui, const char *path, uint32_t *out)
{
   if (str_is_empty(path) || !file_stream_exists(path))
      return false;
   struct config_file *conf = config_file_load(path, 0, NULL);
   if (!conf)
      return false;
   uint32_t colors[KGUI_THEME_COLORS];
   bool complete = true;
   for (unsigned i = 0; i < KGUI_THEME_COLORS && complete; i++)
      complete = config_file_get_hex(conf, kgui_theme_keys[i].key, &colors[kgui_theme_keys[i].slot]);
   if (complete)
   {
      memcpy(out, colors, sizeof(colors));
      char wallpaper[4096] = "";
      config_file_get_string_buf(conf, "kgui_wallpaper", wallpaper, sizeof(wallpaper));
      if (!str_is_empty(wallpaper))
      {
         char resolved[4096];
         path_resolve_relative(resolved, path, wallpaper);
         kgui_wallpaper_request(kgui, resolved);
      }
   }
   config_file_free(conf);
   return complete;
}

void kgui_theme_apply(struct kgui_handle *kgui)
{
   const struct settings *settings = config_get_ptr();
   kgui->theme = settings->uints.kgui_menu_color_theme;
   kgui->theme_wallpaper = false;
   uint32_t colors[KGUI_THEME_COLORS];
   memcpy(colors, kgui_theme_builtin(kgui->theme), sizeof(colors));
   if (kgui->theme == 0)
   {
      strlcpy(kgui->theme_preset, settings->paths.kgui_menu_theme_preset, sizeof(kgui->theme_preset));
      kgui_theme_read_file(kgui, kgui->theme_preset, colors);
   }
   kgui->colors.hover = kgui_pixel_from_argb(colors[0]);
   kgui->colors.normal = kgui_pixel_from_argb(colors[1]);
   kgui->colors.title = kgui_pixel_from_argb(colors[2]);
   kgui->colors.bg_dark = kgui_pixel_from_argb(colors[3]);
   kgui->colors.bg_light = kgui_pixel_from_argb(colors[4]);
   kgui->colors.border_dark = kgui_pixel_from_argb(colors[5]);
   kgui->colors.border_light = kgui_pixel_from_argb(colors[6]);
   kgui->background_dirty = true;
}
