#ifndef NETWORK_NET_HTTP_H
#define NETWORK_NET_HTTP_H

#include <stdbool.h>
#include <stddef.h>

// One HTTP request to be made: the URL parsed into its parts. The
// connection and the transfer over sockets join here with the HTTP client.
struct http_connection
{
   char *url;       // owned copy of the whole URL
   char *host;      // owned: what follows the scheme, up to '/' or ':'
   char *method;    // owned, or NULL for "GET"
   char *post_data; // owned, or NULL
   int port;        // 80, or 443 for "https://", unless the URL names one
   bool secure;     // "https://"
};

// NULL for a URL without "http://" or "https://" and when memory runs out.
struct http_connection *http_connection_new(const char *url, const char *method, const char *post_data);
// NULL is accepted.
void http_connection_free(struct http_connection *conn);

// A new text (the caller frees it) in which every byte but letters,
// digits and "*-./_" is written as "%XX"; NULL when memory runs out.
char *http_urlencode(const char *text);
// url with what follows its scheme and host encoded as http_urlencode
// does, into dest (4096 bytes, cut to fit).
void http_urlencode_full(char *dest, const char *url, size_t size);

#endif
