#ifndef NETWORK_NETPLAY_NETPLAY_BUFFER_H
#define NETWORK_NETPLAY_NETPLAY_BUFFER_H

#include <stdbool.h>
#include <stdint.h>

#include "network/netplay/netplay_session.h"

// The send and receive rings of a connection. The send ring gathers
// messages until a flush hands them to the non-blocking socket; the
// receive ring takes what the socket has and lets the parser read ahead,
// forgetting bytes only when the parser commits a whole message
// (start = read; a rewind is read = start).

// An empty ring of size bytes (holding size - 1); false when out of memory.
bool netplay_buffer_init(struct netplay_socket_buffer *ring, uint32_t size);
void netplay_buffer_free(struct netplay_socket_buffer *ring);

// Bytes in the ring, from start to end.
uint32_t netplay_buffer_used(const struct netplay_socket_buffer *ring);

// Moves the contents (and the parser's offset) into a new buffer of
// new_size bytes; false (the ring unchanged) when out of memory or the
// contents do not fit.
bool netplay_buffer_resize(struct netplay_socket_buffer *ring, uint32_t new_size);

// Appends len bytes, flushing blocking first when they do not fit; data
// larger than the ring goes to the socket directly, blocking. False when
// a blocking send failed.
bool netplay_buffer_send(struct netplay_socket_buffer *ring, int fd, const void *data, uint32_t len);

// Hands the contents to the socket: all of it when blocking, else what the
// socket takes now. False when the socket failed.
bool netplay_buffer_flush(struct netplay_socket_buffer *ring, int fd, bool blocking);

// Fills the ring from the socket without waiting, then copies up to len
// bytes from the parser's position into data and advances it: the bytes
// copied, or -1 when the peer closed the stream or the socket failed.
int64_t netplay_buffer_recv(struct netplay_socket_buffer *ring, int fd, void *data, uint32_t len);

// The parser's read of exactly len bytes: 1 when they were all there, 0
// when fewer have come yet (the read position has moved: rewind), -1 when
// the socket failed.
int netplay_buffer_read(struct netplay_socket_buffer *ring, int fd, void *data, uint32_t len);

// The message read so far is consumed ...
static inline void netplay_buffer_commit(struct netplay_socket_buffer *ring)
{
   ring->start = ring->read;
}

// ... or read again from its start on a later poll.
static inline void netplay_buffer_rewind(struct netplay_socket_buffer *ring)
{
   ring->read = ring->start;
}

// packet_buffer_size from the compressed-state buffer's size, and the rings
// of every active connection created at it or grown to it; false when
// memory runs out.
bool netplay_size_socket_buffers(struct netplay_session *session);

#endif
