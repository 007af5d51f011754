#ifndef TESTS_TASKS_TASK_TEST_SUPPORT_H
#define TESTS_TASKS_TASK_TEST_SUPPORT_H

#include <windows.h>

#include "kelora-common/queues/task_queue.h"

// Runs the queue until done() or a generous time bound; false on timeout.
template <typename F> bool run_queue_until(F done)
{
   const ULONGLONG deadline = GetTickCount64() + 30000;
   while (!done())
   {
      if (GetTickCount64() > deadline)
         return false;
      task_queue_check();
      if (task_queue_is_threaded())
         Sleep(1);
   }
   return true;
}

#endif
