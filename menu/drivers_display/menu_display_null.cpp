#include "menu/menu_display.h"

// Draws nothing and matches every video driver; the last backend tried.
const struct menu_display_driver menu_display_ctx_null = {
   .type = MENU_VIDEO_DRIVER_GENERIC,
   .ident = "null",
};
