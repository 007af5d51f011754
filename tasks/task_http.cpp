/*
 * Downloads a URL as a queued task that never waits for the whole transfer in one call.
 * task_push_http_transfer takes over a prepared connection, refuses a URL already being fetched
 * and queues the task. The handler then moves through its stages, trading the connection for a
 * transfer when the request is sent. Every ending with a live state goes through task_http_finish,
 * which sets the data or error, releases the state and clears the task's pointer to it.
 */
#include "tasks/task_http.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <windows.h>

#include "gfx/video_front.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/compat/posix_string.h"
#include "kelora-common/log/log.h"
#include "kelora-common/string/stdstring.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"
#include "network/net_http.h"
#include "network/net_socket.h"

namespace
{
// Scanning is 0, so a state fresh from calloc starts there.
enum http_task_stage
{
   HTTP_TASK_SCAN_HOST = 0,
   HTTP_TASK_SEND,
   HTTP_TASK_TRANSFER
};

// Holds either the connection or the transfer, not both between calls; the finish step tells from
// the transfer which one is left.
struct http_task_state
{
   struct http_connection *connection; // until the request is sent
   char type[255];
   // Kept with its query, as the finder compares the whole text.
   char url[255];
   struct http_transfer *transfer;
   uint32_t stage;
   bool error; // the request could not be sent
};
} // namespace

bool task_http_finder(struct task_record *task, void *data)
{
   // The handler is checked before the state is cast. A finished task has no state left, so its
   // URL can be queued again.
   if (!task || task->handler != task_http_transfer_handler || !data || !task->state)
      return false;
   return str_equal(((const http_task_state *)task->state)->url, (const char *)data);
}

static void task_http_finish(struct task_record *task, http_task_state *state)
{
   task_set_finished(task, true);
   struct http_transfer *transfer = state->transfer;
   // Without a transfer the task was cancelled before sending, or the request was never sent.
   if (!transfer)
   {
      if (state->error)
         task_set_error(task, strdup("Internal error."));
      http_connection_free(state->connection);
   }
   else
   {
      struct http_transfer_data *data = NULL;
      // A failed or cancelled transfer leaves data NULL, and so does a failed calloc; all of them
      // end in the error branch below.
      if (!http_error(transfer) && !task_get_cancelled(task))
         data = (struct http_transfer_data *)calloc(1, sizeof(*data));
      if (data)
      {
         // An empty body hands on no buffer.
         data->len = transfer->len;
         // The body buffer moves to the task's data here. On the other paths it is freed by hand
         // before the transfer is released.
         data->data = transfer->len ? transfer->data : NULL;
         if (!transfer->len)
            free(transfer->data);
         task_set_data(task, data);
      }
      else
      {
         free(transfer->data);
         task_set_error(task, strdup(task_get_cancelled(task) ? "Task cancelled." : "Download failed."));
      }
      http_transfer_free(transfer);
   }
   free(state);
   // Cleared because the memory is gone: the finder and a further handler call both test this
   // pointer.
   task->state = NULL;
}

// One step per call: scan the host, send the request, then one read.
void task_http_transfer_handler(struct task_record *task)
{
   http_task_state *state = (http_task_state *)task->state;
   if (!state)
   {
      task_set_finished(task, true);
      return;
   }
   // Tested on every call, so cancelling takes effect between two steps, whatever the stage.
   if (task_get_cancelled(task))
   {
      task_http_finish(task, state);
      return;
   }
   switch (state->stage)
   {
      case HTTP_TASK_SCAN_HOST:
         // The stage stays the same until the scan reports its end, giving one iteration per call.
         if (http_connection_iterate(state->connection))
            state->stage = HTTP_TASK_SEND;
         break;
      case HTTP_TASK_SEND:
         // The socket library is started only once the URL has been accepted.
         if (http_connection_done(state->connection) && net_init())
         {
            state->transfer = http_request_send(state->connection);
            if (!state->transfer)
            {
               log_error("[http] Could not create new HTTP session handle.\n");
               state->error = true;
            }
         }
         http_connection_free(state->connection);
         // Cleared so that the finish step does not free the same connection again.
         state->connection = NULL;
         state->stage = HTTP_TASK_TRANSFER;
         // A refused URL or a socket library that did not start ends the
         // task on its next call, without data or error.
         if (state->error)
            task_http_finish(task, state);
         break;
      default:
      {
         if (!state->transfer)
         {
            task_http_finish(task, state);
            break;
         }
         // On a threaded queue the pause keeps polling from taking up a whole core. Otherwise it
         // would hold up the thread that runs the queue.
         if (task_queue_is_threaded())
            Sleep(1);
         size_t received = 0, total = 0;
         // True means the transfer is over, well or badly; the finish step tells which. Until
         // then, 512 of 2048 bytes gives 25, and an unknown total gives -1.
         if (http_update(state->transfer, &received, &total))
            task_http_finish(task, state);
         else
            task_set_progress(task, total ? (int8_t)(received * 100 / total) : -1);
         break;
      }
   }
}

// text up to its query, which may carry a token: never logged or shown.
static void task_http_without_query(char *out, size_t size, const char *text)
{
   // Cuts the copy, not the caller's text: "a.zip?x=1" becomes "a.zip".
   strlcpy(out, text, size);
   char *query = strchr(out, '?');
   if (query)
      *query = '\0';
}

// "Downloading index" for a listing, else "Downloading 'what'": what is
// the download record's path, or without one the URL.
static char *task_http_title(const char *url, const struct menu_file_transfer *download)
{
   char what[PATH_MAX_LENGTH];
   task_http_without_query(what, sizeof(what), download ? download->path : url);
   char title[255];
   // Looks for ".index" anywhere in the text, after the query is gone, so a query cannot turn a
   // file into a listing.
   if (strstr(what, ".index"))
      snprintf(title, sizeof(title), "%s %s", msg_text_get(MSG_DOWNLOADING), msg_text_get(MSG_INDEX));
   else
      snprintf(title, sizeof(title), "%s '%s'", msg_text_get(MSG_DOWNLOADING), what);
   return strdup(title);
}

void task_http_transfer_progress(struct task_record *task)
{
   // Passes the task's progress, -1 included, on to the window's display.
   if (task)
      video_display_server_set_window_progress(task->progress, task->finished);
}

struct task_record *task_push_http_transfer(struct http_connection *conn, const char *url, bool mute, const char *type,
                                            task_callback_t cb, void *user_data, bool user_data_is_download)
{
   if (str_is_empty(url))
      return NULL;
   if (task_queue_find(task_http_finder, (void *)url))
   {
      char shown[PATH_MAX_LENGTH];
      task_http_without_query(shown, sizeof(shown), url);
      log_info("[http] '%s' is already being downloaded.\n", shown);
      // The connection was handed over with the call, so refusing a duplicate has to release it.
      http_connection_free(conn);
      return NULL;
   }
   if (!conn)
      return NULL;
   http_task_state *state = (http_task_state *)calloc(1, sizeof(http_task_state));
   // The task is created only if the state was, so one test covers both failures.
   struct task_record *task = state ? task_init() : NULL;
   if (!task)
   {
      http_connection_free(conn);
      free(state);
      return NULL;
   }
   state->connection = conn;
   strlcpy(state->type, type ? type : "", sizeof(state->type));
   strlcpy(state->url, url, sizeof(state->url));
   task->handler = task_http_transfer_handler;
   task->state = state;
   task->mute = mute;
   task->callback = cb;
   task->user_data = user_data;
   task->progress_cb = task_http_transfer_progress;
   // No size is known before the first read.
   task->progress = -1;
   // The flag alone says what user_data points to; setting it for another type would make the
   // title read foreign memory as a download record.
   task->title = task_http_title(url, user_data_is_download ? (const struct menu_file_transfer *)user_data : NULL);
   task_queue_push(task);
   return task;
}
