/*
 * Holds the one defaults record, which static storage zeroes at start.
 */
#include "frontend/frontend_defaults.h"

static struct frontend_defaults frontend_defaults_instance;

struct frontend_defaults *frontend_defaults_ptr(void)
{
   return &frontend_defaults_instance;
}
