/*
 * Drives real netplay sessions over loopback sockets against a scripted peer, with a stub core
 * behind them. Session and peer share one thread, so the peer's sockets do not block, and its
 * waiting loops run netplay_test_frame between attempts to let the session answer. The builders at
 * the top make the bytes the peer sends, and join and serve use them to play the opening exchange
 * from either side. The fixture installs the stub core, captures the log and frees the sessions it
 * started.
 */
#include "tests/network/netplay_test_support.h"

#include <ws2tcpip.h>

#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "config/configuration.h"
#include "core/core.h"
#include "kelora-common/hash/sha256.h"
#include "kelora-common/log/log.h"
#include "network/netplay/netplay_buffer.h"
#include "network/netplay/netplay_frame.h"
#include "network/netplay/netplay_handshake.h"
#include "network/netplay/netplay_peers.h"
#include "runloop.h"

// Words go out in network byte order: 0x23 becomes the bytes 00 00 00 23.
std::string netplay_test_words(std::initializer_list<uint32_t> words)
{
   std::string bytes;
   for (uint32_t word : words)
   {
      uint32_t be = htonl(word);
      bytes.append((const char *)&be, sizeof(be));
   }
   return bytes;
}

// The second word counts the payload alone, so a message with an empty payload is eight bytes long
// and says 0.
std::string netplay_test_message(uint32_t cmd, const std::string &payload)
{
   return netplay_test_words({cmd, (uint32_t)payload.size()}) + payload;
}

// Six words make 24 bytes, with the salt fourth, at offset 12, which is where join reads it.
std::string netplay_test_header(uint32_t salt, uint32_t version, uint32_t implementation, uint32_t magic,
                                uint32_t platform, uint32_t compression)
{
   return netplay_test_words({magic, platform, compression, salt, version, implementation});
}

// With terminate the text is cut one byte short, so a zero always ends the field; without it the
// text may fill the field. In a size of 4, "abcd" becomes "abc" and a zero, or all four letters.
std::string netplay_test_text(const std::string &text, size_t size, bool terminate)
{
   std::string field = text.substr(0, terminate ? size - 1 : size);
   field.resize(size, '\0');
   return field;
}

std::string netplay_test_info(const std::string &core, const std::string &version, uint32_t crc)
{
   return netplay_test_text(core) + netplay_test_text(version) + netplay_test_words({crc});
}

// The order of the fields is the format: frame and client, sixteen words of which only the first
// is 1, sixteen zero bytes, sixteen zero words, the nick, then the save RAM. The save RAM has no
// length of its own and takes up the rest of the payload.
std::string netplay_test_sync(uint32_t frame, uint32_t client, const std::string &save_ram, const std::string &nick)
{
   std::string payload = netplay_test_words({frame, client});
   for (int port = 0; port < 16; port++)
      payload += netplay_test_words({port == 0 ? 1u : 0u});
   payload += std::string(16, '\0');
   for (int device = 0; device < 16; device++)
      payload += netplay_test_words({0});
   payload += netplay_test_text(nick) + save_ram;
   return netplay_test_message(0x23, payload);
}

// The salt is hashed as eight upper-case hex digits directly before the password: salt 0x1A with
// "pw" hashes "0000001Apw". The result is the 64 hex digits without a terminator.
std::string netplay_test_password_hash(uint32_t salt, const std::string &password)
{
   char text[200];
   snprintf(text, sizeof(text), "%08X%s", salt, password.c_str());
   char hash[65];
   sha256_hex(hash, text, strlen(text));
   return std::string(hash, 64);
}

// A word that does not lie wholly within bytes reads as 0, so a caller that must tell the two
// apart has to check the length first.
uint32_t netplay_test_word(const std::string &bytes, size_t offset)
{
   uint32_t word = 0;
   if (offset + 4 <= bytes.size())
      memcpy(&word, bytes.data() + offset, 4);
   return ntohl(word);
}

// --- The peer -----------------------------------------------------------------

netplay_test_peer::~netplay_test_peer()
{
   close();
   if (listener != INVALID_SOCKET)
      closesocket(listener);
}

static void netplay_test_nonblocking(SOCKET s)
{
   u_long on = 1;
   ioctlsocket(s, FIONBIO, &on);
}

// The connect itself blocks, so its result is known on return. It needs no session frame, because
// the system completes it from the listener's backlog before the server accepts. Only then is the
// socket made non-blocking.
bool netplay_test_peer::connect(int to)
{
   WSADATA data;
   WSAStartup(MAKEWORD(2, 2), &data);
   fd = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
   sockaddr_in address = {};
   address.sin_family = AF_INET;
   address.sin_port = htons((u_short)to);
   address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
   if (fd == INVALID_SOCKET || ::connect(fd, (sockaddr *)&address, sizeof(address)) != 0)
      return false;
   netplay_test_nonblocking(fd);
   return true;
}

bool netplay_test_peer::listen()
{
   WSADATA data;
   WSAStartup(MAKEWORD(2, 2), &data);
   listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
   // The port stays 0, so the system picks a free one and getsockname tells which.
   sockaddr_in address = {};
   address.sin_family = AF_INET;
   address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
   int length = sizeof(address);
   if (listener == INVALID_SOCKET || bind(listener, (sockaddr *)&address, sizeof(address)) != 0 ||
       ::listen(listener, 4) != 0 || getsockname(listener, (sockaddr *)&address, &length) != 0)
      return false;
   port = ntohs(address.sin_port);
   return true;
}

bool netplay_test_peer::accept(struct netplay_session *session, DWORD ms)
{
   netplay_test_nonblocking(listener);
   ULONGLONG deadline = GetTickCount64() + ms;
   while (GetTickCount64() < deadline)
   {
      fd = ::accept(listener, NULL, NULL);
      if (fd != INVALID_SOCKET)
      {
         netplay_test_nonblocking(fd);
         return true;
      }
      if (session)
         netplay_test_frame(session);
      Sleep(1);
   }
   return false;
}

// The session does not run in here, so the bytes have to fit into the socket buffers of both ends;
// otherwise the loop waits out its five seconds and returns false.
bool netplay_test_peer::send(const std::string &bytes)
{
   size_t sent = 0;
   ULONGLONG deadline = GetTickCount64() + 5000;
   while (sent < bytes.size() && GetTickCount64() < deadline)
   {
      int n = ::send(fd, bytes.data() + sent, (int)(bytes.size() - sent), 0);
      if (n > 0)
         sent += (size_t)n;
      else if (WSAGetLastError() != WSAEWOULDBLOCK)
         return false;
      else
         Sleep(1);
   }
   return sent == bytes.size();
}

// Takes what the socket has into out: false once the stream has ended.
static bool netplay_test_take(netplay_test_peer *peer, std::string *out, size_t limit)
{
   char buffer[65536];
   while (out->size() < limit)
   {
      // Never asks for more than the limit leaves, so bytes of the next message stay in the socket
      // for the next read.
      size_t want = limit - out->size() < sizeof(buffer) ? limit - out->size() : sizeof(buffer);
      int n = recv(peer->fd, buffer, (int)want, 0);
      if (n > 0)
      {
         out->append(buffer, (size_t)n);
         continue;
      }
      // A result of 0 is an orderly close. An error other than "would block" counts as an end too,
      // and ended stays set from then on.
      if (n == 0 || WSAGetLastError() != WSAEWOULDBLOCK)
         peer->ended = true;
      break;
   }
   return !peer->ended;
}

// Succeeds only with exactly n bytes. On a timeout or an ended stream it returns false and leaves
// in out what had come.
bool netplay_test_peer::read(struct netplay_session *session, size_t n, std::string *out, DWORD ms)
{
   out->clear();
   ULONGLONG deadline = GetTickCount64() + ms;
   while (out->size() < n)
   {
      if (!netplay_test_take(this, out, n) || GetTickCount64() >= deadline)
         return out->size() == n;
      if (out->size() < n)
      {
         if (session)
            netplay_test_frame(session);
         Sleep(1);
      }
   }
   return true;
}

// Waits the whole time unless the stream ends, since it cannot know whether more is coming; the
// limit is in effect none.
std::string netplay_test_peer::read_for(struct netplay_session *session, DWORD ms)
{
   std::string out;
   ULONGLONG deadline = GetTickCount64() + ms;
   while (GetTickCount64() < deadline && netplay_test_take(this, &out, (size_t)-1 / 2))
   {
      if (session)
         netplay_test_frame(session);
      Sleep(1);
   }
   return out;
}

// The end of a stream shows only after the bytes before it are read, so these are collected and
// handed out through before.
bool netplay_test_peer::closed(struct netplay_session *session, DWORD ms, std::string *before)
{
   std::string out;
   ULONGLONG deadline = GetTickCount64() + ms;
   while (GetTickCount64() < deadline && netplay_test_take(this, &out, (size_t)-1 / 2))
   {
      if (session)
         netplay_test_frame(session);
      Sleep(1);
   }
   if (before)
      *before = out;
   return ended;
}

void netplay_test_peer::close()
{
   if (fd != INVALID_SOCKET)
      closesocket(fd);
   // Resetting fd lets the destructor call close again after a test has done so.
   fd = INVALID_SOCKET;
}

// Flushing comes last, so that whatever the earlier steps queued goes out in the same call. A
// connection whose flush fails is hung up.
void netplay_test_frame(struct netplay_session *session)
{
   if (session->is_server)
   {
      netplay_handshake_accept(session);
      netplay_announce_delayed_leaves(session);
   }
   netplay_handshake_expire(session);
   netplay_read_network(session, false);
   for (uint32_t i = 0; i < session->connection_count; i++)
   {
      struct netplay_connection *connection = &session->connections[i];
      if (connection->active && !netplay_buffer_flush(&connection->send_ring, connection->socket, false))
         netplay_hangup(session, connection);
   }
}

// The condition is tested before the deadline, so one that already holds runs no frame, and one
// met by the last frame still counts.
bool netplay_test_until(struct netplay_session *session, const std::function<bool()> &done, DWORD ms)
{
   ULONGLONG deadline = GetTickCount64() + ms;
   while (!done())
   {
      if (GetTickCount64() >= deadline)
         return false;
      netplay_test_frame(session);
      Sleep(1);
   }
   return true;
}

// The listening socket may be of either address family, hence the storage type; 0 means the port
// could not be read.
int netplay_test_port(const struct netplay_session *session)
{
   sockaddr_storage address = {};
   int length = sizeof(address);
   if (getsockname((SOCKET)session->listen_socket, (sockaddr *)&address, &length) != 0)
      return 0;
   if (address.ss_family == AF_INET6)
      return ntohs(((sockaddr_in6 *)&address)->sin6_port);
   return ntohs(((sockaddr_in *)&address)->sin_port);
}

// --- The front end ------------------------------------------------------------

static netplay_test_core test_core;
// Set by a test to choose the content CRC the netplay code sees; SetUp returns it to 0.
uint32_t netplay_test_content_crc;

// content_get_crc, as the network tests link it (tests/CMakeLists.txt).
extern "C" uint32_t __wrap__Z15content_get_crcv(void)
{
   return netplay_test_content_crc;
}

netplay_test_core *netplay_test_core_get(void)
{
   return &test_core;
}

static size_t netplay_test_serialize_size(void)
{
   return test_core.state_size;
}

// Fills each state with the count of states made so far, so two in a row differ: the first is all
// 0x01, the second all 0x02, and the 256th wraps to 0x00. A state size of 0 stands for a core that
// cannot save.
static bool netplay_test_serialize(void *data, size_t size)
{
   if (!test_core.state_size || size < test_core.state_size)
      return false;
   test_core.serializations++;
   memset(data, (int)(test_core.serializations & 0xFF), test_core.state_size);
   return true;
}

// The pointer leads straight into save_ram, so a test must not resize it while a session may still
// use the memory.
static void *netplay_test_memory_data(unsigned id)
{
   return id == 0 && !test_core.save_ram.empty() ? test_core.save_ram.data() : NULL;
}

static size_t netplay_test_memory_size(unsigned id)
{
   return id == 0 ? test_core.save_ram.size() : 0;
}

static void netplay_test_port_device(unsigned port, unsigned device)
{
   test_core.port_devices.emplace_back(port, device);
}

void netplay_session_test::SetUp()
{
   ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
   settings = config_get_ptr();
   ASSERT_NE(settings, nullptr);
   // Players 1 and 2 hold joypads.
   settings->uints.input_kelora_device[0] = 1;
   settings->uints.input_kelora_device[1] = 1;
   // The stub core is static, so without this the sizes, counts and recorded devices of one test
   // would reach the next.
   test_core = netplay_test_core();
   netplay_test_content_crc = 0;
   struct core_api_table *core = core_api_table_ptr();
   core->serialize_size = netplay_test_serialize_size;
   core->serialize = netplay_test_serialize;
   core->get_memory_data = netplay_test_memory_data;
   core->get_memory_size = netplay_test_memory_size;
   core->set_controller_port_device = netplay_test_port_device;
   runloop_system_info_ptr()->info.core_name = "test core";
   runloop_system_info_ptr()->info.core_version = "1.0";
   *log_verbosity_flag() = true;
   capture = new test_stderr_capture(dir.file("log.txt"));
}

void netplay_session_test::TearDown()
{
   // Sessions go first, while the core table and the run loop still exist and the capture still
   // takes what freeing them logs. A test must not free a listed session itself, or it would be
   // freed twice.
   for (struct netplay_session *session : sessions)
      netplay_free(session);
   captured = capture->finish();
   delete capture;
   *log_verbosity_flag() = false;
   *core_api_table_ptr() = {};
   runloop_system_info_ptr()->info = {};
   runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
   if (HasFailure())
      printf("The log of the test:\n%s\n", captured.c_str());
}

std::string netplay_session_test::log()
{
   // The capture is still running, so buffered output has to reach the file before it is read.
   fflush(stderr);
   return test_read_file(capture->path);
}

struct netplay_session *netplay_session_test::start_server(uint64_t quirks)
{
   // With port 0 the system chooses one, which netplay_test_port finds out.
   struct netplay_session *session = netplay_new(NULL, 0, false, 0, NULL, false, "host", quirks);
   if (session)
      sessions.push_back(session);
   return session;
}

struct netplay_session *netplay_session_test::start_client(int port, uint64_t quirks)
{
   struct netplay_session *session = netplay_new("127.0.0.1", (uint16_t)port, false, 0, NULL, false, "guest", quirks);
   if (session)
      sessions.push_back(session);
   return session;
}

// Plays a client up to the server's first input message. Each read takes an exact count, so one
// wrong size would shift all that follow. The nick is 8 + 32 = 40 bytes and the core info 8 + 32 +
// 32 + 4 = 76. seen gets all the server's bytes, but only on success.
bool netplay_session_test::join(netplay_test_peer *peer, struct netplay_session *server, const std::string &nick,
                                const std::string &password, std::string *seen)
{
   std::string header, got, all;
   if (!peer->connect(netplay_test_port(server)) || !peer->read(server, 24, &header))
      return false;
   all = header;
   uint32_t salt = netplay_test_word(header, 12);
   if (!peer->send(netplay_test_header() + netplay_test_message(0x20, netplay_test_text(nick))) ||
       !peer->read(server, 40, &got))
      return false;
   all += got;
   // A salt of 0 means that the server asks for no password, so no hash is sent.
   if (salt && !peer->send(netplay_test_message(0x21, netplay_test_password_hash(salt, password))))
      return false;
   if (!peer->read(server, 76, &got))
      return false;
   all += got;
   if (!peer->send(netplay_test_message(0x22, netplay_test_info())) || !peer->read(server, 8, &got))
      return false;
   all += got;
   // The sync message varies in length with the save RAM, so its size is taken from its own
   // header.
   uint32_t size = netplay_test_word(got, 4);
   if (netplay_test_word(got, 0) != 0x23 || !peer->read(server, size, &got))
      return false;
   all += got;
   // The frame's input follows at once: the server has none of its own.
   if (!peer->read(server, 12, &got) || netplay_test_word(got, 0) != 0x04)
      return false;
   all += got;
   if (seen)
      *seen = all;
   return true;
}

// Plays the server for a real client and stops once the client's core info has come; the sync
// message is left to the test. On failure *client may still be set, and the fixture frees it
// either way.
bool netplay_session_test::serve(netplay_test_peer *host, struct netplay_session **client)
{
   if (!host->listen())
      return false;
   *client = start_client(host->port);
   std::string got;
   return *client && host->accept(*client) && host->read(*client, 24, &got) &&
          host->send(netplay_test_header() + netplay_test_message(0x20, netplay_test_text("host"))) &&
          host->read(*client, 40, &got) && host->send(netplay_test_message(0x22, netplay_test_info())) &&
          host->read(*client, 76, &got);
}
