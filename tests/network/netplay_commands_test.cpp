/*
 * Sends hand-built netplay messages to a real session over loopback and checks how it reacts: the
 * log line, whether the connection survives, the state it keeps and the bytes it sends back. Two
 * tables go through single commands, one for a server and one for a client; the tests after them
 * follow exchanges that take several messages or frames. The session moves on only while a helper
 * runs its frames, so a test sends first and then reads or waits through the session. Messages
 * left over from a join have to be read off beforehand, or they would be taken for the answer.
 */
#include "network/netplay/netplay_commands.h"

#include <gtest/gtest.h>

#include <string>

#include "config/configuration.h"
#include "network/netplay/netplay_buffer.h"
#include "network/netplay/netplay_peers.h"
#include "tests/network/netplay_test_support.h"

namespace
{
// One command from a connected peer: whether the peer plays when it is
// sent, what is logged, and whether the connection goes.
struct command_case
{
   // Shown by SCOPED_TRACE when a row fails. Of the other fields, logged must turn up in what the
   // log gains after bytes are sent, and drops says whether the connection has to close or stay.
   const char *name;
   bool plays;
   std::string bytes;
   const char *logged;
   bool drops;
   // A state may only come from a server's one client: no bystander.
   bool alone = false;
};

// Holds the two starting points, a server with a joined peer and a client with a synced host, and
// the check that both tables share. Both setup methods return null when a step fails, so callers
// assert on the result before they use it.
class netplay_commands : public netplay_session_test
{
protected:
   // A server with a spectating bystander and peer joined (playing on
   // device 0 when plays).
   struct netplay_session *serve_peer(netplay_test_peer *peer, netplay_test_peer *bystander, bool plays)
   {
      // The order of the joins fixes the slots: the bystander takes slot 0 and the peer slot 1,
      // which makes the peer client 2 in its messages. Without a bystander the peer is in slot 0.
      struct netplay_session *server = start_server();
      std::string got;
      if (!server || (bystander && !join(bystander, server, "watcher")) || !join(peer, server, "guest"))
         return nullptr;
      // Asks for device 0 (bit 0 of the word) and waits for the answer: 68 bytes, an 8 byte header
      // and the 60 of a mode change, whose command is 0x26.
      if (plays && (!peer->send(netplay_test_message(0x25, netplay_test_words({1}))) || !peer->read(server, 68, &got) ||
                    netplay_test_word(got, 0) != 0x26))
         return nullptr;
      // The bystander's view of the join.
      if (bystander)
         bystander->read_for(server, 50);
      return server;
   }

   // A client session whose host peer has sent its sync (frame 5, client
   // 1) and read the client's play request.
   struct netplay_session *client_of(netplay_test_peer *host)
   {
      // Reading the 12 byte play request (header and one word) proves that the client took the
      // sync, and it clears the stream: what the host reads next is an answer to the test's own
      // message.
      struct netplay_session *client = nullptr;
      std::string got;
      if (!serve(host, &client) || !host->send(netplay_test_sync(5, 1, std::string(256, '\0'))) ||
          !host->read(client, 12, &got) || netplay_test_word(got, 0) != 0x25)
         return nullptr;
      return client;
   }

   // Sends the case's bytes and checks what the session made of them.
   void check(struct netplay_session *session, netplay_test_peer *peer, const command_case &c, unsigned slot)
   {
      // Joining has already written to the log, and the search must not find a line from then, so
      // it starts at this length.
      size_t log_before = log().size();
      ASSERT_TRUE(peer->send(c.bytes));
      std::string before;
      if (c.drops)
      {
         // A drop may take up to 5 seconds to show. For a connection that should stay, the session
         // is run for 150 ms instead, time enough for the message to be parsed and a wrong close
         // to be noticed.
         EXPECT_TRUE(peer->closed(session, 5000, &before));
         EXPECT_FALSE(session->connections[slot].active);
      }
      else
      {
         EXPECT_FALSE(peer->closed(session, 150, &before));
         EXPECT_TRUE(session->connections[slot].active);
      }
      // A refusal's NAK goes out before the close.
      if (c.drops && *c.logged && std::string(c.logged).find("disconnected") == std::string::npos)
      {
         // Searched for anywhere in what came before the close, since other messages may precede
         // it. Rows whose log line says "disconnected" are left out: there the peer itself ended
         // the session, so there is nothing to refuse.
         EXPECT_NE(before.find(netplay_test_message(0x01)), std::string::npos) << "a NAK";
      }
      EXPECT_NE(log().find(c.logged, log_before), std::string::npos) << log().substr(log_before);
   }
};

// Builds the 60 bytes of a mode change: three words, 16 zero bytes and a 32 byte nick. In mode the
// low bits are the client number, 0x80000000 marks the receiver itself and 0x40000000 marks
// playing. So 0xC0000001 tells client 1 that it plays, 0x80000001 that it now spectates, and a
// plain 2 that client 2 has left.
std::string mode_payload(uint32_t frame, uint32_t mode, uint32_t devices, const std::string &nick = "other")
{
   return netplay_test_words({frame, mode, devices}) + std::string(16, '\0') + netplay_test_text(nick);
}

// Every command a server hears from a client, good, of a wrong size, from a
// spectator: only the peer at fault goes, the bystander stays.
TEST_F(netplay_commands, a_server_checks_each_command_of_a_client)
{
   // Inputs carry a frame, the client number and the device's words. The server awaits frame 1
   // from client 2, so {1, 2, 0x10} is taken, {5, 2, 0} is out of order, and a fourth word is too
   // much for the one device held. States carry a frame and the size 64 before the packed bytes;
   // the row over the buffer is one byte longer than those two words and twice 64.
   command_case cases[] = {
      {"ack", false, netplay_test_message(0x00), "", false},
      {"ack with payload", false, netplay_test_message(0x00, "xxxx"),
       "[ERROR] NETPLAY_CMD_ACK received an unexpected payload size.", true},
      {"nak", false, netplay_test_message(0x01), "\"guest\" has disconnected", true},
      {"disconnect", false, netplay_test_message(0x02), "[INFO] [netplay] \"guest\" has disconnected", true},
      {"input too short", true, netplay_test_message(0x03, "abcd"),
       "[ERROR] NETPLAY_CMD_INPUT too short, no frame/client number.", true},
      {"input from a spectator", false, netplay_test_message(0x03, netplay_test_words({1, 2, 0})),
       "[ERROR] Netplay input from non-participating player.", true},
      {"input of a wrong size", true, netplay_test_message(0x03, netplay_test_words({1, 2, 0, 0})),
       "[ERROR] NETPLAY_CMD_INPUT received an unexpected payload size.", true},
      {"input out of order", true, netplay_test_message(0x03, netplay_test_words({5, 2, 0})),
       "[ERROR] Netplay input out of order.", true},
      {"input", true, netplay_test_message(0x03, netplay_test_words({1, 2, 0x10})), "", false},
      {"noinput", true, netplay_test_message(0x04, netplay_test_words({0})),
       "[ERROR] NETPLAY_CMD_NOINPUT from a client.", true},
      {"spectate with payload", true, netplay_test_message(0x24, "abcd"),
       "[ERROR] Unexpected payload in NETPLAY_CMD_SPECTATE.", true},
      {"spectate as a spectator", false, netplay_test_message(0x24), "", true},
      {"spectate", true, netplay_test_message(0x24), "[INFO] [netplay] Player guest has left the game", false},
      {"play of a wrong size", false, netplay_test_message(0x25), "[ERROR] Incorrect NETPLAY_CMD_PLAY payload size.",
       true},
      {"play as a player", true, netplay_test_message(0x25, netplay_test_words({0})), "", true},
      {"play", false, netplay_test_message(0x25, netplay_test_words({0})),
       "[INFO] [netplay] guest has joined as player 1", false},
      {"mode", false, netplay_test_message(0x26, mode_payload(0, 0, 0)), "[ERROR] NETPLAY_CMD_MODE from client.", true},
      {"mode refused", false, netplay_test_message(0x27, netplay_test_words({1})),
       "[ERROR] NETPLAY_CMD_MODE_REFUSED from client.", true},
      {"crc of a wrong size", false, netplay_test_message(0x40, "abcd"),
       "[ERROR] NETPLAY_CMD_CRC received unexpected payload size.", true},
      {"crc of an unknown frame", false, netplay_test_message(0x40, netplay_test_words({77, 1})), "", false},
      {"request savestate", false, netplay_test_message(0x41), "", false},
      {"request savestate with payload", false, netplay_test_message(0x41, "abcd"),
       "[ERROR] NETPLAY_CMD_REQUEST_SAVESTATE received an unexpected payload size.", true},
      {"load savestate from a spectator", false, netplay_test_message(0x42, netplay_test_words({1, 64})),
       "[ERROR] Netplay state load from a spectator.", true},
      {"load savestate of 7 bytes", true, netplay_test_message(0x42, "1234567"),
       "[ERROR] CMD_LOAD_SAVESTATE received an unexpected payload size.", true, true},
      {"load savestate over the buffer", true, netplay_test_message(0x42, std::string(64 * 2 + 9, 'z')),
       "[ERROR] CMD_LOAD_SAVESTATE received an unexpected payload size.", true, true},
      {"load savestate out of order", true, netplay_test_message(0x42, netplay_test_words({7, 64}) + "xx"),
       "[ERROR] CMD_LOAD_SAVESTATE loading a state out of order!", true, true},
      {"load savestate of another size", true, netplay_test_message(0x42, netplay_test_words({1, 65}) + "xx"),
       "[ERROR] CMD_LOAD_SAVESTATE received an unexpected save state size.", true, true},
      {"load savestate that does not inflate", true,
       netplay_test_message(0x42, netplay_test_words({1, 64}) + "not a zlib stream"),
       "[ERROR] CMD_LOAD_SAVESTATE received a save state that does not decompress whole.", true, true},
      {"reset of a wrong size", true, netplay_test_message(0x46, netplay_test_words({1, 1})),
       "[ERROR] CMD_LOAD_SAVESTATE received an unexpected payload size.", true, true},
      {"reset", true, netplay_test_message(0x46, netplay_test_words({1})), "", false, true},
      {"pause of a wrong size", true, netplay_test_message(0x43, std::string(31, 'n')),
       "[ERROR] NETPLAY_CMD_PAUSE received invalid payload size.", true},
      {"pause from a spectator", false, netplay_test_message(0x43, netplay_test_text("guest")), "", false},
      {"pause", true, netplay_test_message(0x43, netplay_test_text("guest")),
       "[INFO] [netplay] Netplay peer \"guest\" paused", false},
      {"resume with payload", true, netplay_test_message(0x44, "abcd"),
       "[ERROR] NETPLAY_CMD_RESUME received an unexpected payload size.", true},
      {"resume", true, netplay_test_message(0x44), "", false},
      {"stall", true, netplay_test_message(0x45, netplay_test_words({10})), "[ERROR] Netplay client requested a stall?",
       true},
      {"an unknown command", false, netplay_test_message(0x99), "[ERROR] Unknown netplay command received.", true},
      {"a handshake command", false, netplay_test_message(0x20, netplay_test_text("again")),
       "[ERROR] Unknown netplay command received.", true},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.name);
      // New peers and a new server for each row, as many rows end the connection or change who
      // plays, and the next row counts on the slots and frame of a fresh start.
      netplay_test_peer peer, bystander;
      struct netplay_session *server = serve_peer(&peer, c.alone ? nullptr : &bystander, c.plays);
      ASSERT_NE(server, nullptr);
      // A row that runs alone has no bystander ahead of its peer, so the peer is in slot 0 there.
      check(server, &peer, c, c.alone ? 0 : 1);
      if (!c.alone)
      {
         EXPECT_TRUE(server->connections[0].active) << "the bystander stays";
      }
   }
}

// The commands a client hears from its server.
TEST_F(netplay_commands, a_client_checks_each_command_of_its_server)
{
   // The client was synced at frame 5 as client 1, and the rows are built around that: noinput for
   // 5 is taken, for 4 ignored, for 6 refused. Devices are a bit mask, so 5 (bits 0 and 2) is
   // logged as devices 1 and 3, while 0x10000 is bit 16, one past the last. Client 32 is likewise
   // the first number refused. The plays field has no part here.
   command_case cases[] = {
      {"noinput of a wrong size", false, netplay_test_message(0x04),
       "[ERROR] NETPLAY_CMD_NOINPUT received an unexpected payload size.", true},
      {"noinput", false, netplay_test_message(0x04, netplay_test_words({5})), "", false},
      {"noinput of a frame gone", false, netplay_test_message(0x04, netplay_test_words({4})), "", false},
      {"noinput of a frame to come", false, netplay_test_message(0x04, netplay_test_words({6})),
       "[ERROR] NETPLAY_CMD_NOINPUT for invalid frame.", true},
      {"spectate", false, netplay_test_message(0x24), "[ERROR] NETPLAY_CMD_SPECTATE from a server.", true},
      {"play", false, netplay_test_message(0x25, netplay_test_words({0})), "[ERROR] NETPLAY_CMD_PLAY from a server.",
       true},
      {"mode of a wrong size", false, netplay_test_message(0x26, std::string(59, '\0')),
       "[ERROR] Invalid payload size for NETPLAY_CMD_MODE.", true},
      {"mode of client 32", false, netplay_test_message(0x26, mode_payload(5, 0x40000000u | 32, 1)),
       "[ERROR] Received NETPLAY_CMD_MODE for a higher player number than we support.", true},
      {"mode of device 16", false, netplay_test_message(0x26, mode_payload(5, 0xC0000001u, 0x10000)),
       "[ERROR] Received NETPLAY_CMD_MODE for input devices that do not exist.", true},
      {"mode out of order", false, netplay_test_message(0x26, mode_payload(9, 0xC0000001u, 1)),
       "[ERROR] Received mode change out of order.", true},
      {"mode: playing", false, netplay_test_message(0x26, mode_payload(5, 0xC0000001u, 1)),
       "[INFO] [netplay] You have joined as player 1", false},
      {"mode: playing on two devices", false, netplay_test_message(0x26, mode_payload(5, 0xC0000001u, 5)),
       "[INFO] [netplay] You have joined with input devices 1, 3", false},
      {"mode: spectating", false, netplay_test_message(0x26, mode_payload(5, 0x80000001u, 0)),
       "[INFO] [netplay] You have left the game", false},
      {"mode: another plays", false, netplay_test_message(0x26, mode_payload(5, 0x40000002u, 2, "other")),
       "[INFO] [netplay] other has joined as player 2", false},
      {"mode: another leaves", false, netplay_test_message(0x26, mode_payload(5, 2, 0, "other")),
       "[INFO] [netplay] Player other has left the game", false},
      {"mode refused of a wrong size", false, netplay_test_message(0x27),
       "[ERROR] Received invalid payload size for NETPLAY_CMD_MODE_REFUSED.", true},
      {"mode refused 1", false, netplay_test_message(0x27, netplay_test_words({1})),
       "[INFO] [netplay] You do not have permission to play", false},
      {"mode refused 2", false, netplay_test_message(0x27, netplay_test_words({2})),
       "[INFO] [netplay] There are no free player slots", false},
      {"mode refused 3", false, netplay_test_message(0x27, netplay_test_words({3})),
       "[INFO] [netplay] Cannot switch to play mode", false},
      {"mode refused 4", false, netplay_test_message(0x27, netplay_test_words({4})),
       "[INFO] [netplay] The input devices requested are not available", false},
      {"mode refused 9", false, netplay_test_message(0x27, netplay_test_words({9})),
       "[INFO] [netplay] Cannot switch to play mode", false},
      {"stall of a wrong size", false, netplay_test_message(0x45),
       "[ERROR] NETPLAY_CMD_STALL with incorrect payload size.", true},
      {"stall", false, netplay_test_message(0x45, netplay_test_words({100})), "", false},
      {"input of client 40", false, netplay_test_message(0x03, netplay_test_words({5, 40})),
       "[ERROR] NETPLAY_CMD_INPUT received data for an unsupported client.", true},
      {"input of a client not playing", false, netplay_test_message(0x03, netplay_test_words({5, 2})),
       "[ERROR] Invalid NETPLAY_CMD_INPUT player number.", true},
      {"load savestate without a size", false, netplay_test_message(0x42, netplay_test_words({5})),
       "[ERROR] CMD_LOAD_SAVESTATE received an unexpected payload size.", true},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.name);
      netplay_test_peer host;
      struct netplay_session *client = client_of(&host);
      ASSERT_NE(client, nullptr);
      // Slot 0 is the client's connection to its server.
      check(client, &host, c, 0);
   }
}

// A repeat of an input already had is read whole and dropped: the message
// after it parses.
TEST_F(netplay_commands, a_repeated_input_then_a_pause_still_parses)
{
   netplay_test_peer peer, bystander;
   struct netplay_session *server = serve_peer(&peer, &bystander, true);
   ASSERT_NE(server, nullptr);
   std::string input = netplay_test_message(0x03, netplay_test_words({1, 2, 0x21}));
   ASSERT_TRUE(peer.send(input));
   // Lets the first copy be handled in a frame of its own, so the copy sent next is a true repeat.
   netplay_test_frame(server);
   // Sent in one piece, so the pause header directly follows the repeat. Were the repeat dropped
   // without its payload being read, the payload would be parsed as the next command and the pause
   // would be lost.
   ASSERT_TRUE(peer.send(input + netplay_test_message(0x43, netplay_test_text("guest"))));
   EXPECT_TRUE(netplay_test_until(server, [&] { return server->connections[1].paused; }));
   EXPECT_TRUE(server->remote_paused);
   // Client 2 is now awaited at frame 2: the first copy moved it on from 1, and the repeat did not
   // move it again.
   EXPECT_EQ(server->read[2].frame, 2u);
   struct netplay_input_entry *entry = server->frames[1].real[0];
   ASSERT_NE(entry, nullptr);
   EXPECT_EQ(entry->words[0], 0x21u);
   // The bystander hears of the pause under the player's nick.
   std::string relayed;
   // The first 40 bytes, a header and the 32 byte nick, have to be the pause itself, so neither
   // copy of the input may have reached the bystander ahead of it.
   ASSERT_TRUE(bystander.read(server, 40, &relayed));
   EXPECT_EQ(relayed, netplay_test_message(0x43, netplay_test_text("guest")));
}

// The server's decisions: shared devices, refusals by reason.
TEST_F(netplay_commands, play_requests_are_granted_shared_or_refused_by_reason)
{
   // A request that names no device is expected to be refused below for want of a free one, so the
   // second port must not offer a device beside the shared first one.
   settings->uints.input_kelora_device[1] = 0;
   struct netplay_session *server = start_server();
   ASSERT_NE(server, nullptr);
   netplay_test_peer peers[4];
   for (int i = 0; i < 4; i++)
      ASSERT_TRUE(join(&peers[i], server, "p" + std::to_string(i)));
   // The answer to a play request word: MODE (with its devices) or the
   // refusal's reason.
   auto ask = [&](int i, uint32_t word, uint32_t *devices) -> uint32_t {
      std::string got;
      // Grants to other peers are announced to this one too. They are read off first, or the 8
      // byte header read next would belong to one of them.
      peers[i].read_for(server, 20);
      if (!peers[i].send(netplay_test_message(0x25, netplay_test_words({word}))) || !peers[i].read(server, 8, &got))
         return 0xFFFFFFFF;
      uint32_t cmd = netplay_test_word(got, 0);
      // The header's second word is the payload's size, so this fits both answers: 60 bytes for a
      // grant, 4 for a refusal.
      if (!peers[i].read(server, netplay_test_word(got, 4), &got))
         return 0xFFFFFFFF;
      if (cmd == 0x26)
      {
         *devices = netplay_test_word(got, 8);
         // 0 can stand for granted because the refusal reasons start at 1; 0xFFFFFFFF stands for
         // no answer. On a refusal devices keeps its former value.
         return 0;
      }
      return netplay_test_word(got, 0);
   };
   // A request word names devices in its low 16 bits and how to share them above. 0x00050001 is
   // device 0 with sharing, 0x00000001 the same device without, and 0 leaves the choice to the
   // server.
   uint32_t devices = 0;
   // Device 0 shared by OR: two players on it; a third that shares nothing
   // cannot have it (4), nor can one asking for nothing find a free one (2).
   EXPECT_EQ(ask(0, 0x00050001, &devices), 0u);
   EXPECT_EQ(devices, 1u);
   EXPECT_EQ(server->device_share_modes[0], 0x24);
   EXPECT_EQ(ask(1, 0x00040001, &devices), 0u);
   // The mask goes by client number, not slot: peers 0 and 1 are clients 1 and 2, which gives 6.
   EXPECT_EQ(server->device_clients[0], (1u << 1) | (1u << 2));
   EXPECT_EQ(ask(2, 0x00000001, &devices), 4u);
   EXPECT_EQ(ask(2, 0, &devices), 2u);
   // A player that just asked to spectate waits for its leave (3).
   ASSERT_TRUE(peers[0].send(netplay_test_message(0x24)));
   EXPECT_EQ(ask(0, 0x00050001, &devices), 3u);
   // Two keyboards and an analog pad need 13 input words: more than a
   // message carries (4).
   settings->uints.input_kelora_device[4] = 3;
   settings->uints.input_kelora_device[5] = 3;
   settings->uints.input_kelora_device[6] = 5;
   // A second server, as the first was started under the earlier device settings.
   struct netplay_session *wide = start_server();
   ASSERT_NE(wide, nullptr);
   netplay_test_peer keys;
   ASSERT_TRUE(join(&keys, wide, "keys"));
   std::string got;
   // 0x70 is devices 4, 5 and 6: 5 words for each keyboard and 3 for the pad, 13 together.
   ASSERT_TRUE(keys.send(netplay_test_message(0x25, netplay_test_words({0x70}))));
   ASSERT_TRUE(keys.read(wide, 12, &got));
   EXPECT_EQ(got, netplay_test_message(0x27, netplay_test_words({4})));
   // The refusal left the peer connected as a spectator, so it can ask again, now with 0x30 for
   // the two keyboards alone.
   ASSERT_TRUE(keys.send(netplay_test_message(0x25, netplay_test_words({0x30}))));
   ASSERT_TRUE(keys.read(wide, 8, &got));
   EXPECT_EQ(netplay_test_word(got, 0), 0x26u) << "10 words fit";
}

// A player that goes is told to the others only at the frame of its last
// input; its slot is free after that.
TEST_F(netplay_commands, a_leaving_player_is_announced_at_its_last_frame)
{
   netplay_test_peer peer, bystander;
   struct netplay_session *server = serve_peer(&peer, &bystander, true);
   ASSERT_NE(server, nullptr);
   peer.close();
   ASSERT_TRUE(netplay_test_until(server, [&] { return !server->connections[1].active; }));
   // The connection is closed, but the slot stays taken until the leave is announced. Were it
   // handed out earlier, a newcomer would get the client number of a player the others still count
   // as playing.
   EXPECT_EQ(server->connections[1].mode, NETPLAY_CONNECTION_DELAYED_DISCONNECT);
   EXPECT_EQ(server->connections[1].delay_frame, 1u);
   EXPECT_EQ(server->connected_players, 0u);
   EXPECT_EQ(bystander.read_for(server, 100), "") << "not yet";
   // Sets the frame by hand to the delay_frame seen above, as the test does not play the game up
   // to it.
   server->self.frame = 1;
   std::string got;
   ASSERT_TRUE(bystander.read(server, 68, &got));
   // The mode word is 2 with no flag set and no devices: client 2 no longer plays.
   EXPECT_EQ(got, netplay_test_message(0x26, mode_payload(1, 2, 0, "guest")));
   EXPECT_EQ(server->connections[1].mode, NETPLAY_CONNECTION_NONE);
   netplay_test_peer next;
   ASSERT_TRUE(join(&next, server, "next"));
   // Still 2, since the newcomer took over slot 1 and no third slot was added.
   EXPECT_EQ(server->connection_count, 2u);
   EXPECT_TRUE(server->connections[1].active);
}

// A stall of 100 frames lasts 60; another during it is not taken.
TEST_F(netplay_commands, a_client_stalls_at_most_60_frames_once)
{
   netplay_test_peer host;
   struct netplay_session *client = client_of(&host);
   ASSERT_NE(client, nullptr);
   ASSERT_TRUE(host.send(netplay_test_message(0x45, netplay_test_words({100}))));
   ASSERT_TRUE(netplay_test_until(client, [&] { return client->stall != NETPLAY_STALL_NONE; }));
   EXPECT_EQ(client->stall, NETPLAY_STALL_SERVER_REQUESTED);
   EXPECT_EQ(client->connections[0].stall_frame, 60u);
   // 5 is below the limit, so had this request been taken, stall_frame would read 5 and not 60.
   ASSERT_TRUE(host.send(netplay_test_message(0x45, netplay_test_words({5}))));
   EXPECT_FALSE(host.closed(client, 150));
   EXPECT_EQ(client->connections[0].stall_frame, 60u);
}

// A change to playing for a frame the client has run makes it send zero
// input for that frame; one to come marks the frames up to it as read.
TEST_F(netplay_commands, a_mode_change_in_the_past_sends_zero_input)
{
   netplay_test_peer host;
   struct netplay_session *client = client_of(&host);
   ASSERT_NE(client, nullptr);
   ASSERT_TRUE(host.send(netplay_test_message(0x26, mode_payload(5, 0xC0000001u, 1))));
   std::string got;
   // 20 bytes are a header and three words: frame 5, client 1 and a zero for device 0. The client
   // ran frame 5 as a spectator and sent no input for it, while the server now counts on one.
   ASSERT_TRUE(host.read(client, 20, &got));
   EXPECT_EQ(got, netplay_test_message(0x03, netplay_test_words({5, 1, 0})));
   EXPECT_EQ(client->self_mode, NETPLAY_CONNECTION_PLAYING);
   EXPECT_EQ(client->self_devices, 1u);

   netplay_test_peer later;
   client = client_of(&later);
   ASSERT_NE(client, nullptr);
   // The noinput for frame 5 comes first because a mode change must name the frame the client
   // expects from its server; it moves that on to 6. Sent alone, the change for 6 would be out of
   // order.
   ASSERT_TRUE(later.send(netplay_test_message(0x04, netplay_test_words({5})) +
                          netplay_test_message(0x26, mode_payload(6, 0xC0000001u, 1))));
   EXPECT_EQ(later.read_for(client, 150), "");
   EXPECT_EQ(client->self_mode, NETPLAY_CONNECTION_PLAYING);
   // The slot of the frame the client is in counts as read already, so no input goes out for frame
   // 5, where it was not playing yet.
   EXPECT_TRUE(client->frames[client->self.slot].have_local);
}
// A peer that sends without pause cannot hold the frame: one frame reads
// a bounded number of its messages, the next frames the rest, and it stays.
TEST_F(netplay_commands, a_flood_of_messages_is_read_over_several_frames)
{
   netplay_test_peer peer;
   struct netplay_session *server = serve_peer(&peer, nullptr, false);
   ASSERT_NE(server, nullptr);
   struct netplay_connection *connection = &server->connections[0];
   // What of the peer's bytes the session has not parsed yet.
   auto unread = [&]() -> u_long {
      // Bytes moved from the socket into the ring are still unparsed, so both are added up; the
      // socket alone would look empty too soon.
      u_long waiting = 0;
      ioctlsocket((SOCKET)connection->socket, FIONREAD, &waiting);
      return waiting + netplay_buffer_used(&connection->receive_ring);
   };
   std::string flood;
   // 3000 acks of 8 bytes, 24000 in all. A bare ack changes nothing and leaves the peer connected,
   // so the amount of messages is the one thing tested.
   for (int i = 0; i < 3000; i++)
      flood += netplay_test_message(0x00);
   ASSERT_TRUE(peer.send(flood));
   ULONGLONG deadline = GetTickCount64() + 5000;
   // The flood has to be there whole before the single frame runs. Otherwise bytes left over
   // afterwards could be late arrivals and would say nothing about a limit.
   while (unread() < flood.size() && GetTickCount64() < deadline)
      Sleep(1);
   ASSERT_EQ(unread(), flood.size()) << "on its way over loopback";
   netplay_test_frame(server);
   // Both bounds matter: some bytes left shows that the frame stopped early, and fewer than before
   // shows that it did read.
   EXPECT_GT(unread(), 0u);
   EXPECT_LT(unread(), flood.size());
   EXPECT_TRUE(netplay_test_until(server, [&] { return unread() == 0; }));
   EXPECT_TRUE(connection->active);
}
} // namespace
