#ifndef MENU_CBS_MENU_CBS_OK_H
#define MENU_CBS_MENU_CBS_OK_H

#include <stddef.h>

// Opens the list of ok action id as a new menu level: 0 when the list was
// built, -1 otherwise. entry_idx is not used.
int menu_ok_push_list(const char *path, const char *new_path, const char *label, unsigned type, size_t idx,
                      size_t entry_idx, unsigned id);

#endif
