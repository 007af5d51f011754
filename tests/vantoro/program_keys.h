#ifndef VANTORO_TESTS_VANTORO_PROGRAM_KEYS_H
#define VANTORO_TESTS_VANTORO_PROGRAM_KEYS_H

#include "tests/vantoro/program_run.h"

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// A vantoro.exe running on a thread of the test, with its main window
// focused on the X server, so that keys sent with xdotool reach it as they
// would from a keyboard.
struct program_keys_run
{
   std::thread thread;
   std::atomic<bool> finished{false};
   program_run_result result;
   HWND window = NULL;
   std::string log;               // the test core's log (TEST_CORE_LOG)
   size_t log_seen = 0;           // bytes of the log already passed by a wait
   std::string dump;              // the menu's dump (VANTORO_MENU_DUMP), when asked for
   size_t dump_seen = 0;          // bytes of the dump already passed by a wait
   std::vector<std::string> held; // keys sent down and not yet up
   std::string error;             // what went wrong, for the test's message
   std::string exe;               // the program to run; "" for the built vantoro.exe
   bool menu_bar = true;          // the window gets the window menu (not with threaded video)
   // The program's process, once it runs: its window is the one of that
   // process, so that two runs side by side each find their own.
   std::atomic<unsigned long> process{0};

   program_keys_run() = default;
   program_keys_run(const program_keys_run &) = delete;
   program_keys_run &operator=(const program_keys_run &) = delete;
   // Ends a run that a failed assertion left going.
   ~program_keys_run();
};

// Why key runs cannot happen here (no display, or not one of their own),
// NULL when they can.
const char *program_keys_unavailable(void);
// The configuration file text of a key run: the video driver (Direct3D
// 11 unless named), Raw Input, no sound, no menu, nothing saved at exit.
std::string program_keys_config(const std::string &video_driver = "d3d11");
// The same with the menu driver named driver, and (with save_on_exit) the
// configuration saved at exit.
std::string program_keys_menu_config(const std::string &driver, bool save_on_exit = false,
                                     const std::string &video_driver = "d3d11");

// Starts vantoro.exe with the arguments and the extra environment, with
// TEST_CORE_LOG naming log; waits for the main window with its menu and
// for the core's first frame, then focuses the window. false (error says
// why) when any of that did not happen in a generous time; the run is
// then still to be ended with program_keys_finish.
bool program_keys_start(program_keys_run *run, const std::vector<std::string> &args,
                        const std::vector<std::pair<std::string, std::string>> &env, const std::string &log);

// Starts vantoro.exe without content (the dummy core runs and the menu
// shows at once) with the arguments and the extra environment, and with
// VANTORO_MENU_DUMP naming dump; waits for the main window and for the
// dump's line of the menu shown, then focuses the window. false (error
// says why) as program_keys_start.
bool program_keys_start_without_content(program_keys_run *run, const std::vector<std::string> &args,
                                        const std::vector<std::pair<std::string, std::string>> &env,
                                        const std::string &dump);

// Gives the keyboard focus to the program's main window (a new one after
// the program has started its drivers anew), if it lost it, and waits
// until Wine makes the window the foreground one.
bool program_keys_focus(program_keys_run *run);

// Runs xdotool with the words of args (for example "keydown z" or
// "keydown Alt_L keyup x"), sent to the focused main window, to its end.
// Keys named after keydown are remembered until a keyup names them.
bool program_keys_send(program_keys_run *run, const std::string &args);

struct test_scratch_dir;
// The main window's client area as the screen shows it (read back with
// ImageMagick's import into dir), row after row of 0xAARRGGBB, its size in
// width and height; empty when the capture failed or the window is not
// wholly on the screen (with visible_part, the part of it that is).
std::vector<uint32_t> program_keys_capture(program_keys_run *run, const test_scratch_dir &dir, unsigned *width,
                                           unsigned *height, bool visible_part = false);

// Waits until a whole line that the core log gained since the last
// successful wait answers match true, or until ms pass. The lines up to
// and including the match count as seen; line (when given) receives it.
bool program_keys_wait_log(program_keys_run *run, const std::function<bool(const std::string &)> &match,
                           DWORD ms = 60000, std::string *line = nullptr);

// Waits until the core has run the frame numbered frame or a later one
// (its "kelo_run N" line), as program_keys_wait_log.
bool program_keys_wait_frame(program_keys_run *run, unsigned frame, DWORD ms = 60000);

// The same for the lines of the menu's dump.
bool program_keys_wait_dump(program_keys_run *run, const std::function<bool(const std::string &)> &match,
                            DWORD ms = 60000, std::string *line = nullptr);

// Waits until the program ends by itself (an exit key, "--max-frames"),
// for ms at the most; true when it did.
bool program_keys_wait_exit(program_keys_run *run, DWORD ms = 60000);

// Releases the keys still held, closes the main window and waits for the
// program to end (it is terminated after a generous bound); the run's
// result is then complete.
const program_run_result &program_keys_finish(program_keys_run *run);

// A failed run's story for a test's message: what went wrong, the
// program's standard error, the menu's dump without its long line of every
// setting, and the core's log where the run keeps one.
std::string program_keys_report(const program_keys_run *run);

// The pad mask of a line "input FRAME MASK" that the test core logs with
// TEST_CORE_LOG_INPUT=1; false for other lines.
bool program_keys_input_mask(const std::string &line, unsigned *mask);

#endif
