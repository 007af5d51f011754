#include "kelora-common/threads/threads.h"

#include "kelora-common/time/perf_counter.h"

#include <windows.h>

#include <stdlib.h>

// Waiters queue up in records on their own stacks. A signal takes the head
// out of the queue and marks it; every sleeper wakes and all but the marked
// one go back to sleep. That keeps the order strictly first come, first
// woken, which the platform's own condition variable does not promise.
struct condition_waiter
{
   struct condition_waiter *next;
   bool signalled;
};

struct condition
{
   CRITICAL_SECTION section;
   CONDITION_VARIABLE wake;
   struct condition_waiter *head;
   struct condition_waiter *tail;
};

struct condition *condvar_new(void)
{
   struct condition *cond = (struct condition *)calloc(1, sizeof(*cond));
   if (!cond)
      return NULL;
   InitializeCriticalSection(&cond->section);
   InitializeConditionVariable(&cond->wake);
   return cond;
}

void condvar_free(struct condition *cond)
{
   if (!cond)
      return;
   DeleteCriticalSection(&cond->section);
   free(cond);
}

static void condvar_unlink(struct condition *cond, struct condition_waiter *waiter)
{
   struct condition_waiter *previous = NULL;
   for (struct condition_waiter *it = cond->head; it; previous = it, it = it->next)
   {
      if (it != waiter)
         continue;
      if (previous)
         previous->next = it->next;
      else
         cond->head = it->next;
      if (cond->tail == it)
         cond->tail = previous;
      return;
   }
}

bool condvar_wait_timeout(struct condition *cond, struct mutex *lock, int64_t timeout_ms)
{
   if (!cond)
      return false;
   struct condition_waiter waiter = {NULL, false};
   uint64_t start = timeout_ms >= 0 ? perf_monotonic_usec() : 0;

   // The internal section is entered before the caller's lock is left, so a
   // signal sent right after the caller's check cannot be missed.
   EnterCriticalSection(&cond->section);
   if (cond->tail)
      cond->tail->next = &waiter;
   else
      cond->head = &waiter;
   cond->tail = &waiter;
   mutex_unlock(lock);

   while (!waiter.signalled)
   {
      DWORD wait_ms = INFINITE;
      if (timeout_ms >= 0)
      {
         uint64_t limit = (uint64_t)timeout_ms * 1000u;
         uint64_t elapsed = perf_monotonic_usec() - start;
         if (elapsed >= limit)
            break;
         uint64_t rest = (limit - elapsed + 999u) / 1000u;
         wait_ms = rest >= INFINITE ? INFINITE - 1 : (DWORD)rest;
      }
      SleepConditionVariableCS(&cond->wake, &cond->section, wait_ms);
   }

   bool signalled = waiter.signalled;
   if (!signalled)
      condvar_unlink(cond, &waiter);
   LeaveCriticalSection(&cond->section);
   // Taken after leaving the internal section: the order of taking stays
   // caller's lock first, internal section second.
   mutex_lock(lock);
   return signalled;
}

void condvar_signal(struct condition *cond)
{
   if (!cond)
      return;
   EnterCriticalSection(&cond->section);
   struct condition_waiter *waiter = cond->head;
   if (waiter)
   {
      cond->head = waiter->next;
      if (!cond->head)
         cond->tail = NULL;
      waiter->signalled = true;
   }
   LeaveCriticalSection(&cond->section);
   if (waiter)
      WakeAllConditionVariable(&cond->wake);
}
