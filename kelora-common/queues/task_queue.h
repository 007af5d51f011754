#ifndef KELORA_COMMON_QUEUES_TASK_QUEUE_H
#define KELORA_COMMON_QUEUES_TASK_QUEUE_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

enum task_type
{
   TASK_TYPE_NONE = 0,
   // At most one blocking task is queued at a time.
   TASK_TYPE_BLOCKING = 1
};

struct task_record;

typedef void (*task_handler_t)(struct task_record *task);
typedef void (*task_callback_t)(struct task_record *task, void *task_data, void *user_data, const char *error);
typedef void (*task_cleanup_t)(struct task_record *task);
typedef void (*task_progress_cb_t)(struct task_record *task);
typedef bool (*task_finder_t)(struct task_record *task, void *data);
typedef bool (*task_condition_t)(void *data);
typedef bool (*task_retriever_t)(struct task_record *task, void *element);
typedef void (*task_queue_msg_hook_t)(struct task_record *task, const char *text, unsigned priority, unsigned duration,
                                      bool flush);

// One background job. Its handler does one bounded step per call until it
// sets finished; the queue then, on the main thread, posts the final
// progress, calls callback and cleanup and frees the record, the error and
// the title. task_data passes to the callback, which owns it.
struct task_record
{
   task_handler_t handler;
   task_callback_t callback;
   task_cleanup_t cleanup;
   uint8_t finished;
   uint8_t cancelled;
   uint8_t mute;
   void *task_data;
   void *user_data;
   void *state;
   char *error;     // owned; non-NULL means the task failed
   int8_t progress; // 0 to 100; negative: cannot be measured
   task_progress_cb_t progress_cb;
   char *title;   // owned; NULL: no progress messages
   uint32_t type; // enum task_type
   uint32_t ident;
   void *frontend_userdata;
   struct task_record *next;
};

struct task_retrieve_node
{
   struct task_retrieve_node *next;
   void *element;
};

// A request for copies of the queued tasks that run handler: func copies a
// task into a zeroed element of element_size bytes and answers whether to
// keep it. Kept nodes are appended to list; the caller frees each node and
// its element with free().
struct task_retrieve_data
{
   task_handler_t handler;
   size_t element_size;
   task_retriever_t func;
   struct task_retrieve_node *list;
};

// The operations of one form of the queue.
struct task_queue_impl
{
   task_queue_msg_hook_t msg_push;
   void (*push)(struct task_record *task);
   void (*cancel)(struct task_record *task);
   void (*reset)(void);
   void (*wait)(task_condition_t condition, void *data);
   void (*gather)(void);
   bool (*find)(task_finder_t finder, void *data);
   void (*retrieve)(struct task_retrieve_data *request);
   void (*init)(void);
   void (*deinit)(void);
};

// A zeroed record with the next ident; NULL when out of memory.
struct task_record *task_init(void);

// Starts the main-thread form or the one-worker form (after ending the one
// in use), with hook receiving every progress message.
void task_queue_init(bool threaded, task_queue_msg_hook_t hook);

// Ends the form in use (the worker finishes its current step first). Queued
// tasks stay queued for the next form.
void task_queue_deinit(void);

// The main-thread form's time for one task_queue_check: rounds of steps
// (every queued task one step) go on until it is spent or no task is left.
// task_queue_init sets 0: one round a check.
void task_queue_set_time_budget(unsigned usec);

// The flag that chooses the form: when it differs from the form in use, the
// next task_queue_check switches.
bool *task_queue_threaded_flag(void);

// True while the one-worker form is in use.
bool task_queue_is_threaded(void);

// Once per main-loop pass: switches form when asked to, then runs the queued
// tasks a step, or as many rounds as the time budget holds (main-thread
// form), and delivers the finished ones.
void task_queue_check(void);

// Queues the task. A blocking task is refused while another is queued: then
// its cleanup runs, the record is freed and the result is false.
bool task_queue_push(struct task_record *task);

void task_queue_cancel(struct task_record *task);
// Cancels every queued task.
void task_queue_reset(void);
// Gathers until no task is queued or condition (when given) answers false;
// what finished by then is delivered.
void task_queue_wait(task_condition_t condition, void *data);
// True when finder answers true for a queued task.
bool task_queue_find(task_finder_t finder, void *data);
void task_queue_retrieve(struct task_retrieve_data *request);

// Posts the task's progress as an on-screen message through the hook.
void task_queue_push_progress(struct task_record *task);

// Formats a message (at most 1023 bytes) and hands it to the hook.
void task_queue_push_message(struct task_record *task, unsigned priority, unsigned duration, bool flush,
                             const char *format, ...) __attribute__((format(gnu_printf, 5, 6)));

// Accessors for the fields that the main thread reads while a handler runs
// on the worker; they take the queue's locks while the worker exists.
void task_set_finished(struct task_record *task, bool finished);
void task_set_error(struct task_record *task, char *error);
void task_set_title(struct task_record *task, char *title);
void task_free_title(struct task_record *task);
void task_set_progress(struct task_record *task, int8_t progress);
bool task_get_mute(struct task_record *task);
void task_set_data(struct task_record *task, void *data);
void task_set_cancelled(struct task_record *task);
bool task_get_cancelled(struct task_record *task);

#endif
