// Downloads each URL given (bench/http_fetch.sh serves them) with the bare
// client loop (http_update called without pause until it ends) and with
// the transfer task on the threaded task queue, best of three runs each;
// prints one line per URL and way:
//   URL loop|task: BYTES bytes in SECONDS s: RATE MB/s
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include "kelora-common/queues/task_queue.h"
#include "kelora-common/time/perf_counter.h"
#include "network/net_http.h"
#include "tasks/task_http.h"

// The body's length, or -1 when the download failed.
static long long bench_fetch_loop(const char *url)
{
   struct http_connection *conn = http_connection_new(url, "GET", NULL);
   if (!conn || !http_connection_iterate(conn) || !http_connection_done(conn))
   {
      http_connection_free(conn);
      return -1;
   }
   struct http_transfer *t = http_request_send(conn);
   http_connection_free(conn);
   if (!t)
      return -1;
   while (!http_update(t, NULL, NULL))
   {
   }
   long long len = http_error(t) ? -1 : (long long)t->len;
   free(t->data);
   http_transfer_free(t);
   return len;
}

static long long bench_task_len;
static bool bench_task_done;

static void bench_task_cb(struct task_record *, void *task_data, void *, const char *error)
{
   struct http_transfer_data *data = (struct http_transfer_data *)task_data;
   bench_task_len = data && !error ? (long long)data->len : -1;
   if (data)
      free(data->data);
   free(data);
   bench_task_done = true;
}

static long long bench_fetch_task(const char *url)
{
   bench_task_done = false;
   if (!task_push_http_transfer(http_connection_new(url, "GET", NULL), url, true, "bench", bench_task_cb, NULL, false))
      return -1;
   // The main loop's pace: one look at the queue a millisecond.
   while (!bench_task_done)
   {
      task_queue_check();
      Sleep(1);
   }
   return bench_task_len;
}

int main(int argc, char **argv)
{
   task_queue_init(true, NULL);
   for (int i = 1; i < argc; i++)
   {
      const char *ways[] = {"loop", "task"};
      for (int way = 0; way < 2; way++)
      {
         double best = 0;
         long long len = -1;
         for (int run = 0; run < 3; run++)
         {
            uint64_t start = perf_monotonic_usec();
            len = way ? bench_fetch_task(argv[i]) : bench_fetch_loop(argv[i]);
            double seconds = (double)(perf_monotonic_usec() - start) / 1e6;
            if (len < 0)
               break;
            if (run == 0 || seconds < best)
               best = seconds;
         }
         if (len < 0)
            printf("%s %s: failed\n", argv[i], ways[way]);
         else
            printf("%s %s: %lld bytes in %.3f s: %.1f MB/s\n", argv[i], ways[way], len, best, (double)len / 1e6 / best);
         fflush(stdout);
      }
   }
   task_queue_deinit();
   return 0;
}
