#include "network/netplay/netplay.h"

#include "config/configuration.h"
#include "core/core.h"
#include "kelora-common/log/log.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"
#include "network/netplay/netplay_frame.h"
#include "network/netplay/netplay_handshake.h"
#include "network/netplay/netplay_peers.h"
#include "run/run_state.h"
#include "run/runloop_msg.h"

enum
{
   NETPLAY_DEFAULT_PORT = 55435
};

// The one running session and the switches that exist before it does.
static struct
{
   struct netplay_session *session;
   bool enabled;
   bool is_client;
   bool busy; // a request is being handled: a call from inside it does nothing
} netplay_control;

// The netplay quirks of the core's serialization quirks; a bit this front
// end does not know makes states unusable.
static uint64_t netplay_quirks_of(uint64_t core_quirks)
{
   uint64_t quirks = 0;
   if (core_quirks & 0x01)
      quirks |= NETPLAY_QUIRK_NO_SAVESTATES;
   if (core_quirks & 0x10)
      quirks |= NETPLAY_QUIRK_NO_TRANSMISSION;
   if (core_quirks & 0x02)
      quirks |= NETPLAY_QUIRK_INITIALIZATION;
   if (core_quirks & 0x20)
      quirks |= NETPLAY_QUIRK_ENDIAN_DEPENDENT;
   if (core_quirks & 0x40)
      quirks |= NETPLAY_QUIRK_PLATFORM_DEPENDENT;
   if (core_quirks & ~(uint64_t)0x77)
      quirks |= NETPLAY_QUIRK_NO_SAVESTATES;
   return quirks;
}

// Ends netplay: every connection hung up, the session freed. The session
// is gone when this returns.
static bool netplay_disconnect_all(struct netplay_session *session)
{
   if (!session)
      return true;
   for (uint32_t i = 0; i < session->connection_count; i++)
      netplay_hangup(session, &session->connections[i]);
   netplay_deinit();
   return true;
}

static bool netplay_ctl_without_session(enum netplay_driver_ctl_state state)
{
   switch (state)
   {
      case NETPLAY_CTL_ENABLE_SERVER:
         netplay_control.enabled = true;
         netplay_control.is_client = false;
         return true;
      case NETPLAY_CTL_ENABLE_CLIENT:
         netplay_control.enabled = true;
         netplay_control.is_client = true;
         return true;
      case NETPLAY_CTL_IS_ENABLED:
         return netplay_control.enabled;
      case NETPLAY_CTL_GAME_WATCH:
      case NETPLAY_CTL_IS_REPLAYING:
         return false;
      default:
         return true;
   }
}

static bool netplay_ctl_with_session(struct netplay_session *session, enum netplay_driver_ctl_state state)
{
   switch (state)
   {
      case NETPLAY_CTL_PRE_FRAME:
         if (!netplay_frame_begin(session))
            netplay_disconnect_all(session);
         return true;
      case NETPLAY_CTL_POST_FRAME:
         if (!netplay_frame_end(session))
            netplay_disconnect_all(session);
         return true;
      case NETPLAY_CTL_IS_REPLAYING:
         return session->is_replay;
      case NETPLAY_CTL_GAME_WATCH:
      case NETPLAY_CTL_NONE:
         return false;
      default:
         return true;
   }
}

bool netplay_driver_ctl(enum netplay_driver_ctl_state state, void *data)
{
   (void)data;
   if (netplay_control.busy)
      return true;
   netplay_control.busy = true;
   bool ret = netplay_control.session ? netplay_ctl_with_session(netplay_control.session, state)
                                      : netplay_ctl_without_session(state);
   netplay_control.busy = false;
   return ret;
}

bool netplay_init(const char *host, unsigned port)
{
   // Nothing asked for netplay: nothing to say.
   if (!netplay_control.enabled)
      return false;
   const struct settings *settings = config_get_ptr();
   bool client = netplay_control.is_client;
   uint64_t quirks = netplay_quirks_of(core_api_table_ptr()->state_quirks);
   if (client)
      log_info("[netplay] %s\n", msg_text_get(MSG_NETPLAY_CONNECTING_TO_HOST));
   else
   {
      const char *waiting = msg_text_get(MSG_NETPLAY_WAITING_FOR_CLIENT);
      log_info("[netplay] %s\n", waiting);
      runloop_msg_queue_push(waiting, 0, 180, false);
   }
   if (!client && port == 0)
      port = NETPLAY_DEFAULT_PORT;
   if (!client || (host && *host))
      netplay_control.session =
         netplay_new(client ? host : NULL, (uint16_t)port, settings->bools.netplay_stateless_mode,
                     settings->ints.netplay_check_frames, core_callbacks_ptr(), settings->bools.netplay_nat_traversal,
                     settings->paths.netplay_nickname, quirks);
   if (!netplay_control.session)
   {
      const char *failed = msg_text_get(MSG_NETPLAY_FAILED);
      log_warn("%s\n", failed);
      runloop_msg_queue_push(failed, 0, 180, false);
      return false;
   }
   return true;
}

void netplay_deinit(void)
{
   if (netplay_control.session)
   {
      netplay_free(netplay_control.session);
      netplay_control.enabled = false;
      netplay_control.is_client = false;
   }
   netplay_control.session = NULL;
}
