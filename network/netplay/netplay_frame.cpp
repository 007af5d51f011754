/*
 * Does a session's work around one core frame. The step before the frame stores the core's state
 * in the run slot, lets peers in and polls; the poll gathers local input for the self frame,
 * drains the network, resolves the run slot and then sets or clears the stall that decides whether
 * the core runs. The step after it finishes the frame and flushes what was queued. Nearly all
 * rules compare three positions in the ring: run, self and unread, so unread has to be worked out
 * again after input arrives and before latency or stalls are judged.
 */
#include "network/netplay/netplay_frame.h"

#include <string.h>

#include "config/configuration.h"
#include "core/core.h"
#include "kelora-common/log/log.h"
#include "network/netplay/netplay_buffer.h"
#include "network/netplay/netplay_commands.h"
#include "network/netplay/netplay_handshake.h"
#include "network/netplay/netplay_peers.h"
#include "network/netplay/netplay_platform.h"
#include "network/netplay/netplay_protocol.h"
#include "network/netplay/netplay_resolve.h"
#include "network/netplay/netplay_state.h"

enum
{
   // A peer that sends without pause must not hold the frame: what it
   // sent beyond this many messages waits for the next frames.
   NETPLAY_READ_ROUNDS_PER_FRAME = 1024,
   // One frame at 60 Hz, for the input latency.
   NETPLAY_FRAME_USEC = 16666,
   // Size of the descriptor array in netplay_wait_network; collecting stops once it is full.
   NETPLAY_WAIT_SOCKETS = 64
};

// A client's link to its server is connection 0, so that one entry decides. A server cannot be
// lost in this sense.
static bool netplay_client_lost(const struct netplay_session *session)
{
   return !session->is_server && !session->connections[0].active;
}

static unsigned netplay_popcount(uint32_t bits)
{
   return (unsigned)__builtin_popcount(bits);
}

// Every connection hung up, each with its message.
static bool netplay_catastrophe(struct netplay_session *session)
{
   // The false result lets a caller hand the failure on with a plain return.
   for (uint32_t i = 0; i < session->connection_count; i++)
      if (session->connections[i].active)
         netplay_hangup(session, &session->connections[i]);
   return false;
}

// Takes the smallest read position among the players that owe input, and on a client also the
// server's own position. With players at 120 and 117 and the server at 118, a client gets 117.
void netplay_update_unread(struct netplay_session *session)
{
   // connected_players is a bit mask, so this holds for no player or for client 0 alone. Nobody
   // else owes input then, and unread follows self, which keeps the run-ahead stall from starting.
   if (session->is_server && session->connected_players <= 1)
   {
      session->unread = session->self;
      return;
   }
   const struct netplay_position *earliest = NULL;
   // Slaves are left out: netplay_feed_slaves fills in for a late one, so it must not hold the
   // others back.
   uint32_t owing = session->connected_players & ~session->connected_slaves;
   for (uint32_t client = 0; client < NETPLAY_MAX_CLIENTS; client++)
      if ((owing & (1u << client)) && (!earliest || session->read[client].frame < earliest->frame))
         earliest = &session->read[client];
   // With no owing player at all, the server's position is the one to wait for.
   if (!session->is_server && (!earliest || session->server.frame < earliest->frame))
      earliest = &session->server;
   session->unread = earliest ? *earliest : session->self;
}

// The input-state words of one device of port, in the wire's layout.
static void netplay_poll_device(struct netplay_session *session, uint32_t type, unsigned port, uint32_t *words)
{
   // Bits are only ever set here, never cleared, so words must come in zeroed. Without a callback
   // they stay as they are, which reads as no input.
   kelo_input_state_t state = session->input_state;
   if (!state)
      return;
   switch (type)
   {
      case 1: // joypad
      case 5: // analog
         // Button id becomes bit id of the first word: ids 0 and 8 held give 0x101.
         for (unsigned id = 0; id < 16; id++)
            if (state(port, 1, 0, id))
               words[0] |= 1u << id;
         // Each stick fills one word, id 0 in the low half and id 1 in the high half. The cast to
         // 16 bits comes first, or a negative value would spread its sign over the other half: -1
         // and 2 pack as 0x0002FFFF.
         if (type == 5)
            for (unsigned index = 0; index < 2; index++)
               words[1 + index] =
                  ((uint32_t)(uint16_t)state(port, 5, index, 0)) | ((uint32_t)(uint16_t)state(port, 5, index, 1) << 16);
         break;
      case 2: // mouse
      case 4: // light gun
      {
         // Ids 0 and 1 are the two movement values and share words[1]; the buttons start at id 2,
         // so bits 0 and 1 of words[0] stay clear.
         unsigned last = type == 2 ? 8 : 6;
         words[1] = ((uint32_t)(uint16_t)state(port, type, 0, 0)) | ((uint32_t)(uint16_t)state(port, type, 0, 1) << 16);
         for (unsigned id = 2; id <= last; id++)
            if (state(port, type, 0, id))
               words[0] |= 1u << id;
         break;
      }
      case 3: // keyboard
         // Bits are placed by key index, not by key code, and start at 1 because index 0 means no
         // key when the input is read back. Index 37 lands in word 1, bit 5.
         for (unsigned key = 1; key <= NETPLAY_KEY_COUNT; key++)
            if (state(port, 3, 0, netplay_key_code(key)))
               words[key / 32] |= 1u << (key % 32);
         break;
      default:
         break;
   }
}

bool netplay_read_local_input(struct netplay_session *session)
{
   // The slot is claimed for the self frame first. That fails when it still holds an older frame a
   // replay may need, and netplay_poll_frame then gives up the session's connections.
   struct netplay_delta_frame *slot = &session->frames[session->self.slot];
   if (!netplay_frame_slot_prepare(session, slot, session->self.frame))
      return false;
   // A further call for the same self frame ends here, so the input is neither sampled nor sent
   // twice.
   if (slot->have_local)
      return true;
   // Blocked input still creates the entries below, with all words zero, so the frame counts as
   // having input and nobody waits for it.
   bool blocked = session->input_blocked && session->input_blocked();
   // Local ports already used up. Each own device takes the first free port of its type: with
   // joypads on all ports, a player holding devices 2 and 3 samples ports 0 and 1.
   uint32_t chosen = 0;
   for (unsigned device = 0; device < NETPLAY_MAX_DEVICES; device++)
   {
      if (!(session->self_devices & (1u << device)))
         continue;
      uint32_t type = session->config_devices[device] & 0xFF;
      unsigned port = 0;
      // A match exists, because the device's own port has this type and earlier devices of the
      // type took one port each.
      for (unsigned p = 0; p < NETPLAY_MAX_DEVICES; p++)
         if (!(chosen & (1u << p)) && (session->config_devices[p] & 0xFF) == type)
         {
            port = p;
            break;
         }
      chosen |= 1u << port;
      // A slave's input is filed under the shared slave id, not under its own client number.
      uint32_t client =
         session->self_mode == NETPLAY_CONNECTION_SLAVE ? (uint32_t)NETPLAY_SLAVE_CLIENT : session->self_client;
      // Null here means that memory ran out or that this client already has an entry of another
      // size for the device.
      struct netplay_input_entry *entry =
         netplay_input_entry_get(&slot->real[device], client, netplay_device_input_words(type), true, false);
      if (!entry)
         continue;
      // The first frame carries no input, whatever is held.
      if (!blocked && session->self.frame != 0)
         netplay_poll_device(session, type, port, entry->words);
   }
   slot->have_local = true;
   // Only a playing client counts as an input source. Its read position moves one past self, so
   // that unread does not wait for the local player: at self frame 200 it becomes 201.
   if (session->self_mode == NETPLAY_CONNECTION_PLAYING)
   {
      slot->have_real[session->self_client] = true;
      session->read[session->self_client] = session->self;
      netplay_position_next(session, &session->read[session->self_client]);
   }
   // A peer that cannot be sent to is hung up alone; the others still get the frame.
   for (uint32_t i = 0; i < session->connection_count; i++)
   {
      struct netplay_connection *connection = &session->connections[i];
      if (connection->active && netplay_mode_is_connected(connection->mode) &&
          !netplay_send_frame_input(session, connection))
         netplay_hangup(session, connection);
   }
   if (session->is_server)
      netplay_announce_delayed_leaves(session);
   return true;
}

// Waits for any active socket to hold bytes: false on failure.
static bool netplay_wait_network(struct netplay_session *session)
{
   int fds[NETPLAY_WAIT_SOCKETS];
   size_t count = 0;
   for (uint32_t i = 0; i < session->connection_count && count < NETPLAY_WAIT_SOCKETS; i++)
      if (session->connections[i].active)
         fds[count++] = session->connections[i].socket;
   const struct netplay_platform_ops *ops = netplay_platform();
   // A result of zero or more is no failure, and the caller then looks at the connections again. A
   // platform without this operation fails, which ends a blocking read.
   return ops->wait_readable && ops->wait_readable(fds, count, NETPLAY_NETWORK_WAIT_MS) >= 0;
}

int netplay_read_network(struct netplay_session *session, bool blocking)
{
   // With no active peer a blocking read would have nothing to wait for, so it succeeds at once.
   bool any = false;
   for (uint32_t i = 0; i < session->connection_count; i++)
      any = any || session->connections[i].active;
   if (!any)
      return 0;
   session->timeout_count = 0;
   // Every round serves each active connection in turn, so one busy peer does not keep the others
   // from being read.
   for (unsigned round = 0;; round++)
   {
      session->timeout_count++;
      bool had_input = false;
      for (uint32_t i = 0; i < session->connection_count; i++)
      {
         struct netplay_connection *connection = &session->connections[i];
         if (connection->active && !netplay_get_cmd(session, connection, &had_input))
            netplay_hangup(session, connection);
      }
      if (!blocking)
      {
         // A round in which no connection delivered anything means the sockets are drained for
         // now.
         if (!had_input || round + 1 >= NETPLAY_READ_ROUNDS_PER_FRAME)
            return 0;
         continue;
      }
      netplay_update_unread(session);
      // unread is the first frame with input missing, so the run frame is complete only when it
      // lies strictly below: run 50 may go with unread 51, but not with 50.
      if (session->run.frame < session->unread.frame)
         return 0;
      // More may already have arrived, so it is read before any sleep.
      if (had_input)
         continue;
      if (!netplay_wait_network(session))
         return -1;
      log_info("[netplay] Network is stalling at frame %u, count %u of %d ...\n", session->run.frame,
               session->timeout_count, NETPLAY_NETWORK_WAITS);
      // Silent peers are given up after 16 waits of up to 500 ms, about 8 seconds. A paused peer
      // is allowed to be silent, so a remote pause keeps the wait going.
      if (session->timeout_count >= NETPLAY_NETWORK_WAITS && !session->remote_paused)
         return -1;
   }
}

// Completes the self slot for each slave that has not reached past it, then passes the input on.
// It has to follow the network read, so that input that did arrive is used in place of a repeat.
void netplay_feed_slaves(struct netplay_session *session)
{
   struct netplay_delta_frame *slot = &session->frames[session->self.slot];
   struct netplay_delta_frame *before = &session->frames[netplay_prev_slot(session, session->self.slot)];
   for (uint32_t i = 0; i < session->connection_count; i++)
   {
      struct netplay_connection *connection = &session->connections[i];
      uint32_t client = netplay_connection_client(session, connection);
      if (!connection->active || connection->mode != NETPLAY_CONNECTION_SLAVE ||
          session->read[client].frame > session->self.frame)
         continue;
      // Set when the slave's own input for this frame is already in the slot; it is then only
      // forwarded.
      if (!slot->have_real[client])
      {
         for (unsigned device = 0; device < NETPLAY_MAX_DEVICES; device++)
         {
            if (!(session->client_devices[client] & (1u << device)))
               continue;
            uint32_t size = netplay_device_input_words(session->config_devices[device]);
            // Only an entry of the same size can be repeated, since the copy below takes size
            // words. If the frame before has none, the new entry keeps its zeros.
            struct netplay_input_entry *last = NULL;
            for (struct netplay_input_entry *e = before->real[device]; e; e = e->next)
               if (e->used && e->client == client && e->size == size)
                  last = e;
            struct netplay_input_entry *entry = netplay_input_entry_get(&slot->real[device], client, size, true, false);
            if (entry && last)
               memcpy(entry->words, last->words, size * sizeof(uint32_t));
         }
         slot->have_real[client] = true;
      }
      netplay_send_input_message(session, session->self.slot, NULL, NULL, client, false);
      // Moving past self makes the next call skip this slave until self has advanced.
      session->read[client] = session->self;
      netplay_position_next(session, &session->read[client]);
   }
}

// The input latency follows how many frames a frame's time allows and how
// far the input lags.
static void netplay_adjust_latency(struct netplay_session *session)
{
   // Without a measured run time there is no telling how many frames fit, except in stateless
   // mode, whose rule does not use it.
   if (!session->frame_run_time_avg && !session->stateless_mode)
      return;
   const struct settings *settings = config_get_ptr();
   // Frames that can be run within one frame's time, less two held in reserve. At an average of
   // 4000 microseconds, 16666 / 4000 gives 4, and 2 are left.
   int32_t per_frame = session->frame_run_time_avg ? (int32_t)(NETPLAY_FRAME_USEC / session->frame_run_time_avg) : 0;
   per_frame = per_frame > 2 ? per_frame - 2 : 0;
   // How many frames ran without all input, 3 for run 100 and unread 97. The comparison comes
   // first because the unsigned difference would wrap when unread is ahead.
   int32_t ahead =
      session->run.frame > session->unread.frame ? (int32_t)(session->run.frame - session->unread.frame) : 0;
   int32_t min = settings ? (int32_t)settings->uints.netplay_input_latency_frames_min : 0;
   // Run-ahead already hides that many frames of latency, so the lower bound drops by as much and
   // may become negative: a minimum of 1 with 2 run-ahead frames gives -1.
   if (settings && settings->bools.run_ahead_enabled)
      min -= (int32_t)settings->uints.run_ahead_frames;
   int32_t max = min + (settings ? (int32_t)settings->uints.netplay_input_latency_frames_range : 0);
   // Changes by at most one frame per call. Outside stateless mode it grows when the backlog is
   // larger than what can be replayed in time, and shrinks when there is room for more than two
   // frames beyond it: with ahead at 3, a per_frame of 2 raises it, 3 to 5 leave it and 6 lowers
   // it.
   int32_t *latency = &session->input_latency_frames;
   // No replay is possible here, so the margin of received input decides. For run 100, unread 101
   // means input came just in time and raises the latency, 102 leaves it, 103 lowers it.
   if (session->stateless_mode)
   {
      if (*latency < min || (session->unread.frame == session->run.frame + 1 && *latency < max))
         (*latency)++;
      else if (*latency > max || (session->unread.frame > session->run.frame + 2 && *latency > min))
         (*latency)--;
   }
   else if (*latency < min || (per_frame < ahead && *latency < max))
      (*latency)++;
   else if (*latency > max || (per_frame > ahead + 2 && *latency > min))
      (*latency)--;
}

static void netplay_end_stall(struct netplay_session *session)
{
   switch (session->stall)
   {
      case NETPLAY_STALL_RUNNING_AHEAD:
         // The gap between the two limits keeps the stall from flickering. With unread at 100 it
         // begins at self 160, and it ends only when unread reaches 103.
         if (session->unread.frame + NETPLAY_RUN_AHEAD_RESUME_FRAMES > session->self.frame)
         {
            session->stall = NETPLAY_STALL_NONE;
            // The marks on the connections go too, because netplay_stall_timeout drops whoever
            // still carries one.
            for (uint32_t i = 0; i < session->connection_count; i++)
               if (session->connections[i].active)
                  session->connections[i].stall = NETPLAY_STALL_NONE;
         }
         break;
      case NETPLAY_STALL_SPECTATOR_WAIT:
         if (session->self_mode == NETPLAY_CONNECTION_PLAYING || session->unread.frame > session->self.frame)
            session->stall = NETPLAY_STALL_NONE;
         break;
      case NETPLAY_STALL_INPUT_LATENCY:
         // Lasts for one poll only: netplay_start_stall runs right after and sets it again if the
         // lead is still too short.
         session->stall = NETPLAY_STALL_NONE;
         break;
      case NETPLAY_STALL_SERVER_REQUESTED:
      {
         struct netplay_connection *server = &session->connections[0];
         // Counts polls, one down each time. A stall_frame of 2 is lowered twice and the third
         // poll ends the stall.
         if (server->stall_frame == 0)
            session->stall = server->stall = NETPLAY_STALL_NONE;
         else
            server->stall_frame--;
         break;
      }
      default:
         break;
   }
}

// The rules run in order and a later one overrides an earlier one, so a lack of peer input wins
// over a mere latency stall.
static void netplay_start_stall(struct netplay_session *session)
{
   const struct netplay_platform_ops *ops = netplay_platform();
   // Holds the core until self leads run by the latency: with run 100 and latency 3, self 102
   // stalls and 103 does not. The sum is signed and 64 bits wide because the latency can be
   // negative.
   if (session->self_mode == NETPLAY_CONNECTION_PLAYING && session->connected_players &&
       (int64_t)session->run.frame + session->input_latency_frames > (int64_t)session->self.frame)
   {
      session->stall = NETPLAY_STALL_INPUT_LATENCY;
      // Zero marks a stall without a time limit; netplay_poll_frame tests for it.
      session->stall_time = 0;
   }
   if (session->unread.frame + NETPLAY_RUN_AHEAD_STALL_FRAMES <= session->self.frame)
   {
      session->stall = NETPLAY_STALL_RUNNING_AHEAD;
      session->stall_time = ops->now_usec();
      if (session->is_server)
         for (uint32_t client = 1; client < NETPLAY_MAX_CLIENTS; client++)
         {
            struct netplay_connection *connection = netplay_client_connection(session, client);
            // unread is the slowest player's position, so this picks the players that hold the
            // game up, and only those can be dropped later.
            if ((session->connected_players & (1u << client)) && session->read[client].frame <= session->unread.frame &&
                connection && connection->active && connection->mode == NETPLAY_CONNECTION_PLAYING)
            {
               connection->stall = NETPLAY_STALL_RUNNING_AHEAD;
               connection->stall_time = session->stall_time;
            }
         }
   }
   // Someone who does not play waits until the self frame's input from all players is there,
   // without the 60 frames of lead that players get.
   if (!session->is_server &&
       (session->self_mode == NETPLAY_CONNECTION_SPECTATING || session->self_mode == NETPLAY_CONNECTION_SLAVE) &&
       session->unread.frame <= session->self.frame)
   {
      session->stall = NETPLAY_STALL_SPECTATOR_WAIT;
      session->stall_time = ops->now_usec();
   }
}

// A stall that lasts too long: a server drops the players it waits for, a
// client its server. False when nothing could be dropped.
static bool netplay_stall_timeout(struct netplay_session *session)
{
   const struct netplay_platform_ops *ops = netplay_platform();
   uint64_t now = ops->now_usec();
   // Time spent in a remote pause does not count: the clock restarts on every poll, and the full
   // limit applies once the pause ends.
   if (session->remote_paused)
   {
      session->stall_time = now;
      return true;
   }
   // The server's 5 seconds run out before a client's 10, so it can drop a silent player while the
   // other clients still wait.
   uint64_t limit = session->is_server ? NETPLAY_SERVER_STALL_LIMIT_USEC : NETPLAY_CLIENT_STALL_LIMIT_USEC;
   if (now - session->stall_time < limit)
      return true;
   if (!session->is_server)
      return netplay_catastrophe(session);
   bool dropped = false;
   for (uint32_t i = 0; i < session->connection_count; i++)
   {
      struct netplay_connection *connection = &session->connections[i];
      if (connection->active && connection->mode == NETPLAY_CONNECTION_PLAYING && connection->stall)
      {
         netplay_hangup(session, connection);
         dropped = true;
      }
   }
   if (!dropped)
      return false;
   session->stall = NETPLAY_STALL_NONE;
   return true;
}

bool netplay_poll_frame(struct netplay_session *session)
{
   // Spent for this frame; netplay_sync_before_frame grants the next poll.
   session->can_poll = false;
   if (!netplay_read_local_input(session))
      return netplay_catastrophe(session);
   if (session->self_mode == NETPLAY_CONNECTION_NONE)
      return true;
   // Refreshed here because the choice to block below depends on it.
   netplay_update_unread(session);
   // Stateless play cannot go back and correct a guess, so with two or more players the run frame
   // has to wait for its real input.
   bool blocking = session->stateless_mode && netplay_popcount(session->connected_players) > 1 &&
                   session->unread.frame <= session->run.frame;
   if (netplay_read_network(session, blocking) < 0)
      return netplay_catastrophe(session);
   // Resolving comes after the read, so the frame uses whatever real input has just arrived.
   netplay_resolve_frame(session, &session->frames[session->run.slot], false);
   if (session->is_server && session->connected_slaves)
      netplay_feed_slaves(session);
   // The read and the slaves' feeding may have moved the positions that the latency and stall
   // rules compare.
   netplay_update_unread(session);
   netplay_adjust_latency(session);
   // An old stall is ended before new ones are looked for, so one reason can give way to another
   // within the same poll.
   netplay_end_stall(session);
   if (session->stall == NETPLAY_STALL_NONE)
      netplay_start_stall(session);
   if (session->stall != NETPLAY_STALL_NONE && session->stall_time)
      return netplay_stall_timeout(session);
   return true;
}

// The state of the run frame goes to the peers, as the new start.
static void netplay_send_forced_state(struct netplay_session *session, struct netplay_delta_frame *slot)
{
   // Run jumps forward to self, and its state is copied there so that the self slot holds what the
   // peers are sent.
   if (session->run.frame != session->self.frame)
   {
      memcpy(session->frames[session->self.slot].state, slot->state, session->state_size);
      session->run = session->self;
   }
   netplay_state_loaded(session, session->frames[session->run.slot].state, session->state_size, false);
   session->force_send_state = false;
}

bool netplay_sync_before_frame(struct netplay_session *session)
{
   struct netplay_delta_frame *slot = &session->frames[session->run.slot];
   // If the slot cannot be claimed, no state is stored, but peers and polling are still served
   // below.
   if (netplay_frame_slot_prepare(session, slot, session->run.frame))
   {
      // A core may write less than state_size bytes. Zeros in the rest keep leftovers out of
      // netplay_delta_frame_crc, which covers the whole size.
      if (slot->state)
         memset(slot->state, 0, session->state_size);
      if (!(session->quirks & NETPLAY_QUIRK_INITIALIZATION) && session->run.frame != 0)
      {
         const struct core_api_table *core = core_api_table_ptr();
         if (session->quirks & NETPLAY_QUIRK_NO_SAVESTATES)
            session->stateless_mode = true;
         else if (!slot->state || !core->serialize || !core->serialize(slot->state, session->state_size))
         {
            // One failed serialize is remembered as a quirk, so later frames go straight to
            // stateless mode without trying again.
            session->stateless_mode = true;
            session->quirks |= NETPLAY_QUIRK_NO_SAVESTATES;
         }
         else if (session->force_send_state && session->stall == NETPLAY_STALL_NONE && !session->remote_paused)
            netplay_send_forced_state(session, slot);
      }
      // A state that cannot be sent cannot bring a late peer up to date, so such a core may not go
      // past frame 0 until the first connection is up.
      if (session->run.frame != 0 &&
          (session->quirks & (NETPLAY_QUIRK_NO_SAVESTATES | NETPLAY_QUIRK_NO_TRANSMISSION)) &&
          (!session->connection_count || !session->connections[0].active ||
           !netplay_mode_is_connected(session->connections[0].mode)))
         session->stall = NETPLAY_STALL_NO_CONNECTION;
   }
   if (session->is_server)
      netplay_handshake_accept(session);
   netplay_handshake_expire(session);
   session->can_poll = true;
   // While a connected session replays, its frames take input already in the ring, so nothing is
   // polled.
   if ((!session->is_replay || !netplay_mode_is_connected(session->self_mode)) && session->can_poll)
      netplay_poll_frame(session);
   return session->stall != NETPLAY_STALL_NO_CONNECTION;
}

enum netplay_step_result netplay_pre_frame_step(struct netplay_session *session)
{
   // A frame being asked for means the front end is no longer paused.
   if (session->local_paused)
      netplay_set_local_pause(session, false);
   // Such a core can give its state only after it has run for a while, so the buffers are tried
   // each frame as long as the quirk stands.
   if (session->quirks & NETPLAY_QUIRK_INITIALIZATION)
      netplay_state_buffers_try_init(session);
   bool synced = netplay_sync_before_frame(session);
   // Checked after the sync, because the polling inside it is what hangs up a dead server.
   if (netplay_client_lost(session))
      return NETPLAY_STEP_ENDED;
   if (!synced)
   {
      // A skipped frame is still closed, with the flag that tells it the core did not run.
      netplay_sync_after_frame(session, true);
      return NETPLAY_STEP_SKIP;
   }
   // A server playing alone has nobody to wait for and runs despite a stall or a remote pause.
   if (session->is_server && session->connected_players <= 1)
      return NETPLAY_STEP_RUN;
   if (session->stall != NETPLAY_STALL_NONE || session->remote_paused)
   {
      netplay_sync_after_frame(session, true);
      return NETPLAY_STEP_SKIP;
   }
   return NETPLAY_STEP_RUN;
}

enum netplay_step_result netplay_post_frame_step(struct netplay_session *session)
{
   // The post-frame sync works from unread, so it is brought up to date first.
   netplay_update_unread(session);
   netplay_sync_after_frame(session, false);
   for (uint32_t i = 0; i < session->connection_count; i++)
   {
      struct netplay_connection *connection = &session->connections[i];
      if (connection->active && !netplay_buffer_flush(&connection->send_ring, connection->socket, false))
         netplay_hangup(session, connection);
   }
   // Asked last, so a flush that fails just above ends a client's session in this same step.
   return netplay_client_lost(session) ? NETPLAY_STEP_ENDED : NETPLAY_STEP_RUN;
}
