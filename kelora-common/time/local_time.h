#ifndef KELORA_COMMON_TIME_LOCAL_TIME_H
#define KELORA_COMMON_TIME_LOCAL_TIME_H

#include <stddef.h>

// The user's locale's name for the morning or the afternoon half of the
// day ("AM", "PM", or a text in the locale's own script) in UTF-8, cut to
// fit size. Read from the system for each call: no C runtime locale is
// set, for this thread or any other. False (out emptied) when the system
// has none.
bool local_time_day_period(bool afternoon, char *out, size_t size);

#endif
