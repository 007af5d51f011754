#ifndef MENU_CBS_MENU_CBS_SCAN_H
#define MENU_CBS_MENU_CBS_SCAN_H

#include <stddef.h>

struct menu_entry_callbacks;
struct task_record;

// The scan action of a row: a file or folder of the browser is scanned
// into the playlists, a playlist row cycles the thumbnail kind, a bind row
// clears its bind.
int menu_bind_scan(struct menu_entry_callbacks *cbs, unsigned type);
int action_scan_file(const char *path, const char *label, unsigned type, size_t idx);
int action_scan_directory(const char *path, const char *label, unsigned type, size_t idx);
int action_switch_thumbnail(const char *path, const char *label, unsigned type, size_t idx);
int action_scan_input_desc(const char *path, const char *label, unsigned type, size_t idx);
// The ok callbacks of a file to scan and of "Scan This Directory".
int action_ok_scan_file(const char *path, const char *label, unsigned type, size_t idx, size_t entry_idx);
int action_ok_path_scan_directory(const char *path, const char *label, unsigned type, size_t idx, size_t entry_idx);

// The completion of a content scan (task_data: its struct db_scan_result,
// freed here): the playlist the menu holds is read again when the scan
// wrote its file, the menu driver re-creates its graphics after a scan that
// ran to its end, and a driver with a list of tabs rebuilds it so that new
// playlists appear.
void menu_database_scan_done_cb(struct task_record *task, void *task_data, void *user_data, const char *error);

#endif
