/*
 * Saves a state of the test core at frame 30 through the task queue, runs the core on to frame 55,
 * then checks that loading returns it to 30 and undoing the load returns it to 55. The frame
 * number is read from the bytes the core itself serialises, so the check doesn't rest on what the
 * tasks report. Saving and loading are each followed by finish_tasks(); the undo is checked
 * straight away.
 */
#include "tasks/task_save.h"

#include "core/core.h"
#include "kelora-common/queues/task_queue.h"
#include "run/paths.h"
#include "runloop.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace
{
void no_messages(struct task_record *, const char *, unsigned, unsigned, bool)
{
}

// Accepts whatever task it is given, so task_queue_find succeeds as long as one is queued.
bool any_task(struct task_record *, void *)
{
   return true;
}

bool finish_tasks()
{
   const ULONGLONG deadline = GetTickCount64() + 30000;
   // The queue is checked at least once before it is asked whether it is empty.
   do
   {
      task_queue_check();
      if (GetTickCount64() > deadline)
         return false;
   } while (task_queue_find(any_task, nullptr));
   return true;
}

bool load_one_file(void)
{
   static const char data[4] = {1, 2, 3, 4};
   struct kelo_game_info info = {"Z:\\roms\\game.bin", data, sizeof(data), nullptr};
   return core_load_game(nullptr, &info, 1);
}

// The test core's state: "TCST", then its frame count (little-endian).
unsigned core_frame(void)
{
   struct core_api_table *core = core_api_table_ptr();
   std::vector<unsigned char> state(core->serialize_size());
   if (state.size() < 8 || !core->serialize(state.data(), state.size()))
      return ~0u;
   // The count starts after the four tag bytes, lowest byte first: 55 is stored as 55, 0, 0, 0.
   // The cast keeps a top byte of 128 or more from being shifted into an int's sign bit.
   return state[4] | state[5] << 8 | state[6] << 16 | (unsigned)state[7] << 24;
}
} // namespace

TEST(save_state_core, a_state_saved_at_frame_30_brings_the_core_back_to_frame_30)
{
   test_scratch_dir scratch;
   ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
   task_queue_init(false, no_messages);
   frontend_path_set(FRONTEND_PATH_CORE, (std::string(VANTORO_TEST_BINARY_DIR) + "/tests/test_core.dll").c_str());
   ASSERT_TRUE(core_start(CORE_TYPE_PLAIN, load_one_file));
   struct core_api_table *core = core_api_table_ptr();
   std::string path = scratch.file("game.state");

   for (int i = 0; i < 30; i++)
      core->run();
   ASSERT_TRUE(content_save_state(path.c_str(), true, false));
   ASSERT_TRUE(finish_tasks());
   for (int i = 0; i < 25; i++)
      core->run();
   ASSERT_EQ(core_frame(), 55u);

   ASSERT_TRUE(content_load_state(path.c_str(), false, false));
   ASSERT_TRUE(finish_tasks());
   EXPECT_EQ(core_frame(), 30u);
   // Undoing the load returns to where the core was.
   ASSERT_TRUE(content_undo_load_state());
   EXPECT_EQ(core_frame(), 55u);

   task_queue_deinit();
   state_undo_buffers_free();
   core_stop(NULL);
   runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
}
