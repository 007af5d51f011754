/*
 * Walks the program's menu by sending keys and reading the level lines the run's dump gains. The
 * text helpers search a line for its literal JSON spelling, without a parser. The walking
 * functions choose their keys from the level in the caller's line and put the level they reach
 * back into it, so that line has to hold the current level before a move starts. The loading
 * functions chain such moves from core to file, and the last functions tell from the core's log,
 * the dump and the screen that the content runs.
 */
#include "tests/vantoro/menu_walk.h"

#include "tests/support/test_support.h"
#include "tests/vantoro/screen_colour.h"

#include <stdlib.h>
#include <string.h>

#include <sstream>
#include <vector>

// An rfind that may start no later than 0 can match just at the front, so the same text further
// inside a line does not count.
bool menu_walk_is_level(const std::string &line)
{
   return line.rfind("{\"event\":\"level\",", 0) == 0;
}

// The first member with this key counts, wherever it stands in the line. The 3 skips the two
// quotes and the colon: for depth the digits start 8 characters after the opening quote. A missing
// key gives the largest size_t, which callers have to tell from a real number.
size_t menu_walk_number_of(const std::string &line, const std::string &key)
{
   size_t at = line.find("\"" + key + "\":");
   return at == std::string::npos ? (size_t)-1 : strtoull(line.c_str() + at + key.size() + 3, NULL, 10);
}

// The row of the level line whose member key has the text value.
static long menu_walk_row_with(const std::string &line, const std::string &key, const std::string &value)
{
   size_t rows = line.find("\"rows\":[");
   // Starting at the rows keeps the level's own members out: its label, which stands before them,
   // would otherwise pass for a row's.
   size_t at = line.find("\"" + key + "\":\"" + value + "\"", rows);
   if (rows == std::string::npos || at == std::string::npos)
      return -1;
   // The row's index is the number of row openings before the match, less one. With the match in
   // the third row, three openings take -1 to 2. Of several rows with the same value, the first is
   // found.
   long row = -1;
   for (size_t i = line.find("{\"type\":", rows); i != std::string::npos && i < at; i = line.find("{\"type\":", i + 1))
      row++;
   return row;
}

long menu_walk_row_of(const std::string &line, const std::string &label)
{
   return menu_walk_row_with(line, "label", label);
}

long menu_walk_row_with_path(const std::string &line, const std::string &path)
{
   return menu_walk_row_with(line, "path", path);
}

// Takes the first printed member after the label, so it relies on a row naming its label before
// its printed text. The text runs up to the next quote. "(none)" stands for a missing label or
// text, which keeps it apart from a row that prints nothing.
std::string menu_walk_printed_of(const std::string &line, const std::string &label)
{
   size_t at = line.find("\"label\":\"" + label + "\"", line.find("\"rows\":["));
   size_t printed = line.find("\"printed\":\"", at);
   if (at == std::string::npos || printed == std::string::npos)
      return "(none)";
   printed += strlen("\"printed\":\"");
   return line.substr(printed, line.find('"', printed) - printed);
}

bool menu_walk_wait_level(program_keys_run *run, const std::function<bool(const std::string &)> &check,
                          std::string *line, DWORD ms)
{
   return program_keys_wait_dump(
      run, [&](const std::string &l) { return menu_walk_is_level(l) && check(l); }, ms, line);
}

// The level already in line is tried first, since the menu may have reached it during an earlier
// step and would then have no reason to report it again.
bool menu_walk_shows(program_keys_run *run, const std::function<bool(const std::string &)> &check, std::string *line)
{
   return check(*line) || menu_walk_wait_level(run, check, line);
}

// Press and release go out in one command for the reason given in menu_walk_toggle: a late release
// would let the key repeat.
bool menu_walk_press(program_keys_run *run, const std::string &key)
{
   return program_keys_send(run, "keydown " + key + " sleep 0.08 keyup " + key);
}

bool menu_walk_toggle(program_keys_run *run, bool shown)
{
   const char *line = shown ? "{\"event\":\"shown\"}" : "{\"event\":\"hidden\"}";
   // One xdotool run holds the key: a second one to release it may start
   // so late on a loaded machine that the X server's auto-repeat presses
   // it again, and the menu closes as soon as it opened.
   return program_keys_send(run, "keydown F1 sleep 0.2 keyup F1") &&
          program_keys_wait_dump(
             run, [&](const std::string &l) { return l == line; }, 20000) &&
          program_keys_wait_dump(
             run, [](const std::string &l) { return l == "{\"event\":\"keys_released\"}"; }, 20000);
}

// Sends the key up to five times, waiting 3 seconds after each for the level, so a press the menu
// missed is made good. When a key cannot be sent at all, it stops at once without a further try.
bool menu_walk_press_until(program_keys_run *run, const std::string &key,
                           const std::function<bool(const std::string &)> &check, std::string *line)
{
   for (int presses = 0; presses < 5; presses++)
   {
      if (!menu_walk_press(run, key))
         return false;
      if (menu_walk_wait_level(run, check, line, 3000))
         return true;
   }
   run->error = "the menu did not take " + key;
   return false;
}

// Reads the whole dump afresh and keeps the last match; the result is empty while the dump has no
// level line.
std::string menu_walk_last_level(program_keys_run *run)
{
   std::string last;
   std::istringstream in(test_read_file(run->dump));
   for (std::string line; std::getline(in, line);)
      if (menu_walk_is_level(line))
         last = line;
   return last;
}

// The last level line the dump holds, once the menu has had the time to
// take a key's repeats.
static std::string menu_walk_settled_level(program_keys_run *run)
{
   Sleep(400);
   return menu_walk_last_level(run);
}

// A key held a little long under load may move twice: the walk goes on
// from where the selection came to rest.
bool menu_walk_to(program_keys_run *run, const std::string &label, std::string *line, bool enter)
{
   long row = menu_walk_row_of(*line, label);
   // The test has to come before the cast below, where -1 would turn into a row no selection can
   // reach.
   if (row < 0)
   {
      run->error = "no row " + label + " in " + *line;
      return false;
   }
   return menu_walk_to_row(run, (size_t)row, line, enter);
}

bool menu_walk_into(program_keys_run *run, const std::string &label, std::string *line, bool enter)
{
   return menu_walk_shows(
             run, [&](const std::string &l) { return menu_walk_row_of(l, label) >= 0; }, line) &&
          menu_walk_to(run, label, line, enter);
}

bool menu_walk_to_row(program_keys_run *run, size_t row, std::string *line, bool enter)
{
   // Taken before any key is sent, as line is overwritten on the way; Return is later judged
   // against this depth.
   size_t depth = menu_walk_number_of(*line, "depth");
   size_t selection = menu_walk_number_of(*line, "selection");
   // The direction is chosen anew after each press. From row 2 to row 5 it goes Down; if a repeat
   // carries the selection to 6, the next key is Up. At most 64 keys are sent, and none when the
   // row is already selected.
   for (int presses = 0; selection != row; presses++)
   {
      bool down = selection < row;
      if (presses == 64 || !menu_walk_press(run, down ? "Down" : "Up"))
         return false;
      *line = menu_walk_settled_level(run);
      selection = menu_walk_number_of(*line, "selection");
   }
   if (!enter)
      return true;
   return menu_walk_press_until(
      run, "Return", [&](const std::string &l) { return menu_walk_number_of(l, "depth") == depth + 1; }, line);
}

bool menu_walk_back_to_main_menu(program_keys_run *run, std::string *line)
{
   // From depth 3 it waits for depth 2, then for 1. Each BackSpace is sent once and given 20
   // seconds, because a second one for a slow menu could leave one level too many.
   for (size_t depth = menu_walk_number_of(*line, "depth"); depth > 1; depth--)
   {
      size_t up = depth - 1;
      if (!menu_walk_press(run, "BackSpace") ||
          !menu_walk_wait_level(
             run, [&](const std::string &l) { return menu_walk_number_of(l, "depth") == up; }, line, 20000))
         return false;
   }
   return true;
}

// Begins by waiting for the main menu, so what line holds on entry does not matter. It ends with
// the level that has the label's row in line, leaving the selection where it is.
bool menu_walk_to_settings_row(program_keys_run *run, const std::string &group, const std::string &label,
                               std::string *line)
{
   return menu_walk_wait_level(
             run,
             [](const std::string &l) {
                // The comma ends the number, so a depth of 10 or more does not match.
                return l.find("\"depth\":1,") != std::string::npos && menu_walk_row_of(l, "settings") >= 0;
             },
             line) &&
          menu_walk_to(run, "settings", line) &&
          menu_walk_shows(
             run, [&group](const std::string &l) { return menu_walk_row_of(l, group) >= 0; }, line) &&
          menu_walk_to(run, group, line) &&
          menu_walk_shows(
             run, [&label](const std::string &l) { return menu_walk_row_of(l, label) >= 0; }, line);
}

bool menu_walk_to_saving_setting(program_keys_run *run, const std::string &label, std::string *line)
{
   return menu_walk_to_settings_row(run, "saving_settings", label, line);
}

// Presses Return itself instead of having menu_walk_to_row do it, which would wait for a level one
// deeper. Picking a core leads back to the main menu, and picking the core for a file starts it,
// so the caller decides what to wait for.
bool menu_walk_pick_path(program_keys_run *run, const std::string &path, std::string *line)
{
   long row = menu_walk_row_with_path(*line, path);
   if (row < 0)
   {
      run->error = "no row " + path + " in " + *line;
      return false;
   }
   return menu_walk_to_row(run, (size_t)row, line, false) && menu_walk_press(run, "Return");
}

// Load Core, the core, Load Content; open_folder opens the file's folder
// from there; the file, the core for it.
static bool menu_walk_load(program_keys_run *run, const std::string &core, const std::function<bool()> &open_folder,
                           const std::string &file, const std::string &name, std::string *line)
{
   // The returned check keeps its own copy of the path, as it is used after this call has ended.
   auto path_shown = [](const std::string &path) {
      return [path](const std::string &l) { return menu_walk_row_with_path(l, path) >= 0; };
   };
   // Puts the failed stage and the last level seen around the error. As it passes done on, the
   // chain below stops at the first failure and the error is wrapped just once.
   auto step = [&](bool done, const std::string &what) {
      if (!done)
         run->error = what + ": " + run->error + "\nlast level: " + *line;
      return done;
   };
   return step(menu_walk_to(run, "load_core", line) && menu_walk_shows(run, path_shown(core), line),
               "the cores list") &&
          step(menu_walk_pick_path(run, core, line) && menu_walk_wait_level(
                                                          run,
                                                          [](const std::string &l) {
                                                             return l.find("\"label\":\"main_menu\"") !=
                                                                       std::string::npos &&
                                                                    menu_walk_row_of(l, "load_content") >= 0;
                                                          },
                                                          line),
               "the main menu after the core") &&
          step(menu_walk_to(run, "load_content", line) &&
                  menu_walk_shows(
                     run, [](const std::string &l) { return menu_walk_row_of(l, "menu_file_browser_settings") >= 0; },
                     line),
               "Load Content") &&
          step(open_folder() && menu_walk_shows(run, path_shown(file), line), "the content's folder") &&
          step(menu_walk_pick_path(run, file, line) && menu_walk_wait_level(
                                                          run,
                                                          [&](const std::string &l) {
                                                             return l.find("\"label\":\"deferred_core_list\"") !=
                                                                       std::string::npos &&
                                                                    menu_walk_row_with_path(l, name) >= 0;
                                                          },
                                                          line),
               "the core list of the file") &&
          step(menu_walk_pick_path(run, name, line), "the running core");
}

bool menu_walk_load_core_and_content(program_keys_run *run, const std::string &core, const std::string &file,
                                     const std::string &name, std::string *line)
{
   return menu_walk_load(
      run, core, [&] { return menu_walk_to(run, "favorites", line); }, file, name, line);
}

// The folders are entered in the order given, each having to appear as a row of the level before
// it. With an empty list the file must show in the Load Content level itself.
bool menu_walk_load_core_and_content_through(program_keys_run *run, const std::string &core,
                                             const std::vector<std::string> &folders, const std::string &file,
                                             const std::string &name, std::string *line)
{
   auto open_folder = [&] {
      for (const std::string &folder : folders)
      {
         long row = -1;
         // The check notes the row as it accepts the level, so the move below uses the index found
         // in that very line.
         if (!menu_walk_shows(
                run, [&](const std::string &l) { return (row = menu_walk_row_with_path(l, folder)) >= 0; }, line) ||
             !menu_walk_to_row(run, (size_t)row, line))
         {
            run->error = "no way into " + folder + ": " + run->error;
            return false;
         }
      }
      return true;
   };
   return menu_walk_load(run, core, open_folder, file, name, line);
}

// Call it before the program starts: the text returned belongs in its configuration. An empty
// result means failure, also when the scratch directory already has a content folder, since
// CreateDirectoryA refuses an existing one.
std::string menu_walk_load_setup(program_keys_run *run, const test_scratch_dir &dir)
{
   std::string cores = test_core_library_path("");
   cores.pop_back();
   std::string content = dir.file("content");
   run->log = dir.file("core.log");
   if (!CreateDirectoryA(content.c_str(), NULL) || !test_write_file(content + "\\game.bin", "the game's own bytes"))
      return "";
   return "video_smooth = \"false\"\nkelora_directory = \"" + cores + "\"\nkelora_info_path = \"" + cores +
          "\"\nkgui_browser_directory = \"" + content + "\"\n";
}

bool menu_walk_core_runs(program_keys_run *run, const std::string &file)
{
   auto loaded = [&](const std::string &l) {
      // The space after the name keeps a longer one that merely begins the same from matching.
      return l.rfind("kelo_load_game ", 0) == 0 && l.find(file + " ") != std::string::npos;
   };
   auto frame = [](const std::string &l) { return l.rfind("kelo_run ", 0) == 0; };
   if (!program_keys_wait_log(run, loaded))
   {
      run->error = "the core did not load " + file;
      return false;
   }
   for (int frames = 0; frames < 3; frames++)
      if (!program_keys_wait_log(run, frame))
      {
         run->error = "the core ran no frames after loading " + file;
         return false;
      }
   return true;
}

// Most samples at the picture's pixel centres carry their own coordinates.
static bool menu_walk_is_core_picture(const std::vector<uint32_t> &pixels, unsigned width, unsigned height)
{
   if (pixels.empty())
      return false;
   unsigned good = 0, samples = 0;
   for (unsigned y = 4; y < 240; y += 8)
      for (unsigned x = 4; x < 320; x += 8)
      {
         uint32_t p = screen_colour_of_picture(pixels, width, height, x, y);
         samples++;
         // Red carries x and green y, each in its low 8 bits: at x = 260 red should be 4. A
         // difference of 2 is allowed, and blue is not looked at.
         if (abs((int)(p >> 16 & 0xFF) - (int)(x & 255)) <= 2 && abs((int)(p >> 8 & 0xFF) - (int)(y & 255)) <= 2)
            good++;
      }
   // The grid has 40 x 30 = 1200 samples, of which 1140 must match.
   return good * 100 >= samples * 95;
}

bool menu_walk_core_picture_shown(program_keys_run *run, const test_scratch_dir &dir)
{
   unsigned width = 0, height = 0;
   std::vector<uint32_t> pixels;
   for (int attempt = 0; attempt < 20; attempt++)
   {
      // The first capture is made at once, the other 19 after a quarter of a second each. The
      // window gets the focus again before every capture.
      Sleep(attempt ? 250 : 0);
      if (!program_keys_focus(run))
         return false;
      pixels = program_keys_capture(run, dir, &width, &height);
      if (menu_walk_is_core_picture(pixels, width, height))
         return true;
   }
   run->error = "no core picture in the " + std::to_string(width) + " x " + std::to_string(height) + " read back";
   return false;
}

// The order matters: the core must have loaded the file and run frames, and the menu must be gone,
// before the screen can be expected to show the core's picture.
bool menu_walk_content_runs(program_keys_run *run, const test_scratch_dir &dir, const std::string &file)
{
   if (!menu_walk_core_runs(run, file))
      return false;
   if (!program_keys_wait_dump(run, [](const std::string &l) { return l == "{\"event\":\"hidden\"}"; }))
   {
      run->error = "the menu did not hide for " + file;
      return false;
   }
   return menu_walk_core_picture_shown(run, dir);
}
