// Frames of a core through the front end against the core alone: the
// front end starts the core with its content and the null drivers, with no
// frame limiter, and runs FRAMES passes of its main loop; then the same
// core library, bound by hand, runs FRAMES frames with callbacks that do
// nothing (the bare loop), and FRAMES more with callbacks that do only what
// a frame must (the anchor): the frame copied as a driver's upload copies
// it, the samples converted to float, resampled by the default resampler at
// the front end's ratio and converted back for the null driver. All three
// are timed with the performance counter and printed per frame.
//   bench_frame_loop.exe CORE.dll CONTENT [FRAMES]

#include "audio/audio_convert.h"
#include "audio/audio_front.h"
#include "audio/audio_resampler.h"
#include "bench/bench_row.h"
#include "command.h"
#include "config/configuration.h"
#include "core/core.h"
#include "driver.h"
#include "gfx/video_front.h"
#include "kelora-common/time/perf_counter.h"
#include "run/paths.h"
#include "runloop.h"
#include "runloop_iterate.h"
#include "vantoro.h"

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void KELO_CALLCONV bare_video(const void *, unsigned, unsigned, size_t)
{
}

static void KELO_CALLCONV bare_sample(int16_t, int16_t)
{
}

static size_t KELO_CALLCONV bare_batch(const int16_t *, size_t frames)
{
   return frames;
}

static void KELO_CALLCONV bare_poll(void)
{
}

static int16_t KELO_CALLCONV bare_state(unsigned, unsigned, unsigned, unsigned)
{
   return 0;
}

// The front end's own chunk of samples.
static const size_t anchor_chunk_frames = AUDIO_INPUT_BUFFER_SAMPLES / 2;

// The anchor's state: the frame's copy and the audio path's buffers (the
// output room holds a ratio up to 4, as the front end's does).
static struct
{
   unsigned char *frame;
   size_t frame_size;
   float in[anchor_chunk_frames * 2];
   float out[anchor_chunk_frames * 8];
   int16_t converted[anchor_chunk_frames * 8];
   const struct audio_resampler_driver *resampler;
   void *resampler_data;
   double ratio;
} anchor;

static void KELO_CALLCONV anchor_video(const void *data, unsigned width, unsigned height, size_t pitch)
{
   size_t size = (size_t)height * pitch;
   if (!data || size > anchor.frame_size)
      return;
   memcpy(anchor.frame, data, size);
   (void)width;
}

static size_t KELO_CALLCONV anchor_batch(const int16_t *data, size_t frames)
{
   for (size_t done = 0; done < frames;)
   {
      size_t n = frames - done < anchor_chunk_frames ? frames - done : anchor_chunk_frames;
      audio_convert_s16_to_float(anchor.in, data + done * 2, n * 2, 1.0f);
      struct resampler_data src = {anchor.in, anchor.out, n, 0, anchor.ratio};
      anchor.resampler->process(anchor.resampler_data, &src);
      audio_convert_float_to_s16(anchor.converted, anchor.out, src.output_frames * 2);
      done += n;
   }
   return frames;
}

static bool KELO_CALLCONV bare_environment(unsigned cmd, void *data)
{
   // The core asks for XRGB8888 at load; nothing else is answered.
   return cmd == KELO_ENVIRONMENT_SET_PIXEL_FORMAT && data;
}

static double seconds_since(uint64_t start)
{
   LARGE_INTEGER now;
   QueryPerformanceCounter(&now);
   return (double)(now.QuadPart - start) / (double)perf_counter_frequency();
}

static uint64_t counter_now(void)
{
   LARGE_INTEGER now;
   QueryPerformanceCounter(&now);
   return (uint64_t)now.QuadPart;
}

// The front end: core start through the event dispatcher (content, save
// RAM, callbacks, timing), every driver started, then main-loop passes
// (per-frame checks, core frame, video and audio fronts).
static double front_end_run(const char *core, const char *content, unsigned frames)
{
   runloop_ctl(RUNLOOP_CTL_PREINIT, NULL);
   runloop_settings_defaults();
   runloop_ctl(RUNLOOP_CTL_INIT, NULL);
   struct settings *s = config_get_ptr();
   strcpy(s->arrays.video_driver, "null");
   strcpy(s->arrays.audio_driver, "null");
   strcpy(s->arrays.input_driver, "null");
   strcpy(s->arrays.menu_driver, "null");
   s->floats.fastforward_ratio = 0.0f;
   frontend_path_set(FRONTEND_PATH_CORE, core);
   frontend_path_set(FRONTEND_PATH_CONTENT_NAME, content);
   enum core_type type = CORE_TYPE_PLAIN;
   if (!command_event(EVENT_CMD_CORE_INIT, &type))
   {
      fprintf(stderr, "core start failed\n");
      exit(1);
   }
   drivers_init(DRIVERS_CMD_ALL);
   video_driver_set_active(true);
   // The anchor resamples as this front end does.
   anchor.ratio = audio_driver_state_get_ptr()->source_ratio_original;
   if (!audio_resampler_realloc(&anchor.resampler_data, &anchor.resampler, s->arrays.audio_resampler,
                                s->uints.audio_resampler_quality, anchor.ratio))
   {
      fprintf(stderr, "the resampler did not start\n");
      exit(1);
   }
   uint64_t start = counter_now();
   for (unsigned i = 0; i < frames; i++)
   {
      unsigned sleep_ms = 0;
      runloop_iterate(&sleep_ms);
   }
   double elapsed = seconds_since(start);
   command_event(EVENT_CMD_CORE_DEINIT, NULL);
   runloop_ctl(RUNLOOP_CTL_DESTROY, NULL);
   return elapsed;
}

template <typename T> static T bind(HMODULE module, const char *name)
{
   return (T)(void *)GetProcAddress(module, name);
}

// The same library bound by hand, with the given frame and sample
// callbacks.
static double bare_run(const char *core, const char *content, unsigned frames, kelo_video_refresh_t video,
                       kelo_audio_sample_batch_t batch)
{
   HMODULE module = LoadLibraryA(core);
   if (!module)
   {
      fprintf(stderr, "cannot load %s\n", core);
      exit(1);
   }
   bind<kelo_set_environment_t>(module, "kelo_set_environment")(bare_environment);
   bind<kelo_init_t>(module, "kelo_init")();
   HANDLE file = CreateFileA(content, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
   DWORD size = file == INVALID_HANDLE_VALUE ? 0 : GetFileSize(file, NULL);
   void *data = malloc(size ? size : 1);
   DWORD got = 0;
   if (file != INVALID_HANDLE_VALUE)
   {
      ReadFile(file, data, size, &got, NULL);
      CloseHandle(file);
   }
   struct kelo_game_info info = {content, data, got, NULL};
   bind<kelo_load_game_t>(module, "kelo_load_game")(&info);
   bind<kelo_set_video_refresh_t>(module, "kelo_set_video_refresh")(video);
   bind<kelo_set_audio_sample_t>(module, "kelo_set_audio_sample")(bare_sample);
   bind<kelo_set_audio_sample_batch_t>(module, "kelo_set_audio_sample_batch")(batch);
   bind<kelo_set_input_poll_t>(module, "kelo_set_input_poll")(bare_poll);
   bind<kelo_set_input_state_t>(module, "kelo_set_input_state")(bare_state);
   kelo_run_t run = bind<kelo_run_t>(module, "kelo_run");
   uint64_t start = counter_now();
   for (unsigned i = 0; i < frames; i++)
      run();
   double elapsed = seconds_since(start);
   bind<kelo_unload_game_t>(module, "kelo_unload_game")();
   bind<kelo_deinit_t>(module, "kelo_deinit")();
   FreeLibrary(module);
   free(data);
   return elapsed;
}

int main(int argc, char *argv[])
{
   if (argc < 3)
   {
      fprintf(stderr, "usage: %s CORE.dll CONTENT [FRAMES]\n", argv[0]);
      return 2;
   }
   unsigned frames = argc > 3 ? (unsigned)strtoul(argv[3], NULL, 10) : 10000;
   if (frames == 0)
      frames = 10000;
   double front = front_end_run(argv[1], argv[2], frames);
   double bare = bare_run(argv[1], argv[2], frames, bare_video, bare_batch);
   anchor.frame_size = 4u << 20;
   anchor.frame = (unsigned char *)malloc(anchor.frame_size);
   double must = bare_run(argv[1], argv[2], frames, anchor_video, anchor_batch);
   anchor.resampler->free(anchor.resampler_data);
   free(anchor.frame);
   printf("frames: %u\n", frames);
   printf("front end: %.3f us per frame\n", front * 1e6 / frames);
   printf("bare loop: %.3f us per frame\n", bare * 1e6 / frames);
   printf("bare loop and a frame's own work: %.3f us per frame\n", must * 1e6 / frames);
   printf("ratio (front end / bare): %.3f\n", front / bare);
   printf("ratio (front end / bare and a frame's own work): %.3f\n", front / must);
   // For bench/frame_loop.sh, which times the whole program beside it.
   printf("anchor-us %.3f %.3f\n", must * 1e6 / frames, bare * 1e6 / frames);
   bench_row("frame through the front end's main loop, null drivers", front * 1e6 / frames,
             "bare loop and a frame's own work", must * 1e6 / frames, "us", "");
   return 0;
}
