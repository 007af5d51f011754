#ifndef NETWORK_NETPLAY_NETPLAY_PLATFORM_H
#define NETWORK_NETPLAY_NETPLAY_PLATFORM_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

// What netplay asks of the platform: its TCP sockets (non-blocking once
// set so), a random source for password salts and a monotonic clock. The
// protocol reaches them only through this table, so the same code runs
// over Windows Sockets and, in the fuzz targets and tests, over a
// stand-in for the peer.
struct netplay_platform_ops
{
   // A listening socket on every local address for the port: IPv6 and
   // IPv4 on one dual-stack socket, IPv4 alone where IPv6 is missing; -1
   // on failure.
   int (*listen)(uint16_t port);
   // A socket connected to host (IPv4) and port; -1 on failure.
   int (*connect)(const char *host, uint16_t port);
   // 1 when a connection waits on a listening socket (or bytes on any
   // socket), 0 when not, -1 on failure; never waits.
   int (*readable)(int fd);
   // The next pending connection with the peer's numeric address (an
   // IPv4 peer of a dual-stack socket without its "::ffff:" prefix; empty
   // when unknown) into address; -1 on failure.
   int (*accept)(int listen_fd, char *address, size_t size);
   // Waits up to ms for one of count sockets to hold bytes: 1 when one
   // does, 0 on time-out, -1 on failure.
   int (*wait_readable)(const int *fds, size_t count, unsigned ms);
   bool (*set_nonblocking)(int fd);
   // Bytes received (1 .. len), 0 when nothing waits now, -1 when the peer
   // closed the stream or the socket failed.
   int64_t (*recv)(int fd, void *data, size_t len);
   // All bytes, waiting for room while the peer reads; false on failure
   // and when the peer takes nothing for 5 s.
   bool (*send_blocking)(int fd, const void *data, size_t len);
   // What the socket takes now (0 .. len), -1 on failure.
   int64_t (*send_nonblocking)(int fd, const void *data, size_t len);
   void (*close)(int fd);
   // len random bytes from the system's cryptographic source.
   bool (*random)(void *data, size_t len);
   // Microseconds of a monotonic clock.
   uint64_t (*now_usec)(void);
};

// Windows Sockets, BCryptGenRandom and the performance counter.
extern const struct netplay_platform_ops netplay_platform_system;

// The table netplay uses; the system's unless another was set.
const struct netplay_platform_ops *netplay_platform(void);
// Sets the table (NULL: the system's again). For fuzz targets and tests
// that stand in for the peer or the clock.
void netplay_platform_set(const struct netplay_platform_ops *ops);

#endif
