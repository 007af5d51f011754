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

#endif
