#ifndef NETWORK_NETPLAY_NETPLAY_PORT_MAPPING_H
#define NETWORK_NETPLAY_NETPLAY_PORT_MAPPING_H

#include <stdbool.h>

struct netplay_session;
struct net_port_mapping;

// A server's port mapping runs as a blocking task on a record of its own:
// the session may end before it reports. Its callback hands the record to
// the control entry (NETPLAY_CTL_PORT_MAPPING_DONE), which copies it into
// the session of that time, if any. Sets nat_task_pending; a queue that
// refuses the task clears it again and answers false.
bool netplay_port_mapping_start(struct netplay_session *session);

// Shows and logs what the mapping found: the outside address and port, or
// that it failed.
void netplay_show_port_mapping(const struct net_port_mapping *mapping, unsigned port);

#endif
