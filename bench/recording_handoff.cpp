// Cost per frame of handing a frame to the record driver, at 320x240 and
// 1920x1080: the core's XRGB8888 frame, and the GPU recording's viewport
// read back from Direct3D 11 (a window of that size), each to a driver that
// keeps a copy of the frame as an encoder's input would; beside a memcpy
// of the same bytes. Needs a display for the GPU rows.
#include "bench/bench_row.h"
#include "bench/bench_runs.h"
#include "command.h"
#include "config/configuration.h"
#include "gfx/record_driver.h"
#include "gfx/recording.h"
#include "gfx/video_front.h"
#include "run/run_state.h"
#include "runloop.h"
#include "tests/gfx/video_test_support.h"

#include <cstdio>
#include <cstring>
#include <vector>


// The driver's copy of the last frame, row by row as the pitch walks.
static std::vector<uint8_t> kept;
// Set by sink_init from the recording's pixel format; sink_push_video sizes its rows by it.
static unsigned kept_bytes_per_pixel = 4;
// Counts only pushes that carried pixels; main clears it before timing the GPU case to learn
// whether any arrived.
static unsigned frames_kept;

// The address of the static buffer serves as a non-null handle. The other callbacks ignore it, so
// sink_free has nothing to release.
static void *sink_init(const struct record_params *params)
{
   kept_bytes_per_pixel = params->pix_fmt == RECORD_PIXEL_FORMAT_BGR24 ? 3 : 4;
   return &kept;
}

static void sink_free(void *)
{
}

static bool sink_push_video(void *, const struct record_video_data *video)
{
   // A push without pixels succeeds but leaves the count alone, so it cannot pass for a kept
   // frame.
   if (!video->data)
      return true;
   // Rows are stored without the source's padding: 320 pixels at 3 bytes take 960 bytes whatever
   // the pitch.
   size_t row = (size_t)video->width * kept_bytes_per_pixel;
   // Once the buffer has grown to the frame size, repeated calls reuse it, so the timing is of
   // copying rather than allocating.
   kept.resize(row * video->height);
   for (unsigned y = 0; y < video->height; y++)
      memcpy(kept.data() + y * row, (const uint8_t *)video->data + (ptrdiff_t)y * video->pitch, row);
   frames_kept++;
   return true;
}

static const struct record_driver record_sink = {
   .init = sink_init,
   .free = sink_free,
   .push_video = sink_push_video,
   .ident = "sink",
};
static const struct record_driver *const sink_list[] = {&record_sink, NULL};

// Both loops call this before they start the window or the recording.
static void set_core_size(unsigned width, unsigned height)
{
   struct kelo_system_av_info *av = runloop_av_info_ptr();
   av->geometry.base_w = av->geometry.max_w = width;
   av->geometry.base_h = av->geometry.max_h = height;
   av->geometry.aspect = (float)width / (float)height;
}

static double memcpy_seconds(size_t bytes)
{
   // Filling both vectors touches their memory before the clock runs, which keeps first-use page
   // faults out of the memcpy time.
   std::vector<uint8_t> from(bytes, 0x5A), to(bytes);
   return bench_best_seconds_per_call([&] {
      memcpy(to.data(), from.data(), bytes);
      // Keeps the copy from being dropped.
      __asm__ __volatile__("" : : "r"(to.data()) : "memory");
   });
}

static void row(const char *kind, unsigned width, unsigned height, double seconds, size_t bytes)
{
   // The caller passes the frame's size in the format handed on, so that both columns move the
   // same number of bytes.
   double copy = memcpy_seconds(bytes);
   printf("%-10s %4ux%-4u %9.1f us/frame   memcpy %9.1f us/frame\n", kind, width, height, seconds * 1e6, copy * 1e6);
   char work[96];
   snprintf(work, sizeof(work), "recording hand-off, %s, %ux%u", kind, width, height);
   bench_row(work, seconds * 1e6, "memcpy of the frame", copy * 1e6, "us/frame", "");
}

int main()
{
   runloop_ctl(RUNLOOP_CTL_PREINIT, NULL);
   video_test_setup();
   struct settings *s = config_get_ptr();
   // Names record_sink by its ident; the setting and the list are both in place before the first
   // EVENT_CMD_RECORD_INIT.
   strcpy(s->arrays.record_driver, "sink");
   *recording_driver_list() = sink_list;
   runloop_set_current_core_type(CORE_TYPE_PLAIN, false);
   video_driver_set_pixel_format(KELO_PIXEL_FORMAT_XRGB8888);
   const struct
   {
      unsigned w, h;
   } sizes[] = {{320, 240}, {1920, 1080}};
   // A failure in the GPU loop sets this and breaks out, so the teardown at the end still runs.
   int status = 0;

   for (const auto &size : sizes)
   {
      set_core_size(size.w, size.h);
      s->bools.video_gpu_record = false;
      if (!command_event(EVENT_CMD_RECORD_INIT, NULL))
         return 1;
      std::vector<uint32_t> frame((size_t)size.w * size.h, 0x00336699);
      double seconds = bench_best_seconds_per_call(
         [&] { recording_dump_frame(frame.data(), size.w, size.h, (size_t)size.w * 4, false); });
      command_event(EVENT_CMD_RECORD_DEINIT, NULL);
      row("plain", size.w, size.h, seconds, frame.size() * 4);
   }

   for (const auto &size : sizes)
   {
      set_core_size(size.w, size.h);
      if (!video_test_start_d3d11())
      {
         fprintf(stderr, "Direct3D 11 did not start\n");
         status = 1;
         break;
      }
      s->bools.video_gpu_record = true;
      struct video_viewport vp = {};
      video_driver_get_viewport_info(&vp);
      if (!command_event(EVENT_CMD_RECORD_INIT, NULL))
      {
         fprintf(stderr, "the GPU recording did not start at %ux%u\n", size.w, size.h);
         status = 1;
         video_driver_deinit();
         break;
      }
      std::vector<uint32_t> frame((size_t)size.w * size.h, 0x00336699);
      // Draws one frame first, so that the viewport has a picture to read back.
      video_driver_frame(frame.data(), size.w, size.h, (size_t)size.w * 4);
      // The plain runs and the previous size have already raised the count.
      frames_kept = 0;
      double seconds = bench_best_seconds_per_call(
         [&] { recording_dump_frame(frame.data(), size.w, size.h, (size_t)size.w * 4, false); });
      // Read before the deinit below ends the recording. One kept frame is enough to pass.
      bool kept_all = frames_kept > 0 && recording_is_active();
      command_event(EVENT_CMD_RECORD_DEINIT, NULL);
      video_driver_deinit();
      if (!kept_all)
      {
         fprintf(stderr, "the GPU recording handed nothing on at %ux%u\n", size.w, size.h);
         status = 1;
         break;
      }
      // Sized by the viewport, not the core's frame, at 3 bytes a pixel: 1920x1080 gives 6220800
      // bytes.
      row("GPU", vp.width, vp.height, seconds, (size_t)vp.width * vp.height * 3);
   }
   video_test_teardown();
   return status;
}
