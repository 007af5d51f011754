/*
 * Closes connections, queues commands and input for peers, and decides who plays on which devices.
 * Outgoing messages are 32-bit words in network order, appended to a connection's send ring behind
 * a command and size header. The session keeps device ownership from both sides, client_devices by
 * client and device_clients by device, and joining or leaving has to change both. A client's
 * leaving takes two steps on the server: hangup or a spectate request stores a delay frame, and
 * netplay_announce_delayed_leaves must run later, as the own frame advances, to tell the others.
 * The server's own requests take the clients' path as client 0 without a connection.
 */
#include "network/netplay/netplay_peers.h"

#include <stdio.h>
#include <string.h>

#include "config/configuration.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/log/log.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"
#include "network/netplay/netplay_buffer.h"
#include "network/netplay/netplay_platform.h"
#include "network/netplay/netplay_protocol.h"
#include "run/run_state.h"
#include "run/runloop_msg.h"

enum
{
   NETPLAY_MESSAGE_LEN = 512
};

void netplay_show_error(const char *text)
{
   log_error("%s\n", text);
   runloop_msg_queue_push(text, 1, 180, false);
}

void netplay_show_info(const char *text)
{
   log_info("[netplay] %s\n", text);
   runloop_msg_queue_push(text, 1, 180, false);
}

// client's bit out of every player set.
static void netplay_remove_player(struct netplay_session *session, uint32_t client)
{
   // Both views of ownership are cleared together. A bit left in device_clients would make
   // netplay_choose_devices treat the device as taken by a client that no longer plays.
   uint32_t bit = 1u << client;
   session->connected_players &= ~bit;
   session->connected_slaves &= ~bit;
   session->client_devices[client] = 0;
   for (unsigned device = 0; device < NETPLAY_MAX_DEVICES; device++)
      session->device_clients[device] &= ~bit;
}

void netplay_hangup(struct netplay_session *session, struct netplay_connection *connection)
{
   // A second hangup of the same connection does nothing, so a caller may drop a connection that a
   // failed send has already closed. It also keeps the rings from being freed twice.
   if (!connection || !connection->active)
      return;
   char text[NETPLAY_MESSAGE_LEN];
   if (!session->is_server)
   {
      strlcpy(text, msg_text_get(MSG_NETPLAY_CLIENT_HANGUP), sizeof(text));
      session->is_connected = false;
   }
   else if (*connection->nick)
      snprintf(text, sizeof(text), msg_text_get(MSG_NETPLAY_SERVER_NAMED_HANGUP), connection->nick);
   else
      strlcpy(text, msg_text_get(MSG_NETPLAY_SERVER_HANGUP), sizeof(text));
   netplay_show_info(text);

   // A refusal's NAK goes out when the socket takes it now.
   netplay_buffer_flush(&connection->send_ring, connection->socket, false);
   // The order matters: the flush above still needs the open socket and the send ring. Clearing
   // active here also makes the broadcast at the end of this function skip the connection, whose
   // rings are gone by then.
   netplay_platform()->close(connection->socket);
   connection->socket = -1;
   connection->active = false;
   netplay_buffer_free(&connection->send_ring);
   netplay_buffer_free(&connection->receive_ring);

   if (session->is_server)
   {
      // Only a playing client leaves a trace behind. The delayed mode keeps the slot marked and
      // the nick in use until the leave is announced, while the player sets drop the client at
      // once, so its read position must be saved as the delay frame for that later message.
      if (netplay_mode_is_playing(connection->mode))
      {
         uint32_t client = netplay_connection_client(session, connection);
         connection->mode = NETPLAY_CONNECTION_DELAYED_DISCONNECT;
         connection->delay_frame = session->read[client].frame;
         netplay_remove_player(session, client);
      }
   }
   else
   {
      // With its server gone, a client keeps at most its own bit. With self_client 2 the mask is
      // 0x4, so players 0x7 become 0x4, and each device's client set is cut down the same way.
      uint32_t own = 1u << session->self_client;
      session->self_mode = NETPLAY_CONNECTION_NONE;
      session->connected_players &= own;
      for (uint32_t client = 0; client < NETPLAY_MAX_CLIENTS; client++)
         if (client != session->self_client)
            session->client_devices[client] = 0;
      for (unsigned device = 0; device < NETPLAY_MAX_DEVICES; device++)
         session->device_clients[device] &= own;
      // A stall left over from the lost connection would have no peer whose progress could end it.
      session->stall = NETPLAY_STALL_NONE;
   }
   // A peer that vanishes while paused can no longer send its resume, so it is handled here as if
   // it had; otherwise remote_paused would stay set.
   if (connection->paused)
      netplay_peer_resumed(session, connection);
}

void netplay_peer_resumed(struct netplay_session *session, struct netplay_connection *connection)
{
   // The flag is cleared before the scan, so remote_paused ends up true only if some other active
   // connection is still paused. RESUME is broadcast only when this side is not paused either, and
   // not to the peer whose own pause has ended.
   connection->paused = false;
   session->remote_paused = false;
   for (uint32_t i = 0; i < session->connection_count; i++)
      if (session->connections[i].active && session->connections[i].paused)
         session->remote_paused = true;
   if (!session->remote_paused && !session->local_paused)
      netplay_broadcast_cmd(session, connection, NETPLAY_CMD_RESUME, NULL, 0);
}

bool netplay_send_cmd(struct netplay_connection *connection, uint32_t cmd, const void *payload, uint32_t size)
{
   // Eight bytes precede each payload: the command, then the payload's size in bytes without this
   // header. A command sent with size 0 consists of the header alone, and its payload pointer is
   // not used.
   uint32_t head[2] = {netplay_be32(cmd), netplay_be32(size)};
   if (!netplay_buffer_send(&connection->send_ring, connection->socket, head, sizeof(head)))
      return false;
   return size == 0 || netplay_buffer_send(&connection->send_ring, connection->socket, payload, size);
}

// Builds the whole message in one array, so that the same words can go to one peer or to many.
// Word 0 is the command, word 1 the size, word 2 the frame, word 3 the client, and the input words
// follow device by device in ascending order.
bool netplay_send_input_message(struct netplay_session *session, uint32_t slot, struct netplay_connection *only_to,
                                struct netplay_connection *all_but, uint32_t client, bool slave)
{
   struct netplay_delta_frame *frame = &session->frames[slot];
   uint32_t words[4 + NETPLAY_INPUT_MAX_WORDS];
   uint32_t count = 4;
   uint32_t devices = session->client_devices[client];
   for (unsigned device = 0; device < NETPLAY_MAX_DEVICES; device++)
   {
      if (!(devices & (1u << device)))
         continue;
      uint32_t size = netplay_device_input_words(session->config_devices[device]);
      // For a slave only the lookup uses the shared slave number; word 3 still carries the real
      // client number.
      struct netplay_input_entry *entry = netplay_input_entry_get(
         &frame->real[device], slave ? (uint32_t)NETPLAY_SLAVE_CLIENT : client, size, false, true);
      // A device whose words would not fit is left out.
      if (!entry || count + entry->size > 4 + NETPLAY_INPUT_MAX_WORDS)
         continue;
      for (uint32_t w = 0; w < entry->size; w++)
         words[count++] = netplay_be32(entry->words[w]);
   }
   words[0] = netplay_be32(NETPLAY_CMD_INPUT);
   // The size leaves out the two header words. One device with 3 input words gives count 7, so the
   // size field is 20 and 28 bytes are sent.
   words[1] = netplay_be32((count - 2) * 4);
   words[2] = netplay_be32(frame->frame);
   words[3] = netplay_be32(client);
   if (only_to)
   {
      // A single target is used as given: the connected-mode and own-input filters below apply
      // only to the broadcast.
      if (netplay_buffer_send(&only_to->send_ring, only_to->socket, words, count * 4))
         return true;
      netplay_hangup(session, only_to);
      return false;
   }
   // A playing client already has its own input, so the server does not echo it. On a client own
   // is NULL, which matches no element of the connection array.
   struct netplay_connection *own = session->is_server ? netplay_client_connection(session, client) : NULL;
   for (uint32_t i = 0; i < session->connection_count; i++)
   {
      struct netplay_connection *connection = &session->connections[i];
      if (!connection->active || !netplay_mode_is_connected(connection->mode) || connection == all_but ||
          (connection == own && netplay_mode_is_playing(connection->mode)))
         continue;
      // Hanging up inside the loop does not disturb it, because the entry stays in the array and
      // is only marked inactive.
      if (!netplay_buffer_send(&connection->send_ring, connection->socket, words, count * 4))
         netplay_hangup(session, connection);
   }
   return true;
}

bool netplay_send_frame_input(struct netplay_session *session, struct netplay_connection *connection)
{
   uint32_t slot = session->self.slot;
   if (session->is_server)
   {
      // Client 0 is the server itself and is handled below, so the loop starts at 1. A client
      // whose real input for this frame has not arrived is passed over here.
      for (uint32_t client = 1; client < NETPLAY_MAX_CLIENTS; client++)
         if ((session->connected_players & (1u << client)) && session->frames[slot].have_real[client] &&
             !netplay_send_input_message(session, slot, connection, NULL, client, false))
            return false;
      // A server that does not play has no input message to send, so it names the frame in a
      // NOINPUT command instead.
      if (!netplay_mode_is_playing(session->self_mode))
      {
         uint32_t frame = netplay_be32(session->self.frame);
         if (!netplay_send_cmd(connection, NETPLAY_CMD_NOINPUT, &frame, sizeof(frame)))
            return false;
      }
   }
   // Applies to server and client alike. When this fails the connection has already been hung up,
   // whereas a failed NOINPUT or flush only returns false and leaves the hangup to the caller.
   if (netplay_mode_is_playing(session->self_mode) &&
       !netplay_send_input_message(session, slot, connection, NULL, session->self_client,
                                   session->self_mode == NETPLAY_CONNECTION_SLAVE))
      return false;
   return netplay_buffer_flush(&connection->send_ring, connection->socket, false);
}

void netplay_broadcast_cmd(struct netplay_session *session, struct netplay_connection *all_but, uint32_t cmd,
                           const void *payload, uint32_t size)
{
   for (uint32_t i = 0; i < session->connection_count; i++)
   {
      struct netplay_connection *connection = &session->connections[i];
      // Peers still in their handshake are skipped; they are not yet in a connected mode.
      if (connection == all_but || !connection->active || !netplay_mode_is_connected(connection->mode))
         continue;
      if (!netplay_send_cmd(connection, cmd, payload, size))
         netplay_hangup(session, connection);
   }
}

bool netplay_send_nak(struct netplay_session *session, struct netplay_connection *connection)
{
   (void)session;
   // The result can be ignored because the connection is dropped either way. The NAK is only
   // queued here; the flush in netplay_hangup gives it its last chance to leave.
   netplay_send_cmd(connection, NETPLAY_CMD_NAK, NULL, 0);
   return false;
}

bool netplay_ask_for_state(struct netplay_session *session)
{
   if (!session->connection_count)
      return false;
   struct netplay_connection *connection = &session->connections[0];
   if (!connection->active || !netplay_mode_is_connected(connection->mode))
      return false;
   // A request already under way counts as success and is not repeated. The flag goes up before
   // the send, so further calls queue nothing while it is set.
   if (session->state_request_outstanding)
      return true;
   session->state_request_outstanding = true;
   return netplay_send_cmd(connection, NETPLAY_CMD_REQUEST_SAVESTATE, NULL, 0);
}

// --- Play and spectate ------------------------------------------------------

static void netplay_mode_payload_fill(const struct netplay_session *session, struct netplay_mode_payload *payload,
                                      uint32_t frame, uint32_t mode, uint32_t devices, const char *nick)
{
   *payload = {};
   payload->frame = netplay_be32(frame);
   payload->mode = netplay_be32(mode);
   payload->devices = netplay_be32(devices);
   // The full share mode table travels with each mode message, not just the entries of the devices
   // that changed hands.
   memcpy(payload->share_modes, session->device_share_modes, sizeof(payload->share_modes));
   // strlcpy stops at the terminator, so it is the zeroing above that gives the rest of the nick
   // field defined bytes before it goes over the network.
   strlcpy(payload->nick, nick, sizeof(payload->nick));
}

// Takes client out of play. A NULL connection means the server itself, which has no delay frame:
// its leave is broadcast at once, while a client's is kept for netplay_announce_delayed_leaves.
static void netplay_spectate_request(struct netplay_session *session, uint32_t client,
                                     struct netplay_connection *connection)
{
   if (connection)
   {
      connection->delay_frame = session->read[client].frame;
      connection->mode = NETPLAY_CONNECTION_SPECTATING;
   }
   else
   {
      session->self_mode = NETPLAY_CONNECTION_SPECTATING;
      session->self_devices = 0;
   }
   netplay_remove_player(session, client);
   struct netplay_mode_payload payload;
   // The others learn of a client's leaving at its delay frame.
   if (connection)
   {
      // The missing playing flag and the empty device set make this a leave. The YOU flag marks it
      // as being about the receiver itself.
      netplay_mode_payload_fill(session, &payload, session->read[client].frame, client | NETPLAY_MODE_YOU, 0,
                                connection->nick);
      if (!netplay_send_cmd(connection, NETPLAY_CMD_MODE, &payload, sizeof(payload)))
         netplay_hangup(session, connection);
   }
   else
   {
      // Mode 0 is client number 0, the server, with no flags set.
      netplay_mode_payload_fill(session, &payload, session->read[client].frame, 0, 0, session->nick);
      netplay_broadcast_cmd(session, NULL, NETPLAY_CMD_MODE, &payload, sizeof(payload));
   }
   netplay_show_mode_change(connection ? connection->nick : NULL, NETPLAY_CONNECTION_SPECTATING, 0);
}

// The devices a play request gets, or 0 with the refusal reason.
static uint32_t netplay_choose_devices(struct netplay_session *session, uint32_t requested, uint8_t share_mode,
                                       uint32_t *reason)
{
   uint32_t devices = 0;
   // A request for particular devices is granted whole or not at all. A device in use passes only
   // if its current share mode and the requested one are both nonzero. Asking for 0x3 while device
   // 0 is held unshared is refused even if device 1 is free.
   if (requested)
   {
      for (unsigned device = 0; device < NETPLAY_MAX_DEVICES; device++)
         if ((requested & (1u << device)) && session->device_clients[device] &&
             (!session->device_share_modes[device] || !share_mode))
            return *reason = NETPLAY_REFUSE_NOT_AVAILABLE, 0;
      // Runs only after the whole set has passed the check above. Devices already held keep the
      // share mode their players agreed on; free ones take the new one.
      for (unsigned device = 0; device < NETPLAY_MAX_DEVICES; device++)
         if ((requested & (1u << device)) && !session->device_clients[device])
            session->device_share_modes[device] = share_mode;
      devices = requested;
   }
   else
   {
      // Without a particular request the lowest free device is taken, and the search ends at the
      // first device whose configured type has a zero low byte. With device 0 held and device 1
      // configured and free, chosen is 1 and the result is 0x2.
      int chosen = -1;
      for (unsigned device = 0; device < NETPLAY_MAX_DEVICES && chosen < 0; device++)
      {
         if (!(session->config_devices[device] & 0xFF))
            break;
         if (!session->device_clients[device])
            chosen = (int)device;
      }
      // Sharing is the second choice, tried only when no free device was found and the requester
      // offered a share mode.
      if (chosen < 0 && share_mode)
         for (unsigned device = 0; device < NETPLAY_MAX_DEVICES && chosen < 0; device++)
            if (session->device_clients[device] && session->device_share_modes[device])
               chosen = (int)device;
      // The comma expression stores the reason and returns 0, which the caller takes as a refusal.
      if (chosen < 0)
         return *reason = NETPLAY_REFUSE_NO_SLOTS, 0;
      session->device_share_modes[chosen] = share_mode;
      devices = 1u << chosen;
   }
   // One input message carries at most 11 words: a larger set could never
   // be received whole.
   if (netplay_input_word_count(session, devices) > NETPLAY_INPUT_MAX_WORDS)
      return *reason = NETPLAY_REFUSE_NOT_AVAILABLE, 0;
   return devices;
}

// Grants or refuses a play request. The player sets and the modes change only after devices have
// been chosen, and the announcements go out last, so that they describe the state already in
// force.
static void netplay_play_request(struct netplay_session *session, uint32_t client,
                                 struct netplay_connection *connection, uint32_t word)
{
   const struct settings *settings = config_get_ptr();
   bool slave = false;
   // Slave mode concerns clients only: it is forced by the require setting, or granted when the
   // client asks and the allow setting permits it. The server itself never becomes a slave here.
   if (connection && settings)
      slave = settings->bools.netplay_require_slaves ||
              ((word & NETPLAY_PLAY_SLAVE) && settings->bools.netplay_allow_slaves);
   uint8_t share_mode = netplay_share_mode_complete((uint8_t)(word >> NETPLAY_PLAY_SHARE_SHIFT));
   // A client's input is expected from the position after the server's current one, since the
   // current frame is already under way; the server's own starts at the current position. That
   // frame is also the one announced.
   if (connection)
   {
      session->read[client] = session->self;
      netplay_position_next(session, &session->read[client]);
   }
   else
      session->read[client] = session->self;
   uint32_t frame = session->read[client].frame;

   uint32_t reason = 0;
   uint32_t devices = netplay_choose_devices(session, word & NETPLAY_PLAY_DEVICES, share_mode, &reason);
   if (!devices)
   {
      // Only a client is sent the reason. A refused request of the server itself ends here without
      // a message.
      if (connection)
      {
         uint32_t payload = netplay_be32(reason);
         if (!netplay_send_cmd(connection, NETPLAY_CMD_MODE_REFUSED, &payload, sizeof(payload)))
            netplay_hangup(session, connection);
      }
      return;
   }

   uint32_t bit = 1u << client;
   if (connection)
      connection->mode = slave ? NETPLAY_CONNECTION_SLAVE : NETPLAY_CONNECTION_PLAYING;
   else
   {
      session->self_mode = NETPLAY_CONNECTION_PLAYING;
      session->self_devices = devices;
   }
   session->connected_players |= bit;
   if (slave)
      session->connected_slaves |= bit;
   session->client_devices[client] = devices;
   for (unsigned device = 0; device < NETPLAY_MAX_DEVICES; device++)
      if (devices & (1u << device))
         session->device_clients[device] |= bit;

   // The client number shares this word with the flags. The others receive it as it is; the
   // joining client gets the same payload again with YOU added, which is why the broadcast leaves
   // it out.
   uint32_t mode = client | NETPLAY_MODE_PLAYING | (slave ? (uint32_t)NETPLAY_MODE_SLAVE : 0u);
   const char *nick = connection ? connection->nick : session->nick;
   struct netplay_mode_payload payload;
   netplay_mode_payload_fill(session, &payload, frame, mode, devices, nick);
   netplay_broadcast_cmd(session, connection, NETPLAY_CMD_MODE, &payload, sizeof(payload));
   if (connection)
   {
      payload.mode = netplay_be32(mode | NETPLAY_MODE_YOU);
      if (!netplay_send_cmd(connection, NETPLAY_CMD_MODE, &payload, sizeof(payload)))
         netplay_hangup(session, connection);
   }
   netplay_show_mode_change(connection ? connection->nick : NULL, NETPLAY_CONNECTION_PLAYING, devices);
}

void netplay_server_mode_request(struct netplay_session *session, uint32_t client,
                                 struct netplay_connection *connection, uint32_t cmd, uint32_t size,
                                 const void *payload)
{
   // The number is used as an array index and as a shift count, so it has to be checked before
   // either handler runs.
   if (client >= NETPLAY_MAX_CLIENTS)
      return;
   if (cmd == NETPLAY_CMD_SPECTATE)
      netplay_spectate_request(session, client, connection);
   else if (cmd == NETPLAY_CMD_PLAY && size == sizeof(uint32_t) && payload)
   {
      uint32_t word;
      // Copied bytewise because the payload pointer need not be aligned for a 32-bit read. A play
      // command of another size, or without a payload, is ignored.
      memcpy(&word, payload, sizeof(word));
      netplay_play_request(session, client, connection, netplay_be32(word));
   }
}

void netplay_show_mode_change(const char *nick, enum netplay_connection_mode mode, uint32_t devices)
{
   char text[NETPLAY_MESSAGE_LEN];
   char list[NETPLAY_MESSAGE_LEN] = "";
   unsigned count = 0, first = 0;
   for (unsigned device = 0; device < NETPLAY_MAX_DEVICES; device++)
   {
      // Users see devices counted from 1. For devices 0x5 the list becomes "1, 3" and count 2; for
      // 0x4 alone count is 1 and first is 3, which selects the shorter player text.
      if (!(devices & (1u << device)))
         continue;
      char number[8];
      snprintf(number, sizeof(number), count ? ", %u" : "%u", device + 1);
      strlcat(list, number, sizeof(list));
      if (!count++)
         first = device + 1;
   }
   // The message texts take an int length ahead of each string, in the manner of printf's %.*s. A
   // changed text must keep the arguments in this order and of these types.
   int nick_len = NETPLAY_NICK_LEN;
   int list_len = (int)strlen(list);
   if (mode == NETPLAY_CONNECTION_SPECTATING)
   {
      if (nick)
         snprintf(text, sizeof(text), msg_text_get(MSG_NETPLAY_PLAYER_S_LEFT), nick_len, nick);
      else
         strlcpy(text, msg_text_get(MSG_NETPLAY_YOU_HAVE_LEFT_THE_GAME), sizeof(text));
   }
   else if (count == 1)
   {
      if (nick)
         snprintf(text, sizeof(text), msg_text_get(MSG_NETPLAY_S_HAS_JOINED_AS_PLAYER_N), nick_len, nick, first);
      else
         snprintf(text, sizeof(text), msg_text_get(MSG_NETPLAY_YOU_HAVE_JOINED_AS_PLAYER_N), first);
   }
   else if (nick)
      snprintf(text, sizeof(text), msg_text_get(MSG_NETPLAY_S_HAS_JOINED_WITH_INPUT_DEVICES_S), nick_len, nick,
               list_len, list);
   else
      snprintf(text, sizeof(text), msg_text_get(MSG_NETPLAY_YOU_HAVE_JOINED_WITH_INPUT_DEVICES_S), list_len, list);
   if (*text)
      netplay_show_info(text);
}

void netplay_announce_delayed_leaves(struct netplay_session *session)
{
   for (uint32_t i = 0; i < session->connection_count; i++)
   {
      struct netplay_connection *connection = &session->connections[i];
      // Two kinds of leave end up here: a closed connection in delayed disconnect, and an active
      // one that turned spectator. A delay frame of 0 means nothing is pending. With delay frame
      // 120 the entry waits at own frame 119 and is announced at 120.
      bool gone = connection->mode == NETPLAY_CONNECTION_DELAYED_DISCONNECT;
      if ((!connection->active && !gone) || !connection->delay_frame || connection->delay_frame > session->self.frame)
         continue;
      struct netplay_mode_payload payload;
      netplay_mode_payload_fill(session, &payload, connection->delay_frame,
                                netplay_connection_client(session, connection), 0, connection->nick);
      // The leaver is left out: a spectator had its answer when it asked, and a closed connection
      // can receive nothing.
      netplay_broadcast_cmd(session, connection, NETPLAY_CMD_MODE, &payload, sizeof(payload));
      if (gone)
         connection->mode = NETPLAY_CONNECTION_NONE;
      // Makes sure that a leave is announced once.
      connection->delay_frame = 0;
   }
}

// Packs the request into one word, with device bits, share mode and slave flag, and hands it
// either to the server's own decision or to the server connection. Spectating has size 0, so its
// word is not sent.
bool netplay_request_mode(struct netplay_session *session, enum netplay_connection_mode mode)
{
   uint32_t cmd;
   uint32_t word = 0;
   uint32_t size = 0;
   if (mode == NETPLAY_CONNECTION_SPECTATING)
      cmd = NETPLAY_CMD_SPECTATE;
   else if (mode == NETPLAY_CONNECTION_SLAVE || mode == NETPLAY_CONNECTION_PLAYING)
   {
      const struct settings *settings = config_get_ptr();
      cmd = NETPLAY_CMD_PLAY;
      size = sizeof(word);
      if (mode == NETPLAY_CONNECTION_SLAVE)
         word |= NETPLAY_PLAY_SLAVE;
      if (settings)
      {
         word |= (uint32_t)netplay_share_mode_request(settings->uints.netplay_share_digital,
                                                      settings->uints.netplay_share_analog)
                 << NETPLAY_PLAY_SHARE_SHIFT;
         // Gathers the separate per-device settings so that they can be indexed. Devices 1 and 3
         // switched on give 0x5; none gives 0, which leaves the choice to the server.
         const bool *request[NETPLAY_MAX_DEVICES] = {
            &settings->bools.netplay_request_device_p1,  &settings->bools.netplay_request_device_p2,
            &settings->bools.netplay_request_device_p3,  &settings->bools.netplay_request_device_p4,
            &settings->bools.netplay_request_device_p5,  &settings->bools.netplay_request_device_p6,
            &settings->bools.netplay_request_device_p7,  &settings->bools.netplay_request_device_p8,
            &settings->bools.netplay_request_device_p9,  &settings->bools.netplay_request_device_p10,
            &settings->bools.netplay_request_device_p11, &settings->bools.netplay_request_device_p12,
            &settings->bools.netplay_request_device_p13, &settings->bools.netplay_request_device_p14,
            &settings->bools.netplay_request_device_p15, &settings->bools.netplay_request_device_p16};
         for (unsigned device = 0; device < NETPLAY_MAX_DEVICES; device++)
            if (*request[device])
               word |= 1u << device;
      }
   }
   else
      return false;
   uint32_t payload = netplay_be32(word);
   if (session->is_server)
   {
      // The word is passed in network order because the handler decodes it like one from a peer.
      // True means that the request was decided, not that it was granted.
      netplay_server_mode_request(session, 0, NULL, cmd, size, &payload);
      return true;
   }
   return session->connection_count && session->connections[0].active &&
          netplay_send_cmd(&session->connections[0], cmd, &payload, size);
}
