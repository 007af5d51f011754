#ifndef NETWORK_NETPLAY_NETPLAY_COMMANDS_H
#define NETWORK_NETPLAY_NETPLAY_COMMANDS_H

#include <stdbool.h>

#include "network/netplay/netplay_session.h"

// Reads and handles at most one message of connection: a handshake step
// while the handshake runs, else one command of a connected peer. Every
// size, sender and state is checked before the payload is used; a message
// not yet whole is read again on a later poll. had_input is set when a
// message was consumed. False when the connection is to be hung up (after
// a NAK where the command is refused).
bool netplay_get_cmd(struct netplay_session *session, struct netplay_connection *connection, bool *had_input);

#endif
