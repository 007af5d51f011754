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
