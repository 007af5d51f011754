#ifndef VANTORO_TESTS_MENU_MENU_SETTING_TEST_SUPPORT_H
#define VANTORO_TESTS_MENU_MENU_SETTING_TEST_SUPPORT_H

struct setting_record;

// The settings list as the menu's start builds it, where the lookups find
// it; a failed step fails the test that asked.
struct setting_record *menu_setting_test_build(void);

#endif
