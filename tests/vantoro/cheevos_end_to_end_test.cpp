/*
 * Drives one whole run of the program from the outside and judges it by what it leaves behind: the
 * service's request log, the rewritten configuration file and the captured output. The test writes
 * the service's JSON answers first, then starts the service, because the configuration needs its
 * port. The program runs on a second thread while the test thread polls the log until both reports
 * appear, then asks the window to close. The checks come after the join, when the log and the
 * saved configuration are final.
 */
#include "tests/support/http_test_server.h"
#include "tests/support/test_support.h"
#include "tests/vantoro/program_run.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

// The program with the test core (which declares achievement support and
// keeps its frame counter in system RAM), a content the stand-in service
// knows and an account: it logs in over https, loads the game, earns the
// achievement and the leaderboard entry whose conditions the counter
// meets, and reports them to the service.
namespace
{
// Members are destroyed in reverse order, so the server object goes before the directory its
// script works in.
class cheevos_end_to_end : public ::testing::Test
{
protected:
   // The service's request lines so far.
   std::vector<std::string> seen(void)
   {
      // Reads the whole log again on each call, so it can be polled while the service is still
      // writing. Only text ended by a newline counts: "a\nbc" gives just "a", and a half-written
      // request is picked up by a later call.
      std::vector<std::string> lines;
      std::string log = test_read_file(service_dir.file("requests.log"));
      size_t at = 0, end;
      while ((end = log.find('\n', at)) != std::string::npos)
      {
         lines.push_back(log.substr(at, end - at));
         at = end + 1;
      }
      return lines;
   }

   bool seen_request(const std::string &r)
   {
      // The "?r=" and "&" around the name make it match as a whole, so a longer name that merely
      // begins with r is not taken for it. The request must carry r first and at least one more
      // parameter.
      for (const std::string &line : seen())
         if (line.find("?r=" + r + "&") != std::string::npos)
            return true;
      return false;
   }

   test_scratch_dir dir;
   test_scratch_dir service_dir;
   test_http_server server;
};

TEST_F(cheevos_end_to_end, a_login_an_award_and_a_leaderboard_entry_reach_the_service)
{
   if (!getenv("DISPLAY"))
      GTEST_SKIP() << "no display: run through scripts/test.sh";
   std::string content = dir.file("game.rom");
   std::string bytes(3000, '\0');
   // A fixed pattern, wrapping at 256 (5, 18, 31, ...), gives the same content and so the same
   // digest on every run.
   for (size_t i = 0; i < bytes.size(); i++)
      bytes[i] = (char)(i * 13 + 5);
   ASSERT_TRUE(test_write_file(content, bytes));
   // The digest comes from an outside tool, so the gameid request is checked against a value the
   // program did not compute itself.
   ASSERT_EQ(test_shell_script(dir, "digest",
                               "cd '" + test_unix_path(dir.path) + "' && /usr/bin/md5sum game.rom | cut -c1-32 > md5"),
             0);
   std::string md5 = test_read_file(dir.file("md5")).substr(0, 32);
   // The id 42 ties the pieces together: it is in the names of the patch and unlocks files below
   // and in the g=42 and m=42 of the expected requests.
   ASSERT_TRUE(test_write_file(service_dir.file("games.json"), "{\"" + md5 + "\": 42}"));
   // The "&" in the password would split the query if sent raw, so login must send it as pw%261.
   ASSERT_TRUE(test_write_file(service_dir.file("account.json"),
                               "{\"user\":\"abc\",\"password\":\"pw&1\",\"token\":\"Tok3n\"}"));
   // Earned when the counter's low byte reaches 128 (after being false
   // once); the leaderboard starts at 16 and submits at 32.
   ASSERT_TRUE(test_write_file(service_dir.file("patch_42.json"),
                               "{\"Success\":true,\"PatchData\":{\"ConsoleID\":0,\"Achievements\":["
                               "{\"ID\":7,\"MemAddr\":\"0xH0000=128\",\"Title\":\"Halfway\",\"Description\":\"D\","
                               "\"Points\":5,\"Author\":\"me\",\"BadgeName\":\"07\",\"Flags\":3}],"
                               "\"Leaderboards\":[{\"ID\":7,\"Mem\":\"STA:0xH0000=16::CAN:0xH0000=1::SUB:0xH0000=32::"
                               "VAL:0xH0000\",\"Format\":\"VALUE\",\"Title\":\"L\",\"Description\":\"LD\"}]}}"));
   // Empty lists for h=0 and h=1 leave achievement 7 still to be earned; if it were listed as
   // unlocked, there might be no award to wait for.
   ASSERT_TRUE(test_write_file(service_dir.file("unlocks_42_0.json"), "[]"));
   ASSERT_TRUE(test_write_file(service_dir.file("unlocks_42_1.json"), "[]"));
   ASSERT_TRUE(server.start_tls_script(service_dir, "../network/cheevos_service.py", "localhost",
                                       "--dir '" + test_unix_path(service_dir.path) + "'"))
      << server.error;
   std::string base = "https://localhost:" + std::to_string(server.port);

   std::string config = dir.file("cheevos.cfg");
   // Saving on exit is what lets the checks at the end read the token and password back from this
   // same file. Hardcore mode matches the h=1 expected in the award request.
   ASSERT_TRUE(test_write_file(config, "video_driver = \"d3d11\"\n"
                                       "audio_driver = \"null\"\n"
                                       "input_driver = \"raw\"\n"
                                       "menu_driver = \"null\"\n"
                                       "pause_nonactive = \"false\"\n"
                                       "config_save_on_exit = \"true\"\n"
                                       "cheevos_enable = \"true\"\n"
                                       "cheevos_hardcore_mode_enable = \"true\"\n"
                                       "cheevos_leaderboards_enable = \"true\"\n"
                                       "cheevos_username = \"abc\"\n"
                                       "cheevos_password = \"pw&1\"\n"
                                       "cheevos_service_url = \"" +
                                          base + "\"\ncheevos_badge_url = \"" + base + "\"\nthumbnails_directory = \"" +
                                          dir.file("thumbs") + "\"\n"));

   // These two are shared between the threads while the program runs, hence atomic. The plain
   // result is written by the worker and read only after the join.
   std::atomic<unsigned long> process{0};
   std::atomic<bool> finished{false};
   program_run_result run;
   // Use no ASSERT between here and the join: it would return from the test, and destroying a
   // thread that is still joinable terminates the process.
   std::thread thread([&] {
      run = program_run({"-v", "-c", config, "-L", test_core_library_path("test_core.dll"), content},
                        {{"TEST_CORE_ACHIEVEMENTS", "1"},
                         {"TEST_CORE_RAM_COUNTER", "1"},
                         {"TEST_CORE_EXTENSIONS", "rom"},
                         {"TEST_CORE_LOG", dir.file("core.log")}},
                        "", [&](void *, unsigned long id) { process = id; });
      finished = true;
   });
   // Waits up to three minutes. The counter passes 16 and 32 before 128, so the leaderboard entry
   // falls due before the award. An early exit of the program also ends the wait, and a timeout is
   // not an error here: the missing requests fail the comparison below.
   const ULONGLONG give_up = GetTickCount64() + 180000;
   while (!finished && !(seen_request("awardachievement") && seen_request("submitlbentry")) &&
          GetTickCount64() < give_up)
      Sleep(50);
   HWND window = process ? (HWND)program_run_window(process) : NULL;
   // A posted close request lets the program shut down by itself, which the exit code and the
   // saved configuration depend on.
   if (window)
      PostMessageA(window, WM_CLOSE, 0, 0);
   thread.join();
   ASSERT_TRUE(run.started);
   EXPECT_EQ(run.exit_code, 0u) << run.err;

   // Each line must appear in full, but order and extra requests are not checked. The token in the
   // later requests shows that the login answer was used, and s=32 is the counter's value when the
   // leaderboard submits.
   std::vector<std::string> want = {
      "/dorequest.php?r=login&u=abc&p=pw%261",
      "/dorequest.php?r=gameid&m=" + md5,
      "/dorequest.php?r=patch&g=42&u=abc&t=Tok3n",
      "/dorequest.php?r=unlocks&u=abc&t=Tok3n&g=42&h=0",
      "/dorequest.php?r=unlocks&u=abc&t=Tok3n&g=42&h=1",
      "/dorequest.php?r=postactivity&u=abc&t=Tok3n&a=3&m=42",
      "/dorequest.php?r=awardachievement&u=abc&t=Tok3n&a=7&h=1",
      "/dorequest.php?r=submitlbentry&u=abc&t=Tok3n&i=7&s=32&v=727f59256e09fbb8a43c993f228b1556",
   };
   std::vector<std::string> lines = seen();
   for (const std::string &line : want)
      EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\nthe service saw:\n"
                                                                          << testing::PrintToString(lines) << "\n"
                                                                          << run.err;

   // The saved configuration keeps the token, sealed, and no password;
   // nothing the program printed shows either.
   std::string saved = test_read_file(config);
   EXPECT_NE(saved.find("cheevos_password = \"\""), std::string::npos) << saved;
   EXPECT_NE(saved.find("cheevos_token = \"dpapi:"), std::string::npos) << saved;
   EXPECT_EQ(saved.find("Tok3n"), std::string::npos);
   // The escaped password is searched for as well, since a printed login address would contain
   // pw%261 and not pw&1.
   for (const std::string &secret : {"pw&1", "pw%261", "Tok3n"})
   {
      EXPECT_EQ(run.out.find(secret), std::string::npos) << secret;
      EXPECT_EQ(run.err.find(secret), std::string::npos) << secret;
   }
}
} // namespace
