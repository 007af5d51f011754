#ifndef VANTORO_RUNLOOP_ITERATE_H
#define VANTORO_RUNLOOP_ITERATE_H

#include <stdbool.h>
#include <stdint.h>

// One pass of the main loop and one frame of the core.

// The clock of the frame pacing: the platform's monotonic microseconds
// and a millisecond sleep. Tests put in a clock of their own so that
// frames run without waiting.
struct runloop_clock
{
   uint64_t (*monotonic_usec)(void);
   void (*sleep_ms)(unsigned ms);
};

// NULL puts the platform's clock back.
void runloop_set_clock(const struct runloop_clock *clock);
// Monotonic microseconds of the clock in use.
int64_t runloop_now(void);

// The pacing state set by the per-frame checks (fast forward, slow motion)
// and by the driver glue (non-blocking audio and video).
extern bool runloop_fastmotion;
extern bool input_nonblock_state;
// Counts the frames after a fast-forward change while "vrr_runloop_enable"
// is on; 0 when idle.
extern unsigned fastforward_after_frames;

// -1: quit; 1: sleep *sleep_ms (when not 0) before the next pass; 0: no
// sleep.
int runloop_iterate(unsigned *sleep_ms);

// Exactly one frame of the current core with the input polling its poll
// type asks for; always true.
bool core_run(void);

// Adds one frame at the core's rate to the content's run time.
void runloop_runtime_tick(void);

#endif
