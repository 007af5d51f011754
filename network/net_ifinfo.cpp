#include "network/net_ifinfo.h"

// The interface lister comes with netplay; until then none can be listed.
bool net_interfaces_get(struct net_ifinfo *list)
{
   if (list)
      *list = {};
   return false;
}
