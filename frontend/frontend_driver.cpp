/*
 * Lists the platform drivers and sends queries to the first entry; the list order therefore
 * decides which driver is in use.
 */
#include "frontend/frontend_driver.h"

#include "kelora-common/compat/compat_strl.h"

const struct frontend_driver frontend_ctx_null = {.ident = "null"};

const struct frontend_driver *const frontend_ctx_drivers[] = {
   &frontend_ctx_win32,
   &frontend_ctx_null,
   NULL,
};

const struct frontend_driver *frontend_get_ptr(void)
{
   return frontend_ctx_drivers[0];
}

bool frontend_driver_get_core_extension(char *out, size_t size)
{
   strlcpy(out, "dll", size);
   return true;
}

unsigned frontend_driver_os_version(void)
{
   const struct frontend_driver *driver = frontend_get_ptr();
   if (!driver || !driver->get_os)
      return 0;
   int major = 0;
   int minor = 0;
   // A NULL name asks for the numbers alone; 6.1 gives 6 * 100 + 1 = 601.
   driver->get_os(NULL, 0, &major, &minor);
   return (unsigned)(major * 100 + minor);
}
