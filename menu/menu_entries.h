#ifndef MENU_MENU_ENTRIES_H
#define MENU_MENU_ENTRIES_H

#include <stdbool.h>
#include <stddef.h>

#include "menu/menu_input.h"
#include "messages/msg_hash.h"

// The menu's lists: the levels entered (the menu stack: path, label, type
// and, in dir_index, the selection to restore) and the entries shown (the
// selection list), the settings list, and whether the shown list is to be
// rebuilt. Every appended row owns a freshly bound menu_entry_callbacks
// record as its action data.

struct file_list;
struct menu_entry_callbacks;
struct setting_record;

// One menu stack and one selection list; level 0 and list 0 are used.
struct menu_list_stack
{
   size_t menu_stack_count;
   size_t selection_buf_count;
   struct file_list **menu_stack;
   struct file_list **selection_buf;
};

enum menu_entries_request
{
   ENTRIES_REQ_NONE = 0,
   ENTRIES_REQ_DEINIT = 1,
   ENTRIES_REQ_INIT = 2,
   ENTRIES_REQ_GET_LIST_STACK = 3, // data: struct menu_list_stack **
   ENTRIES_REQ_FREE_LIST_STACK = 4,
   ENTRIES_REQ_NEW_LIST_STACK = 5,
   ENTRIES_REQ_GET_SETTINGS = 6, // data: struct setting_record **
   ENTRIES_REQ_FREE_SETTINGS = 7,
   ENTRIES_REQ_INIT_SETTINGS = 8,
   ENTRIES_REQ_SET_REFRESH = 9,    // data: const bool * (non-blocking)
   ENTRIES_REQ_UNSET_REFRESH = 10, // data: const bool * (non-blocking)
   ENTRIES_REQ_NEEDS_REFRESH = 11,
   // The first row a driver draws, kept here for it.
   ENTRIES_REQ_SET_START = 12,       // data: const size_t *
   ENTRIES_REQ_GET_START = 13,       // data: size_t *
   ENTRIES_REQ_REFRESH_INDICES = 14, // data: struct file_list *
   ENTRIES_REQ_CLEAR_LIST = 15,      // data: struct file_list *
   ENTRIES_REQ_STACK_IS_DEEP = 16
};

// A request whose data is NULL answers false; unknown codes answer true.
bool menu_entries_control(enum menu_entries_request request, void *data);

// The platform driver's drive rows (parse_drive_list) appended to the
// file list and bound: the load-content list names them so that they open
// in the core-detecting browser. -1 without such an operation.
int frontend_driver_parse_drive_list(void *list, bool load_content);

// Appends a row (copies of path and label) and binds its callbacks; the
// bound setting is found by label enum. Nothing for a NULL list or label;
// a list that cannot grow takes nothing.
void menu_list_add_entry(struct file_list *list, const char *path, const char *label, msg_enum enum_idx, unsigned type,
                         size_t directory_ptr, size_t entry_idx);
// The same without a label enum; the setting is found by name.
void menu_list_add_entry_by_label(struct file_list *list, const char *path, const char *label, unsigned type);
// Inserts a row at the top (the others move down one) and binds it.
void menu_list_prepend_entry(struct file_list *list, const char *path, const char *label, msg_enum enum_idx,
                             unsigned type);

// Pops the top level of menu stack idx (never the root level); selection
// (when given) receives the selection the level saved. With refresh the
// driver's cache is told and the shown list is marked for rebuilding.
bool menu_stack_pop(struct menu_list_stack *stack, size_t idx, size_t *selection, bool refresh);
// Pops down to the level whose label is label or, for a NULL label, whose
// entry type is type (to the root when none is); marks the list for
// rebuilding.
void menu_stack_pop_to(const char *label, unsigned type);

// The menu's letter-jump indices of list, and the selection kept within
// the selection list. True.
bool menu_build_scroll_indices(struct file_list *list);

void menu_list_free_entries(struct file_list *list);
void menu_list_stack_free(struct menu_list_stack *stack);

struct file_list *menu_list_stack_get(struct menu_list_stack *stack, size_t idx);
// Level 0's menu stack and selection list; NULL without a list stack.
struct file_list *menu_stack_list(void);
struct file_list *menu_selection_list(void);
// The callbacks record of the top level, or NULL.
struct menu_entry_callbacks *menu_stack_top_callbacks(void);
// Rows of the menu stack and of the selection list; 0 without a stack.
size_t menu_stack_size(void);
size_t menu_selection_count(void);
void menu_entry_set_ticked(struct file_list *list, size_t idx);

// The title of the current level through its title callback (bounded by
// len, at most 255): its result, 0 without a title callback, -1 without a
// stack, a level or a callbacks record.
int menu_current_title(char *s, size_t len);
// "<version><compiler> - <core name> <core version>"; 0.
int menu_core_title_text(char *s, size_t len);

// One row as a driver draws it; the five texts are owned copies.
struct menu_entry_view
{
   msg_enum enum_idx;
   size_t idx;
   unsigned type;
   unsigned spacing; // the value's width, from the get-value callback
   size_t entry_idx;
   char *path; // the display text
   char *label;
   char *sublabel;
   char *rich_label;
   char *value;
   bool checked;
};

// Fills entry from row i of list (NULL: the selection list); with
// use_representation the value and the setting's display name are taken.
void menu_entry_fill(struct menu_entry_view *entry, size_t i, struct file_list *list, bool use_representation);
// Frees the five texts and clears them.
void menu_entry_release(struct menu_entry_view *entry);
// A new copy of the rich label, else of the path; NULL when both are empty.
char *menu_entry_copy_rich_label(const struct menu_entry_view *entry);
// The value into s (bounded by len); a secret setting's value shows as
// SETTING_SECRET_TEXT whatever its length.
void menu_entry_copy_value(const struct menu_entry_view *entry, char *s, size_t len);
// True when the view is of a setting whose value is a secret.
bool menu_entry_is_secret(const struct menu_entry_view *entry);

// Runs action through the callbacks of selection row i; 0 when there is
// no record or callback, else the callback's result. A rebuild asked for
// meanwhile runs the row's refresh callback afterwards.
int menu_entry_run_action(struct menu_entry_view *entry, size_t i, enum menu_action_code action);

#endif
