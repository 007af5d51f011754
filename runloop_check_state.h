#ifndef VANTORO_RUNLOOP_CHECK_STATE_H
#define VANTORO_RUNLOOP_CHECK_STATE_H

#include <stdbool.h>

// The per-frame checks at the start of every main-loop pass: they decide
// what the pass does.

struct settings;

enum runloop_check_result
{
   RUNLOOP_STATE_RUN_FRAME = 0,
   RUNLOOP_STATE_SLEEP = 1,
   RUNLOOP_STATE_POLL_AND_SLEEP = 2,
   RUNLOOP_STATE_MENU_FRAME = 3,
   RUNLOOP_STATE_MENU_FRAME_LIMITED = 4,
   RUNLOOP_STATE_QUIT = 5
};

enum runloop_check_result runloop_check_state(struct settings *s, bool input_nonblock_state, bool runloop_is_paused,
                                              float fastforward_ratio);

// The quit of the per-frame checks without its screenshot and core-shutdown
// parts; always true.
bool runloop_request_quit(void);

// Applies the shader or preset at path as the run's preset, with its
// message: false when the video driver takes no shader of its kind or
// applying it failed.
bool runloop_apply_shader(const char *path);

// Show and hide the menu, with the input flushed until every key is up.
void runloop_menu_enter(void);
void runloop_menu_leave(void);

// Back to the state of start-up: no key was held before.
void runloop_check_state_reset(void);

#endif
