/*
 * Puts a Windows critical section in a heap record; the recursive locking comes from the section
 * itself.
 */
#include "kelora-common/threads/threads.h"

#include <windows.h>

#include <stdlib.h>

struct mutex
{
   CRITICAL_SECTION section;
};

struct mutex *mutex_new(void)
{
   struct mutex *lock = (struct mutex *)calloc(1, sizeof(*lock));
   if (!lock)
      return NULL;
   InitializeCriticalSection(&lock->section);
   return lock;
}

void mutex_free(struct mutex *lock)
{
   if (!lock)
      return;
   // No thread may still own or wait for the lock here, since its memory goes next.
   DeleteCriticalSection(&lock->section);
   free(lock);
}

void mutex_lock(struct mutex *lock)
{
   if (lock)
      EnterCriticalSection(&lock->section);
}

void mutex_unlock(struct mutex *lock)
{
   if (lock)
      LeaveCriticalSection(&lock->section);
}

bool mutex_trylock(struct mutex *lock)
{
   return !lock || TryEnterCriticalSection(&lock->section);
}
