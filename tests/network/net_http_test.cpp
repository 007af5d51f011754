#include "network/net_http.h"

#include <windows.h>

#include <stdlib.h>

#include <string>

#include <gtest/gtest.h>

#include "../support/http_test_server.h"
#include "../support/test_support.h"

namespace
{
struct url_case
{
   const char *url;
   bool accepted;
   const char *host;
   int port;
   const char *location;
};

// One request driven to its end; the body is kept only when the
// transfer succeeded.
struct fetched
{
   bool sent = false;
   bool ended = false;
   bool error = true;
   int status = -1;
   std::string body;
};

fetched fetch(const std::string &url)
{
   fetched out;
   struct http_connection *conn = http_connection_new(url.c_str(), NULL, NULL);
   if (!conn || !http_connection_iterate(conn) || !http_connection_done(conn))
   {
      http_connection_free(conn);
      return out;
   }
   struct http_transfer *t = http_request_send(conn);
   http_connection_free(conn);
   out.sent = t != NULL;
   const ULONGLONG deadline = GetTickCount64() + 20000;
   while (t && !(out.ended = http_update(t, NULL, NULL)) && GetTickCount64() < deadline)
      Sleep(1);
   if (t)
   {
      out.error = http_error(t);
      out.status = t->status;
      if (out.ended && t->part == HTTP_PART_DONE)
         out.body.assign(t->data, t->len);
      free(t->data);
   }
   http_transfer_free(t);
   return out;
}

// Answers each path with its bytes, sent in pieces a little apart so
// that they arrive in separate reads, then closes.
const char *raw_server = R"(import http.server, sys, time
long_line = b'X-Long: ' + b'a' * 20000 + b'\r\n'
answers = {
  '/chunked': [b'HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n', b'5\r\nhello\r', b'\n6\r\n world', b'\r\n0\r\n\r\n'],
  '/chunk-cut': [b'HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n', b'a\r\nhello'],
  '/bad-chunk': [b'HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n', b'zz\r\nhello\r\n0\r\n\r\n'],
  '/length-cut': [b'HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n', b'only ten b'],
  '/too-long': [b'HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\n', b'four'],
  '/overflow': [b'HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n', b'x'],
  '/long-header': [b'HTTP/1.1 200 OK\r\n', long_line, b'Content-Length: 2\r\n\r\nok'],
  '/to-close': [b'HTTP/1.0 200 OK\r\n\r\n', b'until ', b'the close'],
  '/empty': [b'HTTP/1.1 204 No Content\r\nContent-Length: 0\r\n\r\n'],
  '/not-http': [b'SSH-2.0-OpenSSH\r\n'],
}
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        for piece in answers.get(self.path, [b'HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n']):
            self.wfile.write(piece)
            self.wfile.flush()
            time.sleep(0.05)
        self.close_connection = True
server = http.server.HTTPServer(('127.0.0.1', 0), Handler)
print('port', server.server_address[1], flush=True)
server.serve_forever()
)";
} // namespace

TEST(net_http, urls_parse_into_host_port_and_location)
{
   const url_case cases[] = {
      {"http://example.org/", true, "example.org", 80, ""},
      {"https://example.org/", true, "example.org", 443, ""},
      {"http://example.org:8080/a/b?c=d", true, "example.org", 8080, "a/b?c=d"},
      {"http://example.org", false, "", 0, ""},
      {"http://example.org:x/", false, "", 0, ""},
      {"http://example.org:80", false, "", 0, ""},
      {"http://example.org:99999/", false, "", 0, ""},
      {"http://example.org/a\r\nX-Injected: 1", false, "", 0, ""},
   };
   for (const url_case &c : cases)
   {
      struct http_connection *conn = http_connection_new(c.url, NULL, NULL);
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

TEST(net_http, a_served_file_arrives_byte_for_byte_and_a_missing_one_is_404)
{
   test_scratch_dir dir;
   std::string bytes;
   srand(7);
   for (int i = 0; i < 300000; i++)
      bytes += (char)(rand() & 0xff);
   ASSERT_TRUE(test_write_file(dir.file("file.bin"), bytes));
   ASSERT_TRUE(test_write_file(dir.file("empty.txt"), ""));
   test_http_server server;
   ASSERT_TRUE(server.start(dir)) << server.error;

   fetched file = fetch(server.url("file.bin"));
   ASSERT_TRUE(file.sent);
   EXPECT_TRUE(file.ended);
   EXPECT_FALSE(file.error);
   EXPECT_EQ(file.status, 200);
   EXPECT_TRUE(file.body == bytes) << file.body.size() << " bytes of " << bytes.size();

   fetched empty = fetch(server.url("empty.txt"));
   EXPECT_TRUE(empty.ended);
   EXPECT_FALSE(empty.error);
   EXPECT_EQ(empty.body, "");

   fetched missing = fetch(server.url("missing.txt"));
   EXPECT_TRUE(missing.ended);
   EXPECT_TRUE(missing.error);
   EXPECT_EQ(missing.status, 404);

   EXPECT_NE(server.log().find("\"GET /file.bin HTTP/1.1\" 200"), std::string::npos) << server.log();
   EXPECT_NE(server.log().find("\"GET /missing.txt HTTP/1.1\" 404"), std::string::npos) << server.log();
}

TEST(net_http, no_server_and_https_give_no_transfer)
{
   int port = test_http_unused_port();
   ASSERT_NE(port, 0);
   fetched refused = fetch("http://127.0.0.1:" + std::to_string(port) + "/file");
   EXPECT_FALSE(refused.sent);
   // No transport security here: the request must not go out in clear.
   fetched secure = fetch("https://127.0.0.1:" + std::to_string(port) + "/file");
   EXPECT_FALSE(secure.sent);
}

TEST(net_http, framing_decides_between_a_whole_body_and_a_clear_failure)
{
   test_scratch_dir dir;
   test_http_server server;
   ASSERT_TRUE(server.start(dir, raw_server)) << server.error;
   struct
   {
      const char *path;
      bool ok;
      const char *body;
   } cases[] = {
      {"chunked", true, "hello world"},
      {"to-close", true, "until the close"},
      {"empty", true, ""},
      {"chunk-cut", false, ""},
      {"bad-chunk", false, ""},
      {"length-cut", false, ""},
      {"too-long", false, ""},
      {"overflow", false, ""},
      {"long-header", false, ""},
      {"not-http", false, ""},
   };
   for (const auto &c : cases)
   {
      fetched got = fetch(server.url(c.path));
      ASSERT_TRUE(got.sent) << c.path;
      EXPECT_TRUE(got.ended) << c.path;
      EXPECT_EQ(!got.error, c.ok) << c.path << " status " << got.status;
      EXPECT_EQ(got.body, c.body) << c.path;
   }
}
