/*
 * Brings the settings record, core geometry, message queue and video front into a known condition
 * for the graphics tests, and shuts the front and queue down afterwards. video_test_setup has to
 * run first, because the start functions edit the record it allocates. video_test_start then
 * overrides some of those values before init_video reads them. The state is process-wide, so what
 * one test leaves behind can reach the next.
 */
#include "tests/gfx/video_test_support.h"

#include <string.h>

#include "config/configuration.h"
#include "core/core_environment.h"
#include "gfx/video_front.h"
#include "gfx/video_front_state.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/log/log.h"
#include "menu/menu_driver.h"
#include "run/driver_list.h"
#include "runloop.h"

void video_test_setup(void)
{
   config_settings_alloc();
   struct settings *s = config_get_ptr();
   strlcpy(s->arrays.video_driver, "null", sizeof(s->arrays.video_driver));
   strlcpy(s->arrays.input_driver, "null", sizeof(s->arrays.input_driver));
   s->floats.video_scale = 3.0f;
   // With a negative ratio and the automatic choice off, the config entry comes from the core's
   // base size: 320 / 240 = 1.3333.
   s->floats.video_aspect_ratio = -1.0f;
   s->bools.video_aspect_ratio_auto = false;
   s->bools.video_font_enable = true;
   s->uints.aspect_ratio_index = 22; // core provided
   *runloop_av_info_ptr() = test_av_info_default();
   runloop_msg_queue_init();
   video_driver_set_pixel_format(KELO_PIXEL_FORMAT_RGB565);
   // As start-up does: the video drivers ask the menu's tables and draw
   // its frame.
   driver_list_set_menu_flags(menu_driver_named_flags);
   video_driver_set_menu_frame(menu_draw_frame);
}

void video_test_d3d11_settings(void)
{
   struct settings *s = config_get_ptr();
   s->bools.video_window_show_decorations = true;
   s->uints.video_window_opacity = 100;
   s->floats.video_refresh_rate = 60.0f;
   s->uints.video_swap_interval = 1;
}

bool video_test_start(const char *ident, bool threaded_setting)
{
   struct settings *s = config_get_ptr();
   video_test_d3d11_settings();
   strlcpy(s->arrays.video_driver, ident, sizeof(s->arrays.video_driver));
   s->floats.video_scale = 1.0f;
   memset(core_environment_hw_render_ptr(), 0, sizeof(struct kelo_hw_render_callback));
   video_driver_set_pixel_format(KELO_PIXEL_FORMAT_XRGB8888);
   *video_driver_threaded_setting_ptr() = threaded_setting;
   bool threaded = false;
   bool started = init_video(&threaded);
   *video_driver_threaded_setting_ptr() = false;
   // Success from init_video is not enough: the driver that came up must also bear the requested
   // ident and be threaded exactly as asked.
   if (!started || threaded != threaded_setting || strcmp(video_driver_get_ident(), ident) != 0)
      return false;
   video_driver_set_active(true);
   return true;
}

bool video_test_start_d3d11(void)
{
   // video_test_start leaves the threaded setting false, so a second start is unthreaded unless
   // the test sets it again.
   return video_test_start("d3d11", *video_driver_threaded_setting_ptr());
}

void video_test_teardown(void)
{
   video_driver_deinit();
   video_driver_reset_state();
   video_driver_set_clock(NULL);
   runloop_msg_queue_deinit();
   *log_verbosity_flag() = false;
}

std::vector<uint32_t> video_test_core_picture(unsigned frame)
{
   const unsigned width = 320, height = 240;
   std::vector<uint32_t> pixels(width * height);
   // Channels wrap at 256: x = 300, y = 10 in frame 2 gives 0x002C0A02, as 300 & 0xFF is 44.
   for (unsigned y = 0; y < height; y++)
      for (unsigned x = 0; x < width; x++)
         pixels[y * width + x] = (x & 0xFF) << 16 | (y & 0xFF) << 8 | (frame & 0xFF);
   return pixels;
}
