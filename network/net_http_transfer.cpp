#include <winsock2.h>
#include <ws2tcpip.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "network/net_http.h"
#include "network/net_socket.h"

// A status, header or chunk size line longer than this ends the transfer:
// a peer that never sends a line end cannot make the buffer grow unbounded.
#define HTTP_LINE_MAX 8192

static int http_connect(const struct http_connection *conn)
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
   for (struct addrinfo *a = list; a && fd < 0; a = a->ai_next)
   {
      SOCKET s = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
      if (s == INVALID_SOCKET)
         continue;
      u_long nonblocking = 1;
      if (connect(s, a->ai_addr, (int)a->ai_addrlen) == 0 && ioctlsocket(s, FIONBIO, &nonblocking) == 0)
         fd = (int)s;
      else
         closesocket(s);
   }
   freeaddrinfo(list);
   return fd;
}

static bool http_request_write(struct http_connection *conn)
{
   const char *method = conn->method ? conn->method : "GET";
   bool post = strcmp(method, "POST") == 0;
   if (post && !conn->post_data)
      return false;
   std::string request = std::string(method) + " /" + conn->location + " HTTP/1.1\r\nHost: " + conn->host;
   if (conn->port != (conn->secure ? 443 : 80))
      request += ":" + std::to_string(conn->port);
   request += "\r\n";
   if (post)
      request += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                 std::to_string(strlen(conn->post_data)) + "\r\n";
   request += "User-Agent: kelora\r\nConnection: close\r\n\r\n";
   if (post)
      request += conn->post_data;
   return net_socket_send_all_blocking(conn->fd, request.data(), request.size());
}

struct http_transfer *http_request_send(struct http_connection *conn)
{
   // Without transport security an "https://" request would go out in
   // clear to a peer that expects TLS: refused instead.
   if (!conn || !conn->location || conn->secure || !net_init())
      return NULL;
   conn->fd = http_connect(conn);
   struct http_transfer *transfer = NULL;
   if (conn->fd >= 0 && http_request_write(conn))
      transfer = (struct http_transfer *)calloc(1, sizeof(*transfer));
   if (transfer)
   {
      transfer->size = 512;
      transfer->data = (char *)malloc(transfer->size);
      if (!transfer->data)
      {
         free(transfer);
         transfer = NULL;
      }
   }
   if (!transfer)
   {
      free(conn->method);
      free(conn->post_data);
      conn->method = conn->post_data = NULL;
      if (conn->fd >= 0)
         closesocket((SOCKET)conn->fd);
      conn->fd = -1;
      return NULL;
   }
   transfer->status = -1;
   transfer->fd = conn->fd;
   conn->fd = -1;
   return transfer;
}

static bool http_fail(struct http_transfer *t)
{
   t->error = true;
   t->part = HTTP_PART_ERROR;
   t->status = -1;
   return true;
}

// One read after the bytes in use: the count, 0 while nothing waits, -1
// when the peer closed, -2 on a failure.
static long http_read(struct http_transfer *t)
{
   if (t->size - t->fill < 64)
   {
      char *grown = t->size <= SIZE_MAX / 2 ? (char *)realloc(t->data, t->size * 2) : NULL;
      if (!grown)
         return -2;
      t->data = grown;
      t->size *= 2;
   }
   size_t room = t->size - t->fill;
   int got = recv((SOCKET)t->fd, t->data + t->fill, room > 0x40000000 ? 0x40000000 : (int)room, 0);
   if (got > 0)
      return got;
   if (got < 0 && WSAGetLastError() == WSAEWOULDBLOCK)
      return 0;
   return got == 0 ? -1 : -2;
}

// The end of the line that starts at from, or NULL while none has come.
static char *http_line_end(struct http_transfer *t, size_t from)
{
   return (char *)memchr(t->data + from, '\n', t->fill - from);
}

// Takes the line from..end (its LF included) out of the buffer.
static void http_line_drop(struct http_transfer *t, size_t from, const char *end)
{
   size_t after = (size_t)(end - t->data) + 1;
   memmove(t->data + from, t->data + after, t->fill - after);
   t->fill -= after - from;
}

// A decimal or hexadecimal number up to blanks, ';' or the end; false
// when there are no digits, other bytes, or it does not fit.
static bool http_parse_size(const char *text, int base, size_t *out)
{
   size_t value = 0;
   const char *c = text;
   for (;; c++)
   {
      int digit = *c >= '0' && *c <= '9'                 ? *c - '0'
                  : base == 16 && *c >= 'a' && *c <= 'f' ? *c - 'a' + 10
                  : base == 16 && *c >= 'A' && *c <= 'F' ? *c - 'A' + 10
                                                         : -1;
      if (digit < 0)
         break;
      if (value > (SIZE_MAX - (size_t)digit) / (size_t)base)
         return false;
      value = value * (size_t)base + (size_t)digit;
   }
   if (c == text || (*c && *c != ' ' && *c != '\t' && *c != ';'))
      return false;
   *out = value;
   return true;
}

static void http_finish(struct http_transfer *t)
{
   t->part = HTTP_PART_DONE;
   t->len = t->fill = t->pos;
   char *exact = (char *)realloc(t->data, t->len ? t->len : 1);
   if (exact)
      t->data = exact;
}

// Reads the status line and headers out of the bytes in use; false when
// the response breaks its framing.
static bool http_headers(struct http_transfer *t)
{
   while (t->part <= HTTP_PART_HEADERS)
   {
      char *lf = http_line_end(t, 0);
      if (!lf)
         return t->fill < HTTP_LINE_MAX;
      *lf = '\0';
      if (lf > t->data && lf[-1] == '\r')
         lf[-1] = '\0';
      const char *line = t->data;
      if (t->part == HTTP_PART_STATUS_LINE)
      {
         if (strncmp(line, "HTTP/1.", 7) != 0 || strlen(line) < 12)
            return false;
         size_t status = 0;
         char code[4] = {line[9], line[10], line[11], '\0'};
         if (!http_parse_size(code, 10, &status) || strlen(code) != 3)
            return false;
         t->status = (int)status;
         t->part = HTTP_PART_HEADERS;
      }
      else if (!strncmp(line, "Content-Length: ", 16))
      {
         if (!http_parse_size(line + 16, 10, &t->len))
            return false;
         if (t->mode != HTTP_BODY_CHUNKED)
            t->mode = HTTP_BODY_LENGTH;
      }
      else if (!strcmp(line, "Transfer-Encoding: chunked"))
      {
         t->mode = HTTP_BODY_CHUNKED;
         t->len = 0;
      }
      else if (!*line)
         t->part = t->mode == HTTP_BODY_CHUNKED ? HTTP_PART_CHUNK_SIZE : HTTP_PART_BODY;
      http_line_drop(t, 0, lf);
   }
   t->pos = 0;
   return true;
}

// Decodes what arrived of a chunked body: chunk data stays at the front,
// size lines and the CR LF after each chunk leave the buffer.
static bool http_chunks(struct http_transfer *t)
{
   while (t->part != HTTP_PART_DONE)
   {
      if (t->part == HTTP_PART_BODY)
      {
         size_t take = t->fill - t->pos < t->len ? t->fill - t->pos : t->len;
         t->pos += take;
         t->len -= take;
         if (t->len > 0)
            return true;
         t->part = HTTP_PART_CHUNK_SIZE;
         t->crlf_due = true;
         continue;
      }
      char *lf = http_line_end(t, t->pos);
      if (!lf)
         return t->fill - t->pos < HTTP_LINE_MAX;
      *lf = '\0';
      if (lf > t->data + t->pos && lf[-1] == '\r')
         lf[-1] = '\0';
      const char *line = t->data + t->pos;
      size_t chunk = 0;
      if (t->crlf_due)
      {
         if (*line)
            return false;
         t->crlf_due = false;
      }
      else if (!http_parse_size(line, 16, &chunk))
         return false;
      else if (chunk == 0)
         http_finish(t); // trailer lines are not read
      else
      {
         t->len = chunk;
         t->part = HTTP_PART_BODY;
      }
      if (t->part != HTTP_PART_DONE)
         http_line_drop(t, t->pos, lf);
   }
   return true;
}

bool http_update(struct http_transfer *t, size_t *received, size_t *total)
{
   if (!t)
      return true;
   if (t->part == HTTP_PART_ERROR || t->error)
      return http_fail(t);
   if (t->part != HTTP_PART_DONE)
   {
      long got = http_read(t);
      if (got == -2 || (got == -1 && (t->part <= HTTP_PART_HEADERS || t->mode != HTTP_BODY_TO_CLOSE)))
         return http_fail(t);
      if (got > 0)
         t->fill += (size_t)got;
      if (t->part <= HTTP_PART_HEADERS && !http_headers(t))
         return http_fail(t);
      if (t->part > HTTP_PART_HEADERS && t->mode == HTTP_BODY_CHUNKED && !http_chunks(t))
         return http_fail(t);
      if (t->part > HTTP_PART_HEADERS && t->mode != HTTP_BODY_CHUNKED)
      {
         t->pos = t->fill;
         if (t->mode == HTTP_BODY_LENGTH && t->pos > t->len)
            return http_fail(t);
         if (t->mode == HTTP_BODY_LENGTH ? t->pos == t->len : got == -1)
            http_finish(t);
      }
   }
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
   if (t->fd >= 0)
      closesocket((SOCKET)t->fd);
   free(t);
}
