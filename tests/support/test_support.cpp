/*
 * Gives tests their scratch folders, captured standard error, file access, hand-made zips and a
 * way to run Linux programs from a Windows program under Wine. The Linux side is reached by
 * turning paths into Unix form, writing a shell script into a folder, starting it with start.exe
 * and polling for the status file it writes last. The xdotool, xrandr and picture helpers are
 * built on that path and read their results back from files. Most failures come back as false, -1
 * or an empty value, so callers must check them.
 */
#include "tests/support/test_support.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

test_scratch_dir::test_scratch_dir()
{
   // Shared by the whole process, so two folders alive at once, even on different threads, get
   // different numbers.
   static std::atomic<unsigned> counter{0};
   wchar_t temp[MAX_PATH + 1];
   DWORD len = GetTempPathW(MAX_PATH + 1, temp);
   fs::path base = len ? fs::path(temp) : fs::current_path();
   for (;;)
   {
      fs::path candidate =
         base / ("vantoro-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++));
      std::error_code ec;
      // True only when the folder was made now. One left behind under the same name, say by an
      // earlier process with the same id, gives false and the next number is tried, so a test
      // starts with an empty folder.
      if (fs::create_directory(candidate, ec))
      {
         path = candidate.make_preferred().string();
         break;
      }
   }
}

test_scratch_dir::~test_scratch_dir()
{
   // With an error code remove_all reports instead of throwing, which a destructor must not do;
   // what cannot be removed stays.
   std::error_code ec;
   fs::remove_all(path, ec);
}

std::string test_scratch_dir::file(const std::string &name) const
{
   return path + "\\" + name;
}

test_stderr_capture::test_stderr_capture(const std::string &path) : path(path)
{
   // What was buffered before the capture still goes to the old target.
   fflush(stderr);
   saved = _dup(_fileno(stderr));
   // Binary mode keeps "\n" as it was logged instead of turning it into "\r\n".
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
   // Buffered text has to reach the file before the descriptor is turned back, or it would come
   // out on the real standard error.
   fflush(stderr);
   if (saved >= 0)
   {
      _dup2(saved, _fileno(stderr));
      _close(saved);
      // Marks the capture as over: the destructor then does nothing, and another finish only reads
      // the file again.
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

// The path of a UTF-8 text; a text that is not UTF-8 names no file.
static std::filesystem::path test_path_of(const std::string &path)
{
   try
   {
      return std::filesystem::u8path(path);
   }
   catch (const std::exception &)
   {
      // The conversion throws on bad bytes. The empty path makes the open fail instead, so callers
      // get their usual false or empty text.
      return {};
   }
}

bool test_write_file(const std::string &path, const std::string &bytes)
{
   std::ofstream out(test_path_of(path), std::ios::binary | std::ios::trunc);
   if (!out)
      return false;
   out.write(bytes.data(), (std::streamsize)bytes.size());
   return (bool)out;
}

std::string test_read_file(const std::string &path)
{
   std::ifstream in(test_path_of(path), std::ios::binary);
   std::ostringstream s;
   s << in.rdbuf();
   return s.str();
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

std::string test_unix_path(const std::string &path)
{
   typedef char *(CDECL * unix_name_fn)(const WCHAR *);
   // Looked up at run time because only Wine's kernel32 exports it; elsewhere it is null and the
   // result is empty.
   static unix_name_fn unix_name =
      (unix_name_fn)(void *)GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name");
   if (!unix_name)
      return "";
   std::wstring wide(path.begin(), path.end());
   char *name = unix_name(wide.c_str());
   if (!name)
      return "";
   std::string out = name;
   // Wine allocates the name on the process heap and leaves it to the caller to free.
   HeapFree(GetProcessHeap(), 0, name);
   return out;
}

bool test_shell_start(const test_scratch_dir &folder, const std::string &name, const std::string &script,
                      test_shell_run *run)
{
   std::string file = folder.file(name + ".sh");
   run->status = folder.file(name + ".status");
   // A status left by an earlier script of the same name would end test_shell_wait at once with
   // the wrong result.
   DeleteFileA(run->status.c_str());
   // The redirection comes first so that the log catches the errors of the whole script. $? is the
   // status of the script's last command, so that one alone decides the result.
   if (!test_write_file(file, "exec 2>'" + test_unix_path(folder.file(name + ".log")) + "'\n" + script +
                                 "\necho $? >'" + test_unix_path(run->status) + "'\n"))
   {
      run->error = "the script " + file + " could not be written";
      return false;
   }
   std::string command = "start.exe /unix /bin/sh \"" + test_unix_path(file) + "\"";
   STARTUPINFOA startup = {};
   startup.cb = sizeof(startup);
   PROCESS_INFORMATION process = {};
   if (!CreateProcessA(NULL, command.data(), NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process))
   {
      run->error = "start.exe could not be started: error " + std::to_string(GetLastError());
      return false;
   }
   // start.exe ends once the script runs; its status says whether it did.
   DWORD waited = WaitForSingleObject(process.hProcess, 60000);
   DWORD code = 0;
   // Needs both an end within the minute and status 0. This covers the launch only; the script's
   // own status comes from test_shell_wait.
   bool started = waited == WAIT_OBJECT_0 && GetExitCodeProcess(process.hProcess, &code) && code == 0;
   if (!started)
      run->error = waited == WAIT_OBJECT_0 ? "start.exe ended with status " + std::to_string(code)
                                           : std::string("start.exe did not end within 60 s");
   CloseHandle(process.hThread);
   CloseHandle(process.hProcess);
   return started;
}

int test_shell_wait(const test_shell_run &run)
{
   // 2400 rounds of 50 ms make the two minutes.
   for (int i = 0; i < 2400; i++)
   {
      std::string code = test_read_file(run.status);
      // The shell creates the file before echo fills it, so an empty read means not yet. The final
      // newline shows that the number is whole: "12\n" gives 12.
      if (!code.empty() && code.back() == '\n')
         return atoi(code.c_str());
      Sleep(50);
   }
   return -1;
}

int test_shell_script(const test_scratch_dir &folder, const std::string &name, const std::string &script)
{
   test_shell_run run;
   return test_shell_start(folder, name, script, &run) ? test_shell_wait(run) : -1;
}

// Through a shell script: start.exe /wait neither waits for xdotool nor
// hands back its status, so commands would overlap and failures pass.
bool test_xdotool(const std::string &args)
{
   test_scratch_dir folder;
   // timeout ends a hanging xdotool after 20 s with a nonzero status, which counts as a failure
   // here.
   if (test_shell_script(folder, "xdotool", "/usr/bin/timeout 20 /usr/bin/xdotool " + args) == 0)
      return true;
   fprintf(stderr, "xdotool %s failed: %s\n", args.c_str(), test_read_file(folder.file("xdotool.log")).c_str());
   return false;
}

bool test_xrandr_modes(const test_scratch_dir &folder, std::set<test_display_mode> *modes, test_display_mode *current)
{
   std::string out = folder.file("xrandr.txt");
   if (test_shell_script(folder, "xrandr", "/usr/bin/xrandr --query >'" + test_unix_path(out) + "'") != 0)
      return false;
   std::istringstream lines(test_read_file(out));
   std::string line;
   while (std::getline(lines, line))
   {
      unsigned width = 0, height = 0;
      // %n stores where the rates begin and is not counted by sscanf, hence the 2. In the line
      // above, used becomes 11, just past "1280x720".
      int used = 0;
      // Mode lines are indented: "   1280x720   60.00*+  50.00".
      if (line.rfind("   ", 0) != 0 || sscanf(line.c_str(), " %ux%u%n", &width, &height, &used) != 2)
         continue;
      std::istringstream rates(line.substr((size_t)used));
      std::string rate;
      while (rates >> rate)
      {
         // strtod stops at the marks, so "60.00*+" gives 60, and 59.94 rounds to 60 too. Rates
         // that round alike become one entry of the set.
         test_display_mode mode{width, height, std::lround(std::strtod(rate.c_str(), nullptr))};
         modes->insert(mode);
         if (rate.find('*') != std::string::npos)
            *current = mode;
      }
   }
   return !modes->empty();
}

uint32_t test_crc32(const std::string &data)
{
   uint32_t crc = 0xFFFFFFFFu;
   for (unsigned char c : data)
   {
      crc ^= c;
      // Takes the lowest bit first, with the polynomial in reversed bit order. 0 - 1 is all ones
      // and 0 - 0 is zero, so the polynomial is mixed in only when the bit shifted out is set.
      for (int bit = 0; bit < 8; bit++)
         crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
   }
   return ~crc;
}

// Appends the low bytes of v, lowest first, as zip wants them: 0x04034b50 in 4 bytes becomes 50 4b
// 03 04.
static void test_zip_le(std::string &s, uint32_t v, int bytes)
{
   for (int i = 0; i < bytes; i++)
      s += (char)(v >> (8 * i));
}

// Builds the local records and the central directory side by side, then joins them and adds the
// end record. Field widths and order are the format itself, so none may be moved or dropped. No
// entries give just the 22-byte end record.
std::string test_stored_zip(const std::vector<std::pair<std::string, std::string>> &entries)
{
   std::string local, central;
   for (const auto &e : entries)
   {
      uint32_t crc = test_crc32(e.second);
      // Taken before this entry's header is added, as the directory must point at its start. A
      // first entry "a" holding "xy" takes 30 + 1 + 2 bytes, so the second starts at 33.
      uint32_t offset = (uint32_t)local.size();
      test_zip_le(local, 0x04034b50, 4);
      test_zip_le(local, 20, 2);
      test_zip_le(local, 0, 2);
      // Method 0 means stored, which is why the packed and the plain size below are the same
      // number.
      test_zip_le(local, 0, 2);
      test_zip_le(local, 0, 4);
      test_zip_le(local, crc, 4);
      test_zip_le(local, (uint32_t)e.second.size(), 4);
      test_zip_le(local, (uint32_t)e.second.size(), 4);
      test_zip_le(local, (uint32_t)e.first.size(), 2);
      test_zip_le(local, 0, 2);
      local += e.first + e.second;

      test_zip_le(central, 0x02014b50, 4);
      test_zip_le(central, 20, 2);
      test_zip_le(central, 20, 2);
      test_zip_le(central, 0, 2);
      test_zip_le(central, 0, 2);
      test_zip_le(central, 0, 4);
      test_zip_le(central, crc, 4);
      test_zip_le(central, (uint32_t)e.second.size(), 4);
      test_zip_le(central, (uint32_t)e.second.size(), 4);
      test_zip_le(central, (uint32_t)e.first.size(), 2);
      test_zip_le(central, 0, 2);
      test_zip_le(central, 0, 2);
      test_zip_le(central, 0, 2);
      test_zip_le(central, 0, 2);
      test_zip_le(central, 0, 4);
      test_zip_le(central, offset, 4);
      central += e.first;
   }
   std::string zip = local + central;
   test_zip_le(zip, 0x06054b50, 4);
   test_zip_le(zip, 0, 2);
   test_zip_le(zip, 0, 2);
   test_zip_le(zip, (uint32_t)entries.size(), 2);
   test_zip_le(zip, (uint32_t)entries.size(), 2);
   test_zip_le(zip, (uint32_t)central.size(), 4);
   // The directory follows the local records directly, so their total size is its offset.
   test_zip_le(zip, (uint32_t)local.size(), 4);
   test_zip_le(zip, 0, 2);
   return zip;
}

std::vector<int> test_png_blue(const test_scratch_dir &folder, const std::string &picture, int x, int y)
{
   std::string out = folder.file("blue.txt");
   std::string script = "/usr/bin/python3 '" + test_unix_path(test_fixture_path("../support/png_blue.py")) + "' '" +
                        test_unix_path(picture) + "' '" + test_unix_path(out) + "'";
   // Without coordinates the script is asked for the whole picture's values.
   if (x >= 0)
      script += " " + std::to_string(x) + " " + std::to_string(y);
   std::vector<int> values;
   if (test_shell_script(folder, "blue", script) != 0)
      return values;
   std::istringstream in(test_read_file(out));
   int value;
   while (in >> value)
      values.push_back(value);
   return values;
}

int test_screen_blue(const test_scratch_dir &folder, const std::string &name, int x, int y)
{
   std::string shot = folder.file(name + ".png");
   if (test_shell_script(folder, name, "import -window root '" + test_unix_path(shot) + "'") != 0)
      return -1;
   std::vector<int> blue = test_png_blue(folder, shot, x, y);
   // Exactly one value is expected; an unreadable picture gives none and so -1.
   return blue.size() == 1 ? blue[0] : -1;
}
