// The software-drawn menu's picture work: the "Auto" upscale of the 320 x
// 240 picture to 1600 x 960 (a 1280 x 720 viewport) as set_texture does
// it, and the thumbnail downscalers on a 1920 x 1080 picture, in
// milliseconds per call. bench/kgui_pictures.sh runs it beside pixman and
// ImageMagick.
//
// bench_kgui_pictures.exe
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "config/configuration.h"
#include "gfx/video_driver.h"
#include "gfx/video_front_state.h"
#include "kelora-common/formats/image.h"
#include "menu/drivers/kgui.h"
#include "menu/menu_display.h"
#include "menu/menu_driver.h"
#include "vantoro.h"

// Times kgui's upscale and its thumbnail scalers by calling them directly, with no window. A stub
// video driver placed in the shared video state reports a 1280 x 720 viewport and receives the
// finished picture, of which only the pixel count is kept. That driver is installed before the
// menu starts, and the frame buffer is filled with random pixels after it. Each job then goes
// through the same best-of-rounds timer.
static double now_seconds()
{
   return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Best time of several rounds, each long enough to be measured.
template <typename F> static double best_ms_per_call(F call)
{
   double best = 1e9;
   for (int round = 0; round < 5; round++)
   {
      int calls = 0;
      double t0 = now_seconds(), t1 = t0;
      // Each of the five rounds repeats the call until 0.3 s have passed and takes the mean; the
      // fastest mean wins. A 70 ms call runs five times a round, a 1 s call once. The loop is
      // always entered, so the division never sees 0 calls.
      while (t1 - t0 < 0.3)
      {
         call();
         calls++;
         t1 = now_seconds();
      }
      double each = (t1 - t0) / calls * 1000.0;
      if (each < best)
         best = each;
   }
   return best;
}

// Pixel count of the last picture handed over. It is printed with the time, so the upscaled size
// can be checked: 1600 x 960 gives 1536000.
static unsigned handed;
static void count_frame(void *, const void *, bool, unsigned width, unsigned height, float)
{
   handed = width * height;
}

static void viewport_720p(void *, struct video_viewport *vp)
{
   *vp = {};
   vp->width = 1280;
   vp->height = 720;
}

int main()
{
   if (!config_settings_alloc())
      return 1;
   runloop_settings_defaults();
   struct settings *settings = config_get_ptr();
   settings->uints.kgui_internal_upscale_level = 1;
   // Starting from a copy of the null driver keeps its other callbacks in place. The shared state
   // points at these locals, so they must live as long as the menu uses them.
   struct video_driver driver = video_null;
   driver.viewport_info = viewport_720p;
   struct video_poke_interface poke = {};
   poke.set_texture_frame = count_frame;
   video_front_state_ptr()->driver = &driver;
   video_front_state_ptr()->poke = &poke;

   void *data = NULL;
   struct menu_handle *menu = menu_driver_kgui.init(&data, false);
   if (!menu)
   {
      printf("kgui did not start\n");
      return 1;
   }
   // The fixed seed gives the same pixels on every run.
   std::mt19937 rng(1);
   for (size_t i = 0; i < (size_t)KGUI_FB_WIDTH * KGUI_FB_HEIGHT; i++)
      kgui_frame_buf.data[i] = (uint16_t)rng();
   double upscale = best_ms_per_call([] {
      // The picture is marked as changed before every call, so each timed call has something to
      // hand over.
      menu_display_set_framebuffer_dirty_flag();
      menu_driver_kgui.set_texture();
   });
   printf("upscale_auto %u %.4f\n", handed, upscale);

   struct texture_image image = {1920, 1080, (uint32_t *)malloc((size_t)1920 * 1080 * 4), false};
   // Alpha is forced to full and only the 24 colour bits are random.
   for (size_t i = 0; i < (size_t)1920 * 1080; i++)
      image.pixels[i] = 0xFF000000u | (rng() & 0xFFFFFF);
   unsigned w = 0, h = 0;
   kgui_thumbnail_fit(image.width, image.height, &w, &h);
   const char *const names[] = {"nearest", "bilinear", "sinc"};
   // The index is passed on as the downscaler setting, so the order of names must follow that
   // setting's values.
   for (unsigned downscaler = 0; downscaler < 3; downscaler++)
   {
      // Each scaled copy is freed inside the timed call, so the figure includes the release and
      // memory does not grow over the rounds.
      double ms =
         best_ms_per_call([&] { free(kgui_thumbnail_scale((struct kgui_handle *)data, &image, w, h, downscaler)); });
      printf("downscale_%s %ux%u %.4f\n", names[downscaler], w, h, ms);
   }
   free(image.pixels);
   // The driver cleans up through data first; the blocks for data and menu are released after
   // that.
   menu_driver_kgui.free(data);
   free(data);
   free(menu);
   return 0;
}
