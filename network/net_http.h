#ifndef NETWORK_NET_HTTP_H
#define NETWORK_NET_HTTP_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

// The HTTP/1.1 client of every download and web request: one request per
// connection ("Connection: close"), over TCP for "http://" and TLS through
// SChannel for "https://" (the server's certificate checked against the
// system's trusted roots and the host name), the response read in small
// non-blocking steps and its body kept whole in memory.
//
// Calling order: http_connection_new, http_connection_iterate until it
// answers true, http_connection_done (false refuses the URL: free the
// connection), http_request_send, then http_update until it answers true,
// then http_error; on success take data and len from the transfer (the
// caller frees data); then http_transfer_free and http_connection_free.
// The connection may be freed as soon as http_request_send returned.

// The largest body a connection takes unless its caller names another.
#define HTTP_BODY_LIMIT_DEFAULT ((size_t)64 << 20)
// The most bytes the status line and the headers may take together.
#define HTTP_HEADERS_LIMIT ((size_t)64 << 10)
// How long a connect (and a TLS handshake) may wait for the server.
#define HTTP_CONNECT_LIMIT_USEC 10000000u
// How long a transfer may receive nothing before it fails.
#define HTTP_SILENCE_LIMIT_USEC 30000000u

struct net_tls;

// One request to be made.
struct http_connection
{
   char *host;        // into url: after the scheme up to '/' or ':'
   char *location;    // into url: the path after the host's '/', unchanged
   char *url;         // owned copy of the whole URL
   char *scan;        // into url, while the host is being scanned
   char *method;      // owned, or NULL for "GET"
   char *post_data;   // owned, or NULL
   int port;          // 80, or 443 for "https://", unless the URL names one
   int fd;            // the socket once connected, else -1
   bool secure;       // "https://"
   size_t body_limit; // the largest body the response may have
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
   bool error;    // a read failed or the response broke its framing or bounds
   bool crlf_due; // chunked: a chunk's data ended, its CR LF comes next
   size_t pos;    // header bytes in use; from the body on, body bytes kept
   size_t fill;   // bytes in data (the kept body and any not yet decoded)
   size_t len;    // announced length; chunk bytes still due; once done, body length
   size_t size;   // bytes allocated for data
   char *data;
   int fd;
   struct net_tls *tls;      // the session of an "https://" transfer, else NULL
   size_t body_limit;        // a longer body fails the transfer
   size_t header_bytes;      // status and header bytes already taken
   uint64_t last_bytes_usec; // when the server last sent something
};

// NULL for a URL without "http://" or "https://" and when memory runs out.
struct http_connection *http_connection_new(const char *url, const char *method, const char *post_data);
// A body limit of the caller's (a core download may be larger than the
// default); 0 keeps the default.
void http_connection_set_body_limit(struct http_connection *conn, size_t limit);
// Scans the host; true once it is scanned (false only for NULL).
bool http_connection_iterate(struct http_connection *conn);
// True when the URL parsed: a '/' after the host, an optional ':' and
// decimal port before it, and no blank or control byte anywhere.
bool http_connection_done(struct http_connection *conn);
// NULL is accepted.
void http_connection_free(struct http_connection *conn);

// The bytes of the request for a parsed connection (len gets their
// count; the caller frees them); NULL for a POST without data and when
// memory runs out.
char *http_request_bytes(const struct http_connection *conn, size_t *len);

// Connects (at most HTTP_CONNECT_LIMIT_USEC), for "https://" makes and
// checks the TLS session, and sends the whole request; NULL when the host
// cannot be reached, the server's certificate is refused, the send fails
// or a POST has no data.
struct http_transfer *http_request_send(struct http_connection *conn);
// One step, at most one read; true when the transfer ended (done or
// failed). received gets the body bytes so far, total the announced length
// (0 when unknown); either may be NULL.
bool http_update(struct http_transfer *transfer, size_t *received, size_t *total);
// True when the transfer failed or its status is outside 200..299.
bool http_error(const struct http_transfer *transfer);
// Closes the session and the socket and frees the record, not the body.
// NULL is accepted.
void http_transfer_free(struct http_transfer *transfer);

// The clock of the time limits, in microseconds; NULL restores the
// platform's monotonic clock. For tests.
void http_set_clock(uint64_t (*clock_usec)(void));

// The response reader on its own, without a socket: http_update is a read
// into http_transfer_space followed by http_transfer_advance.
// Sets up transfer (zeroed before) to read a response of at most
// body_limit body bytes from fd; false when memory runs out.
bool http_transfer_init(struct http_transfer *transfer, int fd, size_t body_limit);
// Where the next read goes (at) and how many bytes it may bring: never
// more than the announced body still lacks. 0 with the transfer failed
// when the buffer cannot grow.
size_t http_transfer_space(struct http_transfer *transfer, char **at);
// Takes got bytes just read into that space, or the server's close
// (closed), and reads what they complete; true when the transfer ended.
bool http_transfer_advance(struct http_transfer *transfer, size_t got, bool closed);

// A new text (the caller frees it) in which every byte but letters,
// digits and "*-./_" is written as "%XX"; NULL when memory runs out.
char *http_urlencode(const char *text);
// url with what follows its scheme and host encoded as http_urlencode
// does, into dest (size bytes); a URL without a path is copied as it is.
// An empty text when the result does not fit: never a cut address.
void http_urlencode_full(char *dest, const char *url, size_t size);

#endif
