#include "frontend/frontend_driver.h"

const struct frontend_driver frontend_ctx_null = {
   NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "null",
};

const struct frontend_driver *const frontend_ctx_drivers[] = {
   &frontend_ctx_win32,
   &frontend_ctx_null,
   NULL,
};

const struct frontend_driver *frontend_get_ptr(void)
{
   return frontend_ctx_drivers[0];
}
