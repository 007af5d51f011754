/*
 * Implements the platform table over Winsock, with sockets carried as plain int descriptors and
 * failures folded into -1 or false. Listening and connecting walk the addresses getaddrinfo
 * returns and keep the first socket that works, closing the others. Winsock must be up before any
 * socket call, so those two entry points run net_init first; the remaining calls work on
 * descriptors they produced. The table at the end binds these functions together with shared
 * socket and clock helpers.
 */
#include "network/netplay/netplay_platform.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <bcrypt.h>
#include <stdio.h>
#include <string.h>

#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/time/perf_counter.h"
#include "network/net_socket.h"

enum
{
   NETPLAY_LISTEN_BACKLOG = 1024
};

// One listening socket of family for the port, or -1.
static int netplay_listen_family(int family, uint16_t port)
{
   struct addrinfo hints = {};
   hints.ai_family = family;
   hints.ai_socktype = SOCK_STREAM;
   // With a NULL host, AI_PASSIVE makes getaddrinfo return the wildcard address, so the socket
   // accepts connections on every local interface.
   hints.ai_flags = AI_PASSIVE;
   char port_text[8];
   snprintf(port_text, sizeof(port_text), "%hu", port);
   struct addrinfo *list = NULL;
   if (getaddrinfo(NULL, port_text, &hints, &list) != 0)
      return -1;
   int fd = -1;
   for (struct addrinfo *entry = list; entry && fd < 0; entry = entry->ai_next)
   {
      SOCKET s = socket(entry->ai_family, entry->ai_socktype, entry->ai_protocol);
      if (s == INVALID_SOCKET)
         continue;
      // A new IPv6 socket takes IPv6 peers only (Windows and Wine alike);
      // cleared, it takes IPv4 peers too, as mapped addresses.
      DWORD v6only = 0;
      // Only IPv6 entries need the option cleared, and it must happen before the bind; an IPv4
      // entry passes straight on.
      bool ok = entry->ai_family != AF_INET6 ||
                setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, (const char *)&v6only, sizeof(v6only)) == 0;
      // The steps short-circuit, so a socket that fails any of them is closed below and the next
      // address is tried, since fd is still negative.
      ok = ok && net_socket_bind((int)s, entry) && listen(s, NETPLAY_LISTEN_BACKLOG) == 0;
      if (ok)
         fd = (int)s;
      else
         closesocket(s);
   }
   freeaddrinfo(list);
   return fd;
}

static int netplay_system_listen(uint16_t port)
{
   if (!net_init())
      return -1;
   int fd = netplay_listen_family(AF_INET6, port);
   // The IPv4 attempt runs only when no IPv6 socket could be set up, so at most one listening
   // socket results.
   return fd >= 0 ? fd : netplay_listen_family(AF_INET, port);
}

static int netplay_system_connect(const char *host, uint16_t port)
{
   if (!net_init() || !host)
      return -1;
   struct addrinfo hints = {};
   hints.ai_family = AF_INET;
   hints.ai_socktype = SOCK_STREAM;
   char port_text[8];
   snprintf(port_text, sizeof(port_text), "%hu", port);
   struct addrinfo *list = NULL;
   if (getaddrinfo(host, port_text, &hints, &list) != 0)
      return -1;
   int fd = -1;
   for (struct addrinfo *entry = list; entry && fd < 0; entry = entry->ai_next)
   {
      SOCKET s = socket(entry->ai_family, entry->ai_socktype, entry->ai_protocol);
      if (s == INVALID_SOCKET)
         continue;
      // The socket is still in blocking mode here, so this call waits until the connection is made
      // or refused; callers switch to non-blocking afterwards.
      if (connect(s, entry->ai_addr, (int)entry->ai_addrlen) == 0)
         fd = (int)s;
      else
         closesocket(s);
   }
   freeaddrinfo(list);
   return fd;
}

static int netplay_system_readable(int fd)
{
   // A wait of 0 makes this a poll.
   return net_socket_wait(fd, false, 0);
}

// Writes the peer's numeric address into out, which needs room for at least the terminator because
// it is emptied first. An unknown family or a failed lookup leaves it empty, and accept still
// succeeds.
static void netplay_address_text(const struct sockaddr_storage *address, int length, char *out, size_t size)
{
   *out = '\0';
   if (address->ss_family != AF_INET && address->ss_family != AF_INET6)
      return;
   char host[NI_MAXHOST];
   if (getnameinfo((const struct sockaddr *)address, length, host, sizeof(host), NULL, 0, NI_NUMERICHOST) != 0)
      return;
   const char *shown = host;
   const struct sockaddr_in6 *v6 = (const struct sockaddr_in6 *)address;
   if (address->ss_family == AF_INET6 && IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr) && strncmp(host, "::ffff:", 7) == 0)
      shown = host + 7;
   strlcpy(out, shown, size);
}

static int netplay_system_accept(int listen_fd, char *address, size_t size)
{
   struct sockaddr_storage peer = {};
   int length = sizeof(peer);
   SOCKET s = accept((SOCKET)listen_fd, (struct sockaddr *)&peer, &length);
   if (s == INVALID_SOCKET)
      return -1;
   netplay_address_text(&peer, length, address, size);
   return (int)s;
}

static bool netplay_system_set_nonblocking(int fd)
{
   u_long on = 1;
   return ioctlsocket((SOCKET)fd, FIONBIO, &on) == 0;
}

static int64_t netplay_system_recv(int fd, void *data, size_t len)
{
   // Winsock takes an int length, so larger requests are cut to 0x40000000 bytes; the caller sees
   // a short read and can ask again.
   int got = recv((SOCKET)fd, (char *)data, len > 0x40000000 ? 0x40000000 : (int)len, 0);
   if (got > 0)
      return got;
   // Only "would block" counts as nothing waiting. A result of 0, the peer's orderly close, falls
   // through to -1 like any other error.
   if (got == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK)
      return 0;
   return -1;
}

static int netplay_system_wait_readable(const int *fds, size_t count, unsigned ms)
{
   fd_set set;
   FD_ZERO(&set);
   // An fd_set holds at most FD_SETSIZE sockets; those past that count are not watched.
   for (size_t i = 0; i < count && i < FD_SETSIZE; i++)
      FD_SET((SOCKET)fds[i], &set);
   // The time-out is split into seconds and microseconds: 2500 ms becomes 2 s and 500000 us.
   struct timeval wait = {(long)(ms / 1000), (long)(ms % 1000) * 1000};
   int ready = select(0, &set, NULL, NULL, &wait);
   if (ready == SOCKET_ERROR)
      return -1;
   return ready > 0 ? 1 : 0;
}

static void netplay_system_close(int fd)
{
   closesocket((SOCKET)fd);
}

static bool netplay_system_random(void *data, size_t len)
{
   return BCryptGenRandom(NULL, (PUCHAR)data, (ULONG)len, BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0;
}

const struct netplay_platform_ops netplay_platform_system = {
   .listen = netplay_system_listen,
   .connect = netplay_system_connect,
   .readable = netplay_system_readable,
   .accept = netplay_system_accept,
   .wait_readable = netplay_system_wait_readable,
   .set_nonblocking = netplay_system_set_nonblocking,
   .recv = netplay_system_recv,
   .send_blocking = net_socket_send_all_blocking,
   .send_nonblocking = net_socket_send_all_nonblocking,
   .close = netplay_system_close,
   .random = netplay_system_random,
   .now_usec = perf_monotonic_usec,
};
