#ifndef MENU_CBS_MENU_CBS_SCAN_H
#define MENU_CBS_MENU_CBS_SCAN_H

struct task_record;

// The completion of a content scan (task_data: its struct db_scan_result,
// freed here): the playlist the menu holds is read again when the scan
// wrote its file, the menu driver re-creates its graphics after a scan that
// ran to its end, and a driver with a list of tabs rebuilds it so that new
// playlists appear.
void menu_database_scan_done_cb(struct task_record *task, void *task_data, void *user_data, const char *error);

#endif
