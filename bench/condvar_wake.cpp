// Signal-to-wake cost of the first-come condition variable, against a pair
// of plain Win32 auto-reset events doing the same ping-pong.
#include "bench/bench_row.h"
#include "kelora-common/threads/threads.h"
#include "kelora-common/time/perf_counter.h"

#include <windows.h>

#include <stdio.h>

// Two threads pass a turn back and forth 20000 times, once over a mutex with two condition
// variables and once over two auto-reset events, and the mean time of a round trip is printed for
// each. In both halves the main thread moves first and the worker answers, so one round trip holds
// two wake-ups. Both sides must loop equally often, or one would wait for a move that never comes.
static const int rounds = 20000;

struct ping_pong
{
   mutex *lock;
   condition *to_worker;
   condition *to_main;
   int turn; // 0: main's move, 1: worker's move; under lock
};

static void condvar_worker(void *data)
{
   ping_pong *p = (ping_pong *)data;
   mutex_lock(p->lock);
   for (int i = 0; i < rounds; i++)
   {
      // Testing turn before waiting covers a signal sent before the worker got here: turn is
      // already 1 and no wait is needed. Testing it again after a wake keeps an early return from
      // passing for main's move.
      while (p->turn != 1)
         condvar_wait_timeout(p->to_worker, p->lock, -1);
      p->turn = 0;
      condvar_signal(p->to_main);
   }
   mutex_unlock(p->lock);
}

static double condvar_round_trip_usec(void)
{
   ping_pong p = {mutex_new(), condvar_new(), condvar_new(), 0};
   thread_record *worker = thread_create(condvar_worker, &p);
   uint64_t start = perf_monotonic_usec();
   mutex_lock(p.lock);
   for (int i = 0; i < rounds; i++)
   {
      p.turn = 1;
      condvar_signal(p.to_worker);
      while (p.turn != 0)
         condvar_wait_timeout(p.to_main, p.lock, -1);
   }
   mutex_unlock(p.lock);
   uint64_t elapsed = perf_monotonic_usec() - start;
   // The worker may still be unlocking, so it is joined before the lock goes.
   thread_join(worker);
   condvar_free(p.to_worker);
   condvar_free(p.to_main);
   mutex_free(p.lock);
   return (double)elapsed / rounds;
}

struct event_pair
{
   HANDLE to_worker;
   HANDLE to_main;
};

static void event_worker(void *data)
{
   event_pair *e = (event_pair *)data;
   for (int i = 0; i < rounds; i++)
   {
      WaitForSingleObject(e->to_worker, INFINITE);
      SetEvent(e->to_main);
   }
}

static double event_round_trip_usec(void)
{
   // Auto-reset and unsignalled at first: a set event stays set until a wait takes it, so no turn
   // variable is needed.
   event_pair e = {CreateEventA(NULL, FALSE, FALSE, NULL), CreateEventA(NULL, FALSE, FALSE, NULL)};
   thread_record *worker = thread_create(event_worker, &e);
   uint64_t start = perf_monotonic_usec();
   for (int i = 0; i < rounds; i++)
   {
      SetEvent(e.to_worker);
      WaitForSingleObject(e.to_main, INFINITE);
   }
   uint64_t elapsed = perf_monotonic_usec() - start;
   thread_join(worker);
   CloseHandle(e.to_worker);
   CloseHandle(e.to_main);
   return (double)elapsed / rounds;
}

int main(void)
{
   printf("round trips: %d\n", rounds);
   double ours = condvar_round_trip_usec(), events = event_round_trip_usec();
   printf("condition variable: %.2f us per round trip\n", ours);
   printf("win32 events:       %.2f us per round trip\n", events);
   bench_row("condition variable, signal-to-wake round trip", ours, "two Win32 auto-reset events", events, "us", "");
   return 0;
}
