#ifndef NETWORK_NET_SOCKET_H
#define NETWORK_NET_SOCKET_H

#include <stdbool.h>
#include <stddef.h>

// Starts the socket library once per process; true when it is started,
// now or earlier. A failed start is tried again by the next call.
bool net_init(void);
// Ends the socket library (WSACleanup); the next net_init starts it again.
void net_deinit(void);

// Sends all len bytes of data on fd (a socket number), trying again while
// the socket's buffer is full; false at the first other failure.
bool net_socket_send_all_blocking(int fd, const void *data, size_t len);

#endif
