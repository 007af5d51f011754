// The response reader: status line, headers and a sized, chunked or
// close-delimited body, from bytes handed in by whoever read them. No
// socket here, so that it can be driven (and fuzzed) on its own.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "network/net_http.h"

// A chunk size line longer than this ends the transfer: a server that
// never sends its line end cannot make the buffer grow without bound.
#define HTTP_CHUNK_LINE_MAX 8192

bool http_transfer_init(struct http_transfer *t, int fd, size_t body_limit)
{
   t->status = -1;
   t->fd = fd;
   t->body_limit = body_limit;
   t->size = 512;
   t->data = (char *)malloc(t->size);
   return t->data != NULL;
}

static bool http_fail(struct http_transfer *t)
{
   t->error = true;
   t->part = HTTP_PART_ERROR;
   t->status = -1;
   return true;
}

static bool http_in_body(const struct http_transfer *t)
{
   return t->part == HTTP_PART_BODY || t->part == HTTP_PART_CHUNK_SIZE;
}

size_t http_transfer_space(struct http_transfer *t, char **at)
{
   *at = t->data + t->fill;
   if (t->part >= HTTP_PART_DONE || t->error)
      return 0;
   bool sized = http_in_body(t) && t->mode == HTTP_BODY_LENGTH;
   size_t missing = sized ? t->len - t->pos : SIZE_MAX;
   // The buffer doubles whenever fewer than 64 bytes would stay free. A
   // sized body gets its whole length (within the limit) at once: each
   // doubling copies the body so far, which made up half the time of a
   // large download under Wine.
   if (t->size - t->fill < (sized ? missing : 64))
   {
      size_t grown = t->size <= SIZE_MAX / 2 ? t->size * 2 : SIZE_MAX;
      if (sized)
         grown = t->fill + missing;
      char *bigger = (char *)realloc(t->data, grown);
      if (!bigger)
      {
         http_fail(t);
         return 0;
      }
      t->data = bigger;
      t->size = grown;
      *at = t->data + t->fill;
   }
   size_t room = t->size - t->fill;
   if (room > missing)
      room = missing;
   // One byte past the limit is enough to tell a body that is too long.
   size_t left = t->body_limit - t->pos;
   if (http_in_body(t) && t->mode == HTTP_BODY_TO_CLOSE && left < SIZE_MAX && room > left + 1)
      room = left + 1;
   return room;
}

// The end of the line that starts at from, or NULL while none has come.
static char *http_line_end(struct http_transfer *t, size_t from)
{
   return (char *)memchr(t->data + from, '\n', t->fill - from);
}

// Ends the line at its LF, and at a CR right before it.
static void http_line_terminate(struct http_transfer *t, size_t from, char *lf)
{
   *lf = '\0';
   if (lf > t->data + from && lf[-1] == '\r')
      lf[-1] = '\0';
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

static char http_lower(char c)
{
   return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
}

// Header names, and the coding "chunked", match without regard to case.
static bool http_same_word(const char *a, const char *b, size_t len)
{
   for (size_t i = 0; i < len; i++)
      if (http_lower(a[i]) != b[i])
         return false;
   return true;
}

// The value of a header line named name (lower case), blanks around it
// skipped; NULL for a line of another name.
static const char *http_header_value(char *line, const char *name)
{
   size_t len = strlen(name);
   if (!http_same_word(line, name, len) || line[len] != ':')
      return NULL;
   char *value = line + len + 1;
   while (*value == ' ' || *value == '\t')
      value++;
   char *end = value + strlen(value);
   while (end > value && (end[-1] == ' ' || end[-1] == '\t'))
      *--end = '\0';
   return value;
}

// One header line; false when it breaks the framing.
static bool http_header(struct http_transfer *t, char *line)
{
   const char *value;
   if ((value = http_header_value(line, "content-length")))
   {
      size_t length = 0;
      if (!http_parse_size(value, 10, &length))
         return false;
      // The chunked coding wins over any length, whichever came first.
      if (t->mode == HTTP_BODY_CHUNKED)
         return true;
      if (t->mode == HTTP_BODY_LENGTH && t->len != length)
         return false;
      t->mode = HTTP_BODY_LENGTH;
      t->len = length;
   }
   else if ((value = http_header_value(line, "transfer-encoding")))
   {
      // No other coding is decoded here: its bytes would pass for the body.
      if (strlen(value) != 7 || !http_same_word(value, "chunked", 7))
         return false;
      t->mode = HTTP_BODY_CHUNKED;
      t->len = 0;
   }
   return true;
}

// Reads the status line and headers out of the bytes in use; false when
// the response breaks its framing or its bounds.
static bool http_headers(struct http_transfer *t)
{
   while (t->part <= HTTP_PART_HEADERS)
   {
      char *lf = http_line_end(t, 0);
      size_t line_bytes = lf ? (size_t)(lf - t->data) + 1 : t->fill;
      if (t->header_bytes + line_bytes > HTTP_HEADERS_LIMIT)
         return false;
      if (!lf)
         return true;
      t->header_bytes += line_bytes;
      http_line_terminate(t, 0, lf);
      char *line = t->data;
      if (t->part == HTTP_PART_STATUS_LINE)
      {
         // "HTTP/1.x " and a three-digit code from the tenth character on.
         size_t status = 0;
         if (strncmp(line, "HTTP/1.", 7) != 0 || strlen(line) < 12 || line[8] != ' ')
            return false;
         char code[4] = {line[9], line[10], line[11], '\0'};
         if (!http_parse_size(code, 10, &status) || strlen(code) != 3 || (line[12] && line[12] != ' '))
            return false;
         t->status = (int)status;
         t->part = HTTP_PART_HEADERS;
      }
      else if (!*line)
      {
         if (t->mode == HTTP_BODY_LENGTH && t->len > t->body_limit)
            return false;
         t->part = t->mode == HTTP_BODY_CHUNKED ? HTTP_PART_CHUNK_SIZE : HTTP_PART_BODY;
      }
      else if (!http_header(t, line))
         return false;
      http_line_drop(t, 0, lf);
   }
   t->pos = 0;
   return true;
}

static void http_finish(struct http_transfer *t)
{
   t->part = HTTP_PART_DONE;
   t->len = t->fill = t->pos;
   char *exact = (char *)realloc(t->data, t->len ? t->len : 1);
   if (exact)
   {
      t->data = exact;
      t->size = t->len ? t->len : 1;
   }
}

// Decodes what arrived of a chunked body: chunk data stays at the front,
// size lines and the CR LF after each chunk leave the buffer. False when
// the framing breaks or the chunks grow past the body limit.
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
         return t->fill - t->pos < HTTP_CHUNK_LINE_MAX;
      http_line_terminate(t, t->pos, lf);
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
      else if (chunk > t->body_limit - t->pos)
         return false;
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

bool http_transfer_advance(struct http_transfer *t, size_t got, bool closed)
{
   if (!t)
      return true;
   if (t->part == HTTP_PART_ERROR || t->error)
      return http_fail(t);
   if (t->part == HTTP_PART_DONE)
      return true;
   t->fill += got;
   if (t->part <= HTTP_PART_HEADERS)
   {
      if (!http_headers(t) || (t->part <= HTTP_PART_HEADERS && closed))
         return http_fail(t);
      if (t->part <= HTTP_PART_HEADERS)
         return false;
   }
   switch (t->mode)
   {
      case HTTP_BODY_CHUNKED:
         if (!http_chunks(t))
            return http_fail(t);
         break;
      case HTTP_BODY_LENGTH:
         // Bytes past the announced length are not part of the body.
         t->pos = t->fill = t->fill < t->len ? t->fill : t->len;
         if (t->pos == t->len)
            http_finish(t);
         break;
      default:
         t->pos = t->fill;
         if (t->pos > t->body_limit)
            return http_fail(t);
         if (closed)
            http_finish(t);
         break;
   }
   if (t->part != HTTP_PART_DONE && closed)
      return http_fail(t);
   return t->part == HTTP_PART_DONE;
}
