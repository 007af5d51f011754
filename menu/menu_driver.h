#ifndef MENU_MENU_DRIVER_H
#define MENU_MENU_DRIVER_H

#include <stdbool.h>

// The menu driver the front end runs, chosen by "menu_driver".
struct menu_driver
{
   void *(*init)(void **userdata, bool video_is_threaded);
   void (*free)(void *data);
   const char *ident;
};

extern const struct menu_driver menu_driver_null;

// The menu drivers, ended by NULL.
extern const struct menu_driver *const menu_drivers[];

enum menu_driver_ctl_state
{
   MENU_CTL_NONE = 0,
   MENU_CTL_DEINIT = 4,
   MENU_CTL_SET_OWN_DRIVER = 11,  // keep the menu's data over one teardown
   MENU_CTL_UNSET_OWN_DRIVER = 12,
   MENU_CTL_OWNS_DRIVER = 13,
   MENU_CTL_FIND_DRIVER = 14
};

// Requests outside the table answer false.
bool menu_driver_control(enum menu_driver_ctl_state state, void *data);
// The driver named by "menu_driver" (the first one when none is).
bool find_menu_driver(void);
// Starts the chosen driver; false when it did not start.
bool menu_driver_start(bool video_is_threaded);
// The menu is shown.
bool menu_driver_is_alive(void);
// Clears the table, the instance, the pending flags and the alive flag.
void menu_driver_reset(void);

#endif
