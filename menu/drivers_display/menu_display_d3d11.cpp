#include "menu/menu_display.h"

// The Direct3D 11 backend: it places, rotates and scales its sprites
// itself, so it has no default matrix or coordinates. Its drawing comes
// with the menu drivers that draw through it.
const struct menu_display_driver menu_display_ctx_d3d11 = {
   .type = MENU_VIDEO_DRIVER_DIRECT3D11,
   .ident = "d3d11",
   .applies_own_matrix = true,
};
