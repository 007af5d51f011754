#ifndef NETWORK_NETPLAY_NETPLAY_STATE_H
#define NETWORK_NETPLAY_NETPLAY_STATE_H

#include <stdbool.h>

#include "network/netplay/netplay_session.h"

// The buffers of serialized states: one per ring slot and one for a
// compressed state. A core may be unable to serialize in its first frames,
// so they may be made later than the session.

// Sizes them from the core's state size and allocates them; a slot buffer
// that cannot be had sets the no-save-states quirk, the compressed one the
// no-transmission quirk. False when not made (a core that cannot
// serialize says 0).
bool netplay_state_buffers_init(struct netplay_session *session);
// Makes them when the core serializes now: its state goes into the run
// slot and the rings grow to hold a state.
bool netplay_state_buffers_try_init(struct netplay_session *session);
// Tries, running core frames between, for 60 frames at most.
bool netplay_state_buffers_wait_init(struct netplay_session *session);

// The self frame becomes the frame the core runs next, and input that
// lags behind it counts as read.
void netplay_skip_past_input(struct netplay_session *session);
// A state was given to the core (state NULL: the core's own state now):
// it becomes the new start, stored in the ring when store is set, and goes
// to the peers (not while a desync period runs, nor one not of the
// state's size).
void netplay_state_loaded(struct netplay_session *session, const void *state, size_t size, bool store);
// Sends a state compressed by pair to the connected peers that use
// compression (1 zlib, 0 the pipe form).
void netplay_broadcast_state(struct netplay_session *session, const void *state, size_t size, uint32_t compression,
                             struct netplay_codec_pair *pair);
// Tells the peers that this instance paused or runs again.
void netplay_set_local_pause(struct netplay_session *session, bool paused);
// Playing becomes spectating at once; spectating asks to play.
void netplay_flip_play_spectate(struct netplay_session *session);

#endif
