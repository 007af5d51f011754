/*
 * Runs python3 HTTP servers on the Linux side for tests that are themselves Windows programs under
 * Wine. The start methods differ only in the command line they build; one launcher puts it in the
 * background through a shell script, then learns the pid and the port from files in the caller's
 * folder. The URL and log calls work from what the launcher left in the record, and the destructor
 * kills by the stored pid. A record is meant for a single start.
 */
#include "http_test_server.h"

#include <winsock2.h>

#include <stdlib.h>
#include <string.h>

#include <windows.h>

// Starts python3 with the arguments given in folder and waits for its port.
static bool test_http_server_run(test_http_server *server, const test_scratch_dir &folder, const std::string &command)
{
   // Only the address is kept: log() reads through it later, so folder must outlive those calls.
   server->dir = &folder;
   std::string &error = server->error;
   int &port = server->port;
   // The server runs in the background so that the script itself can end. The pid is written under
   // another name and moved, so server.pid never shows half written. -u keeps python from holding
   // back the "port" line, as its output is a file.
   std::string run = "cd '" + test_unix_path(folder.path) + "' || exit 1\n/usr/bin/python3 -u " + command +
                     " >server.out 2>server.log &\necho $! >server.pid.tmp && mv server.pid.tmp server.pid";
   if (test_shell_script(folder, "server_start", run) != 0)
      return error = "the server could not be started: " + test_read_file(folder.file("server_start.log")), false;
   server->pid = test_read_file(folder.file("server.pid"));
   // Reads the output up to 200 times, 50 ms apart, so about ten seconds. "port 8123" gives 8123.
   // port must still be 0 on entry, or nothing is read.
   for (int i = 0; i < 200 && !port; i++)
   {
      std::string out = test_read_file(folder.file("server.out"));
      const char *at = strstr(out.c_str(), "port ");
      if (at)
         port = atoi(at + 5);
      else
         Sleep(50);
   }
   // The pid stays set on this failure, so the destructor still stops a server that runs without
   // having told its port.
   if (!port)
      error = "the server did not listen: " + server->log();
   return port != 0;
}

bool test_http_server::start(const test_scratch_dir &folder, const std::string &script)
{
   if (script.empty())
      return test_http_server_run(this, folder, "-m http.server 0 --bind 127.0.0.1");
   if (!test_write_file(folder.file("server.py"), script))
      return error = "server.py could not be written", false;
   return test_http_server_run(this, folder, "server.py");
}

std::string test_tls_fixture(const std::string &name)
{
   return std::string(VANTORO_TEST_BINARY_DIR) + "\\fixtures\\tls\\" + name;
}

bool test_http_server::start_table(const test_scratch_dir &folder, const std::string &certificate,
                                   const std::string &files)
{
   std::string command = "'" + test_unix_path(test_fixture_path("../support/http_table_server.py")) + "'";
   // Must be right before url() is used, as it picks the scheme. "localhost" here leads to
   // localhost.pem and localhost.key.
   secure = !certificate.empty();
   if (secure)
      command += " --cert '" + test_unix_path(test_tls_fixture(certificate + ".pem")) + "' --key '" +
                 test_unix_path(test_tls_fixture(certificate + ".key")) + "'";
   if (!files.empty())
      command += " --files '" + test_unix_path(files) + "'";
   return test_http_server_run(this, folder, command);
}

bool test_http_server::start_tls_script(const test_scratch_dir &folder, const std::string &script,
                                        const std::string &certificate, const std::string &args)
{
   secure = !certificate.empty();
   std::string command = "'" + test_unix_path(test_fixture_path(script)) + "' ";
   if (secure)
      command += "--cert '" + test_unix_path(test_tls_fixture(certificate + ".pem")) + "' --key '" +
                 test_unix_path(test_tls_fixture(certificate + ".key")) + "' ";
   // Goes into the shell line as it is, so the caller quotes what needs quoting.
   command += args;
   return test_http_server_run(this, folder, command);
}

test_http_server::~test_http_server()
{
   // A folder of its own: the server's may already be gone, and the server
   // must be stopped whatever was declared first.
   test_scratch_dir stop;
   // pid still ends in the newline echo wrote, which atoi drops. An empty pid gives 0 and no kill
   // runs.
   if (atoi(pid.c_str()) > 0)
      test_shell_script(stop, "server_stop", "kill " + std::to_string(atoi(pid.c_str())));
}

std::string test_http_server::url(const std::string &path) const
{
   return (secure ? "https://localhost:" : "http://127.0.0.1:") + std::to_string(port) + "/" + path;
}

std::string test_http_server::log() const
{
   return dir ? test_read_file(dir->file("server.log")) : "";
}

int test_http_unused_port(void)
{
   WSADATA data;
   WSAStartup(MAKEWORD(2, 2), &data);
   SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
   sockaddr_in addr = {};
   addr.sin_family = AF_INET;
   addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
   int len = sizeof(addr), port = 0;
   // The port in addr is still 0, so bind lets the system pick a free one and getsockname tells
   // which. listen is never called, and 0 is returned when a step fails.
   if (s != INVALID_SOCKET && bind(s, (sockaddr *)&addr, sizeof(addr)) == 0 &&
       getsockname(s, (sockaddr *)&addr, &len) == 0)
      port = ntohs(addr.sin_port);
   if (s != INVALID_SOCKET)
      closesocket(s);
   WSACleanup();
   return port;
}
