#ifndef NETWORK_NET_SOCKET_H
#define NETWORK_NET_SOCKET_H

#include <stdbool.h>

// Starts the socket library once per process; true when it is started,
// now or earlier. A failed start is tried again by the next call.
bool net_init(void);
// Ends the socket library (WSACleanup); the next net_init starts it again.
void net_deinit(void);

#endif
