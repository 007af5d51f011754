// Netplay's handshake and the commands of a connected peer: any bytes as
// what the peer sends, through a stand-in for the socket. The input is
// [setup][the peer's bytes]; the setup's bits:
//   0  this side serves (else it is the client of the peer)
//   1  the server has a password ("pw")
//   2  the core cannot serialize
//   3  a whole handshake of the peer comes first (a client's header, nick
//      and info; or a server's header, nick, info and sync), so that the
//      bytes after it reach the commands
//   4, 5  the stand-in hands the bytes over 1, 7, 64 at a time, or all
//   6  CRC checks every 30 frames
// A few frames after the bytes are used up the peer closes its end. The
// session must end without a broken record: every ring position inside
// its ring, at most 31 connections, devices only 0 to 15, client numbers
// below 32.
#include <stdio.h>
#include <string.h>

#include <initializer_list>
#include <string>

#include "config/configuration.h"
#include "core/core.h"
#include "fuzz/fuzz_targets.h"
#include "kelora-common/log/log.h"
#include "network/netplay/netplay_frame.h"
#include "network/netplay/netplay_handshake.h"
#include "network/netplay/netplay_platform.h"
#include "network/netplay/netplay_protocol.h"
#include "network/netplay/netplay_session.h"
#include "runloop.h"

namespace
{
enum
{
   FUZZ_LISTEN_FD = 3,
   FUZZ_PEER_FD = 4,
   FUZZ_FRAMES = 2000,
   // Frames the session gets to parse what it holds once every byte is
   // handed over, before the peer closes its end.
   FUZZ_IDLE_FRAMES = 3
};

struct fuzz_peer
{
   std::string bytes;
   size_t offset;
   size_t piece;
   bool accepted;
   bool closed;
   uint64_t now;
};
fuzz_peer peer;

int fuzz_listen(uint16_t)
{
   return FUZZ_LISTEN_FD;
}

int fuzz_connect(const char *, uint16_t)
{
   return FUZZ_PEER_FD;
}

int fuzz_readable(int fd)
{
   return fd == FUZZ_LISTEN_FD && !peer.accepted ? 1 : 0;
}

int fuzz_accept(int, char *address, size_t size)
{
   peer.accepted = true;
   snprintf(address, size, "127.0.0.1");
   return FUZZ_PEER_FD;
}

bool fuzz_set_nonblocking(int)
{
   return true;
}

int64_t fuzz_recv(int, void *data, size_t len)
{
   // A closed stream fails the read even with bytes left in the ring, so
   // the peer closes only once the session has had time to read them.
   if (peer.offset >= peer.bytes.size())
      return peer.closed ? -1 : 0;
   size_t n = peer.bytes.size() - peer.offset;
   if (n > peer.piece)
      n = peer.piece;
   if (n > len)
      n = len;
   memcpy(data, peer.bytes.data() + peer.offset, n);
   peer.offset += n;
   return (int64_t)n;
}

bool fuzz_send_blocking(int, const void *, size_t)
{
   return true;
}

int64_t fuzz_send_nonblocking(int, const void *, size_t len)
{
   return (int64_t)len;
}

void fuzz_close(int)
{
}

bool fuzz_random(void *data, size_t len)
{
   memset(data, 0x5A, len);
   return true;
}

// The stand-in always has bytes (or the end) to read.
int fuzz_wait_readable(const int *, size_t, unsigned)
{
   return 1;
}

uint64_t fuzz_now(void)
{
   return peer.now += 5000;
}

const struct netplay_platform_ops fuzz_ops = {
   .listen = fuzz_listen,
   .connect = fuzz_connect,
   .readable = fuzz_readable,
   .accept = fuzz_accept,
   .wait_readable = fuzz_wait_readable,
   .set_nonblocking = fuzz_set_nonblocking,
   .recv = fuzz_recv,
   .send_blocking = fuzz_send_blocking,
   .send_nonblocking = fuzz_send_nonblocking,
   .close = fuzz_close,
   .random = fuzz_random,
   .now_usec = fuzz_now,
};

// The core: a state of 64 bytes (none when it cannot serialize) and save
// RAM of 512 bytes.
bool fuzz_core_serializes;
uint8_t fuzz_save_ram[512];

size_t fuzz_serialize_size(void)
{
   return fuzz_core_serializes ? 64 : 0;
}

bool fuzz_serialize(void *data, size_t size)
{
   if (!fuzz_core_serializes || size < 64)
      return false;
   memset(data, 0x11, 64);
   return true;
}

void *fuzz_memory_data(unsigned id)
{
   return id == 0 ? fuzz_save_ram : NULL;
}

size_t fuzz_memory_size(unsigned id)
{
   return id == 0 ? sizeof(fuzz_save_ram) : 0;
}

std::string fuzz_words(std::initializer_list<uint32_t> words)
{
   std::string bytes;
   for (uint32_t word : words)
   {
      uint32_t be = netplay_be32(word);
      bytes.append((const char *)&be, 4);
   }
   return bytes;
}

std::string fuzz_message(uint32_t cmd, const std::string &payload)
{
   return fuzz_words({cmd, (uint32_t)payload.size()}) + payload;
}

std::string fuzz_text(const char *text)
{
   std::string field(text);
   field.resize(32, '\0');
   return field;
}

// A peer's whole handshake: as a client of this server, or as the server
// of this client.
std::string fuzz_handshake(bool this_serves)
{
   std::string info = fuzz_text("test core") + fuzz_text("1.0") + fuzz_words({0});
   std::string head = fuzz_words({NETPLAY_MAGIC, NETPLAY_PLATFORM_WORD, 1, 0, 5, NETPLAY_IMPLEMENTATION}) +
                      fuzz_message(NETPLAY_CMD_NICK, fuzz_text("peer")) + fuzz_message(NETPLAY_CMD_INFO, info);
   if (this_serves)
      return head;
   std::string sync = fuzz_words({7, 1});
   for (int port = 0; port < 16; port++)
      sync += fuzz_words({port == 0 ? 1u : 0u});
   sync += std::string(16, '\0');
   for (int device = 0; device < 16; device++)
      sync += fuzz_words({device == 0 ? 1u : 0u});
   sync += fuzz_text("fuzz") + std::string(sizeof(fuzz_save_ram), '\x42');
   return head + fuzz_message(NETPLAY_CMD_SYNC, sync);
}

void fuzz_check_session(const struct netplay_session *session)
{
   fuzz_check(session->connection_count <= NETPLAY_MAX_CONNECTIONS, "netplay: more than 31 connections");
   fuzz_check(session->self_client < NETPLAY_MAX_CLIENTS, "netplay: a client number of 32 or more");
   fuzz_check(session->self_devices <= 0xFFFF, "netplay: devices above 15");
   for (uint32_t client = 0; client < NETPLAY_MAX_CLIENTS; client++)
      fuzz_check(session->client_devices[client] <= 0xFFFF, "netplay: a client with devices above 15");
   for (uint32_t i = 0; i < session->connection_count; i++)
   {
      const struct netplay_connection *connection = &session->connections[i];
      for (const struct netplay_socket_buffer *ring : {&connection->send_ring, &connection->receive_ring})
         fuzz_check(!ring->data || (ring->start < ring->size && ring->end < ring->size && ring->read < ring->size),
                    "netplay: a ring position outside its ring");
   }
}
} // namespace

int fuzz_netplay(const uint8_t *data, size_t size)
{
   if (size < 1)
      return 0;
   uint8_t setup = data[0];
   bool serves = setup & 1;
   static const size_t pieces[] = {1, 7, 64, (size_t)-1};
   peer = {};
   peer.piece = pieces[(setup >> 4) & 3];
   peer.bytes = (setup & 8 ? fuzz_handshake(serves) : "") + std::string((const char *)data + 1, size - 1);
   fuzz_core_serializes = !(setup & 4);

   // Every refusal is logged: millions of runs would flood the fuzzer's
   // output, so the log stays silent while the target runs.
   bool *verbose = log_verbosity_flag();
   bool saved_verbose = *verbose;
   *verbose = false;
   struct core_api_table *core = core_api_table_ptr();
   struct core_api_table saved_core = *core;
   core->serialize_size = fuzz_serialize_size;
   core->serialize = fuzz_serialize;
   core->get_memory_data = fuzz_memory_data;
   core->get_memory_size = fuzz_memory_size;
   core->set_controller_port_device = NULL;
   struct kelo_system_info saved_info = runloop_system_info_ptr()->info;
   runloop_system_info_ptr()->info.core_name = "test core";
   runloop_system_info_ptr()->info.core_version = "1.0";
   struct settings *settings = config_get_ptr();
   uint32_t saved_device = settings ? settings->uints.input_kelora_device[0] : 0;
   char saved_password[sizeof(settings->paths.netplay_password)] = "";
   if (settings)
   {
      memcpy(saved_password, settings->paths.netplay_password, sizeof(saved_password));
      strcpy(settings->paths.netplay_password, setup & 2 ? "pw" : "");
      settings->uints.input_kelora_device[0] = 1;
   }
   netplay_platform_set(&fuzz_ops);

   struct netplay_session *session = netplay_new(serves ? NULL : "peer", 0, false, setup & 0x40 ? 30 : 0, NULL, false,
                                                 "fuzz", setup & 4 ? NETPLAY_QUIRK_NO_SAVESTATES : 0);
   fuzz_check(session != NULL, "netplay: no session over the stand-in");
   unsigned idle = 0;
   for (unsigned frame = 0; frame < FUZZ_FRAMES; frame++)
   {
      if (peer.offset >= peer.bytes.size() && ++idle > FUZZ_IDLE_FRAMES)
         peer.closed = true;
      enum netplay_step_result step = netplay_pre_frame_step(session);
      if (step == NETPLAY_STEP_RUN)
         step = netplay_post_frame_step(session);
      bool client_on = step != NETPLAY_STEP_ENDED;
      fuzz_check_session(session);
      bool gone = serves ? peer.accepted && !session->connections[0].active : !client_on;
      if (gone)
         break;
   }
   netplay_free(session);

   netplay_platform_set(NULL);
   if (settings)
   {
      memcpy(settings->paths.netplay_password, saved_password, sizeof(saved_password));
      settings->uints.input_kelora_device[0] = saved_device;
   }
   runloop_system_info_ptr()->info = saved_info;
   *core = saved_core;
   *verbose = saved_verbose;
   return 0;
}
