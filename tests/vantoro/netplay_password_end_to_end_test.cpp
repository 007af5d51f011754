#include "tests/support/http_test_server.h"
#include "tests/support/test_support.h"
#include "tests/vantoro/program_keys.h"
#include "tests/vantoro/program_keys_fixture.h"
#include "tests/vantoro/program_run.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>

#include <string>

// These run under an X server of their own
// (vantoro.netplay_password_under_a_display): a host with a password on
// null drivers, and a client on Direct3D 11 with the kgui menu, which asks
// for the password in its line input; the keys are typed with xdotool.
namespace
{
const char password[] = "Secr3t";

class netplay_password_end_to_end : public program_keys_fixture
{
protected:
   // The host, listening once its core runs its first frame.
   bool start_host(void)
   {
      std::string config = dir.file("host.cfg");
      std::string host_log = dir.file("host_core.log");
      port = test_http_unused_port();
      if (!test_write_file(config, "video_driver = \"null\"\naudio_driver = \"null\"\ninput_driver = \"null\"\n"
                                   "menu_driver = \"null\"\nconfig_save_on_exit = \"false\"\n"
                                   "vrr_runloop_enable = \"true\"\nnetplay_password = \"" +
                                      std::string(password) + "\"\n"))
         return false;
      host.start({"-c", config, "-v", "-L", test_core_library_path("test_core.dll"), content, "--host", "--port",
                  std::to_string(port), "--nick", "A", "--max-frames", "36000"},
                 {{"TEST_CORE_LOG", host_log}});
      return program_run_wait_line(host_log, "kelo_run ");
   }

   // The client, its menu dump followed, once the password dialog is up.
   bool start_client(std::string *line)
   {
      std::string config = dir.file("client.cfg");
      run.dump = dir.file("menu.jsonl");
      return test_write_file(config, program_keys_menu_config("kgui") + "kgui_show_start_screen = \"false\"\n") &&
             program_keys_start(&run,
                                {"-c", config, "-v", "-L", test_core_library_path("test_core.dll"), content,
                                 "--connect", "127.0.0.1", "--port", std::to_string(port), "--nick", "B"},
                                {{"VANTORO_MENU_DUMP", run.dump}}, dir.file("core.log")) &&
             wait_text("", line);
   }

   // Waits for the dump's line input of the password prompt showing text.
   bool wait_text(const std::string &text, std::string *line)
   {
      std::string want = "\"line_input\":{\"title\":\"Enter netplay server password:\",\"setting\":\"no_setting\","
                         "\"text\":\"" +
                         text + "\",\"secret\":true}";
      return program_keys_wait_dump(
         &run, [&](const std::string &l) { return l.find(want) != std::string::npos; }, 60000, line);
   }

   // Types text into the dialog a key at a time, each shown as one more
   // "*", then Return.
   bool type_password(const std::string &text)
   {
      std::string line;
      for (size_t i = 0; i < text.size(); i++)
         if (!program_keys_send(&run, std::string("type --delay 30 ") + text[i]) ||
             !wait_text(std::string(i + 1, '*'), &line))
            return false;
      return program_keys_send(&run, "key Return");
   }

   // Waits until the core has run count frames after the next one.
   bool wait_frames(unsigned count)
   {
      unsigned frame = 0;
      return program_keys_wait_log(
                &run, [&](const std::string &l) { return sscanf(l.c_str(), "kelo_run %u", &frame) == 1; }) &&
             program_keys_wait_frame(&run, frame + count);
   }

   // Waits (a minute at most) for two frames in a row with nothing of
   // the core's between them but the state netplay keeps: a client reads
   // a sync's save RAM a piece a frame, each piece under the core's memory
   // calls.
   bool wait_quiet_frame(void)
   {
      ULONGLONG deadline = GetTickCount64() + 60000;
      bool after_run = false;
      std::string line;
      while (GetTickCount64() < deadline)
      {
         if (!program_keys_wait_log(
                &run, [](const std::string &) { return true; }, 60000, &line))
            return false;
         bool run_line = line.rfind("kelo_run ", 0) == 0;
         if (run_line && after_run)
            return true;
         // Netplay keeps each frame's state: that is no memory call.
         if (line.rfind("kelo_serialize ", 0) != 0)
            after_run = run_line;
      }
      return false;
   }

   std::string content = dir.file("game.bin");
   program_background_run host;
   int port = 0;
};

TEST_F(netplay_password_end_to_end, the_password_is_typed_as_stars_and_lets_the_client_join)
{
   ASSERT_TRUE(test_write_file(content, "the game"));
   ASSERT_TRUE(start_host()) << host.end().err;
   std::string line;
   ASSERT_TRUE(start_client(&line)) << report();
   ASSERT_TRUE(type_password(password)) << report();
   // The menu leaves with the dialog; the host's sync then gives the core
   // every port's device, the last one at the join.
   ASSERT_TRUE(program_keys_wait_dump(
      &run, [](const std::string &l) { return l == "{\"event\":\"hidden\"}"; }, 60000))
      << report();
   ASSERT_TRUE(program_keys_wait_log(&run, [](const std::string &l) {
      return l.rfind("kelo_set_controller_port_device 15 ", 0) == 0;
   })) << report();
   // Its save RAM, sent right behind it, is in once a frame passes without
   // the core's memory calls that read it.
   ASSERT_TRUE(wait_quiet_frame()) << report();
   const program_run_result &client = program_keys_finish(&run);
   const program_run_result &server = host.end();
   EXPECT_NE(client.err.find("[INFO] Connected to: \"A\"\n"), std::string::npos) << client.err << report();
   EXPECT_NE(server.err.find("[INFO] Got connection from: \"B (127.0.0.1)\"\n"), std::string::npos) << server.err;
   for (const std::string &text : {client.err, client.out, server.err, test_read_file(run.dump)})
      EXPECT_EQ(text.find(password), std::string::npos) << "the password is nowhere to be read";
}

// Against a fake host (tests/network/netplay_fake_peer.py) that says when
// it has refused the password and closed.
TEST_F(netplay_password_end_to_end, a_wrong_password_is_told_as_incorrect)
{
   ASSERT_TRUE(test_write_file(content, "the game"));
   test_scratch_dir peer_dir;
   test_http_server fake;
   std::string peer = test_unix_path(test_fixture_path("../network/netplay_fake_peer.py"));
   ASSERT_TRUE(fake.start(peer_dir, "import runpy, sys\nsys.argv = ['netplay_fake_peer.py', 'server', 'serve', "
                                    "'0x1234ABCD', '" +
                                       std::string(password) + "', '8192', '0']\nrunpy.run_path('" + peer +
                                       "', run_name='__main__')\n"))
      << fake.error;
   port = fake.port;
   std::string line;
   ASSERT_TRUE(start_client(&line)) << report();
   ASSERT_TRUE(type_password("wrong")) << report();
   std::string said;
   for (int i = 0; i < 3000 && said.find("done\n") == std::string::npos; i++, Sleep(20))
      said = test_read_file(peer_dir.file("server.out"));
   ASSERT_NE(said.find("password wrong\n"), std::string::npos) << said << fake.log();
   // The host has closed; the next frames find it gone.
   ASSERT_TRUE(wait_frames(3)) << report();
   const program_run_result &client = program_keys_finish(&run);
   EXPECT_NE(client.err.find("[ERROR] Incorrect password\n"), std::string::npos) << client.err;
   EXPECT_EQ(client.err.find("Connected to"), std::string::npos) << client.err;
}
} // namespace
