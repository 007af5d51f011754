#include "http_test_server.h"

#include <winsock2.h>

#include <stdlib.h>
#include <string.h>

#include <windows.h>

bool test_http_server::start(const test_scratch_dir &folder, const std::string &script)
{
   dir = &folder;
   std::string command = "-m http.server 0 --bind 127.0.0.1";
   if (!script.empty())
   {
      if (!test_write_file(folder.file("server.py"), script))
         return error = "server.py could not be written", false;
      command = "server.py";
   }
   std::string run = "cd '" + test_unix_path(folder.path) + "' || exit 1\n/usr/bin/python3 -u " + command +
                     " >server.out 2>server.log &\necho $! >server.pid.tmp && mv server.pid.tmp server.pid";
   if (test_shell_script(folder, "server_start", run) != 0)
      return error = "the server could not be started: " + test_read_file(folder.file("server_start.log")), false;
   pid = test_read_file(folder.file("server.pid"));
   for (int i = 0; i < 200 && !port; i++)
   {
      std::string out = test_read_file(folder.file("server.out"));
      const char *at = strstr(out.c_str(), "port ");
      if (at)
         port = atoi(at + 5);
      else
         Sleep(50);
   }
   if (!port)
      error = "the server did not listen: " + log();
   return port != 0;
}

test_http_server::~test_http_server()
{
   if (dir && atoi(pid.c_str()) > 0)
      test_shell_script(*dir, "server_stop", "kill " + std::to_string(atoi(pid.c_str())));
}

std::string test_http_server::url(const std::string &path) const
{
   return "http://127.0.0.1:" + std::to_string(port) + "/" + path;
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
   if (s != INVALID_SOCKET && bind(s, (sockaddr *)&addr, sizeof(addr)) == 0 &&
       getsockname(s, (sockaddr *)&addr, &len) == 0)
      port = ntohs(addr.sin_port);
   if (s != INVALID_SOCKET)
      closesocket(s);
   WSACleanup();
   return port;
}
