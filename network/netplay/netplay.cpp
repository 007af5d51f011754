#include "network/netplay/netplay.h"

#include "kelora-common/log/log.h"

// Netplay does not run in this build yet: no session ever starts, so the
// switch answers as netplay does while it is not running, and keeps the
// mark that asks for netplay to be enabled.
static bool netplay_enable_requested;
static bool netplay_in_ctl;

bool netplay_driver_ctl(enum netplay_driver_ctl_state state, void *data)
{
   (void)data;
   if (netplay_in_ctl)
      return true;
   netplay_in_ctl = true;
   bool ret = true;
   switch (state)
   {
      case NETPLAY_CTL_ENABLE_SERVER:
      case NETPLAY_CTL_ENABLE_CLIENT:
         netplay_enable_requested = true;
         break;
      case NETPLAY_CTL_IS_ENABLED:
         ret = netplay_enable_requested;
         break;
      case NETPLAY_CTL_GAME_WATCH:
      case NETPLAY_CTL_IS_REPLAYING:
         ret = false;
         break;
      default:
         break;
   }
   netplay_in_ctl = false;
   return ret;
}

bool netplay_init(const char *host, unsigned port)
{
   // Every content start asks; only a start that asked for netplay hears
   // why not, and that answers the request.
   if (!netplay_enable_requested)
      return false;
   netplay_enable_requested = false;
   log_error("[netplay] Cannot start netplay %s %s:%u: netplay is not available.\n", host ? "client of" : "server on",
             host ? host : "", port);
   return false;
}

// Without a session there is nothing to end: the request stays for the
// start that follows (the start event stops netplay first).
void netplay_deinit(void)
{
}
