#ifndef NETWORK_NETPLAY_NETPLAY_FRAME_H
#define NETWORK_NETPLAY_NETPLAY_FRAME_H

#include <stdbool.h>

#include "network/netplay/netplay_session.h"

// What a session does around each core frame: before it, the core's state
// goes into the frame ring, peers are taken, the local input is read ahead
// by the input latency, the network is read and the stall rules decide
// whether the core runs; after it, the rollback and the flush.

enum netplay_step_result
{
   NETPLAY_STEP_RUN = 0,
   NETPLAY_STEP_SKIP = 1, // the core must not run this frame
   NETPLAY_STEP_ENDED = 2 // a client lost its server: netplay must end
};

enum
{
   // A lead of this many frames over the slowest input stalls ...
   NETPLAY_RUN_AHEAD_STALL_FRAMES = 60,
   // ... until the lead is below this.
   NETPLAY_RUN_AHEAD_RESUME_FRAMES = 58,
   NETPLAY_SERVER_STALL_LIMIT_USEC = 5000000,
   NETPLAY_CLIENT_STALL_LIMIT_USEC = 10000000,
   NETPLAY_NETWORK_WAIT_MS = 500,
   NETPLAY_NETWORK_WAITS = 16
};

enum netplay_step_result netplay_pre_frame_step(struct netplay_session *session);
// RUN or ENDED (a client that lost its server).
enum netplay_step_result netplay_post_frame_step(struct netplay_session *session);

// Prepares and serializes the run frame, takes a new peer and polls;
// false when stalled for lack of a connection.
bool netplay_sync_before_frame(struct netplay_session *session);
// Local input, the network, the input latency and the stall rules; false
// after a catastrophe (every connection hung up).
bool netplay_poll_frame(struct netplay_session *session);
// The own input for the self frame, sent to the peers.
bool netplay_read_local_input(struct netplay_session *session);
// Every message the peers sent; blocking, until the run frame's input is
// there (waits of 500 ms, 16 at most). 0, or -1 on failure.
int netplay_read_network(struct netplay_session *session, bool blocking);
// Server: slaves whose input is late repeat their last.
void netplay_feed_slaves(struct netplay_session *session);
// unread: the earliest frame whose input some player still owes.
void netplay_update_unread(struct netplay_session *session);

#endif
