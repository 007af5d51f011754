#ifndef NETWORK_NETPLAY_NETPLAY_FRAME_H
#define NETWORK_NETPLAY_NETPLAY_FRAME_H

#include <stdbool.h>

#include "network/netplay/netplay_session.h"

// What a session does with its peers around each core frame.

// Before the frame: a server takes a new peer, handshakes that ran out of
// time are hung up, leaves that came due are told, and the messages the
// connections hold now are read (a bounded number: the rest waits for the
// next frames). False when a client has lost its server.
bool netplay_frame_begin(struct netplay_session *session);
// After the frame: what every connection has to send goes out without
// waiting. False when a client has lost its server.
bool netplay_frame_end(struct netplay_session *session);

#endif
