/*
 * Runs the power state task through the queue in both forms and checks that the state and
 * percentage it publishes match a direct question to the platform driver. A wrapper around the
 * real callback raises a flag, which ends the pumping loop.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>

#include "frontend/frontend_driver.h"
#include "tasks/task_powerstate.h"
#include "tests/tasks/task_test_support.h"

namespace
{

void no_messages(struct task_record *, const char *, unsigned, unsigned, bool)
{
}

struct finished_flag
{
   bool done = false;
};

void powerstate_then_flag(struct task_record *task, void *task_data, void *user_data, const char *error)
{
   // Runs before the flag is raised, so the published answer is in place once the wait ends.
   task_powerstate_cb(task, task_data, user_data, error);
   ((finished_flag *)user_data)->done = true;
}

} // namespace

class task_powerstate : public ::testing::TestWithParam<bool>
{
};

// The queued task asks the platform driver and leaves its answer where the
// menu reads it, on the main thread, in either form of the queue.
TEST_P(task_powerstate, leaves_the_platform_answer_for_the_menu)
{
   int seconds = 0, percent = -1;
   enum frontend_powerstate expected = frontend_get_ptr()->get_powerstate(&seconds, &percent);

   task_queue_init(GetParam(), no_messages);
   finished_flag flag;
   // Zeroed, so the task fields not set below start as null, false or zero.
   struct task_record *task = (struct task_record *)calloc(1, sizeof(struct task_record));
   task->state = calloc(1, sizeof(struct powerstate_result));
   task->handler = task_powerstate_handler;
   task->callback = powerstate_then_flag;
   task->user_data = &flag;
   task->mute = true;
   ASSERT_TRUE(task_queue_push(task));
   EXPECT_TRUE(run_queue_until([&] { return flag.done; }));
   task_queue_deinit();

   EXPECT_EQ(task_powerstate_state(), expected);
   EXPECT_EQ(task_powerstate_percent(), percent);
}

INSTANTIATE_TEST_SUITE_P(queue, task_powerstate, ::testing::Values(false, true));
