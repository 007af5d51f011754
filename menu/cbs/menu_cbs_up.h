#ifndef MENU_CBS_MENU_CBS_UP_H
#define MENU_CBS_MENU_CBS_UP_H

#include "menu/menu_driver.h"

// Moves the selection by the step the held direction has grown to (1, then
// one more for every 4 steps of acceleration past 2) with request
// (MENU_REQ_NAV_DECREMENT or MENU_REQ_NAV_INCREMENT); nothing on an empty
// list. -1 when the menu has no acceleration to tell, else 0.
int menu_cbs_navigate(enum menu_driver_request request);

#endif
