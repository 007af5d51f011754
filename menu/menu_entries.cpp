#include "menu/menu_entries.h"

static struct
{
   bool need_refresh;
   bool nonblocking_refresh;
} menu_entries_state;

bool menu_entries_control(enum menu_entries_request request, void *data)
{
   switch (request)
   {
      case ENTRIES_REQ_SET_REFRESH:
      case ENTRIES_REQ_UNSET_REFRESH:
      {
         if (!data)
            return false;
         bool on = request == ENTRIES_REQ_SET_REFRESH;
         if (*(const bool *)data)
            menu_entries_state.nonblocking_refresh = on;
         else
            menu_entries_state.need_refresh = on;
         return true;
      }
      case ENTRIES_REQ_NEEDS_REFRESH:
         return !menu_entries_state.nonblocking_refresh && menu_entries_state.need_refresh;
   }
   return true;
}

// No list stack is made yet: no list is ever pushed, so there is no
// selection list and the menu never leaves its root level.
size_t menu_selection_count(void)
{
   return 0;
}

void menu_stack_pop_to(const char *, unsigned)
{
   menu_entries_state.need_refresh = true;
}
