#ifndef MENU_MENU_DISPLAY_H
#define MENU_MENU_DISPLAY_H

#include <stdbool.h>

// The menu's drawing: whether the menu's frame must be drawn again before
// it is shown (the menu changed since it was last drawn).
void menu_display_set_framebuffer_dirty_flag(void);
void menu_display_unset_framebuffer_dirty_flag(void);
bool menu_display_get_framebuffer_dirty_flag(void);

#endif
