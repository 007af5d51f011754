#ifndef VANTORO_TESTS_MENU_MENU_SETTING_TEST_SUPPORT_H
#define VANTORO_TESTS_MENU_MENU_SETTING_TEST_SUPPORT_H

#include <string>
#include <vector>

struct setting_record;

// The settings list as the menu's start builds it, where the lookups find
// it; a failed step fails the test that asked.
struct setting_record *menu_setting_test_build(void);

// One line for a record, in the words of the group fixtures' headers:
// its type and name, then its default, range, flags, command and the
// handlers it has besides its type's own.
std::string menu_setting_test_dump_record(const struct setting_record *r);

// The lines of a fixture file, without blank and comment ("#") lines.
std::vector<std::string> menu_setting_test_fixture_lines(const std::string &name);

#endif
