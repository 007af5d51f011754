#ifndef NETWORK_NETPLAY_NETPLAY_HANDSHAKE_H
#define NETWORK_NETPLAY_NETPLAY_HANDSHAKE_H

#include <stdbool.h>
#include <stdint.h>

#include "network/netplay/netplay_session.h"

// A session's life and each connection's way from its first byte to the
// connected state: headers, nicks, the optional password, core and content
// information, and the server's sync (frame, devices, players, a unique
// nick and the save RAM).

struct core_callbacks;

enum
{
   // A connection gets this long for its whole handshake ...
   NETPLAY_HANDSHAKE_LIMIT_USEC = 15000000,
   // ... and this long while a password is being typed (either side).
   NETPLAY_PASSWORD_LIMIT_USEC = 120000000
};

// A server (server NULL) listening on port, or a client connected to
// server and port, which has sent its header. NULL (logged) when the
// sockets or memory fail.
struct netplay_session *netplay_new(const char *server, uint16_t port, bool stateless_mode, int32_t check_frames,
                                    const struct core_callbacks *callbacks, bool nat_traversal, const char *nick,
                                    uint64_t quirks);
// Closes every socket and frees the session and all it owns.
void netplay_free(struct netplay_session *session);

// Server: takes at most one waiting peer into a free connection slot (at
// most 31; a further one is closed at once) and sends it the header.
void netplay_handshake_accept(struct netplay_session *session);
// Hangs up every connection whose handshake has run out of time.
void netplay_handshake_expire(struct netplay_session *session);

// The handshake step of the connection's mode. Each reads one message from
// the receive ring (waiting, true, while it is incomplete), sets
// had_input when it consumed one, and is false when the connection must
// be dropped.
bool netplay_handshake_header(struct netplay_session *session, struct netplay_connection *connection, bool *had_input);
bool netplay_handshake_nick(struct netplay_session *session, struct netplay_connection *connection, bool *had_input);
bool netplay_handshake_password(struct netplay_session *session, struct netplay_connection *connection,
                                bool *had_input);
bool netplay_handshake_info(struct netplay_session *session, struct netplay_connection *connection, bool *had_input);
bool netplay_handshake_sync(struct netplay_session *session, struct netplay_connection *connection, bool *had_input);

// The password dialog's completion on a client: the salted hash goes to
// the server, then the dialog closes and the menu leaves.
void netplay_send_password(void *userdata, const char *line);

#endif
