#ifndef MENU_DRIVERS_KGUI_DRAW_H
#define MENU_DRIVERS_KGUI_DRAW_H

#include <stdbool.h>
#include <stddef.h>

// kgui's picture of a pass (the list, its title, footer and clock, the
// message and text-input boxes, the cross, or the full-screen thumbnail)
// and the list window it keeps around the selection: the driver table's
// drawing and navigation slots.

void kgui_render(void *data, bool is_idle);
// Keeps a copy of a non-empty msg for the next picture.
void kgui_render_messagebox(void *data, const char *msg);
// Refreshes the thumbnail and the footer's sublabel line for the selection
// and, with scroll, centres the window on it.
void kgui_navigation_set(void *data, bool scroll);
void kgui_navigation_set_last(void *data);
void kgui_navigation_alphabet(void *data, size_t *selection);
void kgui_navigation_clear(void *data, bool pending_push);
int kgui_populate_entries(void *data, const char *path, const char *label, unsigned type);

// Window pixels of the screen mouse mapped into the picture through the
// video driver's viewport (the menu texture fills it, upscaled or not).
void kgui_mouse_position(int *x, int *y);

#endif
