#ifndef TASKS_TASK_HTTP_H
#define TASKS_TASK_HTTP_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "kelora-common/queues/task_queue.h"

struct http_connection;

// What a finished download hands its callback as task data (the callback
// frees the record and the body): the body bytes, not terminated.
struct http_transfer_data
{
   char *data;
   size_t len;
};

// One menu download: owned by the transfer, freed by its completion; its
// path names the download's task.
struct menu_file_transfer
{
   uint32_t type;
   char path[4096];
};

// Queues the download of url over conn (taken in every case but a NULL or
// empty url); cb runs on the main thread with the body or an error text,
// and gets user_data untouched. The title is "Downloading" and the URL
// without its query, or, when user_data_is_download says user_data is
// the menu's download record (struct menu_file_transfer), its path.
// NULL when refused: no url, no connection, or url already downloading.
struct task_record *task_push_http_transfer(struct http_connection *conn, const char *url, bool mute, const char *type,
                                            task_callback_t cb, void *user_data, bool user_data_is_download);

// True for a queued download of url (data).
bool task_http_finder(struct task_record *task, void *data);

// The handler of every download task.
void task_http_transfer_handler(struct task_record *task);

// The progress of every download task, shown on the window's taskbar
// button through the display server.
void task_http_transfer_progress(struct task_record *task);

#endif
