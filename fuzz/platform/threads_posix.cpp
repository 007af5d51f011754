// Threads, locks and condition variables over POSIX threads, for the
// native build (the task queue that reads save states uses them).
#include "kelora-common/threads/threads.h"

#include <errno.h>
#include <pthread.h>
#include <stdlib.h>
#include <time.h>

// Shared by the creator and the running thread; thread_join frees it, so each created thread needs
// exactly one join.
struct thread_record
{
   pthread_t thread;
   thread_function function;
   void *userdata;
};

struct mutex
{
   pthread_mutex_t lock;
};

struct condition
{
   pthread_cond_t cond;
};

static void *thread_start(void *data)
{
   struct thread_record *record = (struct thread_record *)data;
   record->function(record->userdata);
   return NULL;
}

struct thread_record *thread_create(thread_function function, void *userdata)
{
   struct thread_record *record = (struct thread_record *)calloc(1, sizeof(*record));
   if (!record)
      return NULL;
   // Filled in before pthread_create, because the new thread may read the record at once.
   record->function = function;
   record->userdata = userdata;
   if (pthread_create(&record->thread, NULL, thread_start, record) != 0)
   {
      free(record);
      return NULL;
   }
   return record;
}

void thread_join(struct thread_record *thread)
{
   if (!thread)
      return;
   // The record is freed only after the thread has ended.
   pthread_join(thread->thread, NULL);
   free(thread);
}

struct mutex *mutex_new(void)
{
   struct mutex *lock = (struct mutex *)calloc(1, sizeof(*lock));
   if (lock && pthread_mutex_init(&lock->lock, NULL) != 0)
   {
      free(lock);
      return NULL;
   }
   return lock;
}

void mutex_free(struct mutex *lock)
{
   if (!lock)
      return;
   // The lock must be free and without waiters when it is destroyed.
   pthread_mutex_destroy(&lock->lock);
   free(lock);
}

void mutex_lock(struct mutex *lock)
{
   if (lock)
      pthread_mutex_lock(&lock->lock);
}

void mutex_unlock(struct mutex *lock)
{
   if (lock)
      pthread_mutex_unlock(&lock->lock);
}

struct condition *condvar_new(void)
{
   struct condition *cond = (struct condition *)calloc(1, sizeof(*cond));
   if (cond && pthread_cond_init(&cond->cond, NULL) != 0)
   {
      free(cond);
      return NULL;
   }
   return cond;
}

void condvar_free(struct condition *cond)
{
   if (!cond)
      return;
   pthread_cond_destroy(&cond->cond);
   free(cond);
}

// The caller holds the lock, which is released during the wait and held again on return. A
// negative timeout waits without limit; false covers a timeout as well as an error. A wake-up can
// come without a signal, so callers test their condition again.
bool condvar_wait_timeout(struct condition *cond, struct mutex *lock, int64_t timeout_ms)
{
   if (!cond || !lock)
      return false;
   if (timeout_ms < 0)
      return pthread_cond_wait(&cond->cond, &lock->lock) == 0;
   struct timespec until;
   // pthread_cond_timedwait takes a point in time, not a length, and a condition made with default
   // attributes measures it on the realtime clock.
   clock_gettime(CLOCK_REALTIME, &until);
   until.tv_sec += timeout_ms / 1000;
   until.tv_nsec += (timeout_ms % 1000) * 1000000;
   // Nanoseconds must stay below one second or the wait is refused. 1500 ms from 10.7 s gives 11 s
   // and 1200000000 ns, carried to 12 s and 200000000 ns. Both parts are under a second, so one
   // carry is enough.
   if (until.tv_nsec >= 1000000000)
   {
      until.tv_sec++;
      until.tv_nsec -= 1000000000;
   }
   return pthread_cond_timedwait(&cond->cond, &lock->lock, &until) == 0;
}

void condvar_signal(struct condition *cond)
{
   if (cond)
      pthread_cond_signal(&cond->cond);
}
