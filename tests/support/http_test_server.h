#ifndef VANTORO_TESTS_SUPPORT_HTTP_TEST_SERVER_H
#define VANTORO_TESTS_SUPPORT_HTTP_TEST_SERVER_H

#include <string>

#include "test_support.h"

// A python3 HTTP server on loopback, on a port the system picked, started
// in folder and stopped by its pid when the record ends. Its standard
// error (the request log of http.server) goes to folder's "server.log".
struct test_http_server
{
   test_http_server() = default;
   ~test_http_server();
   test_http_server(const test_http_server &) = delete;
   test_http_server &operator=(const test_http_server &) = delete;

   // Serves the files of folder (python3 -m http.server) when script is
   // empty, else runs the python script given, which prints "port N" once
   // it listens. false, with error set, when it did not come up.
   bool start(const test_scratch_dir &folder, const std::string &script = "");
   // "http://127.0.0.1:PORT/" + path
   std::string url(const std::string &path) const;
   // What the server logged so far.
   std::string log() const;

   const test_scratch_dir *dir = nullptr;
   std::string pid;
   std::string error;
   int port = 0;
};

// A loopback port on which nothing listens.
int test_http_unused_port(void);

#endif
