/*
 * Binds an entry's up action to a handler that moves the selection back, by a step that grows with
 * the scroll acceleration.
 */
#include "menu/cbs/menu_cbs_up.h"

#include "menu/cbs/menu_cbs_bind.h"
#include "menu/menu_entries.h"

enum
{
   NAV_ACCEL_BASE = 2,
   NAV_ACCEL_PER_STEP = 4
};

int menu_cbs_navigate(enum menu_driver_request request)
{
   unsigned accel = 0;
   if (!menu_driver_control(MENU_REQ_GET_SCROLL_ACCEL, &accel))
      return -1;
   // Raising small values to 2 keeps the unsigned subtraction below from wrapping; 5 still gives
   // step 1, 6 gives 2.
   if (accel < NAV_ACCEL_BASE + 1)
      accel = NAV_ACCEL_BASE;
   unsigned step = 1 + (accel - NAV_ACCEL_BASE) / NAV_ACCEL_PER_STEP;
   if (menu_selection_count())
      menu_driver_control(request, &step);
   return 0;
}

static int action_bind_up_generic(unsigned, const char *, struct menu_entry_callbacks *)
{
   return menu_cbs_navigate(MENU_REQ_NAV_DECREMENT);
}

int menu_bind_up(struct menu_entry_callbacks *cbs)
{
   MENU_CBS_BIND(cbs, up, action_bind_up_generic, "action_bind_up_generic");
   return 0;
}
