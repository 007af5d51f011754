#ifndef NETWORK_NETPLAY_NETPLAY_H
#define NETWORK_NETPLAY_NETPLAY_H

#include <stdbool.h>

// Requests of the netplay control switch.
enum netplay_driver_ctl_state
{
   NETPLAY_CTL_NONE = 0,
   NETPLAY_CTL_GAME_WATCH = 1, // switch between playing and spectating
   NETPLAY_CTL_POST_FRAME = 2,
   NETPLAY_CTL_PRE_FRAME = 3, // false: hold this frame back
   NETPLAY_CTL_ENABLE_SERVER = 4,
   NETPLAY_CTL_ENABLE_CLIENT = 5,
   NETPLAY_CTL_IS_ENABLED = 7, // running, else marked to be enabled
   NETPLAY_CTL_IS_REPLAYING = 8,
   NETPLAY_CTL_PAUSE = 12,
   NETPLAY_CTL_LOAD_SAVESTATE = 14, // data: a state record (data, _, size)
   NETPLAY_CTL_RESET = 15,
   NETPLAY_CTL_DESYNC_PUSH = 18, // rewinding begins
   NETPLAY_CTL_DESYNC_POP = 19   // rewinding ends
};

// A call made while another one runs answers true at once.
bool netplay_driver_ctl(enum netplay_driver_ctl_state state, void *data);

// Starts netplay as client of host, or as server when host is NULL.
bool netplay_init(const char *host, unsigned port);
void netplay_deinit(void);

#endif
