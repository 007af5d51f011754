#ifndef NETWORK_NET_HTTP_H
#define NETWORK_NET_HTTP_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

// One HTTP request to be made. Call http_connection_iterate until it
// answers true, then http_connection_done (false refuses the URL), then
// http_request_send; the connection may be freed once that returned.
struct http_connection
{
   char *host;      // into url: after the scheme up to '/' or ':'
   char *location;  // into url: the path after the host's '/', unchanged
   char *url;       // owned copy of the whole URL
   char *scan;      // into url, while the host is being scanned
   char *method;    // owned, or NULL for "GET"
   char *post_data; // owned, or NULL
   int port;        // 80, or 443 for "https://", unless the URL names one
   int fd;          // the socket once connected, else -1
   bool secure;     // "https://"
};

enum http_part
{
   HTTP_PART_STATUS_LINE = 0,
   HTTP_PART_HEADERS,
   HTTP_PART_BODY,
   HTTP_PART_CHUNK_SIZE,
   HTTP_PART_DONE,
   HTTP_PART_ERROR
};

enum http_body_mode
{
   HTTP_BODY_TO_CLOSE = 0, // neither header seen: the body ends at the close
   HTTP_BODY_LENGTH,
   HTTP_BODY_CHUNKED
};

// One response being read, one non-blocking step per http_update. Once
// done, data holds exactly the body (len bytes, not terminated), which the
// caller takes over; http_transfer_free leaves it alone.
struct http_transfer
{
   int status;    // -1 until the status line is read, and after a failure
   int8_t part;   // enum http_part
   int8_t mode;   // enum http_body_mode
   bool error;    // a read failed or the response broke its own framing
   bool crlf_due; // chunked: a chunk's data ended, its CR LF comes next
   size_t pos;    // header bytes in use; from the body on, body bytes kept
   size_t fill;   // bytes in data (the kept body and any not yet decoded)
   size_t len;    // announced length; chunk bytes still due; once done, body length
   size_t size;   // bytes allocated for data
   char *data;
   int fd;
};

// NULL for a URL without "http://" or "https://" and when memory runs out.
struct http_connection *http_connection_new(const char *url, const char *method, const char *post_data);
// Scans the host; true once it is scanned (false only for NULL).
bool http_connection_iterate(struct http_connection *conn);
// True when the URL parsed: a '/' after the host, an optional ':' and
// decimal port before it, and no control bytes.
bool http_connection_done(struct http_connection *conn);
// NULL is accepted.
void http_connection_free(struct http_connection *conn);

// Connects and sends the whole request; NULL when the host cannot be
// reached, the send fails, the URL is "https://" (no transport security
// here) or a POST has no data.
struct http_transfer *http_request_send(struct http_connection *conn);
// One step, at most one read; true when the transfer ended (done or
// failed). received gets the body bytes so far, total the announced length
// (0 when unknown); either may be NULL.
bool http_update(struct http_transfer *transfer, size_t *received, size_t *total);
// True when the transfer failed or its status is outside 200..299.
bool http_error(const struct http_transfer *transfer);
// Closes the socket and frees the record, not the body. NULL is accepted.
void http_transfer_free(struct http_transfer *transfer);

// A new text (the caller frees it) in which every byte but letters,
// digits and "*-./_" is written as "%XX"; NULL when memory runs out.
char *http_urlencode(const char *text);
// url with what follows its scheme and host encoded as http_urlencode
// does, into dest (4096 bytes, cut to fit).
void http_urlencode_full(char *dest, const char *url, size_t size);

#endif
