/*
 * Runs one pass of the main loop. The pass reports elapsed time to the core, asks
 * runloop_check_state what to do, then quits, idles, returns for a menu frame or runs one core
 * frame. Around a core frame the autosave lock and the stick-to-pad remapping are taken first and
 * undone afterwards in reverse order. The frame limiter returns its wait to the caller instead of
 * sleeping, and its deadline carries over from pass to pass in frame_limit_last_time and
 * frame_limit_minimum_time.
 */
#include "runloop_iterate.h"

#include <math.h>
#include <windows.h>

#include "cheat_manager.h"
#include "command.h"
#include "config/configuration.h"
#include "content/autosave.h"
#include "core/core.h"
#include "gfx/recording.h"
#include "gfx/video_front.h"
#include "input/input_binds.h"
#include "input/input_front.h"
#include "kelora-common/time/perf_counter.h"
#include "movie.h"
#include "network/cheevos/cheevos.h"
#include "network/netplay/netplay.h"
#include "runahead.h"
#include "runloop.h"
#include "runloop_check_state.h"

bool runloop_fastmotion;
bool input_nonblock_state;
unsigned fastforward_after_frames;

static void runloop_platform_sleep(unsigned ms)
{
   Sleep(ms);
}

static const struct runloop_clock runloop_platform_clock = {
   .monotonic_usec = perf_monotonic_usec,
   .sleep_ms = runloop_platform_sleep,
};
// Never null, so callers use it unchecked. Only the pointer is kept, so a clock passed to
// runloop_set_clock must stay alive while it is in use.
static const struct runloop_clock *runloop_clock_in_use = &runloop_platform_clock;

void runloop_set_clock(const struct runloop_clock *clock)
{
   runloop_clock_in_use = clock ? clock : &runloop_platform_clock;
}

int64_t runloop_now(void)
{
   return (int64_t)runloop_clock_in_use->monotonic_usec();
}

// A frame of a paused, fast-forwarded or recorded run is not a measure of
// real time: the core gets its own reference delta then.
static void runloop_frame_time_tick(bool paused, bool nonblock, float slowmotion_ratio)
{
   if (!runloop_frame_time.callback)
      return;
   int64_t now = runloop_now();
   bool locked = paused || nonblock || recording_is_active();
   int64_t delta = runloop_frame_time.reference;
   // A last time of 0 means there is no earlier sample, so the first tick reports the reference
   // delta. Locked ticks put the 0 back, which keeps the length of a pause out of the next delta.
   if (runloop_frame_time_last != 0 && !locked)
      delta = now - runloop_frame_time_last;
   if (!locked)
   {
      runloop_frame_time_last = now;
      // A ratio of 2 turns 16000 elapsed microseconds into 8000, so the core sees time pass at
      // half speed.
      if (runloop_slowmotion && slowmotion_ratio != 0.0f)
         delta = (int64_t)((float)delta / slowmotion_ratio);
   }
   else
   {
      runloop_frame_time_last = 0;
      delta = runloop_frame_time.reference;
   }
   runloop_frame_time.callback(delta);
}

// The axes are saved before the early return below, so the pop restores correct values even when
// nothing was replaced. The stick binds must stay in the order x plus, x minus, y plus, y minus,
// because they are reached by offset from the first.
static void runloop_analog_dpad_push_table(struct input_bind *binds, unsigned mode)
{
   for (unsigned id = BIND_UP; id <= BIND_RIGHT; id++)
      binds[id].saved_joyaxis = binds[id].joyaxis;
   unsigned stick = mode == 1 ? BIND_L_X_PLUS : BIND_R_X_PLUS;
   const struct input_bind *x_plus = &binds[stick];
   const struct input_bind *x_minus = &binds[stick + 1];
   const struct input_bind *y_plus = &binds[stick + 2];
   const struct input_bind *y_minus = &binds[stick + 3];
   // A stick whose two directions share one axis cannot stand in for the pad.
   if (x_plus->joyaxis == x_minus->joyaxis || y_plus->joyaxis == y_minus->joyaxis)
      return;
   binds[BIND_UP].joyaxis = y_minus->joyaxis;
   binds[BIND_DOWN].joyaxis = y_plus->joyaxis;
   binds[BIND_LEFT].joyaxis = x_minus->joyaxis;
   binds[BIND_RIGHT].joyaxis = x_plus->joyaxis;
}

static void runloop_analog_dpad_pop_table(struct input_bind *binds)
{
   for (unsigned id = BIND_UP; id <= BIND_RIGHT; id++)
      binds[id].joyaxis = binds[id].saved_joyaxis;
}

// Capped at INPUT_MAX_USERS so that the loops over users stay inside the per-user bind tables.
static unsigned runloop_users(void)
{
   unsigned users = input_driver_max_users();
   return users < (unsigned)INPUT_MAX_USERS ? users : (unsigned)INPUT_MAX_USERS;
}

static void runloop_analog_dpad_push(const struct settings *s)
{
   for (unsigned user = 0; user < runloop_users(); user++)
   {
      unsigned mode = s->uints.input_analog_dpad_mode[user];
      if (mode == 1 || mode == 2)
      {
         runloop_analog_dpad_push_table(input_config_binds[user], mode);
         runloop_analog_dpad_push_table(input_autoconf_binds[user], mode);
      }
   }
}

// Needs the same modes and user count as the push before it. A table pushed but not popped would
// keep the stick's axes on its pad directions.
static void runloop_analog_dpad_pop(const struct settings *s)
{
   for (unsigned user = 0; user < runloop_users(); user++)
      if (s->uints.input_analog_dpad_mode[user] == 1 || s->uints.input_analog_dpad_mode[user] == 2)
      {
         runloop_analog_dpad_pop_table(input_config_binds[user]);
         runloop_analog_dpad_pop_table(input_autoconf_binds[user]);
      }
}

void runloop_runtime_tick(void)
{
   double fps = runloop_av_info_ptr()->timing.frame_rate;
   // At 50 frames per second this adds 20000 microseconds. The sum is cut to whole microseconds,
   // and a rate of 0 adds nothing.
   if (fps != 0.0)
      content_runtime_usec = (uint64_t)((double)content_runtime_usec + 1000000.0 / fps);
}

bool core_run(void)
{
   struct core_api_table *core = core_api_table_ptr();
   // When netplay holds the frame back, the core does not run and no post-frame call follows;
   // input is still polled and the last picture is drawn again.
   if (!netplay_driver_ctl(NETPLAY_CTL_PRE_FRAME, NULL))
   {
      input_driver_poll();
      video_driver_redraw_cached_frame();
      return true;
   }
   // Mode 0 polls before the core runs. Mode 2 clears the flag and polls after the run only if the
   // flag is still false.
   if (core->input_poll_mode == 0)
      input_driver_poll();
   else if (core->input_poll_mode == 2)
      core->polled_this_frame = false;
   if (core->run)
      core->run();
   if (core->input_poll_mode == 2 && !core->polled_this_frame)
      input_driver_poll();
   netplay_driver_ctl(NETPLAY_CTL_POST_FRAME, NULL);
   return true;
}

// Variable refresh: the limiter paces at the core's rate (or the fast
// forward rate) and the audio briefly runs non-blocking after a change.
// False when no limit applies.
static bool runloop_vrr_frame_limit(const struct settings *s)
{
   if (fastforward_after_frames && s->bools.audio_sync)
   {
      // Starting from 1, the first call makes audio non-blocking and the fifth raises the counter
      // to 6, which restores blocking and returns it to 0.
      if (fastforward_after_frames == 1)
         command_event(EVENT_CMD_AUDIO_SET_NONBLOCKING, NULL);
      fastforward_after_frames++;
      if (fastforward_after_frames == 6)
      {
         command_event(EVENT_CMD_AUDIO_SET_BLOCKING, NULL);
         fastforward_after_frames = 0;
      }
   }
   float ratio = 1.0f;
   if (runloop_fastmotion)
   {
      ratio = s->floats.fastforward_ratio;
      // A ratio of 0 means fast forward without a limit, so the caller must skip
      // runloop_frame_limit.
      if (ratio == 0.0f)
         return false;
   }
   double fps = runloop_av_info_ptr()->timing.frame_rate;
   // A core that reports no rate gets no limit rather than a division by zero.
   if (!(fps > 0.0) || !(ratio > 0.0f))
      frame_limit_minimum_time = 0;
   else
      frame_limit_minimum_time = (int64_t)roundf((float)(1000000.0 / ((double)ratio * fps)));
   return true;
}

static int runloop_frame_limit(unsigned *sleep_ms)
{
   int64_t now = runloop_now();
   // Division drops the part below a millisecond: 16667 microseconds per frame with 4000 gone
   // leaves 12667, a sleep of 12. Less than one millisecond left counts as due.
   int64_t to_sleep = (frame_limit_last_time + frame_limit_minimum_time - now) / 1000;
   if (to_sleep > 0)
   {
      *sleep_ms = (unsigned)to_sleep;
      // Moves the deadline by one exact period rather than to the current time, so rounding in the
      // sleeps does not add up over frames.
      frame_limit_last_time += frame_limit_minimum_time;
      return 1;
   }
   // A late frame restarts the schedule from now, so lost time is not made up by a burst of short
   // frames.
   frame_limit_last_time = now;
   return 0;
}

int runloop_iterate(unsigned *sleep_ms)
{
   struct settings *s = config_get_ptr();
   // These values are read before the checks run, so a change made there reaches the uses in this
   // function on the next pass.
   bool paused = runloop_get_paused();
   bool nonblock = input_nonblock_state;
   float fastforward_ratio = s->floats.fastforward_ratio;
   unsigned frame_delay = s->uints.video_frame_delay;
   bool vrr = s->bools.vrr_runloop_enable;

   runloop_frame_time_tick(paused, nonblock, s->floats.slowmotion_ratio);

   switch (runloop_check_state(s, nonblock, paused, fastforward_ratio))
   {
      case RUNLOOP_STATE_QUIT:
         frame_limit_last_time = 0;
         command_event(EVENT_CMD_QUIT, NULL);
         return -1;
      case RUNLOOP_STATE_POLL_AND_SLEEP:
      {
         struct core_callbacks *callbacks = core_callbacks_ptr();
         if (callbacks->poll_cb)
            callbacks->poll_cb();
      }
         [[fallthrough]];
      case RUNLOOP_STATE_SLEEP:
         netplay_driver_ctl(NETPLAY_CTL_PAUSE, NULL);
         *sleep_ms = 10;
         return 1;
      case RUNLOOP_STATE_MENU_FRAME:
         netplay_driver_ctl(NETPLAY_CTL_PAUSE, NULL);
         return 0;
      case RUNLOOP_STATE_MENU_FRAME_LIMITED:
         netplay_driver_ctl(NETPLAY_CTL_PAUSE, NULL);
         if (vrr && !runloop_vrr_frame_limit(s))
            return 0;
         return runloop_frame_limit(sleep_ms);
      case RUNLOOP_STATE_RUN_FRAME:
         break;
   }

   // The autosave threads copy the save RAM only between core frames.
   bool autosave = runloop_autosave;
   // The lock and the unlock both test this local copy, so they stay paired even if
   // runloop_autosave changes during the frame.
   if (autosave)
      autosave_lock_all();
   movie_ring_store_position();
   runloop_analog_dpad_push(s);
   // Waiting before the core runs moves the frame's input polling later. The wait is left out in
   // non-blocking mode, where it would only slow the run.
   if (frame_delay && !nonblock)
      runloop_clock_in_use->sleep_ms(frame_delay);

   // Run-ahead gives way to netplay. It replaces core_run here, and the run time is counted here
   // only on the plain path.
   if (s->bools.run_ahead_enabled && s->uints.run_ahead_frames && !netplay_driver_ctl(NETPLAY_CTL_IS_ENABLED, NULL))
      runahead_run((int)s->uints.run_ahead_frames, s->bools.run_ahead_secondary_instance);
   else
   {
      core_run();
      runloop_runtime_tick();
   }
   // Nothing is earned with a cheat applied since the content was loaded.
   if (s->bools.cheevos_enable && !cheats_active && !cheats_used)
      cheevos_test();

   cheat_manager_frame_step();
   runloop_analog_dpad_pop(s);
   movie_ring_advance();
   if (autosave)
      autosave_unlock_all();

   if (!vrr)
   {
      // Without variable refresh a ratio of 0 turns the limiter off even outside fast forward;
      // otherwise frame_limit_minimum_time is used as it stands, not recomputed here.
      if (fastforward_ratio == 0.0f)
         return 0;
   }
   else if (!runloop_vrr_frame_limit(s))
      return 0;
   return runloop_frame_limit(sleep_ms);
}
