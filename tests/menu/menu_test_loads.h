#ifndef VANTORO_TESTS_MENU_MENU_TEST_LOADS_H
#define VANTORO_TESTS_MENU_MENU_TEST_LOADS_H

#include <string>
#include <vector>

// The menu tests link with the content loader's start operations and the
// scan task's push wrapped (see tests/CMakeLists.txt): while a recorder
// lives, each call the menu makes is recorded as "operation content core
// [label]" (the content path set at the time for the operations that take
// none), or "dbscan path file|folder", and answered with answer, nothing
// loaded or scanned; otherwise they run as ever.
struct menu_test_loads
{
   menu_test_loads();
   ~menu_test_loads();
   menu_test_loads(const menu_test_loads &) = delete;
   menu_test_loads &operator=(const menu_test_loads &) = delete;

   std::vector<std::string> calls(void) const;
   void clear(void);
   bool answer = true;
};

#endif
