#ifndef MENU_MENU_SHARED_H
#define MENU_MENU_SHARED_H

#include <stdbool.h>

#include "menu/menu_input.h"

// Slots that the menu drivers share.

struct menu_handle;

// The iterate slot: runs the pass's action on the selected entry, then
// the mouse and touch handling, and leaves in the handle's state bits what
// to draw. -1 when the action or the pointer asked to leave the menu,
// else 0.
int menu_shared_iterate(struct menu_handle *menu, void *userdata, enum menu_action_code action);

// The lists_init slot: the main menu becomes the first level. True.
bool menu_shared_lists_init(struct menu_handle *menu);

#endif
