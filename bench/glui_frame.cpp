// glui's cost per frame. On Direct3D 11 (the core's size times four, vsync off):
// the test core's 320x240 frame shown alone, then with the glui menu over
// it (render step and frame slot, 40 settings rows with values and
// sublabels), so the menu's share of a 16.7 ms frame shows. Then the CPU
// time of one render step and frame slot on the null drawing backend at
// 10, 1,000 and 100,000 rows with the last row selected, which makes the
// frame's row walk sum every height before the visible rows. Needs a
// display: run with DISPLAY set under Wine.
// Run: scripts/bench.sh glui_frame

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "bench/bench_row.h"
#include "config/configuration.h"
#include "core/core_environment.h"
#include "gfx/video_driver.h"
#include "gfx/video_front.h"
#include "gfx/video_front_state.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/time/perf_counter.h"
#include "menu/drivers/glui.h"
#include "menu/menu_display.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "runloop.h"
#include "tests/gfx/video_test_support.h"
#include "vantoro.h"

static const unsigned core_w = 320, core_h = 240;

static double bench_now_ms(void)
{
   return (double)perf_monotonic_usec() / 1000.0;
}

static void fill_rows(unsigned rows)
{
   struct file_list *list = menu_selection_list();
   menu_entries_control(ENTRIES_REQ_CLEAR_LIST, list);
   for (unsigned i = 0; i < rows; i++)
      menu_list_add_entry_by_label(list, "A row of the list", "video_driver", 0);
   menu_state_get_ptr()->selection = rows - 1;
}

// Milliseconds a frame of the core's picture, with the menu's render
// step first when menu is set.
static double d3d11_frame_ms(struct glui_handle *glui, bool menu, unsigned frames)
{
   std::vector<uint32_t> pixels(core_w * core_h);
   video_driver_set_texture_enable(menu, false);
   double start = bench_now_ms();
   for (unsigned i = 0; i < frames; i++)
   {
      for (size_t p = 0; p < pixels.size(); p++)
         pixels[p] = (uint32_t)(p + i);
      if (menu)
         glui_render(glui, false);
      video_driver_frame(pixels.data(), core_w, core_h, core_w * 4);
   }
   return (bench_now_ms() - start) / frames;
}

// Milliseconds of CPU for one render step and frame slot on the null
// backend.
static double null_frame_ms(struct glui_handle *glui, unsigned rows, unsigned frames)
{
   fill_rows(rows);
   glui->need_compute = true;
   glui_render(glui, false);
   glui->scroll_y = glui_get_scroll(glui);
   unsigned width = 0, height = 0;
   video_driver_get_size(&width, &height);
   struct video_frame_info info = {};
   info.width = width;
   info.height = height;
   info.menu_header_opacity = info.menu_footer_opacity = 1.0f;
   double start = bench_now_ms();
   for (unsigned i = 0; i < frames; i++)
   {
      glui_render(glui, false);
      menu_display_set_framebuffer_dirty_flag();
      glui_frame(glui, &info);
   }
   return (bench_now_ms() - start) / frames;
}

int main(void)
{
   runloop_ctl(RUNLOOP_CTL_PREINIT, NULL);
   runloop_settings_defaults();
   video_test_setup();
   struct settings *settings = config_get_ptr();
   settings->bools.config_save_on_exit = false;
   settings->bools.video_vsync = false;
   strlcpy(settings->arrays.menu_driver, "glui", sizeof(settings->arrays.menu_driver));
   // The tests' start, at four times the core's size.
   video_test_d3d11_settings();
   strlcpy(settings->arrays.video_driver, "d3d11", sizeof(settings->arrays.video_driver));
   settings->floats.video_scale = 4.0f;
   memset(core_environment_hw_render_ptr(), 0, sizeof(struct kelo_hw_render_callback));
   video_driver_set_pixel_format(KELO_PIXEL_FORMAT_XRGB8888);
   bool threaded = false;
   if (!init_video(&threaded) || strcmp(video_driver_get_ident(), "d3d11") != 0)
   {
      fprintf(stderr, "d3d11 did not start\n");
      return 1;
   }
   video_driver_set_active(true);
   unsigned window_w = 0, window_h = 0;
   video_driver_get_size(&window_w, &window_h);
   printf("window: %ux%u\n", window_w, window_h);
   menu_state_get_ptr()->driver = &menu_driver_glui;
   menu_driver_start(false);
   struct glui_handle *glui = (struct glui_handle *)menu_state_get_ptr()->userdata;
   if (!glui || !menu_selection_list())
   {
      fprintf(stderr, "glui did not start\n");
      return 1;
   }
   menu_set_visible(true);
   fill_rows(40);
   menu_state_get_ptr()->selection = 20;
   glui->need_compute = true;

   // Rounds of each in turn, the fastest round of each kept: the machine's
   // other load only ever adds.
   d3d11_frame_ms(glui, true, 30);
   double core_ms = 1e9, menu_ms = 1e9;
   for (unsigned round = 0; round < 8; round++)
   {
      core_ms = std::min(core_ms, d3d11_frame_ms(glui, false, 60));
      menu_ms = std::min(menu_ms, d3d11_frame_ms(glui, true, 60));
   }
   printf("d3d11, the core's frame alone:   %8.3f ms a frame\n", core_ms);
   printf("d3d11, with the glui menu:       %8.3f ms a frame\n", menu_ms);
   printf("the menu's share of 16.7 ms:     %8.1f %%\n", (menu_ms - core_ms) / 16.7 * 100.0);
   bench_row("glui frame over the core on d3d11, 40 rows, 1280x960 window", menu_ms, "the core's frame alone", core_ms,
             "ms", "");
   bench_row("glui's share of a 16.7 ms frame on d3d11", (menu_ms - core_ms) / 16.7 * 100.0, NULL, 0, "%", "");

   // Text then goes nowhere: outside its frame the video driver would
   // print it.
   menu_display_set_driver(&menu_display_ctx_null);
   static struct video_poke_interface quiet = {};
   quiet.set_osd_msg = [](void *, struct video_frame_info *, const char *, const struct font_params *, void *) {};
   video_front_state_ptr()->poke = &quiet;
   const unsigned sizes[] = {10, 1000, 100000};
   double small_ms = 0.0;
   for (unsigned rows : sizes)
   {
      double ms = null_frame_ms(glui, rows, rows > 1000 ? 100 : 1000);
      if (rows == 10)
         small_ms = ms;
      printf("null backend, %6u rows:         %8.4f ms CPU a frame\n", rows, ms);
      char work[128];
      snprintf(work, sizeof(work), "glui render and frame on the null backend, %u rows, last selected", rows);
      bench_row(work, ms, "the same at 10 rows", small_ms, "ms", "");
   }
   return 0;
}
