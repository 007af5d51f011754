#ifndef NETWORK_NET_IFINFO_H
#define NETWORK_NET_IFINFO_H

#include <stdbool.h>
#include <stddef.h>

// The host's network interfaces, each a name and its numeric address.

struct net_ifinfo_entry
{
   char *name;
   char *host;
};

struct net_ifinfo
{
   struct net_ifinfo_entry *entries;
   size_t size;
};

// Fills list; false when no interface can be listed (list left empty).
// The caller frees every text and the array.
bool net_interfaces_get(struct net_ifinfo *list);

#endif
