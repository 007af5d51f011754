/*
 * Tests the thread, mutex and condition variable wrappers with real threads. Thread functions are
 * lambdas without captures or plain functions, so each test passes its shared data through the
 * userdata pointer and keeps it alive until the join. Joining also lets the test read plain fields
 * without the lock. The condition variable tests use waiter_bench, where waiter_main counts itself
 * in, waits and records its wake-up, all under one lock, so the main thread can tell when a waiter
 * is queued.
 */
#include "kelora-common/threads/threads.h"
#include "kelora-common/time/perf_counter.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <vector>

// Polls until done() holds; generous, since the machine may be slow.
template <typename F> static bool eventually(F done, int limit_ms = 20000)
{
   ULONGLONG start = GetTickCount64();
   while (!done())
   {
      // Measured as a difference from the start, and only after done() has failed, so a condition
      // that already holds succeeds at once.
      if (GetTickCount64() - start > (ULONGLONG)limit_ms)
         return false;
      Sleep(1);
   }
   return true;
}

TEST(threads, thread_runs_function_with_userdata_and_joins)
{
   struct run
   {
      std::atomic<DWORD> thread_id{0};
      int value = 0;
   } record;
   thread_record *thread = thread_create(
      [](void *data) {
         run *r = (run *)data;
         r->value = 42;
         r->thread_id = GetCurrentThreadId();
      },
      &record);
   ASSERT_NE(thread, nullptr);
   thread_join(thread);
   EXPECT_EQ(record.value, 42);
   EXPECT_NE(record.thread_id.load(), GetCurrentThreadId());
   // A missing function gives no thread, and joining a null thread has to return at once.
   EXPECT_EQ(thread_create(nullptr, nullptr), nullptr);
   thread_join(nullptr);
}

TEST(threads, recursive_mutex_guards_a_counter_across_threads)
{
   struct shared
   {
      mutex *lock;
      long counter = 0;
   } data;
   data.lock = mutex_new();
   ASSERT_NE(data.lock, nullptr);

   std::vector<thread_record *> threads;
   for (int i = 0; i < 4; i++)
      threads.push_back(thread_create(
         [](void *p) {
            shared *s = (shared *)p;
            for (int n = 0; n < 20000; n++)
            {
               mutex_lock(s->lock);
               mutex_lock(s->lock);
               long value = s->counter;
               // Releases only the inner of two holds, so the read above and the write below stay
               // under one lock. Were the mutex free here, another thread could add in between and
               // the total would fall short of 80000.
               mutex_unlock(s->lock);
               s->counter = value + 1;
               mutex_unlock(s->lock);
            }
         },
         &data));
   for (thread_record *t : threads)
      thread_join(t);
   EXPECT_EQ(data.counter, 4 * 20000);
   mutex_free(data.lock);

   // A NULL mutex means "no locking".
   mutex_lock(nullptr);
   mutex_unlock(nullptr);
   mutex_free(nullptr);
}

// Another thread's hold refuses a try without waiting; the owner's own
// try succeeds again, and the lock is free after its releases.
TEST(threads, trylock_refuses_while_another_thread_holds_the_lock)
{
   struct shared
   {
      mutex *lock;
      std::atomic<int> tried{-1};
   } data;
   data.lock = mutex_new();
   ASSERT_NE(data.lock, nullptr);
   // Makes the attempt on a thread of its own, since the owner's attempt would succeed. The result
   // is 1 for taken and 0 for refused; -1 would mean the thread never reported.
   auto try_from_a_thread = [&data]() {
      data.tried = -1;
      thread_record *thread = thread_create(
         [](void *p) {
            shared *s = (shared *)p;
            bool taken = mutex_trylock(s->lock);
            if (taken)
               mutex_unlock(s->lock);
            s->tried = taken ? 1 : 0;
         },
         &data);
      thread_join(thread);
      return data.tried.load();
   };

   mutex_lock(data.lock);
   EXPECT_TRUE(mutex_trylock(data.lock));
   EXPECT_EQ(try_from_a_thread(), 0);
   mutex_unlock(data.lock);
   EXPECT_EQ(try_from_a_thread(), 0) << "one of two takes is still held";
   mutex_unlock(data.lock);
   EXPECT_EQ(try_from_a_thread(), 1);
   mutex_free(data.lock);
   EXPECT_TRUE(mutex_trylock(nullptr));
}

TEST(threads, signal_without_waiter_is_lost_and_wait_times_out_holding_the_lock)
{
   mutex *lock = mutex_new();
   condition *cond = condvar_new();
   ASSERT_NE(cond, nullptr);
   // Nobody waits yet. If this signal were stored, the first wait below would return true at once
   // instead of timing out.
   condvar_signal(cond);

   mutex_lock(lock);
   uint64_t start = perf_monotonic_usec();
   EXPECT_FALSE(condvar_wait_timeout(cond, lock, 100));
   uint64_t elapsed = perf_monotonic_usec() - start;
   EXPECT_GE(elapsed, 100000u);
   EXPECT_LT(elapsed, 10000000u);
   // A timeout of 0 does not wait for a signal, unlike the negative timeout used further down,
   // which sets no limit.
   EXPECT_FALSE(condvar_wait_timeout(cond, lock, 0));

   // The lock is ours again: another thread cannot take it until we let go.
   struct probe
   {
      mutex *lock;
      std::atomic<bool> taken{false};
   } p;
   p.lock = lock;
   thread_record *other = thread_create(
      [](void *data) {
         probe *q = (probe *)data;
         mutex_lock(q->lock);
         q->taken = true;
         mutex_unlock(q->lock);
      },
      &p);
   // Gives the other thread time to reach its mutex_lock. The unlock must come before the join, or
   // each thread would wait for the other.
   Sleep(100);
   EXPECT_FALSE(p.taken.load());
   mutex_unlock(lock);
   thread_join(other);
   EXPECT_TRUE(p.taken.load());

   condvar_free(cond);
   condvar_free(nullptr);
   mutex_free(lock);
}

namespace
{
struct waiter_bench
{
   mutex *lock;
   condition *cond;
   // Counts arrivals and is never lowered, so a woken waiter still counts. Entries at the same
   // index of woken and result belong to the same waiter.
   int waiting = 0;          // under lock
   std::vector<int> woken;   // under lock
   std::vector<bool> result; // under lock
};

struct waiter_arg
{
   waiter_bench *bench;
   int id;
   int64_t timeout_ms;
};

void waiter_main(void *data)
{
   waiter_arg *arg = (waiter_arg *)data;
   waiter_bench *b = arg->bench;
   mutex_lock(b->lock);
   b->waiting++;
   bool signalled = condvar_wait_timeout(b->cond, b->lock, arg->timeout_ms);
   b->woken.push_back(arg->id);
   b->result.push_back(signalled);
   mutex_unlock(b->lock);
}

int locked_waiting(waiter_bench &b)
{
   mutex_lock(b.lock);
   int n = b.waiting;
   mutex_unlock(b.lock);
   return n;
}

size_t locked_woken(waiter_bench &b)
{
   mutex_lock(b.lock);
   size_t n = b.woken.size();
   mutex_unlock(b.lock);
   return n;
}
} // namespace

TEST(threads, waiters_wake_one_per_signal_in_arrival_order)
{
   waiter_bench b;
   b.lock = mutex_new();
   b.cond = condvar_new();
   // The first waits without limit, the second with a long limit; each is
   // queued by the time its count shows, since it counts under the lock
   // that the wait releases.
   waiter_arg first = {&b, 1, -1};
   // 60 seconds is well above the 20 seconds that eventually allows, so a time-out is unlikely to
   // be taken for a wake-up.
   waiter_arg second = {&b, 2, 60000};
   thread_record *t1 = thread_create(waiter_main, &first);
   // The second thread starts only once the first is queued; otherwise the arrival order would be
   // up to the scheduler.
   ASSERT_TRUE(eventually([&] { return locked_waiting(b) == 1; }));
   thread_record *t2 = thread_create(waiter_main, &second);
   ASSERT_TRUE(eventually([&] { return locked_waiting(b) == 2; }));

   condvar_signal(b.cond);
   ASSERT_TRUE(eventually([&] { return locked_woken(b) == 1; }));
   // The second waiter must stay asleep: any wake-up now would be wrong.
   Sleep(200);
   mutex_lock(b.lock);
   EXPECT_EQ(b.woken, std::vector<int>({1}));
   mutex_unlock(b.lock);

   condvar_signal(b.cond);
   thread_join(t1);
   thread_join(t2);
   EXPECT_EQ(b.woken, std::vector<int>({1, 2}));
   EXPECT_EQ(b.result, std::vector<bool>({true, true}));
   condvar_free(b.cond);
   mutex_free(b.lock);
}

TEST(threads, two_signals_wake_two_waiters)
{
   waiter_bench b;
   b.lock = mutex_new();
   b.cond = condvar_new();
   waiter_arg args[2] = {{&b, 1, -1}, {&b, 2, -1}};
   thread_record *t1 = thread_create(waiter_main, &args[0]);
   thread_record *t2 = thread_create(waiter_main, &args[1]);
   ASSERT_TRUE(eventually([&] { return locked_waiting(b) == 2; }));
   // Two signals in a row must not merge into one wake-up: both waits have no limit, so a waiter
   // left over would block its join for good. The order is not compared, as the threads started
   // together.
   condvar_signal(b.cond);
   condvar_signal(b.cond);
   thread_join(t1);
   thread_join(t2);
   EXPECT_EQ(b.woken.size(), 2u);
   EXPECT_EQ(b.result, std::vector<bool>({true, true}));
   condvar_free(b.cond);
   mutex_free(b.lock);
}

TEST(threads, producers_and_consumers_pass_every_item)
{
   struct channel
   {
      mutex *lock;
      condition *cond;
      int items = 0;
      int consumed = 0;
      int produced = 0;
   } c;
   c.lock = mutex_new();
   c.cond = condvar_new();
   // A constant expression, so the lambdas can use it without capturing and still convert to
   // function pointers.
   const int per_producer = 2000;

   auto producer = [](void *data) {
      channel *ch = (channel *)data;
      for (int i = 0; i < per_producer; i++)
      {
         mutex_lock(ch->lock);
         ch->items++;
         ch->produced++;
         condvar_signal(ch->cond);
         mutex_unlock(ch->lock);
      }
   };
   // Consumers re-check after every wake-up or time-out, so a lost signal
   // costs at most one time-out and never an item.
   auto consumer = [](void *data) {
      channel *ch = (channel *)data;
      mutex_lock(ch->lock);
      while (ch->consumed < 2 * per_producer)
      {
         if (ch->items > 0)
         {
            ch->items--;
            ch->consumed++;
            continue;
         }
         // Gives up the lock while waiting, so that producers can get in. The time-out also ends
         // the last consumer: when the other takes item 4000 no further signal comes, and this one
         // sees the full count within about 20 ms.
         condvar_wait_timeout(ch->cond, ch->lock, 20);
      }
      mutex_unlock(ch->lock);
   };
   std::vector<thread_record *> threads;
   threads.push_back(thread_create(consumer, &c));
   threads.push_back(thread_create(consumer, &c));
   threads.push_back(thread_create(producer, &c));
   threads.push_back(thread_create(producer, &c));
   for (thread_record *t : threads)
      thread_join(t);
   EXPECT_EQ(c.produced, 2 * per_producer);
   EXPECT_EQ(c.consumed, 2 * per_producer);
   EXPECT_EQ(c.items, 0);
   condvar_free(c.cond);
   mutex_free(c.lock);
}
