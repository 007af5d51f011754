#include "input/input_autoconfigure.h"

#include "input/input_binds.h"

bool input_autoconfigure_swap_override;
bool input_autoconfigure_configured[INPUT_MAX_USERS];

void input_autoconfigure_reset(void)
{
   for (unsigned port = 0; port < INPUT_MAX_USERS; port++)
      for (unsigned id = 0; id < INPUT_BIND_COUNT; id++)
      {
         input_autoconf_binds[port][id].joykey = NO_BTN;
         input_autoconf_binds[port][id].joyaxis = AXIS_NONE;
      }
   input_config_clear_device_name_indexes();
   for (bool &configured : input_autoconfigure_configured)
      configured = false;
   input_autoconfigure_swap_override = false;
}
