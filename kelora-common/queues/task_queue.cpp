#include "kelora-common/queues/task_queue.h"

#include "kelora-common/log/log.h"
#include "kelora-common/threads/threads.h"
#include "kelora-common/time/perf_counter.h"

#include <atomic>

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

struct task_list
{
   struct task_record *head;
   struct task_record *tail;
};

// Both forms share the two lists, so queued tasks survive a switch.
static struct task_list task_running;
static struct task_list task_finished;

static struct task_queue_impl *task_impl_current;
static bool task_threaded_wanted;
static task_queue_msg_hook_t task_msg_hook_saved;
static std::atomic<uint32_t> task_next_ident;
// The main-thread form's time for one pass; 0: one round of steps a pass.
static unsigned task_budget_usec;

// The one-worker form's objects; all NULL while it is not in use, which
// makes every lock below a no-op for the main-thread form. Lock order:
// state, finished list, running list, queue.
static struct mutex *task_lock_state;
static struct mutex *task_lock_finished;
static struct mutex *task_lock_running;
static struct mutex *task_lock_queue;
static struct condition *task_cond_work;
// Signalled by the worker when a task finishes, so that a waiting main
// thread sleeps between rounds instead of spinning.
static struct condition *task_cond_done;
static struct thread_record *task_worker;
static bool task_worker_alive;

#define TASK_WAIT_ROUND_MS 10

static void task_list_append(struct task_list *list, struct task_record *task)
{
   task->next = NULL;
   if (list->tail)
      list->tail->next = task;
   else
      list->head = task;
   list->tail = task;
}

static struct task_record *task_list_pop(struct task_list *list)
{
   struct task_record *task = list->head;
   if (!task)
      return NULL;
   list->head = task->next;
   if (!list->head)
      list->tail = NULL;
   task->next = NULL;
   return task;
}

static bool task_list_contains(const struct task_list *list, const struct task_record *task)
{
   for (const struct task_record *it = list->head; it; it = it->next)
      if (it == task)
         return true;
   return false;
}

static void task_record_free(struct task_record *task)
{
   free(task->error);
   free(task->title);
   free(task);
}

struct task_record *task_init(void)
{
   struct task_record *task = (struct task_record *)calloc(1, sizeof(*task));
   if (task)
      task->ident = task_next_ident.fetch_add(1);
   return task;
}

void task_queue_push_message(struct task_record *task, unsigned priority, unsigned duration, bool flush,
                             const char *format, ...)
{
   if (!task_impl_current || !task_impl_current->msg_push)
      return;
   char text[1024];
   va_list args;
   va_start(args, format);
   vsnprintf(text, sizeof(text), format, args);
   va_end(args);
   task_impl_current->msg_push(task, text, priority, duration, flush);
}

void task_queue_push_progress(struct task_record *task)
{
   if (!task->title || task->mute)
      return;
   if (task->finished)
   {
      if (task->error)
         task_queue_push_message(task, 1, 60, true, "%s: %s", "Task failed", task->title);
      else
         task_queue_push_message(task, 1, 60, false, "100%%: %s", task->title);
   }
   else if ((uint8_t)task->progress > 100)
      task_queue_push_message(task, 1, 60, false, "%s...", task->title);
   else
      task_queue_push_message(task, 1, 60, true, "%i%%: %s", task->progress, task->title);
   if (task->progress_cb)
      task->progress_cb(task);
}

// Main thread; the caller holds the finished-list lock in the threaded form.
static void task_queue_complete_finished(void)
{
   struct task_record *task;
   while ((task = task_list_pop(&task_finished)))
   {
      task_queue_push_progress(task);
      if (task->callback)
         task->callback(task, task->task_data, task->user_data, task->error);
      if (task->cleanup)
         task->cleanup(task);
      task_record_free(task);
   }
}

static bool task_queue_find_running(task_finder_t finder, void *data)
{
   for (struct task_record *it = task_running.head; it; it = it->next)
      if (finder(it, data))
         return true;
   return false;
}

static void task_queue_retrieve_running(struct task_retrieve_data *request)
{
   struct task_retrieve_node **end = &request->list;
   while (*end)
      end = &(*end)->next;
   for (struct task_record *it = task_running.head; it; it = it->next)
   {
      if (it->handler != request->handler)
         continue;
      struct task_retrieve_node *node = (struct task_retrieve_node *)calloc(1, sizeof(*node));
      void *element = calloc(1, request->element_size ? request->element_size : 1);
      if (node && element && request->func(it, element))
      {
         node->element = element;
         *end = node;
         end = &node->next;
         continue;
      }
      free(element);
      free(node);
   }
}

/* The main-thread form. */

static void task_regular_push(struct task_record *task)
{
   task_list_append(&task_running, task);
}

static void task_regular_cancel(struct task_record *task)
{
   task->cancelled = 1;
}

static void task_regular_reset(void)
{
   for (struct task_record *it = task_running.head; it; it = it->next)
      it->cancelled = 1;
}

// Every queued task one step.
static void task_regular_round(void)
{
   // Detached and reversed: the task pushed last runs first in this round.
   struct task_record *chain = NULL;
   struct task_record *task;
   while ((task = task_list_pop(&task_running)))
   {
      task->next = chain;
      chain = task;
   }
   while (chain)
   {
      task = chain;
      chain = chain->next;
      task->next = NULL;
      if (task->handler)
         task->handler(task);
      else
         task->finished = 1;
      // A finished task's final message comes with its completion below.
      if (!task->finished)
         task_queue_push_progress(task);
      task_list_append(task->finished ? &task_finished : &task_running, task);
   }
   task_queue_complete_finished();
}

// Rounds go on while the pass has time left, so that a task of many small
// steps (a large state written 4096 bytes at a time) ends in a few frames.
static void task_regular_gather(void)
{
   uint64_t start = task_budget_usec ? perf_monotonic_usec() : 0;
   do
      task_regular_round();
   while (task_budget_usec && task_running.head && perf_monotonic_usec() - start < task_budget_usec);
}

static void task_regular_wait(task_condition_t condition, void *data)
{
   while (task_running.head)
   {
      if (condition && !condition(data))
         return;
      task_regular_gather();
   }
}

static bool task_regular_find(task_finder_t finder, void *data)
{
   return task_queue_find_running(finder, data);
}

static void task_regular_retrieve(struct task_retrieve_data *request)
{
   task_queue_retrieve_running(request);
}

static void task_regular_init(void)
{
}

static void task_regular_deinit(void)
{
}

static struct task_queue_impl task_impl_regular = {
   .push = task_regular_push,
   .cancel = task_regular_cancel,
   .reset = task_regular_reset,
   .wait = task_regular_wait,
   .gather = task_regular_gather,
   .find = task_regular_find,
   .retrieve = task_regular_retrieve,
   .init = task_regular_init,
   .deinit = task_regular_deinit,
};

/* The one-worker form. */

static void task_threaded_worker(void *userdata)
{
   (void)userdata;
   for (;;)
   {
      mutex_lock(task_lock_running);
      if (!task_worker_alive)
      {
         mutex_unlock(task_lock_running);
         break;
      }
      struct task_record *task = task_running.head;
      if (!task)
      {
         condvar_wait_timeout(task_cond_work, task_lock_running, -1);
         mutex_unlock(task_lock_running);
         continue;
      }
      mutex_unlock(task_lock_running);

      if (task->handler)
         task->handler(task);
      else
         task_set_finished(task, true);

      mutex_lock(task_lock_state);
      bool finished = task->finished;
      mutex_unlock(task_lock_state);

      // The task leaves the running list and joins the other list in one
      // step, so a blocking task is never out of sight of the push check.
      // Only this thread removes tasks, so it is still the head.
      if (finished)
      {
         mutex_lock(task_lock_finished);
         mutex_lock(task_lock_running);
         mutex_lock(task_lock_queue);
         task_list_pop(&task_running);
         task_list_append(&task_finished, task);
         mutex_unlock(task_lock_queue);
         condvar_signal(task_cond_done);
         mutex_unlock(task_lock_running);
         mutex_unlock(task_lock_finished);
      }
      else
      {
         // Back to the tail: unfinished tasks take turns in pushing order.
         mutex_lock(task_lock_running);
         mutex_lock(task_lock_queue);
         task_list_pop(&task_running);
         task_list_append(&task_running, task);
         mutex_unlock(task_lock_queue);
         mutex_unlock(task_lock_running);
      }
   }
}

static void task_threaded_push(struct task_record *task)
{
   mutex_lock(task_lock_running);
   mutex_lock(task_lock_queue);
   task_list_append(&task_running, task);
   mutex_unlock(task_lock_queue);
   condvar_signal(task_cond_work);
   mutex_unlock(task_lock_running);
}

static void task_threaded_cancel(struct task_record *task)
{
   mutex_lock(task_lock_running);
   if (task_list_contains(&task_running, task))
      task->cancelled = 1;
   mutex_unlock(task_lock_running);
}

static void task_threaded_reset(void)
{
   mutex_lock(task_lock_running);
   for (struct task_record *it = task_running.head; it; it = it->next)
      it->cancelled = 1;
   mutex_unlock(task_lock_running);
}

static void task_threaded_gather(void)
{
   mutex_lock(task_lock_state);
   mutex_lock(task_lock_running);
   // A task that finished but has not moved to the finished list yet gets
   // its final message once, from its completion.
   for (struct task_record *it = task_running.head; it; it = it->next)
      if (!it->finished)
         task_queue_push_progress(it);
   mutex_unlock(task_lock_running);
   // Callbacks run with the state and finished-list locks held; the locks
   // are recursive, so callbacks may push tasks and use the accessors.
   mutex_lock(task_lock_finished);
   task_queue_complete_finished();
   mutex_unlock(task_lock_finished);
   mutex_unlock(task_lock_state);
}

static void task_threaded_wait(task_condition_t condition, void *data)
{
   for (;;)
   {
      task_threaded_gather();
      mutex_lock(task_lock_running);
      bool empty = !task_running.head;
      // Without a worker nothing would ever finish: stop instead of hanging.
      bool go_on = !empty && task_worker && (!condition || condition(data));
      if (go_on)
         condvar_wait_timeout(task_cond_done, task_lock_running, TASK_WAIT_ROUND_MS);
      mutex_unlock(task_lock_running);
      if (go_on)
         continue;
      // A task that finished after the gather above is delivered too.
      task_threaded_gather();
      return;
   }
}

static bool task_threaded_find(task_finder_t finder, void *data)
{
   mutex_lock(task_lock_running);
   bool found = task_queue_find_running(finder, data);
   mutex_unlock(task_lock_running);
   return found;
}

static void task_threaded_retrieve(struct task_retrieve_data *request)
{
   mutex_lock(task_lock_running);
   task_queue_retrieve_running(request);
   mutex_unlock(task_lock_running);
}

static void task_threaded_release(void)
{
   condvar_free(task_cond_work);
   condvar_free(task_cond_done);
   mutex_free(task_lock_state);
   mutex_free(task_lock_finished);
   mutex_free(task_lock_running);
   mutex_free(task_lock_queue);
   task_cond_work = NULL;
   task_cond_done = NULL;
   task_lock_state = NULL;
   task_lock_finished = NULL;
   task_lock_running = NULL;
   task_lock_queue = NULL;
}

static void task_threaded_init(void)
{
   task_lock_state = mutex_new();
   task_lock_finished = mutex_new();
   task_lock_running = mutex_new();
   task_lock_queue = mutex_new();
   task_cond_work = condvar_new();
   task_cond_done = condvar_new();
   if (!task_lock_state || !task_lock_finished || !task_lock_running || !task_lock_queue || !task_cond_work ||
       !task_cond_done)
   {
      task_threaded_release();
      return;
   }
   mutex_lock(task_lock_running);
   task_worker_alive = true;
   mutex_unlock(task_lock_running);
   task_worker = thread_create(task_threaded_worker, NULL);
   if (!task_worker)
      task_worker_alive = false;
}

static void task_threaded_deinit(void)
{
   if (task_worker)
   {
      mutex_lock(task_lock_running);
      task_worker_alive = false;
      condvar_signal(task_cond_work);
      mutex_unlock(task_lock_running);
      thread_join(task_worker);
      task_worker = NULL;
   }
   task_threaded_release();
}

static struct task_queue_impl task_impl_threaded = {
   .push = task_threaded_push,
   .cancel = task_threaded_cancel,
   .reset = task_threaded_reset,
   .wait = task_threaded_wait,
   .gather = task_threaded_gather,
   .find = task_threaded_find,
   .retrieve = task_threaded_retrieve,
   .init = task_threaded_init,
   .deinit = task_threaded_deinit,
};

/* The front of the queue. */

// Makes the form that the flag asks for current. A threaded form whose
// worker cannot start would leave every task stalled: the queue then stays
// on the main thread.
static void task_queue_start(void)
{
   task_impl_current = task_threaded_wanted ? &task_impl_threaded : &task_impl_regular;
   task_impl_current->msg_push = task_msg_hook_saved;
   task_impl_current->init();
   if (task_impl_current == &task_impl_threaded && !task_worker)
   {
      log_error("[Task]: Could not start the task worker thread; tasks run on the main "
                "thread.\n");
      task_threaded_deinit();
      task_threaded_wanted = false;
      task_impl_current = &task_impl_regular;
      task_impl_current->msg_push = task_msg_hook_saved;
      task_impl_current->init();
   }
}

void task_queue_init(bool threaded, task_queue_msg_hook_t hook)
{
   task_queue_deinit();
   task_budget_usec = 0;
   task_msg_hook_saved = hook;
   task_threaded_wanted = threaded;
   task_queue_start();
}

void task_queue_deinit(void)
{
   if (task_impl_current)
      task_impl_current->deinit();
   task_impl_current = NULL;
}

void task_queue_set_time_budget(unsigned usec)
{
   task_budget_usec = usec;
}

bool *task_queue_threaded_flag(void)
{
   return &task_threaded_wanted;
}

bool task_queue_is_threaded(void)
{
   return task_impl_current == &task_impl_threaded;
}

void task_queue_check(void)
{
   if (task_threaded_wanted != task_queue_is_threaded() || !task_impl_current)
   {
      task_queue_deinit();
      task_queue_start();
   }
   task_impl_current->gather();
}

static bool task_queue_has_blocking(void)
{
   for (const struct task_record *it = task_running.head; it; it = it->next)
      if (it->type == TASK_TYPE_BLOCKING)
         return true;
   return false;
}

bool task_queue_push(struct task_record *task)
{
   if (!task)
      return false;
   // The check and the push are one step under the list locks (recursive,
   // so the form's own push takes them again).
   mutex_lock(task_lock_running);
   mutex_lock(task_lock_queue);
   bool refused = task->type == TASK_TYPE_BLOCKING && task_queue_has_blocking();
   // Before the queue is started tasks wait in the running list.
   if (!refused)
      (task_impl_current ? task_impl_current : &task_impl_regular)->push(task);
   mutex_unlock(task_lock_queue);
   mutex_unlock(task_lock_running);
   if (refused)
   {
      if (task->cleanup)
         task->cleanup(task);
      task_record_free(task);
   }
   return !refused;
}

void task_queue_cancel(struct task_record *task)
{
   if (task_impl_current && task)
      task_impl_current->cancel(task);
}

void task_queue_reset(void)
{
   if (task_impl_current)
      task_impl_current->reset();
}

void task_queue_wait(task_condition_t condition, void *data)
{
   if (task_impl_current)
      task_impl_current->wait(condition, data);
}

bool task_queue_find(task_finder_t finder, void *data)
{
   return task_impl_current && finder && task_impl_current->find(finder, data);
}

void task_queue_retrieve(struct task_retrieve_data *request)
{
   if (task_impl_current && request && request->func)
      task_impl_current->retrieve(request);
}

void task_set_finished(struct task_record *task, bool finished)
{
   mutex_lock(task_lock_state);
   task->finished = finished ? 1 : 0;
   mutex_unlock(task_lock_state);
}

void task_set_error(struct task_record *task, char *error)
{
   mutex_lock(task_lock_state);
   if (task->error != error)
      free(task->error);
   task->error = error;
   mutex_unlock(task_lock_state);
}

void task_set_title(struct task_record *task, char *title)
{
   mutex_lock(task_lock_state);
   if (task->title != title)
      free(task->title);
   task->title = title;
   mutex_unlock(task_lock_state);
}

void task_free_title(struct task_record *task)
{
   mutex_lock(task_lock_state);
   free(task->title);
   task->title = NULL;
   mutex_unlock(task_lock_state);
}

void task_set_progress(struct task_record *task, int8_t progress)
{
   mutex_lock(task_lock_state);
   task->progress = progress;
   mutex_unlock(task_lock_state);
}

bool task_get_mute(struct task_record *task)
{
   mutex_lock(task_lock_state);
   bool mute = task->mute != 0;
   mutex_unlock(task_lock_state);
   return mute;
}

void task_set_data(struct task_record *task, void *data)
{
   mutex_lock(task_lock_running);
   task->task_data = data;
   mutex_unlock(task_lock_running);
}

void task_set_cancelled(struct task_record *task)
{
   mutex_lock(task_lock_running);
   task->cancelled = 1;
   mutex_unlock(task_lock_running);
}

bool task_get_cancelled(struct task_record *task)
{
   mutex_lock(task_lock_running);
   bool cancelled = task->cancelled != 0;
   mutex_unlock(task_lock_running);
   return cancelled;
}
