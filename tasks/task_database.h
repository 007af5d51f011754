#ifndef TASKS_TASK_DATABASE_H
#define TASKS_TASK_DATABASE_H

#include <stdbool.h>

#include "kelora-common/queues/task_queue.h"

struct string_list;

// What a finished scan hands its completion (owned by it: free it with
// db_scan_result_free).
struct db_scan_result
{
   struct string_list *playlists; // the playlist files the scan wrote
   bool completed;                // the last file was reached (not cancelled)
};

void db_scan_result_free(struct db_scan_result *result);

// Queues the scan of path (a file, or with directory a folder and its
// subfolders) against the content databases in database_dir: every game
// identified by CRC-32 or serial goes into "<database name>.lpl" in
// playlist_dir. The task works on its own copy of what it needs of the
// core information list, taken now; done (the menu's) gets the result
// when the task ends. False only when memory runs out.
bool task_push_dbscan(const char *playlist_dir, const char *database_dir, const char *path, bool directory,
                      bool show_hidden_files, task_callback_t done);

// The scan's handler: one bounded step per call.
void task_dbscan_handler(struct task_record *task);

#endif
