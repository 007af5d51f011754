/*
 * Saves, loads and undoes save states through the task queue against a fake core whose state and
 * save RAM are plain vectors. The fixture installs the fake's functions in the core table and
 * starts a main-thread queue that records its messages. A test then requests a save or load, pumps
 * the queue until no task is left, and compares the file, the core's bytes and the messages.
 * Undoing a save goes through the queue as well, while undoing a load takes effect within the
 * call.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "core/core.h"
#include "kelora-common/time/perf_counter.h"
#include "run/paths.h"
#include "runloop.h"
#include "tasks/task_save.h"
#include "tests/support/test_support.h"
#include "tests/tasks/task_test_support.h"

namespace
{

// A core double: its state is "FAKE" and then bytes that tests change;
// unserialize takes only states of its own size and magic.
std::vector<unsigned char> core_state;
// Holds 0x11 from SetUp and turns to 0xAB when the fake core accepts a state, which shows whether
// a load reached the save RAM.
std::vector<unsigned char> core_sram;

size_t fake_serialize_size(void)
{
   return core_state.size();
}

bool fake_serialize(void *data, size_t size)
{
   // A larger buffer is accepted, but only the state's own size is written to it.
   if (size < core_state.size())
      return false;
   std::memcpy(data, core_state.data(), core_state.size());
   return true;
}

bool fake_unserialize(const void *data, size_t size)
{
   // The size must match exactly: one byte more or less is refused even when the magic is right.
   if (size != core_state.size() || std::memcmp(data, "FAKE", 4) != 0)
      return false;
   std::memcpy(core_state.data(), data, size);
   // The core's own load also rewrites its save RAM.
   std::fill(core_sram.begin(), core_sram.end(), 0xAB);
   return true;
}

void *fake_memory_data(unsigned id)
{
   // Only id 0 has memory behind it; other ids get null here and size 0 from fake_memory_size.
   return id == 0 ? core_sram.data() : nullptr;
}

size_t fake_memory_size(unsigned id)
{
   return id == 0 ? core_sram.size() : 0;
}

// The worker posts progress too, so the record is locked.
std::vector<std::string> messages;
std::mutex messages_lock;

void record_messages(struct task_record *, const char *text, unsigned, unsigned, bool)
{
   std::lock_guard<std::mutex> hold(messages_lock);
   messages.push_back(text);
}

bool last_message_is(const std::string &text)
{
   // Locked because the threaded test polls this while the worker may be adding a message.
   std::lock_guard<std::mutex> hold(messages_lock);
   return !messages.empty() && messages.back() == text;
}

// Matches whatever task it is shown, so task_queue_find returns null only when the queue holds
// none.
bool any_task(struct task_record *, void *)
{
   return true;
}

std::string make_state(size_t size, char fill)
{
   std::string state(size, fill);
   // The magic replaces the first four fill bytes, so size must be at least 4; make_state(10000,
   // 'a') is "FAKE" and 9996 times 'a'.
   std::memcpy(&state[0], "FAKE", 4);
   return state;
}

void set_core_state(const std::string &state)
{
   core_state.assign(state.begin(), state.end());
}

std::string current_state()
{
   return std::string(core_state.begin(), core_state.end());
}

class save_state : public ::testing::Test
{
protected:
   void SetUp() override
   {
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
      struct core_api_table *core = core_api_table_ptr();
      core->serialize_size = fake_serialize_size;
      core->serialize = fake_serialize;
      core->unserialize = fake_unserialize;
      core->get_memory_data = fake_memory_data;
      core->get_memory_size = fake_memory_size;
      core_sram.assign(256, 0x11);
      set_core_state(make_state(10000, 'a'));
      messages.clear();
      task_queue_init(false, record_messages);
      path = scratch.file("game.state3");
   }
   void TearDown() override
   {
      // The queue goes down first, so that no task is left to use the undo buffers or the core
      // functions cleared next.
      task_queue_deinit();
      state_undo_buffers_free();
      *core_api_table_ptr() = {};
      runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
   }
   // Every task and the ones its callbacks chain have finished.
   static bool finish_tasks()
   {
      return run_queue_until([] { return !task_queue_find(any_task, nullptr); });
   }

   test_scratch_dir scratch;
   std::string path;
};

} // namespace

TEST_F(save_state, a_state_is_written_4096_bytes_a_step_with_progress)
{
   config_get_ptr()->ints.state_slot = 3;
   ASSERT_TRUE(content_save_state(path.c_str(), true, false));
   ASSERT_TRUE(finish_tasks());
   EXPECT_EQ(test_read_file(path), current_state());
   // The queue posts a finished task's last message once more when it delivers it.
   messages.erase(std::unique(messages.begin(), messages.end()), messages.end());
   // The steps end at 4096, 8192 and 10000 of 10000 bytes. The percentage is cut, not rounded:
   // 40.96 gives 40 and 81.92 gives 81, and the last 1808 bytes complete the file.
   std::vector<std::string> expected = {"40%: Saving state", "81%: Saving state", "100%: Saved state to slot #3."};
   EXPECT_EQ(messages, expected);
   // The save writes to a temporary name beside the target, and nothing may remain there after
   // success.
   EXPECT_EQ(GetFileAttributesA((path + ".tmp").c_str()), INVALID_FILE_ATTRIBUTES);
}

// The main loop gives the queue a time budget a pass: steps stay 4096
// bytes with their progress, but a pass runs as many as fit, so a 16 MiB
// state is saved and loaded in a few passes, each pass but the last
// spending the whole budget.
TEST_F(save_state, the_main_loop_budget_runs_many_steps_a_pass)
{
   task_queue_set_time_budget(RUNLOOP_TASK_TIME_BUDGET_USEC);
   config_get_ptr()->ints.state_slot = 3;
   ASSERT_TRUE(content_save_state(path.c_str(), true, false));
   ASSERT_TRUE(finish_tasks());
   messages.erase(std::unique(messages.begin(), messages.end()), messages.end());
   std::vector<std::string> expected = {"40%: Saving state", "81%: Saving state", "100%: Saved state to slot #3."};
   EXPECT_EQ(messages, expected);

   // 16 MiB is 4096 steps of 4096 bytes, so a queue that ran one step a pass would need thousands
   // of passes.
   const std::string big = make_state(16u << 20, 'b');
   set_core_state(big);
   for (bool save : {true, false})
   {
      SCOPED_TRACE(save ? "save" : "load");
      // Same size but other contents: the size check still passes, and a load that did nothing
      // would be noticed.
      if (!save)
         set_core_state(make_state(big.size(), 'c'));
      uint64_t start = perf_monotonic_usec();
      ASSERT_TRUE(save ? content_save_state(path.c_str(), true, false)
                       : content_load_state(path.c_str(), false, false));
      uint64_t passes = 0;
      // Pumped by hand instead of through finish_tasks() so that the passes can be counted. The
      // cap ends the loop if a task never finishes.
      do
      {
         task_queue_check();
         passes++;
      } while (task_queue_find(any_task, nullptr) && passes < 100000);
      uint64_t took = perf_monotonic_usec() - start;
      // If each pass but the last uses up its budget, n passes take at least n - 1 budgets. With
      // 4.5 budgets elapsed the division gives 4, so up to 5 passes are accepted.
      EXPECT_LE(passes - 1, took / RUNLOOP_TASK_TIME_BUDGET_USEC) << passes << " passes in " << took << " us";
      if (save)
         EXPECT_EQ(test_read_file(path), big);
      else
         EXPECT_EQ(current_state(), big);
   }
}

TEST_F(save_state, overwriting_keeps_the_old_file_for_an_undo_save)
{
   std::string old_state = make_state(10000, 'o');
   ASSERT_TRUE(test_write_file(path, old_state));
   EXPECT_FALSE(content_undo_save_state()) << "nothing overwritten yet";

   // The target exists, so its old bytes are first read into the undo buffer and then the new
   // state is written; finish_tasks() waits for both.
   ASSERT_TRUE(content_save_state(path.c_str(), true, false));
   ASSERT_TRUE(finish_tasks());
   EXPECT_EQ(test_read_file(path), current_state());
   EXPECT_FALSE(content_undo_save_buf_is_empty());

   messages.clear();
   ASSERT_TRUE(content_undo_save_state());
   ASSERT_TRUE(finish_tasks());
   EXPECT_EQ(test_read_file(path), old_state);
   ASSERT_FALSE(messages.empty());
   EXPECT_EQ(messages.back(), "100%: Restored old save state.");
   // One undo uses the saved copy up, unlike undoing a load, which swaps the two states.
   EXPECT_TRUE(content_undo_save_buf_is_empty());
}

TEST_F(save_state, load_and_undo_load_round_trip)
{
   std::string before = current_state();
   std::string saved = make_state(10000, 's');
   ASSERT_TRUE(test_write_file(path, saved));
   EXPECT_FALSE(content_undo_load_state()) << "nothing loaded yet";

   // The slot only changes the message here; the file loaded is still the one named by path.
   config_get_ptr()->ints.state_slot = -1;
   ASSERT_TRUE(content_load_state(path.c_str(), false, false));
   ASSERT_TRUE(finish_tasks());
   EXPECT_EQ(current_state(), saved);
   EXPECT_EQ(messages.back(), "100%: Loaded state from slot #-1 (auto).");
   EXPECT_EQ(std::string(content_undo_load_path()), "RAM");

   // No pumping is needed afterwards: the core has its earlier state back when the call returns.
   ASSERT_TRUE(content_undo_load_state());
   EXPECT_EQ(current_state(), before);
   // The undo keeps what it replaced, so undoing again redoes the load.
   ASSERT_TRUE(content_undo_load_state());
   EXPECT_EQ(current_state(), saved);
}

TEST_F(save_state, block_sram_overwrite_keeps_the_save_ram_through_a_load)
{
   ASSERT_TRUE(test_write_file(path, make_state(10000, 's')));
   frontend_path_set(FRONTEND_PATH_CONTENT_NAME, scratch.file("game.bin").c_str());
   frontend_path_fill_names();
   for (bool block : {false, true})
   {
      SCOPED_TRACE(block);
      config_get_ptr()->bools.block_sram_overwrite = block;
      // Refilled each round, because the unblocked load leaves 0xAB behind and would spoil the
      // blocked case.
      core_sram.assign(256, 0x11);
      ASSERT_TRUE(content_load_state(path.c_str(), false, false));
      ASSERT_TRUE(finish_tasks());
      EXPECT_EQ(core_sram[0], block ? 0x11 : 0xAB);
   }
}

TEST_F(save_state, a_short_wrong_or_foreign_state_is_refused_and_changes_nothing)
{
   std::string before = current_state();
   // The first two have the right magic and a wrong size, the last has the right size and a wrong
   // magic, so the size check and the core's own check are exercised separately.
   struct
   {
      const char *name;
      std::string file;
   } cases[] = {
      {"truncated", make_state(10000, 's').substr(0, 9000)},
      {"too long", make_state(10001, 's')},
      {"empty", ""},
      {"not this core's", std::string(10000, 'x')},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.name);
      messages.clear();
      ASSERT_TRUE(test_write_file(path, c.file));
      ASSERT_TRUE(content_load_state(path.c_str(), false, false));
      ASSERT_TRUE(finish_tasks());
      EXPECT_EQ(current_state(), before);
      // A refused load must not leave an undo entry, since there is no replaced state to return
      // to.
      EXPECT_TRUE(content_undo_load_buf_is_empty());
      bool reported = false;
      // rfind from position 0 can match only at the very start, so this looks for a message that
      // begins with the text.
      for (const std::string &m : messages)
         reported |= m.rfind("Task failed", 0) == 0;
      // The foreign state passes the size check and is refused by the core
      // on the main thread, with its own message.
      if (std::string(c.name) != "not this core's")
      {
         EXPECT_TRUE(reported);
      }
   }
   // A missing file is no reason to refuse the request; the failure comes later, inside the task.
   ASSERT_TRUE(content_load_state(scratch.file("missing.state").c_str(), false, false));
   ASSERT_TRUE(finish_tasks());
   EXPECT_EQ(current_state(), before);
}

TEST_F(save_state, a_failed_write_keeps_the_old_state_file)
{
   std::string old_state = make_state(10000, 'o');
   ASSERT_TRUE(test_write_file(path, old_state));
   // A directory under the temporary name keeps the save from creating its file there, so it fails
   // before the old state is replaced.
   ASSERT_TRUE(CreateDirectoryA((path + ".tmp").c_str(), nullptr));
   ASSERT_TRUE(content_save_state(path.c_str(), true, true));
   ASSERT_TRUE(finish_tasks());
   EXPECT_EQ(test_read_file(path), old_state);
   ASSERT_FALSE(messages.empty());
   EXPECT_EQ(messages.back().rfind("Task failed", 0), 0u) << messages.back();
   RemoveDirectoryA((path + ".tmp").c_str());
}

TEST_F(save_state, a_state_kept_in_memory_a_too_long_path_and_a_core_without_states)
{
   // "RAM" in place of a file name puts the state in the undo-load buffer within the call, without
   // any pumping.
   ASSERT_TRUE(content_save_state("RAM", false, false));
   EXPECT_FALSE(content_undo_load_buf_is_empty());
   EXPECT_EQ(std::string(content_undo_load_path()), "RAM");
   // A path longer than a state path holds is refused, not cut.
   std::string long_path = scratch.file(std::string(5000, 'x'));
   EXPECT_FALSE(content_save_state(long_path.c_str(), true, false));
   EXPECT_FALSE(content_load_state(long_path.c_str(), false, false));
   // With an empty vector the fake reports a state size of 0, which is how a core without states
   // looks to the save.
   core_state.clear();
   EXPECT_FALSE(content_save_state(path.c_str(), true, false));
}

TEST_F(save_state, the_threaded_queue_saves_and_loads_too)
{
   // SetUp started the main-thread form, which has to be shut down before the threaded one takes
   // its place.
   task_queue_deinit();
   task_queue_init(true, record_messages);
   std::string saved = current_state();
   ASSERT_TRUE(content_save_state(path.c_str(), true, false));
   // The final message is posted on the main thread just before the callback.
   ASSERT_TRUE(run_queue_until(
      [] { return last_message_is("100%: Saved state to slot #0.") && !task_queue_find(any_task, nullptr); }));
   task_queue_check();
   EXPECT_EQ(test_read_file(path), saved);
   // Makes the core differ from the saved state, so the wait below can't succeed before the load
   // has been applied.
   set_core_state(make_state(10000, 'z'));
   ASSERT_TRUE(content_load_state(path.c_str(), false, false));
   ASSERT_TRUE(run_queue_until([&] { return current_state() == saved; }));

   // An overwrite chains the backup load and the save on the worker too.
   messages.clear();
   set_core_state(make_state(10000, 'n'));
   std::string newer = current_state();
   ASSERT_TRUE(content_save_state(path.c_str(), true, false));
   // The messages were cleared above, so this text can't be left over from the first save.
   ASSERT_TRUE(run_queue_until(
      [] { return last_message_is("100%: Saved state to slot #0.") && !task_queue_find(any_task, nullptr); }));
   task_queue_check();
   EXPECT_EQ(test_read_file(path), newer);
   EXPECT_FALSE(content_undo_save_buf_is_empty());
}
