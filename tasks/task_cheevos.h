#ifndef TASKS_TASK_CHEEVOS_H
#define TASKS_TASK_CHEEVOS_H

#include <stdint.h>

// Sends what the achievements client queued for the service: awards and
// leaderboard entries, each as its own download task. A failed award is
// sent again after 1, 2, 4 ... up to 300 seconds, at most 10 times; a
// failed entry is dropped. Pending awards end with the game's unload.

// Once per main-loop pass, on the main thread.
void task_cheevos_send(void);

// The clock of the waits, in microseconds; NULL restores the monotonic
// clock. For tests.
void task_cheevos_set_clock(uint64_t (*clock_usec)(void));

#endif
