#include "run/runloop_msg.h"

#include <string>

#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/log/log.h"
#include "kelora-common/queues/message_queue.h"
#include "kelora-common/threads/threads.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"
#include "run/run_state.h"

enum
{
   RUNLOOP_MSG_QUEUE_SIZE = 8
};

static struct msg_queue *runloop_msg_queue;
// Without it (it could not be made) the queue runs unlocked.
static struct mutex *runloop_msg_queue_lock;

static char runloop_fatal_text[256];
static unsigned runloop_fatal_armed;

void runloop_msg_queue_deinit(void)
{
   struct mutex *lock = runloop_msg_queue_lock;
   mutex_lock(lock);
   msg_queue_free(runloop_msg_queue);
   runloop_msg_queue = NULL;
   runloop_msg_queue_lock = NULL;
   mutex_unlock(lock);
   mutex_free(lock);
}

void runloop_msg_queue_init(void)
{
   runloop_msg_queue_deinit();
   runloop_msg_queue = msg_queue_new(RUNLOOP_MSG_QUEUE_SIZE);
   runloop_msg_queue_lock = mutex_new();
}

void runloop_msg_queue_push(const char *text, unsigned priority, unsigned duration, bool flush)
{
   mutex_lock(runloop_msg_queue_lock);
   if (flush)
      msg_queue_clear(runloop_msg_queue);
   // A full queue drops the message.
   if (runloop_msg_queue)
      msg_queue_push(runloop_msg_queue, text, priority, duration);
   mutex_unlock(runloop_msg_queue_lock);
}

void runloop_task_msg_push(struct task_record *task, const char *text, unsigned priority, unsigned duration, bool flush)
{
   (void)task;
   runloop_msg_queue_push(text, priority, duration, flush);
}

const char *runloop_msg_queue_pull(void)
{
   // The queue's own text is freed by the next flushing push, which a task
   // may make on its worker at any time: the caller gets a copy taken under
   // the lock.
   static std::string pulled;
   mutex_lock(runloop_msg_queue_lock);
   const char *text = msg_queue_pull(runloop_msg_queue);
   if (text)
      pulled = text;
   mutex_unlock(runloop_msg_queue_lock);
   return text ? pulled.c_str() : NULL;
}

void runloop_msg_queue_clear(void)
{
   mutex_lock(runloop_msg_queue_lock);
   msg_queue_clear(runloop_msg_queue);
   mutex_unlock(runloop_msg_queue_lock);
}

// Thrown by runloop_fatal_error, caught only by runloop_fatal_guard; the
// unwinding runs the destructors of every frame in between.
struct runloop_fatal_return
{
};

bool runloop_fatal_guard(bool (*startup)(void *userdata), void *userdata)
{
   runloop_fatal_armed++;
   try
   {
      bool ret = startup(userdata);
      runloop_fatal_armed--;
      return ret;
   }
   catch (const runloop_fatal_return &)
   {
      runloop_fatal_armed--;
      log_error("%s: \"%s\"\n", msg_text_get(MSG_FATAL_ERROR_RECEIVED_IN), runloop_fatal_text);
      return false;
   }
}

void runloop_fatal_error(const char *text)
{
   // A fixed location: the text this failure reports, not where the check stands.
   if (!runloop_get_error_on_init() || !runloop_fatal_armed)
      log_assert_failed("vantoro", 2494);
   strlcpy(runloop_fatal_text, text ? text : "", sizeof(runloop_fatal_text));
   throw runloop_fatal_return();
}

const char *runloop_fatal_error_text(void)
{
   return runloop_fatal_text;
}
