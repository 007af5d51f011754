#ifndef MENU_MENU_ENTRIES_H
#define MENU_MENU_ENTRIES_H

#include <stdbool.h>
#include <stddef.h>

// The menu's lists: the levels entered (the menu stack) and the entries
// shown, and whether the shown list is to be rebuilt.

enum menu_entries_request
{
   ENTRIES_REQ_SET_REFRESH = 9,    // data: const bool * (non-blocking)
   ENTRIES_REQ_UNSET_REFRESH = 10, // data: const bool * (non-blocking)
   ENTRIES_REQ_NEEDS_REFRESH = 11
};

// Set and unset answer false for NULL data; unknown codes answer true.
bool menu_entries_control(enum menu_entries_request request, void *data);

// Entries of the selection list; 0 without one.
size_t menu_selection_count(void);

// Pops the menu stack down to the level whose label is label or, for a
// NULL label, whose entry type is type; marks the list for rebuilding.
void menu_stack_pop_to(const char *label, unsigned type);

#endif
