// kgui's cost per drawn picture: one redraw of a full list page (title, 17
// rows with values, footer, clock) and its hand-over (to the null video
// driver, which takes nothing), beside a memcpy of the 153,600-byte
// picture and of the tests' core's plain 320x240 XRGB8888 frame (307,200
// bytes); and the allocations one drawn picture makes, counted through the
// wrapped allocator (bench/CMakeLists.txt).
// Run: scripts/wine-run.sh build build/bench/bench_kgui_draw.exe

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "bench/bench_row.h"
#include "config/configuration.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/time/perf_counter.h"
#include "menu/drivers/kgui.h"
#include "menu/drivers/kgui_draw.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "runloop.h"
#include "vantoro.h"

extern "C" {
// With the linker's wrap option, calls to malloc go to __wrap_malloc, and __real_malloc names the
// genuine allocator. The C linkage keeps these names unmangled, which the linker needs to match
// them.
void *__real_malloc(size_t size);
void *__real_calloc(size_t count, size_t size);
void *__real_realloc(void *block, size_t size);

// Counts calls, not bytes, and includes those made during startup, so only the difference between
// two readings is meaningful.
static size_t bench_allocations;

void *__wrap_malloc(size_t size)
{
   bench_allocations++;
   return __real_malloc(size);
}

void *__wrap_calloc(size_t count, size_t size)
{
   bench_allocations++;
   return __real_calloc(count, size);
}

// A realloc counts as one allocation even when the block stays where it is.
void *__wrap_realloc(void *block, size_t size)
{
   bench_allocations++;
   return __real_realloc(block, size);
}
}

static volatile uint8_t bench_sink;

static double bench_now_ns(void)
{
   // The clock ticks in microseconds, so the value moves in steps of 1000 ns and suits only long
   // spans divided by many rounds.
   return (double)perf_monotonic_usec() * 1000.0;
}

// Both bytes and rounds must be above 0, as they are used as divisors.
static double bench_memcpy_ns(size_t bytes, unsigned rounds)
{
   std::vector<uint8_t> from(bytes, 0x5A), to(bytes);
   double start = bench_now_ns();
   for (unsigned i = 0; i < rounds; i++)
   {
      // Changing one source byte and reading one copied byte through the volatile sink gives every
      // copy a visible effect, so the loop cannot be optimised away. Round 3 writes byte 3 and
      // reads byte 21.
      from[i % bytes] = (uint8_t)i;
      memcpy(to.data(), from.data(), bytes);
      bench_sink = to[(i * 7) % bytes];
   }
   return (bench_now_ns() - start) / rounds;
}

int main(void)
{
   runloop_ctl(RUNLOOP_CTL_PREINIT, NULL);
   runloop_settings_defaults();
   struct settings *settings = config_get_ptr();
   strlcpy(settings->arrays.menu_driver, "kgui", sizeof(settings->arrays.menu_driver));
   settings->bools.kgui_show_start_screen = false;
   settings->bools.config_save_on_exit = false;
   settings->bools.menu_timedate_enable = true;
   menu_state_get_ptr()->driver = &menu_driver_kgui;
   menu_driver_start(false);
   struct kgui_handle *kgui = (struct kgui_handle *)menu_state_get_ptr()->userdata;
   struct file_list *list = menu_selection_list();
   // The cast of userdata above holds because kgui was made the current driver before the start.
   // Handle, list and frame buffer are all needed below, so the run ends if one is absent.
   if (!kgui || !list || !kgui_frame_buf.data)
   {
      fprintf(stderr, "kgui did not start\n");
      return 1;
   }
   for (unsigned i = 0; i < 40; i++)
      menu_list_add_entry_by_label(list, "A row of the list", "video_driver", 0);
   // Entry 20 has 20 entries before it and at least 19 after it, more than the 17 rows of a page,
   // so the page is full.
   menu_state_get_ptr()->selection = 20;
   kgui_navigation_set(kgui, true);
   strlcpy(kgui->menu_title, "Video Settings", sizeof(kgui->menu_title));

   const unsigned rounds = 2000;
   // The redraw flag is set again on each call, so every round draws the whole page even if
   // rendering clears the flag.
   auto frame = [&]() {
      kgui->force_redraw = true;
      kgui_render(kgui, false);
      menu_driver_kgui.set_texture();
   };
   // A first picture is drawn uncounted, which keeps one-time allocations out of the figure taken
   // from the second.
   frame();
   size_t before = bench_allocations;
   frame();
   size_t allocations = bench_allocations - before;
   double start = bench_now_ns();
   for (unsigned i = 0; i < rounds; i++)
      frame();
   double frame_ns = (bench_now_ns() - start) / rounds;
   // Two bytes a pixel make the 153,600 bytes. A copy is short beside the clock's step, so it gets
   // ten times the rounds.
   double picture_ns = bench_memcpy_ns((size_t)KGUI_WIDTH * KGUI_HEIGHT * 2, rounds * 10);
   double core_ns = bench_memcpy_ns((size_t)320 * 240 * 4, rounds * 10);

   printf("kgui redraw and hand-over:     %8.1f us a picture\n", frame_ns / 1000.0);
   printf("memcpy of the picture:         %8.1f us (153,600 bytes)\n", picture_ns / 1000.0);
   printf("memcpy of the core's frame:    %8.1f us (307,200 bytes)\n", core_ns / 1000.0);
   printf("allocations per drawn picture: %zu\n", allocations);
   bench_row("kgui redraw and hand-over, 17 rows with values, null video", frame_ns / 1000.0,
             "memcpy of the 153,600-byte picture", picture_ns / 1000.0, "us", "");
   bench_row("kgui redraw and hand-over, 17 rows with values, null video", frame_ns / 1000.0,
             "memcpy of the test core's 320x240 frame", core_ns / 1000.0, "us", "");
   bench_row("kgui allocations per drawn picture", (double)allocations, NULL, 0, "allocations", "");
   return 0;
}
