#include "menu/menu_animation.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "tests/menu/menu_test_alloc.h"

namespace
{
// The step's clock: it only moves forward, also from one test to the
// next, since the tick times outlive a test as they outlive the menu.
uint64_t fake_ms = 1000000;

uint64_t fake_clock(void)
{
   return fake_ms * 1000;
}

class menu_animation_test : public ::testing::Test
{
protected:
   void SetUp() override
   {
      config_settings_alloc();
      menu_animation_set_clock(fake_clock);
      menu_animation_control(MENU_ANIMATION_CTL_DEINIT);
      menu_animation_control(MENU_ANIMATION_CTL_CLEAR_ACTIVE);
      fake_ms += 1000000;
   }
   void TearDown() override
   {
      menu_animation_control(MENU_ANIMATION_CTL_DEINIT);
      menu_animation_control(MENU_ANIMATION_CTL_CLEAR_ACTIVE);
      menu_animation_set_clock(NULL);
      config_settings_free();
   }
   // A step ms milliseconds after the last one.
   bool step_after(uint64_t ms)
   {
      fake_ms += ms;
      return menu_animation_step();
   }
};

struct menu_tween_request linear(float *subject, float target, float duration, uintptr_t tag = MENU_TWEEN_TAG_NONE)
{
   struct menu_tween_request request = {};
   request.easing = EASING_LINEAR;
   request.tag = tag;
   request.duration = duration;
   request.target_value = target;
   request.subject = subject;
   return request;
}

TEST(menu_easing, every_curve_at_its_start_quarters_middle_and_end)
{
   // b 2, c 10, d 100 at t 0, 25, 49.999, 50, 75, 100, from the curves'
   // formulas evaluated in double precision.
   const struct
   {
      enum menu_easing id;
      float values[6];
   } rows[] = {
      {EASING_LINEAR, {2.000000f, 4.500000f, 6.999900f, 7.000000f, 9.500000f, 12.000000f}},
      {EASING_IN_QUAD, {2.000000f, 2.625000f, 4.499900f, 4.500000f, 7.625000f, 12.000000f}},
      {EASING_OUT_QUAD, {2.000000f, 6.375000f, 9.499900f, 9.500000f, 11.375000f, 12.000000f}},
      {EASING_IN_OUT_QUAD, {2.000000f, 3.250000f, 6.999800f, 7.000000f, 10.750000f, 12.000000f}},
      {EASING_OUT_IN_QUAD, {2.000000f, 5.750000f, 7.000000f, 7.000000f, 8.250000f, 12.000000f}},
      {EASING_IN_CUBIC, {2.000000f, 2.156250f, 3.249925f, 3.250000f, 6.218750f, 12.000000f}},
      {EASING_OUT_CUBIC, {2.000000f, 7.781250f, 10.749925f, 10.750000f, 11.843750f, 12.000000f}},
      {EASING_IN_OUT_CUBIC, {2.000000f, 2.625000f, 6.999700f, 7.000000f, 11.375000f, 12.000000f}},
      {EASING_OUT_IN_CUBIC, {2.000000f, 6.375000f, 7.000000f, 7.000000f, 7.625000f, 12.000000f}},
      {EASING_IN_QUART, {2.000000f, 2.039062f, 2.624950f, 2.625000f, 5.164062f, 12.000000f}},
      {EASING_OUT_QUART, {2.000000f, 8.835938f, 11.374950f, 11.375000f, 11.960938f, 12.000000f}},
      {EASING_IN_OUT_QUART, {2.000000f, 2.312500f, 6.999600f, 7.000000f, 11.687500f, 12.000000f}},
      {EASING_OUT_IN_QUART, {2.000000f, 6.687500f, 7.000000f, 7.000000f, 7.312500f, 12.000000f}},
      {EASING_IN_QUINT, {2.000000f, 2.009766f, 2.312469f, 2.312500f, 4.373047f, 12.000000f}},
      {EASING_OUT_QUINT, {2.000000f, 9.626953f, 11.687469f, 11.687500f, 11.990234f, 12.000000f}},
      {EASING_IN_OUT_QUINT, {2.000000f, 2.156250f, 6.999500f, 7.000000f, 11.843750f, 12.000000f}},
      {EASING_OUT_IN_QUINT, {2.000000f, 6.843750f, 7.000000f, 7.000000f, 7.156250f, 12.000000f}},
      {EASING_IN_SINE, {2.000000f, 2.761205f, 4.928821f, 4.928932f, 8.173166f, 12.000000f}},
      {EASING_OUT_SINE, {2.000000f, 5.826834f, 9.070957f, 9.071068f, 11.238795f, 12.000000f}},
      {EASING_IN_OUT_SINE, {2.000000f, 3.464466f, 6.999843f, 7.000000f, 10.535534f, 12.000000f}},
      {EASING_OUT_IN_SINE, {2.000000f, 5.535534f, 7.000000f, 7.000000f, 8.464466f, 12.000000f}},
      // In expo ends a thousandth of the change short, out-in expo half
      // of that; the step writes the exact target when a tween ends.
      {EASING_IN_EXPO, {2.000000f, 2.045243f, 2.302478f, 2.302500f, 3.757767f, 11.990000f}},
      {EASING_OUT_EXPO, {2.000000f, 10.240465f, 11.697166f, 11.697187f, 11.954702f, 12.000000f}},
      {EASING_IN_OUT_EXPO, {2.000000f, 2.151250f, 6.994307f, 7.002500f, 11.848672f, 12.000000f}},
      {EASING_OUT_IN_EXPO, {2.000000f, 6.848594f, 7.000112f, 7.000000f, 7.151250f, 11.995000f}},
      {EASING_IN_CIRC, {2.000000f, 2.317542f, 3.339688f, 3.339746f, 5.385622f, 12.000000f}},
      {EASING_OUT_CIRC, {2.000000f, 8.614378f, 10.660196f, 10.660254f, 11.682458f, 12.000000f}},
      {EASING_IN_OUT_CIRC, {2.000000f, 2.669873f, 6.968377f, 7.000000f, 11.330127f, 12.000000f}},
      {EASING_OUT_IN_CIRC, {2.000000f, 6.330127f, 7.000000f, 7.000000f, 7.669873f, 12.000000f}},
      {EASING_IN_BOUNCE, {2.000000f, 2.273438f, 4.343819f, 4.343750f, 7.273438f, 12.000000f}},
      {EASING_OUT_BOUNCE, {2.000000f, 6.726562f, 9.656319f, 9.656250f, 11.726562f, 12.000000f}},
      {EASING_IN_OUT_BOUNCE, {2.000000f, 3.171875f, 7.000000f, 7.000000f, 10.828125f, 12.000000f}},
      {EASING_OUT_IN_BOUNCE, {2.000000f, 5.828125f, 6.999931f, 7.000000f, 8.171875f, 12.000000f}},
   };
   ASSERT_EQ(sizeof(rows) / sizeof(rows[0]), (size_t)EASING_COUNT);
   const float times[6] = {0.0f, 25.0f, 49.999f, 50.0f, 75.0f, 100.0f};
   for (const auto &row : rows)
   {
      menu_easing_curve curve = menu_easing_curve_get(row.id);
      ASSERT_NE(curve, nullptr) << row.id;
      for (unsigned i = 0; i < 6; i++)
         EXPECT_NEAR(curve(times[i], 2.0f, 10.0f, 100.0f), row.values[i], 1e-4f)
            << "id " << row.id << " t " << times[i];
   }
   // The exact ends: the expo curves meet b and b + c exactly where they
   // are defined to.
   EXPECT_EQ(menu_easing_curve_get(EASING_IN_EXPO)(0.0f, 2.0f, 10.0f, 100.0f), 2.0f);
   EXPECT_EQ(menu_easing_curve_get(EASING_OUT_EXPO)(100.0f, 2.0f, 10.0f, 100.0f), 12.0f);
   EXPECT_EQ(menu_easing_curve_get(EASING_IN_OUT_EXPO)(100.0f, 2.0f, 10.0f, 100.0f), 12.0f);
   // In expo dips below b just after its start.
   EXPECT_LT(menu_easing_curve_get(EASING_IN_EXPO)(0.001f, 2.0f, 10.0f, 100.0f), 2.0f);
   EXPECT_EQ(menu_easing_curve_get(EASING_COUNT), nullptr);
   EXPECT_EQ(menu_easing_curve_get((enum menu_easing) - 1), nullptr);
}

TEST(menu_easing, bounce_meets_the_top_at_each_threshold)
{
   // 1/2.75, 2/2.75 and 2.5/2.75 of the way: every arc of out bounce ends
   // at b + c, and in bounce starts its arcs there mirrored.
   menu_easing_curve out = menu_easing_curve_get(EASING_OUT_BOUNCE);
   menu_easing_curve in = menu_easing_curve_get(EASING_IN_BOUNCE);
   for (float t : {1.0f, 2.0f, 2.5f})
   {
      EXPECT_NEAR(out(t, 3.0f, -7.0f, 2.75f), -4.0f, 1e-5f) << t;
      EXPECT_NEAR(in(2.75f - t, 3.0f, -7.0f, 2.75f), 3.0f, 1e-5f) << t;
      // Just before a threshold the arc is still rising to it.
      EXPECT_GT(out(t - 0.01f, 3.0f, -7.0f, 2.75f), -4.0f) << t;
   }
   EXPECT_EQ(out(2.75f, 3.0f, -7.0f, 2.75f), -4.0f);
}

// The curves at 101 points for the reference check against d3-ease
// (tests/menu/easing_reference.js) when VANTORO_EASING_REFERENCE names a
// file: "id<TAB>t<TAB>value" a line, for b 3, c -7, d 166.
TEST(menu_easing_reference, every_curve_at_101_points)
{
   const char *out = getenv("VANTORO_EASING_REFERENCE");
   if (!out || !*out)
      GTEST_SKIP() << "run by menu_easing.d3_ease_check";
   std::ofstream file(out, std::ios::binary);
   ASSERT_TRUE(file.good());
   file.precision(9);
   for (unsigned id = 0; id < EASING_COUNT; id++)
      for (unsigned i = 0; i <= 100; i++)
      {
         float t = 166.0f * (float)i / 100.0f;
         file << id << "\t" << t << "\t" << menu_easing_curve_get((enum menu_easing)id)(t, 3.0f, -7.0f, 166.0f) << "\n";
      }
}

TEST_F(menu_animation_test, refused_pushes_leave_the_subject_and_add_no_tween)
{
   float subject = 1.0f;
   struct menu_tween_request request = linear(&subject, 5.0f, 100.0f);
   request.easing = EASING_COUNT;
   EXPECT_FALSE(menu_tween_push(&request));
   request = linear(&subject, 5.0f, 0.0f);
   EXPECT_FALSE(menu_tween_push(&request));
   request = linear(&subject, 1.0f, 100.0f);
   EXPECT_FALSE(menu_tween_push(&request));
   EXPECT_FALSE(menu_tween_push(NULL));
   request = linear(NULL, 1.0f, 100.0f);
   EXPECT_FALSE(menu_tween_push(&request));
   EXPECT_FALSE(step_after(50));
   EXPECT_FALSE(step_after(50));
   EXPECT_EQ(subject, 1.0f);
}

void count_call(void *userdata)
{
   ++*(int *)userdata;
}

TEST_F(menu_animation_test, a_tween_moves_by_the_time_between_steps_and_ends_on_its_target)
{
   float subject = 10.0f;
   int done = 0;
   struct menu_tween_request request = linear(&subject, 20.0f, 100.0f);
   request.cb = count_call;
   request.userdata = &done;
   ASSERT_TRUE(menu_tween_push(&request));
   // The first step measures no time: the tween stands still.
   EXPECT_TRUE(step_after(40));
   EXPECT_EQ(menu_animation_delta_ms, 0.0f);
   EXPECT_EQ(subject, 10.0f);
   EXPECT_TRUE(step_after(40));
   EXPECT_EQ(menu_animation_delta_ms, 40.0f);
   EXPECT_FLOAT_EQ(subject, 14.0f);
   EXPECT_TRUE(step_after(40));
   EXPECT_FLOAT_EQ(subject, 18.0f);
   EXPECT_EQ(done, 0);
   // Past the end: the exact target, the callback once, no tween left.
   EXPECT_FALSE(step_after(40));
   EXPECT_EQ(subject, 20.0f);
   EXPECT_EQ(done, 1);
   EXPECT_FALSE(step_after(40));
   EXPECT_EQ(done, 1);

   // A negative duration ends at the next step, with its callback.
   request.duration = -5.0f;
   request.target_value = 3.0f;
   ASSERT_TRUE(menu_tween_push(&request));
   EXPECT_FALSE(step_after(1));
   EXPECT_EQ(subject, 3.0f);
   EXPECT_EQ(done, 2);
}

TEST_F(menu_animation_test, of_two_tweens_on_one_float_the_later_writes_last)
{
   float subject = 0.0f;
   struct menu_tween_request first = linear(&subject, 10.0f, 100.0f);
   struct menu_tween_request second = linear(&subject, 40.0f, 200.0f);
   ASSERT_TRUE(menu_tween_push(&first));
   ASSERT_TRUE(menu_tween_push(&second));
   step_after(0);
   // The first ends on 10 and the second overwrites it in the same step.
   EXPECT_TRUE(step_after(100));
   EXPECT_FLOAT_EQ(subject, 20.0f);
   EXPECT_FALSE(step_after(100));
   EXPECT_EQ(subject, 40.0f);
}

TEST_F(menu_animation_test, kills_end_tweens_by_tag_or_subject_without_their_callbacks)
{
   float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
   int done = 0;
   const uintptr_t list = 0x1234;
   struct menu_tween_request request = linear(&a, 1.0f, 100.0f, list);
   request.cb = count_call;
   request.userdata = &done;
   ASSERT_TRUE(menu_tween_push(&request));
   request.subject = &b;
   ASSERT_TRUE(menu_tween_push(&request));
   request.subject = &c;
   request.tag = MENU_TWEEN_TAG_NONE;
   ASSERT_TRUE(menu_tween_push(&request));
   EXPECT_TRUE(menu_tween_kill_tag(list));
   EXPECT_TRUE(menu_tween_kill_tag(list)) << "true also when nothing matched";
   // The all-ones tag is never killed, though a tween carries it.
   EXPECT_FALSE(menu_tween_kill_tag(MENU_TWEEN_TAG_NONE));
   step_after(0);
   step_after(200);
   EXPECT_EQ(a, 0.0f);
   EXPECT_EQ(b, 0.0f);
   EXPECT_EQ(c, 1.0f);
   EXPECT_EQ(done, 1);

   // By subject: the kill stops after as many tweens as floats given.
   for (float *subject : {&a, &a, &b, &d})
   {
      request.subject = subject;
      request.target_value = 2.0f;
      ASSERT_TRUE(menu_tween_push(&request));
   }
   float *subjects[] = {&a, &b};
   menu_tween_kill_subjects(subjects, 2);
   step_after(200);
   EXPECT_EQ(a, 0.0f) << "both tweens of a";
   EXPECT_EQ(b, 2.0f) << "the count was spent on a";
   EXPECT_EQ(d, 2.0f);
}

// The tweens of the step test, and what their callbacks did.
struct reentry
{
   float a = 0.0f, b = 0.0f, c = 0.0f, n = 0.0f;
   std::vector<std::string> calls;
} re;

const uintptr_t reentry_tag = 77;

void reentry_b_done(void *)
{
   re.calls.push_back("b done");
}

void reentry_n_done(void *)
{
   re.calls.push_back("n done");
}

void reentry_a_done(void *)
{
   re.calls.push_back("a done");
   struct menu_tween_request pushed = linear(&re.n, 5.0f, 100.0f, reentry_tag);
   pushed.cb = reentry_n_done;
   EXPECT_TRUE(menu_tween_push(&pushed));
   // Marks b and c; the tween just pushed is not reached.
   EXPECT_TRUE(menu_tween_kill_tag(reentry_tag));
}

TEST_F(menu_animation_test, a_callback_that_kills_and_pushes_during_the_step)
{
   re = reentry();
   struct menu_tween_request a = linear(&re.a, 1.0f, 100.0f);
   a.cb = reentry_a_done;
   struct menu_tween_request b = linear(&re.b, 1.0f, 100.0f, reentry_tag);
   b.cb = reentry_b_done;
   struct menu_tween_request c = linear(&re.c, 1.0f, 1000.0f, reentry_tag);
   ASSERT_TRUE(menu_tween_push(&a));
   ASSERT_TRUE(menu_tween_push(&b));
   ASSERT_TRUE(menu_tween_push(&c));
   step_after(0);

   EXPECT_TRUE(step_after(100));
   // b was marked after a ended, yet it still ran and ended in this step;
   // c ran once more and was then swept; n waited.
   EXPECT_EQ(re.calls, (std::vector<std::string>{"a done", "b done"}));
   EXPECT_EQ(re.a, 1.0f);
   EXPECT_EQ(re.b, 1.0f);
   EXPECT_FLOAT_EQ(re.c, 0.1f);
   EXPECT_EQ(re.n, 0.0f);

   EXPECT_FALSE(step_after(100));
   EXPECT_FLOAT_EQ(re.c, 0.1f) << "swept";
   EXPECT_EQ(re.n, 5.0f);
   EXPECT_EQ(re.calls.back(), "n done");
}

// Control code 1 from a callback takes everything down mid-step.
void deinit_done(void *)
{
   menu_animation_control(MENU_ANIMATION_CTL_DEINIT);
}

TEST_F(menu_animation_test, deinitialising_ends_every_tween_and_may_come_twice_or_from_a_callback)
{
   float a = 0.0f, b = 0.0f;
   int done = 0;
   struct menu_tween_request request = linear(&a, 1.0f, 100.0f);
   request.cb = count_call;
   request.userdata = &done;
   ASSERT_TRUE(menu_tween_push(&request));
   step_after(0);
   step_after(50);
   EXPECT_FLOAT_EQ(a, 0.5f);
   EXPECT_TRUE(menu_animation_control(MENU_ANIMATION_CTL_DEINIT));
   EXPECT_TRUE(menu_animation_control(MENU_ANIMATION_CTL_DEINIT));
   EXPECT_FALSE(step_after(100));
   EXPECT_EQ(menu_animation_delta_ms, 0.0f) << "time starts again";
   EXPECT_FLOAT_EQ(a, 0.5f) << "the subject keeps its last value";
   EXPECT_EQ(done, 0);

   request = linear(&a, 2.0f, 10.0f);
   request.cb = deinit_done;
   ASSERT_TRUE(menu_tween_push(&request));
   request = linear(&b, 2.0f, 1000.0f);
   ASSERT_TRUE(menu_tween_push(&request));
   EXPECT_FALSE(step_after(10));
   EXPECT_EQ(a, 2.0f);
   EXPECT_EQ(b, 0.0f) << "the walk stopped with the state";
   request = linear(&b, 3.0f, 10.0f);
   EXPECT_TRUE(menu_tween_push(&request)) << "pushes work again afterwards";
   step_after(10);
   step_after(10);
   EXPECT_EQ(b, 3.0f);
}

TEST_F(menu_animation_test, a_push_that_finds_no_memory_keeps_the_running_tweens)
{
   float subjects[9] = {};
   size_t room_for_8 = 0;
   {
      menu_test_alloc_scope alloc;
      struct menu_tween_request request = linear(&subjects[0], 1.0f, 100.0f);
      ASSERT_TRUE(menu_tween_push(&request));
      room_for_8 = alloc.last_request();
   }
   ASSERT_GT(room_for_8, 0u);
   for (unsigned i = 1; i < 8; i++)
   {
      struct menu_tween_request request = linear(&subjects[i], 1.0f, 100.0f);
      ASSERT_TRUE(menu_tween_push(&request));
   }
   {
      // The ninth needs room for 16.
      menu_test_alloc_scope alloc(room_for_8 * 2);
      struct menu_tween_request request = linear(&subjects[8], 1.0f, 100.0f);
      EXPECT_FALSE(menu_tween_push(&request));
      EXPECT_EQ(alloc.failures(), 1u);
   }
   step_after(0);
   step_after(50);
   for (unsigned i = 0; i < 8; i++)
      EXPECT_FLOAT_EQ(subjects[i], 0.5f) << i;
   EXPECT_EQ(subjects[8], 0.0f);
}

// The tweens a callback adds while the active array is full.
float late[2];

void push_two_done(void *)
{
   for (float &subject : late)
   {
      struct menu_tween_request request = linear(&subject, 1.0f, 100.0f);
      EXPECT_TRUE(menu_tween_push(&request));
   }
}

TEST_F(menu_animation_test, a_merge_that_finds_no_memory_keeps_the_pushed_tweens_for_the_next_step)
{
   late[0] = late[1] = 0.0f;
   float subjects[8] = {};
   size_t room_for_8 = 0;
   for (unsigned i = 0; i < 8; i++)
   {
      menu_test_alloc_scope alloc;
      struct menu_tween_request request = linear(&subjects[i], 1.0f, i == 0 ? 10.0f : 1000.0f);
      if (i == 0)
         request.cb = push_two_done;
      ASSERT_TRUE(menu_tween_push(&request));
      if (i == 0)
         room_for_8 = alloc.last_request();
   }
   step_after(0);
   {
      // Seven left and two pushed need room for 16.
      menu_test_alloc_scope alloc(room_for_8 * 2);
      EXPECT_TRUE(step_after(10));
      EXPECT_EQ(alloc.failures(), 1u);
   }
   EXPECT_EQ(subjects[0], 1.0f);
   EXPECT_FLOAT_EQ(subjects[1], 0.01f) << "the running tweens stay";
   // The next step merges them; they move from the one after.
   step_after(10);
   EXPECT_EQ(late[0], 0.0f);
   step_after(50);
   EXPECT_FLOAT_EQ(late[0], 0.5f);
   EXPECT_FLOAT_EQ(late[1], 0.5f);
   EXPECT_FLOAT_EQ(subjects[1], 0.07f);
}

TEST_F(menu_animation_test, ticker_periods_follow_the_speed)
{
   struct
   {
      float speed;
      uint64_t fast;
      uint64_t slow;
   } cases[] = {
      {1.0f, 333, 1600}, {2.0f, 167, 800}, {10.0f, 33, 160}, {0.1f, 3330, 16000}, {0.0f, 333, 1600}, {-5.0f, 333, 1600},
   };
   menu_ticker_active = true;
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.speed);
      config_get_ptr()->floats.menu_ticker_speed = c.speed;
      fake_ms += 100000;
      uint64_t fast = menu_ticker_index;
      uint64_t slow = menu_ticker_slow_index;
      // Long after the last ticks both counters move at once.
      step_after(0);
      EXPECT_EQ(menu_ticker_index, fast + 1);
      EXPECT_EQ(menu_ticker_slow_index, slow + 1);
      step_after(c.fast - 1);
      EXPECT_EQ(menu_ticker_index, fast + 1);
      step_after(1);
      EXPECT_EQ(menu_ticker_index, fast + 2);
      step_after(c.slow - c.fast - 1);
      EXPECT_EQ(menu_ticker_slow_index, slow + 1);
      step_after(1);
      EXPECT_EQ(menu_ticker_slow_index, slow + 2);
      // A late step advances a counter once and counts from then on.
      step_after(10 * c.slow);
      EXPECT_EQ(menu_ticker_slow_index, slow + 3);
   }
   // Without active tickers nothing moves.
   menu_ticker_active = false;
   uint64_t fast = menu_ticker_index;
   step_after(100000);
   EXPECT_EQ(menu_ticker_index, fast);
}

TEST_F(menu_animation_test, the_clock_asks_for_a_redraw_more_than_a_second_after_its_last)
{
   config_get_ptr()->bools.menu_timedate_enable = true;
   EXPECT_TRUE(step_after(0)) << "long after the last tick";
   EXPECT_FALSE(step_after(1000));
   EXPECT_TRUE(step_after(1));
   EXPECT_FALSE(step_after(500));
   config_get_ptr()->bools.menu_timedate_enable = false;
   EXPECT_FALSE(step_after(5000));
}

TEST_F(menu_animation_test, the_control_codes_set_and_clear_both_flags)
{
   EXPECT_TRUE(menu_animation_control(MENU_ANIMATION_CTL_SET_ACTIVE));
   EXPECT_TRUE(menu_animation_active);
   EXPECT_TRUE(menu_ticker_active);
   EXPECT_TRUE(menu_animation_control(MENU_ANIMATION_CTL_CLEAR_ACTIVE));
   EXPECT_FALSE(menu_animation_active);
   EXPECT_FALSE(menu_ticker_active);
   EXPECT_TRUE(menu_animation_control((enum menu_animation_ctl)9));
   EXPECT_FALSE(menu_animation_active);
}
} // namespace
