#include "network/net_port_mapping.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "network/net_ifinfo.h"

bool net_open_port_stub(struct net_port_mapping *mapping, uint16_t port)
{
   (void)mapping;
   // Room for the five digits of 65535 and the NUL.
   char port_text[6];
   snprintf(port_text, sizeof(port_text), "%hu", port);
   struct net_ifinfo interfaces = {};
   if (!net_interfaces_get(&interfaces))
      return false;
   for (size_t i = 0; i < interfaces.size; i++)
   {
      const char *host = interfaces.entries[i].host;
      if (host && strcmp(host, "127.0.0.1") != 0 && strcmp(host, "::1") != 0)
      {
         struct addrinfo hints = {};
         hints.ai_family = AF_INET;
         struct addrinfo *found = NULL;
         if (getaddrinfo(host, port_text, &hints, &found) == 0)
            freeaddrinfo(found);
      }
      // The texts belong to this function once the list is filled, so skipped loopback entries are
      // freed too.
      free(interfaces.entries[i].name);
      free(interfaces.entries[i].host);
   }
   free(interfaces.entries);
   return false;
}
