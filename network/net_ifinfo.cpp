/*
 * Lists the host's network addresses as pairs of adapter name and numeric address, one entry for
 * each unicast address, so an adapter with several appears several times. Windows fills one buffer
 * with a linked list of adapters, and the texts are copied from it into a growing array. A failed
 * copy stops both loops and releases what was gathered.
 */
#include "network/net_ifinfo.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <iphlpapi.h>
#include <stdlib.h>
#include <string.h>

enum
{
   NET_IFINFO_TEXT_LEN = 4096
};

static void net_ifinfo_release(struct net_ifinfo *list)
{
   for (size_t i = 0; i < list->size; i++)
   {
      free(list->entries[i].name);
      free(list->entries[i].host);
   }
   free(list->entries);
   *list = {};
}

// One more entry of name and host; false when memory runs out.
static bool net_ifinfo_append(struct net_ifinfo *list, const char *name, const char *host)
{
   struct net_ifinfo_entry *grown =
      (struct net_ifinfo_entry *)realloc(list->entries, (list->size + 1) * sizeof(*list->entries));
   // A failed realloc leaves the old array with the list, so net_interfaces_get can still release
   // it.
   if (!grown)
      return false;
   list->entries = grown;
   struct net_ifinfo_entry *entry = &list->entries[list->size];
   entry->name = strdup(name);
   entry->host = strdup(host);
   // Counted even when a copy failed, so that net_ifinfo_release also frees the text that did
   // succeed.
   list->size++;
   return entry->name && entry->host;
}

bool net_interfaces_get(struct net_ifinfo *list)
{
   if (!list)
      return false;
   *list = {};
   const ULONG flags = GAA_FLAG_INCLUDE_PREFIX;
   ULONG size = 0;
   // Without a buffer the call only reports, through size, how many bytes the second call needs.
   if (GetAdaptersAddresses(AF_UNSPEC, flags, NULL, NULL, &size) != ERROR_BUFFER_OVERFLOW || size == 0)
      return false;
   IP_ADAPTER_ADDRESSES *adapters = (IP_ADAPTER_ADDRESSES *)malloc(size);
   if (!adapters)
      return false;
   if (GetAdaptersAddresses(AF_UNSPEC, flags, NULL, adapters, &size) != NO_ERROR)
   {
      free(adapters);
      return false;
   }
   bool ok = true;
   for (IP_ADAPTER_ADDRESSES *adapter = adapters; adapter && ok; adapter = adapter->Next)
   {
      char name[NET_IFINFO_TEXT_LEN] = "";
      WideCharToMultiByte(CP_ACP, 0, adapter->FriendlyName, -1, name, sizeof(name) - 1, NULL, NULL);
      for (IP_ADAPTER_UNICAST_ADDRESS *address = adapter->FirstUnicastAddress; address && ok; address = address->Next)
      {
         char host[NET_IFINFO_TEXT_LEN] = "";
         getnameinfo(address->Address.lpSockaddr, address->Address.iSockaddrLength, host, sizeof(host), NULL, 0,
                     NI_NUMERICHOST);
         ok = net_ifinfo_append(list, name, host);
      }
   }
   free(adapters);
   if (!ok)
      net_ifinfo_release(list);
   return ok;
}
