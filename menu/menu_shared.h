#ifndef MENU_MENU_SHARED_H
#define MENU_MENU_SHARED_H

#include <stdbool.h>

#include "menu/menu_input.h"

// Slots that the menu drivers share.

struct menu_handle;
struct menu_entry_callbacks;
struct menu_entry_view;

// What the current level is, by its label.
enum menu_iterate_type
{
   ITERATE_TYPE_DEFAULT = 0,
   ITERATE_TYPE_HELP = 1, // "help", its pages and "cheevos_description"
   ITERATE_TYPE_INFO = 2, // "info_screen"
   ITERATE_TYPE_BIND = 3  // "custom_bind", "custom_bind_all", "custom_bind_defaults"
};

// The labels are compared whole and case by case; NULL is a plain level.
enum menu_iterate_type menu_iterate_kind(const char *label);

// The iterate slot, once a pass while the menu is shown: the pass's action
// on the current level (a dialog, an information page, or the selected
// entry's callbacks), then the mouse and touch handling; what to draw is
// left in the handle's state bits and message text. -1 when the action or
// the pointer asked to leave the menu, else 0.
int menu_shared_iterate(struct menu_handle *menu, void *userdata, enum menu_action_code action);

// The lists_init slot: the main menu becomes the first level. True.
bool menu_shared_lists_init(struct menu_handle *menu);

// Cancel on the current level: the selected entry's cancel action, or,
// in an empty list (no entry whose callbacks could go back), the level
// left here.
int menu_shared_cancel(struct menu_entry_view *entry);

// The pointer_tap slot: a tap on the header goes back a level, a tap on
// the selected entry runs its select action, a tap on another entry
// selects it; the result of the action run, else 0.
int menu_shared_pointer_tap(void *data, unsigned x, unsigned y, unsigned ptr, struct menu_entry_callbacks *cbs,
                            struct menu_entry_view *entry, enum menu_action_code action);

#endif
