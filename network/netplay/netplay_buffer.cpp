/*
 * Ring buffers between a connection's sockets and netplay's messages, with positions that wrap at
 * the ring's size. One byte stays unused, so equal start and end mean empty and a ring holds at
 * most size - 1 bytes. Outgoing messages are appended at end and a flush sends from start.
 * Incoming bytes are also stored at end, but are copied out from a separate read position while
 * start stays put, so their room is not reused until start moves. The session's sizing step
 * creates or resizes both rings of each active connection.
 */
#include "network/netplay/netplay_buffer.h"

#include <stdlib.h>
#include <string.h>

#include "network/netplay/netplay_platform.h"

// A fixed headroom over one compressed state: a frame's worth of input
// messages and the handshake's.
#define NETPLAY_RING_HEADROOM 960u

// The ring is cleared before the allocation, so after a failure data is NULL and
// netplay_buffer_free can still be called.
bool netplay_buffer_init(struct netplay_socket_buffer *ring, uint32_t size)
{
   *ring = {};
   ring->data = (uint8_t *)malloc(size);
   if (!ring->data)
      return false;
   ring->size = size;
   return true;
}

void netplay_buffer_free(struct netplay_socket_buffer *ring)
{
   free(ring->data);
   *ring = {};
}

uint32_t netplay_buffer_used(const struct netplay_socket_buffer *ring)
{
   // When end has wrapped, the tail from start and the front up to end are added: size 10, start
   // 7, end 3 gives 3 + 3 = 6.
   return ring->end >= ring->start ? ring->end - ring->start : ring->size - ring->start + ring->end;
}

// Moves the waiting bytes to the front of a new block in order. On false the old ring is
// untouched.
bool netplay_buffer_resize(struct netplay_socket_buffer *ring, uint32_t new_size)
{
   uint32_t used = netplay_buffer_used(ring);
   // Zero is tested first because new_size - 1 would wrap to the largest uint32_t and let any
   // amount through.
   if (new_size == 0 || used > new_size - 1)
      return false;
   uint8_t *data = (uint8_t *)malloc(new_size);
   if (!data)
      return false;
   if (ring->end >= ring->start)
      memcpy(data, ring->data + ring->start, used);
   else
   {
      uint32_t first = ring->size - ring->start;
      memcpy(data, ring->data + ring->start, first);
      memcpy(data + first, ring->data, ring->end);
   }
   // The read position keeps its distance from start, which becomes 0: with size 10, start 7 and
   // read 1 it becomes 4.
   uint32_t read = ring->read >= ring->start ? ring->read - ring->start : ring->size - ring->start + ring->read;
   free(ring->data);
   ring->data = data;
   ring->size = new_size;
   ring->read = read;
   ring->end = used;
   ring->start = 0;
   return true;
}

// Queues a message; the socket is touched only when the free room is too small.
bool netplay_buffer_send(struct netplay_socket_buffer *ring, int fd, const void *data, uint32_t len)
{
   uint32_t free_space = ring->size - netplay_buffer_used(ring) - 1;
   if (free_space < len)
   {
      // Only a blocking flush is certain to empty the ring on success, and that makes size - 1
      // bytes free.
      if (!netplay_buffer_flush(ring, fd, true))
         return false;
      free_space = ring->size - 1;
   }
   // Still too large means the flush has just run, so sending directly cannot overtake queued
   // bytes.
   if (len > free_space)
      return netplay_platform()->send_blocking(fd, data, len);
   const uint8_t *bytes = (const uint8_t *)data;
   // With size 10, end 8 and len 4, two bytes fill the tail, two go to the front and end becomes
   // 2. A message that just fills the tail takes the second branch, so end becomes 0 and not size.
   uint32_t to_end = ring->size - ring->end;
   if (len < to_end)
   {
      memcpy(ring->data + ring->end, bytes, len);
      ring->end += len;
   }
   else
   {
      memcpy(ring->data + ring->end, bytes, to_end);
      memcpy(ring->data, bytes + to_end, len - to_end);
      ring->end = len - to_end;
   }
   return true;
}

// Sends data[from, to): all of it when blocking; else what the socket takes,
// added to *from. False when the socket failed.
static bool netplay_buffer_send_span(struct netplay_socket_buffer *ring, int fd, uint32_t *from, uint32_t to,
                                     bool blocking)
{
   const struct netplay_platform_ops *ops = netplay_platform();
   if (blocking)
   {
      if (!ops->send_blocking(fd, ring->data + *from, to - *from))
         return false;
      *from = to;
      return true;
   }
   int64_t sent = ops->send_nonblocking(fd, ring->data + *from, to - *from);
   if (sent < 0)
      return false;
   *from += (uint32_t)sent;
   return true;
}

// Sends a wrapped ring in two spans, the tail first. Without blocking, true may leave bytes
// queued, with start at the first unsent one.
bool netplay_buffer_flush(struct netplay_socket_buffer *ring, int fd, bool blocking)
{
   for (;;)
   {
      if (ring->start == ring->end)
      {
         ring->start = ring->end = 0;
         return true;
      }
      if (ring->start > ring->end)
      {
         if (!netplay_buffer_send_span(ring, fd, &ring->start, ring->size, blocking))
            return false;
         if (ring->start < ring->size)
            return true; // the socket is full; the rest goes later
         // The tail is out; the next pass sends the front part, or finds the ring empty when end
         // is 0.
         ring->start = 0;
         continue;
      }
      if (!netplay_buffer_send_span(ring, fd, &ring->start, ring->end, blocking))
         return false;
      if (ring->start == ring->end)
         ring->start = ring->end = 0;
      return true;
   }
}

// Receives into data[end, end + room) and moves end on; false when the
// socket failed or the peer closed.
static bool netplay_buffer_fill_span(struct netplay_socket_buffer *ring, int fd, uint32_t room)
{
   if (room == 0)
      return true;
   int64_t got = netplay_platform()->recv(fd, ring->data + ring->end, room);
   if (got < 0)
      return false;
   ring->end += (uint32_t)got;
   if (ring->end == ring->size)
      ring->end = 0;
   return true;
}

int64_t netplay_buffer_recv(struct netplay_socket_buffer *ring, int fd, void *data, uint32_t len)
{
   // A full ring takes nothing this time: the socket keeps the bytes until
   // the parser has committed room.
   if (ring->end < ring->start)
   {
      // Stops one byte short of start, since end reaching start would make a full ring look empty.
      if (!netplay_buffer_fill_span(ring, fd, ring->start - ring->end - 1))
         return -1;
   }
   else
   {
      uint32_t end_before = ring->end;
      // With start at 0 the last byte must stay free, or end would wrap onto start. Otherwise the
      // tail may fill completely, and a second receive then uses the front up to start - 1.
      if (!netplay_buffer_fill_span(ring, fd, ring->size - ring->end - (ring->start == 0 ? 1 : 0)))
         return -1;
      if (ring->end == 0 && end_before != 0 && ring->start > 1)
         if (!netplay_buffer_fill_span(ring, fd, ring->start - 1))
            return -1;
   }
   uint8_t *out = (uint8_t *)data;
   uint32_t copied = 0;
   // Takes at most two chunks, the second after read wraps to the front.
   while (copied < len && ring->read != ring->end)
   {
      uint32_t stop = ring->read < ring->end ? ring->end : ring->size;
      uint32_t chunk = stop - ring->read;
      if (chunk > len - copied)
         chunk = len - copied;
      memcpy(out + copied, ring->data + ring->read, chunk);
      copied += chunk;
      ring->read += chunk;
      if (ring->read == ring->size)
         ring->read = 0;
   }
   return copied;
}

int netplay_buffer_read(struct netplay_socket_buffer *ring, int fd, void *data, uint32_t len)
{
   int64_t got = netplay_buffer_recv(ring, fd, data, len);
   if (got < 0)
      return -1;
   // A short read answers 0, yet the bytes it got are already in data and read has moved past
   // them.
   return (uint32_t)got == len ? 1 : 0;
}

bool netplay_size_socket_buffers(struct netplay_session *session)
{
   session->packet_buffer_size = session->zbuffer_size + NETPLAY_RING_HEADROOM;
   for (uint32_t i = 0; i < session->connection_count; i++)
   {
      struct netplay_connection *connection = &session->connections[i];
      if (!connection->active)
         continue;
      // Existing rings are resized so that their waiting bytes survive. A failure stops the loop,
      // and connections handled before it keep their new rings.
      if (connection->send_ring.data)
      {
         if (!netplay_buffer_resize(&connection->send_ring, session->packet_buffer_size) ||
             !netplay_buffer_resize(&connection->receive_ring, session->packet_buffer_size))
            return false;
      }
      else if (!netplay_buffer_init(&connection->send_ring, session->packet_buffer_size) ||
               !netplay_buffer_init(&connection->receive_ring, session->packet_buffer_size))
         return false;
   }
   return true;
}
