#ifndef VANTORO_RUNAHEAD_H
#define VANTORO_RUNAHEAD_H

#include <stdbool.h>

// Run-ahead hides a core's own input latency: each real frame the core
// runs frames ahead with the current input and only the last of them is
// seen and heard. With one instance the current core saves its state after
// the first frame and loads it back after the last; with the second
// instance a copy of the core library runs ahead and is brought to the
// current core's state only when the input changed.

// One real frame, frames ahead (the core runs normally for 0 or less, or
// after a failure). Failures are shown and fall back so that the game
// never stalls: to one instance when the second one fails, to normal
// frames when states cannot be saved or loaded.
void runahead_run(int frames, bool use_secondary);

// Takes run-ahead off the current core: its hooks, caches and the second
// instance (whose library copy is deleted). Run-ahead is available again
// for the next frame. The core host calls it before a core stops.
void runahead_deinit(void);

// Hands a port's device to the second instance while it runs.
void runahead_secondary_set_port_device(unsigned port, unsigned device);

#endif
