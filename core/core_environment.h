#ifndef VANTORO_CORE_ENVIRONMENT_H
#define VANTORO_CORE_ENVIRONMENT_H

#include <stdbool.h>

#include "kelora.h"

// The environment callback: everything a running core asks of the front
// end beyond the five frame callbacks. Main thread only (the run-ahead
// core calls it on the same thread).
bool kelo_environment_cb(unsigned cmd, void *data);

// While raised, every command answers false at once, with no log and no
// effect (the information-only query hands a running core its callback
// back under it).
extern bool core_environment_ignore;

// State the commands write for other parts of the front end.
// The core's hardware render request (SET_HW_RENDER), read by the video
// front; zeroed when the context is destroyed.
struct kelo_hw_render_callback *core_environment_hw_render_ptr(void);
// SET_HW_RENDER_CONTEXT_NEGOTIATION_INTERFACE's pointer, or NULL.
const void **core_environment_context_negotiation_ptr(void);
// SET_SHARED_HW_CONTEXT.
bool *core_environment_shared_context_ptr(void);
// SET_SAVE_STATE_IN_BACKGROUND, read by save states.
bool *core_environment_save_state_in_background_ptr(void);
// SET_AUDIO_CALLBACK's record, kept for the audio front (all NULL: none).
struct kelo_audio_pump *core_environment_audio_callback_ptr(void);

#endif
