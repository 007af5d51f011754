/*
 * Runs the real main loop, a core and the menu inside the test process, with null drivers and a
 * menu driver double. The constructor points the dump and the core's log into a scratch directory
 * through environment variables; then start comes first, followed by the menu and a core as the
 * test needs them, and pass or pass_until drives the loop. Key presses go in through the input
 * driver's key table, and results are read back from the two files. The destructor undoes it all,
 * since the state it touches is global to the process.
 */
#include "tests/menu/menu_test_program.h"

#include <stdlib.h>
#include <string.h>

#include <windows.h>

#include <sstream>

#include "command.h"
#include "config/configuration.h"
#include "core/core.h"
#include "input/input_front.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/queues/task_queue.h"
#include "menu/menu_shared.h"
#include "run/paths.h"
#include "runloop.h"
#include "runloop_check_state.h"
#include "runloop_iterate.h"
#include "tests/input/input_test_driver.h"
#include "tests/menu/menu_test_handle.h"
#include "vantoro.h"

namespace
{
void double_toggle(void *, bool)
{
}

std::vector<std::string> file_lines(const std::string &path)
{
   std::vector<std::string> lines;
   std::istringstream in(test_read_file(path));
   std::string line;
   // getline also yields a last line without a newline, and a newline at the end of the file adds
   // no empty line.
   while (std::getline(in, line))
      lines.push_back(line);
   return lines;
}
} // namespace

const struct menu_driver menu_test_driver = {
   .iterate = menu_shared_iterate,
   .init = menu_test_handle_init,
   .free = menu_test_handle_free,
   .toggle = double_toggle,
   .lists_init = menu_shared_lists_init,
   .ident = "double",
};

menu_test_program::menu_test_program()
{
   dump = dir.file("menu.jsonl");
   core_log = dir.file("core.log");
   _putenv_s("VANTORO_MENU_DUMP", dump.c_str());
   _putenv_s("TEST_CORE_LOG", core_log.c_str());
   _putenv_s("TEST_CORE_LOG_INPUT", "1");
}

menu_test_program::~menu_test_program()
{
   // The loop leaves the menu while the menu and its driver still exist.
   if (menu_driver_is_alive())
      runloop_menu_leave();
   // Takes back what start_menu set to keep the menu through driver restarts, so that the deinit
   // below really ends it.
   menu_driver_control(MENU_REQ_UNSET_OWN_DATA, NULL);
   // Holds the result of the last core start, so a core that was never started or failed to start
   // is not deinitialised.
   if (core_running)
      command_event(EVENT_CMD_CORE_DEINIT, NULL);
   menu_driver_control(MENU_REQ_DEINIT, NULL);
   menu_driver_reset();
   runloop_ctl(RUNLOOP_CTL_CLEAR_SHUTDOWN, NULL);
   runloop_ctl(RUNLOOP_CTL_DEINIT, NULL);
   runloop_check_state_reset();
   input_test_stop();
   frontend_path_clear(FRONTEND_PATH_CORE);
   frontend_path_clear(FRONTEND_PATH_CONTENT_NAME);
   // On Windows an empty value removes the variable, so the next test does not inherit these
   // paths.
   _putenv_s("VANTORO_MENU_DUMP", "");
   _putenv_s("TEST_CORE_LOG", "");
   _putenv_s("TEST_CORE_LOG_INPUT", "");
   runloop_ctl(RUNLOOP_CTL_DESTROY, NULL);
}

void menu_test_program::start(void)
{
   input_test_start();
   runloop_settings_defaults();
   struct settings *s = config_get_ptr();
   // What input_test_start chose, again after the defaults.
   strlcpy(s->arrays.video_driver, "null", sizeof(s->arrays.video_driver));
   strlcpy(s->arrays.input_driver, "null", sizeof(s->arrays.input_driver));
   strlcpy(s->arrays.audio_driver, "null", sizeof(s->arrays.audio_driver));
   config_get_ptr()->input_max_users = 5;
   s->bools.history_list_enable = false;
   s->bools.config_save_on_exit = false;
   // A user past the first start: no welcome over the first list.
   s->bools.kgui_show_start_screen = false;
   runloop_check_state_reset();
   task_queue_init(false, NULL);
}

void menu_test_program::start_menu(void)
{
   // The double is put in place before the start, which then runs with its init and lists_init.
   menu_state_get_ptr()->driver = &menu_test_driver;
   menu_driver_start(false);
   // As the driver start-up leaves it: the drivers' restarts keep the menu.
   menu_driver_control(MENU_REQ_SET_OWN_DATA, NULL);
}

bool menu_test_program::start_dummy_core(void)
{
   enum core_type type = CORE_TYPE_DUMMY;
   runloop_set_current_core_type(type, false);
   core_running = command_event(EVENT_CMD_CORE_INIT, &type);
   runloop_set_inited();
   return core_running;
}

bool menu_test_program::start_test_core(void)
{
   std::string content = dir.file("game.bin");
   // The content file and both paths must exist before the core's init command, which receives
   // only the core type.
   test_write_file(content, "content");
   frontend_path_set(FRONTEND_PATH_CORE, test_core_library_path("test_core.dll").c_str());
   frontend_path_set(FRONTEND_PATH_CONTENT_NAME, content.c_str());
   enum core_type type = CORE_TYPE_PLAIN;
   runloop_set_current_core_type(type, false);
   core_running = command_event(EVENT_CMD_CORE_INIT, &type);
   runloop_set_inited();
   return core_running;
}

int menu_test_program::pass(void)
{
   unsigned sleep_ms = 0;
   int rc = runloop_iterate(&sleep_ms);
   // The wait is taken only when the loop answers 1 with a nonzero time; the task queue is checked
   // after every pass, whatever the result.
   if (rc == 1 && sleep_ms)
      Sleep(sleep_ms);
   task_queue_check();
   return rc;
}

void menu_test_program::hold(const std::vector<unsigned> &keys)
{
   // All keys are released first, so an empty list lets go of everything. Each code is used as an
   // index and must lie within the table.
   memset(input_test.keys, 0, sizeof(input_test.keys));
   for (unsigned key : keys)
      input_test.keys[key] = true;
}

// The check runs before each pass and once more after the last, so count 0 only checks. The
// results of the passes are ignored: a loop that wants to end does not stop this one.
bool menu_test_program::pass_until(bool (*check)(void), unsigned count)
{
   for (unsigned i = 0; i < count; i++)
   {
      if (check())
         return true;
      pass();
   }
   return check();
}

std::vector<std::string> menu_test_program::dump_lines(void) const
{
   return file_lines(dump);
}

std::vector<std::string> menu_test_program::core_lines(void) const
{
   std::vector<std::string> lines;
   // rfind from position 0 can match only at the start of the line, so this is a prefix test.
   for (const std::string &line : file_lines(core_log))
      if (line.rfind("kelo_run ", 0) != 0)
         lines.push_back(line);
   return lines;
}
