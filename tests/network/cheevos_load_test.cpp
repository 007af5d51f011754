/*
 * Tests the load task from hashing the content to a ready achievement list, against a local HTTPS
 * service run from a script. The tests steer the service by files in service_dir (account, known
 * games, patch, unlocks, failures, a hold) and read back its requests.log. The digest that md5sum
 * gives is put into games.json as game 42, then load_content starts the core and turns the task
 * queue until the load task has ended. The order of requests, the settings, the messages and the
 * cheevos state show what the load did.
 */
#include "network/cheevos/cheevos_load.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <algorithm>

#include <string>
#include <vector>

#include "config/configuration.h"
#include "kelora-common/queues/task_queue.h"
#include "kelora-common/threads/threads.h"
#include "network/cheevos/cheevos.h"
#include "run/runloop_msg.h"
#include "tests/network/cheevos_core_fixture.h"
#include "tests/support/http_test_server.h"

namespace
{
const char game_md5_unknown[] = "00000000000000000000000000000000";

// Not reset between tests, so the clock only moves forward.
uint64_t fake_now;
uint64_t fake_clock(void)
{
   // Every look at the clock moves it on a second: a wait ends within a
   // few steps, whatever the machine's speed.
   return fake_now += 1000000;
}

void task_message(struct task_record *, const char *text, unsigned priority, unsigned duration, bool flush)
{
   // Puts task messages in the queue that messages() reads, so tests can check them.
   runloop_msg_queue_push(text, priority, duration, flush);
}

bool load_task_running(void)
{
   struct cheevos_locals *locals = cheevos_get_state();
   // The lock may not have been made yet, and without it no load can be running.
   if (!locals->task_lock)
      return false;
   // With a threaded queue the task can end on another thread, so the pointer is read under the
   // lock. The answer may be out of date as soon as it is returned.
   mutex_lock(locals->task_lock);
   bool running = locals->task != NULL;
   mutex_unlock(locals->task_lock);
   return running;
}

// The stand-in service in a folder of its own, and the content loaded
// into the test core (which says it supports achievements).
class cheevos_load : public cheevos_core
{
protected:
   void SetUp() override
   {
      cheevos_core::SetUp();
      // False keeps tasks on this thread: they advance only when task_queue_check is called.
      task_queue_init(false, task_message);
      cheevos_load_set_clock(fake_clock);
      struct settings *s = config_get_ptr();
      strcpy(s->arrays.cheevos_username, "player");
      strcpy(s->arrays.cheevos_password, "pass word");
      // With no token here or in the cheevos state, the load has to log in with the password.
      s->arrays.cheevos_token[0] = '\0';
      strcpy(s->arrays.menu_driver, "xmb");
      s->bools.cheevos_badges_enable = true;
      s->bools.cheevos_verbose_enable = false;
      strcpy(s->paths.thumbnails_directory, thumbs.path.c_str());
      cheevos_get_state()->token[0] = '\0';
      account("{\"user\":\"player\",\"password\":\"pass word\",\"token\":\"Tok3n\"}");
      // The name carries the game id 42 that known_game hands out. The two requirements become
      // achievements 1 and 2.
      ASSERT_TRUE(test_write_file(service_dir.file("patch_42.json"), cheevos_test_patch({"0xH0000=1", "0xH0000=2"})));
      // The last number is the h of the unlocks request: 0 for softcore, where achievement 1 is
      // unlocked, and 1 for hardcore, where none is.
      ASSERT_TRUE(test_write_file(service_dir.file("unlocks_42_0.json"), "[1]"));
      ASSERT_TRUE(test_write_file(service_dir.file("unlocks_42_1.json"), "[]"));
      ASSERT_TRUE(server.start_tls_script(service_dir, "../network/cheevos_service.py", "localhost",
                                          "--dir '" + test_unix_path(service_dir.path) + "'"))
         << server.error;
      // The port is known only once the server runs, so the addresses are set after it has
      // started.
      std::string base = "https://localhost:" + std::to_string(server.port);
      strcpy(s->paths.cheevos_service_url, base.c_str());
      strcpy(s->paths.cheevos_badge_url, base.c_str());
   }

   void TearDown() override
   {
      // The base goes first: it unloads the achievements, which can end a load still running, and
      // that needs the task queue and the clock in place.
      cheevos_core::TearDown();
      task_queue_deinit();
      cheevos_load_set_clock(NULL);
      // The token lives in the process-wide state, and left there it would spare the next test its
      // login.
      cheevos_get_state()->token[0] = '\0';
   }

   void account(const std::string &json)
   {
      ASSERT_TRUE(test_write_file(service_dir.file("account.json"), json));
   }

   void known_game(const std::string &md5)
   {
      // Replaces the whole list, so exactly one digest is known at a time and every other one is
      // refused.
      ASSERT_TRUE(test_write_file(service_dir.file("games.json"), "{\"" + md5 + "\": 42}"));
   }

   // The MD5 that md5sum gives of what shell (run in the content's
   // folder, on the file "game") writes.
   std::string md5sum(const std::string &shell)
   {
      // The parentheses join the output of several commands into one stream, as the padded Genesis
      // case needs for its cat and head. The cut keeps the 32 hex digits and drops the file name.
      std::string script = "cd '" + test_unix_path(scratch.path) + "' || exit 1\n(" + shell +
                           ") | /usr/bin/md5sum | cut -c1-32 > digest.txt";
      if (test_shell_script(scratch, "digest", script) != 0)
         return "md5sum failed";
      std::string digest = test_read_file(scratch.file("digest.txt"));
      return digest.substr(0, 32);
   }

   // Loads content through the core, then runs the task queue until the
   // load task has ended.
   void load_content(const std::string &name, const std::string &bytes, const std::string &extensions = "bin|rom")
   {
      start({{"TEST_CORE_ACHIEVEMENTS", "1"}, {"TEST_CORE_EXTENSIONS", extensions}}, name, bytes);
      finish_load();
   }

   void finish_load(void)
   {
      // Real time in milliseconds, two minutes, and not the fake clock, which would use that up in
      // 120 looks.
      const ULONGLONG give_up = GetTickCount64() + 120000;
      while (load_task_running() && GetTickCount64() < give_up)
      {
         // With the main-thread queue this call is what moves the load on; without it the loop
         // would only wait.
         task_queue_check();
         Sleep(1);
      }
      ASSERT_FALSE(load_task_running()) << "the load task did not end";
      task_queue_check();
      // Hands over the settings before a test looks at the password and token in them.
      cheevos_apply_account(config_get_ptr());
   }

   // The requests the service saw, path and query, in order.
   std::vector<std::string> seen(void)
   {
      std::vector<std::string> lines;
      std::string log = test_read_file(service_dir.file("requests.log"));
      size_t at = 0, end;
      // Only lines closed by a newline count, so one the service is still writing is left out.
      while ((end = log.find('\n', at)) != std::string::npos)
      {
         lines.push_back(log.substr(at, end - at));
         at = end + 1;
      }
      return lines;
   }

   std::vector<std::string> seen_of(const std::string &request)
   {
      // The & after the name makes the match exact, and badge requests, which have no r parameter,
      // never match.
      std::vector<std::string> of;
      for (const std::string &line : seen())
         if (line.find("?r=" + request + "&") != std::string::npos)
            of.push_back(line);
      return of;
   }

   // Members are destroyed in reverse order, so the server goes before the folder it works in.
   test_scratch_dir service_dir;
   test_scratch_dir thumbs;
   test_http_server server;
};

std::string text_of(size_t size, char seed)
{
   // The bytes are the same on each run. i * 7 alone would repeat every 256 bytes; the shift adds
   // 1 for each block of 512, so byte 512 is seed + 1 and not seed again. Different seeds keep a
   // header's bytes apart from those of the content.
   std::string bytes(size, '\0');
   for (size_t i = 0; i < size; i++)
      bytes[i] = (char)(seed + i * 7 + (i >> 9));
   return bytes;
}

TEST_F(cheevos_load, each_hashing_method_identifies_its_content_as_md5sum_digests_it)
{
   // Exactly 1 MiB, so 512 bytes in front leave a file whose size is 512 over a round number, as a
   // copier header does.
   const std::string mib = text_of(1 << 20, 3);
   // The length 5 keeps the NUL in the string. With 59 more bytes the header is 64 long, so the
   // digest starts at byte 65. The NES header below is 4 + 12 = 16 bytes, hence byte 17.
   std::string lynx = std::string("LYNX\0", 5) + text_of(59 + 4000, 9);
   std::string nes = std::string("NES\x1a", 4) + text_of(12 + 5000, 11);
   // digest_of states in shell terms what the load should hash: tail -c +513 skips the first 512
   // bytes, and the 2 MiB Genesis file gets 4 MiB of zeros to reach 6 MiB.
   const struct
   {
      const char *what;
      std::string name;
      std::string bytes;
      std::string extensions;
      std::string digest_of; // shell over "game"
   } cases[] = {
      {"a copier header", "game.smc", text_of(512, 1) + mib, "smc|bin", "tail -c +513 game"},
      {"no header: NES refuses, then the whole", "game.smc", mib, "smc", "cat game"},
      {"upper-case extensions select nothing", "game.smc", text_of(512, 1) + mib, "SMC|SFC", "cat game"},
      {"Genesis under 6 MiB is padded", "game.md", text_of(2 << 20, 5), "md",
       "cat game; head -c $((6 * 1024 * 1024 - 2 * 1024 * 1024)) /dev/zero"},
      {"Genesis over 6 MiB as it is", "game.md", text_of(8 << 20, 5), "md", "cat game"},
      {"a Lynx header", "game.lnx", lynx, "lnx", "tail -c +65 game"},
      {"an NES header", "game.nes", nes, "nes", "tail -c +17 game"},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.what);
      // The shell reads this copy under the fixed name "game"; load_content writes the content
      // again under the name of the case.
      ASSERT_TRUE(test_write_file(scratch.file("game"), c.bytes));
      std::string digest = md5sum(c.digest_of);
      ASSERT_EQ(digest.size(), 32u) << digest;
      known_game(digest);
      // Empties the log, so the requests found below belong to this case.
      test_write_file(service_dir.file("requests.log"), "");
      load_content(c.name, c.bytes, c.extensions);
      std::vector<std::string> ids = seen_of("gameid");
      ASSERT_FALSE(ids.empty());
      // Methods tried earlier may have sent their own digests. The last is the one that counts, as
      // the service knows only this one and the search ends when it is found.
      EXPECT_EQ(ids.back(), "/dorequest.php?r=gameid&m=" + digest);
      EXPECT_TRUE(cheevos_get_state()->loaded);
      // Leaves no core running when the next case starts one.
      stop();
   }
}

TEST_F(cheevos_load, a_login_fetches_the_game_and_keeps_the_token_not_the_password)
{
   std::string bytes = text_of(3000, 2);
   ASSERT_TRUE(test_write_file(scratch.file("game"), bytes));
   known_game(md5sum("cat game"));
   load_content("game.bin", bytes, "rom");
   std::vector<std::string> lines;
   // Badge pictures are asked for under another path and are left out here.
   for (const std::string &line : seen())
      if (line.rfind("/dorequest.php", 0) == 0)
         lines.push_back(line);
   // Five requests are compared below, and at least one gameid request must come before them.
   ASSERT_GE(lines.size(), 6u);
   std::vector<std::string> after(lines.end() - 5, lines.end());
   EXPECT_EQ(after, (std::vector<std::string>{
                       "/dorequest.php?r=login&u=player&p=pass%20word",
                       "/dorequest.php?r=patch&g=42&u=player&t=Tok3n",
                       "/dorequest.php?r=unlocks&u=player&t=Tok3n&g=42&h=0",
                       "/dorequest.php?r=unlocks&u=player&t=Tok3n&g=42&h=1",
                       "/dorequest.php?r=postactivity&u=player&t=Tok3n&a=3&m=42",
                    }));
   const struct cheevos_locals *locals = cheevos_get_state();
   ASSERT_TRUE(locals->loaded);
   ASSERT_EQ(locals->core.count, 2u);
   // Unlocks with h=0 listed achievement 1, so its softcore bit is gone; the h=1 list was empty,
   // so the hardcore bit stays and it can still be earned there.
   EXPECT_EQ(locals->core.records[0].active, (uint32_t)CHEEVOS_ACTIVE_HARDCORE) << "unlocked in softcore";
   EXPECT_EQ(locals->core.records[1].active, (uint32_t)(CHEEVOS_ACTIVE_SOFTCORE | CHEEVOS_ACTIVE_HARDCORE));
   const struct settings *s = config_get_ptr();
   // The password is wiped once the login has brought a token, which takes its place in the
   // settings.
   EXPECT_STREQ(s->arrays.cheevos_password, "");
   EXPECT_STREQ(s->arrays.cheevos_token, "Tok3n");

   // A second game of the same run logs in no more.
   stop();
   test_write_file(service_dir.file("requests.log"), "");
   // The token in the cheevos state outlives the core stop, so the load goes from the game id
   // straight to the patch.
   load_content("game.bin", bytes, "rom");
   EXPECT_TRUE(seen_of("login").empty());
   EXPECT_EQ(seen_of("patch").size(), 1u);
}

TEST_F(cheevos_load, a_refused_login_shows_the_service_text_and_forgets_the_token)
{
   strcpy(config_get_ptr()->arrays.cheevos_password, "");
   // The login then carries t=old in place of a p parameter.
   strcpy(config_get_ptr()->arrays.cheevos_token, "old");
   // The %s must reach the screen as it stands, which shows that the service's text is not used as
   // a format.
   account("{\"user\":\"player\",\"login_error\":\"Token %s expired\"}");
   std::string bytes = text_of(3000, 2);
   ASSERT_TRUE(test_write_file(scratch.file("game"), bytes));
   known_game(md5sum("cat game"));
   load_content("game.bin", bytes, "rom");
   EXPECT_EQ(seen_of("login"), std::vector<std::string>{"/dorequest.php?r=login&u=player&t=old"});
   EXPECT_TRUE(seen_of("patch").empty());
   std::vector<std::string> shown = messages();
   EXPECT_NE(std::find(shown.begin(), shown.end(), "Achievements: Token %s expired"), shown.end())
      << testing::PrintToString(shown);
   EXPECT_STREQ(config_get_ptr()->arrays.cheevos_token, "");
   EXPECT_FALSE(cheevos_get_state()->loaded);
}

TEST_F(cheevos_load, the_account_is_never_sent_to_a_plain_address)
{
   // The same service without TLS: the game is known, the login not sent.
   test_scratch_dir plain_dir;
   test_http_server plain_server;
   // It serves the same service_dir, so games.json and requests.log are shared and seen() covers
   // this server too.
   ASSERT_TRUE(plain_server.start_tls_script(plain_dir, "../network/cheevos_service.py", "",
                                             "--dir '" + test_unix_path(service_dir.path) + "'"))
      << plain_server.error;
   struct settings *s = config_get_ptr();
   strcpy(s->paths.cheevos_service_url, plain_server.url("").c_str());
   std::string bytes = text_of(3000, 2);
   ASSERT_TRUE(test_write_file(scratch.file("game"), bytes));
   known_game(md5sum("cat game"));
   load_content("game.bin", bytes, "rom");
   EXPECT_TRUE(seen_of("login").empty());
   std::vector<std::string> shown = messages();
   EXPECT_NE(std::find(shown.begin(), shown.end(), "Achievements: Error contacting server."), shown.end());
   // No login took place, so there is no token to replace the password and it has to stay.
   EXPECT_STREQ(s->arrays.cheevos_password, "pass word");
   EXPECT_FALSE(cheevos_get_state()->loaded);
}

TEST_F(cheevos_load, failed_answers_are_asked_again_five_times_in_all)
{
   std::string bytes = text_of(3000, 2);
   ASSERT_TRUE(test_write_file(scratch.file("game"), bytes));
   known_game(md5sum("cat game"));
   // "rom" selects no method: the NES test refuses, the plain content is
   // the first request.
   ASSERT_TRUE(test_write_file(service_dir.file("fail"), "4"));
   // The fake clock keeps the pauses between attempts short.
   load_content("game.bin", bytes, "rom");
   EXPECT_EQ(seen_of("gameid").size(), 5u);
   EXPECT_TRUE(cheevos_get_state()->loaded);

   // Five failures: that method has no answer, and the file name's is next.
   stop();
   cheevos_get_state()->token[0] = '\0';
   test_write_file(service_dir.file("requests.log"), "");
   // One failure more uses up all five attempts of the first method.
   ASSERT_TRUE(test_write_file(service_dir.file("fail"), "5"));
   load_content("game.bin", bytes, "rom");
   std::vector<std::string> ids = seen_of("gameid");
   ASSERT_EQ(ids.size(), 6u);
   // The sixth request carries the digest of the file name without its extension; printf adds no
   // newline, which would change it. That digest is not in games.json, so nothing is loaded.
   EXPECT_EQ(ids[5], "/dorequest.php?r=gameid&m=" + md5sum("printf game"));
   EXPECT_FALSE(cheevos_get_state()->loaded);
}

TEST_F(cheevos_load, an_unknown_game_ends_without_a_word)
{
   known_game(game_md5_unknown);
   load_content("game.bin", text_of(3000, 2), "rom");
   // Both digests get an answer, so neither is asked for twice, unlike a failed request.
   EXPECT_EQ(seen_of("gameid").size(), 2u) << "the content, then its file name";
   EXPECT_TRUE(seen_of("login").empty());
   EXPECT_EQ(messages(), std::vector<std::string>{});
   EXPECT_FALSE(cheevos_get_state()->loaded);
}

TEST_F(cheevos_load, badges_are_fetched_for_xmb_only_and_only_under_plain_names)
{
   std::string name15 = "abcdefghijklmno";
   // Read as JSON, the second badge name is ..\x, which would climb out of the badges folder if it
   // were joined to the path.
   std::string patch = "{\"Achievements\":["
                       "{\"ID\":1,\"MemAddr\":\"0xH0000=1\",\"Title\":\"A\",\"BadgeName\":\"" +
                       name15 +
                       "\",\"Flags\":3},"
                       "{\"ID\":2,\"MemAddr\":\"0xH0000=2\",\"Title\":\"B\",\"BadgeName\":\"..\\\\x\",\"Flags\":3}]}";
   ASSERT_TRUE(test_write_file(service_dir.file("patch_42.json"), patch));
   // The folder has to exist before the two pictures can be written into it.
   CreateDirectoryA(service_dir.file("badges").c_str(), NULL);
   ASSERT_TRUE(test_write_file(service_dir.file("badges\\" + name15 + ".png"), "unlocked picture"));
   ASSERT_TRUE(test_write_file(service_dir.file("badges\\" + name15 + "_lock.png"), "locked picture"));
   std::string bytes = text_of(3000, 2);
   ASSERT_TRUE(test_write_file(scratch.file("game"), bytes));
   known_game(md5sum("cat game"));

   // A leftover entry, so that the null found below proves the load cleared the table even under a
   // menu that shows no badges.
   cheevos_menu_badges()[0].name = "stale";
   strcpy(config_get_ptr()->arrays.menu_driver, "glui");
   load_content("game.bin", bytes, "rom");
   EXPECT_TRUE(cheevos_get_state()->loaded);
   EXPECT_EQ(cheevos_menu_badges()[0].name, nullptr) << "the table is cleared all the same";
   for (const std::string &line : seen())
      EXPECT_EQ(line.find("/Badge/"), std::string::npos) << line;

   stop();
   strcpy(config_get_ptr()->arrays.menu_driver, "xmb");
   test_write_file(service_dir.file("requests.log"), "");
   load_content("game.bin", bytes, "rom");
   std::vector<std::string> badges;
   for (const std::string &line : seen())
      if (line.rfind("/Badge/", 0) == 0)
         badges.push_back(line);
   // The first badge brings two requests, the picture and its _lock version; the second brings
   // none.
   EXPECT_EQ(badges, (std::vector<std::string>{"/Badge/" + name15 + ".png", "/Badge/" + name15 + "_lock.png"}));
   std::string folder = thumbs.file("cheevos\\badges\\");
   EXPECT_EQ(test_read_file(folder + name15 + ".png"), "unlocked picture");
   EXPECT_EQ(test_read_file(folder + name15 + "_lock.png"), "locked picture");
   // This is where ..\x would have landed from cheevos\badges, one folder up. The call gives
   // INVALID_FILE_ATTRIBUTES when no such file exists.
   EXPECT_EQ(GetFileAttributesA(thumbs.file("cheevos\\x.png").c_str()), INVALID_FILE_ATTRIBUTES);
   EXPECT_EQ(GetFileAttributesA(thumbs.file("cheevos\\x_lock.png").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(cheevos_load, an_unload_ends_a_load_waiting_for_the_service_with_either_queue)
{
   std::string bytes = text_of(3000, 2);
   ASSERT_TRUE(test_write_file(scratch.file("game"), bytes));
   known_game(md5sum("cat game"));
   for (bool threaded : {false, true})
   {
      SCOPED_TRACE(threaded ? "threaded queue" : "main-thread queue");
      // Replaces the queue that SetUp or the round before made, as only its kind differs between
      // the two rounds.
      task_queue_init(threaded, task_message);
      test_write_file(service_dir.file("requests.log"), "");
      // While this file exists the service logs requests but does not answer, which leaves the
      // load waiting.
      ASSERT_TRUE(test_write_file(service_dir.file("hold"), ""));
      start({{"TEST_CORE_ACHIEVEMENTS", "1"}, {"TEST_CORE_EXTENSIONS", "rom"}}, "game.bin", bytes);
      const ULONGLONG give_up = GetTickCount64() + 60000;
      // A line in the log proves that the request has gone out, so the unload below meets a load
      // in mid-wait and not one yet to begin.
      while (seen().empty() && GetTickCount64() < give_up)
      {
         task_queue_check();
         Sleep(1);
      }
      ASSERT_FALSE(seen().empty()) << "the service saw no request";
      // Without a running task the unload would have nothing to end and the test would prove
      // nothing.
      ASSERT_TRUE(load_task_running());
      EXPECT_TRUE(cheevos_unload());
      // No task_queue_check comes in between, so cheevos_unload itself must have seen the task to
      // its end before returning, with either queue.
      EXPECT_FALSE(load_task_running());
      EXPECT_FALSE(cheevos_get_state()->loaded);
      // Lets the service go on before the next round sets the hold again.
      DeleteFileA(service_dir.file("hold").c_str());
      stop();
   }
}
} // namespace
