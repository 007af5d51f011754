/*
 * Drives runloop_iterate pass by pass against a fake clock and a fake core, and checks what a pass
 * returns, how long it asks the caller to sleep and what it leaves in the shared globals. The
 * fixture brings the run loop up, installs both fakes and pins the settings that influence pacing,
 * so a test changes just what it is about. A pass then calls fake_core_run, which counts the run,
 * lets the during_run hook look at state inside the frame, and hands a frame to the video front.
 * Results land in globals that SetUp resets between tests.
 */
#include "runloop_iterate.h"

#include "config/configuration.h"
#include "core/core.h"
#include "driver.h"
#include "gfx/video_front.h"
#include "input/input_binds.h"
#include "network/netplay/netplay.h"
#include "runahead.h"
#include "runloop.h"
#include "vantoro.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// The clock the tests move by hand; sleeps only advance it.
uint64_t fake_now;
std::vector<unsigned> fake_sleeps;

uint64_t fake_monotonic_usec(void)
{
   return fake_now;
}

void fake_sleep_ms(unsigned ms)
{
   fake_sleeps.push_back(ms);
   // Milliseconds to microseconds: a 4 ms sleep moves the clock by 4000. The cast widens before
   // the multiplication, so a long sleep cannot wrap in 32 bits.
   fake_now += (uint64_t)ms * 1000;
}

const struct runloop_clock fake_clock = {.monotonic_usec = fake_monotonic_usec, .sleep_ms = fake_sleep_ms};

unsigned core_runs;
// Optional hook called inside the core's frame; null skips it, and the value it returns is
// ignored.
bool (*during_run)(void);

// Stands in for a core's kelo_run: one video frame per run.
void fake_core_run(void)
{
   core_runs++;
   if (during_run)
      during_run();
   video_driver_frame(nullptr, 0, 0, 0);
}

std::vector<int64_t> frame_time_deltas;

void fake_frame_time(int64_t usec)
{
   frame_time_deltas.push_back(usec);
}

class runloop_pass : public ::testing::Test
{
protected:
   void SetUp() override
   {
      // Has to come first: after an earlier destroy request config_get_ptr answers null until
      // preinit builds the configuration again.
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
      runloop_settings_defaults();
      s = config_get_ptr();
      runloop_set_clock(&fake_clock);
      fake_now = 1000000;
      fake_sleeps.clear();
      core_runs = 0;
      during_run = nullptr;
      frame_time_deltas.clear();
      core_api_table_ptr()->run = fake_core_run;
      core_api_table_ptr()->input_poll_mode = 1;
      // The run time and the variable refresh limit derive from this rate, so the expected figures
      // below assume 60 unless a test changes it.
      runloop_av_info_ptr()->timing.frame_rate = 60.0;
      runloop_max_frames = 0;
      input_nonblock_state = false;
      runloop_fastmotion = false;
      // With ratio 0 here and variable refresh off below, no frame limit applies: a pass returns 0
      // and asks for no sleep.
      s->floats.fastforward_ratio = 0.0f;
      s->uints.video_frame_delay = 0;
      s->bools.vrr_runloop_enable = false;
   }
   void TearDown() override
   {
      // The fakes come out before the state they are plugged into goes away. The destroy request
      // is last because it frees the configuration that s points to.
      runloop_set_clock(nullptr);
      *core_api_table_ptr() = {};
      runloop_ctl(RUNLOOP_CTL_FRAME_TIME_FREE, nullptr);
      runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
   }

   // Borrowed from the configuration, not owned; usable from the preinit request until the destroy
   // request.
   struct settings *s = nullptr;
};

TEST_F(runloop_pass, without_a_frame_limit_no_sleep_is_asked)
{
   unsigned sleep_ms = 0;
   for (int i = 0; i < 5; i++)
      EXPECT_EQ(runloop_iterate(&sleep_ms), 0);
   EXPECT_EQ(core_runs, 5u);
   EXPECT_EQ(sleep_ms, 0u);
}

// A frame is due at the last time plus one frame length. At 1000000 that is 1016667, and the 16667
// us left truncate to 16 ms. At 1021667 the following frame is due at 1033334, so 11667 us give 11
// ms. The base moves by the frame length and not to the current time, so small delays do not add
// up.
TEST_F(runloop_pass, the_limiter_sleeps_to_the_next_frame_and_restarts_when_overdue)
{
   s->floats.fastforward_ratio = 1.0f;
   frame_limit_minimum_time = 16667;
   frame_limit_last_time = (int64_t)fake_now;

   unsigned sleep_ms = 0;
   EXPECT_EQ(runloop_iterate(&sleep_ms), 1) << "on time: sleep to the next frame";
   EXPECT_EQ(sleep_ms, 16u);
   EXPECT_EQ(frame_limit_last_time, 1000000 + 16667) << "advances by exactly one frame";

   fake_now = 1000000 + 16667 + 5000;
   EXPECT_EQ(runloop_iterate(&sleep_ms), 1);
   EXPECT_EQ(sleep_ms, 11u) << "5 ms late, the next frame is due in 11.667 ms";
   EXPECT_EQ(frame_limit_last_time, 1000000 + 2 * 16667);

   // The next frame was due at 1050001, long past, so the pass returns 0 and moves the base to
   // now. Keeping the old base would make the loop race through the missed frames.
   fake_now = 2000000;
   sleep_ms = 0;
   EXPECT_EQ(runloop_iterate(&sleep_ms), 0) << "overdue: no catching up";
   EXPECT_EQ(frame_limit_last_time, 2000000) << "the limiter restarts from now";
   EXPECT_EQ(core_runs, 3u);
}

// With variable refresh on, the pass works out the frame length from the core's rate: 1000000 / 50
// = 20000 us, or 20 ms. A rate of 0 gives length 0, which means no limit.
TEST_F(runloop_pass, a_core_without_a_frame_rate_is_not_limited)
{
   s->bools.vrr_runloop_enable = true;
   runloop_av_info_ptr()->timing.frame_rate = 0.0;
   frame_limit_last_time = (int64_t)fake_now;
   unsigned sleep_ms = 0;
   EXPECT_EQ(runloop_iterate(&sleep_ms), 0);
   EXPECT_EQ(frame_limit_minimum_time, 0);
   EXPECT_EQ(sleep_ms, 0u);

   runloop_av_info_ptr()->timing.frame_rate = 50.0;
   frame_limit_last_time = (int64_t)fake_now;
   EXPECT_EQ(runloop_iterate(&sleep_ms), 1);
   EXPECT_EQ(frame_limit_minimum_time, 20000) << "variable refresh paces at the core's own rate";
   EXPECT_EQ(sleep_ms, 20u);
}

// This delay is slept inside the pass through the clock, not handed back in sleep_ms, so the test
// looks at fake_sleeps.
TEST_F(runloop_pass, the_frame_delay_sleeps_before_the_frame_unless_non_blocking)
{
   s->uints.video_frame_delay = 4;
   unsigned sleep_ms = 0;
   runloop_iterate(&sleep_ms);
   ASSERT_EQ(fake_sleeps.size(), 1u);
   EXPECT_EQ(fake_sleeps[0], 4u);
   input_nonblock_state = true;
   runloop_iterate(&sleep_ms);
   EXPECT_EQ(fake_sleeps.size(), 1u);
}

// The callback gets the time since the previous pass, 17000 for the second one. Without a usable
// previous time it gets the reference 16000: on the first pass, while paused, and right after the
// pause although 30000 us went by. Slow motion divides the measured time, 30000 / 3 = 10000.
TEST_F(runloop_pass, the_frame_time_callback_gets_its_reference_when_no_time_was_measured)
{
   struct kelo_frame_timer timer = {fake_frame_time, 16000};
   ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_SET_FRAME_TIME, &timer));
   unsigned sleep_ms = 0;
   runloop_iterate(&sleep_ms);
   fake_now += 17000;
   runloop_iterate(&sleep_ms);
   bool paused = true;
   runloop_ctl(RUNLOOP_CTL_SET_PAUSED, &paused);
   fake_now += 30000;
   runloop_iterate(&sleep_ms);
   paused = false;
   runloop_ctl(RUNLOOP_CTL_SET_PAUSED, &paused);
   fake_now += 30000;
   runloop_iterate(&sleep_ms);
   fake_now += 30000;
   runloop_slowmotion = true;
   s->floats.slowmotion_ratio = 3.0f;
   runloop_iterate(&sleep_ms);
   runloop_slowmotion = false;
   EXPECT_EQ(frame_time_deltas, (std::vector<int64_t>{16000, 17000, 16000, 16000, 10000}))
      << "first frame, measured, paused, first after the pause, slow motion 3";
}

bool late_poll_flag_cleared;
bool check_late_poll_flag(void)
{
   late_poll_flag_cleared = !core_api_table_ptr()->polled_this_frame;
   return true;
}

TEST_F(runloop_pass, late_polling_starts_every_frame_unpolled)
{
   core_api_table_ptr()->input_poll_mode = 2;
   // Pretends the previous frame has polled. The pass must clear the flag before the core runs,
   // which is why the hook samples it from inside the run.
   core_api_table_ptr()->polled_this_frame = true;
   during_run = check_late_poll_flag;
   unsigned sleep_ms = 0;
   runloop_iterate(&sleep_ms);
   EXPECT_TRUE(late_poll_flag_cleared);
}

uint32_t up_axis_during_run;
bool record_up_axis(void)
{
   up_axis_during_run = input_config_binds[0][4].joyaxis;
   return true;
}

// Binds 16 to 19 hold the stick's x+, x-, y+ and y-, and bind 4 is up on the d-pad. The hook reads
// bind 4 during the run because the swap is undone before runloop_iterate returns.
TEST_F(runloop_pass, analog_to_dpad_swaps_the_axes_for_the_frame_only)
{
   struct input_bind *binds = input_config_binds[0];
   s->uints.input_analog_dpad_mode[0] = 1;
   binds[4].joyaxis = AXIS_NONE;
   binds[16].joyaxis = AXIS_POS(0);
   binds[17].joyaxis = AXIS_NEG(0);
   binds[18].joyaxis = AXIS_POS(1);
   binds[19].joyaxis = AXIS_NEG(1);
   during_run = record_up_axis;
   unsigned sleep_ms = 0;
   runloop_iterate(&sleep_ms);
   EXPECT_EQ(up_axis_during_run, AXIS_NEG(1)) << "up is the stick's y-";
   EXPECT_EQ(binds[4].joyaxis, AXIS_NONE) << "restored after the frame";

   binds[17].joyaxis = AXIS_POS(0);
   runloop_iterate(&sleep_ms);
   EXPECT_EQ(up_axis_during_run, AXIS_NONE) << "x+ and x- on one axis: the d-pad stays";
   s->uints.input_analog_dpad_mode[0] = 0;
}

TEST_F(runloop_pass, the_frame_limit_from_the_command_line_quits_after_exactly_that_many_frames)
{
   // The video front counts the frames its driver shows: the null driver.
   strcpy(s->arrays.video_driver, "null");
   drivers_init(DRIVER_VIDEO_MASK);
   video_driver_set_active(true);
   uint64_t frames = 0;
   bool alive, focused;
   video_driver_get_status(&frames, &alive, &focused);
   // The limit is compared with the driver's running count, so frames already shown are added to
   // the three wanted here.
   runloop_max_frames = (unsigned)frames + 3;
   unsigned sleep_ms = 0;
   int rc = 0;
   unsigned passes = 0;
   // The cap of 10 passes ends the loop if the quit never comes, turning a hang into a failed
   // check.
   while (rc != -1 && passes < 10)
   {
      rc = runloop_iterate(&sleep_ms);
      passes++;
   }
   EXPECT_EQ(rc, -1);
   EXPECT_EQ(core_runs, 3u);
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_GET_SHUTDOWN, nullptr));
   EXPECT_EQ(frame_limit_last_time, 0);
   runloop_ctl(RUNLOOP_CTL_CLEAR_SHUTDOWN, nullptr);
   driver_uninit();
}

// The frame length truncates here, 1000000 / 60 = 16666, whereas the limiter's figure for 60 fps
// is 16667. Four passes give 66664.
TEST_F(runloop_pass, the_run_time_advances_by_one_frame_of_the_core_per_frame)
{
   content_runtime_usec = 0;
   unsigned sleep_ms = 0;
   for (int i = 0; i < 4; i++)
      runloop_iterate(&sleep_ms);
   EXPECT_EQ(content_runtime_usec, 4u * 16666u);
   runloop_av_info_ptr()->timing.frame_rate = 0.0;
   runloop_iterate(&sleep_ms);
   EXPECT_EQ(content_runtime_usec, 4u * 16666u) << "no rate, no run time";
}

size_t fake_state_size(void)
{
   return 4;
}

// Reports success without touching the buffer: the test counts core runs, so the content of the
// state does not matter.
bool fake_serialize(void *, size_t)
{
   return true;
}

bool fake_unserialize(const void *, size_t)
{
   return true;
}

void fake_set_input_poll(kelo_input_poll_t)
{
}

void fake_set_input_state(kelo_input_state_t)
{
}

// Run-ahead runs the frame when it is on, asks for frames and netplay is
// not on: n + 1 core runs per pass with one instance, and the run time
// advances only on the plain path.
TEST_F(runloop_pass, run_ahead_runs_the_frame_when_it_is_on_and_netplay_is_not)
{
   struct core_api_table *core = core_api_table_ptr();
   core->serialize_size = fake_state_size;
   core->serialize = fake_serialize;
   core->unserialize = fake_unserialize;
   core->set_input_poll = fake_set_input_poll;
   core->set_input_state = fake_set_input_state;
   const struct
   {
      bool enabled;
      unsigned frames;
      bool netplay;
      unsigned runs;
   } cases[] = {
      {false, 2, false, 1}, {true, 0, false, 1}, {true, 1, false, 2}, {true, 2, false, 3}, {true, 2, true, 1},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(::testing::Message() << c.enabled << " " << c.frames << " " << c.netplay);
      s->bools.run_ahead_enabled = c.enabled;
      s->uints.run_ahead_frames = c.frames;
      if (c.netplay)
         netplay_driver_ctl(NETPLAY_CTL_ENABLE_SERVER, nullptr);
      core_runs = 0;
      content_runtime_usec = 0;
      unsigned sleep_ms = 0;
      runloop_iterate(&sleep_ms);
      runloop_iterate(&sleep_ms);
      // Two passes per case: two frames ahead give 2 * 3 = 6 runs, and the same setting under
      // netplay gives 2.
      EXPECT_EQ(core_runs, 2 * c.runs);
      EXPECT_EQ(content_runtime_usec, c.runs == 1 ? 2u * 16666u : 0u);
      netplay_driver_ctl(NETPLAY_CTL_DISABLE, nullptr);
      // Drops what run-ahead built up, so the next case starts afresh with its own settings.
      runahead_deinit();
   }
}
} // namespace
