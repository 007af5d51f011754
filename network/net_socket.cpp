#include "network/net_socket.h"

#include <winsock2.h>

// Set once WSAStartup succeeded, until net_deinit.
static bool net_started;

bool net_init(void)
{
   if (net_started)
      return true;
   WSADATA data;
   if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
   {
      WSACleanup();
      return false;
   }
   net_started = true;
   return true;
}

void net_deinit(void)
{
   WSACleanup();
   net_started = false;
}

bool net_socket_send_all_blocking(int fd, const void *data, size_t len)
{
   const char *p = (const char *)data;
   while (len > 0)
   {
      int chunk = len > 0x40000000 ? 0x40000000 : (int)len;
      int sent = send((SOCKET)fd, p, chunk, 0);
      if (sent > 0)
      {
         p += sent;
         len -= (size_t)sent;
      }
      else if (sent < 0 && WSAGetLastError() == WSAEWOULDBLOCK)
         continue;
      else
         return false;
   }
   return true;
}
