#ifndef NETWORK_NETPLAY_NETPLAY_PEERS_H
#define NETWORK_NETPLAY_NETPLAY_PEERS_H

#include <stdbool.h>
#include <stdint.h>

#include "network/netplay/netplay_session.h"

// What a session does with its peers once they are connected: hanging up,
// the small senders every netplay step uses, the server's decisions on
// play and spectate requests (its own included) and the messages users
// see when players join or leave.

// Logs text at error level and shows it (priority 1, 180 frames).
void netplay_show_error(const char *text);
// Logs "[netplay] text" at info level and shows it (priority 1, 180 frames).
void netplay_show_info(const char *text);

// Closes an active connection, frees its rings and tells the user; a
// server's playing client leaves at its last input frame (delayed
// disconnect), a client loses every other player.
void netplay_hangup(struct netplay_session *session, struct netplay_connection *connection);
// The peer of connection is no longer paused: when no one is, the other
// peers learn that play resumes.
void netplay_peer_resumed(struct netplay_session *session, struct netplay_connection *connection);

// Appends the command header (and the payload when size is not 0) to the
// connection's send ring.
bool netplay_send_cmd(struct netplay_connection *connection, uint32_t cmd, const void *payload, uint32_t size);
// One input message of client for the frame of slot: to only_to alone
// (a failure hangs it up and is false), else to every connected peer but
// all_but and the client's own playing connection (failures hang those
// up; true). slave sends the input stored under the slave number.
bool netplay_send_input_message(struct netplay_session *session, uint32_t slot, struct netplay_connection *only_to,
                                struct netplay_connection *all_but, uint32_t client, bool slave);
// The current frame's input for one connection, then a non-blocking flush.
bool netplay_send_frame_input(struct netplay_session *session, struct netplay_connection *connection);
// A command to every active connected peer but all_but; failures hang
// those up.
void netplay_broadcast_cmd(struct netplay_session *session, struct netplay_connection *all_but, uint32_t cmd,
                           const void *payload, uint32_t size);
// Appends a NAK; always false, so that the caller drops the connection.
bool netplay_send_nak(struct netplay_session *session, struct netplay_connection *connection);
// A client asks its server for the server's state (once until one comes).
bool netplay_ask_for_state(struct netplay_session *session);

// The server's decision on a play (NETPLAY_CMD_PLAY, payload the request
// word in network order) or spectate request of client (0 and no
// connection for the server itself).
void netplay_server_mode_request(struct netplay_session *session, uint32_t client,
                                 struct netplay_connection *connection, uint32_t cmd, uint32_t size,
                                 const void *payload);
// Logs and shows a change to playing or spectating, of nick (NULL: of
// this instance).
void netplay_show_mode_change(const char *nick, enum netplay_connection_mode mode, uint32_t devices);
// Server: tells the other peers of each client whose leaving play has
// come due at the own input frame; a gone one's slot is then free.
void netplay_announce_delayed_leaves(struct netplay_session *session);
// Asks to play, play as slave or spectate (a server decides its own
// request at once); false for any other mode or when the request could
// not be queued.
bool netplay_request_mode(struct netplay_session *session, enum netplay_connection_mode mode);

#endif
