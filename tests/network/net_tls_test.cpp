/*
 * Fetches over https from a local test server and looks at both ends: what http_fetch hands back
 * and what the server logged. The good paths run the shared answer table and bodies large in both
 * directions. The bad paths check that a refused certificate, or a server that speaks no TLS,
 * leaves the request unsent. Server lines can come after the client has given up, so the refusal
 * tests poll the log against a deadline.
 */
#include "network/net_tls.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/http_test_server.h"
#include "../support/test_support.h"
#include "kelora-common/log/log.h"
#include "net_http_fetch.h"

// Over https the same table, whole and byte by byte (a byte a TLS record),
// against a server whose certificate the run's prefix trusts (the tls_ca
// fixture).
TEST(net_tls, answers_over_tls_are_read_as_in_clear_and_as_curl_reads_them)
{
   test_scratch_dir dir;
   test_http_server server;
   ASSERT_TRUE(server.start_table(dir, "localhost")) << server.error;
   http_expect_table(server);
   // The host name went out for the server to choose its certificate by.
   EXPECT_NE(server.log().find("server name localhost\n"), std::string::npos) << server.log();
}

TEST(net_tls, a_large_body_arrives_whole_over_tls)
{
   test_scratch_dir dir;
   std::string bytes;
   // A fixed seed gives the same bytes on each run of the same C library, so a failure can be
   // repeated.
   srand(11);
   for (int i = 0; i < 3000000; i++)
      bytes += (char)(rand() & 0xff);
   ASSERT_TRUE(test_write_file(dir.file("big.bin"), bytes));
   test_http_server server;
   ASSERT_TRUE(server.start_table(dir, "localhost", dir.path)) << server.error;
   http_fetched got = http_fetch(server.url("file/big.bin"));
   EXPECT_TRUE(got.done);
   // Compared inside EXPECT_TRUE so that a mismatch prints two sizes and not 3 MB of binary.
   EXPECT_TRUE(got.body == bytes) << got.body.size() << " bytes of " << bytes.size();
   http_fetched posted = http_fetch(server.url("echo"), "POST", std::string(100000, 'p').c_str());
   EXPECT_TRUE(posted.done);
   // The echo holds the request's head, a blank line and the 100000 bytes, with nothing after
   // them. Without a blank line npos + 4 wraps to 3, and the check would ask for 100003 bytes.
   EXPECT_EQ(posted.body.size(), posted.body.find("\r\n\r\n") + 4 + 100000);
}

TEST(net_tls, certificates_that_do_not_hold_are_refused_with_their_reason_before_any_request)
{
   const struct
   {
      const char *certificate;
      const char *reason;
   } cases[] = {
      {"unknown-ca", "issued by an unknown authority"},
      {"self-signed", "its root is not trusted (self-signed)"},
      {"other-host", "issued for another host"},
      {"expired", "expired or not yet valid"},
   };
   bool verbose = *log_verbosity_flag();
   *log_verbosity_flag() = true;
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.certificate);
      test_scratch_dir dir;
      test_http_server server;
      ASSERT_TRUE(server.start_table(dir, c.certificate)) << server.error;
      test_stderr_capture capture(dir.file("stderr.txt"));
      http_fetched got = http_fetch(server.url("whole/sized"));
      std::string log = capture.finish();
      EXPECT_FALSE(got.sent);
      EXPECT_NE(log.find(std::string("[http] Refused the certificate of localhost: ") + c.reason), std::string::npos)
         << log;
      // The session was made, but nothing was asked over it.
      const ULONGLONG deadline = GetTickCount64() + 5000;
      // http_fetch can return before the server has written its line, hence the wait of up to 5
      // seconds.
      while (server.log().find("no request") == std::string::npos && GetTickCount64() < deadline)
         Sleep(20);
      EXPECT_NE(server.log().find("no request"), std::string::npos) << server.log();
      EXPECT_EQ(server.log().find("request GET"), std::string::npos) << server.log();
   }
   *log_verbosity_flag() = verbose;
}

TEST(net_tls, an_https_url_aimed_at_a_plain_server_sends_a_tls_hello_and_never_a_request)
{
   test_scratch_dir dir;
   test_http_server server;
   ASSERT_TRUE(server.start_table(dir)) << server.error;
   // Built by hand to put https in front of the port of a server started without a certificate.
   http_fetched got = http_fetch("https://localhost:" + std::to_string(server.port) + "/whole/sized");
   EXPECT_FALSE(got.sent);
   const ULONGLONG deadline = GetTickCount64() + 5000;
   while (server.log().empty() && GetTickCount64() < deadline)
      Sleep(20);
   // A TLS handshake record: content type 22, version 3.x.
   EXPECT_EQ(server.log().rfind("first bytes 16 03 ", 0), 0u) << server.log();
   EXPECT_EQ(server.log().find("request "), std::string::npos) << server.log();
}
