// Run-ahead's cost per real frame, 1 and 2 frames ahead with one instance
// and with the second, beside the core's own kelo_run, kelo_serialize and
// kelo_unserialize measured in the same run through the same front end
// (content, null drivers, no frame limiter). The ideal with one instance
// is n + 1 runs, one save and one load; with the second instance, while
// the input does not change, two runs.
//   bench_runahead.exe CORE.dll CONTENT [FRAMES]
// The test core's state grows with TEST_CORE_STATE_PADDING=bytes.

#include "bench/bench_row.h"
#include "command.h"
#include "config/configuration.h"
#include "core/core.h"
#include "driver.h"
#include "gfx/video_front.h"
#include "run/paths.h"
#include "runahead.h"
#include "runloop.h"
#include "runloop_iterate.h"
#include "vantoro.h"

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <initializer_list>

static double counter_usec(void)
{
   static LARGE_INTEGER frequency;
   if (!frequency.QuadPart)
      QueryPerformanceFrequency(&frequency);
   LARGE_INTEGER now;
   QueryPerformanceCounter(&now);
   return (double)now.QuadPart * 1e6 / (double)frequency.QuadPart;
}

static unsigned frames;
static void *state;
static size_t state_size;

static void run_frame(void)
{
   core_run();
}

static void save_state(void)
{
   core_api_table_ptr()->serialize(state, state_size);
}

static void load_state(void)
{
   core_api_table_ptr()->unserialize(state, state_size);
}

// Microseconds per call of step, after a few calls that warm up (the
// second instance starts on the first).
static double per_call(void (*step)(void))
{
   for (int i = 0; i < 5; i++)
      step();
   double start = counter_usec();
   for (unsigned i = 0; i < frames; i++)
      step();
   return (counter_usec() - start) / frames;
}

static int ahead;
static bool secondary;

static void runahead_frame(void)
{
   runahead_run(ahead, secondary);
}

int main(int argc, char *argv[])
{
   if (argc < 3)
   {
      fprintf(stderr, "usage: %s CORE.dll CONTENT [FRAMES]\n", argv[0]);
      return 2;
   }
   frames = argc > 3 ? (unsigned)strtoul(argv[3], NULL, 10) : 2000;
   if (frames == 0)
      frames = 2000;
   runloop_ctl(RUNLOOP_CTL_PREINIT, NULL);
   runloop_settings_defaults();
   runloop_ctl(RUNLOOP_CTL_INIT, NULL);
   struct settings *s = config_get_ptr();
   strcpy(s->arrays.video_driver, "null");
   strcpy(s->arrays.audio_driver, "null");
   strcpy(s->arrays.input_driver, "null");
   strcpy(s->arrays.menu_driver, "null");
   frontend_path_set(FRONTEND_PATH_CORE, argv[1]);
   frontend_path_set(FRONTEND_PATH_CONTENT_NAME, argv[2]);
   runloop_set_current_core_type(CORE_TYPE_PLAIN, false);
   enum core_type type = CORE_TYPE_PLAIN;
   if (!command_event(EVENT_CMD_CORE_INIT, &type))
   {
      fprintf(stderr, "core start failed\n");
      return 1;
   }
   drivers_init(DRIVERS_CMD_ALL);
   video_driver_set_active(true);
   state_size = core_api_table_ptr()->serialize_size();
   state = malloc(state_size ? state_size : 1);

   double run = per_call(run_frame);
   double save = per_call(save_state);
   double load = per_call(load_state);
   printf("%u frames each; the core's state is %u bytes\n", frames, (unsigned)state_size);
   printf("  %-34s %8.2f us\n", "kelo_run (through core_run)", run);
   printf("  %-34s %8.2f us\n", "kelo_serialize", save);
   printf("  %-34s %8.2f us\n", "kelo_unserialize", load);
   for (bool use_secondary : {false, true})
      for (int n : {1, 2})
      {
         ahead = n;
         secondary = use_secondary;
         double took = per_call(runahead_frame);
         double ideal = use_secondary ? 2 * run : (n + 1) * run + save + load;
         char what[64];
         snprintf(what, sizeof(what), "run-ahead %d, %s", n, use_secondary ? "second instance" : "one instance");
         printf("  %-34s %8.2f us  (ideal %8.2f us, %.2fx)\n", what, took, ideal, took / ideal);
         bench_row(what, took, "its runs, save and load alone", ideal, "us", "");
         runahead_deinit();
      }
   free(state);
   command_event(EVENT_CMD_CORE_DEINIT, NULL);
   runloop_ctl(RUNLOOP_CTL_DESTROY, NULL);
   return 0;
}
