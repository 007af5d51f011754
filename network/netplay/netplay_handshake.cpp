/*
 * Opens and frees a netplay session and takes each new connection through the handshake: header,
 * nick, password if one is set, info, then sync. The connection's mode names the step it waits
 * for, and each step function reads its message from the receive ring, changes the mode and
 * commits what it read. A message that has not fully arrived is rewound and the step returns true,
 * to be called again later; false means the connection has to be dropped. The server sends its
 * info only after the nick and any password are accepted, the client answers with its own, and the
 * server's sync then ends the handshake on both sides.
 */
#include "network/netplay/netplay_handshake.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "config/configuration.h"
#include "content/autosave.h"
#include "content/content.h"
#include "content/save_ram.h"
#include "core/core.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/log/log.h"
#include "menu/menu_dialog.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"
#include "network/netplay/netplay_buffer.h"
#include "network/netplay/netplay_peers.h"
#include "network/netplay/netplay_platform.h"
#include "network/netplay/netplay_port_mapping.h"
#include "network/netplay/netplay_protocol.h"
#include "network/netplay/netplay_state.h"
#include "run/run_state.h"
#include "run/runloop_msg.h"
#include "runloop_check_state.h"

enum
{
   // Sizes of the frame buffer that netplay_new allocates, the server's being twice the client's.
   // With a stall limit of 60, a client would hold 62 frames and a server 124.
   NETPLAY_CLIENT_FRAMES = NETPLAY_MAX_STALL_FRAMES + 2,
   NETPLAY_SERVER_FRAMES = 2 * NETPLAY_CLIENT_FRAMES,
   NETPLAY_MESSAGE_LEN = 512,
   // A nick made unique keeps at most this much of itself before " (N)".
   NETPLAY_UNIQUE_NICK_KEEP = 27
};

// The client whose password dialog is open; the dialog's completion has
// only the menu's data.
static struct netplay_session *netplay_password_session;

// The result points into the settings, so callers only read it and must not free or keep it.
static const char *netplay_setting_password(bool spectate)
{
   const struct settings *settings = config_get_ptr();
   if (!settings)
      return "";
   return spectate ? settings->paths.netplay_spectate_password : settings->paths.netplay_password;
}

// One password of the two is enough to make the server put a salt in its header and expect a
// password from each client.
static bool netplay_has_password(void)
{
   return *netplay_setting_password(false) || *netplay_setting_password(true);
}

// A peer's text field as a string: never longer than its array.
static void netplay_peer_text(char *out, const void *field, size_t size)
{
   // The whole field is copied and its last byte overwritten, so a peer that sends no terminator
   // cannot make later string calls run past the array. A 32-byte field without a terminator
   // becomes its first 31 characters.
   memcpy(out, field, size);
   out[size - 1] = '\0';
}

// Refusals of the handshake are logged and shown; the caller hangs up.
static bool netplay_refuse(unsigned msg)
{
   netplay_show_error(msg_text_get(msg));
   return false;
}

// Stores an absolute time on the platform's microsecond clock, replacing any earlier deadline.
// netplay_handshake_expire compares it with the current time, so each step that needs a fresh
// allowance has to call this again.
static void netplay_handshake_deadline(struct netplay_connection *connection, uint64_t limit)
{
   connection->handshake_deadline = netplay_platform()->now_usec() + limit;
}

// --- The session ------------------------------------------------------------

static bool netplay_open_sockets(struct netplay_session *session, const char *server, uint16_t port)
{
   const struct netplay_platform_ops *ops = netplay_platform();
   // Having no server name is what makes this side the host: it then listens, otherwise it
   // connects. The descriptor belongs to the session from here on, and netplay_free closes it if a
   // later part of the setup fails.
   int fd = server ? ops->connect(server, port) : ops->listen(port);
   if (fd < 0)
   {
      log_error("Failed to set up netplay sockets.\n");
      return false;
   }
   if (server)
   {
      // Set only once there is a real socket, because netplay_free closes the socket of each
      // connection marked active.
      session->one_connection.active = true;
      session->one_connection.socket = fd;
      session->one_connection.address[0] = '\0';
   }
   else
      session->listen_socket = fd;
   return true;
}

// The configured device type of every port; a server keeps them fixed for
// the run.
static void netplay_config_devices(struct netplay_session *session)
{
   const struct settings *settings = config_get_ptr();
   for (unsigned port = 0; port < NETPLAY_MAX_DEVICES; port++)
   {
      uint32_t type = settings ? settings->uints.input_kelora_device[port] : 0;
      session->config_devices[port] = type;
      // Only the low byte decides, so a type such as 0x103 counts as well as plain 3. The key
      // index has to be built before input of such a device is handled.
      if ((type & 0xFF) == 3)
      {
         session->have_updown_device = true;
         netplay_key_index_init();
      }
      // An unsupported type is only warned about; it stays in config_devices and is still sent to
      // clients in the sync.
      if (type && !netplay_device_input_words(type))
         log_warn("Netplay does not support input device %u\n", port + 1);
   }
}

// Sends this side's header. A salt of 0 tells the peer that no password is wanted, which is what a
// client, or a server without passwords, sends.
static bool netplay_send_header(struct netplay_session *session, struct netplay_connection *connection)
{
   uint32_t salt = 0;
   if (session->is_server && netplay_has_password())
   {
      if (!netplay_platform()->random(&salt, sizeof(salt)))
      {
         log_error("[netplay] No random source for a password salt.\n");
         return false;
      }
      // A random 0 would read as "no password" on the client, which would then not ask for one
      // while the server waited for it.
      if (salt == 0)
         salt = 1;
   }
   // The server needs its salt again to check the hash that comes back. A client leaves its field
   // alone here, since netplay_handshake_header fills it from the host's header.
   if (session->is_server)
      connection->salt = salt;
   uint32_t words[NETPLAY_HEADER_WORDS];
   netplay_header_encode(words, salt);
   return netplay_buffer_send(&connection->send_ring, connection->socket, words, sizeof(words)) &&
          netplay_buffer_flush(&connection->send_ring, connection->socket, false);
}

// Builds a session as server when server is NULL, else as client. Returns NULL on failure with
// everything acquired so far released; on success the caller owns the session and ends it with
// netplay_free.
struct netplay_session *netplay_new(const char *server, uint16_t port, bool stateless_mode, int32_t check_frames,
                                    const struct core_callbacks *callbacks, bool nat_traversal, const char *nick,
                                    uint64_t quirks)
{
   struct netplay_session *session = (struct netplay_session *)calloc(1, sizeof(*session));
   if (!session)
      return NULL;
   // Zero is a valid descriptor and netplay_free closes any that is not negative, so the zeroed
   // field must become -1 before the first failure can happen.
   session->listen_socket = -1;
   session->tcp_port = port;
   if (callbacks)
   {
      session->video_refresh = callbacks->frame_cb;
      session->audio_sample = callbacks->sample_cb;
      session->audio_sample_batch = callbacks->sample_batch_cb;
      session->input_state = callbacks->state_cb;
      session->input_poll = callbacks->poll_cb;
   }
   session->is_server = server == NULL;
   session->nat_traversal = session->is_server && nat_traversal;
   session->stateless_mode = stateless_mode;
   session->check_frames = check_frames;
   session->quirks = quirks;
   session->crcs_valid = true;
   session->self_mode = session->is_server ? NETPLAY_CONNECTION_SPECTATING : NETPLAY_CONNECTION_NONE;
   session->one_connection.socket = -1;
   if (!session->is_server)
   {
      // A client's connection array is the single entry embedded in the session, so code that
      // loops over connections works the same on both sides. It must not be passed to free or
      // realloc. A server starts with no array and lets netplay_free_slot allocate one.
      session->connections = &session->one_connection;
      session->connection_count = 1;
   }
   strlcpy(session->nick, nick && *nick ? nick : "Anonymous", sizeof(session->nick));

   // From here on, failures go through netplay_free, which copes with a session that is only
   // partly built.
   if (!netplay_open_sockets(session, server, port))
   {
      netplay_free(session);
      return NULL;
   }
   session->frame_count = session->is_server ? NETPLAY_SERVER_FRAMES : NETPLAY_CLIENT_FRAMES;
   session->frames = (struct netplay_delta_frame *)calloc(session->frame_count, sizeof(*session->frames));
   if (!session->frames)
   {
      netplay_free(session);
      return NULL;
   }
   // A failure here only marks the quirks.
   if (!(quirks & (NETPLAY_QUIRK_NO_SAVESTATES | NETPLAY_QUIRK_INITIALIZATION)))
      netplay_state_buffers_init(session);
   // Has to come before the client's header, which is sent through the connection's send ring.
   if (!netplay_size_socket_buffers(session))
   {
      netplay_free(session);
      return NULL;
   }
   const struct netplay_platform_ops *ops = netplay_platform();
   if (session->is_server)
      netplay_config_devices(session);
   else
   {
      struct netplay_connection *connection = &session->one_connection;
      connection->mode = NETPLAY_CONNECTION_AWAITING_HEADER;
      session->self_mode = NETPLAY_CONNECTION_AWAITING_HEADER;
      // The client's time starts once it is connected; a server starts one deadline for each
      // connection it accepts.
      netplay_handshake_deadline(connection, NETPLAY_HANDSHAKE_LIMIT_USEC);
      if (!netplay_send_header(session, connection))
      {
         netplay_free(session);
         return NULL;
      }
   }
   int fd = session->is_server ? session->listen_socket : session->one_connection.socket;
   if (!ops->set_nonblocking(fd))
   {
      netplay_free(session);
      return NULL;
   }
   // Started last: nothing after it can fail, so the error paths above do not have to deal with a
   // mapping under way.
   if (session->nat_traversal)
      netplay_port_mapping_start(session);
   return session;
}

// Each stream goes back to the backend that created it. A stream exists only if its backend was
// set first, so testing the stream is enough, and the pair is cleared so that no freed pointer
// stays behind.
static void netplay_codec_pair_free(struct netplay_codec_pair *pair)
{
   if (pair->compression_stream)
      pair->compression_backend->stream_free(pair->compression_stream);
   if (pair->decompression_stream)
      pair->decompression_backend->stream_free(pair->decompression_stream);
   *pair = {};
}

void netplay_free(struct netplay_session *session)
{
   if (!session)
      return;
   const struct netplay_platform_ops *ops = netplay_platform();
   // The password dialog can outlive the session. Clearing the pointer makes its completion find
   // no session instead of freed memory.
   if (netplay_password_session == session)
      netplay_password_session = NULL;
   if (session->listen_socket >= 0)
      ops->close(session->listen_socket);
   for (uint32_t i = 0; i < session->connection_count; i++)
   {
      struct netplay_connection *connection = &session->connections[i];
      // An inactive slot can still hold the number of a socket that was already closed, and that
      // number may since have been given to another one, so it must not be closed here.
      if (!connection->active)
         continue;
      ops->close(connection->socket);
      netplay_buffer_free(&connection->send_ring);
      netplay_buffer_free(&connection->receive_ring);
   }
   // Only a server's array comes from the heap; a client's is part of the session itself.
   if (session->connections != &session->one_connection)
      free(session->connections);
   // The count is set before the frames are allocated, so after a failed allocation it is not zero
   // while the pointer is NULL. The loop condition therefore tests both.
   for (uint32_t i = 0; session->frames && i < session->frame_count; i++)
   {
      struct netplay_delta_frame *frame = &session->frames[i];
      free(frame->state);
      for (unsigned device = 0; device < NETPLAY_MAX_DEVICES; device++)
      {
         netplay_input_list_free(&frame->resolved[device]);
         netplay_input_list_free(&frame->real[device]);
         netplay_input_list_free(&frame->simulated[device]);
      }
   }
   free(session->frames);
   free(session->zbuffer);
   netplay_codec_pair_free(&session->pipe_codecs);
   netplay_codec_pair_free(&session->zlib_codecs);
   free(session);
}

// --- Accepting peers --------------------------------------------------------

// A free connection slot (neither active nor still to be announced as
// gone), growing the array up to its limit; NULL when none can be had.
static struct netplay_connection *netplay_free_slot(struct netplay_session *session)
{
   for (uint32_t i = 0; i < session->connection_count; i++)
   {
      struct netplay_connection *connection = &session->connections[i];
      if (!connection->active && connection->mode != NETPLAY_CONNECTION_DELAYED_DISCONNECT)
         return connection;
   }
   if (session->connection_count >= NETPLAY_MAX_CONNECTIONS)
      return NULL;
   // The array doubles from 1 and is cut to the limit: 1, 2, 4 and so on. Slots keep their index
   // as it grows, which matters because client numbers follow from the slot.
   uint32_t count = session->connection_count ? session->connection_count * 2 : 1;
   if (count > NETPLAY_MAX_CONNECTIONS)
      count = NETPLAY_MAX_CONNECTIONS;
   // This may move the array, so pointers to connections taken before the call are no longer
   // valid. The session's pointer is replaced only on success; after a failure the old array is
   // still in use and still owned.
   struct netplay_connection *grown =
      (struct netplay_connection *)realloc(session->connections, count * sizeof(*grown));
   if (!grown)
      return NULL;
   // realloc leaves the added entries undefined, and a stray active flag would make the other
   // loops treat an empty slot as a live connection.
   memset(grown + session->connection_count, 0, (count - session->connection_count) * sizeof(*grown));
   struct netplay_connection *slot = &grown[session->connection_count];
   session->connections = grown;
   session->connection_count = count;
   return slot;
}

// Takes at most one waiting connection per call and gives it a slot. It returns at once when
// nobody is waiting or the socket cannot be polled, so it can be called regularly.
void netplay_handshake_accept(struct netplay_session *session)
{
   const struct netplay_platform_ops *ops = netplay_platform();
   if (!session->is_server || session->listen_socket < 0 || ops->readable(session->listen_socket) <= 0)
      return;
   char address[NETPLAY_ADDRESS_TEXT_LEN] = "";
   int fd = ops->accept(session->listen_socket, address, sizeof(address));
   if (fd < 0)
   {
      log_error("%s\n", msg_text_get(MSG_NETPLAY_FAILED));
      return;
   }
   // Until a slot holds the descriptor, each failure has to close it by hand.
   if (!ops->set_nonblocking(fd))
   {
      ops->close(fd);
      return;
   }
   struct netplay_connection *connection = netplay_free_slot(session);
   if (!connection)
   {
      log_warn("[netplay] Every connection slot is taken: a new connection is closed.\n");
      ops->close(fd);
      return;
   }
   *connection = {};
   connection->active = true;
   connection->socket = fd;
   strlcpy(connection->address, address, sizeof(connection->address));
   connection->mode = NETPLAY_CONNECTION_AWAITING_HEADER;
   // The slot was cleared just before, so both rings can be freed even when only the first was set
   // up. Clearing active then makes the slot available to the next connection.
   if (!netplay_buffer_init(&connection->send_ring, session->packet_buffer_size) ||
       !netplay_buffer_init(&connection->receive_ring, session->packet_buffer_size))
   {
      netplay_buffer_free(&connection->send_ring);
      netplay_buffer_free(&connection->receive_ring);
      connection->active = false;
      ops->close(fd);
      return;
   }
   netplay_handshake_deadline(connection, NETPLAY_HANDSHAKE_LIMIT_USEC);
   // The slot now owns the socket and both rings, so this failure goes through netplay_hangup
   // instead of the clean-up by hand above.
   if (!netplay_send_header(session, connection))
      netplay_hangup(session, connection);
}

// Hangs up on connections whose current step has lasted too long, so that a silent peer cannot
// hold a slot for good.
void netplay_handshake_expire(struct netplay_session *session)
{
   uint64_t now = netplay_platform()->now_usec();
   for (uint32_t i = 0; i < session->connection_count; i++)
   {
      struct netplay_connection *connection = &session->connections[i];
      // Relies on the order of the mode values: those below AWAITING_HEADER are not part of a
      // handshake. The limit itself counts as late: with a deadline of 5000000, a connection is
      // kept at 4999999 and dropped at 5000000.
      if (!connection->active || connection->mode < NETPLAY_CONNECTION_AWAITING_HEADER ||
          netplay_mode_is_connected(connection->mode) || now < connection->handshake_deadline)
         continue;
      log_warn("[netplay] A connection took too long for its handshake.\n");
      netplay_hangup(session, connection);
   }
}

// --- Header and nick ----------------------------------------------------------

static bool netplay_codecs_init(struct netplay_session *session, struct netplay_connection *connection,
                                uint32_t compression)
{
   // The codec pairs belong to the session, not to the connection: connections with the same
   // compression share one pair, and its streams are created on first use. After a failure the
   // stream that did get made stays in the pair for netplay_free.
   struct netplay_codec_pair *pair;
   if (compression & NETPLAY_COMPRESSION_ZLIB)
   {
      connection->compression = 1;
      pair = &session->zlib_codecs;
      if (!pair->compression_backend)
         pair->compression_backend = &zlib_deflate_backend;
   }
   else
   {
      connection->compression = 0;
      pair = &session->pipe_codecs;
      if (!pair->compression_backend)
         pair->compression_backend = &pipe_backend;
   }
   // Each compression backend names the one that undoes it, so choosing the first settles both
   // directions.
   pair->decompression_backend = pair->compression_backend->reverse;
   if (!pair->compression_stream)
      pair->compression_stream = pair->compression_backend->stream_new();
   if (!pair->decompression_stream)
      pair->decompression_stream = pair->decompression_backend->stream_new();
   if (!pair->compression_stream || !pair->decompression_stream)
   {
      log_error("Failed to allocate compression transcoder!\n");
      return false;
   }
   return true;
}

// Opens the menu's password dialog; false when it cannot open.
static bool netplay_ask_password(struct netplay_session *session, struct netplay_connection *connection)
{
   // Must be set before the dialog is opened, because the completion has no other way to find the
   // session.
   netplay_password_session = session;
   runloop_menu_enter();
   struct menu_line_input_request request = {};
   request.title = msg_text_get(MSG_NETPLAY_ENTER_PASSWORD);
   request.setting = "no_setting";
   request.secret = true;
   request.cb = netplay_send_password;
   if (!menu_line_input_start(&request))
   {
      netplay_password_session = NULL;
      return false;
   }
   // Typing gets a limit of its own; netplay_send_password puts the normal one back once the
   // answer is sent.
   netplay_handshake_deadline(connection, NETPLAY_PASSWORD_LIMIT_USEC);
   return true;
}

// First step on both sides: checks the peer's header, sets up compression and answers with the
// nick. *had_input is set only when a whole message was handled.
bool netplay_handshake_header(struct netplay_session *session, struct netplay_connection *connection, bool *had_input)
{
   struct netplay_socket_buffer *ring = &connection->receive_ring;
   uint32_t words[NETPLAY_HEADER_WORDS];
   // The magic first, so that another program is told apart at once.
   int got = netplay_buffer_read(ring, connection->socket, words, sizeof(uint32_t));
   // With a wrong magic the rest is not read and got stays 1, so only words[0] holds data.
   // netplay_header_check therefore has to judge the magic before it looks at the other words.
   if (got == 1 && netplay_be32(words[0]) == NETPLAY_MAGIC)
      got = netplay_buffer_read(ring, connection->socket, words + 1, sizeof(words) - sizeof(uint32_t));
   if (got < 0)
      return netplay_refuse(MSG_FAILED_TO_RECEIVE_HEADER_FROM_CLIENT);
   if (got == 0)
   {
      // Puts the magic back too, if it had already been read, so that the next call starts again
      // at the beginning of the header.
      netplay_buffer_rewind(ring);
      return true;
   }
   enum netplay_header_verdict verdict = netplay_header_check(words, session->quirks);
   // These two end here, before the build warning, since comparing builds only helps with a peer
   // that speaks this protocol.
   if (verdict == NETPLAY_HEADER_NOT_VANTORO || verdict == NETPLAY_HEADER_OLD_VERSION)
      return netplay_refuse(netplay_header_verdict_message(verdict));
   // Another build is allowed to go on; the player is only told of it.
   if (netplay_header_other_build(words))
   {
      const char *text = msg_text_get(MSG_NETPLAY_DIFFERENT_VERSIONS);
      log_warn("%s\n", text);
      runloop_msg_queue_push(text, 1, 180, false);
   }
   if (verdict == NETPLAY_HEADER_ENDIAN)
      log_error("Endianness mismatch with an endian-sensitive core.\n");
   else if (verdict == NETPLAY_HEADER_PLATFORM)
      log_error("Platform mismatch with a platform-sensitive core.\n");
   if (verdict != NETPLAY_HEADER_OK)
      return netplay_refuse(netplay_header_verdict_message(verdict));
   // The codec follows the compression bits in the peer's header: zlib when its bit is set, the
   // plain pipe otherwise.
   if (!netplay_codecs_init(session, connection, netplay_be32(words[2])))
      return false;
   if (!session->is_server)
   {
      // Unlike the server, the client learns its salt here. If it is not 0 the dialog opens, but
      // the nick is sent below without waiting for the answer; the server reads the nick first and
      // the password after it.
      connection->salt = netplay_be32(words[3]);
      if (connection->salt && !netplay_ask_password(session, connection))
         return false;
   }
   // The full array goes on the wire, so it is zeroed first to keep leftover stack bytes from
   // being sent after a short nick.
   char nick[NETPLAY_NICK_LEN] = {};
   strlcpy(nick, session->nick, sizeof(nick));
   if (!netplay_send_cmd(connection, NETPLAY_CMD_NICK, nick, sizeof(nick)) ||
       !netplay_buffer_flush(&connection->send_ring, connection->socket, false))
      return false;
   connection->mode = NETPLAY_CONNECTION_AWAITING_NICK;
   *had_input = true;
   netplay_buffer_commit(ring);
   return true;
}

// Completion of the password dialog. Sends the hash to the host if the session is still there, and
// closes the dialog and leaves the menu either way.
void netplay_send_password(void *userdata, const char *line)
{
   (void)userdata;
   // Taken and cleared in one go, so that one opened dialog sends at most one password.
   struct netplay_session *session = netplay_password_session;
   netplay_password_session = NULL;
   // The connection may have ended while the player was typing, so it is checked again. Only a
   // client opens the dialog, so entry 0 is the host.
   if (session && session->connection_count && session->connections[0].active)
   {
      struct netplay_connection *connection = &session->connections[0];
      char hash[NETPLAY_PASSWORD_HASH_LEN + 1];
      // The hash mixes in the salt from the host's header, so the password itself does not go over
      // the wire. The buffer has one byte more than is sent, for the terminator.
      netplay_password_hash(hash, connection->salt, line);
      // Errors show at the next step, which then fails.
      if (netplay_send_cmd(connection, NETPLAY_CMD_PASSWORD, hash, NETPLAY_PASSWORD_HASH_LEN))
         netplay_buffer_flush(&connection->send_ring, connection->socket, false);
      memset(hash, 0, sizeof(hash));
      netplay_handshake_deadline(connection, NETPLAY_HANDSHAKE_LIMIT_USEC);
   }
   menu_line_input_close();
   runloop_menu_leave();
}

// What this side tells of its core and content.
static bool netplay_send_info(struct netplay_connection *connection)
{
   struct
   {
      char core_name[NETPLAY_INFO_TEXT_LEN];
      char core_version[NETPLAY_INFO_TEXT_LEN];
      uint32_t content_crc;
   } info = {};
   // The struct is sent as raw bytes, so padding or a changed field would alter the protocol: two
   // 32-byte texts and a 4-byte CRC make 68.
   static_assert(sizeof(info) == NETPLAY_INFO_SIZE, "INFO is 68 bytes on the wire");
   const struct kelo_system_info *system = &runloop_system_info_ptr()->info;
   strlcpy(info.core_name, system->core_name ? system->core_name : "", sizeof(info.core_name));
   strlcpy(info.core_version, system->core_version ? system->core_version : "", sizeof(info.core_version));
   info.content_crc = netplay_be32(content_get_crc());
   // Right for the server, which now waits for the client's info. When a client calls this from
   // netplay_handshake_info, that function moves the mode on to AWAITING_SYNC afterwards.
   connection->mode = NETPLAY_CONNECTION_AWAITING_INFO;
   return netplay_send_cmd(connection, NETPLAY_CMD_INFO, &info, sizeof(info)) &&
          netplay_buffer_flush(&connection->send_ring, connection->socket, false);
}

// Second step: stores the peer's nick. The client then just waits for the host's info, while the
// server either waits for a password or starts the info exchange itself.
bool netplay_handshake_nick(struct netplay_session *session, struct netplay_connection *connection, bool *had_input)
{
   struct netplay_socket_buffer *ring = &connection->receive_ring;
   struct
   {
      uint32_t cmd;
      uint32_t size;
      char nick[NETPLAY_NICK_LEN];
   } message;
   unsigned refusal =
      session->is_server ? MSG_FAILED_TO_GET_NICKNAME_FROM_CLIENT : MSG_FAILED_TO_RECEIVE_NICKNAME_FROM_HOST;
   int got = netplay_buffer_read(ring, connection->socket, &message, sizeof(message));
   if (got == 0)
   {
      netplay_buffer_rewind(ring);
      return true;
   }
   // The message has a fixed length and is read whole, so any other size in its head means the
   // peer frames it differently, and the bytes after it could not be trusted to line up.
   if (got < 0 || netplay_be32(message.cmd) != NETPLAY_CMD_NICK || netplay_be32(message.size) != NETPLAY_NICK_LEN)
      return netplay_refuse(refusal);
   netplay_peer_text(connection->nick, message.nick, sizeof(connection->nick));
   if (!session->is_server)
      connection->mode = NETPLAY_CONNECTION_AWAITING_INFO;
   else if (netplay_has_password())
   {
      connection->mode = NETPLAY_CONNECTION_AWAITING_PASSWORD;
      // The player at the other end may still be typing, so the server allows the password limit
      // here as the client does.
      netplay_handshake_deadline(connection, NETPLAY_PASSWORD_LIMIT_USEC);
   }
   else
   {
      // With no password set, each client may play; otherwise netplay_handshake_password decides
      // this.
      connection->can_play = true;
      if (!netplay_send_info(connection))
         return false;
   }
   *had_input = true;
   netplay_buffer_commit(ring);
   return true;
}

// Whether the hash of password (when one is set) is the one received.
static bool netplay_password_matches(uint32_t salt, const char *password, const char *received)
{
   // An unset password matches nothing. Without this test a client could get in by sending the
   // hash of an empty line when only the other password is set.
   if (!*password)
      return false;
   char expected[NETPLAY_PASSWORD_HASH_LEN + 1];
   netplay_password_hash(expected, salt, password);
   bool match = netplay_bytes_equal(expected, received, NETPLAY_PASSWORD_HASH_LEN);
   memset(expected, 0, sizeof(expected));
   return match;
}

// Third step, on the server only: compares the received hash with those of both passwords and
// notes whether the client may play or only watch.
bool netplay_handshake_password(struct netplay_session *session, struct netplay_connection *connection, bool *had_input)
{
   if (!session->is_server)
      return false;
   struct netplay_socket_buffer *ring = &connection->receive_ring;
   struct
   {
      uint32_t cmd;
      uint32_t size;
      char hash[NETPLAY_PASSWORD_HASH_LEN];
   } message;
   int got = netplay_buffer_read(ring, connection->socket, &message, sizeof(message));
   if (got == 0)
   {
      netplay_buffer_rewind(ring);
      return true;
   }
   if (got < 0 || netplay_be32(message.cmd) != NETPLAY_CMD_PASSWORD ||
       netplay_be32(message.size) != NETPLAY_PASSWORD_HASH_LEN)
      return netplay_refuse(MSG_FAILED_TO_GET_NICKNAME_FROM_CLIENT);
   // The play password is tried first and also allows watching. If play is "red" and spectate is
   // "blue", the hash of "blue" gives play false and watch true, so the client is let in with
   // can_play false. If both are the same, the client may play.
   bool play = netplay_password_matches(connection->salt, netplay_setting_password(false), message.hash);
   bool watch = play || netplay_password_matches(connection->salt, netplay_setting_password(true), message.hash);
   memset(message.hash, 0, sizeof(message.hash));
   // A wrong password is dropped untold: the client learns it from the
   // sync that never comes.
   if (!watch)
      return false;
   connection->can_play = play;
   // The long wait for typing is over, so the remaining steps get the normal limit again.
   netplay_handshake_deadline(connection, NETPLAY_HANDSHAKE_LIMIT_USEC);
   if (!netplay_send_info(connection))
      return false;
   *had_input = true;
   netplay_buffer_commit(ring);
   return true;
}

// --- Info, sync and done ------------------------------------------------------

static void netplay_handshake_done(struct netplay_session *session, struct netplay_connection *connection)
{
   char text[NETPLAY_MESSAGE_LEN];
   if (session->is_server)
   {
      if (*connection->address)
         snprintf(text, sizeof(text), msg_text_get(MSG_GOT_CONNECTION_FROM_NAME), connection->nick,
                  connection->address);
      else
         snprintf(text, sizeof(text), msg_text_get(MSG_GOT_CONNECTION_FROM), connection->nick);
      // A newcomer needs the current state to join in, so one is sent even if none was due. Cores
      // that cannot save a state or pass it on are left out.
      if (!(session->quirks & (NETPLAY_QUIRK_NO_SAVESTATES | NETPLAY_QUIRK_NO_TRANSMISSION)))
         session->force_send_state = true;
   }
   else
   {
      session->is_connected = true;
      snprintf(text, sizeof(text), "%s: \"%s\"", msg_text_get(MSG_CONNECTED_TO), connection->nick);
   }
   log_info("%s\n", text);
   // The slot is the connection's index in the array, found by subtracting pointers.
   if (session->is_server)
      log_info("%s %u\n", msg_text_get(MSG_CONNECTION_SLOT), (unsigned)(connection - session->connections));
   runloop_msg_queue_push(text, 1, 180, false);
   // Lifts only the stall caused by having no peer; a stall for another reason stays in force.
   if (session->stall == NETPLAY_STALL_NO_CONNECTION)
      session->stall = NETPLAY_STALL_NONE;
}

// True when another connected peer, or the server itself, goes by nick.
static bool netplay_nick_taken(const struct netplay_session *session, const struct netplay_connection *connection,
                               const char *nick)
{
   // Peers still in their handshake do not count. Two newcomers with the same nick are told apart
   // when the second reaches its sync, as the first is connected by then.
   if (strncmp(session->nick, nick, NETPLAY_NICK_LEN) == 0)
      return true;
   for (uint32_t i = 0; i < session->connection_count; i++)
   {
      const struct netplay_connection *other = &session->connections[i];
      if (other != connection && other->active && netplay_mode_is_connected(other->mode) &&
          strncmp(other->nick, nick, NETPLAY_NICK_LEN) == 0)
         return true;
   }
   return false;
}

// Last step on the server: sends the frame, client number, devices, nick and save RAM, then counts
// the peer as a connected spectator. Any failure leaves the mode unchanged and returns false.
static bool netplay_send_sync(struct netplay_session *session, struct netplay_connection *connection)
{
   const struct core_api_table *core = core_api_table_ptr();
   autosave_lock_all();
   size_t save_ram_size = core->get_memory_size ? core->get_memory_size(0) : 0;
   autosave_unlock_all();
   // The client refuses a sync above the same limit, so it is caught here before anything is sent.
   if (save_ram_size > NETPLAY_SYNC_MAX_SAVE_RAM)
   {
      log_error("[netplay] The save RAM is too large to share.\n");
      return false;
   }
   uint32_t client = netplay_connection_client(session, connection);
   // The size counts the fixed part and the save RAM but not the two head words: with 8192 bytes
   // of save RAM it is 184 + 8192 = 8376. The pause flag shares a word with the client number.
   uint32_t start[4] = {
      netplay_be32(NETPLAY_CMD_SYNC), netplay_be32(NETPLAY_SYNC_FIXED_SIZE + (uint32_t)save_ram_size),
      netplay_be32(session->self.frame),
      netplay_be32(client | (session->local_paused || session->remote_paused ? (uint32_t)NETPLAY_SYNC_PAUSED : 0u))};
   uint32_t devices[NETPLAY_MAX_DEVICES], clients[NETPLAY_MAX_DEVICES];
   for (unsigned device = 0; device < NETPLAY_MAX_DEVICES; device++)
   {
      devices[device] = netplay_be32(session->config_devices[device]);
      clients[device] = netplay_be32(session->device_clients[device]);
   }
   // The server's own nick and every connected peer's stay apart.
   size_t keep = strnlen(connection->nick, NETPLAY_NICK_LEN - 1);
   // Leaves room for the suffix: 27 characters and " (2)" make 31.
   if (keep > NETPLAY_UNIQUE_NICK_KEEP)
      keep = NETPLAY_UNIQUE_NICK_KEEP;
   // Each try writes from the same offset, so suffixes replace one another: "Sam" becomes "Sam
   // (2)", then "Sam (3)". The search gives up after 64. The result stays in connection->nick and
   // is sent below, so both sides use the same name.
   for (unsigned number = 2; netplay_nick_taken(session, connection, connection->nick) && number <= 64; number++)
      snprintf(connection->nick + keep, sizeof(connection->nick) - keep, " (%u)", number);
   char nick[NETPLAY_NICK_LEN] = {};
   strlcpy(nick, connection->nick, sizeof(nick));

   struct netplay_socket_buffer *ring = &connection->send_ring;
   int fd = connection->socket;
   // The order here must match struct netplay_sync_payload, which the client reads in one piece.
   // The share modes are single bytes and need no byte swapping.
   if (!netplay_buffer_send(ring, fd, start, sizeof(start)) ||
       !netplay_buffer_send(ring, fd, devices, sizeof(devices)) ||
       !netplay_buffer_send(ring, fd, session->device_share_modes, sizeof(session->device_share_modes)) ||
       !netplay_buffer_send(ring, fd, clients, sizeof(clients)) || !netplay_buffer_send(ring, fd, nick, sizeof(nick)))
      return false;
   // The pointer is fetched again and used only under the lock. The size announced above is the
   // one sent, since the client waits for exactly that many bytes; without a pointer for them the
   // sync fails.
   autosave_lock_all();
   const void *save_ram = core->get_memory_data ? core->get_memory_data(0) : NULL;
   bool sent = (!save_ram_size || (save_ram && netplay_buffer_send(ring, fd, save_ram, (uint32_t)save_ram_size))) &&
               netplay_buffer_flush(ring, fd, false);
   autosave_unlock_all();
   if (!sent)
      return false;
   // On the server each peer starts as a spectator, even one that may play; playing has to be
   // requested afterwards.
   connection->mode = NETPLAY_CONNECTION_SPECTATING;
   netplay_handshake_done(session, connection);
   return true;
}

// Compares the peer's core and content with our own. The server goes on to send its sync, while
// the client replies with its own info and waits for that sync.
bool netplay_handshake_info(struct netplay_session *session, struct netplay_connection *connection, bool *had_input)
{
   struct netplay_socket_buffer *ring = &connection->receive_ring;
   uint32_t head[2];
   // The head is read alone because the payload may be empty or full size.
   int got = netplay_buffer_read(ring, connection->socket, head, sizeof(head));
   if (got == 0)
   {
      netplay_buffer_rewind(ring);
      return true;
   }
   // A server sends its info only for a password it took: a client it
   // asked for one learns here that the password was wrong.
   if (got < 0 && !session->is_server && connection->salt)
      return netplay_refuse(MSG_NETPLAY_INCORRECT_PASSWORD);
   if (got < 0 || netplay_be32(head[0]) != NETPLAY_CMD_INFO)
   {
      log_error("Failed to receive netplay info.\n");
      return false;
   }
   uint32_t size = netplay_be32(head[1]);
   if (size == 0)
   {
      // The peer has nothing loaded: it hears of ours and waits.
      if (!netplay_send_info(connection))
         return false;
      *had_input = true;
      netplay_buffer_commit(ring);
      return true;
   }
   if (size != NETPLAY_INFO_SIZE)
   {
      log_error("Invalid NETPLAY_CMD_INFO payload size.\n");
      return false;
   }
   uint8_t payload[NETPLAY_INFO_SIZE];
   got = netplay_buffer_read(ring, connection->socket, payload, sizeof(payload));
   if (got < 0)
   {
      log_error("Failed to receive netplay info payload.\n");
      return false;
   }
   if (got == 0)
   {
      // Goes back to before the head as well, so the next call reads both parts again.
      netplay_buffer_rewind(ring);
      return true;
   }
   char core_name[NETPLAY_INFO_TEXT_LEN], core_version[NETPLAY_INFO_TEXT_LEN];
   netplay_peer_text(core_name, payload, sizeof(core_name));
   netplay_peer_text(core_version, payload + NETPLAY_INFO_TEXT_LEN, sizeof(core_version));
   uint32_t crc;
   // The payload is a plain byte array, so the CRC is copied out rather than read through a cast
   // pointer that might be misaligned.
   memcpy(&crc, payload + 2 * NETPLAY_INFO_TEXT_LEN, sizeof(crc));
   crc = netplay_be32(crc);

   const struct kelo_system_info *system = &runloop_system_info_ptr()->info;
   // Our own texts are cut to the same length as those on the wire; otherwise a long core name
   // would differ from the peer's shortened copy of the same name.
   char own_name[NETPLAY_INFO_TEXT_LEN], own_version[NETPLAY_INFO_TEXT_LEN];
   strlcpy(own_name, system->core_name ? system->core_name : "", sizeof(own_name));
   strlcpy(own_version, system->core_version ? system->core_version : "", sizeof(own_version));
   // A different core ends the handshake, while a different version of it or different content
   // only brings a warning.
   if (strcmp(core_name, own_name) != 0)
      return netplay_refuse(MSG_NETPLAY_DIFFERENT_CORES);
   if (strcmp(core_version, own_version) != 0)
   {
      const char *text = msg_text_get(MSG_NETPLAY_DIFFERENT_CORE_VERSIONS);
      log_warn("%s\n", text);
      runloop_msg_queue_push(text, 1, 180, false);
   }
   uint32_t own_crc = content_get_crc();
   // A CRC of 0 on our side gives nothing to compare with, so no warning is shown.
   if (own_crc && own_crc != crc)
   {
      const char *text = msg_text_get(MSG_CONTENT_CRC32S_DIFFER);
      log_warn("%s\n", text);
      runloop_msg_queue_push(text, 1, 180, false);
   }
   if (session->is_server)
   {
      if (!netplay_send_sync(session, connection))
         return false;
   }
   else
   {
      if (!netplay_send_info(connection))
         return false;
      // Overrides the AWAITING_INFO that netplay_send_info has just set.
      connection->mode = NETPLAY_CONNECTION_AWAITING_SYNC;
   }
   *had_input = true;
   netplay_buffer_commit(ring);
   return true;
}

// The sync's fixed part: frame, client number, devices, players and nick.
struct netplay_sync_payload
{
   // The 32-bit fields are in network byte order until netplay_sync_take converts them.
   uint32_t frame;
   // Also carries the pause flag, which has to be masked out before the number is used.
   uint32_t client;
   uint32_t devices[NETPLAY_MAX_DEVICES];
   uint8_t share_modes[NETPLAY_MAX_DEVICES];
   uint32_t device_clients[NETPLAY_MAX_DEVICES];
   char nick[NETPLAY_NICK_LEN];
};
static_assert(sizeof(struct netplay_sync_payload) == NETPLAY_SYNC_FIXED_SIZE, "SYNC's fixed part is 184 bytes");

// The client takes the server's frame, devices, players and nick.
static bool netplay_sync_take(struct netplay_session *session, const struct netplay_sync_payload *sync)
{
   uint32_t frame = netplay_be32(sync->frame);
   uint32_t client = netplay_be32(sync->client);
   if (client & NETPLAY_SYNC_PAUSED)
   {
      // The flag must go before the range check, or the sync of a paused host would be refused as
      // a bad client number.
      client &= ~NETPLAY_SYNC_PAUSED;
      session->remote_paused = true;
   }
   // A server numbers its clients from 1, by connection slot.
   if (client == 0 || client >= NETPLAY_MAX_CLIENTS)
   {
      log_error("[netplay] The host's sync names client number %u.\n", client);
      return false;
   }
   // All positions start together at the host's frame, so nothing from before the sync is waiting
   // to be read or replayed.
   session->self.frame = session->other.frame = session->unread.frame = session->run.frame = session->server.frame =
      frame;
   session->self_client = client;
   for (uint32_t i = 0; i < session->frame_count; i++)
      session->frames[i].used = false;
   struct netplay_delta_frame *slot = &session->frames[session->self.slot];
   if (!netplay_frame_slot_prepare(session, slot, 0))
      return false;
   slot->frame = frame;
   slot->have_local = true;
   session->run.slot = session->other.slot = session->unread.slot = session->server.slot = session->self.slot;
   // Copies self for each client, so it has to come after self.frame has been set.
   for (uint32_t i = 0; i < NETPLAY_MAX_CLIENTS; i++)
      session->read[i] = session->self;

   for (unsigned port = 0; port < NETPLAY_MAX_DEVICES; port++)
   {
      uint32_t type = netplay_be32(sync->devices[port]);
      session->config_devices[port] = type;
      if ((type & 0xFF) == 3)
      {
         session->have_updown_device = true;
         netplay_key_index_init();
      }
      // The host's device types replace whatever was set here, and the core is told so that both
      // sides emulate the same controllers.
      core_set_controller_port_device(port, type);
   }
   memcpy(session->device_share_modes, sync->share_modes, sizeof(session->device_share_modes));
   session->self_devices = 0;
   session->connected_players = 0;
   session->connected_slaves = 0;
   memset(session->client_devices, 0, sizeof(session->client_devices));
   // Each word is a set of client bits for one device; the loop also builds the reverse, a set of
   // device bits for each client. If device 0 has 0x6, clients 1 and 2 hold it: connected_players
   // gains both bits, and client_devices[1] and [2] each gain bit 0.
   for (unsigned device = 0; device < NETPLAY_MAX_DEVICES; device++)
   {
      uint32_t clients = netplay_be32(sync->device_clients[device]);
      session->device_clients[device] = clients;
      session->connected_players |= clients;
      for (uint32_t c = 0; c < NETPLAY_MAX_CLIENTS; c++)
         if (clients & (1u << c))
            session->client_devices[c] |= 1u << device;
   }
   char nick[NETPLAY_NICK_LEN];
   netplay_peer_text(nick, sync->nick, sizeof(nick));
   // The host may have changed the nick to keep it unique. Ours follows, so that both sides know
   // this player by the same name.
   if (strcmp(nick, session->nick) != 0)
   {
      strlcpy(session->nick, nick, sizeof(session->nick));
      char text[NETPLAY_MESSAGE_LEN];
      snprintf(text, sizeof(text), msg_text_get(MSG_NETPLAY_CHANGED_NICK), session->nick);
      log_info("%s\n", text);
      runloop_msg_queue_push(text, 1, 180, false);
   }
   return true;
}

// Reads what has come of the sync's save RAM, piece by committed piece, so
// that it need not fit the ring: into the core's save RAM when that is of
// the same size and the save file could be kept beside itself first, else
// dropped.
static bool netplay_sync_save_ram(struct netplay_session *session, struct netplay_connection *connection,
                                  bool *had_input)
{
   struct netplay_socket_buffer *ring = &connection->receive_ring;
   while (connection->sync_save_ram_left)
   {
      int64_t got;
      if (connection->sync_save_ram_to_core)
      {
         // The copy is made once per session, before the first byte reaches the core's save RAM,
         // so later pieces do not copy a file again.
         if (!session->save_file_backed_up)
         {
            // Without the copy the host's save RAM would replace the
            // player's save file at unload: it is read and dropped instead.
            if (!sram_backup_file(0))
            {
               log_warn("[netplay] The host's save RAM is not used: the save file could not be kept.\n");
               // The loop then starts over with the flag off and takes the dropping branch; the
               // bytes still have to be read, as later commands follow them in the stream.
               connection->sync_save_ram_to_core = false;
               continue;
            }
            session->save_file_backed_up = true;
         }
         // Pointer and size are asked for again for each piece, because the core may have changed
         // them between calls. Done and left must still add up to the core's size: with 3000 done
         // and 5192 left it has to be 8192, otherwise the transfer fails.
         const struct core_api_table *core = core_api_table_ptr();
         autosave_lock_all();
         uint8_t *save_ram = core->get_memory_data ? (uint8_t *)core->get_memory_data(0) : NULL;
         size_t size = core->get_memory_size ? core->get_memory_size(0) : 0;
         got = save_ram && size == (size_t)connection->sync_save_ram_done + connection->sync_save_ram_left
                  ? netplay_buffer_recv(ring, connection->socket, save_ram + connection->sync_save_ram_done,
                                        connection->sync_save_ram_left)
                  : -1;
         autosave_unlock_all();
      }
      else
      {
         uint8_t scratch[4096];
         uint32_t want = connection->sync_save_ram_left;
         if (want > sizeof(scratch))
            want = sizeof(scratch);
         got = netplay_buffer_recv(ring, connection->socket, scratch, want);
      }
      if (got < 0)
      {
         log_error("%s\n", msg_text_get(MSG_FAILED_TO_RECEIVE_SRAM_DATA_FROM_HOST));
         return false;
      }
      // Nothing more has arrived yet. sync_save_ram_left stays above 0, which tells
      // netplay_handshake_sync to carry on at the next call.
      if (got == 0)
         return true;
      // Committed piece by piece to free room in the ring. These bytes cannot be rewound, so the
      // two counters alone record the progress.
      netplay_buffer_commit(ring);
      connection->sync_save_ram_done += (uint32_t)got;
      connection->sync_save_ram_left -= (uint32_t)got;
      *had_input = true;
   }
   return true;
}

// Last step on the client. It may take many calls: the fixed part is taken once, then the save RAM
// as it arrives, and only then does the client count as connected.
bool netplay_handshake_sync(struct netplay_session *session, struct netplay_connection *connection, bool *had_input)
{
   if (session->is_server)
      return false;
   struct netplay_socket_buffer *ring = &connection->receive_ring;
   // Once the fixed part is committed, later calls must skip it, or save RAM bytes would be read
   // as a new head.
   if (!connection->sync_header_taken)
   {
      uint32_t head[2];
      struct netplay_sync_payload sync;
      int got = netplay_buffer_read(ring, connection->socket, head, sizeof(head));
      // The server drops a client whose password was wrong.
      if (got < 0)
         return netplay_refuse(MSG_NETPLAY_INCORRECT_PASSWORD);
      if (got == 0)
      {
         netplay_buffer_rewind(ring);
         return true;
      }
      uint32_t size = netplay_be32(head[1]);
      // The size is tested against the fixed part before the subtraction, which is unsigned: 100 -
      // 184 would wrap round to a huge number.
      if (netplay_be32(head[0]) != NETPLAY_CMD_SYNC || size < NETPLAY_SYNC_FIXED_SIZE ||
          size - NETPLAY_SYNC_FIXED_SIZE > NETPLAY_SYNC_MAX_SAVE_RAM)
      {
         log_error("%s\n", msg_text_get(MSG_FAILED_TO_RECEIVE_SRAM_DATA_FROM_HOST));
         return false;
      }
      got = netplay_buffer_read(ring, connection->socket, &sync, sizeof(sync));
      if (got < 0)
      {
         log_error("%s\n", msg_text_get(MSG_FAILED_TO_RECEIVE_SRAM_DATA_FROM_HOST));
         return false;
      }
      if (got == 0)
      {
         netplay_buffer_rewind(ring);
         return true;
      }
      // Called only when the whole fixed part is here, since it changes the session and must not
      // run again for the same sync.
      if (!netplay_sync_take(session, &sync))
         return false;
      const struct core_api_table *core = core_api_table_ptr();
      autosave_lock_all();
      size_t own = core->get_memory_size ? core->get_memory_size(0) : 0;
      autosave_unlock_all();
      connection->sync_header_taken = true;
      connection->sync_save_ram_left = size - NETPLAY_SYNC_FIXED_SIZE;
      connection->sync_save_ram_done = 0;
      // Save RAM of another size does not fit this core's and is read only to be dropped. If the
      // host sends none, the flag is false as well.
      connection->sync_save_ram_to_core = own && own == connection->sync_save_ram_left;
      *had_input = true;
      netplay_buffer_commit(ring);
   }
   if (!netplay_sync_save_ram(session, connection, had_input))
      return false;
   // More is still to come, so the mode stays at AWAITING_SYNC and this step is called again.
   if (connection->sync_save_ram_left)
      return true;
   // The client enters as a spectator, as the server has recorded it, while the host's connection
   // counts as playing from now on.
   session->self_mode = NETPLAY_CONNECTION_SPECTATING;
   connection->mode = NETPLAY_CONNECTION_PLAYING;
   netplay_handshake_done(session, connection);
   const struct settings *settings = config_get_ptr();
   if (settings && settings->bools.netplay_start_as_spectator)
      return true;
   // Playing is only asked for here. If the request cannot be made, false drops the connection
   // although the handshake itself is complete.
   return netplay_request_mode(session, NETPLAY_CONNECTION_PLAYING);
}
