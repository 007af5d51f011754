#include "tests/support/test_support.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

test_scratch_dir::test_scratch_dir()
{
   static std::atomic<unsigned> counter{0};
   wchar_t temp[MAX_PATH + 1];
   DWORD len = GetTempPathW(MAX_PATH + 1, temp);
   fs::path base = len ? fs::path(temp) : fs::current_path();
   for (;;)
   {
      fs::path candidate =
         base / ("vantoro-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++));
      std::error_code ec;
      if (fs::create_directory(candidate, ec))
      {
         path = candidate.make_preferred().string();
         break;
      }
   }
}

test_scratch_dir::~test_scratch_dir()
{
   std::error_code ec;
   fs::remove_all(path, ec);
}

std::string test_scratch_dir::file(const std::string &name) const
{
   return path + "\\" + name;
}

test_stderr_capture::test_stderr_capture(const std::string &path) : path(path)
{
   fflush(stderr);
   saved = _dup(_fileno(stderr));
   int fd = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, 0600);
   _dup2(fd, _fileno(stderr));
   _close(fd);
}

test_stderr_capture::~test_stderr_capture()
{
   if (saved >= 0)
      finish();
}

std::string test_stderr_capture::finish()
{
   fflush(stderr);
   if (saved >= 0)
   {
      _dup2(saved, _fileno(stderr));
      _close(saved);
      saved = -1;
   }
   return test_read_file(path);
}

std::string test_core_library_path(const std::string &name)
{
   return std::string(VANTORO_TEST_BINARY_DIR) + "/tests/" + name;
}

std::string test_fixture_path(const std::string &name)
{
   return (fs::path(VANTORO_FIXTURES_DIR) / name).make_preferred().string();
}

std::string test_shared_data_path(const std::string &name)
{
   fs::path p = fs::path(VANTORO_SHARED_TESTDATA_DIR) / name;
   std::error_code ec;
   if (!fs::is_directory(p, ec))
      return {};
   return p.make_preferred().string();
}

bool test_write_file(const std::string &path, const std::string &bytes)
{
   std::ofstream out(path, std::ios::binary | std::ios::trunc);
   if (!out)
      return false;
   out.write(bytes.data(), (std::streamsize)bytes.size());
   return (bool)out;
}

std::string test_read_file(const std::string &path)
{
   std::ifstream in(path, std::ios::binary);
   std::ostringstream s;
   s << in.rdbuf();
   return s.str();
}

bool test_xdotool(const std::string &args)
{
   std::string command = "start.exe /wait /unix /usr/bin/timeout 20 /usr/bin/xdotool " + args;
   STARTUPINFOA startup = {};
   startup.cb = sizeof(startup);
   PROCESS_INFORMATION process = {};
   if (!CreateProcessA(NULL, command.data(), NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process))
      return false;
   DWORD code = 1;
   if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0)
      GetExitCodeProcess(process.hProcess, &code);
   CloseHandle(process.hThread);
   CloseHandle(process.hProcess);
   return code == 0;
}

struct kelo_system_av_info test_av_info_default(void)
{
   struct kelo_system_av_info av = {};
   av.geometry.base_w = 320;
   av.geometry.base_h = 240;
   av.geometry.max_w = 320;
   av.geometry.max_h = 240;
   av.timing.frame_rate = 60.0;
   av.timing.audio_rate = 48000.0;
   return av;
}
