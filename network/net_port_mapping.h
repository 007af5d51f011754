#ifndef NETWORK_NET_PORT_MAPPING_H
#define NETWORK_NET_PORT_MAPPING_H

#include <stdbool.h>
#include <stdint.h>

// What a port mapping found: the addresses, in network order, at which
// hosts outside reach this one.
struct net_port_mapping
{
   bool have_inet4;
   uint8_t inet4[4];
   bool have_inet6;
   uint8_t inet6[16];
};

// Asks for no mapping: no router is spoken to. It walks the local
// addresses other than loopback and resolves each with port, leaves
// mapping as it is and answers false, so netplay reports the mapping
// failed.
bool net_open_port_stub(struct net_port_mapping *mapping, uint16_t port);

#endif
