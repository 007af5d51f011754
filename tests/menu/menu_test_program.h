#ifndef VANTORO_TESTS_MENU_MENU_TEST_PROGRAM_H
#define VANTORO_TESTS_MENU_MENU_TEST_PROGRAM_H

#include <string>
#include <vector>

#include "menu/menu_driver.h"
#include "tests/support/test_support.h"

// The main loop, a core and the menu in the test's own process: the null
// video driver, the input tests' driver (keys held by setting
// input_test.keys) and a menu driver double that shares the real drivers'
// iterate and lists-init. With VANTORO_MENU_DUMP naming dump, the menu
// writes its dump there.
struct menu_test_program
{
   menu_test_program();
   ~menu_test_program();
   menu_test_program(const menu_test_program &) = delete;
   menu_test_program &operator=(const menu_test_program &) = delete;

   // The settings' defaults and the drivers.
   void start(void);
   // The menu with the double (not yet shown), kept through the drivers'
   // restarts as the driver start-up keeps it.
   void start_menu(void);
   // The dummy core, as a run without content has it.
   bool start_dummy_core(void);
   // The test core with a content file, logging to core_log.
   bool start_test_core(void);
   // One main-loop pass, its sleep and its task queue check; -1 ends the
   // run.
   int pass(void);
   // Holds exactly these key codes (KELOK numbers) from now on.
   void hold(const std::vector<unsigned> &keys);
   // Passes until check answers true or count passes ran; true when it did.
   bool pass_until(bool (*check)(void), unsigned count = 200);

   // The lines of the dump, and of the core's log without its frame lines.
   std::vector<std::string> dump_lines(void) const;
   std::vector<std::string> core_lines(void) const;

   test_scratch_dir dir;
   std::string dump;
   std::string core_log;
   bool core_running = false;
};

extern const struct menu_driver menu_test_driver;

// Key codes of user 1's default binds.
enum
{
   TEST_KEY_ESCAPE = 27,
   TEST_KEY_SLASH = 47, // the menu's search key
   TEST_KEY_Z = 122,
   TEST_KEY_DOWN = 274,
   TEST_KEY_F1 = 282
};

#endif
