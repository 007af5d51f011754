#ifndef MENU_MENU_CHEEVOS_H
#define MENU_MENU_CHEEVOS_H

#include <stdbool.h>

struct displaylist_request;

// The loaded game's achievements as a menu list: in hardcore the row that
// pauses or resumes it, then one row per achievement (entry type
// CHEEVOS_MENU_ENTRY_FIRST + i, its badge loaded into the menu's badge
// table), or the row that says there are none.
enum
{
   CHEEVOS_MENU_ENTRY_FIRST = 0x40000,
   CHEEVOS_MENU_PAUSE_TYPE = 145,
   CHEEVOS_MENU_RESUME_TYPE = 146
};
void cheevos_populate_menu(struct displaylist_request *info);

// Stores badge index's name and state and loads its picture from the
// badge folder; a name that is no plain file name gets no picture.
void cheevos_set_menu_badge(unsigned index, const char *name, bool locked);

#endif
