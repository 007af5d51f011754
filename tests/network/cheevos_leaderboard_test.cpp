/*
 * Checks how leaderboard values are computed and shown, and how an attempt starts, submits and
 * cancels. The frame tests start the core, load a patch whose conditions look at RAM 0x10 to 0x13,
 * and then call step, which writes those four bytes, runs one frame and returns what it queued.
 * Mostly 0x12 starts an attempt, 0x13 submits it, and 0x10 and 0x11 feed the value. Each step
 * drains both queues, so its result holds that frame's output alone.
 */
#include "network/cheevos/cheevos_leaderboard.h"

#include <gtest/gtest.h>

#include <string.h>

#include <array>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "network/cheevos/cheevos_memory.h"
#include "tests/network/cheevos_core_fixture.h"

namespace
{
using frame_bytes = std::array<uint8_t, 4>; // RAM 0x10 to 0x13

cheevos_request submitted(uint32_t id, int32_t value)
{
   // The false is the hardcore field: a submission is expected without the mark, although the
   // fixture plays in hardcore.
   return {CHEEVOS_REQUEST_SUBMIT, id, false, value};
}

class cheevos_leaderboards : public cheevos_core
{
protected:
   void SetUp() override
   {
      // The base comes first because it switches both settings off; called last, it would undo the
      // lines below.
      cheevos_core::SetUp();
      struct settings *s = config_get_ptr();
      s->bools.cheevos_hardcore_mode_enable = true;
      s->bools.cheevos_leaderboards_enable = true;
   }

   // One frame with these bytes: its requests, and its messages after it.
   struct seen
   {
      std::vector<cheevos_request> requests;
      std::vector<std::string> messages;
   };
   seen step(const frame_bytes &bytes)
   {
      // The bytes must be in place before the frame, since the conditions are tested after the
      // core has run within it.
      memcpy(ram() + 0x10, bytes.data(), bytes.size());
      frame();
      return {requests(), messages()};
   }

   // The value of the expression text on the core's RAM holding bytes.
   int32_t value_of(const char *text, const frame_bytes &bytes)
   {
      memcpy(ram() + 0x10, bytes.data(), bytes.size());
      cheevos_expr expr;
      // EXPECT and not ASSERT, as a fatal ASSERT cannot return from a function that gives a value.
      EXPECT_EQ(cheevos_parse_expression(text, &expr), 0) << text;
      // The order is parse, patch the addresses, then evaluate. The core must be running by then,
      // so the caller starts it first.
      cheevos_patch_value_addresses(&expr);
      int32_t value = cheevos_expr_value(&expr);
      cheevos_free_expression(&expr);
      return value;
   }
};
} // namespace

TEST_F(cheevos_leaderboards, values_sum_their_terms_and_take_the_largest_value)
{
   start();
   frame();
   // An underscore adds terms and a $ separates values of which the largest wins: 3*2+4 is 10,
   // while 3$4 is 4. An h marks hexadecimal, so *h10 turns 3 into 48 and v5_h10 is 5+16. Fractions
   // are cut, 7*0.5 giving 3. The 0xX read takes four bytes, lowest first, here 0x7FFFFFFF, and
   // times 1000 it stops at INT32_MAX instead of wrapping.
   struct
   {
      const char *text;
      frame_bytes bytes;
      int32_t value;
   } cases[] = {
      {"0xH0010*2_0xH0011", {3, 4}, 10},
      {"0xH0010$0xH0011", {3, 4}, 4},
      {"0xH0010$0xH0011", {9, 4}, 9},
      {"0xH0010*h10", {3}, 48},
      {"0xH0010*0.5", {7}, 3},
      {"0xH0010*-1_0xH0011", {7, 2}, -5},
      {"0xX0010*1000", {0xFF, 0xFF, 0xFF, 0x7F}, INT32_MAX},
      {"v5_h10", {}, 21},
      {"0xH0010$", {3}, 3},
      // Sixteen values are too many: the value is 0.
      {"1$1$1$1$1$1$1$1$1$1$1$1$1$1$1$1", {}, 0},
      {"1$1$1$1$1$1$1$1$1$1$1$1$1$1$2", {}, 2},
      // The end of the part, of the string or of a list ends it.
      {"0xH0010::STA:0xH0011=1", {6}, 6},
      {"0xH0010\"", {6}, 6},
      {"0xH0010,9", {6}, 6},
   };
   for (const auto &c : cases)
      EXPECT_EQ(value_of(c.text, c.bytes), c.value) << c.text;

   cheevos_expr expr;
   // A stray semicolon, a single colon and a letter after the factor are errors, unlike the
   // endings accepted above.
   for (const char *bad : {"0xH0010;", "0xH0010:STA", "0xH0010*2x"})
   {
      EXPECT_EQ(cheevos_parse_expression(bad, &expr), -1) << bad;
      // After a failed parse the terms are null, so nothing is left to free.
      EXPECT_EQ(expr.terms, nullptr);
   }
}

TEST(cheevos_leaderboard_formats, values_show_in_the_format_their_text_names)
{
   // 3725 counts frames at 60 a second: 62 seconds and 5 frames, shown as 01:02.08. MILLISECS
   // counts hundredths, so 6123 is 61.23 seconds. A text longer than a name, such as TIMESECSX,
   // does not match it.
   struct
   {
      const char *format;
      uint32_t value;
      const char *shown;
   } cases[] = {
      {"TIME", 3725, "01:02.08"},
      {"FRAMES", 3725, "01:02.08"},
      {"MILLISECS", 6123, "01:01.23"},
      {"TIMESECS", 75, "01:15"},
      {"SCORE", 42, "000042pts"},
      {"POINTS", 42, "000042pts"},
      {"VALUE", 42, "42"},
      {"OTHER", 42, "42 (?)"},
      {"TIMESECSX", 42, "42 (?)"},
      // A text that begins a name names the first one it begins.
      {"", 42, "42"},
      {"T", 3725, "01:02.08"},
      {"TIMES", 75, "01:15"},
      {"MILLI", 6123, "01:01.23"},
      {"P", 42, "000042pts"},
   };
   for (const auto &c : cases)
   {
      char out[16];
      cheevos_format_value(c.value, cheevos_lboard_format_named(c.format, strlen(c.format)), out, sizeof(out));
      EXPECT_STREQ(out, c.shown) << c.format;
   }
}

TEST_F(cheevos_leaderboards, an_attempt_starts_then_submits_its_value_on_a_later_frame)
{
   start();
   load(cheevos_test_patch({}, {"STA:0xH0012=1::CAN:0xH0012=2::SUB:0xH0013=1::VAL:0xH0010*2_0xH0011"}));
   // Start and submit conditions both hold here, yet only the start takes effect.
   seen first = step({3, 4, 1, 1});
   EXPECT_TRUE(first.requests.empty()) << "the frame that starts it submits nothing";
   EXPECT_EQ(first.messages, (std::vector<std::string>{"Leaderboard Active: L101", "LD101"}));
   EXPECT_EQ(cheevos_get_state()->leaderboards[0].last_value, 0xFFFFFFFFu);
   // The start byte is now 0 and the submit byte still 1, so the running attempt sends 3*2+4 = 10
   // and ends.
   seen second = step({3, 4, 0, 1});
   EXPECT_EQ(second.requests, (std::vector<cheevos_request>{submitted(101, 10)}));
   EXPECT_EQ(second.messages, (std::vector<std::string>{"Submitted 10 for L101"}));
   EXPECT_EQ(cheevos_get_state()->leaderboards[0].active, 0u);
   EXPECT_EQ(cheevos_get_state()->leaderboards[0].last_value, 10u);
   EXPECT_TRUE(step({3, 4, 0, 1}).requests.empty()) << "no attempt runs";
}

TEST_F(cheevos_leaderboards, submit_and_cancel_on_one_frame_do_both)
{
   start();
   load(cheevos_test_patch({}, {"STA:0xH0012=1::CAN:0xH0011=1::SUB:0xH0013=1::VAL:0xH0010"}));
   // Ignoring the result still drains the start messages, which keeps them out of the next step.
   step({5, 0, 1, 0});
   seen both = step({5, 1, 0, 1});
   EXPECT_EQ(both.requests, (std::vector<cheevos_request>{submitted(101, 5)}));
   EXPECT_EQ(both.messages, (std::vector<std::string>{"Submitted 5 for L101", "Leaderboard attempt cancelled!"}));

   // A cancel alone, and a submitted 0, end the attempt and send nothing.
   step({5, 0, 1, 0});
   seen cancelled = step({5, 1, 0, 0});
   EXPECT_TRUE(cancelled.requests.empty());
   EXPECT_EQ(cancelled.messages, (std::vector<std::string>{"Leaderboard attempt cancelled!"}));
   // The value is byte 0x10, now 0, so the submit below reports a cancel and queues no request.
   step({0, 0, 1, 0});
   seen zero = step({0, 0, 0, 1});
   EXPECT_TRUE(zero.requests.empty());
   EXPECT_EQ(zero.messages, (std::vector<std::string>{"Leaderboard attempt cancelled!"}));
}

TEST_F(cheevos_leaderboards, the_value_part_may_come_first_and_a_format_shows_the_value)
{
   start();
   load(cheevos_test_patch({}, {"VAL:0x 0010::STA:0xH0012=1::SUB:0xH0013=1"}, "TIME"));
   // The 0x read with a blank takes two bytes, lowest first: 0x8D and 0x0E make 0x0E8D, or 3725.
   // The request carries that number, and only the message uses the TIME format.
   step({0x8D, 0x0E, 1, 0});
   seen done = step({0x8D, 0x0E, 0, 1});
   EXPECT_EQ(done.requests, (std::vector<cheevos_request>{submitted(101, 3725)}));
   EXPECT_EQ(done.messages, (std::vector<std::string>{"Submitted 01:02.08 for L101"}));
}

TEST_F(cheevos_leaderboards, without_a_start_part_an_attempt_never_starts)
{
   start();
   load(cheevos_test_patch({}, {"SUB:0xH0013=1::VAL:0xH0010"}));
   // More than one frame is needed, because even a started attempt submits nothing on its first
   // frame.
   for (int i = 0; i < 3; i++)
   {
      seen s = step({5, 1, 1, 1});
      EXPECT_TRUE(s.requests.empty());
      EXPECT_TRUE(s.messages.empty());
   }
   EXPECT_EQ(cheevos_get_state()->leaderboards[0].active, 0u);
}

// Leaderboards run in hardcore only, with their setting, while hardcore is
// not paused.
TEST_F(cheevos_leaderboards, outside_hardcore_nothing_starts)
{
   struct settings *s = config_get_ptr();
   start();
   load(cheevos_test_patch({}, {"STA:0xH0012=1::SUB:0xH0013=1::VAL:0xH0010"}));
   // A start shows by its messages. The submit byte stays 0, so an attempt once started would keep
   // running; the case that does start must therefore come last.
   auto starts = [&] { return !step({5, 0, 1, 0}).messages.empty(); };
   // Each case turns one condition against the start and leaves the other two in its favour.
   s->bools.cheevos_hardcore_mode_enable = false;
   EXPECT_FALSE(starts());
   s->bools.cheevos_hardcore_mode_enable = true;
   s->bools.cheevos_leaderboards_enable = false;
   EXPECT_FALSE(starts());
   s->bools.cheevos_leaderboards_enable = true;
   cheevos_get_state()->hardcore_paused = true;
   EXPECT_FALSE(starts());
   cheevos_get_state()->hardcore_paused = false;
   EXPECT_TRUE(starts());
}
