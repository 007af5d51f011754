#ifndef NETWORK_NETPLAY_NETPLAY_SESSION_H
#define NETWORK_NETPLAY_NETPLAY_SESSION_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "kelora-common/streams/trans_stream.h"
#include "network/net_port_mapping.h"
#include "kelora.h"

// The records of one netplay run: the session, one connection per peer,
// the ring of recent frames with every client's input, and the codecs that
// carry save states. Every netplay file shares them; only the control
// entry (netplay_frontend.cpp) keeps a session. Main thread only.

enum
{
   NETPLAY_MAX_CLIENTS = 32, // player sets are 32-bit bitmaps; the server is client 0
   // Client numbers are slot + 1, so a server serves 31 connections at most.
   NETPLAY_MAX_CONNECTIONS = NETPLAY_MAX_CLIENTS - 1,
   NETPLAY_MAX_DEVICES = 16,
   NETPLAY_NICK_LEN = 32,
   NETPLAY_MAX_STALL_FRAMES = 60,
   NETPLAY_FRAME_RUN_TIME_WINDOW = 120,
   // A slave stores its own input under this number, never sends it.
   NETPLAY_SLAVE_CLIENT = 32,
   NETPLAY_ADDRESS_TEXT_LEN = 64
};

// A connection's mode; the session's own mode uses the same numbers. From
// NETPLAY_CONNECTION_CONNECTED on, the handshake is over.
enum netplay_connection_mode
{
   NETPLAY_CONNECTION_NONE = 0,
   NETPLAY_CONNECTION_DELAYED_DISCONNECT = 1, // gone; its leaving still to be announced
   NETPLAY_CONNECTION_AWAITING_HEADER = 2,
   NETPLAY_CONNECTION_AWAITING_NICK = 3,
   NETPLAY_CONNECTION_AWAITING_PASSWORD = 4, // server only
   NETPLAY_CONNECTION_AWAITING_INFO = 5,
   NETPLAY_CONNECTION_AWAITING_SYNC = 6, // client only
   NETPLAY_CONNECTION_CONNECTED = 7,
   NETPLAY_CONNECTION_SPECTATING = 8,
   NETPLAY_CONNECTION_SLAVE = 9, // plays; its input is never waited for
   NETPLAY_CONNECTION_PLAYING = 10
};

enum netplay_stall_reason
{
   NETPLAY_STALL_NONE = 0,
   NETPLAY_STALL_RUNNING_AHEAD = 1,
   NETPLAY_STALL_SPECTATOR_WAIT = 2,
   NETPLAY_STALL_INPUT_LATENCY = 3,
   NETPLAY_STALL_SERVER_REQUESTED = 4,
   NETPLAY_STALL_NO_CONNECTION = 5
};

// netplay_quirks bits.
enum
{
   NETPLAY_QUIRK_NO_SAVESTATES = 1 << 0,
   NETPLAY_QUIRK_NO_TRANSMISSION = 1 << 1,
   NETPLAY_QUIRK_INITIALIZATION = 1 << 2,
   NETPLAY_QUIRK_ENDIAN_DEPENDENT = 1 << 3,
   NETPLAY_QUIRK_PLATFORM_DEPENDENT = 1 << 4
};

// Share-mode bytes, per device as on the wire.
enum
{
   NETPLAY_SHARE_NO_SHARING = 0x00,
   NETPLAY_SHARE_NO_PREFERENCE = 0x01,
   NETPLAY_SHARE_DIGITAL_BITS = 0x1C,
   NETPLAY_SHARE_DIGITAL_OR = 0x04,
   NETPLAY_SHARE_DIGITAL_XOR = 0x08,
   NETPLAY_SHARE_DIGITAL_VOTE = 0x0C,
   NETPLAY_SHARE_ANALOG_BITS = 0xE0,
   NETPLAY_SHARE_ANALOG_MAX = 0x20,
   NETPLAY_SHARE_ANALOG_AVERAGE = 0x40
};

// A byte ring between the protocol and a non-blocking socket. Positions
// are taken modulo size; it holds at most size - 1 bytes. read is the
// parser's position in a receive ring, between start and end.
struct netplay_socket_buffer
{
   uint8_t *data;
   uint32_t size;
   uint32_t start;
   uint32_t end;
   uint32_t read;
};

// One client's input for one device of one frame; words follow the record
// in the same allocation.
struct netplay_input_entry
{
   struct netplay_input_entry *next;
   bool used;
   uint32_t client; // 0 to 32
   uint32_t size;   // words
   uint32_t *words;
};

// One slot of the frame ring.
struct netplay_delta_frame
{
   bool used;
   uint32_t frame;
   void *state; // state_size bytes, the core's state at the frame's start
   uint32_t crc;
   struct netplay_input_entry *resolved[NETPLAY_MAX_DEVICES];
   struct netplay_input_entry *real[NETPLAY_MAX_DEVICES];
   struct netplay_input_entry *simulated[NETPLAY_MAX_DEVICES];
   bool have_local;
   bool have_real[NETPLAY_MAX_CLIENTS];
};

struct netplay_codec_pair
{
   const struct trans_stream_backend *compression_backend;
   void *compression_stream;
   const struct trans_stream_backend *decompression_backend;
   void *decompression_stream;
};

// A place in the frame ring: the slot and the frame it holds.
struct netplay_position
{
   uint32_t slot;
   uint32_t frame;
};

struct netplay_connection
{
   bool active;
   int socket;
   // The peer's numeric address ("127.0.0.1", an IPv4 peer of the
   // dual-stack listener unmapped); empty when not known.
   char address[NETPLAY_ADDRESS_TEXT_LEN];
   char nick[NETPLAY_NICK_LEN];
   uint32_t salt;
   bool can_play; // server: no password set, or the play password given
   struct netplay_socket_buffer send_ring;
   struct netplay_socket_buffer receive_ring;
   enum netplay_connection_mode mode;
   uint32_t delay_frame; // server: when its leaving is announced; 0 none
   uint32_t compression; // 1 zlib, 0 the pipe form
   bool paused;
   enum netplay_stall_reason stall;
   uint64_t stall_time;
   uint32_t stall_frame;
   // Until the handshake ends: when the connection is hung up (microseconds
   // of the platform's clock).
   uint64_t handshake_deadline;
   // A client's sync whose fixed part is taken while its save RAM is still
   // arriving: the bytes to come, the bytes that came, and whether they go
   // into the core's save RAM (else they are read and dropped).
   bool sync_header_taken;
   uint32_t sync_save_ram_left;
   uint32_t sync_save_ram_done;
   bool sync_save_ram_to_core;
};

struct netplay_session
{
   bool is_server;
   bool is_connected;
   char nick[NETPLAY_NICK_LEN];
   int listen_socket;
   uint32_t self_client;
   enum netplay_connection_mode self_mode;
   struct netplay_connection *connections;
   uint32_t connection_count;
   struct netplay_connection one_connection;
   uint32_t connected_players;
   uint32_t connected_slaves;
   uint32_t client_devices[NETPLAY_MAX_CLIENTS];
   uint32_t device_clients[NETPLAY_MAX_DEVICES];
   uint8_t device_share_modes[NETPLAY_MAX_DEVICES];
   uint32_t self_devices;
   uint32_t desync_count;
   uint32_t config_devices[NETPLAY_MAX_DEVICES];
   bool have_updown_device;

   // The front end's callbacks that netplay forwards to.
   kelo_video_refresh_t video_refresh;
   kelo_audio_sample_t audio_sample;
   kelo_audio_sample_batch_t audio_sample_batch;
   kelo_input_state_t input_state;
   kelo_input_poll_t input_poll;
   // The front end's fast-forward switch, for catching up, and whether it
   // holds the core's input back; set by the control entry (may be NULL).
   void (*set_fast_forward)(bool on);
   bool (*input_blocked)(void);

   uint16_t tcp_port;
   bool nat_traversal;
   // The port-mapping task has not reported yet; what it found.
   bool nat_task_pending;
   struct net_port_mapping nat_state;

   struct netplay_delta_frame *frames;
   uint32_t frame_count;
   struct netplay_codec_pair pipe_codecs;
   struct netplay_codec_pair zlib_codecs;
   uint8_t *zbuffer;
   uint32_t zbuffer_size;
   uint32_t packet_buffer_size;

   struct netplay_position self;
   struct netplay_position run;
   struct netplay_position other;
   struct netplay_position unread;
   struct netplay_position read[NETPLAY_MAX_CLIENTS];
   struct netplay_position server;
   struct netplay_position replay;

   uint32_t state_size;
   bool is_replay;
   bool can_poll;
   bool force_rewind;
   bool force_reset;
   uint64_t quirks;
   bool force_send_state;
   bool state_request_outstanding;
   uint32_t timeout_count;
   bool local_paused;
   bool remote_paused;
   bool stateless_mode;
   uint64_t frame_run_time[NETPLAY_FRAME_RUN_TIME_WINDOW];
   uint32_t frame_run_time_pos;
   uint64_t frame_run_time_sum;
   uint64_t frame_run_time_avg;
   int32_t input_latency_frames;
   enum netplay_stall_reason stall;
   uint64_t stall_time;
   bool catch_up;
   uint64_t catch_up_time;
   uint32_t catch_up_behind;
   int32_t check_frames;
   bool crc_validity_checked;
   bool crcs_valid;

   // The client's save file has been copied beside itself this run.
   bool save_file_backed_up;
};

static inline bool netplay_mode_is_connected(enum netplay_connection_mode mode)
{
   return mode >= NETPLAY_CONNECTION_CONNECTED;
}

static inline bool netplay_mode_is_playing(enum netplay_connection_mode mode)
{
   return mode == NETPLAY_CONNECTION_PLAYING || mode == NETPLAY_CONNECTION_SLAVE;
}

// The slot after (or before) slot in the session's ring.
static inline uint32_t netplay_next_slot(const struct netplay_session *session, uint32_t slot)
{
   return (slot + 1) % session->frame_count;
}

static inline uint32_t netplay_prev_slot(const struct netplay_session *session, uint32_t slot)
{
   return slot == 0 ? session->frame_count - 1 : slot - 1;
}

// Moves a position on by one frame.
static inline void netplay_position_next(const struct netplay_session *session, struct netplay_position *position)
{
   position->slot = netplay_next_slot(session, position->slot);
   position->frame++;
}

// The session's connection for client number client (1 and up, server
// only); NULL when there is none.
static inline struct netplay_connection *netplay_client_connection(struct netplay_session *session, uint32_t client)
{
   return client >= 1 && client <= session->connection_count ? &session->connections[client - 1] : NULL;
}

// Client number of a server's connection (slot + 1).
static inline uint32_t netplay_connection_client(const struct netplay_session *session,
                                                 const struct netplay_connection *connection)
{
   return (uint32_t)(connection - session->connections) + 1;
}

// Ready when slot can hold frame: it holds it already, or it holds a frame
// before other (final, so free to reuse; its input entries are marked free,
// its state buffer kept).
bool netplay_frame_slot_prepare(struct netplay_session *session, struct netplay_delta_frame *slot, uint32_t frame);

// The entry of client in the list at head: an existing used one of that
// size (none with must_create); else a free one of that size taken over
// and zeroed (unless must_not_create); else, unless must_not_create, a new
// zeroed one appended. NULL when none fits or memory runs out.
struct netplay_input_entry *netplay_input_entry_get(struct netplay_input_entry **head, uint32_t client, uint32_t size,
                                                    bool must_create, bool must_not_create);

// Input words of the devices of a bitmap, by each port's configured type.
uint32_t netplay_input_word_count(const struct netplay_session *session, uint32_t devices);

// Words one device of that type sends (the low byte of a configured
// device word): joypad 1, mouse and light gun 2, analog 3, keyboard 5.
uint32_t netplay_device_input_words(uint32_t device_type);

// CRC-32 of the slot's state; 0 without state buffers.
uint32_t netplay_delta_frame_crc(const struct netplay_session *session, const struct netplay_delta_frame *slot);

// Frees every entry of one list.
void netplay_input_list_free(struct netplay_input_entry **head);

#endif
