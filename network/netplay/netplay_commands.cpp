/*
 * Takes messages off a connection's receive ring, at most one per call, and applies them to the
 * session's players, frame ring, saved states, pauses and stalls. Until the handshake is over a
 * call runs one handshake step; after that it reads an eight-byte head with command and payload
 * size, and a switch picks the handler. The handler's result decides the ring's fate: commit,
 * rewind to the head, or give the connection up. An incomplete message is handled again from its
 * head, so checks run anew each time and lasting changes belong after the last payload read.
 * Frame-bound messages are matched against the session's positions, which move as input and states
 * arrive.
 */
#include "network/netplay/netplay_commands.h"

#include <stdio.h>
#include <string.h>

#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/log/log.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"
#include "network/netplay/netplay_buffer.h"
#include "network/netplay/netplay_handshake.h"
#include "network/netplay/netplay_peers.h"
#include "network/netplay/netplay_protocol.h"
#include "network/netplay/netplay_resolve.h"
#include "network/netplay/netplay_state.h"
#include "run/run_state.h"

// What a handler tells netplay_get_cmd about the ring. Handlers never commit or rewind themselves;
// they only read forward and return one of these.
enum netplay_cmd_result
{
   // Also the result for messages that change nothing, such as repeated input or a pause from a
   // spectator. The payload must have been read whole by then, because the commit makes the read
   // position the start of the next message.
   NETPLAY_CMD_HANDLED = 0,
   NETPLAY_CMD_INCOMPLETE = 1, // read again from the message's start later
   NETPLAY_CMD_DROPPED = 2     // hang the connection up
};

// One message being handled: its connection, command and payload size.
struct netplay_cmd_context
{
   // cmd and size are in host order. size is what the sender claims for the payload, without the
   // eight bytes of the head; netplay_read does not compare its length with it, so a handler
   // checks size before it reads.
   struct netplay_session *session;
   struct netplay_connection *connection;
   uint32_t cmd;
   uint32_t size;
};

// The device word count must cover any device set a client can hold: netplay_cmd_input reads a
// repeat into a stack array of this size, using the client's word count as the length. 16 devices
// of 5 words make 80 words, or 320 bytes.
enum
{
   NETPLAY_MESSAGE_LEN = 512,
   // The most input words a client's devices may need (16 keyboards).
   NETPLAY_DEVICE_WORDS_MAX = NETPLAY_MAX_DEVICES * 5
};

// A refusal: the text (when there is one) is logged, a NAK queued, and the
// connection dropped.
static enum netplay_cmd_result netplay_refuse(struct netplay_cmd_context *c, const char *text)
{
   // A null text means that the reason was logged already or that the refusal stays silent; the
   // NAK goes out either way.
   if (text)
      log_error("%s", text);
   netplay_send_nak(c->session, c->connection);
   return NETPLAY_CMD_DROPPED;
}

// Reads len payload bytes: handled (all there), incomplete, or dropped
// (the socket failed; refused with refusal when one is given).
static enum netplay_cmd_result netplay_read(struct netplay_cmd_context *c, void *data, uint32_t len,
                                            const char *refusal = NULL)
{
   // Each call continues where the last one stopped, so a handler can read its payload in pieces.
   // The pieces stay in the ring until netplay_get_cmd commits.
   int got = netplay_buffer_read(&c->connection->receive_ring, c->connection->socket, data, len);
   if (got > 0)
      return NETPLAY_CMD_HANDLED;
   // Earlier pieces of the same message have been passed by now. The caller must return this at
   // once, so that the rewind goes back to the head and the handler starts over on a later poll.
   if (got == 0)
      return NETPLAY_CMD_INCOMPLETE;
   return refusal ? netplay_refuse(c, refusal) : NETPLAY_CMD_DROPPED;
}

// A payload the command does not have left unread would be parsed as the
// next commands.
static bool netplay_size_is(struct netplay_cmd_context *c, uint32_t size, enum netplay_cmd_result *result,
                            const char *name)
{
   // result is written only on a mismatch. Callers either set it to HANDLED beforehand or look at
   // it only after false.
   if (c->size == size)
      return true;
   log_error("%s received an unexpected payload size.\n", name);
   *result = netplay_refuse(c, NULL);
   return false;
}

// Stores one client's input for one frame in that frame's slot; the server also relays it. The
// payload is the frame, the client number, then the words of each device the client holds, in
// rising device order.
static enum netplay_cmd_result netplay_cmd_input(struct netplay_cmd_context *c)
{
   struct netplay_session *s = c->session;
   struct netplay_connection *connection = c->connection;
   // The exact size depends on whose input it is, so only the two leading words are demanded here;
   // the full check follows once the client is known.
   if (c->size < 2 * sizeof(uint32_t))
      return netplay_refuse(c, "NETPLAY_CMD_INPUT too short, no frame/client number.\n");
   uint32_t head[2];
   enum netplay_cmd_result result = netplay_read(c, head, sizeof(head));
   if (result != NETPLAY_CMD_HANDLED)
      return result;
   uint32_t frame = netplay_be32(head[0]);
   uint32_t client = netplay_be32(head[1]) & 0xFFFF;
   if (s->is_server)
   {
      if (!netplay_mode_is_playing(connection->mode))
         return netplay_refuse(c, "Netplay input from non-participating player.\n");
      // The server replaces the number in the message with the connection's own, so a client can
      // only deliver input for itself. A client keeps the number sent, since the server relays
      // input of several players.
      client = netplay_connection_client(s, connection);
   }
   // Must come before client is used as an index into client_devices and read, and as a shift
   // count.
   if (client >= NETPLAY_MAX_CLIENTS)
      return netplay_refuse(c, "NETPLAY_CMD_INPUT received data for an unsupported client.\n");
   uint32_t words = netplay_input_word_count(s, s->client_devices[client]);
   // The count follows from the devices the client holds at this moment, so a mode change has to
   // be applied before input for the new devices arrives. With 5 device words the payload is (5 +
   // 2) * 4 = 28 bytes.
   if (c->size != (words + 2) * sizeof(uint32_t))
      return netplay_refuse(c, "NETPLAY_CMD_INPUT received an unexpected payload size.\n");
   if (!(s->connected_players & (1u << client)))
      return netplay_refuse(c, "Invalid NETPLAY_CMD_INPUT player number.\n");

   struct netplay_position *read = &s->read[client];
   bool playing = connection->mode == NETPLAY_CONNECTION_PLAYING;
   // With the read position at frame 120, a message for 118 is a repeat, one for 120 is stored,
   // and one for 121 is refused because 120 would be left without input.
   if (playing && frame < read->frame)
   {
      // A repeat: read whole, so that the next message parses, and dropped.
      uint32_t skipped[NETPLAY_DEVICE_WORDS_MAX];
      result = netplay_read(c, skipped, words * sizeof(uint32_t));
      return result == NETPLAY_CMD_DROPPED ? netplay_refuse(c, NULL) : result;
   }
   if (playing && frame > read->frame)
      return netplay_refuse(c, "Netplay input out of order.\n");

   // A slave's input goes to its current frame, whatever the message names.
   struct netplay_position stored = *read;
   // The slot comes from the copy made above: the live read position moves on below, while the
   // relay still needs the slot just filled.
   struct netplay_delta_frame *slot = &s->frames[stored.slot];
   // The slot cannot take this frame yet. Nothing has been stored, so the message stays in the
   // ring and is tried again on a later poll.
   if (!netplay_frame_slot_prepare(s, slot, stored.frame))
      return NETPLAY_CMD_INCOMPLETE;
   for (unsigned device = 0; device < NETPLAY_MAX_DEVICES; device++)
   {
      if (!(s->client_devices[client] & (1u << device)))
         continue;
      uint32_t size = netplay_device_input_words(s->config_devices[device]);
      struct netplay_input_entry *entry = netplay_input_entry_get(&slot->real[device], client, size, false, false);
      if (!entry)
         return netplay_refuse(c, NULL);
      // The words go straight into the slot. If a later device's words are still missing, those
      // already here are written again on the retry; have_real is set only after the last device.
      result = netplay_read(c, entry->words, size * sizeof(uint32_t));
      if (result != NETPLAY_CMD_HANDLED)
         return result;
      for (uint32_t w = 0; w < size; w++)
         entry->words[w] = netplay_be32(entry->words[w]);
   }
   slot->have_real[client] = true;
   // Moves the client on to the next expected frame. A slave's position is not advanced here, so
   // several of its messages may land in the same frame.
   if (playing)
      netplay_position_next(s, read);
   // Input for a frame the server has not reached itself is stored but not relayed at this point.
   // With the server at 80, input for 80 goes out now and input for 82 does not.
   if (s->is_server && stored.frame <= s->self.frame)
      netplay_send_input_message(s, stored.slot, NULL, connection, client, false);
   // Client 0's input carries the server's position forward. Mode changes, NOINPUT and loaded
   // states are checked against that position, so it must keep step with read[0].
   if (!s->is_server && client == 0)
      s->server = s->read[0];
   return NETPLAY_CMD_HANDLED;
}

// Moves the server's position on by a frame for which the server has no input. Without it the
// position would stand still while client 0 sends nothing, and later mode changes and states would
// be refused as out of order.
static enum netplay_cmd_result netplay_cmd_noinput(struct netplay_cmd_context *c)
{
   struct netplay_session *s = c->session;
   if (s->is_server)
      return netplay_refuse(c, "NETPLAY_CMD_NOINPUT from a client.\n");
   enum netplay_cmd_result result;
   if (!netplay_size_is(c, sizeof(uint32_t), &result, "NETPLAY_CMD_NOINPUT"))
      return result;
   uint32_t frame;
   result = netplay_read(c, &frame, sizeof(frame), "Failed to receive NETPLAY_CMD_NOINPUT payload.\n");
   if (result != NETPLAY_CMD_HANDLED)
      return result;
   frame = netplay_be32(frame);
   // With the server at frame 50, a message for 50 moves it to 51, one for 49 is a repeat and has
   // no effect, and one for 51 is refused because a frame was skipped.
   if (frame == s->server.frame)
      netplay_position_next(s, &s->server);
   else if (frame > s->server.frame)
      return netplay_refuse(c, "NETPLAY_CMD_NOINPUT for invalid frame.\n");
   return NETPLAY_CMD_HANDLED;
}

static enum netplay_cmd_result netplay_cmd_spectate(struct netplay_cmd_context *c)
{
   struct netplay_session *s = c->session;
   if (!s->is_server)
      return netplay_refuse(c, "NETPLAY_CMD_SPECTATE from a server.\n");
   if (c->size != 0)
      return netplay_refuse(c, "Unexpected payload in NETPLAY_CMD_SPECTATE.\n");
   // Only a player can step back to spectating; a request from anyone else ends the connection.
   if (!netplay_mode_is_playing(c->connection->mode))
      return netplay_refuse(c, NULL);
   netplay_server_mode_request(s, netplay_connection_client(s, c->connection), c->connection, NETPLAY_CMD_SPECTATE, 0,
                               NULL);
   return NETPLAY_CMD_HANDLED;
}

// Decides whether a peer may start to play. A client that is too fast or not permitted gets
// MODE_REFUSED and stays connected, while one that already plays is dropped. The order of the
// tests counts: a set delay_frame is answered before the others are looked at.
static enum netplay_cmd_result netplay_cmd_play(struct netplay_cmd_context *c)
{
   struct netplay_session *s = c->session;
   struct netplay_connection *connection = c->connection;
   if (c->size != sizeof(uint32_t))
      return netplay_refuse(c, "Incorrect NETPLAY_CMD_PLAY payload size.\n");
   uint32_t word;
   enum netplay_cmd_result result =
      netplay_read(c, &word, sizeof(word), "Failed to receive NETPLAY_CMD_PLAY payload.\n");
   if (result != NETPLAY_CMD_HANDLED)
      return result;
   if (!s->is_server)
      return netplay_refuse(c, "NETPLAY_CMD_PLAY from a server.\n");
   uint32_t reason = 0;
   if (connection->delay_frame)
      reason = NETPLAY_REFUSE_TOO_FAST;
   else if (!connection->can_play)
      reason = NETPLAY_REFUSE_NOT_PERMITTED;
   else if (netplay_mode_is_playing(connection->mode))
      return netplay_refuse(c, NULL);
   if (reason)
   {
      uint32_t payload = netplay_be32(reason);
      if (!netplay_send_cmd(connection, NETPLAY_CMD_MODE_REFUSED, &payload, sizeof(payload)))
         return NETPLAY_CMD_DROPPED;
      return NETPLAY_CMD_HANDLED;
   }
   // word is passed on as it came, still in network byte order, unlike the numbers the other
   // handlers convert first.
   netplay_server_mode_request(s, netplay_connection_client(s, connection), connection, NETPLAY_CMD_PLAY, sizeof(word),
                               &word);
   return NETPLAY_CMD_HANDLED;
}

// Client: the client leaves every player set.
static void netplay_client_leaves(struct netplay_session *s, uint32_t client)
{
   // Client 3 has bit 1 << 3 = 8. The same bit stands for it in connected_players and in every
   // device_clients entry, so all of them are cleared together with its device mask to keep the
   // sets in agreement.
   uint32_t bit = 1u << client;
   s->connected_players &= ~bit;
   s->client_devices[client] = 0;
   for (unsigned device = 0; device < NETPLAY_MAX_DEVICES; device++)
      s->device_clients[device] &= ~bit;
}

// Client: client plays on devices from now.
static void netplay_client_joins(struct netplay_session *s, uint32_t client, uint32_t devices)
{
   uint32_t bit = 1u << client;
   s->connected_players |= bit;
   s->client_devices[client] = devices;
   for (unsigned device = 0; device < NETPLAY_MAX_DEVICES; device++)
      if (devices & (1u << device))
         s->device_clients[device] |= bit;
   // The first input expected from the new player is for the server's current frame. Callers
   // therefore make sure that the change is for that very frame before they join anyone.
   s->read[client] = s->server;
}

// This client plays from frame: the frames it already ran get zero input of
// its own (sent to the server), the frames up to the change are marked as
// read locally.
static enum netplay_cmd_result netplay_mode_now_playing(struct netplay_cmd_context *c, uint32_t frame, uint32_t client,
                                                        uint32_t devices, bool slave)
{
   struct netplay_session *s = c->session;
   // The join below starts the client's read position at the server's position, and so does the
   // walk over frames already run. A change for any other frame would leave both at the wrong
   // place.
   if (frame != s->server.frame)
      return netplay_refuse(c, "Received mode change out of order.\n");
   if (s->self_mode == NETPLAY_CONNECTION_PLAYING)
      return netplay_refuse(c, "Received player mode change even though I'm already a player.\n");
   s->self_mode = slave ? NETPLAY_CONNECTION_SLAVE : NETPLAY_CONNECTION_PLAYING;
   netplay_client_joins(s, client, devices);
   s->self_devices = devices;
   // Every walk visits each ring slot once at most.
   if (!slave && frame <= s->self.frame)
   {
      // This client has run ahead of the change. With the server at 100 and this client at 103,
      // the slots of 100, 101, 102 and 103 each get zero input and one message to the server, so
      // that both ends hold the same input for them.
      struct netplay_position at = s->server;
      for (uint32_t steps = 0; steps < s->frame_count; steps++)
      {
         struct netplay_delta_frame *slot = &s->frames[at.slot];
         // Ends the walk at a slot that holds no frame, or one beyond the frame this client has
         // reached.
         if (!slot->used || slot->frame > s->self.frame)
            break;
         for (unsigned device = 0; device < NETPLAY_MAX_DEVICES; device++)
         {
            if (!(devices & (1u << device)))
               continue;
            uint32_t size = netplay_device_input_words(s->config_devices[device]);
            struct netplay_input_entry *entry =
               netplay_input_entry_get(&slot->real[device], client, size, false, false);
            if (entry)
               memset(entry->words, 0, size * sizeof(uint32_t));
         }
         slot->have_local = true;
         slot->have_real[client] = true;
         if (!netplay_send_input_message(s, at.slot, c->connection, NULL, client, false))
            return NETPLAY_CMD_DROPPED;
         if (slot->frame == s->self.frame)
            break;
         netplay_position_next(s, &at);
      }
   }
   else
   {
      // Taken by a slave, or when the change lies ahead. With this client at 97 and the change at
      // 100, slots 97, 98 and 99 are visited; those in use stay as they are, the others are
      // prepared and marked. The body runs at least once, even when frame is not ahead.
      struct netplay_position at = s->self;
      uint32_t steps = 0;
      do
      {
         struct netplay_delta_frame *slot = &s->frames[at.slot];
         if (!slot->used)
         {
            // The mode and the player sets have changed by now, so this failure drops the
            // connection instead of asking for a retry: a full player would be stopped on the
            // second pass by the check for already playing.
            if (!netplay_frame_slot_prepare(s, slot, at.frame))
               return netplay_refuse(c, "Received mode change but delta frame isn't ready!\n");
            slot->have_local = true;
         }
         netplay_position_next(s, &at);
      } while (at.frame < frame && ++steps < s->frame_count);
   }
   netplay_show_mode_change(NULL, NETPLAY_CONNECTION_PLAYING, devices);
   return NETPLAY_CMD_HANDLED;
}

// Applies the server's word on who plays. The YOU and PLAYING bits give four cases: this client
// starts to play, this client spectates, another client starts, or another client stops.
static enum netplay_cmd_result netplay_cmd_mode(struct netplay_cmd_context *c)
{
   struct netplay_session *s = c->session;
   if (s->is_server)
      return netplay_refuse(c, "NETPLAY_CMD_MODE from client.\n");
   if (c->size != NETPLAY_MODE_SIZE)
      return netplay_refuse(c, "Invalid payload size for NETPLAY_CMD_MODE.\n");
   struct netplay_mode_payload payload;
   enum netplay_cmd_result result =
      netplay_read(c, &payload, sizeof(payload), "NETPLAY_CMD_MODE failed to receive payload.\n");
   if (result != NETPLAY_CMD_HANDLED)
      return result;
   uint32_t frame = netplay_be32(payload.frame);
   uint32_t mode = netplay_be32(payload.mode);
   uint32_t devices = netplay_be32(payload.devices);
   // The frames since the change were already run with the old set of players, so they have to be
   // run again. With this client at 103, a change at 100 sets the flag and one at 103 does not.
   if (frame < s->self.frame)
      s->force_rewind = true;
   uint32_t client = mode & NETPLAY_MODE_CLIENT;
   // Must precede the join and leave helpers, which shift by client and index arrays with it.
   if (client >= NETPLAY_MAX_CLIENTS)
      return netplay_refuse(c, "Received NETPLAY_CMD_MODE for a higher player number than we support.\n");
   // Devices are numbered 0 to 15.
   if (devices & ~(uint32_t)NETPLAY_PLAY_DEVICES)
      return netplay_refuse(c, "Received NETPLAY_CMD_MODE for input devices that do not exist.\n");
   memcpy(s->device_share_modes, payload.share_modes, sizeof(s->device_share_modes));
   char nick[NETPLAY_NICK_LEN];
   memcpy(nick, payload.nick, sizeof(nick));
   // The sender may have filled every byte of the field, so the last one is overwritten to end the
   // string; a nick of full length loses its last character.
   nick[sizeof(nick) - 1] = '\0';

   if ((mode & NETPLAY_MODE_YOU) && (mode & NETPLAY_MODE_PLAYING))
      return netplay_mode_now_playing(c, frame, client, devices, (mode & NETPLAY_MODE_SLAVE) != 0);
   if (mode & NETPLAY_MODE_YOU)
   {
      // Leaving play starts on this side: self_mode must already be spectating when the server's
      // answer comes, and the answer then clears this client from the player sets.
      if (s->self_mode != NETPLAY_CONNECTION_SPECTATING)
         return netplay_refuse(c, "Received mode change to spectator unprompted.\n");
      netplay_client_leaves(s, client);
      netplay_show_mode_change(NULL, NETPLAY_CONNECTION_SPECTATING, 0);
   }
   else if (mode & NETPLAY_MODE_PLAYING)
   {
      // The new player's read position is copied from the server's, so the change has to name
      // exactly that frame.
      if (frame != s->server.frame)
         return netplay_refuse(c, "Received mode change out of order.\n");
      netplay_client_joins(s, client, devices);
      netplay_show_mode_change(nick, NETPLAY_CONNECTION_PLAYING, devices);
   }
   else
   {
      netplay_client_leaves(s, client);
      netplay_show_mode_change(nick, NETPLAY_CONNECTION_SPECTATING, 0);
   }
   return NETPLAY_CMD_HANDLED;
}

// Only shows the reason to the user. No session state changes, so this client goes on in the mode
// it had.
static enum netplay_cmd_result netplay_cmd_mode_refused(struct netplay_cmd_context *c)
{
   if (c->session->is_server)
      return netplay_refuse(c, "NETPLAY_CMD_MODE_REFUSED from client.\n");
   if (c->size != sizeof(uint32_t))
      return netplay_refuse(c, "Received invalid payload size for NETPLAY_CMD_MODE_REFUSED.\n");
   uint32_t reason;
   enum netplay_cmd_result result =
      netplay_read(c, &reason, sizeof(reason), "Failed to receive NETPLAY_CMD_MODE_REFUSED payload.\n");
   if (result != NETPLAY_CMD_HANDLED)
      return result;
   netplay_show_info(msg_text_get(netplay_refusal_message(netplay_be32(reason))));
   return NETPLAY_CMD_HANDLED;
}

static enum netplay_cmd_result netplay_cmd_crc(struct netplay_cmd_context *c)
{
   struct netplay_session *s = c->session;
   if (c->size != 2 * sizeof(uint32_t))
      return netplay_refuse(c, "NETPLAY_CMD_CRC received unexpected payload size.\n");
   uint32_t payload[2];
   enum netplay_cmd_result result =
      netplay_read(c, payload, sizeof(payload), "NETPLAY_CMD_CRC failed to receive payload.\n");
   if (result != NETPLAY_CMD_HANDLED)
      return result;
   uint32_t frame = netplay_be32(payload[0]);
   uint32_t crc = netplay_be32(payload[1]);
   // Searches backwards from the run position, once round the ring at most. A CRC for a frame no
   // longer, or not yet, in the ring is consumed without effect.
   uint32_t slot = s->run.slot;
   for (uint32_t steps = 0; steps < s->frame_count; steps++, slot = netplay_prev_slot(s, slot))
   {
      struct netplay_delta_frame *frame_slot = &s->frames[slot];
      if (!frame_slot->used || frame_slot->frame != frame)
         continue;
      // Compared once the frame is confirmed, by the same rules however
      // late the CRC came: a core whose first check fails has CRCs that
      // mean nothing, and a negative interval only logs.
      frame_slot->crc = crc;
      // With the confirmed position at 60, a client checks a CRC for frame 58 at once, while one
      // for 62 waits in its slot. The server only stores it here.
      if (frame <= s->other.frame && !s->is_server)
         netplay_frame_crc_check(s, frame_slot);
      break;
   }
   return NETPLAY_CMD_HANDLED;
}

// Takes a state or a reset for the frame the sender has reached. The state is unpacked into that
// frame's slot and flags are set; the core itself is not touched here. The positions are then
// moved so that no one waits for frames before it.
static enum netplay_cmd_result netplay_cmd_load_savestate(struct netplay_cmd_context *c)
{
   struct netplay_session *s = c->session;
   struct netplay_connection *connection = c->connection;
   bool reset = c->cmd == NETPLAY_CMD_RESET;
   // The size check below relies on state_size and zbuffer, so the wait for the buffers comes
   // first. It runs in replay mode from the run position; a replay already under way keeps its own
   // position and flag.
   if (s->quirks & NETPLAY_QUIRK_INITIALIZATION)
   {
      bool in_replay = s->is_replay;
      if (!in_replay)
      {
         s->is_replay = true;
         s->replay = s->run;
      }
      netplay_state_buffers_wait_init(s);
      if (!in_replay)
         s->is_replay = false;
   }
   if (!netplay_mode_is_playing(connection->mode))
      return netplay_refuse(c, "Netplay state load from a spectator.\n");
   // Holds for a reset as well as for a state: the server accepts either from a client only while
   // that client is its sole connection.
   if (s->is_server && s->connection_count > 1)
      return netplay_refuse(c, "Netplay state load from a client with other clients connected disallowed.\n");
   // A reset carries the frame alone, 4 bytes. A state carries the frame, the unpacked size and
   // the data, hence the 8. With a state_size of 1000 an uncompressed message is exactly 1008
   // bytes; a compressed one may vary, but its data must fit zbuffer.
   bool have_buffers = s->state_size && s->zbuffer && !(s->quirks & NETPLAY_QUIRK_NO_SAVESTATES);
   // The pipe form carries the state as it is.
   bool size_fits = reset ? c->size == sizeof(uint32_t)
                          : have_buffers && c->size >= 2 * sizeof(uint32_t) && c->size <= s->zbuffer_size + 8 &&
                               (connection->compression || c->size == s->state_size + 8);
   if (!size_fits)
      return netplay_refuse(c, "CMD_LOAD_SAVESTATE received an unexpected payload size.\n");
   uint32_t frame;
   enum netplay_cmd_result result =
      netplay_read(c, &frame, sizeof(frame), "CMD_LOAD_SAVESTATE failed to receive savestate frame.\n");
   if (result != NETPLAY_CMD_HANDLED)
      return result;
   frame = netplay_be32(frame);
   // The position at which the sender's next message belongs: its own read position on the server,
   // the server's position on a client.
   struct netplay_position at = s->is_server ? s->read[netplay_connection_client(s, connection)] : s->server;
   if (frame != at.frame)
      return netplay_refuse(c, "CMD_LOAD_SAVESTATE loading a state out of order!\n");
   struct netplay_delta_frame *slot = &s->frames[at.slot];
   if (!netplay_frame_slot_prepare(s, slot, frame))
      return NETPLAY_CMD_INCOMPLETE;
   if (reset)
      s->force_reset = true;
   else
   {
      uint32_t size;
      result = netplay_read(c, &size, sizeof(size), "CMD_LOAD_SAVESTATE failed to receive inflated size.\n");
      if (result != NETPLAY_CMD_HANDLED)
         return result;
      // The slot's state buffer is filled to state_size, so a state of another size is turned away
      // before its data is read.
      if (netplay_be32(size) != s->state_size)
         return netplay_refuse(c, "CMD_LOAD_SAVESTATE received an unexpected save state size.\n");
      uint32_t compressed = c->size - 8;
      // Does not underflow, as a size of at least 8 was checked above, nor overrun zbuffer. The
      // read succeeds only once all the data is there, and nothing is committed meanwhile, so the
      // receive ring must be able to hold the whole message.
      result = netplay_read(c, s->zbuffer, compressed, "CMD_LOAD_SAVESTATE failed to receive savestate.\n");
      if (result != NETPLAY_CMD_HANDLED)
         return result;
      struct netplay_codec_pair *pair = connection->compression ? &s->zlib_codecs : &s->pipe_codecs;
      const struct trans_stream_backend *backend = pair->decompression_backend;
      if (!backend || !pair->decompression_stream)
         return netplay_refuse(c, "CMD_LOAD_SAVESTATE has no decompressor.\n");
      backend->set_in(pair->decompression_stream, s->zbuffer, compressed);
      backend->set_out(pair->decompression_stream, (uint8_t *)slot->state, s->state_size);
      uint32_t taken = 0, written = 0;
      enum trans_stream_error error = TRANS_STREAM_ERROR_OTHER;
      // Success needs three things: the call succeeds, it reports no error, and it has written
      // exactly state_size bytes. A stream that ends early would otherwise leave old bytes at the
      // end of the slot's state.
      bool whole = backend->trans(pair->decompression_stream, true, &taken, &written, &error) &&
                   error == TRANS_STREAM_ERROR_NONE && written == s->state_size;
      if (!whole)
      {
         // A broken stream leaves the decompressor mid-stream: the next
         // state starts a new one.
         backend->stream_free(pair->decompression_stream);
         // If no new stream can be made the pointer is null, and the check for a decompressor
         // above refuses the next state.
         pair->decompression_stream = backend->stream_new();
         return netplay_refuse(c, "CMD_LOAD_SAVESTATE received a save state that does not decompress whole.\n");
      }
      s->force_rewind = true;
   }
   if (s->run.frame < frame || reset)
   {
      // For a state at frame 200 the run position becomes 199, so that one step forward lands on
      // 200. self follows only if it was behind; a client already at 205 keeps its place. A reset
      // moves the run position back even when it was ahead.
      s->run.slot = netplay_prev_slot(s, at.slot);
      s->run.frame = frame - 1;
      if (s->self.frame < frame)
         s->self = s->run;
   }
   // Input from before the state is no longer needed, so players still behind it jump to its
   // frame. Those already at or past it keep their position, and with it the input they have
   // delivered.
   for (uint32_t client = 0; client < NETPLAY_MAX_CLIENTS; client++)
      if ((s->connected_players & (1u << client)) && s->read[client].frame < frame)
         s->read[client] = at;
   s->state_request_outstanding = false;
   // The state settles everything before it, so its frame becomes the confirmed position that
   // later CRCs are compared with.
   s->other = at;
   return NETPLAY_CMD_HANDLED;
}

// Marks the peer as paused and tells the user. The server also passes the pause on to the other
// connected peers, which is why the message carries a nick: on a client the one who paused may be
// another player.
static enum netplay_cmd_result netplay_cmd_pause(struct netplay_cmd_context *c)
{
   struct netplay_session *s = c->session;
   struct netplay_connection *connection = c->connection;
   if (c->size != NETPLAY_NICK_LEN)
      return netplay_refuse(c, "NETPLAY_CMD_PAUSE received invalid payload size.\n");
   char nick[NETPLAY_NICK_LEN];
   enum netplay_cmd_result result = netplay_read(c, nick, sizeof(nick), "Failed to receive paused nickname.\n");
   if (result != NETPLAY_CMD_HANDLED)
      return result;
   nick[sizeof(nick) - 1] = '\0';
   // The payload has been read by now, so a spectator's pause can be ignored without disturbing
   // the next message.
   if (!netplay_mode_is_playing(connection->mode))
      return NETPLAY_CMD_HANDLED;
   connection->paused = true;
   s->remote_paused = true;
   char text[NETPLAY_MESSAGE_LEN];
   if (s->is_server)
   {
      // The server shows and relays the nick it holds for the connection, not the one in the
      // payload.
      snprintf(text, sizeof(text), msg_text_get(MSG_NETPLAY_PEER_PAUSED), connection->nick);
      // The whole fixed-size field is sent, so the bytes behind the nick are zeroed first.
      char relayed[NETPLAY_NICK_LEN] = {};
      strlcpy(relayed, connection->nick, sizeof(relayed));
      for (uint32_t i = 0; i < s->connection_count; i++)
      {
         struct netplay_connection *other = &s->connections[i];
         // Skips the sender and peers still in the handshake, which could not parse a command yet.
         // A peer that cannot be reached is hung up alone; the pause still holds for the others.
         if (other == connection || !other->active || !netplay_mode_is_connected(other->mode))
            continue;
         // Paused instances do not poll: the message leaves now.
         if (!netplay_send_cmd(other, NETPLAY_CMD_PAUSE, relayed, sizeof(relayed)) ||
             !netplay_buffer_flush(&other->send_ring, other->socket, true))
            netplay_hangup(s, other);
      }
   }
   else
      snprintf(text, sizeof(text), msg_text_get(MSG_NETPLAY_PEER_PAUSED), nick);
   netplay_show_info(text);
   return NETPLAY_CMD_HANDLED;
}

// Makes this client wait for the server. The requested number is capped at NETPLAY_MAX_STALL, so
// the server cannot hold it for an arbitrary time with one message.
static enum netplay_cmd_result netplay_cmd_stall(struct netplay_cmd_context *c)
{
   struct netplay_session *s = c->session;
   if (c->size != sizeof(uint32_t))
      return netplay_refuse(c, "NETPLAY_CMD_STALL with incorrect payload size.\n");
   uint32_t frames;
   enum netplay_cmd_result result =
      netplay_read(c, &frames, sizeof(frames), "Failed to receive NETPLAY_CMD_STALL payload.\n");
   if (result != NETPLAY_CMD_HANDLED)
      return result;
   frames = netplay_be32(frames);
   if (frames > NETPLAY_MAX_STALL)
      frames = NETPLAY_MAX_STALL;
   if (s->is_server)
      return netplay_refuse(c, "Netplay client requested a stall?\n");
   // A stall already running, whatever its cause, is left as it is; the request is consumed and
   // not kept for later.
   if (s->stall == NETPLAY_STALL_NONE)
   {
      s->stall = c->connection->stall = NETPLAY_STALL_SERVER_REQUESTED;
      s->stall_time = 0;
      c->connection->stall_frame = frames;
   }
   return NETPLAY_CMD_HANDLED;
}

static enum netplay_cmd_result netplay_cmd_handle(struct netplay_cmd_context *c)
{
   enum netplay_cmd_result result = NETPLAY_CMD_HANDLED;
   switch (c->cmd)
   {
      case NETPLAY_CMD_ACK:
         // A mismatch replaces the HANDLED set above with the refusal; a match leaves it. The
         // other commands without payload work the same way.
         netplay_size_is(c, 0, &result, "NETPLAY_CMD_ACK");
         return result;
      case NETPLAY_CMD_NAK:
         // A NAK is not answered with another NAK.
         return NETPLAY_CMD_DROPPED;
      case NETPLAY_CMD_DISCONNECT:
         // Hangs up here and still counts as handled, unlike DROPPED, which leaves the hang-up to
         // the caller of netplay_get_cmd. The payload size does not matter, as nothing more is
         // parsed from this connection.
         netplay_hangup(c->session, c->connection);
         return NETPLAY_CMD_HANDLED;
      case NETPLAY_CMD_INPUT:
         return netplay_cmd_input(c);
      case NETPLAY_CMD_NOINPUT:
         return netplay_cmd_noinput(c);
      case NETPLAY_CMD_SPECTATE:
         return netplay_cmd_spectate(c);
      case NETPLAY_CMD_PLAY:
         return netplay_cmd_play(c);
      case NETPLAY_CMD_MODE:
         return netplay_cmd_mode(c);
      case NETPLAY_CMD_MODE_REFUSED:
         return netplay_cmd_mode_refused(c);
      case NETPLAY_CMD_CRC:
         return netplay_cmd_crc(c);
      case NETPLAY_CMD_REQUEST_SAVESTATE:
         // Only raises the flag; no state is sent from within the handler.
         if (netplay_size_is(c, 0, &result, "NETPLAY_CMD_REQUEST_SAVESTATE"))
            c->session->force_send_state = true;
         return result;
      case NETPLAY_CMD_LOAD_SAVESTATE:
      // Shares the handler with a state load, which tells the two apart by the command number.
      case NETPLAY_CMD_RESET:
         return netplay_cmd_load_savestate(c);
      case NETPLAY_CMD_PAUSE:
         return netplay_cmd_pause(c);
      case NETPLAY_CMD_RESUME:
         if (netplay_size_is(c, 0, &result, "NETPLAY_CMD_RESUME"))
            netplay_peer_resumed(c->session, c->connection);
         return result;
      case NETPLAY_CMD_STALL:
         return netplay_cmd_stall(c);
      default:
         log_error("%s.\n", msg_text_get(MSG_NETPLAY_UNKNOWN_COMMAND));
         // Without knowing the command there is no way to check its payload, so the connection
         // ends instead of skipping the message.
         return netplay_refuse(c, NULL);
   }
}

// The handshake step of the connection's mode; once it leaves the
// connection connected, the peer gets the current frame's input at once.
static bool netplay_handshake_step(struct netplay_session *session, struct netplay_connection *connection,
                                   bool *had_input)
{
   bool ok;
   switch (connection->mode)
   {
      case NETPLAY_CONNECTION_AWAITING_HEADER:
         ok = netplay_handshake_header(session, connection, had_input);
         break;
      case NETPLAY_CONNECTION_AWAITING_NICK:
         ok = netplay_handshake_nick(session, connection, had_input);
         break;
      case NETPLAY_CONNECTION_AWAITING_PASSWORD:
         ok = netplay_handshake_password(session, connection, had_input);
         break;
      case NETPLAY_CONNECTION_AWAITING_INFO:
         ok = netplay_handshake_info(session, connection, had_input);
         break;
      case NETPLAY_CONNECTION_AWAITING_SYNC:
         ok = netplay_handshake_sync(session, connection, had_input);
         break;
      default:
         return false;
   }
   if (!ok)
      return false;
   // The step may have hung the connection up or moved it to another mode, so both are read afresh
   // here.
   if (connection->active && netplay_mode_is_connected(connection->mode))
      return netplay_send_frame_input(session, connection);
   return true;
}

bool netplay_get_cmd(struct netplay_session *session, struct netplay_connection *connection, bool *had_input)
{
   if (!connection->active)
      return false;
   if (!netplay_mode_is_connected(connection->mode))
      return netplay_handshake_step(session, connection, had_input);
   struct netplay_socket_buffer *ring = &connection->receive_ring;
   // The command, then the payload size, each a 32-bit word in network byte order.
   uint32_t head[2];
   int got = netplay_buffer_read(ring, connection->socket, head, sizeof(head));
   if (got < 0)
      return false;
   // Part of a head, or nothing, has come. The bytes stay in the ring, and the call succeeds with
   // had_input untouched.
   if (got == 0)
   {
      netplay_buffer_rewind(ring);
      return true;
   }
   // A whole head counts as a sign of life even if its payload is still on the way, so a large
   // state that takes many polls to arrive does not add up to a timeout.
   session->timeout_count = 0;
   struct netplay_cmd_context context = {session, connection, netplay_be32(head[0]), netplay_be32(head[1])};
   switch (netplay_cmd_handle(&context))
   {
      case NETPLAY_CMD_DROPPED:
         return false;
      case NETPLAY_CMD_INCOMPLETE:
         // Back to the head, not just to the payload: the next call reads command and size again
         // and repeats the handler's checks against the session as it is then.
         netplay_buffer_rewind(ring);
         return true;
      default:
         break;
   }
   // A DISCONNECT has hung the connection up already.
   if (connection->active)
      netplay_buffer_commit(ring);
   session->timeout_count = 0;
   *had_input = true;
   return true;
}
