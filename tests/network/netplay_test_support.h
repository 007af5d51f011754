#ifndef VANTORO_TESTS_NETWORK_NETPLAY_TEST_SUPPORT_H
#define VANTORO_TESTS_NETWORK_NETPLAY_TEST_SUPPORT_H

#include <winsock2.h>

#include <gtest/gtest.h>

#include <stdint.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "network/netplay/netplay_session.h"
#include "tests/support/test_support.h"

// Sessions of netplay in the test process, and peers the tests script over
// loopback sockets: the session runs its frame steps while a peer waits.

// A message as it goes on the wire: command, payload size, payload.
std::string netplay_test_message(uint32_t cmd, const std::string &payload = "");
// Words in network order.
std::string netplay_test_words(std::initializer_list<uint32_t> words);
// A connection header; every field may differ from ours.
std::string netplay_test_header(uint32_t salt = 0, uint32_t version = 5, uint32_t implementation = 0x201,
                                uint32_t magic = 0x56544E50, uint32_t platform = 0x00020004, uint32_t compression = 1);
// A text field of size bytes (the text cut to fit, NUL-padded; with
// terminate false, the bytes as given without a NUL).
std::string netplay_test_text(const std::string &text, size_t size = 32, bool terminate = true);
// An INFO payload.
std::string netplay_test_info(const std::string &core = "test core", const std::string &version = "1.0",
                              uint32_t crc = 0);
// A SYNC of frame for client number client, port 0 a joypad, no player,
// with nick and save RAM.
std::string netplay_test_sync(uint32_t frame, uint32_t client, const std::string &save_ram,
                              const std::string &nick = "guest");
// The 64 hex digits a client sends for password under salt.
std::string netplay_test_password_hash(uint32_t salt, const std::string &password);
// The 32-bit big-endian word at offset of bytes.
uint32_t netplay_test_word(const std::string &bytes, size_t offset);

// One side of a loopback TCP stream, non-blocking, that the test scripts.
struct netplay_test_peer
{
   netplay_test_peer() = default;
   ~netplay_test_peer();
   netplay_test_peer(const netplay_test_peer &) = delete;
   netplay_test_peer &operator=(const netplay_test_peer &) = delete;

   // Connects to 127.0.0.1:port.
   bool connect(int port);
   // Listens on 127.0.0.1 on a port of the system's choosing (port).
   bool listen();
   // Takes the connection waiting on the listening socket, running session
   // meanwhile.
   bool accept(struct netplay_session *session, DWORD ms = 5000);
   bool send(const std::string &bytes);
   // Reads exactly n bytes into out, running session's frame steps between
   // polls; false after ms or when the stream ended first.
   bool read(struct netplay_session *session, size_t n, std::string *out, DWORD ms = 5000);
   // What arrives within ms, running session meanwhile (the stream may end).
   std::string read_for(struct netplay_session *session, DWORD ms);
   // True once the session has closed the stream, within ms, running it
   // meanwhile; the bytes that came before go to before.
   bool closed(struct netplay_session *session, DWORD ms = 5000, std::string *before = nullptr);
   void close();

   SOCKET fd = INVALID_SOCKET;
   SOCKET listener = INVALID_SOCKET;
   int port = 0;
   bool ended = false;
};

// Pumps session as its frames would, without the frame step: peers are
// taken, messages read and what it queued flushed (a client that lost its
// server stays).
void netplay_test_frame(struct netplay_session *session);
// Runs session's frame steps until done says so; false when ms passed
// first.
bool netplay_test_until(struct netplay_session *session, const std::function<bool()> &done, DWORD ms = 5000);

// The loopback port session's listening socket took.
int netplay_test_port(const struct netplay_session *session);

// What the tests' core is: a state of state_size bytes (0: it cannot
// serialize) that counts its serializations, and save RAM of that size.
struct netplay_test_core
{
   size_t state_size = 64;
   std::vector<uint8_t> save_ram = std::vector<uint8_t>(256, 0x5A);
   unsigned serializations = 0;
   std::vector<std::pair<unsigned, unsigned>> port_devices; // what the core was given
};
netplay_test_core *netplay_test_core_get(void);
// The content CRC-32 netplay reads (the test's in place of a loaded
// content's); 0 at the start of each test.
extern uint32_t netplay_test_content_crc;

// A test with the front end a session needs: settings, a core named "test
// core" version "1.0" that serializes, the log on and captured.
class netplay_session_test : public ::testing::Test
{
protected:
   void SetUp() override;
   void TearDown() override;
   // A server listening on a loopback port of its own, or a client of port.
   struct netplay_session *start_server(uint64_t quirks = 0);
   struct netplay_session *start_client(int port, uint64_t quirks = 0);
   // The client peer's whole handshake with the server session (no
   // password unless given): the server's header, nick, info, sync and
   // the frame's NOINPUT come back in seen; false when any step failed.
   bool join(netplay_test_peer *peer, struct netplay_session *server, const std::string &nick,
             const std::string &password = "", std::string *seen = nullptr);
   // The server peer's side up to its sync: it accepts a new client
   // session, trades headers ("host"'s) and nicks, and infos.
   bool serve(netplay_test_peer *host, struct netplay_session **client);
   // The log so far (since SetUp).
   std::string log();
   struct settings *settings = nullptr;
   test_scratch_dir dir;
   std::vector<struct netplay_session *> sessions;
   test_stderr_capture *capture = nullptr;
   std::string captured;
};

#endif
