#ifndef VANTORO_CORE_ENVIRONMENT_H
#define VANTORO_CORE_ENVIRONMENT_H

#include <stdbool.h>

#include "kelora.h"
#include "run/run_state.h"

// The environment callback: everything a running core asks of the front
// end beyond the five frame callbacks. Main thread only (the run-ahead
// core calls it on the same thread).
bool kelo_environment_cb(unsigned cmd, void *data);

// While raised, every command answers false at once, with no log and no
// effect (the information-only query hands a running core its callback
// back under it).
extern bool core_environment_ignore;

// A core's new timing or geometry (SET_SYSTEM_AV_INFO) restarts the
// program's drivers, which the start-up names here; without it the
// command answers false.
void core_environment_set_av_info_handler(bool (*handler)(const struct kelo_system_av_info *info));

// What the commands hand over to other parts of the front end is kept
// with the run's records (run/run_state.h).

#endif
