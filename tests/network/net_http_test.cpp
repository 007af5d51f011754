/*
 * Checks an HTTP client against exact request bytes, local test servers, curl's bodies and
 * Python's URL quoting. A URL passes through http_connection_new, http_connection_iterate and
 * http_connection_done before http_request_send turns the connection into a transfer, which
 * http_update then pumps until it reports the end. Most network tests leave that sequence to
 * http_fetch, while the parsing, request and silence tests run the steps themselves to look at the
 * connection or move the clock between updates. The silence test swaps the client's clock for a
 * settable one and has to take it out again, because that hook is shared by the whole process.
 */
#include "network/net_http.h"

#include <windows.h>

#include <stdlib.h>

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/http_test_server.h"
#include "../support/test_support.h"
#include "net_http_fetch.h"

namespace
{
// When accepted is false, host, port and location are placeholders that the test doesn't compare.
struct url_case
{
   const char *url;
   bool accepted;
   const char *host;
   int port;
   const char *location;
};

// Moves only when a test assigns to it, so real waiting adds nothing to the time the client sees
// while fake_clock is installed.
uint64_t fake_now_usec;
uint64_t fake_clock(void)
{
   return fake_now_usec;
}

// The python of one test, printing "port N" once it listens.
std::string python_listener(const std::string &body)
{
   // Port 0 lets the system pick a free port, so body must call listen on s itself and print the
   // number it reads back from getsockname.
   return "import socket, time\n"
          "s = socket.socket()\n"
          "s.bind(('127.0.0.1', 0))\n" +
          body;
}
} // namespace

TEST(net_http, urls_parse_into_host_port_and_location)
{
   // The expected location has no leading slash, so "/a/b?c=d" is kept as "a/b?c=d" and a bare "/"
   // as "". A URL without a slash after the host or port is refused, as is port 99999, which is
   // above 65535. Line breaks, blanks and tabs are refused because they would end the request line
   // early or add a header of their own.
   const url_case cases[] = {
      {"http://example.org/", true, "example.org", 80, ""},
      {"https://example.org/", true, "example.org", 443, ""},
      {"http://example.org:8080/a/b?c=d", true, "example.org", 8080, "a/b?c=d"},
      {"https://example.org:8443/x", true, "example.org", 8443, "x"},
      {"http://example.org", false, "", 0, ""},
      {"http://example.org:x/", false, "", 0, ""},
      {"http://example.org:80", false, "", 0, ""},
      {"http://example.org:99999/", false, "", 0, ""},
      {"http://example.org/a\r\nX-Injected: 1", false, "", 0, ""},
      {"http://example.org/a b", false, "", 0, ""},
      {"http://example.org/a\tb", false, "", 0, ""},
   };
   for (const url_case &c : cases)
   {
      struct http_connection *conn = http_connection_new(c.url, NULL, NULL);
      // A malformed URL still gives a connection, and iterate still returns true for it;
      // http_connection_done is what tells the refusal. Callers therefore have to check all three
      // steps.
      ASSERT_NE(conn, nullptr) << c.url;
      EXPECT_TRUE(http_connection_iterate(conn));
      EXPECT_EQ(http_connection_done(conn), c.accepted) << c.url;
      if (c.accepted)
      {
         EXPECT_STREQ(conn->host, c.host) << c.url;
         EXPECT_EQ(conn->port, c.port) << c.url;
         EXPECT_STREQ(conn->location, c.location) << c.url;
      }
      http_connection_free(conn);
   }
   EXPECT_EQ(http_connection_new("ftp://example.org/", NULL, NULL), nullptr);
   EXPECT_EQ(http_connection_new("HTTP://example.org/", NULL, NULL), nullptr);
}

TEST(net_http, the_host_line_names_the_port_only_when_it_is_not_the_scheme_s)
{
   // The default port depends on the scheme: 443 is written out for http and left out for https,
   // and 80 the other way round. Content-Length counts the bytes of post, 7 for "a=1&b=2".
   const struct
   {
      const char *url;
      const char *method;
      const char *post;
      const char *bytes;
   } cases[] = {
      {"http://h/", NULL, NULL, "GET / HTTP/1.1\r\nHost: h\r\nUser-Agent: kelora\r\nConnection: close\r\n\r\n"},
      {"http://h:80/a", "GET", NULL, "GET /a HTTP/1.1\r\nHost: h\r\nUser-Agent: kelora\r\nConnection: close\r\n\r\n"},
      {"http://h:443/a", NULL, NULL,
       "GET /a HTTP/1.1\r\nHost: h:443\r\nUser-Agent: kelora\r\nConnection: close\r\n\r\n"},
      {"https://h/p?q=1", NULL, NULL,
       "GET /p?q=1 HTTP/1.1\r\nHost: h\r\nUser-Agent: kelora\r\nConnection: close\r\n\r\n"},
      {"https://h:443/", NULL, NULL, "GET / HTTP/1.1\r\nHost: h\r\nUser-Agent: kelora\r\nConnection: close\r\n\r\n"},
      {"https://h:80/", NULL, NULL, "GET / HTTP/1.1\r\nHost: h:80\r\nUser-Agent: kelora\r\nConnection: close\r\n\r\n"},
      {"http://h/add/", "POST", "a=1&b=2",
       "POST /add/ HTTP/1.1\r\nHost: h\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 7\r\n"
       "User-Agent: kelora\r\nConnection: close\r\n\r\na=1&b=2"},
   };
   for (const auto &c : cases)
   {
      struct http_connection *conn = http_connection_new(c.url, c.method, c.post);
      ASSERT_TRUE(conn && http_connection_iterate(conn) && http_connection_done(conn)) << c.url;
      size_t len = 0;
      // The buffer belongs to the caller, who releases it with free. Its length comes back through
      // len, so the comparison doesn't rely on a terminator.
      char *bytes = http_request_bytes(conn, &len);
      ASSERT_NE(bytes, nullptr) << c.url;
      EXPECT_EQ(std::string(bytes, len), c.bytes) << c.url;
      free(bytes);
      http_connection_free(conn);
   }
   // A POST without a body parses like any other URL and is turned down only when the request is
   // built, so both building and sending give null.
   struct http_connection *empty_post = http_connection_new("http://h/add/", "POST", NULL);
   ASSERT_TRUE(http_connection_iterate(empty_post) && http_connection_done(empty_post));
   size_t len = 0;
   EXPECT_EQ(http_request_bytes(empty_post, &len), nullptr);
   EXPECT_EQ(http_request_send(empty_post), nullptr);
   http_connection_free(empty_post);
}

TEST(net_http, requests_reach_the_server_byte_for_byte)
{
   test_scratch_dir dir;
   test_http_server server;
   ASSERT_TRUE(server.start_table(dir)) << server.error;
   std::string host = "Host: 127.0.0.1:" + std::to_string(server.port) + "\r\n";
   http_fetched get = http_fetch(server.url("echo"));
   ASSERT_TRUE(get.done);
   // The echo path answers with the request it received, so this compares what crossed the socket
   // and not just the buffer built in memory.
   EXPECT_EQ(get.body, "GET /echo HTTP/1.1\r\n" + host + "User-Agent: kelora\r\nConnection: close\r\n\r\n");
   http_fetched post = http_fetch(server.url("echo"), "POST", "a=1&b=2");
   ASSERT_TRUE(post.done);
   EXPECT_EQ(post.body, "POST /echo HTTP/1.1\r\n" + host +
                           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 7\r\n"
                           "User-Agent: kelora\r\nConnection: close\r\n\r\na=1&b=2");
}

TEST(net_http, a_served_file_arrives_byte_for_byte_and_a_missing_one_is_404)
{
   test_scratch_dir dir;
   std::string bytes;
   // The fixed seed gives the same bytes on each run. The values span 0 to 255, so zero bytes and
   // line breaks inside the body would expose any handling of it as text.
   srand(7);
   for (int i = 0; i < 300000; i++)
      bytes += (char)(rand() & 0xff);
   ASSERT_TRUE(test_write_file(dir.file("file.bin"), bytes));
   ASSERT_TRUE(test_write_file(dir.file("empty.txt"), ""));
   test_http_server server;
   ASSERT_TRUE(server.start(dir)) << server.error;

   http_fetched file = http_fetch(server.url("file.bin"));
   ASSERT_TRUE(file.sent);
   EXPECT_TRUE(file.done);
   EXPECT_FALSE(file.error);
   EXPECT_EQ(file.status, 200);
   // Compared inside EXPECT_TRUE so that a mismatch prints the two sizes instead of 300000 bytes
   // of binary.
   EXPECT_TRUE(file.body == bytes) << file.body.size() << " bytes of " << bytes.size();

   http_fetched empty = http_fetch(server.url("empty.txt"));
   EXPECT_TRUE(empty.done);
   EXPECT_FALSE(empty.error);
   EXPECT_EQ(empty.body, "");

   http_fetched missing = http_fetch(server.url("missing.txt"));
   EXPECT_TRUE(missing.ended);
   EXPECT_TRUE(missing.error);
   EXPECT_EQ(missing.status, 404);
}

TEST(net_http, every_answer_is_read_alike_whole_and_byte_by_byte_and_as_curl_reads_it)
{
   test_scratch_dir dir;
   test_http_server server;
   ASSERT_TRUE(server.start_table(dir)) << server.error;
   // An ASSERT that fails inside this helper returns from the helper alone, so code added after
   // the call would still run.
   http_expect_table(server);
}

TEST(net_http, a_body_over_the_connection_s_limit_fails)
{
   test_scratch_dir dir;
   test_http_server server;
   ASSERT_TRUE(server.start_table(dir)) << server.error;
   // The limit is inclusive: "hello" has 5 bytes and passes at 5 but fails at 4, "hello world"
   // turns at 11 and "until the close" at 15. The rows cover a declared length, chunks and a body
   // ended by the close, since each learns the body's size in a different way.
   const struct
   {
      const char *path;
      size_t limit;
      bool ok;
   } cases[] = {
      {"whole/sized", 4, false},     {"whole/sized", 5, true},      {"bytes/chunked", 10, false},
      {"bytes/chunked", 11, true},   {"whole/to-close", 14, false}, {"whole/to-close", 15, true},
      {"bytes/to-close", 14, false},
   };
   for (const auto &c : cases)
   {
      http_fetched got = http_fetch(server.url(c.path), NULL, NULL, c.limit);
      // Going over the limit must end the transfer as a failure; without this check, a transfer
      // that hung until http_fetch's own deadline would look the same, as done is false there too.
      EXPECT_TRUE(got.ended) << c.path << " " << c.limit;
      EXPECT_EQ(got.done, c.ok) << c.path << " " << c.limit;
   }
}

TEST(net_http, no_server_gives_no_transfer)
{
   int port = test_http_unused_port();
   ASSERT_NE(port, 0);
   // http_fetch also leaves sent false when the URL is refused, so these URLs must stay valid for
   // the result to be about the connect.
   EXPECT_FALSE(http_fetch("http://127.0.0.1:" + std::to_string(port) + "/file").sent);
   EXPECT_FALSE(http_fetch("https://localhost:" + std::to_string(port) + "/file").sent);
}

TEST(net_http, a_server_silent_for_30_s_of_the_clock_fails_the_transfer)
{
   test_scratch_dir dir;
   test_http_server server;
   ASSERT_TRUE(server.start_table(dir)) << server.error;
   // The clock is installed before the request is sent, so the whole transfer is timed by it. It
   // isn't reset between the two paths; the second simply starts from the later value.
   fake_now_usec = 1000000;
   http_set_clock(fake_clock);
   for (const char *path : {"whole/silence", "whole/silence-before-status"})
   {
      SCOPED_TRACE(path);
      struct http_connection *conn = http_connection_new(server.url(path).c_str(), NULL, NULL);
      ASSERT_TRUE(http_connection_iterate(conn) && http_connection_done(conn));
      struct http_transfer *t = http_request_send(conn);
      // The transfer doesn't need the connection once it has been sent, so it can be freed before
      // the first update.
      http_connection_free(conn);
      ASSERT_NE(t, nullptr);
      // What the server sends first, in real time; then its silence.
      size_t received = 0, total = 0;
      // "whole/silence" delivers 5 bytes before it stops. The other path delivers nothing, so the
      // loop below is skipped and the silence counts from the sending.
      const size_t expected = std::string(path) == "whole/silence" ? 5 : 0;
      const ULONGLONG deadline = GetTickCount64() + 10000;
      while (received < expected && GetTickCount64() < deadline)
      {
         EXPECT_FALSE(http_update(t, &received, &total));
         Sleep(1);
      }
      EXPECT_EQ(received, expected);
      // Pins the exact edge: one microsecond short of the limit the transfer is still running, and
      // at the limit itself it fails.
      fake_now_usec += HTTP_SILENCE_LIMIT_USEC - 1;
      EXPECT_FALSE(http_update(t, NULL, NULL));
      fake_now_usec += 1;
      EXPECT_TRUE(http_update(t, NULL, NULL));
      EXPECT_TRUE(http_error(t));
      EXPECT_EQ(t->part, HTTP_PART_ERROR);
      // The body buffer is released separately from the transfer, so it has to go first, while t
      // can still be read.
      free(t->data);
      http_transfer_free(t);
   }
   http_set_clock(NULL);
   // The client's close ends both held connections.
   auto closes = [&] {
      // The log is read afresh on each call because the server notices a close in its own time;
      // the loop below polls until both lines are there or 10 s have passed.
      std::string log = server.log();
      size_t count = 0;
      for (size_t at = log.find("client closed"); at != std::string::npos; at = log.find("client closed", at + 1))
         count++;
      return count;
   };
   const ULONGLONG deadline = GetTickCount64() + 10000;
   while (closes() < 2 && GetTickCount64() < deadline)
      Sleep(20);
   EXPECT_EQ(closes(), 2u) << server.log();
}

// The listener's script keeps its three sockets in a list so that Python doesn't close them, and
// waits a second before printing the port, which gives their connects time to fill the queue
// before the client tries.
TEST(net_http, a_connect_to_a_listener_with_a_full_backlog_gives_up_after_10_s)
{
   test_scratch_dir dir;
   test_http_server server;
   // Its own connects fill the backlog: the kernel drops further SYNs.
   ASSERT_TRUE(server.start(dir, python_listener("s.listen(0)\n"
                                                 "fillers = []\n"
                                                 "for i in range(3):\n"
                                                 "    c = socket.socket()\n"
                                                 "    c.setblocking(False)\n"
                                                 "    c.connect_ex(s.getsockname())\n"
                                                 "    fillers.append(c)\n"
                                                 "time.sleep(1)\n"
                                                 "print('port', s.getsockname()[1], flush=True)\n"
                                                 "time.sleep(600)\n")))
      << server.error;
   ULONGLONG start = GetTickCount64();
   http_fetched got = http_fetch(server.url("x"));
   ULONGLONG took = GetTickCount64() - start;
   EXPECT_FALSE(got.sent);
   // The lower bound tells a timeout from an immediate refusal, with 100 ms of slack for the
   // coarse tick counter.
   EXPECT_GE(took, 9900u);
   EXPECT_LT(took, 14000u);
}

TEST(net_http, a_post_to_a_server_that_stops_reading_fails_after_5_s)
{
   test_scratch_dir dir;
   test_http_server server;
   ASSERT_TRUE(server.start_table(dir)) << server.error;
   // 64 MiB is meant to exceed what the socket buffers on both sides take, so the send has to
   // stall. The stall happens inside http_request_send, which is why the failure shows as sent
   // being false.
   std::string form(64u << 20, 'a');
   ULONGLONG start = GetTickCount64();
   http_fetched got = http_fetch(server.url("head-only"), "POST", form.c_str());
   ULONGLONG took = GetTickCount64() - start;
   EXPECT_FALSE(got.sent);
   // Bytes the server's kernel still takes late start the 5 s again
   // (tests/network/net_socket_test.cpp holds the buffers fixed).
   EXPECT_GE(took, 5000u);
   EXPECT_LT(took, 30000u);
}

TEST(net_http, urlencode_agrees_with_python_s_quote_but_encodes_the_tilde)
{
   std::vector<std::string> texts;
   // Starts at 1 because the encoder takes a C string, which a zero byte would end.
   for (int b = 1; b < 256; b++)
      texts.push_back(std::string(1, (char)b));
   texts.push_back("a b/c?d=e&f");
   texts.push_back("\xc3\xa9t\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac.zip");
   texts.push_back("*-._/~100%");
   // One text a line, its bytes in decimal, for python to quote.
   test_scratch_dir dir;
   std::string lines;
   for (const std::string &t : texts)
   {
      // The unsigned type matters: as a signed char, byte 0xc3 would be written as -61, which
      // Python's bytes() rejects. Decimal also keeps a text that is itself a line break from
      // splitting its line.
      for (unsigned char c : t)
         lines += std::to_string(c) + " ";
      lines += "\n";
   }
   ASSERT_TRUE(test_write_file(dir.file("texts.txt"), lines));
   std::string script = "cd '" + test_unix_path(dir.path) + "' || exit 1\n" +
                        "/usr/bin/python3 -c \"import urllib.parse\n"
                        "out = open('quoted.txt', 'w')\n"
                        "for line in open('texts.txt').read().splitlines():\n"
                        "    out.write(urllib.parse.quote(bytes(int(b) for b in line.split()), safe='*-./_') + "
                        "'\\\\n')\n\"";
   ASSERT_EQ(test_shell_script(dir, "quote", script), 0) << test_read_file(dir.file("quote.log"));
   std::istringstream quoted(test_read_file(dir.file("quoted.txt")));
   for (const std::string &t : texts)
   {
      std::string python;
      // Results are paired with texts by order alone. Quoting turns a line break into %0A, so each
      // text takes exactly one line.
      ASSERT_TRUE(std::getline(quoted, python));
      // python keeps '~' as unreserved; this encoder keeps only "*-./_".
      size_t tilde;
      while ((tilde = python.find('~')) != std::string::npos)
         python.replace(tilde, 1, "%7E");
      char *ours = http_urlencode(t.c_str());
      ASSERT_NE(ours, nullptr);
      EXPECT_EQ(ours, python) << "text of " << t.size() << " bytes, first " << (int)(unsigned char)t[0];
      free(ours);
   }
}

TEST(net_http, urlencode_full_encodes_the_path_whole_or_gives_nothing)
{
   char out[4096];
   const struct
   {
      const char *url;
      size_t size;
      const char *encoded;
   } cases[] = {
      {"http://h/a b?c", sizeof(out), "http://h/a%20b%3Fc"},
      {"https://h:8080/cores/x y/z&1=2:3%.zip", sizeof(out), "https://h:8080/cores/x%20y/z%261%3D2%3A3%25.zip"},
      {"http://h/caf\xc3\xa9", sizeof(out), "http://h/caf%C3%A9"},
      {"http://h/", sizeof(out), "http://h/"},
      {"http://h", sizeof(out), "http://h"},
      {"http://h/ab", 12, "http://h/ab"},
      {"http://h/a b", 14, ""},
      {"http://h/a b", 15, "http://h/a%20b"},
   };
   for (const auto &c : cases)
   {
      // Filling the buffer first means an empty result has to come from a terminator written by
      // this call, not from what the previous row left.
      memset(out, 'x', sizeof(out));
      http_urlencode_full(out, c.url, c.size);
      EXPECT_STREQ(out, c.encoded) << c.url << " into " << c.size;
   }
   // Longer than the destination, before or after encoding: nothing, not
   // a cut address.
   std::string blanks = "http://h/" + std::string(2000, ' ');
   http_urlencode_full(out, blanks.c_str(), sizeof(out));
   EXPECT_STREQ(out, "");
   // The blanks above fit at 2009 characters and overflow only once encoded, at 6009. This URL is
   // too long before any encoding, and the next one has no slash after its host, so the part
   // copied unencoded is checked against the size too.
   std::string long_url = "http://h/" + std::string(5000, 'c');
   http_urlencode_full(out, long_url.c_str(), sizeof(out));
   EXPECT_STREQ(out, "");
   std::string no_path = "http://" + std::string(5000, 'h');
   http_urlencode_full(out, no_path.c_str(), sizeof(out));
   EXPECT_STREQ(out, "");
}
