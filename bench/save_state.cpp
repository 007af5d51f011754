// Save-state task cost for a 16 MiB state: with the main-thread queue the
// main-loop passes (frames) it takes, the longest pass and the time, with
// the program's time budget a pass and with one round of steps a pass; the
// load the same way; the worker queue's time; against one whole write of
// the same buffer through the save-file path and one whole read of the
// file, and the longest pass against a pass's budget.
#include "bench/bench_row.h"
#include "content/save_file.h"
#include "core/core.h"
#include "kelora-common/queues/task_queue.h"
#include "kelora-common/streams/file_stream.h"
#include "runloop.h"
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

static bool bench_unserialize(const void *data, size_t size)
{
   return size == state_size && memcmp(data, state, size) == 0;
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

struct queue_run
{
   double ms;
   double longest_ms;
   unsigned passes;
};

// Runs the queue until the pushed task is done, one check a main-loop pass.
static struct queue_run run(bool threaded, unsigned budget_usec, bool save, const char *path)
{
   task_queue_init(threaded, no_messages);
   task_queue_set_time_budget(budget_usec);
   if (save)
      file_stream_delete(path);
   struct queue_run result = {};
   LARGE_INTEGER start;
   QueryPerformanceCounter(&start);
   if (save)
      content_save_state(path, true, true);
   else
      content_load_state(path, false, false);
   do
   {
      LARGE_INTEGER pass;
      QueryPerformanceCounter(&pass);
      task_queue_check();
      double took = seconds_since(pass) * 1000.0;
      if (took > result.longest_ms)
         result.longest_ms = took;
      result.passes++;
      if (threaded)
         Sleep(0);
   } while (task_queue_find(any_task, NULL));
   result.ms = seconds_since(start) * 1000.0;
   task_queue_deinit();
   return result;
}

static void print_run(const char *what, struct queue_run r)
{
   printf("%-40s %8.1f ms  %6u main-loop passes (%.1f s at 60 passes a second), longest %.2f ms\n", what, r.ms,
          r.passes, r.passes / 60.0, r.longest_ms);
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
   core->unserialize = bench_unserialize;

   printf("state of %u MiB in steps of %u bytes; a pass's budget %u us\n", (unsigned)(state_size >> 20),
          (unsigned)STATE_TASK_STEP, (unsigned)RUNLOOP_TASK_TIME_BUDGET_USEC);
   struct queue_run save = run(false, RUNLOOP_TASK_TIME_BUDGET_USEC, true, path);
   print_run("main-thread queue, save:", save);
   struct queue_run load = run(false, RUNLOOP_TASK_TIME_BUDGET_USEC, false, path);
   print_run("main-thread queue, load:", load);
   print_run("main-thread queue, save, a step a pass:", run(false, 0, true, path));
   printf("%-40s %8.1f ms\n", "worker queue, save:", run(true, 0, true, path).ms);
   LARGE_INTEGER start;
   QueryPerformanceCounter(&start);
   save_file_replace(path, state, (int64_t)state_size);
   double whole = seconds_since(start) * 1000.0;
   printf("%-40s %8.1f ms\n", "one whole write:", whole);
   void *read_back = NULL;
   int64_t read_length = 0;
   QueryPerformanceCounter(&start);
   file_stream_read_file(path, &read_back, &read_length);
   double whole_read = seconds_since(start) * 1000.0;
   free(read_back);
   printf("%-40s %8.1f ms\n", "one whole read:", whole_read);
   file_stream_delete(path);
   free(state);

   // Spread over passes, the work may take longer than at once, but not
   // much; no pass may take much longer than its budget.
   bench_row("16 MiB state saved, main-thread queue", save.ms, "one whole write", whole, "ms", "ratio<=2");
   bench_row("16 MiB state saved, main-thread queue", save.passes, NULL, 0, "frames", "");
   bench_row("16 MiB state saved, longest pass", save.longest_ms, "a pass's budget",
             RUNLOOP_TASK_TIME_BUDGET_USEC / 1000.0, "ms", "ratio<=3");
   bench_row("16 MiB state loaded, main-thread queue", load.ms, "one whole read", whole_read, "ms", "ratio<=3");
   bench_row("16 MiB state loaded, main-thread queue", load.passes, NULL, 0, "frames", "");
   return 0;
}
