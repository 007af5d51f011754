/*
 * Runs a plain callback on a Windows thread. thread_create packs the callback and its argument
 * into a heap record, the trampoline unpacks and frees it on the new thread, and thread_join
 * waits, closes the handle and frees the caller's record.
 */
#include "kelora-common/threads/threads.h"

#include <windows.h>

#include <stdlib.h>

struct thread_start_record
{
   thread_function function;
   void *userdata;
};

struct thread_record
{
   HANDLE handle;
   DWORD id;
};

static DWORD WINAPI thread_start_trampoline(void *data)
{
   struct thread_start_record *start = (struct thread_start_record *)data;
   thread_function function = start->function;
   void *userdata = start->userdata;
   free(start);
   function(userdata);
   return 0;
}

struct thread_record *thread_create(thread_function function, void *userdata)
{
   if (!function)
      return NULL;
   struct thread_start_record *start = (struct thread_start_record *)calloc(1, sizeof(*start));
   struct thread_record *thread = (struct thread_record *)calloc(1, sizeof(*thread));
   if (!start || !thread)
   {
      free(start);
      free(thread);
      return NULL;
   }
   start->function = function;
   start->userdata = userdata;
   thread->handle = CreateThread(NULL, 0, thread_start_trampoline, start, 0, &thread->id);
   if (!thread->handle)
   {
      // No thread started, so the trampoline will not free start; after a success it belongs to
      // the new thread and must not be touched here.
      free(start);
      free(thread);
      return NULL;
   }
   return thread;
}

void thread_join(struct thread_record *thread)
{
   if (!thread)
      return;
   WaitForSingleObject(thread->handle, INFINITE);
   CloseHandle(thread->handle);
   free(thread);
}
