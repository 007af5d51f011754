/*
 * Brings the menu core up under a given driver and takes it down again, working on the one shared
 * menu state. The driver's init fills in the userdata and returns the handle before the entries
 * are begun; the end runs in reverse, ending the entries while both still exist.
 */
#include "tests/menu/menu_test_handle.h"

#include <stdlib.h>

#include "config/configuration.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "runloop.h"
#include "vantoro.h"

bool menu_test_handle_start(const struct menu_driver *driver)
{
   if (!runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr))
      return false;
   runloop_settings_defaults();
   struct menu_state *st = menu_state_get_ptr();
   *st = {};
   st->driver = driver;
   st->handle = driver->init(&st->userdata, false);
   return menu_entries_control(ENTRIES_REQ_INIT, nullptr);
}

void menu_test_handle_end(void)
{
   menu_entries_control(ENTRIES_REQ_DEINIT, nullptr);
   struct menu_state *st = menu_state_get_ptr();
   // The handle is null when the driver's init returned none, and its listing has to go before the
   // handle that points to it.
   if (st->handle)
      free(st->handle->listing);
   free(st->handle);
   free(st->userdata);
   *st = {};
}

struct menu_handle *menu_test_handle_init(void **userdata, bool)
{
   *userdata = calloc(1, 16);
   return (struct menu_handle *)calloc(1, sizeof(struct menu_handle));
}

void menu_test_handle_free(void *)
{
}
