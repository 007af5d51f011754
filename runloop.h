#ifndef VANTORO_RUNLOOP_H
#define VANTORO_RUNLOOP_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "kelora.h"
#include "run/run_state.h"
#include "run/runloop_msg.h"
#include "run/runloop_override.h"

// The control switch of the run state: start-up and teardown steps, the
// paired run flags, the frame limiter, the frame-time callback, the core
// options of the running core, the current core's system information and
// the content run time. The records themselves are the run's
// (run/run_state.h); the fronts, the core host and the content use those
// typed functions, the requests answer from the same records. Main
// thread only, except the on-screen message push, which takes its own
// lock.

enum runloop_ctl_request
{
   RUNLOOP_CTL_NONE = 0, // not a request: answers false like any code outside 1..86
   RUNLOOP_CTL_INIT = 1,
   RUNLOOP_CTL_DEINIT,
   RUNLOOP_CTL_GET_INITED,
   RUNLOOP_CTL_GET_DUMMY_CORE,
   RUNLOOP_CTL_PREINIT,
   RUNLOOP_CTL_DESTROY,
   RUNLOOP_CTL_GET_PREFER_BPS,
   RUNLOOP_CTL_CLEAR_PREFER_BPS,
   RUNLOOP_CTL_GET_PATCH_BLOCKED,
   RUNLOOP_CTL_SET_PATCH_BLOCKED, // 10
   RUNLOOP_CTL_CLEAR_PATCH_BLOCKED,
   RUNLOOP_CTL_GET_PREFER_UPS,
   RUNLOOP_CTL_CLEAR_PREFER_UPS,
   RUNLOOP_CTL_GET_PREFER_IPS,
   RUNLOOP_CTL_CLEAR_PREFER_IPS,
   RUNLOOP_CTL_GET_SRAM_USED,
   RUNLOOP_CTL_ENABLE_SRAM,
   RUNLOOP_CTL_FORCE_SRAM,
   RUNLOOP_CTL_CLEAR_SRAM,
   RUNLOOP_CTL_GET_SRAM_NO_LOAD, // 20
   RUNLOOP_CTL_GET_SRAM_NO_SAVE,
   RUNLOOP_CTL_SET_BLOCK_CONFIG_READ,
   RUNLOOP_CTL_CLEAR_BLOCK_CONFIG_READ,
   RUNLOOP_CTL_GET_BLOCK_CONFIG_READ,
   RUNLOOP_CTL_GET_USERNAME_GIVEN,
   RUNLOOP_CTL_SET_USERNAME_GIVEN,
   RUNLOOP_CTL_CLEAR_USERNAME_GIVEN,
   RUNLOOP_CTL_SET_FRAME_LIMIT,
   RUNLOOP_CTL_TASK_INIT,
   RUNLOOP_CTL_FRAME_TIME_FREE, // 30
   RUNLOOP_CTL_FRAME_TIME_RESET,
   RUNLOOP_CTL_SET_FRAME_TIME, // data: const struct kelo_frame_timer *
   RUNLOOP_CTL_GET_IDLE,
   RUNLOOP_CTL_SET_IDLE,         // data: const bool *
   RUNLOOP_CTL_GET_WINDOW_SCALE, // data: unsigned **
   RUNLOOP_CTL_SET_WINDOW_SCALE, // data: const unsigned *
   RUNLOOP_CTL_GET_OVERRIDES_ACTIVE,
   RUNLOOP_CTL_SET_OVERRIDES_ACTIVE,
   RUNLOOP_CTL_CLEAR_OVERRIDES_ACTIVE,
   RUNLOOP_CTL_GET_CORE_REMAP_ACTIVE, // 40
   RUNLOOP_CTL_SET_CORE_REMAP_ACTIVE,
   RUNLOOP_CTL_CLEAR_CORE_REMAP_ACTIVE,
   RUNLOOP_CTL_GET_DIR_REMAP_ACTIVE,
   RUNLOOP_CTL_SET_DIR_REMAP_ACTIVE,
   RUNLOOP_CTL_CLEAR_DIR_REMAP_ACTIVE,
   RUNLOOP_CTL_GET_GAME_REMAP_ACTIVE,
   RUNLOOP_CTL_SET_GAME_REMAP_ACTIVE,
   RUNLOOP_CTL_CLEAR_GAME_REMAP_ACTIVE,
   RUNLOOP_CTL_GET_FIRMWARE_MISSING,
   RUNLOOP_CTL_SET_FIRMWARE_MISSING, // 50
   RUNLOOP_CTL_CLEAR_FIRMWARE_MISSING,
   RUNLOOP_CTL_GET_GAME_OPTIONS_ACTIVE,
   RUNLOOP_CTL_GET_NONBLOCK_FORCED,
   RUNLOOP_CTL_SET_NONBLOCK_FORCED,
   RUNLOOP_CTL_CLEAR_NONBLOCK_FORCED,
   RUNLOOP_CTL_SET_CORE_PATH, // data: const char *
   RUNLOOP_CTL_GET_PAUSED,
   RUNLOOP_CTL_SET_PAUSED, // data: const bool *
   RUNLOOP_CTL_SET_CORE_SHUTDOWN,
   RUNLOOP_CTL_SET_SHUTDOWN, // 60
   RUNLOOP_CTL_CLEAR_SHUTDOWN,
   RUNLOOP_CTL_GET_SHUTDOWN,
   RUNLOOP_CTL_STATE_FREE,
   RUNLOOP_CTL_GET_PERF_FLAG_PTR, // data: bool **
   RUNLOOP_CTL_SET_PERF_ENABLED,
   RUNLOOP_CTL_CLEAR_PERF_ENABLED,
   RUNLOOP_CTL_GET_PERF_ENABLED,
   RUNLOOP_CTL_GET_FRONTEND_KEY_CB_PTR, // data: kelo_keyboard_event_t **
   RUNLOOP_CTL_CLEAR_KEY_CB,
   RUNLOOP_CTL_GET_KEY_CB_PTR, // 70, data: kelo_keyboard_event_t **
   RUNLOOP_CTL_TASK_DEINIT,
   RUNLOOP_CTL_HAS_CORE_OPTIONS,
   RUNLOOP_CTL_GET_CORE_OPTION_COUNT, // data: size_t *
   RUNLOOP_CTL_GET_CORE_OPTIONS_UPDATED,
   RUNLOOP_CTL_GET_CORE_OPTIONS,    // data: struct core_option_manager **
   RUNLOOP_CTL_CORE_OPTION_PREV,    // data: const size_t * (option index)
   RUNLOOP_CTL_CORE_OPTION_NEXT,    // data: const size_t * (option index)
   RUNLOOP_CTL_GET_VARIABLE,        // data: struct kelo_variable *
   RUNLOOP_CTL_CORE_OPTIONS_INIT,   // data: const struct kelo_variable *
   RUNLOOP_CTL_CORE_OPTIONS_DEINIT, // 80
   RUNLOOP_CTL_SYSTEM_INFO_INIT,
   RUNLOOP_CTL_SYSTEM_INFO_FREE,
   RUNLOOP_CTL_NOP_83,
   RUNLOOP_CTL_NOP_84,
   RUNLOOP_CTL_RUNTIME_INIT,
   RUNLOOP_CTL_RUNTIME_LOG // 86
};

// Requests that need data answer false for NULL and change nothing; flag
// requests answer the flag, set and clear requests true.
bool runloop_ctl(enum runloop_ctl_request state, void *data);

// Clears the content state and every run-wide name.
void runloop_global_free(void);

// The main-thread task queue's time in one main-loop pass: a quarter of a
// 60 Hz frame, so that the frame rate holds while tasks of many small steps
// still finish in a few frames.
#define RUNLOOP_TASK_TIME_BUDGET_USEC (1000000 / 60 / 4)

#endif
