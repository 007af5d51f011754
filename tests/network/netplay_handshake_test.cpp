/*
 * Plays one end of the netplay handshake against a session over a loopback connection and checks
 * the bytes, the connection's mode and the log. Each side sends a header of 24 bytes; then come
 * the nick (0x20), the password hash (0x21) if the header had a salt, the info (0x22) and the
 * server's sync (0x23), after which a client asks to play (0x25). These messages are a command
 * word, a size word and a payload, so a nick of 32 bytes is read as 40. The first fixture faces a
 * server, the second a client.
 */
#include "network/netplay/netplay_handshake.h"

#include <gtest/gtest.h>

#include <string>

#include "config/configuration.h"
#include "content/content.h"
#include "network/netplay/netplay_platform.h"
#include "run/paths.h"
#include "tests/network/netplay_test_support.h"

namespace
{
// The clock the handshake's time limits read, moved by the test.
uint64_t test_now_usec = 1000000;

// The platform table holds a plain function pointer, so the time is kept outside. No test sets it
// back; it only moves forward.
uint64_t test_clock(void)
{
   return test_now_usec;
}

// The system's sockets with the test's clock, while it lives.
struct test_clock_platform
{
   // Only the clock differs from the system's table. The copy is a member, so the pointer given to
   // netplay_platform_set stays valid as long as this object lives.
   netplay_platform_ops ops = netplay_platform_system;
   test_clock_platform()
   {
      ops.now_usec = test_clock;
      netplay_platform_set(&ops);
   }
   ~test_clock_platform()
   {
      netplay_platform_set(NULL);
   }
};

class netplay_handshake : public netplay_session_test
{
};

// The header a peer reads first from a server: "VTNP", the platform,
// zlib, the salt, version 5 and our implementation word.
TEST_F(netplay_handshake, a_server_sends_its_header_first_with_a_salt_only_when_a_password_is_set)
{
   for (bool password : {false, true})
   {
      SCOPED_TRACE(password ? "with a password" : "without a password");
      strcpy(settings->paths.netplay_password, password ? "pw" : "");
      struct netplay_session *server = start_server();
      ASSERT_NE(server, nullptr);
      netplay_test_peer peer;
      std::string header;
      ASSERT_TRUE(peer.connect(netplay_test_port(server)));
      ASSERT_TRUE(peer.read(server, 24, &header));
      EXPECT_EQ(header.substr(0, 4), "VTNP");
      // Bytes 4 to 7 are the platform and 8 to 11 the compression; version and implementation fill
      // 16 to 23. The length 8 is given because the literal starts with a NUL, which would
      // otherwise end it.
      EXPECT_EQ(header.substr(4, 8), std::string("\x00\x02\x00\x04\x00\x00\x00\x01", 8));
      EXPECT_EQ(header.substr(16), std::string("\x00\x00\x00\x05\x00\x00\x02\x01", 8));
      // A salt of 0 tells the peer that no password is wanted, so a server that has one must send
      // another value.
      uint32_t salt = netplay_test_word(header, 12);
      if (password)
         EXPECT_NE(salt, 0u);
      else
         EXPECT_EQ(salt, 0u);
   }
}

// Every password setup of the server with the password the client types:
// whether it joins and whether it may play.
TEST_F(netplay_handshake, each_password_setup_admits_players_and_spectators)
{
   // Where both passwords are the same, the typed one opens play and not just watching; where they
   // differ, the spectators' one lets the peer in without can_play.
   struct
   {
      const char *play, *spectate, *typed;
      bool joins, can_play;
   } cases[] = {
      {"", "", "", true, true},
      {"play", "", "play", true, true},
      {"", "watch", "watch", true, false},
      {"same", "same", "same", true, true},
      {"play", "watch", "watch", true, false},
      {"play", "watch", "wrong", false, false},
      {"play", "", "", false, false},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(std::string("play \"") + c.play + "\" spectate \"" + c.spectate + "\" typed \"" + c.typed + "\"");
      strcpy(settings->paths.netplay_password, c.play);
      strcpy(settings->paths.netplay_spectate_password, c.spectate);
      struct netplay_session *server = start_server();
      ASSERT_NE(server, nullptr);
      netplay_test_peer peer;
      std::string seen;
      EXPECT_EQ(join(&peer, server, "guest", c.typed, &seen), c.joins);
      // A refused peer must also give its slot back, and nobody is left to ask for play.
      if (!c.joins)
      {
         EXPECT_TRUE(peer.closed(server));
         EXPECT_FALSE(server->connections[0].active);
         continue;
      }
      // Even a peer that may play comes in as a spectator; can_play only decides how its later
      // request is answered.
      EXPECT_EQ(server->connections[0].mode, NETPLAY_CONNECTION_SPECTATING);
      EXPECT_EQ(server->connections[0].can_play, c.can_play);
      // A play request: granted (MODE), or refused with reason 1 when the
      // password was only the spectators'.
      std::string answer;
      ASSERT_TRUE(peer.send(netplay_test_message(0x25, netplay_test_words({0}))));
      // The first 8 bytes are the answer's command and the size of its payload. That size is taken
      // out before the next read puts the payload into the same string.
      ASSERT_TRUE(peer.read(server, 8, &answer));
      EXPECT_EQ(netplay_test_word(answer, 0), c.can_play ? 0x26u : 0x27u);
      ASSERT_TRUE(peer.read(server, netplay_test_word(answer, 4), &answer));
      if (!c.can_play)
      {
         EXPECT_EQ(netplay_test_word(answer, 0), 1u);
      }
   }
   // No hash and no password reached the log.
   std::string text = log();
   for (const char *secret : {"play", "watch", "same", "wrong"})
      EXPECT_EQ(text.find(std::string("\"") + secret), std::string::npos) << secret;
}

// Nicks are made unique at the sync against the server's and every
// connected peer's, keeping at most 27 characters before " (N)".
TEST_F(netplay_handshake, nicks_taken_get_a_number)
{
   // Made without start_server, so it is put on the fixture's list by hand. It goes by the default
   // nick, which the peers then ask for too.
   struct netplay_session *server = netplay_new(NULL, 0, false, 0, NULL, false, "", 0);
   ASSERT_NE(server, nullptr);
   sessions.push_back(server);
   EXPECT_STREQ(server->nick, "Anonymous");
   netplay_test_peer peers[4];
   std::string seen;
   // The peers stay connected, so the nicks given so far stay taken: the server has the bare one,
   // and the three get (2), (3) and (4).
   for (int i = 0; i < 3; i++)
   {
      ASSERT_TRUE(join(&peers[i], server, "Anonymous", "", &seen));
      // The sync's nick, after the header (24), nick (40), info (76) and
      // the sync's command words and first 152 bytes.
      std::string nick = seen.substr(24 + 40 + 76 + 8 + 152, 32);
      EXPECT_STREQ(nick.c_str(), ("Anonymous (" + std::to_string(i + 2) + ")").c_str());
   }
   // 31 characters and a NUL fill a nick of 32 bytes. The suffix " (2)" needs 4, so 27 are kept
   // and the result is 31 long again.
   std::string long_nick(31, 'n');
   server = start_server();
   ASSERT_NE(server, nullptr);
   strcpy(server->nick, long_nick.c_str());
   ASSERT_TRUE(join(&peers[3], server, long_nick, "", &seen));
   EXPECT_EQ(std::string(seen.substr(24 + 40 + 76 + 8 + 152, 32).c_str()), long_nick.substr(0, 27) + " (2)");
}

// A header in two pieces is handled once, when the second has come.
TEST_F(netplay_handshake, a_header_in_two_segments_is_handled_once_whole)
{
   struct netplay_session *server = start_server();
   ASSERT_NE(server, nullptr);
   netplay_test_peer peer;
   std::string header;
   ASSERT_TRUE(peer.connect(netplay_test_port(server)));
   ASSERT_TRUE(peer.read(server, 24, &header));
   std::string ours = netplay_test_header();
   // These are 10 of the header's 24 bytes: the server must hold them and wait, neither answering
   // nor moving to the next mode.
   ASSERT_TRUE(peer.send(ours.substr(0, 10)));
   EXPECT_EQ(peer.read_for(server, 300), "");
   EXPECT_EQ(server->connections[0].mode, NETPLAY_CONNECTION_AWAITING_HEADER);
   ASSERT_TRUE(peer.send(ours.substr(10)));
   std::string nick;
   ASSERT_TRUE(peer.read(server, 40, &nick));
   EXPECT_EQ(netplay_test_word(nick, 0), 0x20u);
   EXPECT_EQ(std::string(nick.c_str() + 8), "host");
   EXPECT_EQ(server->connections[0].mode, NETPLAY_CONNECTION_AWAITING_NICK);
   EXPECT_EQ(peer.read_for(server, 200), "") << "the nick goes once";
}

// Peers' headers: later versions speak ours, older ones are refused, a
// different implementation word only warns; an endian- or
// platform-sensitive core refuses a peer of another platform.
TEST_F(netplay_handshake, headers_of_other_versions_builds_and_platforms)
{
   // An endian-sensitive core looks at the high part of the platform word: 0x40020004 against our
   // 0x00020004 is refused, while 0x00020005 passes. Only a platform-sensitive core refuses that
   // one, and with no quirk set even 0x40020004 is accepted.
   struct
   {
      uint32_t magic, version, implementation, platform;
      uint64_t quirks;
      bool accepted;
      const char *logged;
   } cases[] = {
      {0x56544E50, 5, 0x201, 0x00020004, 0, true, ""},
      {0x56544E50, 6, 0x201, 0x00020004, 0, true, ""},
      {0x56544E50, 0x202, 0x202, 0x00020004, 0, true,
       "[WARN] WARNING: A netplay peer is running a different version of Vantoro. If problems occur, use the same "
       "version."},
      {0x56544E50, 4, 0x201, 0x00020004, 0, false,
       "[ERROR] The netplay peer is running an old version of Vantoro. Cannot connect."},
      {0x52414E50, 5, 0x201, 0x00020004, 0, false,
       "[ERROR] A netplay connection attempt failed because the peer is not running Vantoro, or is running an old "
       "version of Vantoro."},
      {0x56544E50, 5, 0x201, 0x40020004, 0, true, ""},
      {0x56544E50, 5, 0x201, 0x40020004, NETPLAY_QUIRK_ENDIAN_DEPENDENT, false,
       "[ERROR] This core does not support inter-architecture netplay between these systems"},
      {0x56544E50, 5, 0x201, 0x00020005, NETPLAY_QUIRK_ENDIAN_DEPENDENT, true, ""},
      {0x56544E50, 5, 0x201, 0x00020005, NETPLAY_QUIRK_PLATFORM_DEPENDENT, false,
       "[ERROR] This core does not support inter-architecture netplay\n"},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE("version " + std::to_string(c.version) + " platform " + std::to_string(c.platform));
      // The lines of earlier rows stay in the log; searching from here keeps them from passing for
      // this row's.
      size_t log_before = log().size();
      struct netplay_session *server = start_server(c.quirks);
      ASSERT_NE(server, nullptr);
      netplay_test_peer peer;
      std::string got;
      ASSERT_TRUE(peer.connect(netplay_test_port(server)));
      ASSERT_TRUE(peer.read(server, 24, &got));
      ASSERT_TRUE(peer.send(netplay_test_header(0, c.version, c.implementation, c.magic, c.platform)));
      if (c.accepted)
      {
         ASSERT_TRUE(peer.read(server, 40, &got));
         EXPECT_EQ(netplay_test_word(got, 0), 0x20u);
      }
      else
         EXPECT_TRUE(peer.closed(server));
      EXPECT_NE(log().find(c.logged, log_before), std::string::npos) << log().substr(log_before);
   }
}

// The peer's core and content: another core is refused, another core
// version or content only warns.
TEST_F(netplay_handshake, info_of_another_core_version_or_content)
{
   // The checksum of the server's content: rows with 0x11223344 match it, 0x55667788 does not. It
   // is global, so it is set back at the end.
   netplay_test_content_crc = 0x11223344;
   struct
   {
      std::string info;
      bool joins;
      const char *logged;
   } cases[] = {
      {netplay_test_info("test core", "1.0", 0x11223344), true, "Got connection from: \"guest (127.0.0.1)\""},
      {netplay_test_info("other core", "1.0", 0x11223344), false,
       "[ERROR] A netplay peer is running a different core. Cannot connect."},
      {netplay_test_info("test core", "2.0", 0x11223344), true,
       "[WARN] WARNING: A netplay peer is running a different version of the core."},
      {netplay_test_info("test core", "1.0", 0x55667788), true,
       "[WARN] Content CRC32s differ. Cannot use different games."},
      {"", true, "Got connection from"},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.logged);
      size_t log_before = log().size();
      struct netplay_session *server = start_server();
      ASSERT_NE(server, nullptr);
      netplay_test_peer peer;
      std::string got;
      ASSERT_TRUE(peer.connect(netplay_test_port(server)));
      ASSERT_TRUE(peer.read(server, 24, &got));
      // Header and nick go out in one send, so the server may find both waiting at once and must
      // still answer with its nick (40 bytes) and its info (76).
      ASSERT_TRUE(peer.send(netplay_test_header() + netplay_test_message(0x20, netplay_test_text("guest"))));
      ASSERT_TRUE(peer.read(server, 40 + 76, &got));
      std::string info = netplay_test_message(0x22, c.info);
      // An empty INFO (nothing loaded) gets the server's info again first.
      if (c.info.empty())
      {
         ASSERT_TRUE(peer.send(info));
         ASSERT_TRUE(peer.read(server, 76, &got));
         info = netplay_test_message(0x22, netplay_test_info("test core", "1.0", 0x11223344));
      }
      ASSERT_TRUE(peer.send(info));
      if (c.joins)
      {
         ASSERT_TRUE(peer.read(server, 8, &got));
         EXPECT_EQ(netplay_test_word(got, 0), 0x23u);
      }
      else
         EXPECT_TRUE(peer.closed(server));
      EXPECT_NE(log().find(c.logged, log_before), std::string::npos) << log().substr(log_before);
   }
   netplay_test_content_crc = 0;
}

// A silent peer goes after 15 s; one that the server asks for a password
// has two minutes, so a password given after 20 s still joins.
TEST_F(netplay_handshake, handshakes_have_time_limits)
{
   // In place before the server starts, so that the times it notes and those it compares them with
   // come from one clock.
   test_clock_platform clock;
   struct netplay_session *server = start_server();
   ASSERT_NE(server, nullptr);
   netplay_test_peer silent;
   std::string got;
   ASSERT_TRUE(silent.connect(netplay_test_port(server)));
   ASSERT_TRUE(silent.read(server, 24, &got));
   // At 14.9 s the peer is still kept; 0.2 s more make 15.1 s, past the limit of 15.
   test_now_usec += 14900000;
   EXPECT_FALSE(silent.closed(server, 200));
   test_now_usec += 200000;
   EXPECT_TRUE(silent.closed(server));
   EXPECT_NE(log().find("[WARN] [netplay] A connection took too long for its handshake."), std::string::npos);

   strcpy(settings->paths.netplay_password, "later");
   // 20 s and 119 s are within the two minutes, 121 s is past them. The wait of 20 s would already
   // be too long for a peer not asked for a password.
   for (uint64_t wait : {20000000ull, 119000000ull, 121000000ull})
   {
      SCOPED_TRACE(wait);
      netplay_test_peer typing;
      ASSERT_TRUE(typing.connect(netplay_test_port(server)));
      ASSERT_TRUE(typing.read(server, 24, &got));
      // The hash is made from the password and the salt of this very connection, so the salt is
      // read from each header anew.
      uint32_t salt = netplay_test_word(got, 12);
      ASSERT_TRUE(typing.send(netplay_test_header() + netplay_test_message(0x20, netplay_test_text("typist"))));
      ASSERT_TRUE(typing.read(server, 40, &got));
      // The clock moves only after the server has answered the header, when it waits for the
      // password. The frame lets it check its limit before the peer sends anything more.
      test_now_usec += wait;
      netplay_test_frame(server);
      if (wait > 120000000ull)
      {
         EXPECT_TRUE(typing.closed(server));
         continue;
      }
      ASSERT_TRUE(typing.send(netplay_test_message(0x21, netplay_test_password_hash(salt, "later"))));
      ASSERT_TRUE(typing.read(server, 76, &got)) << "the server's info follows the password";
      ASSERT_TRUE(typing.send(netplay_test_message(0x22, netplay_test_info())));
      ASSERT_TRUE(typing.read(server, 8, &got));
      EXPECT_EQ(netplay_test_word(got, 0), 0x23u);
      // The peer leaves and one more frame runs, so the server can notice it before the clock
      // jumps again.
      typing.close();
      netplay_test_frame(server);
   }
}

// At most 31 connections: the 32nd is closed at once, without a header.
TEST_F(netplay_handshake, a_32nd_connection_is_closed)
{
   struct netplay_session *server = start_server();
   ASSERT_NE(server, nullptr);
   netplay_test_peer peers[32];
   std::string got;
   for (int i = 0; i < 31; i++)
   {
      ASSERT_TRUE(peers[i].connect(netplay_test_port(server))) << i;
      // Waiting for the header makes sure the server has taken this connection before the next one
      // comes.
      ASSERT_TRUE(peers[i].read(server, 24, &got)) << i;
   }
   EXPECT_EQ(server->connection_count, 31u);
   ASSERT_TRUE(peers[31].connect(netplay_test_port(server)));
   std::string before;
   // What arrives ahead of the close is collected in before; a header in it would mean the peer
   // was first let in.
   EXPECT_TRUE(peers[31].closed(server, 5000, &before));
   EXPECT_EQ(before, "");
   EXPECT_EQ(server->connection_count, 31u);
   for (int i = 0; i < 31; i++)
      EXPECT_TRUE(server->connections[i].active) << i;
   EXPECT_NE(log().find("[WARN] [netplay] Every connection slot is taken: a new connection is closed."),
             std::string::npos);
}

// A nick of 32 bytes without a NUL, made of conversions, is text.
TEST_F(netplay_handshake, a_nick_without_its_terminator_shows_as_text)
{
   struct netplay_session *server = start_server();
   ASSERT_NE(server, nullptr);
   netplay_test_peer peer;
   // Eight times %n%s is 32 bytes, the whole field, which leaves no room for a NUL. Read as a
   // format it would ask for arguments nobody passed, so the log must show it letter by letter.
   std::string nick = "%n%s%n%s%n%s%n%s%n%s%n%s%n%s%n%s";
   ASSERT_EQ(nick.size(), 32u);
   std::string got;
   ASSERT_TRUE(peer.connect(netplay_test_port(server)));
   ASSERT_TRUE(peer.read(server, 24, &got));
   ASSERT_TRUE(peer.send(netplay_test_header() + netplay_test_message(0x20, nick)));
   ASSERT_TRUE(peer.read(server, 40 + 76, &got));
   ASSERT_TRUE(peer.send(netplay_test_message(0x22, netplay_test_info())));
   ASSERT_TRUE(peer.read(server, 8, &got));
   // Only 31 characters are expected back, since the last place of the field goes to the NUL.
   EXPECT_NE(log().find("Got connection from: \"" + nick.substr(0, 31) + " (127.0.0.1)\""), std::string::npos);
}

// The client's side: a server's sync gives it its frame, number, devices,
// players and nick; save RAM of another size is read and dropped, of its
// own size replaces the core's after the save file was kept beside itself.
class netplay_client_handshake : public netplay_session_test
{
protected:
   // The save file of a content in the scratch folder, holding text.
   std::string save_file(const std::string &text)
   {
      // Only the content's name is set; no such file is written. frontend_path_fill_names derives
      // the other names from it and so comes second, which makes game.srm in the same folder the
      // save file.
      std::string content = dir.file("game.bin");
      frontend_path_set(FRONTEND_PATH_CONTENT_NAME, content.c_str());
      frontend_path_fill_names();
      std::string srm = dir.file("game.srm");
      EXPECT_TRUE(test_write_file(srm, text));
      return srm;
   }
   netplay_test_peer server;
};

TEST_F(netplay_client_handshake, a_sync_with_save_ram_of_another_size_is_read_and_dropped)
{
   struct netplay_session *client = nullptr;
   ASSERT_TRUE(serve(&server, &client));
   std::vector<uint8_t> before = netplay_test_core_get()->save_ram;
   // Frame 100, client number 3, 1000 bytes of save RAM and a nick. Bytes that are not used must
   // still be taken from the stream, or they would be read as the next commands.
   ASSERT_TRUE(server.send(netplay_test_sync(100, 3, std::string(1000, '\x11'), "guest (2)")));
   std::string got;
   ASSERT_TRUE(server.read(client, 12, &got)) << "the client asks to play";
   EXPECT_EQ(netplay_test_word(got, 0), 0x25u);
   EXPECT_EQ(netplay_test_core_get()->save_ram, before);
   EXPECT_TRUE(client->is_connected);
   EXPECT_EQ(client->self_client, 3u);
   // The client has no earlier frames: its own input and the server's both start at the frame the
   // sync names.
   EXPECT_EQ(client->self.frame, 100u);
   EXPECT_EQ(client->server.frame, 100u);
   EXPECT_EQ(client->config_devices[0], 1u);
   EXPECT_STREQ(client->nick, "guest (2)");
   EXPECT_NE(log().find("Your nickname changed to \"guest (2)\""), std::string::npos);
   EXPECT_NE(log().find("Connected to: \"host\""), std::string::npos);
   EXPECT_EQ(netplay_test_core_get()->port_devices.size(), 16u);
}

TEST_F(netplay_client_handshake, save_ram_larger_than_the_ring_arrives_in_pieces_after_the_save_file_is_kept)
{
   std::string srm = save_file("the player's own save");
   // The core gets as many bytes as the host sends, since save RAM of another size would be
   // dropped.
   netplay_test_core_get()->save_ram.assign(20000, 0);
   struct netplay_session *client = nullptr;
   ASSERT_TRUE(serve(&server, &client));
   // Neighbouring bytes differ, so a lost or doubled byte shows, which a constant fill would hide.
   // The pattern repeats every 256 bytes: i = 37 gives 259, stored as 3.
   std::string host_ram(20000, '\0');
   for (size_t i = 0; i < host_ram.size(); i++)
      host_ram[i] = (char)(i * 7);
   ASSERT_TRUE(server.send(netplay_test_sync(5, 1, host_ram)));
   std::string got;
   ASSERT_TRUE(server.read(client, 12, &got));
   EXPECT_EQ(std::string(netplay_test_core_get()->save_ram.begin(), netplay_test_core_get()->save_ram.end()), host_ram);
   // Joining copies the save file to .bak and leaves the file itself alone; only the core's memory
   // holds the host's data.
   EXPECT_EQ(test_read_file(srm + ".bak"), "the player's own save");
   EXPECT_EQ(test_read_file(srm), "the player's own save");
}

// Where the copy cannot be made (a folder holds its name), the host's save
// RAM is read and dropped: the save file written at unload stays the
// player's.
TEST_F(netplay_client_handshake, save_ram_is_dropped_when_the_save_file_cannot_be_kept)
{
   std::string srm = save_file("the player's own save");
   ASSERT_TRUE(CreateDirectoryA((srm + ".bak").c_str(), NULL));
   std::vector<uint8_t> before = netplay_test_core_get()->save_ram;
   struct netplay_session *client = nullptr;
   ASSERT_TRUE(serve(&server, &client));
   // The size equals that of the core's own save RAM, so the failed copy is what causes the drop,
   // not a mismatch.
   ASSERT_TRUE(server.send(netplay_test_sync(5, 1, std::string(before.size(), '\x33'))));
   std::string got;
   ASSERT_TRUE(server.read(client, 12, &got)) << "the client still joins and asks to play";
   EXPECT_EQ(netplay_test_word(got, 0), 0x25u);
   EXPECT_EQ(netplay_test_core_get()->save_ram, before);
   EXPECT_TRUE(client->is_connected);
   EXPECT_NE(log().find("[WARN] [netplay] The host's save RAM is not used: the save file could not be kept."),
             std::string::npos);
}

TEST_F(netplay_client_handshake, a_sync_cut_midway_leaves_the_kept_save_file_as_it_was)
{
   std::string srm = save_file("before the join");
   netplay_test_core_get()->save_ram.assign(8192, 0);
   struct netplay_session *client = nullptr;
   ASSERT_TRUE(serve(&server, &client));
   // 8 bytes of command and size, the 184 fixed ones and 3000 of the 8192 bytes of save RAM: the
   // client is left waiting for 5192 more.
   ASSERT_TRUE(server.send(netplay_test_sync(5, 1, std::string(8192, '\x22')).substr(0, 8 + 184 + 3000)));
   EXPECT_TRUE(server.read_for(client, 300).empty());
   server.close();
   EXPECT_TRUE(netplay_test_until(client, [&] { return !client->connections[0].active; }));
   // The copy is there though the save RAM never became complete, so it was made before the last
   // byte was due.
   EXPECT_EQ(test_read_file(srm + ".bak"), "before the join");
   EXPECT_NE(log().find("[ERROR] Failed to receive SRAM data from host."), std::string::npos);
   EXPECT_NE(log().find("[INFO] [netplay] Netplay disconnected"), std::string::npos);
}

// A sync whose sizes or client number cannot be: refused.
TEST_F(netplay_client_handshake, bounds_of_a_sync)
{
   // 184 bytes come before the save RAM, so a payload of 100 is too short. The second row is two
   // words only, announcing one byte more than 16 MiB of save RAM, and is refused by that size
   // alone. Client numbers run from 1 to 31, so 0 and 32 fall just outside. The last row is a
   // well-formed info where a sync is due.
   struct
   {
      std::string message;
      const char *logged;
   } cases[] = {
      {netplay_test_message(0x23, std::string(100, '\0')), "[ERROR] Failed to receive SRAM data from host."},
      {netplay_test_words({0x23, 184 + 16 * 1024 * 1024 + 1}), "[ERROR] Failed to receive SRAM data from host."},
      {netplay_test_sync(1, 0, ""), "[ERROR] [netplay] The host's sync names client number 0."},
      {netplay_test_sync(1, 32, ""), "[ERROR] [netplay] The host's sync names client number 32."},
      {netplay_test_message(0x22, netplay_test_info()), "[ERROR] Failed to receive SRAM data from host."},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.logged);
      size_t log_before = log().size();
      struct netplay_session *client = nullptr;
      netplay_test_peer host;
      ASSERT_TRUE(serve(&host, &client));
      ASSERT_TRUE(host.send(c.message));
      EXPECT_TRUE(host.closed(client));
      EXPECT_FALSE(client->is_connected);
      EXPECT_NE(log().find(c.logged, log_before), std::string::npos) << log().substr(log_before);
   }
}

// A salted header asks the user for the password in the menu; without a
// menu the dialog cannot open and the connection goes.
TEST_F(netplay_client_handshake, a_password_request_without_a_menu_drops_the_connection)
{
   struct netplay_session *client = nullptr;
   // The steps are done by hand instead of through serve, because the header must carry a salt.
   // The peer listens first, as the client connects when it is started.
   ASSERT_TRUE(server.listen());
   client = start_client(server.port);
   ASSERT_NE(client, nullptr);
   std::string got;
   ASSERT_TRUE(server.accept(client));
   ASSERT_TRUE(server.read(client, 24, &got));
   ASSERT_TRUE(server.send(netplay_test_header(0x1234ABCD)));
   EXPECT_TRUE(server.closed(client));
   // The salt was stored before the connection went, which shows that the header itself was
   // accepted and the password step ended it.
   EXPECT_EQ(client->connections[0].salt, 0x1234ABCDu);
}
} // namespace
