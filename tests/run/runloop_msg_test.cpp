/*
 * Tests the run loop's message queue and its fatal errors. Messages carry a priority and a number
 * of frames, and each pull stands for one frame, so the queue tests push a batch and compare what
 * comes out. The fatal error tests run a function under runloop_fatal_guard: a failure during
 * start-up comes back as false with its text kept, and one outside it ends the process.
 */
#include "runloop.h"

#include "kelora-common/threads/threads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace
{
class runloop_messages : public ::testing::Test
{
protected:
   void SetUp() override
   {
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_INIT, nullptr));
   }
   void TearDown() override
   {
      runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
   }
};

// A message pushed for three frames appears three times. Pulling stops at the first null, or after
// 64 pulls should the queue not run dry.
std::vector<std::string> pull_all()
{
   std::vector<std::string> shown;
   for (int i = 0; i < 64; i++)
   {
      const char *text = runloop_msg_queue_pull();
      if (!text)
         break;
      shown.push_back(text);
   }
   return shown;
}
} // namespace

TEST_F(runloop_messages, nine_pushes_keep_the_first_eight)
{
   for (int i = 1; i <= 9; i++)
      runloop_msg_queue_push(("m" + std::to_string(i)).c_str(), 1, 1, false);
   std::vector<std::string> shown = pull_all();
   // Sorted so that only which messages survived counts, not their order; the ninth push is the
   // one lost.
   std::sort(shown.begin(), shown.end());
   std::vector<std::string> expected = {"m1", "m2", "m3", "m4", "m5", "m6", "m7", "m8"};
   EXPECT_EQ(shown, expected);
}

TEST_F(runloop_messages, of_two_equal_priorities_the_older_shows_first)
{
   runloop_msg_queue_push("older", 2, 1, false);
   runloop_msg_queue_push("newer", 2, 1, false);
   std::vector<std::string> expected = {"older", "newer"};
   EXPECT_EQ(pull_all(), expected);
}

// A message waiting behind a higher one does not use up its frames: "low" still gets both of its
// own after one "high" and three "mid".
TEST_F(runloop_messages, higher_priority_first_and_each_for_its_frames)
{
   runloop_msg_queue_push("low", 1, 2, false);
   runloop_msg_queue_push("high", 3, 1, false);
   runloop_msg_queue_push("mid", 2, 3, false);
   std::vector<std::string> expected = {"high", "mid", "mid", "mid", "low", "low"};
   EXPECT_EQ(pull_all(), expected);
}

TEST_F(runloop_messages, flush_drops_the_queue_before_the_push)
{
   for (int i = 0; i < 8; i++)
      runloop_msg_queue_push("old", 1, 100, false);
   // A flush with no text leaves one element without text...
   runloop_msg_queue_push(nullptr, 5, 1, true);
   // ...and room for seven more.
   for (int i = 1; i <= 8; i++)
      runloop_msg_queue_push(("n" + std::to_string(i)).c_str(), 1, 1, false);
   // Priority 5 puts it ahead of the rest, so a null pull does not prove the queue empty. Its
   // single frame is now spent, and it held one of eight places, which is why n8 was dropped.
   EXPECT_EQ(runloop_msg_queue_pull(), nullptr) << "the text-less element shows first";
   std::vector<std::string> shown = pull_all();
   std::sort(shown.begin(), shown.end());
   std::vector<std::string> expected = {"n1", "n2", "n3", "n4", "n5", "n6", "n7"};
   EXPECT_EQ(shown, expected);

   runloop_msg_queue_push("x", 1, 100, false);
   runloop_msg_queue_clear();
   EXPECT_EQ(runloop_msg_queue_pull(), nullptr);
}

TEST_F(runloop_messages, pushes_from_another_thread_are_serialised_with_pulls)
{
   struct worker
   {
      static void run(void *data)
      {
         std::atomic<bool> *stop = (std::atomic<bool> *)data;
         // Priorities cycle through 0, 1 and 2, and every third push flushes, so the queue is
         // emptied and refilled while the main thread pulls.
         for (int i = 0; i < 20000 && !*stop; i++)
            runloop_task_msg_push(nullptr, "from the worker", (unsigned)(i % 3), 2, (i % 3) == 0);
      }
   };
   std::atomic<bool> stop{false};
   struct thread_record *thread = thread_create(worker::run, &stop);
   ASSERT_NE(thread, nullptr);
   for (int i = 0; i < 20000; i++)
   {
      const char *text = runloop_msg_queue_pull();
      if (text)
      {
         ASSERT_STREQ(text, "from the worker");
      }
   }
   stop = true;
   // The worker reads stop through a pointer to this function's local, so it must have ended
   // before the function returns.
   thread_join(thread);
}

// Uses no fixture, so no queue has been set up; the deinit must cope with that too.
TEST(runloop_messages_no_queue, a_push_before_the_queue_exists_is_dropped)
{
   runloop_msg_queue_push("early", 1, 10, true);
   EXPECT_EQ(runloop_msg_queue_pull(), nullptr);
   runloop_msg_queue_deinit();
}

namespace
{
int destroyed;
bool fail_at_bottom = true;

struct counted
{
   ~counted()
   {
      destroyed++;
   }
};

// Every level holds a guard and a string whose destructors have to run on the way out. The message
// belongs to the deepest frame, so its text must be copied before that frame goes.
void fail_deep(int depth)
{
   counted guard;
   std::string text = "init_kelora_sym()";
   if (depth > 0)
      fail_deep(depth - 1);
   else if (fail_at_bottom)
      runloop_fatal_error(text.c_str());
}

bool startup_that_fails(void *userdata)
{
   (void)userdata;
   // Marks start-up as under way; without it the guard does not catch the error and the process
   // ends.
   runloop_set_error_on_init(true);
   fail_deep(10);
   return true;
}

bool startup_that_works(void *userdata)
{
   *(int *)userdata = 42;
   return true;
}
} // namespace

TEST(runloop_fatal, returns_to_the_armed_start_up_through_every_frame)
{
   destroyed = 0;
   EXPECT_FALSE(runloop_fatal_guard(startup_that_fails, nullptr));
   // Depths 10 down to 0 make eleven guards.
   EXPECT_EQ(destroyed, 11) << "the frames between were unwound";
   EXPECT_STREQ(runloop_fatal_error_text(), "init_kelora_sym()");
   // The flag outlives the guard, so it is cleared here for the tests that follow.
   runloop_set_error_on_init(false);

   int value = 0;
   EXPECT_TRUE(runloop_fatal_guard(startup_that_works, &value));
   EXPECT_EQ(value, 42);
}

TEST(runloop_fatal, keeps_at_most_255_characters)
{
   struct long_failure
   {
      static bool run(void *)
      {
         runloop_set_error_on_init(true);
         runloop_fatal_error(std::string(300, 'e').c_str());
      }
   };
   EXPECT_FALSE(runloop_fatal_guard(long_failure::run, nullptr));
   EXPECT_EQ(std::string(runloop_fatal_error_text()), std::string(255, 'e'));
   runloop_set_error_on_init(false);
}

TEST(runloop_fatal_death, outside_start_up_the_process_ends)
{
   // This style runs the statement in a freshly started child process, so its end does not take
   // the test run with it.
   GTEST_FLAG_SET(death_test_style, "threadsafe");
   EXPECT_DEATH(runloop_fatal_error("init_video()"), "Assertion failed at vantoro:2494\\.");
   // Armed but not in start-up: the same.
   struct not_in_start_up
   {
      static bool run(void *)
      {
         runloop_fatal_error("init_video()");
      }
   };
   EXPECT_DEATH(runloop_fatal_guard(not_in_start_up::run, nullptr), "Assertion failed at vantoro:2494\\.");
}
