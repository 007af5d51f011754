/*
 * Tests the task queue in its two forms: stepped on the calling thread by task_queue_check, or
 * stepped by a worker while callbacks still run on the thread that checks or waits. Tasks built by
 * job_task point to a job, which points to a journal; handler, callback and cleanup note there
 * what ran, in which order and on which thread. A test starts the queue, pushes, lets check or
 * wait move the tasks and compares the journal. Jobs and journals are locals of the test body, so
 * their tasks must end before it returns; the fixture shuts the queue down only afterwards.
 */
#include "kelora-common/queues/task_queue.h"
#include "kelora-common/time/perf_counter.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include <stdlib.h>
#include <string.h>

namespace
{
// What the handlers and callbacks of one test saw.
struct journal
{
   // Guards the vectors below, since a handler may add to them on the worker while the main thread
   // uses them.
   std::mutex lock;
   std::vector<int> steps;          // task number per handler call
   std::vector<DWORD> step_threads; // thread per handler call
   std::vector<int> completed;      // task number per callback
   std::vector<DWORD> callback_threads;
   std::vector<std::string> events; // callback and cleanup, in order
   std::atomic<int> in_handler{0};
   std::atomic<bool> overlapped{false};
};

// The handler's state: which task it is and when it finishes.
struct job
{
   journal *log;
   int number;
   std::atomic<int> steps{0};
   std::atomic<int> finish_after{0}; // 0: never, unless cancelled
   int sleep_ms = 0;
};

// Makes one step. Cancelling does not end a task by itself here: the handler has to see the flag
// and set finished.
void job_handler(task_record *task)
{
   job *j = (job *)task->state;
   // fetch_add returns the value before the addition, so anything but 0 means another handler call
   // has not yet reached its decrement. Nothing resets overlapped, so one collision is enough to
   // show.
   if (j->log->in_handler.fetch_add(1) != 0)
      j->log->overlapped = true;
   if (j->sleep_ms)
      Sleep(j->sleep_ms);
   int steps = ++j->steps;
   {
      std::lock_guard<std::mutex> guard(j->log->lock);
      j->log->steps.push_back(j->number);
      j->log->step_threads.push_back(GetCurrentThreadId());
   }
   // The limit may be set late, so the test is >= and not ==: a job with two steps behind it when
   // finish_after becomes 1 ends at step 3.
   int limit = j->finish_after;
   if ((limit && steps >= limit) || task_get_cancelled(task))
      task_set_finished(task, true);
   j->log->in_handler--;
}

void job_callback(task_record *task, void *task_data, void *user_data, const char *error)
{
   (void)task_data;
   (void)error;
   job *j = (job *)task->state;
   journal *log = (journal *)user_data;
   std::lock_guard<std::mutex> guard(log->lock);
   log->completed.push_back(j->number);
   log->callback_threads.push_back(GetCurrentThreadId());
   log->events.push_back("callback " + std::to_string(j->number));
}

// Finds the journal through the job, not through user_data. It also runs for a task the queue
// refuses, which gets no callback, so "cleanup 2" without "callback 2" marks a refusal.
void job_cleanup(task_record *task)
{
   job *j = (job *)task->state;
   std::lock_guard<std::mutex> guard(j->log->lock);
   j->log->events.push_back("cleanup " + std::to_string(j->number));
}

// The task keeps bare pointers to the job and its journal and owns neither, so both must outlive
// it. Once given to task_queue_push the task is the queue's, even if the push is refused.
task_record *job_task(job *j, uint32_t type = TASK_TYPE_NONE)
{
   task_record *task = task_init();
   task->handler = job_handler;
   task->callback = job_callback;
   task->cleanup = job_cleanup;
   task->state = j;
   task->user_data = j->log;
   task->type = type;
   return task;
}

struct posted
{
   std::string text;
   unsigned priority;
   unsigned duration;
   bool flush;
};
std::vector<posted> posted_messages;

void record_message(task_record *task, const char *text, unsigned priority, unsigned duration, bool flush)
{
   (void)task;
   posted_messages.push_back({text, priority, duration, flush});
}

// Each test starts the queue in the form it needs and ends it.
struct task_queue_test : testing::Test
{
   void SetUp() override
   {
      posted_messages.clear();
   }
   // Also runs after tests that have already called task_queue_deinit themselves, so ending an
   // ended queue has to be allowed.
   void TearDown() override
   {
      task_queue_deinit();
   }
};
} // namespace

// Pushed as 1, 2, 3, the jobs are stepped 3, 2, 1 in the first pass, 1, 2, 3 in the second and 3,
// 2, 1 in the third. Callbacks follow the order of the pass in which the tasks finish.
TEST_F(task_queue_test, main_thread_form_reverses_the_order_every_pass)
{
   journal log;
   job jobs[3] = {{&log, 1}, {&log, 2}, {&log, 3}};
   task_queue_init(false, record_message);
   EXPECT_FALSE(task_queue_is_threaded());
   uint32_t first_ident = 0;
   for (job &j : jobs)
   {
      task_record *task = job_task(&j);
      if (j.number == 1)
         first_ident = task->ident;
      else
         EXPECT_EQ(task->ident, first_ident + (uint32_t)j.number - 1);
      ASSERT_TRUE(task_queue_push(task));
   }
   task_queue_check();
   task_queue_check();
   EXPECT_EQ(log.steps, std::vector<int>({3, 2, 1, 1, 2, 3}));
   EXPECT_TRUE(log.completed.empty());

   for (job &j : jobs)
      j.finish_after = 1;
   task_queue_check();
   EXPECT_EQ(log.completed, std::vector<int>({3, 2, 1}));
   for (DWORD id : log.step_threads)
      EXPECT_EQ(id, GetCurrentThreadId());
   EXPECT_FALSE(task_queue_find([](task_record *, void *) { return true; }, nullptr));
}


// With a time budget one check runs rounds of steps (each round reversing
// the order as a pass does, finished tasks delivered as they end) until the
// budget is spent or nothing is left; task_queue_init starts without one.
TEST_F(task_queue_test, main_thread_form_runs_rounds_while_the_budget_lasts)
{
   journal log;
   job jobs[2] = {{&log, 1}, {&log, 2}};
   jobs[0].finish_after = 3;
   jobs[1].finish_after = 200;
   task_queue_init(false, record_message);
   // The budget is in microseconds. These 60 seconds are far more than needed, so the check ends
   // because both tasks are done.
   task_queue_set_time_budget(60u * 1000 * 1000);
   for (job &j : jobs)
      ASSERT_TRUE(task_queue_push(job_task(&j)));
   task_queue_check();
   EXPECT_EQ(jobs[0].steps.load(), 3);
   EXPECT_EQ(jobs[1].steps.load(), 200);
   ASSERT_GE(log.steps.size(), 6u);
   // The rounds go 2 1, then 1 2, then 2 1. Job 1 ends at its third step, in the third round, and
   // job 2 goes on alone to 200.
   EXPECT_EQ(std::vector<int>(log.steps.begin(), log.steps.begin() + 6), std::vector<int>({2, 1, 1, 2, 2, 1}));
   EXPECT_EQ(log.completed, std::vector<int>({1, 2}));

   // A task that never ends stops the rounds once the budget is spent,
   // and every pass but the last takes the whole budget.
   job endless = {&log, 3};
   endless.sleep_ms = 1;
   task_queue_set_time_budget(20 * 1000);
   ASSERT_TRUE(task_queue_push(job_task(&endless)));
   uint64_t start = perf_monotonic_usec();
   task_queue_check();
   EXPECT_GE(perf_monotonic_usec() - start, 20000u);
   EXPECT_GE(endless.steps.load(), 2);
   int after_one = endless.steps.load();

   // Starting again without a deinit keeps the queued task but drops the budget, so the next check
   // adds exactly one step.
   task_queue_init(false, record_message);
   task_queue_check();
   EXPECT_EQ(endless.steps.load(), after_one + 1) << "a new start runs one round a check";
   // The job has no limit and is a local, so it must be cancelled and waited for before it goes
   // out of scope.
   task_queue_reset();
   task_queue_wait(nullptr, nullptr);
}
TEST_F(task_queue_test, worker_form_takes_turns_in_pushing_order_off_the_main_thread)
{
   journal log;
   job jobs[3] = {{&log, 1}, {&log, 2}, {&log, 3}};
   // Queued before the worker exists, so that it finds all three at once.
   task_queue_init(false, record_message);
   for (job &j : jobs)
   {
      j.finish_after = 2;
      ASSERT_TRUE(task_queue_push(job_task(&j)));
   }
   *task_queue_threaded_flag() = true;
   // This check takes up the changed flag; the tests call it after each change before they rely on
   // the new form.
   task_queue_check();
   EXPECT_TRUE(task_queue_is_threaded());
   task_queue_wait(nullptr, nullptr);

   EXPECT_EQ(log.steps, std::vector<int>({1, 2, 3, 1, 2, 3}));
   EXPECT_EQ(log.completed, std::vector<int>({1, 2, 3}));
   for (DWORD id : log.step_threads)
      EXPECT_NE(id, GetCurrentThreadId());
   for (DWORD id : log.callback_threads)
      EXPECT_EQ(id, GetCurrentThreadId());
   EXPECT_FALSE(log.overlapped.load());
   EXPECT_EQ(log.events, std::vector<std::string>(
                            {"callback 1", "cleanup 1", "callback 2", "cleanup 2", "callback 3", "cleanup 3"}));
}

TEST_F(task_queue_test, second_blocking_task_is_refused_and_freed_in_both_forms)
{
   for (bool threaded : {false, true})
   {
      SCOPED_TRACE(threaded ? "worker" : "main thread");
      journal log;
      job first = {&log, 1}, second = {&log, 2}, plain = {&log, 3}, third = {&log, 4};
      task_queue_init(threaded, record_message);

      // With finish_after still 0 this task cannot end, so a blocking task is certain to be queued
      // when the second one comes.
      ASSERT_TRUE(task_queue_push(job_task(&first, TASK_TYPE_BLOCKING)));
      EXPECT_FALSE(task_queue_push(job_task(&second, TASK_TYPE_BLOCKING)));
      {
         // The guard has a scope of its own because in the main-thread form task_queue_wait runs
         // job_handler on this very thread, which would then lock a std::mutex it already holds.
         std::lock_guard<std::mutex> guard(log.lock);
         EXPECT_EQ(log.events, std::vector<std::string>({"cleanup 2"}));
      }
      plain.finish_after = 1;
      EXPECT_TRUE(task_queue_push(job_task(&plain)));

      first.finish_after = 1;
      task_queue_wait(nullptr, nullptr);
      if (!threaded)
         task_queue_check();
      EXPECT_EQ(second.steps.load(), 0);

      third.finish_after = 1;
      EXPECT_TRUE(task_queue_push(job_task(&third, TASK_TYPE_BLOCKING)));
      task_queue_wait(nullptr, nullptr);
      std::lock_guard<std::mutex> guard(log.lock);
      // Jobs 1, 3 and 4 complete; the refused job 2 gets neither a step nor a callback.
      EXPECT_EQ(log.completed.size(), 3u);
      EXPECT_EQ(std::count(log.completed.begin(), log.completed.end(), 2), 0);
      task_queue_deinit();
   }
}

// The 8 steps split into two on the main thread and six on the worker: the switch hands over the
// task with its state instead of starting it anew.
TEST_F(task_queue_test, switching_forms_carries_on_with_the_same_tasks)
{
   journal log;
   job j = {&log, 1};
   j.finish_after = 8;
   task_queue_init(false, record_message);
   ASSERT_TRUE(task_queue_push(job_task(&j)));
   task_queue_check();
   task_queue_check();
   EXPECT_EQ(j.steps.load(), 2);

   *task_queue_threaded_flag() = true;
   task_queue_check();
   EXPECT_TRUE(task_queue_is_threaded());
   task_queue_wait(nullptr, nullptr);
   EXPECT_EQ(j.steps.load(), 8);
   ASSERT_EQ(log.step_threads.size(), 8u);
   EXPECT_EQ(log.step_threads[0], GetCurrentThreadId());
   EXPECT_EQ(log.step_threads[1], GetCurrentThreadId());
   for (size_t i = 2; i < 8; i++)
      EXPECT_NE(log.step_threads[i], GetCurrentThreadId());
   EXPECT_EQ(log.completed, std::vector<int>({1}));

   // And back: the worker ends, the main thread runs the next task.
   job k = {&log, 2};
   k.finish_after = 1;
   *task_queue_threaded_flag() = false;
   task_queue_check();
   EXPECT_FALSE(task_queue_is_threaded());
   ASSERT_TRUE(task_queue_push(job_task(&k)));
   task_queue_check();
   EXPECT_EQ(log.step_threads.back(), GetCurrentThreadId());
   EXPECT_EQ(log.completed, std::vector<int>({1, 2}));
}

TEST_F(task_queue_test, progress_messages)
{
   task_queue_init(false, record_message);
   static int progress_calls;
   // The rules behind the table: a muted task or one without a title posts nothing and skips
   // progress_cb. An error on a finished task gives the failure text whatever the progress, and a
   // finished task without one shows 100%, even at progress 50. Otherwise 0 to 100 appears as a
   // percentage and a negative value as dots. Flush is set for running percentages and failures,
   // not for dots or success.
   struct
   {
      bool finished;
      const char *error;
      int progress;
      bool mute;
      const char *title;
      const char *text; // NULL: nothing posted
      bool flush;
   } cases[] = {
      {false, nullptr, 37, false, "Loading", "37%: Loading", true},
      {false, nullptr, 0, false, "Loading", "0%: Loading", true},
      {false, nullptr, 100, false, "Loading", "100%: Loading", true},
      {false, nullptr, -1, false, "Loading", "Loading...", false},
      {false, nullptr, -128, false, "Loading", "Loading...", false},
      {true, "broken", 50, false, "Loading", "Task failed: Loading", true},
      {true, nullptr, 50, false, "Loading", "100%: Loading", false},
      {false, nullptr, 37, true, "Loading", nullptr, false},
      {true, "broken", 37, true, "Loading", nullptr, false},
      {false, nullptr, 37, false, nullptr, nullptr, false},
   };
   for (const auto &c : cases)
   {
      posted_messages.clear();
      progress_calls = 0;
      // Zeroed, on the stack and never pushed, so its title and error can be string literals
      // instead of the heap strings that queued tasks get.
      task_record task = {};
      task.finished = c.finished;
      task.error = (char *)c.error;
      task.progress = (int8_t)c.progress;
      task.mute = c.mute;
      task.title = (char *)c.title;
      task.progress_cb = [](task_record *) { progress_calls++; };
      task_queue_push_progress(&task);
      if (!c.text)
      {
         EXPECT_TRUE(posted_messages.empty()) << posted_messages[0].text;
         EXPECT_EQ(progress_calls, 0);
         continue;
      }
      ASSERT_EQ(posted_messages.size(), 1u);
      EXPECT_EQ(posted_messages[0].text, c.text);
      EXPECT_EQ(posted_messages[0].priority, 1u);
      EXPECT_EQ(posted_messages[0].duration, 60u);
      EXPECT_EQ(posted_messages[0].flush, c.flush) << c.text;
      EXPECT_EQ(progress_calls, 1);
   }

   posted_messages.clear();
   task_queue_push_message(nullptr, 3, 90, true, "%s %d", "custom", 5);
   ASSERT_EQ(posted_messages.size(), 1u);
   EXPECT_EQ(posted_messages[0].text, "custom 5");
   EXPECT_EQ(posted_messages[0].priority, 3u);
   EXPECT_EQ(posted_messages[0].duration, 90u);
}

TEST_F(task_queue_test, callback_gets_result_and_error_then_cleanup_runs)
{
   struct outcome
   {
      void *data = nullptr;
      std::string error;
      std::vector<std::string> order;
   };
   // The lambdas below become plain function pointers and cannot capture, so what they share with
   // the test is static. The reset lets a repeated run start empty.
   static outcome seen;
   seen = outcome();
   static int result_value = 99;

   task_queue_init(false, record_message);
   task_record *task = task_init();
   task->handler = [](task_record *t) {
      task_set_progress(t, 50);
      task_set_data(t, &result_value);
      task_set_error(t, strdup("oops"));
      task_set_finished(t, true);
   };
   task->callback = [](task_record *, void *data, void *user_data, const char *error) {
      seen.data = data;
      seen.error = error ? error : "";
      seen.order.push_back((const char *)user_data);
   };
   task->cleanup = [](task_record *) { seen.order.push_back("cleanup"); };
   // Using the word "callback" as user_data lets one list show both that the pointer arrives and
   // that the callback comes before the cleanup.
   task->user_data = (void *)"callback";
   task_set_title(task, strdup("Saving"));
   ASSERT_TRUE(task_queue_push(task));
   task_queue_check();

   EXPECT_EQ(seen.data, &result_value);
   EXPECT_EQ(seen.error, "oops");
   EXPECT_EQ(seen.order, std::vector<std::string>({"callback", "cleanup"}));
   ASSERT_FALSE(posted_messages.empty());
   EXPECT_EQ(posted_messages.back().text, "Task failed: Saving");
}

// A finished task's final message is posted once, by its completion, also
// when the main thread gathers while the worker has not yet moved the
// finished task off the running list.
TEST_F(task_queue_test, a_finished_task_posts_its_final_message_once_in_both_forms)
{
   for (bool threaded : {false, true})
      for (bool failed : {false, true})
      {
         SCOPED_TRACE(std::string(threaded ? "worker" : "main thread") + (failed ? ", failed" : ""));
         posted_messages.clear();
         task_queue_init(threaded, record_message);
         task_record *task = task_init();
         task->handler = failed ? [](task_record *t) {
            task_set_error(t, strdup("oops"));
            task_set_finished(t, true);
            // Under the worker the handler lingers 300 ms after setting finished. The test checks
            // after about 100 ms, so it is meant to meet a task that is finished but still inside
            // its handler. Without a worker there is no such moment to catch.
            if (task_queue_is_threaded())
               Sleep(300);
         } : [](task_record *t) {
            // At progress 100 a running task would also read "100%: Saving", so a message posted
            // while gathering would be counted as a second copy.
            task_set_progress(t, 100);
            task_set_finished(t, true);
            if (task_queue_is_threaded())
               Sleep(300);
         };
         task_set_title(task, strdup("Saving"));
         ASSERT_TRUE(task_queue_push(task));
         Sleep(100);
         task_queue_check();
         task_queue_wait(nullptr, nullptr);
         const std::string final_text = failed ? "Task failed: Saving" : "100%: Saving";
         size_t finals = std::count_if(posted_messages.begin(), posted_messages.end(),
                                       [&](const posted &message) { return message.text == final_text; });
         EXPECT_EQ(finals, 1u);
         ASSERT_FALSE(posted_messages.empty());
         EXPECT_EQ(posted_messages.back().text, final_text);
         task_queue_deinit();
      }
}

TEST_F(task_queue_test, find_retrieve_cancel_and_reset_in_both_forms)
{
   for (bool threaded : {false, true})
   {
      SCOPED_TRACE(threaded ? "worker" : "main thread");
      journal log;
      job jobs[3] = {{&log, 1}, {&log, 2}, {&log, 3}};
      task_queue_init(false, record_message);
      task_record *tasks[3];
      for (int i = 0; i < 3; i++)
      {
         tasks[i] = job_task(&jobs[i]);
         ASSERT_TRUE(task_queue_push(tasks[i]));
      }
      // A task of another kind that retrieve must skip.
      task_record *other = task_init();
      other->handler = [](task_record *t) {
         if (task_get_cancelled(t))
            task_set_finished(t, true);
      };
      ASSERT_TRUE(task_queue_push(other));
      if (threaded)
      {
         *task_queue_threaded_flag() = true;
         task_queue_check();
      }

      int wanted = 2;
      EXPECT_TRUE(task_queue_find(
         [](task_record *t, void *data) {
            // The handler is compared first because state holds a job only for tasks with
            // job_handler; && keeps the cast away from the others.
            return t->handler == job_handler && ((job *)t->state)->number == *(int *)data;
         },
         &wanted));
      wanted = 7;
      EXPECT_FALSE(task_queue_find(
         [](task_record *t, void *data) {
            return t->handler == job_handler && ((job *)t->state)->number == *(int *)data;
         },
         &wanted));

      task_retrieve_data request = {};
      request.handler = job_handler;
      // Size of the buffer that func fills for each matching task; the result of func decides
      // whether that buffer enters the list.
      request.element_size = sizeof(int);
      // Keeps copies of every job but number 2.
      request.func = [](task_record *t, void *element) {
         *(int *)element = ((job *)t->state)->number;
         return ((job *)t->state)->number != 2;
      };
      task_queue_retrieve(&request);
      std::vector<int> kept;
      while (request.list)
      {
         // The list belongs to the caller. The next pointer is read before its node is freed, and
         // element and node are separate allocations.
         task_retrieve_node *node = request.list;
         request.list = node->next;
         kept.push_back(*(int *)node->element);
         free(node->element);
         free(node);
      }
      std::sort(kept.begin(), kept.end());
      EXPECT_EQ(kept, std::vector<int>({1, 3}));

      task_queue_cancel(tasks[1]);
      // Without a worker no task is stepped between the cancel and these reads, so the flags can
      // be read directly; a worker might be handling the tasks at this moment.
      if (!threaded)
      {
         EXPECT_TRUE(tasks[1]->cancelled);
         EXPECT_FALSE(tasks[0]->cancelled);
      }
      // No job has a limit, so all end by cancellation: job 2 through the call above, the others
      // through this reset. Cancelled tasks still get their callbacks, so all three numbers are
      // expected.
      task_queue_reset();
      task_queue_wait(nullptr, nullptr);
      if (!threaded)
         task_queue_check();
      std::lock_guard<std::mutex> guard(log.lock);
      std::vector<int> done = log.completed;
      std::sort(done.begin(), done.end());
      EXPECT_EQ(done, std::vector<int>({1, 2, 3}));
      task_queue_deinit();
   }
}

TEST_F(task_queue_test, wait_stops_when_the_condition_says_so)
{
   journal log;
   job j = {&log, 1};
   task_queue_init(false, record_message);
   ASSERT_TRUE(task_queue_push(job_task(&j)));
   // The condition returns true to go on waiting. It is asked between passes, and with a single
   // task a pass is one step, so the wait stops at exactly 5.
   task_queue_wait([](void *data) { return ((job *)data)->steps < 5; }, &j);
   EXPECT_EQ(j.steps.load(), 5);

   *task_queue_threaded_flag() = true;
   task_queue_check();
   task_queue_wait([](void *data) { return ((job *)data)->steps < 50; }, &j);
   // The worker does not stop when the wait does, so it may be past 50 by now.
   EXPECT_GE(j.steps.load(), 50);
   EXPECT_TRUE(log.completed.empty());

   // Cancelled, the job finishes at its next step.
   task_queue_reset();
   task_queue_wait(nullptr, nullptr);
   EXPECT_EQ(log.completed, std::vector<int>({1}));
}

TEST_F(task_queue_test, callbacks_may_push_tasks_under_the_worker)
{
   journal log;
   job first = {&log, 1}, second = {&log, 2};
   first.finish_after = 1;
   second.finish_after = 3;
   task_queue_init(true, record_message);
   task_record *task = job_task(&first);
   task->frontend_userdata = &second;
   // Runs with the queue's locks held: taking them again must not deadlock.
   task->callback = [](task_record *t, void *data, void *user_data, const char *error) {
      job_callback(t, data, user_data, error);
      task_set_title(t, strdup("again"));
      // This push happens while task_queue_wait is delivering callbacks; the wait must then go on
      // until the new task is done as well.
      EXPECT_TRUE(task_queue_push(job_task((job *)t->frontend_userdata)));
   };
   ASSERT_TRUE(task_queue_push(task));
   task_queue_wait(nullptr, nullptr);
   EXPECT_EQ(log.completed, std::vector<int>({1, 2}));
   EXPECT_EQ(second.steps.load(), 3);
}

TEST_F(task_queue_test, worker_wait_sleeps_instead_of_spinning)
{
   journal log;
   job j = {&log, 1};
   // 15 steps of 20 ms make about 300 ms of work; the bound of 250 ms below leaves room for timer
   // error.
   j.finish_after = 15;
   j.sleep_ms = 20;
   task_queue_init(true, record_message);
   ASSERT_TRUE(task_queue_push(job_task(&j)));

   FILETIME created, exited, kernel_before, user_before, kernel_after, user_after;
   // Measures the calling thread alone, so the worker's time does not count. The call fills
   // created and exited too, though the test has no use for them.
   GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel_before, &user_before);
   ULONGLONG start = GetTickCount64();
   task_queue_wait(nullptr, nullptr);
   ULONGLONG wall_ms = GetTickCount64() - start;
   GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel_after, &user_after);

   auto ticks = [](const FILETIME &t) { return ((ULONGLONG)t.dwHighDateTime << 32) | t.dwLowDateTime; };
   // FILETIME counts units of 100 ns, so 10000 of them make a millisecond. After a wait of 300 ms
   // the processor time must be below 150 ms.
   ULONGLONG cpu_ms = (ticks(kernel_after) - ticks(kernel_before) + ticks(user_after) - ticks(user_before)) / 10000;
   EXPECT_EQ(log.completed, std::vector<int>({1}));
   EXPECT_GE(wall_ms, 250u);
   // A spinning wait would burn about as much processor time as it waited.
   EXPECT_LT(cpu_ms * 2, wall_ms) << cpu_ms << " ms of processor time in " << wall_ms << " ms";
}

TEST_F(task_queue_test, tasks_pushed_before_the_queue_starts_wait_for_it)
{
   journal log;
   job j = {&log, 1};
   j.finish_after = 1;
   // Leaves the queue unstarted whatever ran before, so the push meets a queue in neither form and
   // the job must stay at 0 steps until the init.
   task_queue_deinit();
   ASSERT_TRUE(task_queue_push(job_task(&j)));
   EXPECT_EQ(j.steps.load(), 0);
   task_queue_init(true, record_message);
   task_queue_wait(nullptr, nullptr);
   EXPECT_EQ(log.completed, std::vector<int>({1}));
}
