#include "tasks/task_cheevos.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <string>
#include <vector>

#include "config/configuration.h"
#include "kelora-common/queues/task_queue.h"
#include "network/cheevos/cheevos.h"
#include "runloop.h"
#include "tests/support/http_test_server.h"
#include "tests/support/test_support.h"

namespace
{
// Counts microseconds: the tests add 1000000 for a second.
uint64_t fake_now;
uint64_t fake_clock(void)
{
   return fake_now;
}

// Awards and leaderboard entries sent to the stand-in service, on the
// main-thread queue, with a clock the test moves.
class task_cheevos : public ::testing::Test
{
protected:
   // The server must be up before the service address is built, since its port is known only then.
   // The user and token set here match those in account.json. The token goes straight into the
   // state, so no login shows up in the request log.
   void SetUp() override
   {
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
      task_queue_init(false, NULL);
      fake_now = 1000000000;
      task_cheevos_set_clock(fake_clock);
      ASSERT_TRUE(test_write_file(service.file("account.json"), "{\"user\":\"abc\",\"token\":\"Tok3n\"}"));
      ASSERT_TRUE(server.start_tls_script(service, "../network/cheevos_service.py", "localhost",
                                          "--dir '" + test_unix_path(service.path) + "'"))
         << server.error;
      struct settings *s = config_get_ptr();
      strcpy(s->arrays.cheevos_username, "abc");
      std::string base = "https://localhost:" + std::to_string(server.port);
      strcpy(s->paths.cheevos_service_url, base.c_str());
      strcpy(cheevos_get_state()->token, "Tok3n");
   }

   void TearDown() override
   {
      cheevos_get_state()->generation++;
      // Lets running downloads end while the queue and the server are still there.
      settle();
      task_queue_deinit();
      task_cheevos_set_clock(NULL);
      cheevos_get_state()->token[0] = '\0';
      runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
   }

   // Takes only lines that end in a newline, so "a\nb" gives just "a" and a line still being
   // written is left out.
   std::vector<std::string> seen(void)
   {
      std::vector<std::string> lines;
      std::string log = test_read_file(service.file("requests.log"));
      size_t at = 0, end;
      while ((end = log.find('\n', at)) != std::string::npos)
      {
         lines.push_back(log.substr(at, end - at));
         at = end + 1;
      }
      return lines;
   }

   // Sends and lets every download end.
   void settle(void)
   {
      task_cheevos_send();
      task_queue_wait(NULL, NULL);
   }

   // Declared before server so that it is destroyed after it: the server is stopped before its
   // folder is removed.
   test_scratch_dir service;
   test_http_server server;
};

TEST_F(task_cheevos, a_failed_award_is_sent_again_after_growing_waits)
{
   const std::string award = "/dorequest.php?r=awardachievement&u=abc&t=Tok3n&a=9&h=1";
   // Four refusals cover the first send and those after 1, 2 and 4 seconds; the one after 8
   // seconds gets through.
   ASSERT_TRUE(test_write_file(service.file("fail"), "4"));
   struct cheevos_request request = {CHEEVOS_REQUEST_AWARD, 9, true, 0};
   cheevos_queue_request(&request);
   settle();
   EXPECT_EQ(seen(), std::vector<std::string>{award});
   // Each wait is twice the one before: 1, 2, 4 and 8 seconds.
   for (uint64_t wait : {1, 2, 4, 8})
   {
      size_t before = seen().size();
      // One microsecond short of the wait nothing may be sent; the next step of 1 lands exactly on
      // it. The two steps add up to the wait, so the following one is measured from the moment of
      // this send.
      fake_now += wait * 1000000 - 1;
      settle();
      EXPECT_EQ(seen().size(), before) << "sent again before its wait of " << wait << " s";
      fake_now += 1;
      settle();
      EXPECT_EQ(seen().size(), before + 1) << "not sent again after " << wait << " s";
   }
   EXPECT_EQ(seen(), std::vector<std::string>(5, award));
   // The fifth went through: nothing more.
   fake_now += 600000000;
   // Ten minutes have passed, far beyond the 16 seconds another doubling would give.
   settle();
   EXPECT_EQ(seen().size(), 5u);
}

TEST_F(task_cheevos, failures_end_after_ten_sends_and_with_the_game)
{
   ASSERT_TRUE(test_write_file(service.file("fail"), "100"));
   struct cheevos_request request = {CHEEVOS_REQUEST_AWARD, 3, false, 0};
   cheevos_queue_request(&request);
   // Twenty rounds leave room for more than ten sends, so the count shows the limit and not the
   // end of the loop. Each round adds 300 s, more than the longest wait if doubling goes on: the
   // ninth, between sends nine and ten, would be 256 s.
   for (int i = 0; i < 20; i++)
   {
      settle();
      fake_now += 300000000;
   }
   EXPECT_EQ(seen().size(), 10u);

   // An unload drops an award that waits to be sent again.
   ASSERT_TRUE(test_write_file(service.file("requests.log"), ""));
   cheevos_queue_request(&request);
   settle();
   EXPECT_EQ(seen().size(), 1u);
   // The award was refused once and is waiting. Were it kept, the 300 s added next would send it
   // again and the count would be 2.
   cheevos_unload();
   fake_now += 300000000;
   settle();
   EXPECT_EQ(seen().size(), 1u);
}

TEST_F(task_cheevos, a_leaderboard_entry_is_sent_once_signed)
{
   // The only send is refused, and ten minutes later there is still one line: unlike an award, an
   // entry is not repeated.
   ASSERT_TRUE(test_write_file(service.file("fail"), "1"));
   struct cheevos_request request = {CHEEVOS_REQUEST_SUBMIT, 7, true, 1234};
   cheevos_queue_request(&request);
   settle();
   fake_now += 600000000;
   settle();
   // The whole line is compared, so the id 7, the score 1234 and the signature in v must all
   // match.
   EXPECT_EQ(seen(), std::vector<std::string>{"/dorequest.php?r=submitlbentry&u=abc&t=Tok3n&i=7&s=1234&v="
                                              "727f59256e09fbb8a43c993f228b1556"});
}

TEST_F(task_cheevos, nothing_goes_to_a_plain_address)
{
   std::string plain = "http://localhost:" + std::to_string(server.port);
   // Replaces the https address from SetUp, with the same host and port, so only the scheme
   // differs.
   strcpy(config_get_ptr()->paths.cheevos_service_url, plain.c_str());
   struct cheevos_request request = {CHEEVOS_REQUEST_AWARD, 9, false, 0};
   cheevos_queue_request(&request);
   settle();
   EXPECT_TRUE(seen().empty());
}
} // namespace
