#ifndef MENU_MENU_LISTING_H
#define MENU_MENU_LISTING_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "tasks/task_http.h"

// What the list builders and the menu actions share: the rows that load
// content for a core's subsystems, the core a playlist name is associated
// with, the rows of a downloaded index listing and the completions of the
// transfers that fetch such listings.

struct displaylist_request;
struct file_list;
struct kelo_subsystem_info;
struct task_record;

// One row per subsystem (count of them) into the request's list: "Load"
// rows, and "Start" for the subsystem whose files are all chosen.
void menu_list_add_subsystems(const struct kelo_subsystem_info *subsystems, unsigned count,
                              struct displaylist_request *info);

// The core "playlist_cores" pairs with name in "playlist_names" (empty
// pieces of both dropped) into out (4096 bytes); false when name is NULL,
// not listed or has no core.
bool menu_playlist_core_path_by_name(const char *name, char *out);
// Puts core at the place "playlist_cores" keeps for name (found in
// "playlist_names" ignoring case) and writes the pieces back joined; a
// name not listed, or listed past the cores, changes only the joining.
// False for a NULL argument or when memory runs out.
bool menu_playlist_core_set_by_name(const char *name, const char *core);

// One row per line of text (len bytes, each line ended by "\n"): the whole
// line, or the name (third field) when extended. Rows of type 24 get the
// display name of their core's information file. With append the rows go
// last and the list is sorted, else first. No text: "No entries to
// display.".
void menu_list_parse_index(struct file_list *list, const char *text, const char *label, size_t len, unsigned type,
                           bool append, bool extended);

// Completion of a listing's transfer: the menu keeps the listing (none
// after an error), the waiting list is rebuilt, and the listing's folder
// index is fetched next.
void menu_core_content_dirs_http_cb(struct task_record *task, void *task_data, void *user_data, const char *error);
// Completion of the folder index's transfer: it is only released.
void menu_index_dirs_http_cb(struct task_record *task, void *task_data, void *user_data, const char *error);

#endif
