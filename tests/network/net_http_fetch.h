#ifndef VANTORO_TESTS_NETWORK_NET_HTTP_FETCH_H
#define VANTORO_TESTS_NETWORK_NET_HTTP_FETCH_H

#include <windows.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/http_test_server.h"
#include "../support/test_support.h"
#include "network/net_http.h"

// One request driven to its end by the bare client loop.
struct http_fetched
{
   bool sent = false;  // http_request_send gave a transfer
   bool ended = false; // http_update said so within the bound
   bool done = false;  // ended with the whole response read
   bool error = true;  // http_error
   int status = -1;
   std::string body; // once done
};

inline http_fetched http_fetch(const std::string &url, const char *method = NULL, const char *post = NULL,
                               size_t body_limit = 0)
{
   http_fetched out;
   struct http_connection *conn = http_connection_new(url.c_str(), method, post);
   if (!conn || !http_connection_iterate(conn) || !http_connection_done(conn))
   {
      http_connection_free(conn);
      return out;
   }
   http_connection_set_body_limit(conn, body_limit);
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
      out.done = t->part == HTTP_PART_DONE;
      if (out.done)
         out.body.assign(t->data, t->len);
      free(t->data);
   }
   http_transfer_free(t);
   return out;
}

// curl's bodies of urls (with --cacert of the test CA when ca is set),
// each fetched in its own run; an entry is "curl failed N" when curl did.
inline std::vector<std::string> http_curl_bodies(const std::vector<std::string> &urls, bool ca)
{
   test_scratch_dir dir;
   std::string script;
   std::string options = ca ? "--cacert '" + test_unix_path(test_tls_fixture("ca.pem")) + "' " : "";
   for (size_t i = 0; i < urls.size(); i++)
      script += "/usr/bin/curl -s --max-time 20 " + options + "-o curl" + std::to_string(i) + ".bin '" + urls[i] +
                "'; echo $? > curl" + std::to_string(i) + ".status\n";
   std::vector<std::string> bodies;
   if (test_shell_script(dir, "curl", "cd '" + test_unix_path(dir.path) + "' || exit 1\n" + script) != 0)
      return bodies;
   for (size_t i = 0; i < urls.size(); i++)
   {
      int status = atoi(test_read_file(dir.file("curl" + std::to_string(i) + ".status")).c_str());
      bodies.push_back(status == 0 ? test_read_file(dir.file("curl" + std::to_string(i) + ".bin"))
                                   : "curl failed " + std::to_string(status));
   }
   return bodies;
}

// The rows of tests/support/http_table_server.py's table that the
// client reads to the end, and those it refuses.
struct http_table_row
{
   const char *name;
   bool ok;          // a whole body with a 2xx status
   const char *body; // the body when ok
};

inline const std::vector<http_table_row> &http_table_rows(void)
{
   static const std::vector<http_table_row> rows = {
      {"sized", true, "hello"},
      {"sized-at-once", true, "hello"},
      {"chunked", true, "hello world"},
      {"to-close", true, "until the close"},
      {"too-long", true, "fou"},
      {"lower-case-chunked", true, "hello"},
      {"lower-case-length", true, "hello"},
      {"chunked-after-length", true, "hello"},
      {"empty", true, ""},
      {"empty-held", true, ""},
      {"long-header", true, "ok"},
      {"huge-length", false, ""},
      {"huge-chunk", false, ""},
      {"length-overflow", false, ""},
      {"length-cut", false, ""},
      {"length-twice", false, ""},
      {"chunk-cut", false, ""},
      {"bad-chunk", false, ""},
      {"other-coding", false, ""},
      {"short-status", false, ""},
      {"not-http", false, ""},
      {"headers-cut", false, ""},
      {"endless-headers", false, ""},
   };
   return rows;
}

// Reads every row of the table from server, whole and byte by byte, and
// the 404 over HTTP/1.0, checks how each ends, and that curl (with the test
// CA when the server speaks TLS) reads the same bodies.
inline void http_expect_table(const test_http_server &server)
{
   std::vector<std::string> ok_urls;
   std::vector<std::string> ok_bodies;
   for (const char *mode : {"whole/", "bytes/"})
   {
      for (const http_table_row &row : http_table_rows())
      {
         SCOPED_TRACE(std::string(mode) + row.name);
         http_fetched got = http_fetch(server.url(std::string(mode) + row.name));
         ASSERT_TRUE(got.sent) << server.log();
         EXPECT_TRUE(got.ended);
         EXPECT_EQ(!got.error, row.ok) << "status " << got.status;
         EXPECT_EQ(got.done, row.ok);
         EXPECT_EQ(got.status, row.ok ? 200 : -1);
         EXPECT_EQ(got.body, row.body);
         if (row.ok && std::string(mode) == "whole/")
         {
            ok_urls.push_back(server.url(std::string(mode) + row.name));
            ok_bodies.push_back(got.body);
         }
      }
      // Read whole, and a failure.
      http_fetched missing = http_fetch(server.url(std::string(mode) + "not-found-1.0"));
      EXPECT_TRUE(missing.done) << mode;
      EXPECT_TRUE(missing.error) << mode;
      EXPECT_EQ(missing.status, 404) << mode;
      EXPECT_EQ(missing.body, "not found") << mode;
   }
   EXPECT_EQ(http_curl_bodies(ok_urls, server.secure), ok_bodies);
}

#endif
