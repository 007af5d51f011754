#include "network/net_http.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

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
   const char *host = url + (secure ? 8 : 7);
   size_t host_len = strcspn(host, "/:");
   conn->url = strdup(url);
   conn->host = (char *)calloc(host_len + 1, 1);
   if (conn->host)
      memcpy(conn->host, host, host_len);
   conn->method = method ? strdup(method) : NULL;
   conn->post_data = post_data ? strdup(post_data) : NULL;
   conn->secure = secure;
   conn->port = secure ? 443 : 80;
   if (host[host_len] == ':')
      conn->port = atoi(host + host_len + 1);
   if (!conn->url || !conn->host || (method && !conn->method) || (post_data && !conn->post_data))
   {
      http_connection_free(conn);
      return NULL;
   }
   return conn;
}

void http_connection_free(struct http_connection *conn)
{
   if (!conn)
      return;
   free(conn->url);
   free(conn->host);
   free(conn->method);
   free(conn->post_data);
   free(conn);
}

static bool http_byte_is_plain(unsigned char c)
{
   return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
          c == '.' || c == '/' || c == '_';
}

char *http_urlencode(const char *text)
{
   size_t len = strlen(text);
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
   char work[4096];
   strlcpy(work, url, sizeof(work));
   // The third '/' ends scheme and host; only what follows is encoded.
   char *slash = work;
   for (int i = 0; i < 3 && slash; i++)
      slash = strchr(i ? slash + 1 : slash, '/');
   if (!slash)
   {
      strlcpy(dest, work, size);
      return;
   }
   *slash = '\0';
   char *path = http_urlencode(slash + 1);
   snprintf(dest, size, "%s/%s", work, path ? path : "");
   free(path);
}
