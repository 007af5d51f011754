// Main-loop passes per second with the dummy core and no frame limit,
// against the dummy core's own kelo_run called bare (the floor of a pass).
#include <stdio.h>

#include "bench/bench_row.h"
#include "command.h"
#include "config/configuration.h"
#include "core/core.h"
#include "kelora-common/time/perf_counter.h"
#include "runloop.h"
#include "runloop_iterate.h"
#include "vantoro.h"

// Starts the dummy core and times 200,000 main-loop passes, then as many direct calls of the
// core's run function. The gap between the two figures is what the loop itself adds to a pass.
int main(void)
{
   const unsigned passes = 200000;
   runloop_ctl(RUNLOOP_CTL_PREINIT, NULL);
   runloop_ctl(RUNLOOP_CTL_INIT, NULL);
   runloop_settings_defaults();
   // Set after the defaults, which would otherwise overwrite it.
   config_get_ptr()->floats.fastforward_ratio = 0.0f;
   enum core_type type = CORE_TYPE_DUMMY;
   runloop_set_current_core_type(type, false);
   if (!command_event(EVENT_CMD_CORE_INIT, &type))
   {
      fprintf(stderr, "the dummy core did not start\n");
      return 1;
   }

   unsigned sleep_ms = 0;
   uint64_t start = perf_monotonic_usec();
   // The return value and sleep_ms are ignored, so the bench adds no waiting of its own.
   for (unsigned i = 0; i < passes; i++)
      runloop_iterate(&sleep_ms);
   double loop_s = (double)(perf_monotonic_usec() - start) / 1e6;

   start = perf_monotonic_usec();
   // The table is looked up on every call, so that small cost is part of the bare figure.
   for (unsigned i = 0; i < passes; i++)
      core_api_table_ptr()->run();
   double bare_s = (double)(perf_monotonic_usec() - start) / 1e6;

   // 200,000 passes in 0.5 s print as 400000 passes/s and 2.50 us each.
   printf("main loop:  %u passes in %.3f s: %.0f passes/s (%.2f us each)\n", passes, loop_s, passes / loop_s,
          loop_s * 1e6 / passes);
   printf("bare run:   %u kelo_run in %.3f s: %.0f calls/s (%.2f us each)\n", passes, bare_s, passes / bare_s,
          bare_s * 1e6 / passes);
   bench_row("main-loop pass, dummy core", loop_s * 1e6 / passes, "its kelo_run alone", bare_s * 1e6 / passes, "us",
             "");
   command_event(EVENT_CMD_CORE_DEINIT, NULL);
   runloop_ctl(RUNLOOP_CTL_DESTROY, NULL);
   return 0;
}
