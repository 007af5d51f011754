#include "cheat_manager.h"

#include "core.h"
#include "kelora-common/log/log.h"
#include "runloop.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> core_calls;

void KELO_CALLCONV fake_cheat_reset(void)
{
   core_calls.push_back("reset");
}

void KELO_CALLCONV fake_cheat_set(unsigned index, bool enabled, const char *code)
{
   core_calls.push_back(std::to_string(index) + (enabled ? " on " : " off ") + code);
}

class cheat_manager : public ::testing::Test
{
protected:
   void SetUp() override
   {
      core_calls.clear();
      core_api_table_ptr()->cheat_reset = fake_cheat_reset;
      core_api_table_ptr()->cheat_set = fake_cheat_set;
      cheats_active = cheats_used = false;
      runloop_msg_queue_init();
      *log_verbosity_flag() = true;
   }
   void TearDown() override
   {
      *log_verbosity_flag() = false;
      runloop_msg_queue_deinit();
      cheat_manager_state_free();
      *core_api_table_ptr() = {};
   }
};
} // namespace

// Core cheats are numbered in list order among the enabled core cheats; a
// code-less one keeps its number, front-end cheats take none.
TEST_F(cheat_manager, enabled_core_cheats_reach_the_core_numbered_in_order)
{
   cheat_manager_alloc(5);
   struct cheat_state *state = cheat_manager_get_state();
   ASSERT_EQ(state->count, 5u);
   struct cheat_record *c = state->cheats;
   c[0].enable = true;
   c[0].code = strdup("AAAA");
   c[1].enable = true;
   c[1].handler = CHEAT_HANDLER_FRONTEND;
   c[1].code = strdup("BBBB");
   c[2].enable = true;         // no code
   c[3].code = strdup("DDDD"); // disabled
   c[4].enable = true;
   c[4].code = strdup("EEEE");
   test_scratch_dir dir;
   test_stderr_capture capture(dir.file("err.txt"));
   cheat_manager_apply_cheats();
   EXPECT_EQ(core_calls, (std::vector<std::string>{"reset", "0 on AAAA", "2 on EEEE"}));
   EXPECT_TRUE(cheats_active);
   EXPECT_TRUE(cheats_used);
   EXPECT_NE(capture.finish().find("Applying cheat changes.\n"), std::string::npos);

   // Nothing enabled: the core is reset, the sticky flag stays.
   for (unsigned i = 0; i < 5; i++)
      c[i].enable = false;
   core_calls.clear();
   cheat_manager_apply_cheats();
   EXPECT_EQ(core_calls, (std::vector<std::string>{"reset"}));
   EXPECT_FALSE(cheats_active);
   EXPECT_TRUE(cheats_used);
}

TEST_F(cheat_manager, the_toggle_message_names_the_cheat_or_its_code)
{
   cheat_manager_alloc(2);
   struct cheat_state *state = cheat_manager_get_state();
   state->cheats[0].desc = strdup("Infinite lives");
   state->cheats[0].enable = true;
   state->cheats[1].code = strdup("1234-5678");
   test_scratch_dir dir;
   test_stderr_capture capture(dir.file("err.txt"));
   cheat_manager_toggle_msg(state, 0);
   cheat_manager_toggle_msg(state, 1);
   cheat_manager_toggle_msg(state, 2); // past the list: nothing
   EXPECT_EQ(capture.finish(), "[INFO] Cheat: #0 [ON]: Infinite lives\n[INFO] Cheat: #1 [OFF]: 1234-5678\n");
}

TEST_F(cheat_manager, without_a_list_nothing_is_applied)
{
   cheat_manager_state_free();
   cheat_manager_apply_cheats();
   EXPECT_TRUE(core_calls.empty());
   EXPECT_EQ(cheat_manager_get_state()->search_size, 3u);
}
