#include "driver.h"

// The driver classes join the reset and the teardown as their fronts are
// built; a request no class serves yet answers false.
bool driver_ctl(void *data, enum driver_ctl_state state)
{
   (void)data;
   return state == DRIVER_CTL_RESET;
}

void driver_uninit(void)
{
}
