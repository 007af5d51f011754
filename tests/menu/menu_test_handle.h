#ifndef VANTORO_TESTS_MENU_MENU_TEST_HANDLE_H
#define VANTORO_TESTS_MENU_MENU_TEST_HANDLE_H

struct menu_driver;
struct menu_handle;

// The real menu core under a driver double, set up as the menu's start
// leaves it: the run loop's state and the settings' defaults, driver in
// the menu's state with the handle and userdata its init makes, and the
// entries begun. false when the run loop or the entries did not start.
bool menu_test_handle_start(const struct menu_driver *driver);
// Ends the entries and frees the handle (its listing with it) and the
// userdata; the menu's state is cleared. The run loop is the test's.
void menu_test_handle_end(void);

// A double's init and free: init makes a zeroed handle and 16 zeroed
// bytes of userdata, which the test frees (menu_test_handle_end does).
struct menu_handle *menu_test_handle_init(void **userdata, bool video_is_threaded);
void menu_test_handle_free(void *userdata);

#endif
