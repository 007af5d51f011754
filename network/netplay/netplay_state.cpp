/*
 * Gives the frame ring and the state compressor their buffers, realigns the session's positions
 * around a newly loaded core state, and passes states, pauses and mode requests on to peers. Setup
 * goes from the waiting call through the trial to the plain allocation, and a nonzero state_size
 * makes each of them return early. For a loaded state the positions move first, then the state is
 * compressed once per codec pair and queued to the peers using that form. The run position names
 * both the slot filled and the frame number sent.
 */
#include "network/netplay/netplay_state.h"

#include <stdlib.h>
#include <string.h>

#include "content/autosave.h"
#include "core/core.h"
#include "kelora-common/log/log.h"
#include "network/netplay/netplay_buffer.h"
#include "network/netplay/netplay_frame.h"
#include "network/netplay/netplay_peers.h"
#include "network/netplay/netplay_protocol.h"
#include "runloop_iterate.h"

enum
{
   NETPLAY_STATE_INIT_FRAMES = 60
};

// A core that reports no size, or too large a one, leaves state_size at 0, so a later call can ask
// again.
bool netplay_state_buffers_init(struct netplay_session *session)
{
   if (session->state_size)
      return true;
   const struct core_api_table *core = core_api_table_ptr();
   size_t size = core->serialize_size ? core->serialize_size() : 0;
   // Twice the state must still fit a ring's 32-bit size.
   if (size == 0 || size > 0x3FFFFFFFu)
      return false;
   session->state_size = (uint32_t)size;
   for (uint32_t i = 0; i < session->frame_count; i++)
   {
      session->frames[i].state = calloc(1, size);
      if (!session->frames[i].state)
      {
         session->quirks |= NETPLAY_QUIRK_NO_SAVESTATES;
         return false;
      }
   }
   // The largest accepted state, 0x3FFFFFFF bytes, gives 0x7FFFFFFE here, so the doubling cannot
   // wrap.
   session->zbuffer_size = session->state_size * 2;
   session->zbuffer = (uint8_t *)calloc(1, session->zbuffer_size);
   if (!session->zbuffer)
   {
      // Without this buffer only sending is ruled out; the slots keep their state buffers.
      session->quirks |= NETPLAY_QUIRK_NO_TRANSMISSION;
      session->zbuffer_size = 0;
      return false;
   }
   return true;
}

// Back to no buffers, so that the next trial sizes them anew.
static void netplay_state_buffers_free(struct netplay_session *session)
{
   for (uint32_t i = 0; i < session->frame_count; i++)
   {
      free(session->frames[i].state);
      session->frames[i].state = NULL;
   }
   free(session->zbuffer);
   session->zbuffer = NULL;
   session->zbuffer_size = 0;
   // Must return to 0, or the next trial would stop at its first test and never ask the core
   // again.
   session->state_size = 0;
}

// A reported size is not enough: the core must also serialize once, into the run slot's buffer,
// before the initialization quirk is cleared.
bool netplay_state_buffers_try_init(struct netplay_session *session)
{
   if (session->state_size)
      return true;
   if (!netplay_state_buffers_init(session))
      return false;
   const struct core_api_table *core = core_api_table_ptr();
   // A core that cannot serialize yet has no state size for netplay.
   if (!core->serialize || !core->serialize(session->frames[session->run.slot].state, session->state_size))
   {
      netplay_state_buffers_free(session);
      return false;
   }
   session->quirks &= ~(uint64_t)NETPLAY_QUIRK_INITIALIZATION;
   return netplay_size_socket_buffers(session);
}

// Runs the core for at most 60 real frames, with a trial before each, for cores that can serialize
// only after some frames have run.
bool netplay_state_buffers_wait_init(struct netplay_session *session)
{
   if (session->state_size)
      return true;
   for (unsigned i = 0; i < NETPLAY_STATE_INIT_FRAMES; i++)
   {
      if (netplay_state_buffers_try_init(session))
         return true;
      autosave_lock_all();
      core_run();
      autosave_unlock_all();
   }
   return false;
}

// Gives up on input for frames before self. With self at frame 100 and a connected player read up
// to 95, that player's position and a server position behind 100 jump to 100, then unread is
// worked out again. Positions already at or past 100 stay. Slot and frame are copied together so
// that they keep matching.
void netplay_skip_past_input(struct netplay_session *session)
{
   session->run = session->self;
   netplay_update_unread(session);
   if (session->unread.frame < session->run.frame)
   {
      for (uint32_t client = 0; client < NETPLAY_MAX_CLIENTS; client++)
         if ((session->connected_players & (1u << client)) && session->read[client].frame < session->run.frame)
            session->read[client] = session->run;
      if (session->server.frame < session->run.frame)
         session->server = session->run;
      netplay_update_unread(session);
   }
   if (session->other.frame < session->run.frame)
      session->other = session->run;
}

// A null state means the core already holds it: it is serialized into the run slot and sent from
// there. A given state is copied to the slot only with store set and a size that fits.
void netplay_state_loaded(struct netplay_session *session, const void *state, size_t size, bool store)
{
   // Comes first because the slot below and the frame number in the message are both taken from
   // run.
   netplay_skip_past_input(session);
   if (store || !state)
   {
      struct netplay_delta_frame *slot = &session->frames[session->run.slot];
      if (!netplay_frame_slot_prepare(session, slot, session->run.frame))
         return;
      if (state && size <= session->state_size && slot->state)
         memcpy(slot->state, state, size);
      else if (!state)
      {
         const struct core_api_table *core = core_api_table_ptr();
         if (!slot->state || !core->serialize || !core->serialize(slot->state, session->state_size))
            return;
         state = slot->state;
         size = session->state_size;
      }
   }
   // The positions have moved and the slot is filled by now; only the sending is skipped.
   if (session->desync_count || (session->quirks & (NETPLAY_QUIRK_NO_SAVESTATES | NETPLAY_QUIRK_NO_TRANSMISSION)))
      return;
   // Peers refuse a state of another size and would all be dropped.
   if (size != session->state_size)
   {
      log_warn("[netplay] A state of %u bytes is not sent: the core's states have %u.\n", (unsigned)size,
               (unsigned)session->state_size);
      return;
   }
   if (session->pipe_codecs.compression_backend)
      netplay_broadcast_state(session, state, size, 0, &session->pipe_codecs);
   if (session->zlib_codecs.compression_backend)
      netplay_broadcast_state(session, state, size, 1, &session->zlib_codecs);
}

// The state is compressed once into zbuffer, and the same bytes go to each connected peer whose
// compression number matches.
void netplay_broadcast_state(struct netplay_session *session, const void *state, size_t size, uint32_t compression,
                             struct netplay_codec_pair *pair)
{
   const struct trans_stream_backend *backend = pair->compression_backend;
   if (!pair->compression_stream || !session->zbuffer)
      return;
   backend->set_in(pair->compression_stream, (const uint8_t *)state, (uint32_t)size);
   backend->set_out(pair->compression_stream, session->zbuffer, session->zbuffer_size);
   uint32_t taken = 0, written = 0;
   enum trans_stream_error error = TRANS_STREAM_ERROR_OTHER;
   if (!backend->trans(pair->compression_stream, true, &taken, &written, &error))
   {
      for (uint32_t i = 0; i < session->connection_count; i++)
         if (session->connections[i].active)
            netplay_hangup(session, &session->connections[i]);
      return;
   }
   // A state that filled the buffer may be cut: peers would drop it.
   if (written >= session->zbuffer_size || taken != size)
   {
      log_warn("[netplay] A state that does not compress into %u bytes is not sent.\n",
               (unsigned)session->zbuffer_size);
      return;
   }
   // The length covers the frame and size words as well as the data: 500 compressed bytes give
   // 508.
   uint32_t head[4] = {netplay_be32(NETPLAY_CMD_LOAD_SAVESTATE), netplay_be32(written + 8),
                       netplay_be32(session->run.frame), netplay_be32((uint32_t)size)};
   for (uint32_t i = 0; i < session->connection_count; i++)
   {
      struct netplay_connection *connection = &session->connections[i];
      if (!connection->active || !netplay_mode_is_connected(connection->mode) || connection->compression != compression)
         continue;
      // A head without its body would make the peer read later messages as state data, so either
      // failure ends the connection.
      if (!netplay_buffer_send(&connection->send_ring, connection->socket, head, sizeof(head)) ||
          !netplay_buffer_send(&connection->send_ring, connection->socket, session->zbuffer, written))
         netplay_hangup(session, connection);
   }
}

void netplay_set_local_pause(struct netplay_session *session, bool paused)
{
   if (session->local_paused == paused)
      return;
   // Recorded before the peers are counted, so the local pause holds even when no message goes
   // out.
   session->local_paused = paused;
   uint32_t paused_peers = 0;
   for (uint32_t i = 0; i < session->connection_count; i++)
      if (session->connections[i].active && session->connections[i].paused)
         paused_peers++;
   // To each of several paused peers this instance relays the others' pause.
   if (paused_peers > 1)
      return;
   for (uint32_t i = 0; i < session->connection_count; i++)
   {
      struct netplay_connection *connection = &session->connections[i];
      if (!connection->active || !netplay_mode_is_connected(connection->mode))
         continue;
      // A paused instance does not poll: the message leaves now.
      if (paused)
      {
         char nick[NETPLAY_NICK_LEN] = {};
         // At most 31 bytes are copied, so the last stays NUL; the full 32 are sent whatever the
         // nick's length.
         memcpy(nick, session->nick, sizeof(nick) - 1);
         netplay_send_cmd(connection, NETPLAY_CMD_PAUSE, nick, sizeof(nick));
      }
      else
         netplay_send_cmd(connection, NETPLAY_CMD_RESUME, NULL, 0);
      netplay_buffer_flush(&connection->send_ring, connection->socket, true);
   }
}

// Leaving play takes effect here at once, before the request goes out. Joining only asks, and
// self_mode stays at spectating. In other modes nothing happens.
void netplay_flip_play_spectate(struct netplay_session *session)
{
   if (netplay_mode_is_playing(session->self_mode))
   {
      session->self_mode = NETPLAY_CONNECTION_SPECTATING;
      netplay_request_mode(session, NETPLAY_CONNECTION_SPECTATING);
   }
   else if (session->self_mode == NETPLAY_CONNECTION_SPECTATING)
      netplay_request_mode(session, NETPLAY_CONNECTION_PLAYING);
}
