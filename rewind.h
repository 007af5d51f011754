#ifndef VANTORO_REWIND_H
#define VANTORO_REWIND_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

// Rewind: a history of the core's states in one ring buffer, each older
// state kept as a delta against the next newer one, stepped back one
// state per frame while the rewind key is held.

// Makes the history with a ring of buffer_size bytes and records the
// current state. False (logged) when the core registered an audio
// callback, keeps no state or the memory cannot be had; true when a
// history already exists.
bool rewind_init(size_t buffer_size);
// Frees the history; the core's audio callbacks are the normal ones again.
void rewind_deinit(void);
bool rewind_is_inited(void);

// The per-frame step. While pressed it steps the core back one saved
// state and fills msg (size bytes) with what to show for *duration
// frames; otherwise it records the state every granularity frames (0
// counts as 1, and every frame while a movie runs). True when a step back
// (or the end of the history) happened.
bool rewind_check(bool pressed, unsigned granularity, bool paused, char *msg, size_t size, unsigned *duration);

// The frame that just ran went backwards.
bool rewind_is_rewinding(void);

// The history itself, for any serialised state of a fixed size.
struct state_manager;

// A ring of capacity bytes for states of state_size bytes; NULL when the
// memory cannot be had.
struct state_manager *state_manager_new(size_t state_size, size_t capacity);
void state_manager_free(struct state_manager *state);
// Where the state to push is to be written (state_size bytes). After a
// pop it first steps back once more, so that the next delta is taken
// against an uncompressed copy of the state it follows.
void *state_manager_push_where(struct state_manager *state);
// Records the state written at state_manager_push_where, dropping the
// oldest entries to make room. A ring too small for one delta keeps only
// the first state.
void state_manager_push(struct state_manager *state);
// The newest state not yet handed out, then each older one. False when
// nothing older is kept; *data is then the oldest state reached, or NULL
// when no state was ever pushed.
bool state_manager_pop(struct state_manager *state, const void **data);
size_t state_manager_entries(const struct state_manager *state);
// The largest delta a state of state_size bytes can give.
size_t state_manager_max_entry_size(size_t state_size);

// The delta that turns newer (words 16-bit words) into older, written to
// out (room for state_manager_max_entry_size bytes); the bytes written.
size_t delta_encode(const uint16_t *older, const uint16_t *newer, size_t words, uint8_t *out);
// Turns the newer block into the older one.
void delta_apply(uint16_t *block, const uint8_t *delta);

#endif
