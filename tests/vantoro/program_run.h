#ifndef VANTORO_TESTS_VANTORO_PROGRAM_RUN_H
#define VANTORO_TESTS_VANTORO_PROGRAM_RUN_H

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// What one run of vantoro.exe printed (line ends as "\n") and returned.
struct program_run_result
{
   std::string out;
   std::string err;
   unsigned long exit_code = 0xFFFFFFFF;
   bool started = false;
};

// Runs the built vantoro.exe (linked into a folder of the test process's
// own, so that no two tests share the folders the program keeps beside
// itself), or the program at exe, with argv[0] "vantoro" and the arguments
// (each quoted), with extra environment variables, and waits for it; while
// it runs, while_running (when given) is called with its process handle
// and id every millisecond or so.
program_run_result program_run(const std::vector<std::string> &args,
                               const std::vector<std::pair<std::string, std::string>> &env = {},
                               const std::string &exe = "",
                               const std::function<void(void *process, unsigned long id)> &while_running = {});

// A run of program_run on a thread of its own, for a program that runs
// beside the test (a netplay host, say) until the test ends it.
struct program_background_run
{
   program_background_run() = default;
   ~program_background_run();
   program_background_run(const program_background_run &) = delete;
   program_background_run &operator=(const program_background_run &) = delete;

   void start(const std::vector<std::string> &args, const std::vector<std::pair<std::string, std::string>> &env = {});
   // Waits for the program to end by itself for ms at the most, then ends
   // it (TerminateProcess); its result is then complete.
   const program_run_result &end(unsigned long ms = 0);

   std::thread thread;
   program_run_result result;
   std::atomic<bool> finished{false};
   std::atomic<bool> stop{false};
};

// Waits until the file at path (a core's log, say) holds a line that
// begins with prefix, for ms at the most; true when it came.
bool program_run_wait_line(const std::string &path, const std::string &prefix, unsigned long ms = 120000);

// The program's main window (class "Vantoro") of the process with that id,
// as an HWND; NULL while it has none.
void *program_run_window(unsigned long process);

// The argument vector of an in-process start: "vantoro", "-c" and the
// configuration file, then the words; argv ends with NULL.
struct argument_vector
{
   std::vector<std::string> words;
   std::vector<char *> argv;
   void set(const std::string &config, const std::vector<std::string> &args);
   int argc() const
   {
      return (int)words.size();
   }
};

#endif
