#ifndef VANTORO_REWIND_H
#define VANTORO_REWIND_H

#include <stdbool.h>
#include <stddef.h>

// Rewind: the per-frame step of the state history. While pressed it steps
// the core back one saved state and fills msg (size bytes) with what to
// show for *duration frames; otherwise it records the state every
// granularity frames. True when a step back (or the end of the history)
// happened.
bool rewind_check(bool pressed, unsigned granularity, bool paused, char *msg, size_t size, unsigned *duration);

// The frame that just ran went backwards.
bool rewind_is_rewinding(void);

#endif
