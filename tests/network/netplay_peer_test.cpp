#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "network/netplay/netplay_session.h"
#include "tests/network/netplay_test_support.h"
#include "tests/support/http_test_server.h"
#include "tests/support/test_support.h"
#include "tests/vantoro/program_run.h"

// vantoro.exe on loopback with the test core, null drivers and a log each,
// against python3 fake peers (tests/network/netplay_fake_peer.py) started
// by the test and stopped by their pid, or against a second vantoro.exe.
namespace
{
// A fake peer running one script; it prints a line per thing it saw.
struct fake_peer
{
   // Starts netplay_fake_peer.py with the words (for example "client",
   // "5000", "header", "6", "0x201").
   bool start(const std::vector<std::string> &words)
   {
      std::string argv = "['netplay_fake_peer.py'";
      for (const std::string &word : words)
         argv += ", '" + word + "'";
      argv += "]";
      std::string peer = test_unix_path(test_fixture_path("../network/netplay_fake_peer.py"));
      return server.start(dir, "import runpy, sys\nsys.argv = " + argv + "\nrunpy.run_path('" + peer +
                                  "', run_name='__main__')\n");
   }
   // Its lines once it printed "done" or "fail", within ms; pump runs
   // meanwhile.
   std::string wait(DWORD ms = 60000, const std::function<void()> &pump = {})
   {
      ULONGLONG deadline = GetTickCount64() + ms;
      for (;;)
      {
         std::string out = test_read_file(dir.file("server.out"));
         if (out.find("done\n") != std::string::npos || out.find("fail ") != std::string::npos ||
             GetTickCount64() >= deadline)
            return out + server.log();
         if (pump)
            pump();
         Sleep(pump ? 1 : 20);
      }
   }
   test_scratch_dir dir;
   test_http_server server;
};

class netplay_peer : public ::testing::Test
{
protected:
   // A configuration of null drivers, paced at the core's 60 frames a
   // second, saves in the scratch folder, and more lines.
   std::string config(const std::string &name, const std::string &more = "")
   {
      std::string path = dir.file(name + ".cfg");
      std::string saves = dir.file(name);
      CreateDirectoryA(saves.c_str(), NULL);
      std::string text = "video_driver = \"null\"\naudio_driver = \"null\"\ninput_driver = \"null\"\n"
                         "menu_driver = \"null\"\nconfig_save_on_exit = \"false\"\nvrr_runloop_enable = \"true\"\n"
                         "savefile_directory = \"" +
                         saves + "\"\n" + more;
      EXPECT_TRUE(test_write_file(path, text));
      return path;
   }
   std::vector<std::string> program(const std::string &config, const std::vector<std::string> &more)
   {
      std::vector<std::string> args = {"-c", config, "-v", "-L", test_core_library_path("test_core.dll"), content};
      args.insert(args.end(), more.begin(), more.end());
      return args;
   }
   void SetUp() override
   {
      content = dir.file("game.bin");
      ASSERT_TRUE(test_write_file(content, "the game"));
      port = test_http_unused_port();
   }
   test_scratch_dir dir;
   std::string content;
   int port = 0;
};

// The host's first 24 bytes, exactly; a later version is spoken, an older
// one refused, another build's only warned about.
TEST_F(netplay_peer, a_host_sends_its_header_and_judges_the_peers_versions)
{
   program_background_run host;
   host.start(
      program(config("host"), {"--host", "--port", std::to_string(port), "--nick", "A", "--max-frames", "36000"}));
   struct
   {
      const char *version, *implementation, *answer;
   } cases[] = {{"5", "0x201", "got 20"}, {"6", "0x201", "got 20"}, {"4", "0x201", "closed"}, {"5", "0x202", "got 20"}};
   for (const auto &c : cases)
   {
      SCOPED_TRACE(std::string(c.version) + " " + c.implementation);
      fake_peer peer;
      ASSERT_TRUE(peer.start({"client", std::to_string(port), "header", c.version, c.implementation}))
         << peer.server.error;
      std::string said = peer.wait();
      EXPECT_NE(said.find("header 56544e50000200040000000100000000000000050000020"
                          "1\n"),
                std::string::npos)
         << said;
      EXPECT_NE(said.find(std::string(c.answer) + "\n"), std::string::npos) << said;
   }
   const program_run_result &result = host.end();
   EXPECT_NE(result.err.find("[ERROR] The netplay peer is running an old version of Vantoro. Cannot connect.\n"),
             std::string::npos)
      << result.err;
   EXPECT_NE(result.err.find("[WARN] WARNING: A netplay peer is running a different version of Vantoro. If problems "
                             "occur, use the same version.\n"),
             std::string::npos)
      << result.err;
}

// A host with both passwords: the play password lets the peer play, the
// spectators' lets it watch only, a wrong one is dropped; neither password
// nor hash reaches the log.
TEST_F(netplay_peer, a_host_admits_by_the_password_given)
{
   program_background_run host;
   host.start(program(config("host", "netplay_password = \"Pl4yPass\"\nnetplay_spectate_password = \"W4tchPass\"\n"),
                      {"--host", "--port", std::to_string(port), "--nick", "A", "--max-frames", "36000"}));
   struct
   {
      const char *nick, *password, *answer;
   } cases[] = {{"player", "Pl4yPass", "joined\nmode c0000001 2\n"},
                {"watcher", "W4tchPass", "joined\nrefused 1\n"},
                {"guesser", "nothing", "closed\n"}};
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.nick);
      fake_peer peer;
      ASSERT_TRUE(peer.start({"client", std::to_string(port), "join", c.nick, c.password, "0"})) << peer.server.error;
      std::string said = peer.wait();
      EXPECT_NE(said.find(c.answer), std::string::npos) << said;
   }
   const program_run_result &result = host.end();
   EXPECT_NE(result.err.find("[INFO] Got connection from: \"player (127.0.0.1)\"\n"), std::string::npos) << result.err;
   EXPECT_NE(result.err.find("[INFO] [netplay] player has joined as player 2\n"), std::string::npos) << result.err;
   EXPECT_NE(result.err.find("[INFO] Got connection from: \"watcher (127.0.0.1)\"\n"), std::string::npos);
   EXPECT_EQ(result.err.find("guesser (127.0.0.1)"), std::string::npos);
   for (const char *secret : {"Pl4yPass", "W4tchPass"})
      EXPECT_EQ(result.err.find(secret), std::string::npos) << secret;
}

// A client keeps its save file beside itself before the host's save RAM
// reaches the core: whole or cut midway, the copy is the file as it was.
TEST_F(netplay_peer, a_client_keeps_its_save_file_before_the_hosts_save_ram)
{
   struct
   {
      const char *cut;
      const char *said, *logged;
   } cases[] = {{"0", "synced\nplay 00010000\n", "[INFO] Connected to: \"fake host\"\n"},
                {"1", "cut\n", "[ERROR] Failed to receive SRAM data from host.\n"}};
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.cut);
      std::string name = std::string("client") + c.cut;
      std::string cfg = config(name);
      std::string srm = dir.file(name) + "\\game.srm";
      ASSERT_TRUE(test_write_file(srm, "the player's own save"));
      fake_peer host;
      ASSERT_TRUE(host.start({"server", "serve", "0", "-", "8192", c.cut})) << host.server.error;
      program_run_result result =
         program_run(program(cfg, {"--connect", "127.0.0.1", "--port", std::to_string(host.server.port), "--nick", "B",
                                   "--max-frames", "300"}));
      std::string said = host.wait();
      EXPECT_NE(said.find(c.said), std::string::npos) << said;
      EXPECT_NE(result.err.find(c.logged), std::string::npos) << result.err;
      EXPECT_NE(result.err.find("[INFO] [SRAM] Kept a copy of"), std::string::npos) << result.err;
      EXPECT_EQ(test_read_file(srm + ".bak"), "the player's own save");
      EXPECT_EQ(test_read_file(srm).size(), 8192u) << "written at unload as usual";
   }
}

// Two programs on loopback: the host, which plays port 1 itself, and a
// client of it on port 2.
TEST_F(netplay_peer, two_programs_connect_over_loopback)
{
   program_background_run host;
   std::string host_log = dir.file("host_core.log");
   host.start(
      program(config("host"), {"--host", "--port", std::to_string(port), "--nick", "A", "--max-frames", "36000"}),
      {{"TEST_CORE_LOG", host_log}});
   // Its first frame runs once it listens.
   ASSERT_TRUE(program_run_wait_line(host_log, "kelo_run ")) << host.end().err;
   program_run_result client =
      program_run(program(config("client"), {"--connect", "127.0.0.1", "--port", std::to_string(port), "--nick", "B",
                                             "--max-frames", "300"}));
   const program_run_result &server = host.end();
   EXPECT_NE(client.err.find("[INFO] Connected to: \"A\"\n"), std::string::npos) << client.err;
   EXPECT_NE(client.err.find("[INFO] [netplay] You have joined as player 2\n"), std::string::npos) << client.err;
   EXPECT_NE(server.err.find("[INFO] Got connection from: \"B (127.0.0.1)\"\n[INFO] Connection slot 0\n"),
             std::string::npos)
      << server.err;
   EXPECT_NE(server.err.find("[INFO] [netplay] B has joined as player 2\n"), std::string::npos) << server.err;
}

// A state compressed by python's zlib loads; one cut short is refused and
// the decompressor made anew, so the next good one loads.
class netplay_peer_state : public netplay_session_test
{
};

TEST_F(netplay_peer_state, a_state_compressed_by_python_loads_and_a_cut_one_is_refused)
{
   struct netplay_session *server = start_server();
   ASSERT_NE(server, nullptr);
   auto pump = [server] { netplay_test_frame(server); };
   {
      fake_peer cut;
      ASSERT_TRUE(cut.start({"client", std::to_string(netplay_test_port(server)), "state", "first", "64", "1", "cut"}))
         << cut.server.error;
      std::string said = cut.wait(60000, pump);
      EXPECT_NE(said.find("sent cut\nclosed\n"), std::string::npos) << said;
   }
   EXPECT_NE(log().find("[ERROR] CMD_LOAD_SAVESTATE received a save state that does not decompress whole.\n"),
             std::string::npos);
   // The player leaves at its frame, as if the frame had been run; its
   // connection slot is free after that.
   server->self = {1, 1};
   netplay_test_frame(server);
   ASSERT_EQ(server->connections[0].mode, NETPLAY_CONNECTION_NONE);
   fake_peer good;
   ASSERT_TRUE(good.start({"client", std::to_string(netplay_test_port(server)), "state", "second", "64", "2", "good"}))
      << good.server.error;
   std::string said = good.wait(60000, pump);
   EXPECT_NE(said.find("sent good\nopen\n"), std::string::npos) << said;
   std::string state(64, '\0');
   for (size_t i = 0; i < state.size(); i++)
      state[i] = (char)(i * 3);
   EXPECT_EQ(std::string((const char *)server->frames[server->other.slot].state, 64), state);
   EXPECT_EQ(server->other.frame, 2u);
   EXPECT_TRUE(server->force_rewind);
}
} // namespace
