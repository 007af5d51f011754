/*
 * Parses a URL into host, port and path, builds the bytes of an HTTP/1.1 request from them, and
 * percent-encodes text for URLs. The host, location and scan pointers all lead into the
 * connection's single copy of the URL, which http_connection_done cuts apart by writing a NUL over
 * the byte that ends the host, so they die with the connection. The scan must run first, as the
 * cut is made where it stopped; http_request_bytes then relies on the location and port that a
 * successful http_connection_done stored.
 */
#include "network/net_http.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/compat/posix_string.h"

struct http_connection *http_connection_new(const char *url, const char *method, const char *post_data)
{
   if (!url)
      return NULL;
   bool secure = strncmp(url, "https://", 8) == 0;
   if (!secure && strncmp(url, "http://", 7) != 0)
      return NULL;
   struct http_connection *conn = (struct http_connection *)calloc(1, sizeof(*conn));
   if (!conn)
      return NULL;
   conn->fd = -1;
   conn->url = strdup(url);
   conn->method = method ? strdup(method) : NULL;
   conn->post_data = post_data ? strdup(post_data) : NULL;
   if (!conn->url || (method && !conn->method) || (post_data && !conn->post_data))
   {
      // calloc zeroed the record, so a copy that failed or was not reached is a NULL pointer,
      // which free ignores.
      http_connection_free(conn);
      return NULL;
   }
   conn->secure = secure;
   conn->body_limit = HTTP_BODY_LIMIT_DEFAULT;
   conn->host = conn->scan = conn->url + (secure ? 8 : 7);
   return conn;
}

void http_connection_set_body_limit(struct http_connection *conn, size_t limit)
{
   if (conn)
      conn->body_limit = limit ? limit : HTTP_BODY_LIMIT_DEFAULT;
}

bool http_connection_iterate(struct http_connection *conn)
{
   if (!conn)
      return false;
   while (*conn->scan && *conn->scan != '/' && *conn->scan != ':')
      conn->scan++;
   return true;
}

bool http_connection_done(struct http_connection *conn)
{
   // A URL that ends with its host is refused here. So is a second call, because the first one
   // left a NUL under scan.
   if (!conn || !*conn->scan)
      return false;
   // A blank would end the path early in the request line, a control byte
   // the line itself, letting the URL add headers of its own.
   for (const unsigned char *c = (const unsigned char *)conn->url; *c; c++)
      if (*c <= 0x20 || *c == 0x7f)
         return false;
   char delimiter = *conn->scan;
   *conn->scan = '\0';
   conn->port = conn->secure ? 443 : 80;
   char *rest = conn->scan + 1;
   if (delimiter == ':')
   {
      // strtoul alone would also take leading blanks or a sign. On overflow it gives ULONG_MAX,
      // which the 65535 bound below rejects.
      if (!isdigit((unsigned char)*rest))
         return false;
      char *end = NULL;
      unsigned long port = strtoul(rest, &end, 10);
      if (*end != '/' || port > 65535)
         return false;
      conn->port = (int)port;
      rest = end + 1;
   }
   conn->location = rest;
   return true;
}

void http_connection_free(struct http_connection *conn)
{
   if (!conn)
      return;
   free(conn->url);
   free(conn->method);
   free(conn->post_data);
   free(conn);
}

char *http_request_bytes(const struct http_connection *conn, size_t *len)
{
   const char *method = conn->method ? conn->method : "GET";
   bool post = strcmp(method, "POST") == 0;
   if (post && !conn->post_data)
      return NULL;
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
   // No terminator is stored, so the caller must go by len, which is set only on success.
   char *bytes = (char *)malloc(request.size());
   if (bytes)
   {
      memcpy(bytes, request.data(), request.size());
      *len = request.size();
   }
   return bytes;
}

static bool http_byte_is_plain(unsigned char c)
{
   return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
          c == '.' || c == '/' || c == '_';
}

char *http_urlencode(const char *text)
{
   size_t len = strlen(text);
   // A byte grows to at most three, and the zero fill supplies the terminator: "a b" reserves 10
   // bytes, of which "a%20b" takes 5 and its NUL one.
   char *out = (char *)calloc(len * 3 + 1, 1);
   if (!out)
      return NULL;
   char *p = out;
   for (const unsigned char *s = (const unsigned char *)text; *s; s++)
   {
      if (http_byte_is_plain(*s))
         *p++ = (char)*s;
      else
         p += sprintf(p, "%%%02X", *s);
   }
   return out;
}

void http_urlencode_full(char *dest, const char *url, size_t size)
{
   if (!size)
      return;
   dest[0] = '\0';
   // The third '/' ends scheme and host; only what follows is encoded.
   const char *slash = url;
   for (int i = 0; i < 3 && slash; i++)
      slash = strchr(i ? slash + 1 : slash, '/');
   if (!slash)
   {
      if (strlen(url) < size)
         strlcpy(dest, url, size);
      return;
   }
   char *path = http_urlencode(slash + 1);
   size_t base = (size_t)(slash - url);
   // A cut address would fetch another file: all or nothing.
   if (path && base + 1 + strlen(path) < size)
      snprintf(dest, size, "%.*s/%s", (int)base, url, path);
   free(path);
}
