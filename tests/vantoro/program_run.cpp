/*
 * Starts a program with its output going into two pipes, and gathers both and the exit code by
 * polling on the calling thread. A background run makes the same call on a thread of its own and
 * ends the program through the callback made between two reads. The remaining helpers let a test
 * follow a running program by its log file or its window, and build an argument vector for a start
 * inside the test process.
 */
#include "tests/vantoro/program_run.h"

#include "tests/support/test_support.h"

#include <windows.h>

namespace
{
// Takes what the pipe holds now; false when it held nothing.
bool take_available(HANDLE pipe, std::string *into)
{
   // ReadFile would block on an empty pipe, and the other pipe could meanwhile fill and stall the
   // program, so only bytes already there are asked for.
   DWORD available = 0;
   if (!PeekNamedPipe(pipe, NULL, 0, NULL, &available, NULL) || available == 0)
      return false;
   std::string buffer(available, '\0');
   DWORD got = 0;
   if (!ReadFile(pipe, buffer.data(), available, &got, NULL))
      return false;
   into->append(buffer.data(), got);
   return got != 0;
}

// The built vantoro.exe, linked into a folder of this test process's own:
// the folders the program keeps beside itself (saves, states, cheats, its
// configuration) are then no other test's.
std::string own_program(void)
{
   static test_scratch_dir folder;
   static std::string program;
   // A hard link needs both paths on one volume; the copy serves where it fails. When both fail
   // the name stays empty and the next call tries again.
   if (program.empty())
   {
      std::string built = std::string(VANTORO_TEST_BINARY_DIR) + "\\vantoro.exe";
      std::string own = folder.file("vantoro.exe");
      if (CreateHardLinkA(own.c_str(), built.c_str(), NULL) || CopyFileA(built.c_str(), own.c_str(), FALSE))
         program = own;
   }
   return program;
}

// The program's standard streams are in text mode: each line end reaches
// the pipe as CR LF.
std::string text_lines(const std::string &bytes)
{
   std::string text;
   // Only a CR right before an LF is dropped: "a\r\nb\rc" becomes "a\nb\rc".
   for (size_t i = 0; i < bytes.size(); i++)
      if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n'))
         text += bytes[i];
   return text;
}
} // namespace

program_run_result program_run(const std::vector<std::string> &args,
                               const std::vector<std::pair<std::string, std::string>> &env, const std::string &exe,
                               const std::function<void(void *process, unsigned long id)> &while_running)
{
   program_run_result result;
   SECURITY_ATTRIBUTES inherit = {sizeof(inherit), NULL, TRUE};
   HANDLE out_read, out_write, err_read, err_write;
   // An early return leaves started false and the exit code at 0xFFFFFFFF.
   if (!CreatePipe(&out_read, &out_write, &inherit, 0))
      return result;
   if (!CreatePipe(&err_read, &err_write, &inherit, 0))
   {
      CloseHandle(out_read);
      CloseHandle(out_write);
      return result;
   }
   // The child inherits every inheritable handle, so the read ends are taken out and stay with
   // this process alone.
   SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
   SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);

   std::string command = "vantoro";
   for (const std::string &arg : args)
      command += " \"" + arg + "\"";
   // Values are UTF-8: set as UTF-16, they reach the program whatever their
   // script.
   for (const auto &[name, value] : env)
   {
      // UTF-16 never takes more units than UTF-8 takes bytes, so the byte count plus one for the
      // terminator is always enough room.
      std::wstring wide_name(name.begin(), name.end()), wide(value.size() + 1, L'\0');
      int length = MultiByteToWideChar(CP_UTF8, 0, value.c_str(), -1, wide.data(), (int)wide.size());
      SetEnvironmentVariableW(wide_name.c_str(), length > 0 ? wide.c_str() : L"");
   }

   std::string program = exe.empty() ? own_program() : exe;
   STARTUPINFOW startup = {};
   startup.cb = sizeof(startup);
   startup.dwFlags = STARTF_USESTDHANDLES;
   startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
   startup.hStdOutput = out_write;
   startup.hStdError = err_write;
   PROCESS_INFORMATION process = {};
   // The arguments are UTF-8 as well, and go to the program as UTF-16.
   auto wide = [](const std::string &text) {
      std::wstring out(text.size() + 1, L'\0');
      int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), (int)out.size());
      // The length counts the terminator: "abc" gives 4 and is cut to 3. A failed conversion gives
      // an empty string.
      out.resize(length > 0 ? (size_t)length - 1 : 0);
      return out;
   };
   std::wstring wide_program = wide(program), wide_command = wide(command);
   result.started = CreateProcessW(wide_program.c_str(), wide_command.data(), NULL, NULL, TRUE, CREATE_NO_WINDOW, NULL,
                                   NULL, &startup, &process);
   // The child received its own copy of the environment when it was created, so removing the
   // variables here does not reach it.
   for (const auto &[name, value] : env)
      SetEnvironmentVariableA(name.c_str(), NULL);
   CloseHandle(out_write);
   CloseHandle(err_write);
   if (result.started)
   {
      // Reading until the process has ended and both pipes are empty does
      // not depend on the end-of-pipe, which a console host that inherited
      // the write ends may hold back.
      for (;;)
      {
         // The end is checked before the pipes are read: whatever the program wrote before ending
         // is then still found by this pass or a later one. Checked afterwards, its last lines
         // could be lost.
         bool ended = WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0;
         bool any = take_available(out_read, &result.out);
         // The read stands left of the "||" so that standard error is drained even when standard
         // output had data.
         any = take_available(err_read, &result.err) || any;
         if (ended && !any)
            break;
         if (!ended && while_running)
            while_running(process.hProcess, process.dwProcessId);
         if (!any)
            Sleep(1);
      }
      GetExitCodeProcess(process.hProcess, &result.exit_code);
      CloseHandle(process.hProcess);
      CloseHandle(process.hThread);
   }
   CloseHandle(out_read);
   CloseHandle(err_read);
   // Converted only once everything is gathered, so a CR LF split between two reads is still seen
   // as a pair.
   result.out = text_lines(result.out);
   result.err = text_lines(result.err);
   return result;
}

void program_background_run::start(const std::vector<std::string> &args,
                                   const std::vector<std::pair<std::string, std::string>> &env)
{
   // The arguments are copied because start returns while the thread still needs them; the object
   // itself is captured by pointer and has to outlive the thread.
   thread = std::thread([this, args, env] {
      result = program_run(args, env, "", [this](void *process, unsigned long) {
         if (stop)
            TerminateProcess((HANDLE)process, 0);
      });
      // Set after the result is stored, so whoever sees it true finds the result complete.
      finished = true;
   });
}

const program_run_result &program_background_run::end(unsigned long ms)
{
   ULONGLONG deadline = GetTickCount64() + ms;
   while (!finished && GetTickCount64() < deadline)
      Sleep(20);
   // The callback sees this on its next pass and terminates the program; if that has already
   // ended, nothing happens. A second call finds no thread to join and returns the same result.
   stop = true;
   if (thread.joinable())
      thread.join();
   return result;
}

bool program_run_wait_line(const std::string &path, const std::string &prefix, unsigned long ms)
{
   ULONGLONG deadline = GetTickCount64() + ms;
   for (;;)
   {
      // The added line end lets the first line of the file match like any other.
      std::string text = "\n" + test_read_file(path);
      if (text.find("\n" + prefix) != std::string::npos)
         return true;
      if (GetTickCount64() >= deadline)
         return false;
      Sleep(20);
   }
}

program_background_run::~program_background_run()
{
   // With no time to wait the program is ended at once; destroying a thread still joinable would
   // terminate the test process.
   end();
}

namespace
{
struct window_search
{
   DWORD process;
   HWND found;
};

BOOL CALLBACK find_process_window(HWND window, LPARAM data)
{
   window_search *search = (window_search *)data;
   DWORD process = 0;
   GetWindowThreadProcessId(window, &process);
   wchar_t name[16] = L"";
   GetClassNameW(window, name, 16);
   // TRUE goes on to the next window, FALSE stops the enumeration at the first match.
   if (process != search->process || wcscmp(name, L"Vantoro") != 0)
      return TRUE;
   search->found = window;
   return FALSE;
}
} // namespace

void *program_run_window(unsigned long process)
{
   window_search search = {process, NULL};
   EnumWindows(find_process_window, (LPARAM)&search);
   return search.found;
}

void argument_vector::set(const std::string &config, const std::vector<std::string> &args)
{
   words = {"vantoro", "-c", config};
   words.insert(words.end(), args.begin(), args.end());
   argv.clear();
   // The pointers lead into the strings of words, so they are taken only once that vector has its
   // final size; changing words later can leave them dangling.
   for (std::string &word : words)
      argv.push_back(word.data());
   argv.push_back(nullptr);
}
