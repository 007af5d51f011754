#include "network/net_socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <stdio.h>

#include <atomic>
#include <mutex>

#include "kelora-common/time/perf_counter.h"

// How long the blocking send waits for a peer that takes no byte.
#define NET_SEND_STALL_USEC 5000000u

// Set once WSAStartup succeeded, until net_deinit. The main thread and the
// task worker both start the library: the lock makes one of them do it.
static std::atomic<bool> net_started;
static std::mutex net_start_lock;

bool net_init(void)
{
   if (net_started.load(std::memory_order_acquire))
      return true;
   std::lock_guard<std::mutex> hold(net_start_lock);
   if (net_started.load(std::memory_order_relaxed))
      return true;
   WSADATA data;
   if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
   {
      WSACleanup();
      return false;
   }
   net_started.store(true, std::memory_order_release);
   return true;
}

void net_deinit(void)
{
   std::lock_guard<std::mutex> hold(net_start_lock);
   if (net_started.exchange(false))
      WSACleanup();
}

int net_socket_resolve(struct addrinfo **list, uint16_t port, const char *host, int type)
{
   if (!net_init())
      return -1;
   struct addrinfo hints = {};
   hints.ai_family = AF_INET;
   hints.ai_socktype = type == NET_SOCKET_DATAGRAM ? SOCK_DGRAM : type == NET_SOCKET_STREAM ? SOCK_STREAM : 0;
   if (!host)
      hints.ai_flags = AI_PASSIVE;
   char port_text[16];
   snprintf(port_text, sizeof(port_text), "%hu", port);
   if (getaddrinfo(host, port_text, &hints, list) != 0)
   {
      *list = NULL;
      return -1;
   }
   if (!*list)
      return -1;
   SOCKET s = socket((*list)->ai_family, (*list)->ai_socktype, (*list)->ai_protocol);
   return s == INVALID_SOCKET ? -1 : (int)s;
}

bool net_socket_bind(int fd, const struct addrinfo *entry)
{
   int yes = 1;
   setsockopt((SOCKET)fd, SOL_SOCKET, SO_REUSEADDR, (const char *)&yes, sizeof(yes));
   return bind((SOCKET)fd, entry->ai_addr, (int)entry->ai_addrlen) != SOCKET_ERROR;
}

int net_socket_wait(int fd, bool write, unsigned timeout_ms)
{
   fd_set ready, failed;
   FD_ZERO(&ready);
   FD_ZERO(&failed);
   FD_SET((SOCKET)fd, &ready);
   FD_SET((SOCKET)fd, &failed);
   struct timeval limit = {(long)(timeout_ms / 1000), (long)(timeout_ms % 1000) * 1000};
   // Windows reports a failed connect in the exception set, not as
   // writable.
   int count = select(0, write ? NULL : &ready, write ? &ready : NULL, &failed, &limit);
   if (count < 0 || FD_ISSET((SOCKET)fd, &failed))
      return -1;
   return count > 0 ? 1 : 0;
}

// One send of at most 1 GiB (send takes an int).
static int net_socket_send_once(int fd, const char *data, size_t len)
{
   return send((SOCKET)fd, data, len > 0x40000000 ? 0x40000000 : (int)len, 0);
}

bool net_socket_send_all_blocking(int fd, const void *data, size_t len)
{
   const char *p = (const char *)data;
   uint64_t last_progress = perf_monotonic_usec();
   while (len > 0)
   {
      int sent = net_socket_send_once(fd, p, len);
      if (sent > 0)
      {
         p += sent;
         len -= (size_t)sent;
         last_progress = perf_monotonic_usec();
         continue;
      }
      if (sent == 0 || WSAGetLastError() != WSAEWOULDBLOCK)
         return false;
      // The buffer is full: wait for room instead of spinning, and give up
      // on a peer that takes nothing for the whole stall limit.
      uint64_t waited = perf_monotonic_usec() - last_progress;
      if (waited >= NET_SEND_STALL_USEC)
         return false;
      if (net_socket_wait(fd, true, (unsigned)((NET_SEND_STALL_USEC - waited + 999) / 1000)) < 0)
         return false;
   }
   return true;
}

int64_t net_socket_send_all_nonblocking(int fd, const void *data, size_t len)
{
   const char *p = (const char *)data;
   int64_t total = 0;
   while (len > 0)
   {
      int sent = net_socket_send_once(fd, p, len);
      if (sent > 0)
      {
         p += sent;
         len -= (size_t)sent;
         total += sent;
         continue;
      }
      if (sent == 0 || WSAGetLastError() == WSAEWOULDBLOCK)
         return total;
      return -1;
   }
   return total;
}
