/*
 * Supplies a location back end that does nothing: starting it succeeds, and a position reads as
 * zeros. The list it stands in ends with NULL, so a walk over it needs no count.
 */
#include "input/location_driver.h"

#include <stddef.h>

// No instance: the location service never starts with the null driver.
static void *null_location_init(void)
{
   return NULL;
}

static void null_location_free(void *)
{
}

static bool null_location_start(void *)
{
   return true;
}

static void null_location_stop(void *)
{
}

// Reports success with all four outputs written as 0.0, so the caller must pass four valid
// pointers.
static bool null_location_get_position(void *, double *latitude, double *longitude, double *horizontal_accuracy,
                                       double *vertical_accuracy)
{
   *latitude = 0.0;
   *longitude = 0.0;
   *horizontal_accuracy = 0.0;
   *vertical_accuracy = 0.0;
   return true;
}

static void null_location_set_interval(void *, unsigned, unsigned)
{
}

const struct location_driver location_null = {
   .init = null_location_init,
   .free = null_location_free,
   .start = null_location_start,
   .stop = null_location_stop,
   .get_position = null_location_get_position,
   .set_interval = null_location_set_interval,
   .ident = "null",
};

const struct location_driver *const location_drivers[] = {
   &location_null,
   NULL,
};
