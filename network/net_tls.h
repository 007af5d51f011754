#ifndef NETWORK_NET_TLS_H
#define NETWORK_NET_TLS_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

// A TLS client session over a connected non-blocking socket, through the
// system's SChannel. The server's certificate is checked here, not by
// SChannel (which under Wine checks nothing): its chain for server use up
// to a trusted root, and the SSL policy with the host name. Nothing turns
// either check off.

struct net_tls;

// Makes the session with host (sent as the server name, and the name the
// certificate must carry) over fd, waiting for the server until
// deadline_usec of clock_usec. NULL when the handshake fails or the
// certificate is refused; the reason is logged with the host.
struct net_tls *net_tls_connect(int fd, const char *host, uint64_t deadline_usec, uint64_t (*clock_usec)(void));

// Sends all len bytes encrypted (with the socket layer's blocking send);
// false on a failure.
bool net_tls_send_all(struct net_tls *tls, const void *data, size_t len);

// Reads the socket at most once and decrypts what it completes: the
// plain bytes put into out (at most size), 0 while none are ready, -1
// when the server ended the session (close_notify), -2 on a failure (a
// close without close_notify among them: the data may be cut). activity
// is set when the socket delivered bytes.
int64_t net_tls_recv(struct net_tls *tls, char *out, size_t size, bool *activity);

// Frees the session; the socket stays the caller's. NULL is accepted.
void net_tls_free(struct net_tls *tls);

#endif
