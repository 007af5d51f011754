#include "tests/vantoro/program_keys.h"

#include "tests/support/test_support.h"

#include "kelora-common/formats/image.h"

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

namespace
{
// Generous bounds: the machine that runs the tests is shared and loaded.
const DWORD window_ms = 120000;
const DWORD focus_ms = 20000;
const DWORD end_ms = 60000;

// Polls done every 20 ms until it answers true or ms pass, delivering
// the messages of windows the test itself made meanwhile.
bool poll_until(const std::function<bool()> &done, DWORD ms)
{
   const ULONGLONG deadline = GetTickCount64() + ms;
   for (;;)
   {
      if (done())
         return true;
      if (GetTickCount64() >= deadline)
         return false;
      MSG msg;
      while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE))
      {
         TranslateMessage(&msg);
         DispatchMessageA(&msg);
      }
      MsgWaitForMultipleObjects(0, NULL, FALSE, 20, QS_ALLINPUT);
   }
}

// The log's bytes from offset on; the core appends a line at a time, so
// the last line may be incomplete.
std::string read_from(const std::string &path, size_t offset)
{
   std::ifstream in(path, std::ios::binary);
   if (!in)
      return "";
   in.seekg((std::streamoff)offset);
   std::ostringstream text;
   text << in.rdbuf();
   return text.str();
}

// The words of an xdotool command line that are keys pressed (keydown)
// or released (keyup).
void note_keys(const std::string &args, std::vector<std::string> *held)
{
   static const std::set<std::string> commands = {
      "key",   "keydown", "keyup",       "type",           "mousemove", "mousemove_relative", "mousedown", "mouseup",
      "click", "search",  "windowfocus", "windowactivate", "sleep",     "getactivewindow"};
   static const std::set<std::string> valued_options = {"--window", "--delay", "--repeat", "--repeat-delay"};
   std::istringstream words(args);
   std::string word, command;
   while (words >> word)
   {
      if (commands.count(word))
      {
         command = word;
         continue;
      }
      if (valued_options.count(word))
      {
         words >> word;
         continue;
      }
      if (word.rfind("-", 0) == 0)
         continue;
      auto found = std::find(held->begin(), held->end(), word);
      if (command == "keydown" && found == held->end())
         held->push_back(word);
      else if (command == "keyup" && found != held->end())
         held->erase(found);
   }
}

// The run's main window: its process's once known.
HWND main_window(program_keys_run *run)
{
   unsigned long process = run->process.load();
   return process ? (HWND)program_run_window(process) : NULL;
}

// Content loaded from the window menu starts the drivers anew: the main
// window is destroyed and a new one made a moment later. False when the
// program ended or made none in a generous time.
bool follow_window(program_keys_run *run)
{
   if (run->window && IsWindow(run->window))
      return true;
   return poll_until(
             [run] {
                run->window = main_window(run);
                return run->finished || run->window;
             },
             window_ms) &&
          run->window;
}

// The X server sends keys to its focus window; Wine hands a key that
// reaches any of its windows to the foreground window, and Raw Input
// delivers it only to the foreground process. Without a window manager
// xdotool's focus does not change Wine's foreground, so both are set. A
// drivers' restart (assets extracted, content loaded) may replace the
// window while it is being focused: the new one is focused then.
bool focus_window(program_keys_run *run)
{
   const ULONGLONG deadline = GetTickCount64() + focus_ms;
   for (;;)
   {
      if (!follow_window(run))
      {
         run->error = "the program has no main window";
         return false;
      }
      HWND window = run->window;
      // Wine keeps the window's X window on it; without that, by its
      // class, the program's name: the title may be in any script.
      uintptr_t x_window = (uintptr_t)GetPropA(window, "__wine_x11_whole_window");
      bool focused =
         test_xdotool(x_window ? "windowfocus --sync " + std::to_string(x_window)
                               : "search --sync --onlyvisible --classname ^vantoro\\.exe$ windowfocus --sync");
      if (focused && IsWindow(window))
      {
         SetForegroundWindow(window);
         poll_until([run, window] { return run->finished || !IsWindow(window) || GetForegroundWindow() == window; },
                    focus_ms);
         if (!run->finished && GetForegroundWindow() == window)
            return true;
      }
      if (run->finished || (IsWindow(window) && GetTickCount64() >= deadline))
      {
         run->error = focused ? "the main window did not become the foreground window"
                              : "xdotool found or focused no window of vantoro.exe";
         return false;
      }
      if (GetTickCount64() >= deadline + window_ms)
      {
         run->error = "the main window kept being replaced";
         return false;
      }
      Sleep(100);
   }
}
} // namespace

const char *program_keys_unavailable(void)
{
   if (!getenv("DISPLAY"))
      return "no display: run through scripts/test.sh";
   if (!getenv("VANTORO_OWN_DISPLAY"))
      return "runs under its own display, as vantoro.keys_under_a_display";
   return NULL;
}

std::string program_keys_config(const std::string &video_driver)
{
   return "video_driver = \"" + video_driver +
          "\"\n"
          "audio_driver = \"null\"\n"
          "input_driver = \"raw\"\n"
          "menu_driver = \"null\"\n"
          "config_save_on_exit = \"false\"\n";
}

// The text of a setting line of the configuration replaced.
static void replace_line(std::string *config, const std::string &line, const std::string &by)
{
   config->replace(config->find(line), line.size(), by);
}

std::string program_keys_menu_config(const std::string &driver, bool save_on_exit, const std::string &video_driver)
{
   std::string config = program_keys_config(video_driver);
   replace_line(&config, "menu_driver = \"null\"", "menu_driver = \"" + driver + "\"");
   if (save_on_exit)
      replace_line(&config, "config_save_on_exit = \"false\"", "config_save_on_exit = \"true\"");
   return config;
}

// Starts the program on its thread and waits for its main window (the
// window exists a moment before its menu is attached, where it gets one).
static bool program_keys_launch(program_keys_run *run, const std::vector<std::string> &args,
                                const std::vector<std::pair<std::string, std::string>> &env)
{
   run->thread = std::thread([run, args, env] {
      run->result = program_run(args, env, run->exe, [run](void *, unsigned long id) { run->process = id; });
      run->finished = true;
   });
   bool shown = poll_until(
      [run] {
         run->window = main_window(run);
         return run->finished || (run->window && (!run->menu_bar || GetMenu(run->window)));
      },
      window_ms);
   if (!shown || run->finished || !run->window)
   {
      run->error = "no main window appeared";
      // How it ended tells a program that failed from a process lost in its start.
      if (run->finished)
      {
         char ended[160];
         snprintf(ended, sizeof(ended), " (the program %s with exit code 0x%lx, %zu bytes of output, %zu of errors)",
                  run->result.started ? "ended" : "did not start", run->result.exit_code, run->result.out.size(),
                  run->result.err.size());
         run->error += ended;
      }
      return false;
   }
   return true;
}

bool program_keys_start(program_keys_run *run, const std::vector<std::string> &args,
                        const std::vector<std::pair<std::string, std::string>> &env, const std::string &log)
{
   run->log = log;
   std::vector<std::pair<std::string, std::string>> all = env;
   all.emplace_back("TEST_CORE_LOG", log);
   if (!program_keys_launch(run, args, all))
      return false;
   if (!program_keys_wait_log(
          run, [](const std::string &line) { return line.rfind("kelo_run ", 0) == 0; }, window_ms))
   {
      run->error = "the core ran no frame";
      return false;
   }
   // The program makes its window the foreground one itself; the X focus
   // is set all the same, so that keys do not depend on where Wine or the
   // pointer left it.
   return focus_window(run);
}

bool program_keys_start_without_content(program_keys_run *run, const std::vector<std::string> &args,
                                        const std::vector<std::pair<std::string, std::string>> &env,
                                        const std::string &dump)
{
   run->dump = dump;
   std::vector<std::pair<std::string, std::string>> all = env;
   all.emplace_back("VANTORO_MENU_DUMP", dump);
   if (!program_keys_launch(run, args, all))
      return false;
   if (!program_keys_wait_dump(
          run, [](const std::string &line) { return line == "{\"event\":\"shown\"}"; }, window_ms))
   {
      run->error = "the menu did not show";
      return false;
   }
   return focus_window(run);
}

bool program_keys_focus(program_keys_run *run)
{
   if (!follow_window(run))
   {
      run->error = "the program has no main window";
      return false;
   }
   return GetForegroundWindow() == run->window || focus_window(run);
}

bool program_keys_send(program_keys_run *run, const std::string &args)
{
   if (!program_keys_focus(run))
      return false;
   if (!test_xdotool(args))
   {
      run->error = "xdotool " + args + " failed";
      return false;
   }
   note_keys(args, &run->held);
   return true;
}

// Waits until a whole line that the file at path gained past *seen
// answers match true, or until ms pass; the lines up to the match count as
// seen.
static bool wait_lines(program_keys_run *run, const std::string &path, size_t *seen,
                       const std::function<bool(const std::string &)> &match, DWORD ms, std::string *line,
                       const char *what)
{
   const ULONGLONG deadline = GetTickCount64() + ms;
   for (;;)
   {
      // Read before looking at finished, so that what the program wrote
      // before it ended is always looked at.
      bool ended = run->finished;
      std::string text = read_from(path, *seen);
      size_t start = 0, end;
      while ((end = text.find('\n', start)) != std::string::npos)
      {
         std::string found = text.substr(start, end - start);
         if (!found.empty() && found.back() == '\r')
            found.pop_back();
         start = end + 1;
         if (match(found))
         {
            *seen += start;
            if (line)
               *line = found;
            return true;
         }
      }
      if (ended || GetTickCount64() >= deadline)
      {
         run->error = std::string(ended ? "the program ended before the " : "the ") + what +
                      (ended ? " showed the line" : " did not show the line");
         return false;
      }
      Sleep(20);
   }
}

bool program_keys_wait_log(program_keys_run *run, const std::function<bool(const std::string &)> &match, DWORD ms,
                           std::string *line)
{
   return wait_lines(run, run->log, &run->log_seen, match, ms, line, "log");
}

bool program_keys_wait_frame(program_keys_run *run, unsigned frame, DWORD ms)
{
   return program_keys_wait_log(
      run,
      [frame](const std::string &line) {
         unsigned found = 0;
         return sscanf(line.c_str(), "kelo_run %u", &found) == 1 && found >= frame;
      },
      ms);
}

bool program_keys_wait_dump(program_keys_run *run, const std::function<bool(const std::string &)> &match, DWORD ms,
                            std::string *line)
{
   return wait_lines(run, run->dump, &run->dump_seen, match, ms, line, "menu dump");
}

bool program_keys_wait_exit(program_keys_run *run, DWORD ms)
{
   if (poll_until([run] { return run->finished.load(); }, ms))
      return true;
   run->error = "the program did not end";
   return false;
}

const program_run_result &program_keys_finish(program_keys_run *run)
{
   if (!run->thread.joinable())
      return run->result;
   if (!run->held.empty())
   {
      std::string up = "keyup";
      for (const std::string &key : run->held)
         up += " " + key;
      // The X server keeps a key down that no one releases, for the next
      // test on the same display as well.
      test_xdotool(up);
      run->held.clear();
   }
   follow_window(run);
   if (run->window)
   {
      DWORD process_id = 0;
      GetWindowThreadProcessId(run->window, &process_id);
      PostMessageW(run->window, WM_CLOSE, 0, 0);
      if (!poll_until([run] { return run->finished.load(); }, end_ms) && process_id)
      {
         HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, process_id);
         if (process)
         {
            TerminateProcess(process, 1);
            CloseHandle(process);
         }
         run->error += run->error.empty() ? "" : "; ";
         run->error += "the program did not end when its window was closed";
      }
   }
   run->thread.join();
   return run->result;
}

program_keys_run::~program_keys_run()
{
   program_keys_finish(this);
}

std::string program_keys_report(const program_keys_run *run)
{
   std::string dump = test_read_file(run->dump);
   size_t settings = dump.find("{\"event\":\"settings\"");
   if (settings != std::string::npos)
      dump.erase(settings, dump.find('\n', settings) - settings);
   std::string report = run->error + "\nprogram's standard error:\n" + run->result.err + "\nmenu dump:\n" + dump;
   return run->log.empty() ? report : report + "\ncore log:\n" + test_read_file(run->log);
}

bool program_keys_input_mask(const std::string &line, unsigned *mask)
{
   unsigned frame = 0;
   int used = 0;
   if (sscanf(line.c_str(), "input %u %x%n", &frame, mask, &used) != 2)
      return false;
   return (size_t)used == line.size();
}

std::vector<uint32_t> program_keys_capture(program_keys_run *run, const test_scratch_dir &dir, unsigned *width,
                                           unsigned *height, bool visible_part)
{
   *width = *height = 0;
   std::string shot = dir.file("screen.png");
   if (test_shell_script(dir, "screen", "import -window root '" + test_unix_path(shot) + "'") != 0)
      return {};
   struct texture_image image = {0, 0, NULL, false};
   if (!image_texture_load(&image, shot.c_str()))
      return {};
   RECT client = {};
   GetClientRect(run->window, &client);
   POINT at = {0, 0};
   ClientToScreen(run->window, &at);
   if (visible_part && at.x >= 0 && at.y >= 0)
   {
      client.right = std::min<LONG>(client.right, (LONG)image.width - at.x);
      client.bottom = std::min<LONG>(client.bottom, (LONG)image.height - at.y);
   }
   std::vector<uint32_t> area;
   if (at.x >= 0 && at.y >= 0 && client.right > 0 && client.bottom > 0 && at.x + client.right <= (int)image.width &&
       at.y + client.bottom <= (int)image.height)
   {
      *width = client.right;
      *height = client.bottom;
      for (int y = 0; y < client.bottom; y++)
         for (int x = 0; x < client.right; x++)
            area.push_back(image.pixels[(size_t)(at.y + y) * image.width + at.x + x]);
   }
   free(image.pixels);
   return area;
}
