#ifndef NETWORK_NET_SOCKET_H
#define NETWORK_NET_SOCKET_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

// The thin layer over Windows Sockets every network feature uses. A socket
// is the platform's socket number, -1 for none; an address list is the
// platform's getaddrinfo result, released by its owner with freeaddrinfo.

struct addrinfo;

enum net_socket_type
{
   NET_SOCKET_DATAGRAM = 0,
   NET_SOCKET_STREAM = 1
};

// Starts the socket library once per process; true when it is started,
// now or earlier. Safe from the main thread and the task worker at once.
// A failed start is tried again by the next call.
bool net_init(void);
// Ends the socket library when net_init started it; the next net_init
// starts it again.
void net_deinit(void);

// Resolves host (NULL: any local interface, for binding) and port into an
// IPv4 address list (out, the caller's to free) and opens a socket of type
// (enum net_socket_type; another value leaves the kind open) for its first
// entry. The socket, or -1; the list stays the caller's whenever the
// resolution succeeded, also when no socket was opened.
int net_socket_resolve(struct addrinfo **list, uint16_t port, const char *host, int type);
// Binds fd to the entry's address (with SO_REUSEADDR); true when bound.
bool net_socket_bind(int fd, const struct addrinfo *entry);

// Waits until fd can be written (write) or read, at most timeout_ms: 1
// ready, 0 not within the time, -1 a failure of the socket or the wait.
int net_socket_wait(int fd, bool write, unsigned timeout_ms);

// Sends all len bytes of data on fd; while the socket's buffer is full it
// waits for room. False at the first other failure, and when no byte could
// be sent for 5 s (a peer that stopped reading).
bool net_socket_send_all_blocking(int fd, const void *data, size_t len);
// Sends what fd takes now: the bytes sent (0 .. len; 0 when its buffer is
// full), or -1 on a failure, also after part of the data went out.
int64_t net_socket_send_all_nonblocking(int fd, const void *data, size_t len);

#endif
