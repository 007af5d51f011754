// The monotonic clock the task queue's time budget reads, on the native
// fuzz build's side.
#include "kelora-common/time/perf_counter.h"

#include <time.h>

uint64_t perf_monotonic_usec(void)
{
   struct timespec now;
   if (clock_gettime(CLOCK_MONOTONIC, &now) != 0)
      return 0;
   return (uint64_t)now.tv_sec * 1000000u + (uint64_t)now.tv_nsec / 1000u;
}
