// The threaded video wrapper: the core's side of a frame hand-over (the
// copy into the slot, under the lock, and the video thread's wake-up) for
// 320x240 and 640x480 XRGB8888 frames with a row pitch wider than the
// row, beside a memcpy of the same rows; then frames a second of the
// d3d11 driver behind the wrapper beside the driver called directly (a
// 320x240 core in a 1280x960 window, vsync off). The second part needs a
// display: run with DISPLAY set under Wine.
#include "bench/bench_row.h"
#include "gfx/video_front.h"
#include "gfx/video_thread_wrapper.h"

#include "config/configuration.h"
#include "kelora-common/time/perf_counter.h"
#include "tests/gfx/video_test_support.h"

#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <atomic>
#include <vector>

static std::atomic<unsigned> frames_seen;

static void *quiet_init(const struct video_info *, const struct input_driver **, void **)
{
   static int instance;
   return &instance;
}

static bool quiet_frame(void *, const void *, unsigned, unsigned, uint64_t, unsigned, const char *,
                        struct video_frame_info *)
{
   frames_seen++;
   return true;
}

static const struct video_driver quiet_driver = {
   .init = quiet_init,
   .frame = quiet_frame,
   .alive = video_stub_true,
   .free = video_stub_nothing,
   .ident = "quiet",
};

// Microseconds of one hand-over that copies, the best of rounds of count;
// between hand-overs, untimed, the video thread takes the frame.
static double hand_over_usec(unsigned width, unsigned height, unsigned count)
{
   struct video_info info = {};
   info.rgb32 = true;
   info.input_scale = 4; // 1024 pixels on each side
   const struct input_driver *input = NULL;
   void *input_data = NULL;
   struct video_thread_wrapper *wrapper = video_thread_create(&quiet_driver, &info, &input, &input_data);
   if (!wrapper)
      return 0.0;
   const struct video_driver *table = video_thread_table(wrapper);
   table->set_nonblock_state(wrapper, true);
   unsigned pitch = (width + 64) * 4;
   std::vector<uint8_t> pixels((size_t)pitch * height, 0x5A);
   struct video_frame_info frame_info = {};
   double best = 0.0;
   for (int round = 0; round < 5; round++)
   {
      uint64_t spent = 0;
      unsigned copied = 0;
      while (copied < count)
      {
         unsigned seen = frames_seen;
         uint64_t start = perf_monotonic_usec();
         table->frame(wrapper, pixels.data(), width, height, copied, pitch, "", &frame_info);
         uint64_t took = perf_monotonic_usec() - start;
         // A hand-over that found the slot still taken dropped its frame
         // without copying: it does not count.
         for (int wait = 0; wait < 100 && frames_seen == seen; wait++)
            Sleep(1);
         if (frames_seen == seen)
            continue;
         spent += took;
         copied++;
         // The video thread ends its frame and frees the slot.
         Sleep(1);
      }
      double usec = (double)spent / count;
      if (best == 0.0 || usec < best)
         best = usec;
   }
   table->free(wrapper);
   return best;
}

// Microseconds of a memcpy of the rows into a slot, the best of rounds of
// count; with paused, each after the untimed pause a hand-over sees (the
// video thread's turn), which leaves the caches and the clock colder.
static double memcpy_usec(unsigned width, unsigned height, unsigned count, bool paused)
{
   unsigned pitch = (width + 64) * 4;
   std::vector<uint8_t> pixels((size_t)pitch * height, 0x5A);
   std::vector<uint8_t> slot((size_t)width * 4 * height);
   double best = 0.0;
   for (int round = 0; round < 5; round++)
   {
      uint64_t spent = 0;
      for (unsigned i = 0; i < count; i++)
      {
         if (paused)
            Sleep(2);
         uint64_t start = perf_monotonic_usec();
         for (unsigned y = 0; y < height; y++)
            memcpy(&slot[(size_t)y * width * 4], &pixels[(size_t)y * pitch], (size_t)width * 4);
         // Kept from being folded away.
         pixels[i % pixels.size()] = slot[(i * 7) % slot.size()];
         spent += perf_monotonic_usec() - start;
      }
      double usec = (double)spent / count;
      if (best == 0.0 || usec < best)
         best = usec;
   }
   return best;
}

static const unsigned core_w = 320, core_h = 240, window_w = 1280, window_h = 960, frames = 300;

// Frames a second of the d3d11 driver, directly or behind the wrapper;
// behind it each hand-over waits for the slot (a period of a second is
// never reached), so that every frame is drawn.
static double d3d11_fps(bool threaded)
{
   struct video_info info = {};
   info.width = window_w;
   info.height = window_h;
   info.rgb32 = true;
   info.input_scale = 2;
   info.is_threaded = threaded;
   const struct input_driver *input = NULL;
   void *input_data = NULL;
   const struct video_driver *table = &video_d3d11;
   void *instance = NULL;
   if (threaded)
   {
      instance = video_thread_create(&video_d3d11, &info, &input, &input_data);
      if (instance)
         table = video_thread_table((struct video_thread_wrapper *)instance);
   }
   else
      instance = video_d3d11.init(&info, &input, &input_data);
   if (!instance)
      return 0.0;
   struct video_frame_info frame_info = {};
   frame_info.width = window_w;
   frame_info.height = window_h;
   frame_info.refresh_rate = 1.0f;
   const struct video_poke_interface *poke = NULL;
   table->poke_interface(instance, &poke);
   std::vector<uint32_t> pixels(core_w * core_h);
   uint64_t start = 0;
   for (unsigned i = 0; i < frames + 10; i++)
   {
      if (i == 10)
         start = perf_monotonic_usec();
      pixels = video_test_core_picture(i);
      // The last one is handed over only once drawn (with no menu
      // picture to show, the driver draws nothing more).
      if (threaded && i == frames + 9)
         poke->set_texture_enable(instance, true, false);
      table->frame(instance, pixels.data(), core_w, core_h, i, core_w * 4, "", &frame_info);
      // As the run loop does each frame: the window's messages are handled
      // (on the video thread behind the wrapper, which answers the last
      // frame's).
      table->alive(instance);
   }
   // Wait for the device to finish what was queued before stopping the clock.
   struct video_viewport vp = {};
   table->viewport_info(instance, &vp);
   std::vector<uint8_t> bgr((size_t)window_w * window_h * 3);
   table->read_viewport(instance, bgr.data(), false);
   double seconds = (double)(perf_monotonic_usec() - start) / 1e6;
   table->free(instance);
   return frames / seconds;
}

int main(void)
{
   video_test_setup();
   video_test_d3d11_settings();
   const struct
   {
      unsigned width, height, count;
   } sizes[] = {{320, 240, 500}, {640, 480, 500}};
   for (const auto &size : sizes)
   {
      double ours = hand_over_usec(size.width, size.height, size.count);
      double anchor = memcpy_usec(size.width, size.height, size.count, false);
      double paused = memcpy_usec(size.width, size.height, size.count, true);
      printf("hand-over of a %ux%u XRGB8888 frame: %.2f us; memcpy of its rows: %.2f us, after a pause: %.2f us\n",
             size.width, size.height, ours, anchor, paused);
      char work[96];
      snprintf(work, sizeof(work), "threaded video hand-over, %ux%u XRGB8888", size.width, size.height);
      bench_row(work, ours, "memcpy of the rows", anchor, "us", "");
      bench_row(work, ours, "memcpy of the rows, each after a 2 ms pause", paused, "us", "");
   }

   // Alternately, the better of two runs each: the first window of a
   // process pays for warming up the software renderer.
   double direct = 0.0, wrapped = 0.0;
   for (int round = 0; round < 2; round++)
   {
      double fps = d3d11_fps(false);
      direct = fps > direct ? fps : direct;
      fps = d3d11_fps(true);
      wrapped = fps > wrapped ? fps : wrapped;
   }
   printf("d3d11 behind the wrapper: %.1f frames/s; called directly: %.1f frames/s\n", wrapped, direct);
   bench_row("d3d11 behind the threaded wrapper, 320x240 core in a 1280x960 window", wrapped, "d3d11 called directly",
             direct, "frames/s", "");
   return wrapped > 0.0 && direct > 0.0 ? 0 : 1;
}
