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
   // Serves the answers of tests/support/http_table_server.py (its paths
   // are listed there), in clear, or over TLS with the certificate of the
   // "tls_ca" fixture named ("localhost", "other-host", "expired",
   // "unknown-ca", "self-signed"); files, when given, is served under
   // /file/.
   bool start_table(const test_scratch_dir &folder, const std::string &certificate = "", const std::string &files = "");
   // Runs the python script of the tests' sources at script (a path from
   // the tests' fixture folder) with the certificate of the "tls_ca"
   // fixture named passed as "--cert PEM --key KEY" (nothing for ""),
   // then args.
   bool start_tls_script(const test_scratch_dir &folder, const std::string &script, const std::string &certificate,
                         const std::string &args);
   // "http://127.0.0.1:PORT/" + path, or over TLS "https://localhost:PORT/"
   // + path (Wine's SSL policy matches no IP address entry).
   std::string url(const std::string &path) const;
   // What the server logged so far.
   std::string log() const;

   const test_scratch_dir *dir = nullptr;
   std::string pid;
   std::string error;
   int port = 0;
   bool secure = false;
};

// A file of the "tls_ca" fixture (tests/support/tls_fixture.sh), such as
// "ca.pem" or "localhost.pem", in Windows form.
std::string test_tls_fixture(const std::string &name);

// A loopback port on which nothing listens.
int test_http_unused_port(void);

#endif
