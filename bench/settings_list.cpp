// The settings list's cost, now that every group has its rows: building
// the whole list (the menu does it at each start), and one frame's
// lookups for 30 visible rows by enum and by name with their read
// handlers, beside the 16.7 ms frame at 60 Hz and beside a bare walk over
// the same array to the same rows.
// Run: scripts/wine-run.sh build build/bench/bench_settings_list.exe

#include <stdio.h>
#include <string.h>

#include <vector>

#include "bench/bench_row.h"
#include "config/configuration.h"
#include "kelora-common/time/perf_counter.h"
#include "menu/menu_entries.h"
#include "menu/menu_setting.h"
#include "runloop.h"
#include "vantoro.h"

enum
{
   BENCH_VISIBLE = 30,
   BENCH_BUILDS = 300,
   BENCH_FRAMES = 3000
};

static volatile size_t bench_sink;

static double bench_now_us(void)
{
   return (double)perf_monotonic_usec();
}

int main(void)
{
   if (!runloop_ctl(RUNLOOP_CTL_PREINIT, NULL))
      return 1;
   runloop_settings_defaults();

   size_t records = 0;
   double start = bench_now_us();
   for (unsigned i = 0; i < BENCH_BUILDS; i++)
   {
      struct setting_list_info info = {0, 32};
      struct setting_record *list = setting_list_new(&info);
      if (!list)
         return 1;
      records = info.count;
      setting_list_free(list);
   }
   double build_us = (bench_now_us() - start) / (double)BENCH_BUILDS;

   if (!menu_entries_control(ENTRIES_REQ_INIT, NULL) || !menu_entries_control(ENTRIES_REQ_INIT_SETTINGS, NULL))
      return 1;
   struct setting_record *list = NULL;
   menu_entries_control(ENTRIES_REQ_GET_SETTINGS, &list);

   // The last 30 value rows that have an enum and a name of their own:
   // the lookups walk furthest for them.
   std::vector<const struct setting_record *> rows;
   size_t count = 0;
   while (list && list[count].type != SETTING_NONE)
      count++;
   for (size_t i = count; i-- > 0 && rows.size() < BENCH_VISIBLE;)
   {
      const struct setting_record *r = &list[i];
      if (r->type > SETTING_ACTION && r->type < SETTING_GROUP && r->enum_idx && r->name && r->short_description &&
          r->short_description[0] && setting_lookup_by_enum(r->enum_idx) == r && setting_lookup_by_name(r->name) == r)
         rows.push_back(r);
   }
   if (rows.size() < BENCH_VISIBLE)
   {
      fprintf(stderr, "only %zu rows to look up\n", rows.size());
      return 1;
   }

   size_t found = 0;
   start = bench_now_us();
   for (unsigned frame = 0; frame < BENCH_FRAMES; frame++)
      for (const struct setting_record *r : rows)
      {
         found += setting_lookup_by_enum(r->enum_idx) != NULL;
         found += setting_lookup_by_name(r->name) != NULL;
      }
   double lookup_us = (bench_now_us() - start) / (double)BENCH_FRAMES;

   // The same 60 finds as a plain walk: the least any lookup must do.
   start = bench_now_us();
   for (unsigned frame = 0; frame < BENCH_FRAMES; frame++)
      for (const struct setting_record *r : rows)
      {
         for (const struct setting_record *s = list; s->type != SETTING_NONE; s++)
            if (s->enum_idx == r->enum_idx)
            {
               found++;
               break;
            }
         for (const struct setting_record *s = list; s->type != SETTING_NONE; s++)
            if (s->name && strcmp(s->name, r->name) == 0)
            {
               found++;
               break;
            }
      }
   double walk_us = (bench_now_us() - start) / (double)BENCH_FRAMES;
   bench_sink = found;

   const double frame_us = 1e6 / 60.0;
   printf("building the settings list (%zu records): %10.2f us\n", records, build_us);
   printf("lookups of %d rows by enum and name:     %10.2f us a frame (%.3f%% of the %.1f ms frame)\n", BENCH_VISIBLE,
          lookup_us, 100.0 * lookup_us / frame_us, frame_us / 1000.0);
   printf("a bare walk to the same rows:             %10.2f us a frame\n", walk_us);
   bench_row("building the whole settings list", build_us, "16.7 ms frame at 60 Hz", frame_us, "us", "");
   bench_row("lookups of 30 visible setting rows by enum and name", lookup_us, "16.7 ms frame at 60 Hz", frame_us,
             "us a frame", "");
   bench_row("lookups of 30 visible setting rows by enum and name", lookup_us, "a bare walk to the same rows", walk_us,
             "us a frame", "");

   menu_entries_control(ENTRIES_REQ_DEINIT, NULL);
   runloop_ctl(RUNLOOP_CTL_DESTROY, NULL);
   return 0;
}
