#ifndef VANTORO_TESTS_MENU_MENU_TEST_DRIVES_H
#define VANTORO_TESTS_MENU_MENU_TEST_DRIVES_H

// Doubles of the platform's drive list as the load-content lists take it:
// the first adds the drives "C:\" and "Z:\" to the file list at list as
// folder rows, the second fails and adds none.
int menu_test_drives_listed(void *list, bool load_content);
int menu_test_drives_failing(void *list, bool load_content);

#endif
