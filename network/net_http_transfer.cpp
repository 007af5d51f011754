// Requests over a socket: the connect and its time limit, TLS for
// "https://", the request sent whole, then one read per http_update.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "kelora-common/time/perf_counter.h"
#include "network/net_http.h"
#include "network/net_socket.h"
#include "network/net_tls.h"

// One wait for the connect, so that the limit's clock is looked at.
#define HTTP_WAIT_SLICE_MS 100u

static uint64_t (*http_clock)(void) = perf_monotonic_usec;

void http_set_clock(uint64_t (*clock_usec)(void))
{
   http_clock = clock_usec ? clock_usec : perf_monotonic_usec;
}

// A non-blocking connect to one address, waiting until the deadline.
static bool http_connect_address(SOCKET s, const struct addrinfo *a, uint64_t deadline)
{
   if (connect(s, a->ai_addr, (int)a->ai_addrlen) == 0)
      return true;
   if (WSAGetLastError() != WSAEWOULDBLOCK)
      return false;
   for (;;)
   {
      int ready = net_socket_wait((int)s, true, HTTP_WAIT_SLICE_MS);
      if (ready < 0)
         return false;
      if (ready > 0)
      {
         int error = 0, len = sizeof(error);
         return getsockopt(s, SOL_SOCKET, SO_ERROR, (char *)&error, &len) == 0 && error == 0;
      }
      if (http_clock() >= deadline)
         return false;
   }
}

// The first address of the host that takes a connect within the limit;
// the socket is non-blocking. -1 when none does.
static int http_connect(const struct http_connection *conn, uint64_t deadline)
{
   char port[16];
   snprintf(port, sizeof(port), "%hu", (unsigned short)conn->port);
   struct addrinfo hints = {};
   hints.ai_family = AF_INET;
   hints.ai_socktype = SOCK_STREAM;
   struct addrinfo *list = NULL;
   if (getaddrinfo(conn->host, port, &hints, &list) != 0)
      return -1;
   int fd = -1;
   for (struct addrinfo *a = list; a && fd < 0 && http_clock() < deadline; a = a->ai_next)
   {
      SOCKET s = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
      if (s == INVALID_SOCKET)
         continue;
      u_long nonblocking = 1;
      if (ioctlsocket(s, FIONBIO, &nonblocking) == 0 && http_connect_address(s, a, deadline))
         fd = (int)s;
      else
         closesocket(s);
   }
   freeaddrinfo(list);
   return fd;
}

static bool http_request_write(struct http_connection *conn, struct net_tls *tls)
{
   size_t len = 0;
   char *request = http_request_bytes(conn, &len);
   if (!request)
      return false;
   bool sent = tls ? net_tls_send_all(tls, request, len) : net_socket_send_all_blocking(conn->fd, request, len);
   free(request);
   return sent;
}

struct http_transfer *http_request_send(struct http_connection *conn)
{
   if (!conn || !conn->location || !net_init())
      return NULL;
   uint64_t deadline = http_clock() + HTTP_CONNECT_LIMIT_USEC;
   conn->fd = http_connect(conn, deadline);
   struct net_tls *tls = NULL;
   bool connected = conn->fd >= 0;
   // An "https://" request never goes out in clear: without a session
   // whose certificate holds, nothing is sent.
   if (connected && conn->secure)
      connected = (tls = net_tls_connect(conn->fd, conn->host, http_clock() + HTTP_CONNECT_LIMIT_USEC, http_clock));
   struct http_transfer *transfer = NULL;
   if (connected && http_request_write(conn, tls))
      transfer = (struct http_transfer *)calloc(1, sizeof(*transfer));
   if (transfer && !http_transfer_init(transfer, conn->fd, conn->body_limit))
   {
      free(transfer);
      transfer = NULL;
   }
   if (!transfer)
   {
      free(conn->method);
      free(conn->post_data);
      conn->method = conn->post_data = NULL;
      net_tls_free(tls);
      if (conn->fd >= 0)
         closesocket((SOCKET)conn->fd);
      conn->fd = -1;
      return NULL;
   }
   transfer->tls = tls;
   transfer->last_bytes_usec = http_clock();
   conn->fd = -1;
   return transfer;
}

// One read into space: the count, 0 while nothing waits, -1 when the
// server closed, -2 on a failure. activity is set when bytes came.
static int64_t http_read(struct http_transfer *t, char *at, size_t space, bool *activity)
{
   if (t->tls)
      return net_tls_recv(t->tls, at, space, activity);
   int got = recv((SOCKET)t->fd, at, space > (1u << 20) ? (1u << 20) : (int)space, 0);
   *activity = got > 0;
   if (got > 0)
      return got;
   if (got < 0 && WSAGetLastError() == WSAEWOULDBLOCK)
      return 0;
   return got == 0 ? -1 : -2;
}

bool http_update(struct http_transfer *t, size_t *received, size_t *total)
{
   if (!t)
      return true;
   if (t->part < HTTP_PART_DONE && !t->error)
   {
      char *at = NULL;
      size_t space = http_transfer_space(t, &at);
      bool activity = false;
      int64_t got = space ? http_read(t, at, space, &activity) : 0;
      uint64_t now = http_clock();
      if (activity || got > 0)
         t->last_bytes_usec = now;
      // A server that keeps the connection open but sends nothing fails
      // the transfer once the silence limit has passed.
      if (got == -2 || (!activity && got <= 0 && now - t->last_bytes_usec >= HTTP_SILENCE_LIMIT_USEC))
         t->error = true;
      http_transfer_advance(t, got > 0 ? (size_t)got : 0, got == -1);
   }
   else if (t->error)
      http_transfer_advance(t, 0, false);
   if (t->part == HTTP_PART_ERROR)
      return true;
   if (received)
      *received = t->part > HTTP_PART_HEADERS ? t->pos : 0;
   if (total)
      *total = t->mode == HTTP_BODY_LENGTH ? t->len : 0;
   return t->part == HTTP_PART_DONE;
}

bool http_error(const struct http_transfer *t)
{
   return !t || t->error || t->status < 200 || t->status > 299;
}

void http_transfer_free(struct http_transfer *t)
{
   if (!t)
      return;
   net_tls_free(t->tls);
   if (t->fd >= 0)
      closesocket((SOCKET)t->fd);
   free(t);
}
