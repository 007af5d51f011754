/*
 * Drives the command interface through real UDP datagrams and a piped standard input, then checks
 * the bind flags, replies, RAM bytes and shader paths that result. A helper sends a datagram,
 * waits until the interface's socket has it and polls once, all on the test's own thread, so the
 * effects can be checked as soon as the helper returns. Bind flags last until the next poll and
 * have to be read before it, while replies wait in the client's socket. The memory and remote
 * tests add a running core, and the input tests let the core's frames do the polling instead.
 */
#include "network/net_command.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/configuration.h"
#include "input/input_front.h"
#include "kelora-common/log/log.h"
#include "network/net_socket.h"
#include "runloop_iterate.h"
#include "tests/network/cheevos_core_fixture.h"

// The command interface on a real UDP socket on loopback, with a client
// socket of the test's own; standard input is a pipe the test writes.
namespace
{
// A free UDP port on loopback: bound, read back and closed.
uint16_t free_udp_port(void)
{
   // The port in the zeroed address is 0, which lets the system choose a free one, and getsockname
   // tells which. The socket has to be closed again because the caller binds the same number for
   // the interface.
   SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
   struct sockaddr_in at = {};
   at.sin_family = AF_INET;
   at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
   bind(s, (struct sockaddr *)&at, sizeof(at));
   int len = sizeof(at);
   getsockname(s, (struct sockaddr *)&at, &len);
   closesocket(s);
   return ntohs(at.sin_port);
}

// The interface with its socket, and a client that talks to it.
struct command_link
{
   explicit command_link(bool stdin_enable = false)
   {
      // Has to come before free_udp_port, which already opens a socket.
      net_init();
      port = free_udp_port();
      // The arguments are standard input on or off, network on or off, the port, and whether the
      // socket is opened to every interface. With the last one false it is bound to loopback.
      state = command_new(stdin_enable, true, port, false);
      // Left unbound: the first sendto gives it a port of its own, and that is where the interface
      // has to send its replies.
      client = socket(AF_INET, SOCK_DGRAM, 0);
      to.sin_family = AF_INET;
      to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      to.sin_port = htons(port);
   }
   ~command_link()
   {
      command_free(state);
      closesocket(client);
   }

   // Sends text as one datagram and polls once it has arrived.
   void send(const std::string &text)
   {
      // A failed ASSERT leaves just this helper, not the test that called it, and it needs a
      // function returning void.
      ASSERT_EQ(sendto(client, text.data(), (int)text.size(), 0, (struct sockaddr *)&to, sizeof(to)), (int)text.size());
      // command_poll takes what is there at that moment. Without this wait it could run before the
      // datagram has arrived and the checks that follow would see nothing.
      ASSERT_EQ(net_socket_wait(state->net_fd, false, 10000), 1) << "the datagram did not arrive";
      command_poll(state);
   }

   // The reply to the client, or "(none)" when none came within ms.
   std::string reply(unsigned ms = 10000)
   {
      // recv takes one datagram, so two replies need two calls. The string is built from the
      // length received, not up to a zero byte, so a stray zero inside a reply stays visible to
      // the tests.
      if (net_socket_wait((int)client, false, ms) != 1)
         return "(none)";
      char text[1024];
      int got = recv(client, text, sizeof(text), 0);
      return got < 0 ? "(error)" : std::string(text, (size_t)got);
   }

   std::vector<unsigned> pressed(void) const
   {
      // The ids come out in ascending order, whatever the order of the lines in the datagram, so
      // the expected lists have to be sorted.
      std::vector<unsigned> ids;
      for (unsigned id = 0; id < COMMAND_BIND_FLAGS; id++)
         if (command_get(state, id))
            ids.push_back(id);
      return ids;
   }

   uint16_t port = 0;
   struct command_state *state = nullptr;
   SOCKET client = INVALID_SOCKET;
   // Where the client sends: the interface's port on loopback.
   struct sockaddr_in to = {};
};
} // namespace

// A bind name has to match its whole line, case included: lower case or a trailing blank presses
// nothing. Empty lines are skipped, and the last line needs no line feed.
TEST(net_command, a_datagram_presses_its_binds_for_one_poll_only)
{
   command_link link;
   ASSERT_NE(link.state, nullptr);
   const struct
   {
      const char *text;
      std::vector<unsigned> ids;
   } cases[] = {
      {"FAST_FORWARD", {36}},
      {"fast_forward", {}},
      {"FAST_FORWARD ", {}},
      {"PAUSE_TOGGLE\nSCREENSHOT", {48, 56}},
      {"\n\nQUIT\n", {43}},
      {"MENU_B\nMENU_A\nMENU_UP", {0, 4, 8}},
      {"UI_COMPANION_TOGGLE\nGAME_FOCUS_TOGGLE\nSTREAMING_TOGGLE", {69, 70, 73}},
      {"VOLUME_UP\nNETPLAY_GAME_WATCH", {60, 62}},
   };
   // The cases share one link, so a flag that was not cleared would also show up in the next case.
   for (const auto &c : cases)
   {
      link.send(c.text);
      EXPECT_EQ(link.pressed(), c.ids) << c.text;
      // No datagram is waiting here, so this poll has nothing to press and just clears the flags
      // of the one before.
      command_poll(link.state);
      EXPECT_EQ(link.pressed(), std::vector<unsigned>{}) << c.text << ": still pressed a poll later";
   }
}

// An action is answered with a datagram to the client's own port, unlike a bind, which sets a
// flag.
TEST(net_command, actions_answer_the_sender_at_its_own_port)
{
   command_link link;
   ASSERT_NE(link.state, nullptr);
   link.send("VERSION");
   EXPECT_EQ(link.reply(), "1.7.6\n");
   // Words after an action's name are accepted, while a bind name with as much as a trailing blank
   // is not.
   link.send("VERSION extra words");
   EXPECT_EQ(link.reply(), "1.7.6\n");
   // A name that only begins like an action is no action.
   link.send("VERSIONS");
   // send has already polled, so a reply would be on its way by now. A short wait is enough, and
   // the full ten seconds would be spent on each passing run.
   EXPECT_EQ(link.reply(200), "(none)");
   // One datagram can mix both kinds: the bind is pressed and the action is answered by the same
   // poll.
   link.send("FAST_FORWARD\nVERSION");
   EXPECT_EQ(link.pressed(), std::vector<unsigned>{36});
   EXPECT_EQ(link.reply(), "1.7.6\n");
}

TEST(net_command, the_socket_takes_loopback_only_by_default)
{
   net_init();
   uint16_t port = free_udp_port();
   struct command_state *state = command_new(false, true, port, false);
   ASSERT_NE(state, nullptr);
   struct sockaddr_in bound = {};
   int len = sizeof(bound);
   ASSERT_EQ(getsockname((SOCKET)state->net_fd, (struct sockaddr *)&bound, &len), 0);
   EXPECT_EQ(ntohl(bound.sin_addr.s_addr), (unsigned long)INADDR_LOOPBACK);
   EXPECT_EQ(ntohs(bound.sin_port), port);
   // The same port is bound again below, so the first interface has to let go of it here.
   command_free(state);

   state = command_new(false, true, port, true);
   ASSERT_NE(state, nullptr);
   ASSERT_EQ(getsockname((SOCKET)state->net_fd, (struct sockaddr *)&bound, &len), 0);
   EXPECT_EQ(bound.sin_addr.s_addr, htonl(INADDR_ANY)) << "the user opened it to every interface";
   command_free(state);

   // Without the network part there is no socket.
   state = command_new(true, false, port, false);
   ASSERT_NE(state, nullptr);
   // -1 marks an interface without a socket.
   EXPECT_EQ(state->net_fd, -1);
   command_free(state);
}

namespace
{
// Standard input replaced by a pipe the test writes into.
struct stdin_pipe
{
   stdin_pipe()
   {
      // Kept so that the destructor can give the process its own standard input back.
      saved = GetStdHandle(STD_INPUT_HANDLE);
      // The test writes and polls on one thread, so a write that had to wait for a reader would
      // hang. The buffer asked for is far larger than the longest write here, 4094 bytes.
      CreatePipe(&read_end, &write_end, NULL, 65536);
      SetStdHandle(STD_INPUT_HANDLE, read_end);
   }
   ~stdin_pipe()
   {
      // Put back before the pipe is closed, so the process is not left with a closed handle as its
      // standard input.
      SetStdHandle(STD_INPUT_HANDLE, saved);
      CloseHandle(read_end);
      CloseHandle(write_end);
   }
   void write(const std::string &text)
   {
      DWORD written = 0;
      ASSERT_TRUE(WriteFile(write_end, text.data(), (DWORD)text.size(), &written, NULL));
      ASSERT_EQ(written, text.size());
   }
   HANDLE saved = NULL, read_end = NULL, write_end = NULL;
};
} // namespace

TEST(net_command, standard_input_waits_for_the_line_feed_and_drops_a_line_too_long)
{
   // Declared before the interface is created, so that the pipe already is the standard input when
   // command_new runs.
   stdin_pipe in;
   struct command_state *state = command_new(true, false, 0, false);
   ASSERT_NE(state, nullptr);
   auto pressed = [&](unsigned id) { return command_get(state, id); };

   in.write("PAUSE_TOG");
   command_poll(state);
   EXPECT_FALSE(pressed(48));
   // With the pipe empty, a poll has to return without waiting and must keep the half line it
   // holds.
   command_poll(state);
   EXPECT_FALSE(pressed(48)) << "nothing new came";
   // Completes PAUSE_TOGGLE and begins the next line in the same write. "MU" has to stay in the
   // buffer until "TE" and its line feed follow.
   in.write("GLE\r\nMU");
   command_poll(state);
   EXPECT_TRUE(pressed(48)) << "a carriage return ends a line as well";
   EXPECT_FALSE(pressed(57));
   in.write("TE\nQUIT\n");
   command_poll(state);
   EXPECT_TRUE(pressed(57));
   EXPECT_TRUE(pressed(43));
   // stdin_buf_ptr counts the characters held for an unfinished line. Both lines were complete, so
   // nothing is left over.
   EXPECT_EQ(state->stdin_buf_ptr, 0u);

   // 4094 characters still wait for their line feed; one more fills the
   // buffer, and the line is dropped whole.
   in.write(std::string(4094, 'A'));
   command_poll(state);
   EXPECT_EQ(state->stdin_buf_ptr, 4094u);
   in.write("A");
   command_poll(state);
   EXPECT_EQ(state->stdin_buf_ptr, 0u);
   // The line feed first ends the line that was too long, so that MUTE starts a line of its own.
   in.write("\nMUTE\n");
   command_poll(state);
   EXPECT_TRUE(pressed(57)) << "the next line is read as it is";
   command_free(state);
}

// The argument is command, host and port, separated by semicolons. The port may be written in
// decimal or in hexadecimal with 0x.
TEST(net_command, sending_needs_a_known_command_and_reaches_the_port_given)
{
   net_init();
   uint16_t port = free_udp_port();
   struct command_state *state = command_new(false, true, port, false);
   ASSERT_NE(state, nullptr);
   const std::string ports[] = {std::to_string(port), "0x" + [&] {
                                   // Eight characters are enough: a 16-bit port has at most four
                                   // hexadecimal digits, plus the terminating zero.
                                   char hex[8];
                                   snprintf(hex, sizeof(hex), "%x", port);
                                   return std::string(hex);
                                }()};
   for (const std::string &p : ports)
   {
      ASSERT_TRUE(network_cmd_send(("PAUSE_TOGGLE;127.0.0.1;" + p).c_str())) << p;
      ASSERT_EQ(net_socket_wait(state->net_fd, false, 10000), 1) << p;
      command_poll(state);
      EXPECT_TRUE(command_get(state, 48)) << p;
   }
   // Leading and doubled semicolons leave empty fields, which do not shift the host and port to
   // other places. The host may also be a name.
   ASSERT_TRUE(network_cmd_send((";;SCREENSHOT;;localhost;" + std::to_string(port)).c_str()))
      << "empty fields are skipped";
   ASSERT_EQ(net_socket_wait(state->net_fd, false, 10000), 1);
   command_poll(state);
   EXPECT_TRUE(command_get(state, 56));

   // Refused are a name in the wrong case, an empty text, separators alone, and a name that merely
   // begins like a known one.
   for (const char *bad : {"pause_toggle;127.0.0.1", "", ";;;", "VERSIONS"})
      EXPECT_FALSE(network_cmd_send(bad)) << bad;
   EXPECT_EQ(net_socket_wait(state->net_fd, false, 200), 0) << "an unknown command went out";
   command_free(state);
}

// The memory commands on the test core's RAM through its memory map: RAM
// bytes 0-255 from address 0, bytes 256-271 from 0x1000; 0x500 maps
// nowhere.
class net_command_memory : public cheevos_core
{
protected:
   void SetUp() override
   {
      cheevos_core::SetUp();
      // Needs the base class set up first. The RAM is filled after a frame has run, so the pattern
      // is what the tests find.
      start({{"TEST_CORE_MEMORY_MAP", "2"}, {"TEST_CORE_SYSTEM_RAM_SIZE", "512"}});
      frame();
      // Each byte is its index plus 0x20, cut to 8 bits: 0x10 holds 30, 0xFD holds 1D, and 0x100,
      // the second bank's first byte, holds 20 again.
      for (unsigned i = 0; i < RAM_SEEN; i++)
         ram()[i] = expected[i] = (uint8_t)(i + 0x20);
   }
   // Copies both banks, so comparing with expected also reveals a byte written where none should
   // be.
   std::vector<uint8_t> now(void)
   {
      return std::vector<uint8_t>(ram(), ram() + RAM_SEEN);
   }
   // The 256 bytes of the first bank and the 16 of the second.
   static const unsigned RAM_SEEN = 272;
   std::vector<uint8_t> expected = std::vector<uint8_t>(RAM_SEEN);
   // Built with the fixture, before SetUp starts the core, and freed after TearDown. It therefore
   // outlives a stop and restart of the core inside a test.
   command_link link;
};

// The reply repeats the address as it was sent, then the bytes up to the bank's end: FD with a
// count of 8 gives just FD, FE and FF. A count that is zero, negative or absent gives no bytes,
// and an address that maps nowhere gives -1.
TEST_F(net_command_memory, reads_answer_the_bytes_held_up_to_the_banks_end)
{
   ASSERT_NE(link.state, nullptr);
   const struct
   {
      const char *command;
      const char *reply;
   } cases[] = {
      {"READ_CORE_RAM 10 4", "READ_CORE_RAM 10 30 31 32 33\n"},
      {"READ_CORE_RAM FD 8", "READ_CORE_RAM FD 1D 1E 1F\n"},
      {"READ_CORE_RAM 1000 2", "READ_CORE_RAM 1000 20 21\n"},
      {"READ_CORE_RAM 100E 100000", "READ_CORE_RAM 100E 2E 2F\n"},
      {"READ_CORE_RAM 4 0", "READ_CORE_RAM 4\n"},
      {"READ_CORE_RAM 4 -3", "READ_CORE_RAM 4\n"},
      {"READ_CORE_RAM 4", "READ_CORE_RAM 4\n"},
      {"READ_CORE_RAM 500 4", "READ_CORE_RAM 500 -1\n"},
   };
   for (const auto &c : cases)
   {
      link.send(c.command);
      EXPECT_EQ(link.reply(), c.reply) << c.command;
   }
}

TEST_F(net_command_memory, a_read_reply_never_passes_its_256_bytes)
{
   ASSERT_NE(link.state, nullptr);
   // A bank of 4 KiB from address 0: the count is cut to what the reply
   // holds.
   stop();
   // Started without the memory map, so that one bank is long enough for the reply's size, not the
   // bank's end, to set the limit.
   start({{"TEST_CORE_SYSTEM_RAM_SIZE", "4096"}});
   frame();
   link.send("READ_CORE_RAM 0 4096");
   std::string reply = link.reply();
   EXPECT_LE(reply.size(), 255u);
   EXPECT_EQ(reply.substr(0, 15), "READ_CORE_RAM 0");
   EXPECT_EQ(reply.back(), '\n');
   // "READ_CORE_RAM 0" and the line feed take 16 characters and each byte takes three, a blank and
   // two digits. A remainder would mean a byte was cut in half. 79 bytes make 253 characters, and
   // an 80th would make 256.
   EXPECT_EQ((reply.size() - 16) % 3, 0u) << reply;
   EXPECT_GT(reply.size(), 240u) << "as many bytes as fit";

   // A long address text is cut as well; the reply still ends its line.
   for (const char *count : {" 4", " 0"})
   {
      // 300 zeros still mean address 0, but the text alone is longer than a whole reply, with
      // bytes to follow or without.
      link.send("READ_CORE_RAM " + std::string(300, '0') + count);
      reply = link.reply();
      EXPECT_LE(reply.size(), 255u) << count;
      EXPECT_EQ(reply.back(), '\n') << count;
      EXPECT_EQ(reply.find('\0'), std::string::npos) << count;
   }
   link.send("READ_CORE_RAM " + std::string(300, '5') + " 4");
   reply = link.reply();
   // The address gives way, not the ending: after the 14 characters of "READ_CORE_RAM " and before
   // the 4 of " -1" and its line feed, 237 of the 300 digits fit.
   EXPECT_EQ(reply.size(), 255u);
   EXPECT_EQ(reply.substr(reply.size() - 4), " -1\n") << "an address past every bank";
   EXPECT_EQ(reply.find('\0'), std::string::npos);
}

// expected is carried from step to step, so each comparison also proves that the earlier writes
// are still in place.
TEST_F(net_command_memory, writes_store_each_byte_and_stop_at_the_banks_end)
{
   ASSERT_NE(link.state, nullptr);
   link.send("WRITE_CORE_RAM 10 01 02 ");
   expected[0x10] = 0x01;
   expected[0x11] = 0x02;
   EXPECT_EQ(now(), expected) << "two bytes, the trailing blank none";

   // RAM byte 0x100 follows the first bank's last byte, but belongs to the
   // second bank.
   link.send("WRITE_CORE_RAM FE 1FF 7 8 9");
   // 1FF is stored as FF and 7 fills the bank's last byte. 8 and 9 are dropped, although the RAM
   // goes on at 0x100.
   expected[0xFE] = 0xFF;
   expected[0xFF] = 0x07;
   EXPECT_EQ(now(), expected) << "the low 8 bits, and nothing past the bank's end";

   link.send("WRITE_CORE_RAM 1000 11 zz 12");
   // The 12 after "zz" is not stored either, so byte 0x101 keeps its 21.
   expected[0x100] = 0x11;
   EXPECT_EQ(now(), expected) << "writing stops at the first word that is no number";

   link.send("WRITE_CORE_RAM 500 55");
   link.send("WRITE_CORE_RAM 500");
   EXPECT_EQ(now(), expected) << "an address that maps nowhere";
   // Replies queue up in order at the client. Had one of the writes answered, that answer would be
   // received here first. The third byte, 32, is still the fill pattern: 0x12 plus 0x20.
   link.send("READ_CORE_RAM 10 3");
   EXPECT_EQ(link.reply(), "READ_CORE_RAM 10 01 02 32\n") << "the writes answered nothing";
}

namespace
{
// The handler is a plain function with nowhere to pass a test's own object, so the paths are kept
// here. The tests share the list and have to clear it before use.
std::vector<std::string> applied_shaders;
bool record_shader(const char *path)
{
   applied_shaders.push_back(path);
   return true;
}
} // namespace

TEST(net_command, set_shader_from_loopback_applies_any_path)
{
   command_link link;
   ASSERT_NE(link.state, nullptr);
   applied_shaders.clear();
   // Set before the datagrams go out, because the poll inside send calls the handler. It is taken
   // away again before the check, so a failure cannot leave it set for later tests.
   command_set_shader_handler(record_shader);
   link.send("SET_SHADER C:\\shaders\\crt.slangp");
   link.send("SET_SHADER \\\\host\\share\\x.slangp");
   command_set_shader_handler(nullptr);
   EXPECT_EQ(applied_shaders, (std::vector<std::string>{"C:\\shaders\\crt.slangp", "\\\\host\\share\\x.slangp"}));
}

// The interface as the input front runs it: started from the settings,
// polled by every input poll of the core's frames, its binds read by the
// next frame's checks.
class net_command_input : public cheevos_core
{
protected:
   void TearDown() override
   {
      // The test frees the interface itself at the end of each round. This repeated call is for a
      // test that an ASSERT ended early. The fast-forward state is global and would carry over
      // into the next test.
      input_driver_deinit_command_interface();
      input_nonblock_state = false;
      cheevos_core::TearDown();
   }
   // Frames until the fast-forward state is on, at most 30 s of them.
   bool frames_until_fast_forward(void)
   {
      // The datagram arrives at a time of its own and is polled inside frame, so frames are run
      // until its effect shows. The loop stops at the first frame with fast-forward on, which lets
      // the caller check the very next one.
      ULONGLONG deadline = GetTickCount64() + 30000;
      while (!input_nonblock_state && GetTickCount64() < deadline)
         frame();
      return input_nonblock_state;
   }
};

TEST_F(net_command_input, a_bind_name_presses_its_bind_for_exactly_one_poll)
{
   start();
   frame();
   struct settings *s = config_get_ptr();
   s->bools.network_cmd_enable = true;
   s->bools.stdin_cmd_enable = false;
   // A port past the range is taken as the last port.
   for (uint32_t setting : {(uint32_t)free_udp_port(), 70000u})
   {
      SCOPED_TRACE(setting);
      // Has to be stored before the interface is started from the settings.
      s->uints.network_cmd_port = setting;
      ASSERT_TRUE(input_driver_init_command_interface());
      // The sender addresses the port really bound: for a setting of 70000 that is 65535.
      std::string target = "127.0.0.1;" + std::to_string(setting > 65535 ? 65535 : setting);

      // Held for one poll: on for one frame's checks, off at the next.
      ASSERT_TRUE(network_cmd_send(("FAST_FORWARD_HOLD;" + target).c_str()));
      ASSERT_TRUE(frames_until_fast_forward());
      frame();
      EXPECT_FALSE(input_nonblock_state) << "the hold outlived its poll";

      // The toggle flips it once, not at every frame after.
      ASSERT_TRUE(network_cmd_send(("FAST_FORWARD;" + target).c_str()));
      ASSERT_TRUE(frames_until_fast_forward());
      // An odd number of frames: a toggle taken again on each of them would flip five times and
      // end up off.
      for (int i = 0; i < 5; i++)
         frame();
      EXPECT_TRUE(input_nonblock_state);
      ASSERT_TRUE(network_cmd_send(("FAST_FORWARD;" + target).c_str()));
      // The helper waits for on, so the way back to off needs its own loop with the same limit.
      ULONGLONG deadline = GetTickCount64() + 30000;
      while (input_nonblock_state && GetTickCount64() < deadline)
         frame();
      EXPECT_FALSE(input_nonblock_state);
      // Ends this round's interface, so that the next one starts with the other port setting.
      input_driver_deinit_command_interface();
   }
}

// Senders other than this machine, from a second address on the loopback
// of a network namespace of the test's own (tests/network/
// net_command_remote.sh); skipped elsewhere.
class net_command_remote : public cheevos_core
{
protected:
   void SetUp() override
   {
      // Without the variable the test is skipped before the core is set up, and remote stays empty
      // as the sign of that.
      const char *address = getenv("VANTORO_COMMAND_REMOTE_ADDRESS");
      if (!address)
         GTEST_SKIP() << "needs the network namespace of net_command_remote.sh";
      remote = address;
      cheevos_core::SetUp();
      start({{"TEST_CORE_MEMORY_MAP", "2"}, {"TEST_CORE_SYSTEM_RAM_SIZE", "512"}});
      frame();
      net_init();
      client = socket(AF_INET, SOCK_DGRAM, 0);
      struct sockaddr_in from = {};
      from.sin_family = AF_INET;
      inet_pton(AF_INET, address, &from.sin_addr);
      // Gives the client the second address as its sender, with a port chosen by the system.
      // Replies come back to this socket.
      ASSERT_EQ(bind(client, (struct sockaddr *)&from, sizeof(from)), 0) << "the second address is missing";
      applied_shaders.clear();
      command_set_shader_handler(record_shader);
   }
   void TearDown() override
   {
      command_set_shader_handler(nullptr);
      // The interface is created by each test, not by SetUp, so state is still null when the test
      // was skipped or ended early.
      command_free(state);
      if (client != INVALID_SOCKET)
         closesocket(client);
      // TearDown runs after a skipped SetUp too. The base class may be torn down just when its own
      // SetUp was called.
      if (!remote.empty())
         cheevos_core::TearDown();
   }
   // Sends text to address and the interface's port; true when the
   // interface received it (and polled).
   bool send(const char *address, const std::string &text, unsigned ms = 10000)
   {
      // The test has to set port and state first. Unlike command_link's send, a datagram that does
      // not arrive is a result here, not a failure, and then nothing is polled.
      struct sockaddr_in to = {};
      to.sin_family = AF_INET;
      to.sin_port = htons(port);
      inet_pton(AF_INET, address, &to.sin_addr);
      sendto(client, text.data(), (int)text.size(), 0, (struct sockaddr *)&to, sizeof(to));
      if (net_socket_wait(state->net_fd, false, ms) != 1)
         return false;
      command_poll(state);
      return true;
   }
   std::string reply(unsigned ms = 10000)
   {
      if (net_socket_wait((int)client, false, ms) != 1)
         return "(none)";
      char text[1024];
      int got = recv(client, text, sizeof(text), 0);
      return got < 0 ? "(error)" : std::string(text, (size_t)got);
   }

   std::string remote;
   uint16_t port = 0;
   struct command_state *state = nullptr;
   SOCKET client = INVALID_SOCKET;
};

TEST_F(net_command_remote, by_default_nothing_from_another_address_is_taken)
{
   port = free_udp_port();
   state = command_new(false, true, port, false);
   ASSERT_NE(state, nullptr);
   // The socket is bound to loopback, so a datagram to the second address never reaches it and the
   // wait runs out.
   EXPECT_FALSE(send(remote.c_str(), "VERSION", 1000)) << "the port answers at the other address";
   // Sent to loopback from the other address, it arrives and is dropped.
   // (Wine sends from the address of the route, so python3 sends it.)
   test_scratch_dir dir;
   test_shell_run run;
   // Runs in the background, because the script waits up to two seconds for an answer while this
   // test receives and polls. It exits with 1 when an answer comes and with 0 when its wait runs
   // out.
   ASSERT_TRUE(test_shell_start(dir, "sender",
                                "python3 -c \"import socket\n"
                                "s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
                                "s.bind(('" +
                                   remote +
                                   "', 0))\n"
                                   "s.sendto(b'WRITE_CORE_RAM 10 01\\nVERSION\\nQUIT', ('127.0.0.1', " +
                                   std::to_string(port) +
                                   "))\n"
                                   "s.settimeout(2)\n"
                                   "try:\n    s.recv(100)\n    raise SystemExit(1)\n"
                                   "except socket.timeout:\n    pass\n\"\n",
                                &run))
      << run.error;
   // The long limit leaves time for python3 to start.
   ASSERT_EQ(net_socket_wait(state->net_fd, false, 30000), 1);
   command_poll(state);
   EXPECT_EQ(test_shell_wait(run), 0) << "the sender got an answer";
   // None of the datagram's three lines may take effect: no byte written, no version answered, no
   // QUIT pressed.
   EXPECT_EQ(ram()[0x10], 0);
   EXPECT_FALSE(command_get(state, 43));
}

TEST_F(net_command_remote, opened_to_others_the_commands_work_but_shaders_stay_in_their_folders)
{
   struct settings *s = config_get_ptr();
   // One folder ends in a separator and the other is written with a forward slash and no ending,
   // so both spellings of a setting are covered.
   snprintf(s->paths.video_shader_dir, sizeof(s->paths.video_shader_dir), "C:\\shaders\\");
   snprintf(s->paths.kgui_config_directory, sizeof(s->paths.kgui_config_directory), "D:/kgui");
   port = free_udp_port();
   state = command_new(false, true, port, true);
   ASSERT_NE(state, nullptr);
   ASSERT_TRUE(send(remote.c_str(), "VERSION"));
   EXPECT_EQ(reply(), "1.7.6\n");
   ASSERT_TRUE(send(remote.c_str(), "WRITE_CORE_RAM 10 01 02\nQUIT"));
   EXPECT_EQ(ram()[0x10], 1);
   EXPECT_EQ(ram()[0x11], 2);
   EXPECT_TRUE(command_get(state, 43));

   // A path is applied when it lies below one of the two folders, whatever its case or slashes,
   // and is handed on as it was sent. Refused are paths with "..", a folder whose name just begins
   // the same, the folder itself, network and device paths, a stream suffix, relative paths and
   // other places.
   const struct
   {
      const char *path;
      bool applied;
   } cases[] = {
      {"C:\\shaders\\crt\\crt.slangp", true},
      {"c:/Shaders/crt.slangp", true},
      {"D:\\kgui\\theme.slangp", true},
      {"C:\\shaders\\..\\secret.slangp", false},
      {"C:\\shaders\\crt\\..\\..\\x.slangp", false},
      {"C:\\shadersx\\crt.slangp", false},
      {"C:\\shaders", false},
      {"\\\\host\\share\\crt.slangp", false},
      {"//host/share/C:/shaders/crt.slangp", false},
      {"\\\\?\\C:\\shaders\\crt.slangp", false},
      {"\\\\.\\C:\\shaders\\crt.slangp", false},
      {"C:\\shaders\\crt.slangp:stream", false},
      {"shaders\\crt.slangp", false},
      {"E:\\elsewhere\\crt.slangp", false},
   };
   // Each refusal is logged with the sender.
   test_scratch_dir dir;
   bool verbose = *log_verbosity_flag();
   *log_verbosity_flag() = true;
   // Sends the log to a file, so the refusals can be counted after the loop.
   ASSERT_TRUE(log_file_open(dir.file("log.txt").c_str()));
   size_t refused = 0;
   for (const auto &c : cases)
   {
      // Cleared for each case, so that an applied path cannot pass for the result of the next one.
      applied_shaders.clear();
      ASSERT_TRUE(send(remote.c_str(), std::string("SET_SHADER ") + c.path));
      EXPECT_EQ(applied_shaders, c.applied ? std::vector<std::string>{c.path} : std::vector<std::string>{}) << c.path;
      // Counted from the table: with 3 of its 14 paths applied, 11 refusals are expected.
      refused += c.applied ? 0 : 1;
   }
   // Closed before it is read, so that the last lines are in the file.
   log_file_close();
   *log_verbosity_flag() = verbose;
   std::string log = test_read_file(dir.file("log.txt"));
   std::string line = "[WARN] Command \"SET_SHADER\" refused from " + remote + ".\n";
   size_t found = 0;
   for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
      found++;
   // Equal, not at least: a refusal logs its line once, and an applied path logs none.
   EXPECT_EQ(found, refused) << log;
}
