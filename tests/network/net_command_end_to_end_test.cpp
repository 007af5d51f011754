#include <winsock2.h>
#include <ws2tcpip.h>

#include <string>

#include <gtest/gtest.h>

#include "network/net_socket.h"
#include "tests/support/http_test_server.h"
#include "tests/support/test_support.h"
#include "tests/vantoro/program_run.h"

// The running vantoro.exe with its command port on, driven by datagrams
// from a socket of the test's own on loopback, and by a second
// vantoro.exe started with "--command".
namespace
{
class net_command_end_to_end : public ::testing::Test
{
protected:
   void SetUp() override
   {
      ASSERT_TRUE(net_init());
      content = dir.file("game.bin");
      ASSERT_TRUE(test_write_file(content, "the game"));
      port = test_http_unused_port();
      client = socket(AF_INET, SOCK_DGRAM, 0);
      to.sin_family = AF_INET;
      to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      to.sin_port = htons((u_short)port);
   }
   void TearDown() override
   {
      closesocket(client);
   }

   std::string config(const std::string &more = "")
   {
      std::string path = dir.file("command.cfg");
      std::string text = "video_driver = \"null\"\naudio_driver = \"null\"\ninput_driver = \"null\"\n"
                         "menu_driver = \"null\"\nconfig_save_on_exit = \"false\"\n"
                         "network_cmd_enable = \"true\"\nnetwork_cmd_port = \"" +
                         std::to_string(port) + "\"\nsavefile_directory = \"" + dir.file("") + "\"\n" + more;
      EXPECT_TRUE(test_write_file(path, text));
      return path;
   }

   // The program with the test core (its RAM counting frames in bytes
   // 0-3, behind its memory map) for far more frames than a test needs.
   void start(const std::string &more = "")
   {
      program.start(
         {"-c", config(more), "-v", "-L", test_core_library_path("test_core.dll"), "--max-frames", "1000000", content},
         {{"TEST_CORE_MEMORY_MAP", "2"},
          {"TEST_CORE_SYSTEM_RAM_SIZE", "512"},
          {"TEST_CORE_RAM_COUNTER", "1"},
          {"TEST_CORE_LOG", dir.file("core.log")}});
   }

   void send(const std::string &text)
   {
      ASSERT_EQ(sendto(client, text.data(), (int)text.size(), 0, (struct sockaddr *)&to, sizeof(to)), (int)text.size());
   }

   // The answer to text, or "(none)" after ms.
   std::string ask(const std::string &text, unsigned ms = 30000)
   {
      send(text);
      if (net_socket_wait((int)client, false, ms) != 1)
         return "(none)";
      char reply[1024];
      int got = recv(client, reply, sizeof(reply), 0);
      return got < 0 ? "(error)" : std::string(reply, (size_t)got);
   }

   // Until the program answers VERSION: its interface is up.
   bool wait_up(void)
   {
      for (int i = 0; i < 600 && !program.finished; i++)
         if (ask("VERSION", 200) == "1.7.6\n")
            return true;
      return false;
   }

   // The frames the core has run, from its RAM.
   unsigned frames(void)
   {
      std::string reply = ask("READ_CORE_RAM 0 4");
      unsigned b[4] = {};
      if (sscanf(reply.c_str(), "READ_CORE_RAM 0 %x %x %x %x", &b[0], &b[1], &b[2], &b[3]) != 4)
         return ~0u;
      return b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24;
   }

   test_scratch_dir dir;
   std::string content;
   int port = 0;
   SOCKET client = INVALID_SOCKET;
   struct sockaddr_in to = {};
   program_background_run program;
};
} // namespace

TEST_F(net_command_end_to_end, the_running_program_answers_reads_writes_and_its_version)
{
   start();
   ASSERT_TRUE(wait_up()) << program.end().err;

   std::string reply = ask("READ_CORE_RAM 10 4");
   EXPECT_EQ(reply, "READ_CORE_RAM 10 00 00 00 00\n");
   ask("WRITE_CORE_RAM 10 01 02 ");
   EXPECT_EQ(ask("READ_CORE_RAM 10 4"), "READ_CORE_RAM 10 01 02 00 00\n");
   // The bank ends at 0xFF; byte 0x100 of the RAM is the next bank's.
   ask("WRITE_CORE_RAM FE AA BB CC");
   EXPECT_EQ(ask("READ_CORE_RAM FE 8"), "READ_CORE_RAM FE AA BB\n");
   EXPECT_EQ(ask("READ_CORE_RAM 1000 1"), "READ_CORE_RAM 1000 00\n");
   EXPECT_EQ(ask("READ_CORE_RAM 500 4"), "READ_CORE_RAM 500 -1\n");
   EXPECT_EQ(ask("fast_forward", 500), "(none)");

   ask("QUIT");
   const program_run_result &result = program.end(60000);
   EXPECT_EQ(result.exit_code, 0u) << result.err;
   EXPECT_NE(result.err.find("bringing_up_command_interface_at_port " + std::to_string(port) + ".\n"),
             std::string::npos)
      << result.err;
   EXPECT_NE(result.err.find("Unrecognized command \"fast_forward\" received.\n"), std::string::npos) << result.err;
}

// Two binds in one datagram, both pressed: the core stops while paused
// and the state slot goes up.
TEST_F(net_command_end_to_end, one_datagram_pauses_and_raises_the_state_slot)
{
   start();
   ASSERT_TRUE(wait_up()) << program.end().err;
   send("PAUSE_TOGGLE\nSTATE_SLOT_PLUS");
   // The first answer may come from the poll that took the pause, inside
   // the last frame; the second comes from the paused loop.
   ask("VERSION");
   ask("VERSION");
   unsigned paused_at = frames();
   Sleep(1500);
   EXPECT_EQ(frames(), paused_at) << "the core ran while paused";

   send("PAUSE_TOGGLE");
   unsigned now = paused_at;
   for (int i = 0; i < 600 && now == paused_at; i++)
   {
      Sleep(50);
      now = frames();
   }
   EXPECT_GT(now, paused_at) << "the core did not go on";
   ask("QUIT");
   const program_run_result &result = program.end(60000);
   EXPECT_NE(result.err.find("Paused.\n"), std::string::npos) << result.err;
   EXPECT_NE(result.err.find("Unpaused.\n"), std::string::npos) << result.err;
   EXPECT_NE(result.err.find("State slot: 1\n"), std::string::npos) << result.err;
}

// "--command" from a second instance ends the first; both end with 0. An
// unknown command lists the valid ones and fails that start-up.
TEST_F(net_command_end_to_end, a_second_instance_sends_quit_with_the_command_option)
{
   start();
   ASSERT_TRUE(wait_up()) << program.end().err;
   program_run_result sender = program_run({"-v", "--command", "QUIT;127.0.0.1;" + std::to_string(port)});
   EXPECT_EQ(sender.exit_code, 0u) << sender.err;
   EXPECT_NE(sender.err.find("Sending command: \"QUIT\" to 127.0.0.1:" + std::to_string(port) + "\n"),
             std::string::npos)
      << sender.err;
   const program_run_result &result = program.end(60000);
   EXPECT_TRUE(program.finished);
   EXPECT_EQ(result.exit_code, 0u) << result.err;

   program_run_result wrong = program_run({"-v", "--command", "quit;127.0.0.1;" + std::to_string(port)});
   EXPECT_NE(wrong.exit_code, 0u);
   for (const char *line :
        {"Command \"quit\" is not recognized by the program.\n", "\tValid commands:\n", "\t\tFAST_FORWARD\n",
         "\t\tMENU_B\n", "\t\tSET_SHADER <shader path>\n", "\t\tWRITE_CORE_RAM <address> <byte1> <byte2> ...\n"})
      EXPECT_NE(wrong.err.find(line), std::string::npos) << line << wrong.err;
   EXPECT_NE(wrong.err.find("network_cmd_send()"), std::string::npos) << wrong.err;
}

// Commands piped into the program's standard input: a line waits for its
// line feed across polls, and the answers come out on standard output.
TEST_F(net_command_end_to_end, piped_standard_input_is_answered_on_standard_output)
{
   SECURITY_ATTRIBUTES inherit = {sizeof(inherit), NULL, TRUE};
   HANDLE read_end = NULL, write_end = NULL;
   ASSERT_TRUE(CreatePipe(&read_end, &write_end, &inherit, 65536));
   SetHandleInformation(write_end, HANDLE_FLAG_INHERIT, 0);
   auto write = [&](const std::string &text) {
      DWORD written = 0;
      return WriteFile(write_end, text.data(), (DWORD)text.size(), &written, NULL) && written == text.size();
   };
   // The program takes the test's standard input as its own.
   HANDLE saved = GetStdHandle(STD_INPUT_HANDLE);
   SetStdHandle(STD_INPUT_HANDLE, read_end);
   start("stdin_cmd_enable = \"true\"\n");
   bool up = wait_up();
   SetStdHandle(STD_INPUT_HANDLE, saved);
   CloseHandle(read_end);
   ASSERT_TRUE(up) << program.end().err;

   ASSERT_TRUE(write("VERS"));
   // The poll that answers this has read the pipe as well.
   ask("VERSION");
   ASSERT_TRUE(write("ION\nWRITE_CORE_RAM 10 0A 0B \nREAD_CORE_RAM 10 3\nQUIT\n"));
   const program_run_result &result = program.end(60000);
   CloseHandle(write_end);
   EXPECT_EQ(result.exit_code, 0u) << result.err;
   EXPECT_EQ(result.out, "1.7.6\nREAD_CORE_RAM 10 0A 0B 00\n") << result.err;
   EXPECT_EQ(result.err.find("Unrecognized command"), std::string::npos) << result.err;
}
