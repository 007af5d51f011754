#ifndef RUN_RUNLOOP_OVERRIDE_H
#define RUN_RUNLOOP_OVERRIDE_H

#include <stdbool.h>

// Command-line override marks: while a mark is set, the configuration
// load does not replace what the command line gave, and the save leaves
// the marked keys out. The kinds are numbered as the key tables carry them.
enum override_kind
{
   OVERRIDE_NONE = 0,
   OVERRIDE_CORE_PATH = 1,
   OVERRIDE_VERBOSITY,
   OVERRIDE_CORE_DIRECTORY,
   OVERRIDE_SAVE_PATH,
   OVERRIDE_STATE_PATH,
   OVERRIDE_NETPLAY_MODE,
   OVERRIDE_NETPLAY_IP_ADDRESS,
   OVERRIDE_NETPLAY_IP_PORT,
   OVERRIDE_NETPLAY_STATELESS_MODE,
   OVERRIDE_NETPLAY_CHECK_FRAMES,
   OVERRIDE_UPS_PREF,
   OVERRIDE_BPS_PREF,
   OVERRIDE_IPS_PREF,
   OVERRIDE_PORT_DEVICE = 14 // one bit per port 0..15
};

// OVERRIDE_PORT_DEVICE needs the port (0..15); the other kinds ignore it.
void runloop_override_setting_set(enum override_kind kind, const unsigned *port);
void runloop_override_setting_unset(enum override_kind kind, const unsigned *port);
// OVERRIDE_PORT_DEVICE and kinds outside 1..13 answer false.
bool runloop_override_setting_is_set(enum override_kind kind);
// The device mark of one port.
bool runloop_override_port_is_set(unsigned port);
void runloop_override_setting_free_all(void);

#endif
