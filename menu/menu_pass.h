#ifndef MENU_MENU_PASS_H
#define MENU_MENU_PASS_H

#include <stdbool.h>

#include "runloop_check_state.h"

// The menu's part of a main-loop pass while it is shown: the action from
// the input's press edges, its pace, the menu's pending requests or the
// driver's iterate, then its render with the core's frame behind it (the
// core runs behind the menu without "menu_pause_kelora").

struct input_bits;
struct settings;

// One pass; RUNLOOP_STATE_RUN_FRAME asks the caller to go on with the
// hotkeys, the others end the pass.
enum runloop_check_result menu_driver_frame_pass(const struct settings *s, struct input_bits *current, bool inited,
                                                 bool blocked, bool is_focused);

// No key was held before and no action taken (start-up's state).
void menu_driver_frame_pass_reset(void);

#endif
