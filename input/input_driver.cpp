#include "input/input_driver.h"

#include "config/configuration.h"
#include "driver.h"
#include "kelora-common/log/log.h"

const struct input_driver *const input_drivers[] = {
   &input_winraw,
   &input_null,
   NULL,
};

static const struct input_driver *input_driver_current;

const struct input_driver **input_driver_current_ptr(void)
{
   return &input_driver_current;
}

bool find_input_driver(void)
{
   const char *name = config_get_ptr()->arrays.input_driver;
   int i = driver_find_index("input_driver", name);
   if (i >= 0)
   {
      input_driver_current = input_drivers[i];
      return true;
   }
   log_error("Couldn't find any input driver named \"%s\"\n", name);
   log_info("Available input drivers are:\n");
   for (int d = 0; input_drivers[d]; d++)
      log_info("\t%s\n", input_drivers[d]->ident);
   log_warn("Going to default to first input driver...\n");
   input_driver_current = input_drivers[0];
   return true;
}
