#ifndef VANTORO_TESTS_VANTORO_MENU_WALK_H
#define VANTORO_TESTS_VANTORO_MENU_WALK_H

#include "tests/vantoro/program_keys.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

struct test_scratch_dir;

// The menu of a key run walked with the keyboard as a user walks it,
// followed through the level lines of the menu's dump.

// line is a level line of the dump.
bool menu_walk_is_level(const std::string &line);
// The number after "key": in line, -1 when line has none.
size_t menu_walk_number_of(const std::string &line, const std::string &key);
// The row of the level line whose label is label, -1 when none is.
long menu_walk_row_of(const std::string &line, const std::string &label);
// The row of the level line whose path (the text shown) is path, -1 when
// none is: the rows of a file list share one label.
long menu_walk_row_with_path(const std::string &line, const std::string &path);
// The printed value of the row labelled label, "(none)" without one.
std::string menu_walk_printed_of(const std::string &line, const std::string &label);

// The last level line the dump holds now; empty without one.
std::string menu_walk_last_level(program_keys_run *run);
// Waits for a level line that answers check.
bool menu_walk_wait_level(program_keys_run *run, const std::function<bool(const std::string &)> &check,
                          std::string *line, DWORD ms = 60000);
// The level in line, or a later one, answers check; line receives it.
bool menu_walk_shows(program_keys_run *run, const std::function<bool(const std::string &)> &check, std::string *line);
// One short press of key (a held key would repeat after 200 ms), down
// long enough for a few of the menu's passes to see it.
bool menu_walk_press(program_keys_run *run, const std::string &key);
// F1 held for some passes of the main loop (the core may be paused while
// the menu shows) and let go, then the dump's line of the menu shown (or,
// with shown false, hidden) and the one that says F1's release was taken:
// until then a key pressed would be one of those held over the toggle,
// which reach nothing.
bool menu_walk_toggle(program_keys_run *run, bool shown);
// Presses key until the menu shows a level that answers check: a press
// that no pass saw (a loaded machine) is made again.
bool menu_walk_press_until(program_keys_run *run, const std::string &key,
                           const std::function<bool(const std::string &)> &check, std::string *line);
// From the level shown in line, moves the selection with Down and Up to
// the row labelled label and enters it with Return (or, with enter false,
// stays on it); line receives the level then shown.
bool menu_walk_to(program_keys_run *run, const std::string &label, std::string *line, bool enter = true);
// The same once the level in line, or a later one, shows that row.
bool menu_walk_into(program_keys_run *run, const std::string &label, std::string *line, bool enter = true);
// The same for the row numbered row (from 0).
bool menu_walk_to_row(program_keys_run *run, size_t row, std::string *line, bool enter = true);
// From the level in line back to the first one, one BackSpace a level,
// each waited for; line receives the first level.
bool menu_walk_back_to_main_menu(program_keys_run *run, std::string *line);
// From the start of a vertical menu: waits for the main menu, enters
// Settings, then the row labelled group, until the row labelled label
// shows; line receives the level then shown.
bool menu_walk_to_settings_row(program_keys_run *run, const std::string &group, const std::string &label,
                               std::string *line);
// The same with Saving.
bool menu_walk_to_saving_setting(program_keys_run *run, const std::string &label, std::string *line);
// From the level in line, the row whose path (the text shown) is path
// selected and picked with Return: a pick that loads opens no level.
bool menu_walk_pick_path(program_keys_run *run, const std::string &path, std::string *line);

// From the main menu in line: Load Core, the core file core of the cores
// folder picked; back in the main menu, Load Content, Start directory, the
// file file picked, and (no information file says which cores take it)
// the running core, shown as name, picked from the core list. false (error
// says at which step) when a level or a row did not come.
bool menu_walk_load_core_and_content(program_keys_run *run, const std::string &core, const std::string &file,
                                     const std::string &name, std::string *line);

// The same walk with the file's folder reached from Load Content through
// the rows whose paths (as the dump writes them) are folders, entered in
// turn: the first of them a drive that Load Content lists (C:\ is "C:\\\\").
bool menu_walk_load_core_and_content_through(program_keys_run *run, const std::string &core,
                                             const std::vector<std::string> &folders, const std::string &file,
                                             const std::string &name, std::string *line);

// Sets a run up for that walk: a folder "content" of dir holding
// game.bin, the test core's log in dir, and the configuration lines that
// make the build's test cores the cores folder and "content" the start
// directory (and the core's picture unfiltered); "" when a file could not
// be written. The run is to be started with TEST_CORE_LOG naming run->log.
std::string menu_walk_load_setup(program_keys_run *run, const test_scratch_dir &dir);

// The window (refocused first: a load starts the video driver anew, in a
// window of its own) shows the test core's picture, pixel (x, y) = (x, y,
// frame) in its 320 x 240, scaled; read back into dir. false (error says
// what was read) when it did not come in time.
bool menu_walk_core_picture_shown(program_keys_run *run, const test_scratch_dir &dir);

// Once content is loaded: the core's log shows its load of the file named
// file (the path's end) and its first frames after it; false (error says
// which) when one did not come in time.
bool menu_walk_core_runs(program_keys_run *run, const std::string &file);

// Once content is loaded: the core's log shows its load of the file named
// file (the path's end) and its first frames after it, the menu hides, and
// the window shows the test core's picture (read back into dir). The load
// starts the video driver anew, in a window of its own, which gets the
// focus first. false (error says which) when one did not come in time.
bool menu_walk_content_runs(program_keys_run *run, const test_scratch_dir &dir, const std::string &file);

#endif
