// The default menu's cost per frame. First the CPU time of one xmb frame
// drawn to a backend that only counts its draws (the null video driver
// behind it), for lists of 10, 1,000 and 100,000 rows: what the frame does
// must not grow with the list. Then whole frames on Direct3D 11 in a
// 640x480 window (vsync off): the tests' 320x240 core alone, then the same
// with the main menu over it and with a settings list whose sublabels
// show, and the menu's share of a 16.7 ms frame. Needs a display and the
// built assets: bench/xmb_frame.sh gives both.
#include "bench/bench_row.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "config/configuration.h"
#include "core/core_environment.h"
#include "gfx/video_driver.h"
#include "gfx/video_front.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/time/perf_counter.h"
#include "menu/drivers/xmb.h"
#include "menu/menu_display.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "runloop.h"
#include "tests/gfx/video_test_support.h"
#include "vantoro.h"

static unsigned bench_draws;

static void bench_count(struct menu_display_draw_call *, struct video_frame_info *)
{
   bench_draws++;
}

static const float bench_identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
static const float bench_quad[8] = {0, 0, 1, 0, 0, 1, 1, 1};

static const float *bench_mvp(struct video_frame_info *)
{
   return bench_identity;
}

static const float *bench_vertices(void)
{
   return bench_quad;
}

static const struct menu_display_driver bench_backend = {
   .draw = bench_count,
   .draw_pipeline = bench_count,
   .get_default_mvp = bench_mvp,
   .get_default_vertices = bench_vertices,
   .get_default_tex_coords = bench_vertices,
   .ident = "counter",
};

// Settings rows whose sublabels and values the frame draws.
static const char *const bench_settings[] = {
   "video_driver",      "audio_driver",        "input_driver",         "menu_driver",
   "video_vsync",       "video_fullscreen",    "video_scale",          "audio_volume",
   "audio_mute_enable", "menu_show_sublabels", "menu_timedate_enable", "menu_battery_level_enable",
   "fastforward_ratio", "rewind_enable",       "savestate_auto_save",  "video_smooth",
};

// The rows in their places around the middle one, as after the tweens.
static void bench_fill(struct xmb_handle *xmb, struct file_list *list, size_t rows)
{
   menu_entries_control(ENTRIES_REQ_CLEAR_LIST, list);
   for (size_t i = 0; i < rows; i++)
      menu_list_add_entry_by_label(list, "row", bench_settings[i % 16], 0);
   menu_state_get_ptr()->selection = rows / 2;
   xmb_update_selection(xmb, false);
}

// Microseconds of CPU time per frame on the counting backend.
static double bench_cpu_frame_us(struct xmb_handle *xmb, size_t rows)
{
   bench_fill(xmb, menu_selection_list(), rows);
   struct video_frame_info info;
   video_driver_build_frame_info(&info);
   info.width = 1920;
   info.height = 1080;
   const unsigned rounds = 2000;
   for (unsigned i = 0; i < 20; i++)
      menu_driver_xmb.frame(xmb, &info);
   bench_draws = 0;
   uint64_t start = perf_monotonic_usec();
   for (unsigned i = 0; i < rounds; i++)
      menu_driver_xmb.frame(xmb, &info);
   double us = (double)(perf_monotonic_usec() - start) / rounds;
   printf("xmb frame, %6zu rows: %8.2f us, %u draws a frame\n", rows, us, bench_draws / rounds);
   return us;
}

static void bench_cpu(const char *assets)
{
   runloop_ctl(RUNLOOP_CTL_PREINIT, NULL);
   runloop_settings_defaults();
   struct settings *settings = config_get_ptr();
   strlcpy(settings->arrays.menu_driver, "xmb", sizeof(settings->arrays.menu_driver));
   strlcpy(settings->paths.assets_directory, assets, sizeof(settings->paths.assets_directory));
   settings->bools.config_save_on_exit = false;
   settings->bools.menu_timedate_enable = true;
   video_driver_set_size(1920, 1080);
   menu_state_get_ptr()->driver = &menu_driver_xmb;
   menu_driver_start(false);
   struct xmb_handle *xmb = (struct xmb_handle *)menu_state_get_ptr()->userdata;
   if (!xmb)
   {
      fprintf(stderr, "xmb did not start\n");
      exit(1);
   }
   menu_display_set_driver(&bench_backend);
   // Icons drawn as the theme's would be, without a video driver to hold them.
   for (unsigned i = 0; i < XMB_TEXTURE_LAST; i++)
      xmb->icons[i] = 1000 + i;
   xmb->assets_missing = false;
   xmb->menu_alpha = 1.0f;
   double ten = bench_cpu_frame_us(xmb, 10);
   double thousand = bench_cpu_frame_us(xmb, 1000);
   double hundred_thousand = bench_cpu_frame_us(xmb, 100000);
   bench_row("xmb frame CPU time, 10 rows, counting backend", ten, NULL, 0, "us", "");
   bench_row("xmb frame CPU time, 1,000 rows, counting backend", thousand, "the same frame with 10 rows", ten, "us",
             "ratio<=2");
   bench_row("xmb frame CPU time, 100,000 rows, counting backend", hundred_thousand, "the same frame with 10 rows", ten,
             "us", "ratio<=2");
   menu_driver_control(MENU_REQ_DEINIT, NULL);
}

static void bench_core_picture(std::vector<uint32_t> &pixels, unsigned frame)
{
   for (unsigned y = 0; y < 240; y++)
      for (unsigned x = 0; x < 320; x++)
         pixels[y * 320 + x] = (x & 0xFF) << 16 | (y & 0xFF) << 8 | (frame & 0xFF);
}

// Milliseconds per whole frame of the core's picture (and the menu when
// it shows), the device's work waited for at the end.
static double bench_d3d11_frame_ms(void)
{
   const unsigned frames = 300;
   std::vector<uint32_t> pixels(320 * 240);
   std::vector<uint8_t> read(640 * 480 * 3);
   uint64_t start = 0;
   for (unsigned i = 0; i < frames + 10; i++)
   {
      if (i == 10)
         start = perf_monotonic_usec();
      bench_core_picture(pixels, i);
      video_driver_frame(pixels.data(), 320, 240, 320 * 4);
   }
   video_driver_read_viewport(read.data(), false);
   return (double)(perf_monotonic_usec() - start) / frames / 1000.0;
}

static bool bench_d3d11(const char *assets)
{
   video_test_setup();
   runloop_settings_defaults();
   struct settings *s = config_get_ptr();
   video_test_d3d11_settings();
   strlcpy(s->arrays.video_driver, "d3d11", sizeof(s->arrays.video_driver));
   strlcpy(s->arrays.input_driver, "null", sizeof(s->arrays.input_driver));
   strlcpy(s->arrays.menu_driver, "xmb", sizeof(s->arrays.menu_driver));
   strlcpy(s->paths.assets_directory, assets, sizeof(s->paths.assets_directory));
   s->bools.config_save_on_exit = false;
   s->bools.video_vsync = false;
   s->bools.menu_show_sublabels = true;
   s->uints.menu_shader_pipeline = 0;
   s->floats.video_scale = 2.0f;
   s->uints.aspect_ratio_index = 22;
   memset(core_environment_hw_render_ptr(), 0, sizeof(struct kelo_hw_render_callback));
   video_driver_set_pixel_format(KELO_PIXEL_FORMAT_XRGB8888);
   bool threaded = false;
   if (!init_video(&threaded) || strcmp(video_driver_get_ident(), "d3d11") != 0)
   {
      fprintf(stderr, "the d3d11 driver did not start\n");
      return false;
   }
   video_driver_set_active(true);
   menu_state_get_ptr()->driver = &menu_driver_xmb;
   if (!menu_driver_start(false) || !menu_state_get_ptr()->userdata)
   {
      fprintf(stderr, "xmb did not start on d3d11\n");
      return false;
   }
   struct xmb_handle *xmb = (struct xmb_handle *)menu_state_get_ptr()->userdata;

   double core = bench_d3d11_frame_ms();
   menu_driver_control(MENU_REQ_SHOW, NULL);
   video_driver_set_texture_enable(true, true);
   // The fade-in done, as after a third of a second.
   xmb->menu_alpha = 1.0f;
   double main_menu = bench_d3d11_frame_ms();
   bench_fill(xmb, menu_selection_list(), 16);
   double settings_list = bench_d3d11_frame_ms();
   if (xmb->assets_missing)
      fprintf(stderr, "warning: the icons did not load from %s\n", assets);

   printf("d3d11 640x480, the core alone:            %7.3f ms a frame\n", core);
   printf("d3d11 640x480, with the main menu:        %7.3f ms a frame\n", main_menu);
   printf("d3d11 640x480, with a settings list:      %7.3f ms a frame\n", settings_list);
   printf("the menu's share of 16.7 ms:   main menu %5.1f %%, settings list %5.1f %%\n",
          (main_menu - core) / 16.7 * 100.0, (settings_list - core) / 16.7 * 100.0);
   bench_row("d3d11 640x480 frame with the xmb main menu over the core", main_menu, "the core alone", core, "ms", "");
   bench_row("d3d11 640x480 frame with an xmb settings list and sublabels", settings_list, "the core alone", core, "ms",
             "");
   bench_row("xmb main menu's share of a 16.7 ms frame", (main_menu - core) / 16.7 * 100.0, NULL, 0, "%", "");
   bench_row("xmb settings list's share of a 16.7 ms frame", (settings_list - core) / 16.7 * 100.0, NULL, 0, "%", "");
   menu_driver_control(MENU_REQ_DEINIT, NULL);
   video_test_teardown();
   return true;
}

int main(int argc, char **argv)
{
   if (argc < 2)
   {
      fprintf(stderr, "usage: bench_xmb_frame.exe ASSETS_DIRECTORY\n");
      return 2;
   }
   bench_cpu(argv[1]);
   return bench_d3d11(argv[1]) ? 0 : 1;
}
