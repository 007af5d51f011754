#ifndef VANTORO_TESTS_MENU_MENU_TEST_EVENTS_H
#define VANTORO_TESTS_MENU_MENU_TEST_EVENTS_H

#include <vector>

// The menu tests link with command_event wrapped (see tests/CMakeLists.txt):
// while a recorder lives, the commands the menu sends are recorded in
// order and not run; otherwise they run as ever.
struct menu_test_events
{
   menu_test_events();
   ~menu_test_events();
   menu_test_events(const menu_test_events &) = delete;
   menu_test_events &operator=(const menu_test_events &) = delete;

   // The command codes sent so far; clear forgets them.
   std::vector<unsigned> codes(void) const;
   void clear(void);
};

#endif
