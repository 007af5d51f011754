#ifndef VANTORO_DRIVER_H
#define VANTORO_DRIVER_H

#include <stdbool.h>

// The glue between the driver classes: lookup, reset, start and teardown.
enum driver_ctl_state
{
   DRIVER_CTL_RESET = 0,
   DRIVER_CTL_FIND_ALL,
   DRIVER_CTL_SET_REFRESH_RATE,
   DRIVER_CTL_SET_SYSTEM_AV_INFO,
   DRIVER_CTL_FIND_FIRST,
   DRIVER_CTL_FIND_LAST,
   DRIVER_CTL_FIND_PREV,
   DRIVER_CTL_FIND_NEXT,
   DRIVER_CTL_FIND_INDEX
};

bool driver_ctl(void *data, enum driver_ctl_state state);

// Index of the first driver of the class ("video_driver", "input_driver",
// ...) whose ident equals ident ignoring case; -1 when none does or the
// class is unknown.
int driver_find_index(const char *driver_class, const char *ident);

// Tears the running drivers down in their order.
void driver_uninit(void);

#endif
