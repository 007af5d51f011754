#include "network/cheevos/cheevos.h"
#include "network/cheevos/cheevos_patch.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "cheat_manager.h"
#include "command.h"
#include "config/configuration.h"
#include "kelora-common/log/log.h"
#include "kelora-common/queues/task_queue.h"
#include "kelora-common/threads/threads.h"
#include "tests/network/cheevos_core_fixture.h"

namespace
{
cheevos_request award(uint32_t id, bool hardcore = false)
{
   return {CHEEVOS_REQUEST_AWARD, id, hardcore, 0};
}

class cheevos_client : public cheevos_core
{
protected:
   void TearDown() override
   {
      cheat_manager_state_free();
      cheats_active = cheats_used = false;
      cheevos_core::TearDown();
   }

   // Frames with byte 0x10 as given; the requests of all of them.
   std::vector<cheevos_request> frames_with(std::vector<uint8_t> bytes)
   {
      std::vector<cheevos_request> seen;
      for (uint8_t byte : bytes)
      {
         ram()[0x10] = byte;
         frame();
         for (const cheevos_request &r : requests())
            seen.push_back(r);
      }
      return seen;
   }

   static void apply_cheat(bool enable)
   {
      if (!cheat_manager_get_state()->cheats)
      {
         cheat_manager_alloc(1);
         cheat_manager_get_state()->cheats[0].code = strdup("ABCD");
      }
      cheat_manager_get_state()->cheats[0].enable = enable;
      cheat_manager_apply_cheats();
   }
};
} // namespace

// A reset keeps what was earned, makes every achievement false once more
// before it is earned, and ends the leaderboard attempt.
TEST_F(cheevos_client, a_reset_keeps_earned_achievements_and_rearms_the_others)
{
   struct settings *s = config_get_ptr();
   s->bools.cheevos_hardcore_mode_enable = true;
   s->bools.cheevos_leaderboards_enable = true;
   start({{"TEST_CORE_RAM_COUNTER", "1"}});
   // The core counts its frames in RAM bytes 0 to 3 from each reset.
   load(cheevos_test_patch({"0xX0000=2", "0xX0000=1"}, {"STA:0xH0012=1::SUB:0xH0013=1::VAL:0xH0010"}));
   std::vector<cheevos_request> seen;
   auto step = [&](uint8_t value, uint8_t start, uint8_t submit) {
      ram()[0x10] = value;
      ram()[0x12] = start;
      ram()[0x13] = submit;
      frame();
      for (const cheevos_request &r : requests())
         seen.push_back(r);
   };
   step(5, 1, 0); // counter 1: achievement 2 held since "before", the attempt starts
   step(5, 0, 0); // counter 2: achievement 1 earned
   EXPECT_EQ(cheevos_get_state()->leaderboards[0].active, 1u);
   command_event(EVENT_CMD_RESET, nullptr);
   EXPECT_EQ(cheevos_get_state()->leaderboards[0].active, 0u);
   step(5, 0, 1); // counter 1 again: achievement 2 was rearmed; no attempt to submit
   step(5, 0, 1); // counter 2 again: achievement 1 stays earned
   EXPECT_EQ(seen, (std::vector<cheevos_request>{award(1, true)}));
   EXPECT_EQ(cheevos_get_state()->core.records[0].active, 0u);
   EXPECT_EQ(cheevos_get_state()->core.records[1].active, 3u);
}

// Cheats applied since the content was loaded keep every test away, even
// once they are off; the next content is tested again.
TEST_F(cheevos_client, nothing_is_tested_after_a_cheat_until_other_content_loads)
{
   start({}, "first.bin");
   load(cheevos_test_patch({"0xH0010=1"}));
   apply_cheat(true);
   ASSERT_TRUE(cheats_active);
   EXPECT_TRUE(frames_with({0, 1}).empty());
   apply_cheat(false);
   ASSERT_FALSE(cheats_active);
   EXPECT_TRUE(frames_with({0, 1}).empty());
   EXPECT_FALSE(cheevos_get_state()->patched) << "not even mapped";

   stop();
   start({}, "second.bin");
   EXPECT_FALSE(cheats_used);
   load(cheevos_test_patch({"0xH0010=1"}));
   EXPECT_EQ(frames_with({0, 1}), (std::vector<cheevos_request>{award(1)}));
}

TEST_F(cheevos_client, without_the_setting_or_loaded_sets_nothing_is_tested)
{
   start();
   load(cheevos_test_patch({"0xH0010=1"}));
   config_get_ptr()->bools.cheevos_enable = false;
   EXPECT_TRUE(frames_with({0, 1}).empty());
   config_get_ptr()->bools.cheevos_enable = true;
   cheevos_get_state()->loaded = false;
   EXPECT_TRUE(frames_with({0, 1}).empty());
   cheevos_get_state()->loaded = true;
   EXPECT_EQ(frames_with({0, 1}), (std::vector<cheevos_request>{award(1)}));
}

// Mapping rewrites the addresses in place, once per load: an address of
// save RAM (0x6000 up on that console) mapped again would read system RAM.
TEST_F(cheevos_client, addresses_are_mapped_on_the_first_tested_frame_of_a_load)
{
   start();
   // Save RAM byte 5 holds 5 plus the frames run.
   load(cheevos_test_patch({"0xH6005=h0A"}, {}, "VALUE", 7));
   EXPECT_FALSE(cheevos_get_state()->patched);
   std::vector<cheevos_request> seen = frames_with({0, 0, 0, 0, 0, 0});
   EXPECT_TRUE(cheevos_get_state()->patched);
   EXPECT_EQ(seen, (std::vector<cheevos_request>{award(1)}));
   EXPECT_EQ(cheevos_get_state()->core.records[0].condition.condsets[0].conds[0].source.bank, 1);

   load(cheevos_test_patch({"0xH0010=1"}));
   EXPECT_FALSE(cheevos_get_state()->patched) << "new records, unmapped";
   EXPECT_EQ(frames_with({0, 1}), (std::vector<cheevos_request>{award(1)}));
}

// Unloading ends a running load task first: the queue runs it until it has
// seen the cancel and let go.
TEST_F(cheevos_client, unloading_waits_for_the_load_task_to_let_go)
{
   task_queue_init(false, [](struct task_record *, const char *, unsigned, unsigned, bool) {});
   cheevos_locals *locals = cheevos_get_state();
   locals->task_lock = mutex_new();
   struct task_record *task = task_init();
   ASSERT_NE(task, nullptr);
   static unsigned steps;
   steps = 0;
   task->handler = [](struct task_record *t) {
      steps++;
      if (!task_get_cancelled(t))
         return;
      cheevos_locals *l = cheevos_get_state();
      mutex_lock(l->task_lock);
      l->task = nullptr;
      mutex_unlock(l->task_lock);
      task_set_finished(t, true);
   };
   mutex_lock(locals->task_lock);
   locals->task = task;
   mutex_unlock(locals->task_lock);
   ASSERT_TRUE(task_queue_push(task));
   ASSERT_EQ(cheevos_parse_patch(cheevos_test_patch({"0xH0010=1"}).c_str()), 0);
   locals->loaded = true;

   EXPECT_TRUE(cheevos_unload());
   EXPECT_EQ(locals->task, nullptr);
   EXPECT_GE(steps, 1u);
   EXPECT_FALSE(locals->loaded);
   EXPECT_EQ(locals->core.records, nullptr);
   task_queue_deinit();
   mutex_free(locals->task_lock);
   locals->task_lock = nullptr;
}

// Requests wait oldest first; a full queue drops the newest and says so
// once until the service's part takes one.
TEST(cheevos_requests, a_full_queue_drops_the_newest_and_says_so_once)
{
   cheevos_request request;
   while (cheevos_take_request(&request))
      ;
   test_scratch_dir dir;
   bool verbose = *log_verbosity_flag();
   *log_verbosity_flag() = true;
   test_stderr_capture capture(dir.file("stderr.txt"));
   auto queue = [](uint32_t id) {
      cheevos_request r = award(id);
      cheevos_queue_request(&r);
   };
   for (uint32_t id = 1; id <= CHEEVOS_REQUESTS_MAX + 5; id++)
      queue(id);
   ASSERT_TRUE(cheevos_take_request(&request));
   EXPECT_EQ(request, award(1));
   queue(100);
   queue(101);
   std::string log = capture.finish();
   *log_verbosity_flag() = verbose;
   const std::string first = "[WARN] [CHEEVOS] too many requests waiting for the service: dropping them from 65 on.\n";
   const std::string second =
      "[WARN] [CHEEVOS] too many requests waiting for the service: dropping them from 101 on.\n";
   EXPECT_EQ(log, first + second);

   std::vector<uint32_t> ids;
   while (cheevos_take_request(&request))
      ids.push_back(request.id);
   ASSERT_EQ(ids.size(), (size_t)CHEEVOS_REQUESTS_MAX);
   EXPECT_EQ(ids.front(), 2u);
   EXPECT_EQ(ids[CHEEVOS_REQUESTS_MAX - 2], 64u);
   EXPECT_EQ(ids.back(), 100u);
}
