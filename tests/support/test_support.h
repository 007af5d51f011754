#ifndef VANTORO_TESTS_SUPPORT_TEST_SUPPORT_H
#define VANTORO_TESTS_SUPPORT_TEST_SUPPORT_H

#include <stdint.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kelora.h"

// A fresh empty folder for one test, removed again when the test ends.
// The path is in Windows form with "\" separators and no trailing one.
struct test_scratch_dir
{
   test_scratch_dir();
   ~test_scratch_dir();
   test_scratch_dir(const test_scratch_dir &) = delete;
   test_scratch_dir &operator=(const test_scratch_dir &) = delete;

   // path + "\" + name
   std::string file(const std::string &name) const;

   std::string path;
};

// Standard error sent to a file from construction until finish (or the end
// of the record's life), so a test can read what was logged.
struct test_stderr_capture
{
   explicit test_stderr_capture(const std::string &path);
   ~test_stderr_capture();
   test_stderr_capture(const test_stderr_capture &) = delete;
   test_stderr_capture &operator=(const test_stderr_capture &) = delete;

   // Restores standard error and returns what was written to it.
   std::string finish();

   std::string path;
   int saved;
};

// Path of a test core (or another library the tests build) beside the
// test executables, such as "test_core.dll".
std::string test_core_library_path(const std::string &name);

// Path of a file under tests/fixtures.
std::string test_fixture_path(const std::string &name);

// Path of a folder under ../shared/testdata; empty when that folder is absent.
std::string test_shared_data_path(const std::string &name);

// Writes bytes to a file (a UTF-8 path), creating or truncating it; false
// on failure.
bool test_write_file(const std::string &path, const std::string &bytes);

// The whole content of a file (a UTF-8 path); empty when it cannot be read.
std::string test_read_file(const std::string &path);

// The timing of a plain core: 320x240 (the largest frame too), 60 frames
// and 48000 samples a second, square pixels, no rotation.
struct kelo_system_av_info test_av_info_default(void);

// Runs xdotool on the X server's side of Wine with the words of args (for
// example "keydown z") to its end, bounded so that a search or a --sync
// that never comes true fails; true when it succeeded.
bool test_xdotool(const std::string &args);

// The Linux path of a file, through Wine's own conversion; empty when
// there is none.
std::string test_unix_path(const std::string &path);

// A shell script run on the Linux side: written into a folder as NAME.sh
// (its standard error goes to NAME.log), started, and its exit status
// read back from NAME.status, which it writes last (Wine's start.exe
// neither waits for a Linux program nor hands its status back).
struct test_shell_run
{
   std::string status;
   std::string error; // why the script could not be started
};
bool test_shell_start(const test_scratch_dir &folder, const std::string &name, const std::string &script,
                      test_shell_run *run);
// The script's exit status, or -1 when it did not end within two minutes.
int test_shell_wait(const test_shell_run &run);
// Both: the exit status of the script run to its end.
int test_shell_script(const test_scratch_dir &folder, const std::string &name, const std::string &script);

// The modes xrandr lists on this X display, as width, height and rounded
// refresh rate, and the one it marks current; false when it lists none.
struct test_display_mode
{
   unsigned width, height;
   long rate;
   auto operator<=>(const test_display_mode &) const = default;
};
bool test_xrandr_modes(const test_scratch_dir &folder, std::set<test_display_mode> *modes, test_display_mode *current);

// An independent bitwise CRC-32 (the zip polynomial), so the front end's
// zlib routine is checked against something it does not share.
uint32_t test_crc32(const std::string &data);

// A zip of stored entries (name, content), written by hand so that any
// name, hostile ones too, can be put in it.
std::string test_stored_zip(const std::vector<std::pair<std::string, std::string>> &entries);

// The blue values of a picture as PIL decodes it (tests/support/png_blue.py):
// the one at x, y, or (x < 0) every value it holds, each once in ascending
// order; empty when it cannot be read. Its files go into folder.
std::vector<int> test_png_blue(const test_scratch_dir &folder, const std::string &picture, int x = -1, int y = -1);
// The blue of the X screen at x, y, taken with "import -window root" into
// folder as NAME.png; -1 when it cannot be read.
int test_screen_blue(const test_scratch_dir &folder, const std::string &name, int x, int y);

#endif
