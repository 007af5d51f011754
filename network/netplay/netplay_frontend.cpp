/*
 * Connects the front end and the core to the one netplay session. Requests come through
 * netplay_driver_ctl, which answers from the session if there is one and from a few switches if
 * not. Netplay has to be enabled, and the hooks set, before netplay_init creates the session;
 * netplay_deinit frees it. In between, the core's video, audio and input calls pass through here,
 * so that replayed output is dropped and input comes from the frame ring.
 */
#include "network/netplay/netplay.h"

#include "config/configuration.h"
#include "core/core.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/log/log.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"
#include "network/netplay/netplay_buffer.h"
#include "network/netplay/netplay_frame.h"
#include "network/netplay/netplay_handshake.h"
#include "network/netplay/netplay_peers.h"
#include "network/netplay/netplay_port_mapping.h"
#include "network/netplay/netplay_protocol.h"
#include "network/netplay/netplay_state.h"
#include "run/run_state.h"
#include "run/runloop_msg.h"

enum
{
   NETPLAY_DEFAULT_PORT = 55435,
   NETPLAY_DEFERRED_ADDRESS_LEN = 512
};

// The one running session and the switches that exist before it does.
static struct
{
   // Created by netplay_init, freed by netplay_deinit and null at all other times.
   struct netplay_session *session;
   bool enabled;
   // Means something only while enabled is set.
   bool is_client;
   bool busy; // a request is being handled: a call from inside it does nothing
   // Where the next client start connects, whatever it is given.
   bool deferred;
   char deferred_address[NETPLAY_DEFERRED_ADDRESS_LEN];
   unsigned deferred_port;
   // Copied into the session when it starts, so a change made later reaches the next session only.
   struct netplay_frontend_hooks hooks;
} netplay_control;

void netplay_set_frontend_hooks(const struct netplay_frontend_hooks *hooks)
{
   netplay_control.hooks = hooks ? *hooks : netplay_frontend_hooks{};
}

void netplay_set_deferred_target(const char *host, unsigned port)
{
   // An incomplete target removes an earlier one instead of leaving it in force.
   if (!host || !*host || port == 0)
   {
      netplay_clear_deferred_target();
      return;
   }
   strlcpy(netplay_control.deferred_address, host, sizeof(netplay_control.deferred_address));
   netplay_control.deferred_port = port;
   netplay_control.deferred = true;
}

void netplay_clear_deferred_target(void)
{
   netplay_control.deferred = false;
   netplay_control.deferred_address[0] = '\0';
   netplay_control.deferred_port = 0;
}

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
   // 0x77 is the sum of the known bits 0x01, 0x02, 0x04, 0x10, 0x20 and 0x40. Bit 0x04 is known
   // but needs no netplay quirk, while 0x08 or 0x80 ends up here.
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
   // Frees the session, so the hang-ups have to come first and callers may not touch it
   // afterwards.
   netplay_deinit();
   return true;
}

// The core was reset: its new start goes to the peers.
static void netplay_reset_step(struct netplay_session *session)
{
   // Has to precede reading self.frame, which it may move; the peers are told the frame where the
   // new start applies.
   netplay_skip_past_input(session);
   uint32_t frame = netplay_be32(session->self.frame);
   for (uint32_t i = 0; i < session->connection_count; i++)
   {
      struct netplay_connection *connection = &session->connections[i];
      if (connection->active && netplay_mode_is_connected(connection->mode) &&
          !netplay_send_cmd(connection, NETPLAY_CMD_RESET, &frame, sizeof(frame)))
         netplay_hangup(session, connection);
   }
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
      case NETPLAY_CTL_DISABLE:
         netplay_control.enabled = false;
         return true;
      case NETPLAY_CTL_IS_ENABLED:
         return netplay_control.enabled;
      case NETPLAY_CTL_IS_SERVER:
         return netplay_control.enabled && !netplay_control.is_client;
      case NETPLAY_CTL_IS_REPLAYING:
      case NETPLAY_CTL_IS_CONNECTED:
      case NETPLAY_CTL_HAS_RECORD:
         return false;
      // Frame requests land here as well: true lets the core run as usual when there is no
      // netplay.
      default:
         return true;
   }
}

// For the pre-frame request the result says whether the core may run; for most others it only says
// that the request was handled.
static bool netplay_ctl_with_session(struct netplay_session *session, enum netplay_driver_ctl_state state, void *data)
{
   switch (state)
   {
      case NETPLAY_CTL_FLIP_PLAY_SPECTATE:
         netplay_flip_play_spectate(session);
         return true;
      case NETPLAY_CTL_POST_FRAME:
         if (netplay_post_frame_step(session) == NETPLAY_STEP_ENDED)
            netplay_disconnect_all(session);
         return true;
      case NETPLAY_CTL_PRE_FRAME:
         switch (netplay_pre_frame_step(session))
         {
            case NETPLAY_STEP_ENDED:
               // The frame runs, with the front end's own callbacks again.
               netplay_disconnect_all(session);
               return true;
            case NETPLAY_STEP_SKIP:
               return false;
            default:
               return true;
         }
      // A running session already satisfies these, and its role does not change.
      case NETPLAY_CTL_ENABLE_SERVER:
      case NETPLAY_CTL_ENABLE_CLIENT:
      case NETPLAY_CTL_IS_ENABLED:
      case NETPLAY_CTL_HAS_RECORD:
         return true;
      case NETPLAY_CTL_IS_REPLAYING:
         return session->is_replay;
      case NETPLAY_CTL_IS_SERVER:
         return netplay_control.enabled && !netplay_control.is_client;
      case NETPLAY_CTL_IS_CONNECTED:
         return session->is_connected;
      case NETPLAY_CTL_PAUSE:
         netplay_set_local_pause(session, true);
         return true;
      case NETPLAY_CTL_RESUME:
         netplay_set_local_pause(session, false);
         return true;
      case NETPLAY_CTL_STATE_LOADED:
      {
         const struct netplay_state_data *state = (const struct netplay_state_data *)data;
         // A request without data passes null and zero, as the end of a desync does.
         netplay_state_loaded(session, state ? state->data : NULL, state ? state->size : 0, true);
         return true;
      }
      case NETPLAY_CTL_RESET:
         netplay_reset_step(session);
         return true;
      case NETPLAY_CTL_DISCONNECT:
         return netplay_disconnect_all(session);
      case NETPLAY_CTL_PORT_MAPPING_DONE:
         // data: what the task found, on a record of its own.
         if (data)
            session->nat_state = *(const struct net_port_mapping *)data;
         // Cleared with or without a result, since the task is over either way.
         session->nat_task_pending = false;
         netplay_show_port_mapping(&session->nat_state, session->tcp_port);
         return true;
      case NETPLAY_CTL_DESYNC_BEGIN:
         // Begins and ends nest: after two begins the first end only lowers the count to 1, and
         // the second one acts. An end without a begin is ignored.
         session->desync_count++;
         return true;
      case NETPLAY_CTL_DESYNC_END:
         // The last one to end sends the own state to the peers.
         if (session->desync_count && --session->desync_count == 0)
            netplay_state_loaded(session, NULL, 0, true);
         return true;
      // A request to disable arrives here too, and is refused while a session exists;
      // disconnecting is the way out.
      default:
         return false;
   }
}

bool netplay_driver_ctl(enum netplay_driver_ctl_state state, void *data)
{
   // Handling a request can run the core or call the front end, which may ask again. Each such
   // inner call gets true, queries included.
   if (netplay_control.busy)
      return true;
   netplay_control.busy = true;
   // The result is kept before busy is cleared. The handler may have freed the session, so nothing
   // below uses it.
   bool ret = netplay_control.session ? netplay_ctl_with_session(netplay_control.session, state, data)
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
   // Netplay may start before the core has the front end's callbacks.
   struct core_callbacks callbacks = {};
   // These are handed to the session as the real targets, while the core itself is given the
   // netplay versions, which pass its output on.
   core_default_callbacks(&callbacks);
   core_set_netplay_callbacks();
   uint64_t quirks = netplay_quirks_of(core_api_table_ptr()->state_quirks);
   if (client)
      log_info("[netplay] %s\n", msg_text_get(MSG_NETPLAY_CONNECTING_TO_HOST));
   else
   {
      const char *waiting = msg_text_get(MSG_NETPLAY_WAITING_FOR_CLIENT);
      log_info("[netplay] %s\n", waiting);
      runloop_msg_queue_push(waiting, 0, 180, false);
   }
   if (client && netplay_control.deferred)
   {
      // Used once: a later start goes where it is told.
      host = netplay_control.deferred_address;
      port = netplay_control.deferred_port;
   }
   // Only a server falls back to the default port; a client's port is passed on as given.
   if (!client && port == 0)
      port = NETPLAY_DEFAULT_PORT;
   // A client without a host gets no session and takes the failure path below.
   if (!client || (host && *host))
      netplay_control.session =
         netplay_new(client ? host : NULL, (uint16_t)port, settings->bools.netplay_stateless_mode,
                     settings->ints.netplay_check_frames, &callbacks, settings->bools.netplay_nat_traversal,
                     settings->paths.netplay_nickname, quirks);
   // Not before netplay_new has returned, because host may point into the buffer this empties. It
   // happens on failure too, so a target serves one attempt.
   if (client)
      netplay_clear_deferred_target();
   struct netplay_session *session = netplay_control.session;
   if (!session)
   {
      const char *failed = msg_text_get(MSG_NETPLAY_FAILED);
      log_warn("%s\n", failed);
      runloop_msg_queue_push(failed, 0, 180, false);
      return false;
   }
   session->set_fast_forward = netplay_control.hooks.set_fast_forward;
   session->input_blocked = netplay_control.hooks.input_blocked;
   // The server takes up play through the same flip that a player's request uses.
   if (session->is_server && !settings->bools.netplay_start_as_spectator)
      netplay_flip_play_spectate(session);
   return true;
}

void netplay_deinit(void)
{
   // The switches are reset only when a session existed, so netplay enabled ahead of its start
   // survives a deinit made before it.
   if (netplay_control.session)
   {
      // A game that was catching up leaves the front end at its own pace.
      if (netplay_control.session->catch_up && netplay_control.session->set_fast_forward)
         netplay_control.session->set_fast_forward(false);
      // Comes after the fast-forward call, which still reads the session.
      netplay_free(netplay_control.session);
      netplay_control.enabled = false;
      netplay_control.is_client = false;
   }
   netplay_control.session = NULL;
   core_unset_netplay_callbacks();
}

// Output of a replay was seen before: it is dropped.
static bool netplay_output_skipped(const struct netplay_session *session)
{
   return session->is_replay && netplay_mode_is_connected(session->self_mode);
}

void netplay_video_refresh(const void *data, unsigned width, unsigned height, size_t pitch)
{
   struct netplay_session *session = netplay_control.session;
   // Without a session the frame goes straight to the front end's own callback.
   kelo_video_refresh_t refresh = session ? session->video_refresh : core_callbacks_ptr()->frame_cb;
   if ((session && netplay_output_skipped(session)) || !refresh)
      return;
   refresh(data, width, height, pitch);
}

void netplay_audio_sample(int16_t left, int16_t right)
{
   struct netplay_session *session = netplay_control.session;
   kelo_audio_sample_t sample = session ? session->audio_sample : core_callbacks_ptr()->sample_cb;
   // Sound is also dropped during a stall, whereas video still gets through.
   if ((session && (netplay_output_skipped(session) || session->stall != NETPLAY_STALL_NONE)) || !sample)
      return;
   sample(left, right);
}

size_t netplay_audio_sample_batch(const int16_t *data, size_t frames)
{
   struct netplay_session *session = netplay_control.session;
   kelo_audio_sample_batch_t batch = session ? session->audio_sample_batch : core_callbacks_ptr()->sample_batch_cb;
   // A dropped batch is reported as fully taken, or a core that sends the remainder again would
   // keep trying.
   if ((session && (netplay_output_skipped(session) || session->stall != NETPLAY_STALL_NONE)) || !batch)
      return frames;
   return batch(data, frames);
}

// The value the frame's resolved input gives the core.
int16_t netplay_input_state_resolved(struct netplay_session *session, unsigned port, unsigned device, unsigned index,
                                     unsigned id)
{
   // A replay reads the slot of the frame being replayed, not the one the game has reached.
   const struct netplay_delta_frame *frame =
      &session->frames[session->is_replay ? session->replay.slot : session->run.slot];
   if (port >= NETPLAY_MAX_DEVICES)
      return 0;
   device &= 0xFF;
   // A device asked for on a port of another type is looked up on the first port that has it: with
   // a joypad on port 0 and a mouse on port 1, a mouse query for port 0 reads port 1. A joypad
   // query stays on its port, as an analog entry keeps its buttons in the same word.
   if (device != 1 && (session->config_devices[port] & 0xFF) != device)
   {
      unsigned found = NETPLAY_MAX_DEVICES;
      for (unsigned p = 0; p < NETPLAY_MAX_DEVICES && found == NETPLAY_MAX_DEVICES; p++)
         if ((session->config_devices[p] & 0xFF) == device)
            found = p;
      if (found == NETPLAY_MAX_DEVICES)
         return 0;
      port = found;
   }
   const struct netplay_input_entry *entry = frame->resolved[port];
   // Until the frame is resolved for this port, the core sees nothing pressed.
   if (!entry || !entry->used || entry->size == 0)
      return 0;
   const uint32_t *words = entry->words;
   switch (device)
   {
      case 1: // joypad
         // The limit keeps the shift within the word's 32 bits.
         return id < 32 ? (int16_t)((words[0] >> id) & 1) : 0;
      case 2: // mouse
      case 4: // light gun
         // The size is checked because the movement values sit in the second word.
         if (entry->size != 2)
            return 0;
         // Undoes the packing of the polling code: from 0x0002FFFF, id 0 gives -1 and id 1 gives
         // 2.
         if (id <= 1)
            return (int16_t)(uint16_t)(words[1] >> (id * 16));
         return id < 32 ? (int16_t)((words[0] >> id) & 1) : 0;
      case 3: // keyboard
      {
         if (id >= NETPLAY_KEY_CODE_LIMIT)
            return 0;
         // The lookup below relies on this table being set up.
         netplay_key_index_init();
         unsigned key = netplay_key_index(id);
         // Index 0 stands for a code netplay does not carry; the second test keeps the read inside
         // the entry.
         if (key == 0 || key / 32 >= entry->size)
            return 0;
         return (int16_t)((words[key / 32] >> (key % 32)) & 1);
      }
      case 5: // analog
         // index picks the stick's word and id its half, so both are limited to 0 and 1.
         if (entry->size != 3 || index > 1 || id > 1)
            return 0;
         return (int16_t)(uint16_t)(words[1 + index] >> (id * 16));
      default:
         return 0;
   }
}

int16_t netplay_input_state(unsigned port, unsigned device, unsigned index, unsigned id)
{
   struct netplay_session *session = netplay_control.session;
   // A server reads the ring from its first frame. A client does so only once connected, and until
   // then gets its own devices directly.
   if (session && (session->is_server || netplay_mode_is_connected(session->self_mode)))
      return netplay_input_state_resolved(session, port, device, index, id);
   kelo_input_state_t state = session ? session->input_state : core_callbacks_ptr()->state_cb;
   return state ? state(port, device, index, id) : 0;
}
