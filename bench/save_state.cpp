// Save-state task cost for a 16 MiB state: main-loop passes and time with
// the main-thread queue, time with the worker queue, against one whole
// write of the same buffer through the save-file path.
#include "core.h"
#include "kelora-common/queues/task_queue.h"
#include "kelora-common/streams/file_stream.h"
#include "runloop.h"
#include "save_file.h"
#include "tasks/task_save.h"

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const size_t state_size = 16u << 20;
static unsigned char *state;

static size_t bench_serialize_size(void)
{
   return state_size;
}

static bool bench_serialize(void *data, size_t size)
{
   memcpy(data, state, size);
   return true;
}

static void no_messages(struct task_record *, const char *, unsigned, unsigned, bool)
{
}

static bool any_task(struct task_record *, void *)
{
   return true;
}

static double seconds_since(LARGE_INTEGER start)
{
   LARGE_INTEGER now, frequency;
   QueryPerformanceCounter(&now);
   QueryPerformanceFrequency(&frequency);
   return (double)(now.QuadPart - start.QuadPart) / (double)frequency.QuadPart;
}

static void run(bool threaded, const char *path)
{
   task_queue_init(threaded, no_messages);
   file_stream_delete(path);
   LARGE_INTEGER start;
   QueryPerformanceCounter(&start);
   content_save_state(path, true, true);
   unsigned passes = 0;
   do
   {
      task_queue_check();
      passes++;
      if (threaded)
         Sleep(0);
   } while (task_queue_find(any_task, NULL));
   double took = seconds_since(start);
   // The worker does not wait for the main loop, so only the main-thread
   // form's passes are a cost (one step per pass).
   if (threaded)
      printf("%-22s %8.1f ms\n", "worker queue:", took * 1000.0);
   else
      printf("%-22s %8.1f ms  %6u main-loop passes (%.1f s at 60 passes a second)\n",
             "main-thread queue:", took * 1000.0, passes, passes / 60.0);
   task_queue_deinit();
}

int main(int argc, char **argv)
{
   const char *path = argc > 1 ? argv[1] : "bench_save_state.state";
   runloop_ctl(RUNLOOP_CTL_PREINIT, NULL);
   state = (unsigned char *)malloc(state_size);
   for (size_t i = 0; i < state_size; i++)
      state[i] = (unsigned char)(i * 31);
   struct core_api_table *core = core_api_table_ptr();
   core->serialize_size = bench_serialize_size;
   core->serialize = bench_serialize;

   printf("state of %u MiB in steps of %u bytes\n", (unsigned)(state_size >> 20), (unsigned)STATE_TASK_STEP);
   run(false, path);
   run(true, path);
   LARGE_INTEGER start;
   QueryPerformanceCounter(&start);
   save_file_replace(path, state, (int64_t)state_size);
   printf("%-22s %8.1f ms\n", "one whole write:", seconds_since(start) * 1000.0);
   file_stream_delete(path);
   free(state);
   return 0;
}
