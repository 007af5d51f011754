#include "menu/menu_display.h"

// Draws nothing and matches every video driver; the last backend tried.

static const float menu_display_null_zeros[8] = {};

static const float *menu_display_null_get_default_coords(void)
{
   return menu_display_null_zeros;
}

// No font: the menu's texts go to the video driver's own.
static bool menu_display_null_font_init_first(struct font_handle **, void *, const char *, bool, float)
{
   return true;
}

const struct menu_display_driver menu_display_ctx_null = {
   .get_default_vertices = menu_display_null_get_default_coords,
   .get_default_tex_coords = menu_display_null_get_default_coords,
   .font_init_first = menu_display_null_font_init_first,
   .type = MENU_VIDEO_DRIVER_GENERIC,
   .ident = "null",
};
