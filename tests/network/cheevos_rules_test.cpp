#include "network/cheevos/cheevos_rules.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "command.h"
#include "config/configuration.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/queues/task_queue.h"
#include "tests/network/cheevos_core_fixture.h"

namespace
{
// The bytes at 0x10 to 0x13, written before each frame.
using frame_bytes = std::array<uint8_t, 4>;

struct frame_case
{
   const char *memaddr;
   std::vector<frame_bytes> frames;
   std::vector<unsigned> awarded; // the frames (from 1) whose test awards
};

// Every achievement starts as if its requirements held on the frame
// before the first: an award needs them false on one frame first.
const frame_case frame_cases[] = {
   {"0xH0010=5", {{0}, {5}, {5}, {0}, {5}}, {2}},
   {"0x0010=1", {{0, 0}, {1, 1}, {1, 0}}, {3}},
   {"0x 0010=1", {{0, 0}, {1, 1}, {1, 0}}, {3}},
   {"0xM0010=1_0xN0010=1", {{0}, {1}, {2}, {3}}, {4}},
   {"0xH0010=1S0xH0011=1S0xH0012=1", {{0, 0, 0}, {1, 0, 0}, {0, 1, 1}, {1, 0, 1}}, {4}},
   // On its first test the delta reads 0: the requirements held then.
   {"d0xH0010<0xH0010", {{5}, {5}, {6}}, {3}},
   {"b0xH0010=h12", {{0}, {0x12}, {0x12}, {0x18}}, {4}},
   {"b0xH0010=12", {{0}, {0x12}}, {2}},
   {"0xH0010=1.3.", {{0}, {1}, {0}, {1}, {1}}, {5}},
   {"0xH0010=1(2)", {{1}, {1}, {1}}, {3}},
   {"A:0xH0010_0xH0011=10", {{0, 0}, {4, 5}, {4, 6}}, {3}},
   {"B:0xH0010_0xH0011=10", {{0, 0}, {1, 10}, {20, 30}}, {3}},
   {"C:0xH0011=1_0xH0010=1.3.", {{0, 0}, {1, 1}, {1, 1}}, {3}},
   // A held pause freezes the other hit counts.
   {"P:0xH0012=1_0xH0010=1.2.", {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {1, 0, 1}, {0, 0, 0}, {1, 0, 0}}, {6}},
   {"P:0xH0012=1_0xH0010=1", {{0, 0, 0}, {0, 0, 1}, {0, 0, 1}, {1, 0, 0}}, {4}},
   // A pause with a hit target pauses for good once reached.
   {"P:0xH0012=1.2._0xH0010=1", {{0, 0, 0}, {0, 0, 1}, {0, 0, 1}, {1, 0, 0}, {1, 0, 0}}, {}},
   {"R:0xH0012=1_0xH0010=1.3.", {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}}, {7}},
   // A reset in an alternate zeroes the core group's hits too.
   {"0xH0010=1.2.S0xH0011=0_R:0xH0012=1", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 0, 0}}, {5}},
   {"0xH0010=1.2.S0xH0011=0_R:0xH0012=1", {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {1, 0, 0}}, {4}},
   // The core's frame counter (RAM bytes 0 to 3), written in the frame the
   // test follows.
   {"0xX0000=3", {{}, {}, {}, {}}, {3}},
};

// The frames at which achievement id was awarded, as the requests show.
std::vector<unsigned> awarded_in(const std::vector<std::vector<cheevos_request>> &frames, uint32_t id)
{
   std::vector<unsigned> at;
   for (unsigned f = 0; f < frames.size(); f++)
      for (const cheevos_request &r : frames[f])
         if (r.type == CHEEVOS_REQUEST_AWARD && r.id == id)
            at.push_back(f + 1);
   return at;
}

class cheevos_rules : public cheevos_core, public ::testing::WithParamInterface<bool>
{
protected:
   // The core with its counter, and with the memory map when the
   // parameter says so; the table's addresses are RAM offsets in both.
   void start_core(void)
   {
      std::vector<std::pair<std::string, std::string>> options = {{"TEST_CORE_RAM_COUNTER", "1"},
                                                                  {"TEST_CORE_SYSTEM_RAM_SIZE", "512"}};
      if (GetParam())
         options.push_back({"TEST_CORE_MEMORY_MAP", "2"});
      start(options);
   }

   // Runs the frames of the rows' bytes and returns each frame's requests.
   std::vector<std::vector<cheevos_request>> run(const std::vector<frame_bytes> &frames)
   {
      std::vector<std::vector<cheevos_request>> seen;
      for (const frame_bytes &bytes : frames)
      {
         memcpy(ram() + 0x10, bytes.data(), bytes.size());
         frame();
         seen.push_back(requests());
      }
      return seen;
   }
};
} // namespace

TEST_P(cheevos_rules, the_condition_table_awards_frame_by_frame_through_the_main_loop)
{
   start_core();
   for (const frame_case &c : frame_cases)
   {
      // Each row from the core's first frame, so the counter counts it.
      command_event(EVENT_CMD_RESET, nullptr);
      load(cheevos_test_patch({c.memaddr}));
      EXPECT_EQ(awarded_in(run(c.frames), 1), c.awarded) << c.memaddr;
   }
}

INSTANTIATE_TEST_SUITE_P(memory, cheevos_rules, ::testing::Bool(), [](const ::testing::TestParamInfo<bool> &info) {
   return std::string(info.param ? "with_the_memory_map" : "with_the_regions");
});

class cheevos_awards : public cheevos_core
{
};

// "X:" is no prefix: the list ends there with two constants that are equal
// whatever the memory holds.
TEST_F(cheevos_awards, a_condition_of_two_constants_always_holds)
{
   start();
   frame();
   cheevos_condition condition;
   ASSERT_EQ(cheevos_parse_condition("X:0xH0010=1", &condition), 0);
   for (uint8_t byte : {0, 1, 2})
   {
      ram()[0x10] = byte;
      EXPECT_TRUE(cheevos_test_condition(&condition));
   }
   cheevos_free_condition(&condition);
}

TEST_F(cheevos_awards, an_award_shows_its_title_then_its_description_and_takes_a_screenshot)
{
   struct settings *s = config_get_ptr();
   s->bools.cheevos_auto_screenshot = true;
   strlcpy(s->paths.screenshot_directory, scratch.path.c_str(), sizeof(s->paths.screenshot_directory));
   task_queue_init(false, [](struct task_record *, const char *, unsigned, unsigned, bool) {});
   start({}, "Some Game.bin");
   load(cheevos_test_patch({"0xH0010=1", "0xH0011=1"}));
   frame();
   ram()[0x11] = 1;
   frame();
   EXPECT_EQ(requests(), (std::vector<cheevos_request>{{CHEEVOS_REQUEST_AWARD, 2, false, 0}}));
   EXPECT_EQ(messages(), (std::vector<std::string>{"Achievement Unlocked: A2", "D2"}));
   task_queue_wait(nullptr, nullptr);
   EXPECT_NE(GetFileAttributesA(scratch.file("Some Game-cheevo-2.png").c_str()), INVALID_FILE_ATTRIBUTES);
   task_queue_deinit();

   // Without the setting no picture is taken.
   s->bools.cheevos_auto_screenshot = false;
   ram()[0x10] = 1;
   frame();
   EXPECT_EQ(requests(), (std::vector<cheevos_request>{{CHEEVOS_REQUEST_AWARD, 1, false, 0}}));
   EXPECT_EQ(GetFileAttributesA(scratch.file("Some Game-cheevo-1.png").c_str()), INVALID_FILE_ATTRIBUTES);
}

// An achievement earned in softcore can still be earned in hardcore; one
// earned in hardcore is done in both modes.
TEST_F(cheevos_awards, each_mode_earns_once_and_hardcore_earns_both)
{
   struct settings *s = config_get_ptr();
   start();
   load(cheevos_test_patch({"0xH0010=1", "0xH0011=1"}));
   std::vector<cheevos_request> seen;
   auto step = [&](uint8_t a, uint8_t b) {
      ram()[0x10] = a;
      ram()[0x11] = b;
      frame();
      for (const cheevos_request &r : requests())
         seen.push_back(r);
   };
   step(0, 0);
   step(1, 0); // 1 in softcore
   s->bools.cheevos_hardcore_mode_enable = true;
   step(1, 0); // still held: not again until false once
   step(0, 0);
   step(1, 1); // 1 in hardcore, 2 in hardcore
   step(0, 0);
   s->bools.cheevos_hardcore_mode_enable = false;
   step(1, 1); // both done in softcore too
   EXPECT_EQ(seen, (std::vector<cheevos_request>{{CHEEVOS_REQUEST_AWARD, 1, false, 0},
                                                 {CHEEVOS_REQUEST_AWARD, 1, true, 0},
                                                 {CHEEVOS_REQUEST_AWARD, 2, true, 0}}));
   const cheevos_locals *locals = cheevos_get_state();
   EXPECT_EQ(locals->core.records[0].active, 0u);
   EXPECT_EQ(locals->core.records[1].active, 0u);
}

TEST_F(cheevos_awards, a_paused_hardcore_earns_in_softcore)
{
   config_get_ptr()->bools.cheevos_hardcore_mode_enable = true;
   start();
   load(cheevos_test_patch({"0xH0010=1"}));
   cheevos_get_state()->hardcore_paused = true;
   frame();
   ram()[0x10] = 1;
   frame();
   EXPECT_EQ(requests(), (std::vector<cheevos_request>{{CHEEVOS_REQUEST_AWARD, 1, false, 0}}));
   EXPECT_EQ(cheevos_get_state()->core.records[0].active, (uint32_t)CHEEVOS_ACTIVE_HARDCORE);
}

// The unofficial set is tested only when the setting asks for it.
TEST_F(cheevos_awards, the_unofficial_set_is_tested_on_request)
{
   start();
   load("{\"Achievements\":[{\"ID\":7,\"MemAddr\":\"0xH0010=1\",\"Title\":\"U\",\"Flags\":5}]}");
   frame();
   ram()[0x10] = 1;
   frame();
   EXPECT_TRUE(requests().empty());
   ram()[0x10] = 0;
   config_get_ptr()->bools.cheevos_test_unofficial = true;
   frame();
   ram()[0x10] = 1;
   frame();
   EXPECT_EQ(requests(), (std::vector<cheevos_request>{{CHEEVOS_REQUEST_AWARD, 7, false, 0}}));
}
