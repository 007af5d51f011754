// What the menu spends each frame on the visible rows of a settings list:
// the value and sublabel of 20 setting rows, through the rows' bound
// callbacks, as a share of the 16.7 ms frame at 60 Hz; beside it, copying
// the same rows' label texts as the least any fill must do.
// Run: scripts/wine-run.sh build build/bench/bench_menu_value_fill.exe

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "bench/bench_row.h"
#include "config/configuration.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/lists/file_list.h"
#include "kelora-common/time/perf_counter.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "menu/menu_setting.h"
#include "runloop.h"
#include "vantoro.h"

enum
{
   BENCH_ROWS = 20,
   BENCH_FRAMES = 20000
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
   if (!menu_entries_control(ENTRIES_REQ_INIT, NULL) || !menu_entries_control(ENTRIES_REQ_INIT_SETTINGS, NULL))
      return 1;
   menu_list_add_entry(menu_stack_list(), "", "deferred_video_settings_list", 0, 0, 0, 0);

   // The first 20 settings a list can show, bound as a settings list binds them.
   struct setting_record *settings = NULL;
   menu_entries_control(ENTRIES_REQ_GET_SETTINGS, &settings);
   struct file_list *list = menu_selection_list();
   for (struct setting_record *s = settings; s && s->type != SETTING_NONE && list->size < BENCH_ROWS; s++)
      if (s->type > SETTING_ACTION && s->type < SETTING_GROUP && s->short_description)
         menu_list_add_entry(list, "", s->name, s->enum_idx, 0, 0, 0);
   if (list->size < BENCH_ROWS)
   {
      fprintf(stderr, "only %u setting rows\n", list->size);
      return 1;
   }

   size_t shown = 0;
   double start = bench_now_us();
   for (unsigned frame = 0; frame < BENCH_FRAMES; frame++)
      for (size_t i = 0; i < BENCH_ROWS; i++)
      {
         struct menu_entry_view view = {};
         menu_entry_fill(&view, i, list, true);
         shown += view.value ? strlen(view.value) : 0;
         shown += view.sublabel ? strlen(view.sublabel) : 0;
         menu_entry_release(&view);
      }
   double fill_us = (bench_now_us() - start) / (double)BENCH_FRAMES;

   char copy[256];
   start = bench_now_us();
   for (unsigned frame = 0; frame < BENCH_FRAMES; frame++)
      for (size_t i = 0; i < BENCH_ROWS; i++)
         shown += strlcpy(copy, list->entries[i].label, sizeof(copy));
   double copy_us = (bench_now_us() - start) / (double)BENCH_FRAMES;
   bench_sink = shown;

   const double frame_us = 1e6 / 60.0;
   printf("value and sublabel fill, %d setting rows: %8.2f us a frame (%.3f%% of the %.1f ms frame)\n", BENCH_ROWS,
          fill_us, 100.0 * fill_us / frame_us, frame_us / 1000.0);
   printf("copying their labels:                      %8.2f us a frame\n", copy_us);
   bench_row("menu value and sublabel fill, 20 setting rows", fill_us, "16.7 ms frame at 60 Hz", frame_us, "us a frame",
             "");
   bench_row("menu value and sublabel fill, 20 setting rows", fill_us, "copying the rows' labels", copy_us,
             "us a frame", "ratio<=150");

   menu_entries_control(ENTRIES_REQ_DEINIT, NULL);
   runloop_ctl(RUNLOOP_CTL_DESTROY, NULL);
   return 0;
}
