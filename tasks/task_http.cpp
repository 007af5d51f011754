#include "tasks/task_http.h"

#include <stdlib.h>
#include <string.h>

#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/compat/posix_string.h"
#include "kelora-common/log/log.h"
#include "kelora-common/string/stdstring.h"
#include "network/net_http.h"

namespace
{
struct http_task_state
{
   struct http_connection *connection;
   char type[255];
   char url[255];
};
} // namespace

bool task_http_finder(struct task_record *task, void *data)
{
   if (!task || task->handler != task_http_transfer_handler || !data || !task->state)
      return false;
   return str_equal(((const http_task_state *)task->state)->url, (const char *)data);
}

// No HTTP client answers yet: every download ends at its first step as
// failed, so that its callback hears of it as of any failed download.
void task_http_transfer_handler(struct task_record *task)
{
   http_task_state *state = (http_task_state *)task->state;
   if (state)
      http_connection_free(state->connection);
   free(state);
   task->state = NULL;
   task_set_error(task, strdup(task_get_cancelled(task) ? "Task cancelled." : "Download failed."));
   task_set_finished(task, true);
}

struct task_record *task_push_http_transfer(struct http_connection *conn, const char *url, bool mute, const char *type,
                                            task_callback_t cb, void *user_data)
{
   if (str_is_empty(url))
      return NULL;
   if (task_queue_find(task_http_finder, (void *)url))
   {
      log_info("[http] '%s' is already being downloaded.\n", url);
      http_connection_free(conn);
      return NULL;
   }
   if (!conn)
      return NULL;
   http_task_state *state = (http_task_state *)calloc(1, sizeof(http_task_state));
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
   task->progress = -1;
   task_queue_push(task);
   return task;
}
