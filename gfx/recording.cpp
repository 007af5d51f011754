/*
 * Runs a recording or a stream on top of a record driver. recording_init turns the settings, the
 * core's timing and the command line into a record_params, opens the driver and publishes the
 * instance in recording_st; from then on recording_dump_frame and recording_push_audio pass it
 * pictures and sound until recording_deinit finalises and frees it. A non-NULL data pointer means
 * a recording is open, a non-NULL gpu_buffer that frames are read back from the screen. The
 * enabled and streaming flags have to be set before recording_init, which reads them.
 */
#include "gfx/recording.h"

#include <stdio.h>
#include <stdlib.h>

#include <mutex>

#include "config/configuration.h"
#include "gfx/record_driver.h"
#include "gfx/video_driver.h"
#include "gfx/video_front.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/log/log.h"
#include "kelora-common/string/stdstring.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"
#include "run/driver_list.h"
#include "run/paths.h"
#include "run/run_state.h"
#include "run/runloop_msg.h"

// The streaming services' ingest addresses come from the build.
#ifndef VANTORO_TWITCH_INGEST
#define VANTORO_TWITCH_INGEST "rtmp://live.twitch.tv/app/"
#endif
#ifndef VANTORO_YOUTUBE_INGEST
#define VANTORO_YOUTUBE_INGEST "rtmp://a.rtmp.youtube.com/live2/"
#endif

enum
{
   RECORDING_URL_MAX = 8192
};

// The initialiser at the end sets the first member and zeroes the others, so drivers has to stay
// first.
static struct
{
   const struct record_driver *const *drivers;
   // Set and cleared together with data under recording_driver_lock; recording_dump_frame and
   // recording_push_audio test data and then use driver without a test of its own.
   const struct record_driver *driver;
   void *data;
   uint8_t *gpu_buffer; // width x height BGR24 rows, bottom row first
   unsigned gpu_width;
   unsigned gpu_height;
   bool enabled;
   bool streaming;
   // A service's address with its key, and the same with the key hidden
   // for the log; neither is ever saved.
   char stream_url[RECORDING_URL_MAX];
   char stream_url_shown[RECORDING_URL_MAX];
} recording_st = {record_drivers};

// The "audio-thread" wrapper flushes the core's sound on its own thread:
// the driver's instance is handed frames and sound, and closed, one at a
// time.
static std::mutex recording_driver_lock;

void recording_set_enabled(bool enabled)
{
   recording_st.enabled = enabled;
}

bool recording_is_enabled(void)
{
   return recording_st.enabled;
}

bool *recording_streaming_flag(void)
{
   return &recording_st.streaming;
}

bool recording_is_active(void)
{
   return recording_st.data != NULL;
}

bool recording_reads_viewport(void)
{
   return recording_st.gpu_buffer != NULL;
}

const struct record_driver *const **recording_driver_list(void)
{
   return &recording_st.drivers;
}

// Without a key the stream goes to "video_stream_url" as it stands.
static void recording_forget_stream_url(void)
{
   recording_st.stream_url[0] = '\0';
   recording_st.stream_url_shown[0] = '\0';
}

// recording_choose_output calls this before it picks a stream's address, so a key or mode changed
// since the last start takes effect. Modes 0 and 1 fill recording_st; mode 2 writes into the
// settings and drops the service address.
void recording_update_streaming_url(void)
{
   struct settings *settings = config_get_ptr();
   if (!settings)
      return;
   const char *base = NULL;
   const char *key = NULL;
   switch (settings->uints.streaming_mode)
   {
      case 0:
         base = VANTORO_TWITCH_INGEST;
         key = settings->arrays.twitch_stream_key;
         if (!*key)
         {
            log_info("[recording] twitch streaming key empty\n");
            recording_forget_stream_url();
            return;
         }
         break;
      case 1:
         base = VANTORO_YOUTUBE_INGEST;
         key = settings->arrays.youtube_stream_key;
         if (!*key)
         {
            log_info("[recording] youtube streaming key empty\n");
            recording_forget_stream_url();
            return;
         }
         break;
      case 2:
      {
         // An older file may hold a port no socket can have.
         unsigned port = settings->uints.video_stream_port;
         if (port > 65535)
         {
            log_warn("[recording] stream port %u is past 65535; 65535 is used.\n", port);
            port = 65535;
         }
         // A port setting of 70000 is capped above, so the address carries 65535; the setting
         // itself keeps 70000.
         snprintf(settings->paths.video_stream_url, sizeof(settings->paths.video_stream_url), "udp://%s:%u",
                  "127.0.0.1", port);
         recording_forget_stream_url();
         return;
      }
      default:
         return;
   }
   // With ingest address B and key K these become BK and B(hidden). They are built and copied as a
   // pair, so that the log can name the service without the key.
   snprintf(recording_st.stream_url, sizeof(recording_st.stream_url), "%s%s", base, key);
   snprintf(recording_st.stream_url_shown, sizeof(recording_st.stream_url_shown), "%s(hidden)", base);
}

void recording_buffer_free(void)
{
   free(recording_st.gpu_buffer);
   recording_st.gpu_buffer = NULL;
}

// The flags go off even when nothing is open. Taking the lock waits for a push_audio call already
// running on the audio thread, and a later one finds data NULL, so no push reaches a freed
// instance.
bool recording_deinit(void)
{
   recording_st.enabled = false;
   recording_st.streaming = false;
   std::lock_guard<std::mutex> hold(recording_driver_lock);
   if (!recording_st.driver || !recording_st.data)
      return false;
   // finalize comes before free because it still needs the instance; a driver may leave either of
   // them NULL.
   if (recording_st.driver->finalize)
      recording_st.driver->finalize(recording_st.data);
   if (recording_st.driver->free)
      recording_st.driver->free(recording_st.data);
   recording_st.driver = NULL;
   recording_st.data = NULL;
   recording_buffer_free();
   return true;
}

// The output: "--record", else the stream's address, else a dated file of
// the content's name whose extension follows the quality preset. shown
// is what the log may print of it.
static void recording_choose_output(const struct settings *settings, char *path, char *shown, size_t size)
{
   // A path in the global record state wins even for a stream. Both buffers must hold size bytes,
   // since shown is filled with the same limit.
   const struct runloop_global *global = runloop_global_ptr();
   if (!str_is_empty(global->record.path))
      strlcpy(path, global->record.path, size);
   else if (recording_st.streaming)
   {
      recording_update_streaming_url();
      unsigned mode = settings->uints.streaming_mode;
      if ((mode == 0 || mode == 1) && recording_st.stream_url[0])
      {
         // Returning here skips the final copy of path into shown, which would put the key in the
         // log.
         strlcpy(path, recording_st.stream_url, size);
         strlcpy(shown, recording_st.stream_url_shown, size);
         return;
      }
      if (!str_is_empty(settings->paths.video_stream_url))
         strlcpy(path, settings->paths.video_stream_url, size);
      else
         snprintf(path, size, "udp://127.0.0.1:%u", settings->uints.video_stream_port);
   }
   else
   {
      // Preset 4 gives mkv, 5 and 6 give webm, 7 and above give gif.
      unsigned quality = settings->uints.video_record_quality;
      const char *ext = quality < 5 ? "mkv" : quality >= 7 ? "gif" : "webm";
      const char *base_path = frontend_path_get(FRONTEND_PATH_BASENAME);
      char name[PATH_MAX_LENGTH];
      char dated[PATH_MAX_LENGTH];
      char dir[PATH_MAX_LENGTH];
      path_copy_basename(name, base_path ? base_path : "", sizeof(name));
      path_make_dated_name(dated, name, ext, sizeof(dated));
      // Without an output folder the recording goes beside the content.
      if (!str_is_empty(global->record.output_dir))
         strlcpy(dir, global->record.output_dir, sizeof(dir));
      else if (!str_is_empty(base_path))
         path_copy_basedir(dir, base_path, sizeof(dir));
      else
         dir[0] = '\0';
      path_join(path, dir, dated, size);
   }
   strlcpy(shown, path, size);
}

// The driver's aspect counts when it is forced and positive; otherwise the size decides, so 320 x
// 240 gives 1.333. A zero height gives 0 instead of a division by zero.
static float recording_aspect(const struct settings *settings, unsigned width, unsigned height)
{
   float aspect = video_driver_get_aspect_ratio();
   if (settings->bools.video_force_aspect && aspect > 0.0f)
      return aspect;
   return height ? (float)width / (float)height : 0.0f;
}

static const struct record_driver *recording_find_driver(const struct settings *settings)
{
   const struct record_driver *const *list = recording_st.drivers;
   int i = driver_list_find_or_first(driver_list_ident<struct record_driver>, list, "record",
                                     settings->arrays.record_driver);
   return i >= 0 ? list[i] : NULL;
}

bool recording_init(void)
{
   const struct settings *settings = config_get_ptr();
   if (!recording_st.enabled || !settings)
      return false;
   if (runloop_get_current_core_type() == CORE_TYPE_DUMMY)
   {
      log_warn("[recording] %s\n", msg_text_get(MSG_USING_DUMMY_CORE_SKIPPING_RECORDING));
      return false;
   }
   // A core that draws through its own hardware context leaves no pixels in memory for
   // recording_dump_frame, so it is refused unless GPU recording is set.
   if (!settings->bools.video_gpu_record && video_driver_is_hw_context())
   {
      log_warn("[recording] %s.\n", msg_text_get(MSG_HW_RENDERED_MUST_USE_POSTSHADED_RECORDING));
      return false;
   }

   const struct kelo_system_av_info *av = runloop_av_info_ptr();
   log_info("[recording] %s: FPS: %.4f, Sample rate: %.4f\n", msg_text_get(MSG_CUSTOM_TIMING_GIVEN),
            av->timing.frame_rate, av->timing.audio_rate);

   // Static, so 16 KiB stay off the stack and params.filename still points at live storage after
   // the return; the next start overwrites it.
   static char path[RECORDING_URL_MAX];
   static char shown[RECORDING_URL_MAX];
   recording_choose_output(settings, path, shown, sizeof(path));

   const struct runloop_global *global = runloop_global_ptr();
   const bool streaming = recording_st.streaming;
   struct record_params params = {};
   params.fps = av->timing.frame_rate;
   params.samplerate = av->timing.audio_rate;
   params.out_width = av->geometry.base_w;
   params.out_height = av->geometry.base_h;
   params.fb_width = av->geometry.max_w;
   params.fb_height = av->geometry.max_h;
   params.pix_fmt = video_driver_get_pixel_format() == KELO_PIXEL_FORMAT_XRGB8888 ? RECORD_PIXEL_FORMAT_XRGB8888
                                                                                  : RECORD_PIXEL_FORMAT_RGB565;
   if (!str_is_empty(global->record.config))
      params.config = global->record.config;
   else
      params.config = streaming ? settings->paths.video_stream_config : settings->paths.video_record_config;
   params.preset = streaming ? settings->uints.video_stream_quality : settings->uints.video_record_quality;
   params.filename = path;

   const struct video_driver *video = video_driver_get_table();
   if (settings->bools.video_gpu_record && video && video->read_viewport && video->viewport_info)
   {
      struct video_viewport vp = {};
      video_driver_get_viewport_info(&vp);
      if (!vp.width || !vp.height)
      {
         log_error("[recording] Failed to get viewport information from video driver. Cannot start recording "
                   "...\n");
         return false;
      }
      params.out_width = vp.width;
      params.out_height = vp.height;
      params.fb_width = video_next_pow2(vp.width);
      params.fb_height = video_next_pow2(vp.height);
      params.aspect_ratio = recording_aspect(settings, vp.width, vp.height);
      params.pix_fmt = RECORD_PIXEL_FORMAT_BGR24;
      recording_st.gpu_width = vp.width;
      recording_st.gpu_height = vp.height;
      log_info("[recording] %s %u x %u\n", msg_text_get(MSG_DETECTED_VIEWPORT_OF), vp.width, vp.height);
      recording_buffer_free();
      // Rows are packed without padding: 640 x 480 needs 921600 bytes. The cast comes first so
      // that the product is formed in size_t.
      recording_st.gpu_buffer = (uint8_t *)malloc((size_t)vp.width * vp.height * 3);
      if (!recording_st.gpu_buffer)
         return false;
   }
   else
   {
      const struct command_line_state *command_line = command_line_state_ptr();
      if (command_line->record_width && command_line->record_height)
      {
         params.out_width = command_line->record_width;
         params.out_height = command_line->record_height;
      }
      params.aspect_ratio = recording_aspect(settings, params.out_width, params.out_height);
      unsigned filter_width = 0, filter_height = 0;
      bool filter_32bit = false;
      if (settings->bools.video_post_filter_record &&
          video_driver_get_filter_output(&filter_width, &filter_height, &filter_32bit))
      {
         params.pix_fmt = filter_32bit ? RECORD_PIXEL_FORMAT_XRGB8888 : RECORD_PIXEL_FORMAT_RGB565;
         // The frame buffer becomes a square derived from the longer side: for a 640 x 480 filter
         // output both sides come from 640. out_width, out_height and the aspect computed above do
         // not change.
         unsigned largest = filter_width > filter_height ? filter_width : filter_height;
         params.fb_width = params.fb_height = video_next_pow2(largest);
      }
   }

   // Prints shown rather than path, which may hold a stream key.
   log_info("[recording] %s %s @ %ux%u. (FB size: %ux%u pix_fmt: %u)\n", msg_text_get(MSG_RECORDING_TO), shown,
            params.out_width, params.out_height, params.fb_width, params.fb_height, (unsigned)params.pix_fmt);

   const struct record_driver *driver = recording_find_driver(settings);
   // Runs outside the lock: the audio thread cannot reach the instance until data is stored below.
   void *data = driver && driver->init ? driver->init(&params) : NULL;
   if (!data)
   {
      log_error("[recording] %s\n", msg_text_get(MSG_FAILED_TO_START_RECORDING));
      // Without this, recording_reads_viewport would go on returning true with nothing open.
      recording_buffer_free();
      return false;
   }
   std::lock_guard<std::mutex> hold(recording_driver_lock);
   recording_st.driver = driver;
   recording_st.data = data;
   return true;
}

void recording_dump_frame(const void *data, unsigned width, unsigned height, size_t pitch, bool is_idle)
{
   if (!recording_st.data || !recording_st.driver->push_video)
      return;
   // A frame the core drew through its own context has no pixels here.
   if (data == VIDEO_HW_FRAME_MARKER)
      data = NULL;
   struct record_video_data frame = {data, width, height, (int)pitch, false};

   if (recording_st.gpu_buffer)
   {
      struct video_viewport vp = {};
      video_driver_get_viewport_info(&vp);
      // Losing the viewport ends GPU reading but not the recording: with the buffer freed, this
      // frame goes on as the core's own.
      if (!vp.width || !vp.height)
      {
         log_warn("[recording] %s \n", msg_text_get(MSG_VIEWPORT_SIZE_CALCULATION_FAILED));
         recording_buffer_free();
      }
      else
      {
         if (vp.width != recording_st.gpu_width || vp.height != recording_st.gpu_height)
         {
            const char *text = msg_text_get(MSG_RECORDING_TERMINATED_DUE_TO_RESIZE);
            log_warn("[recording] %s\n", text);
            runloop_msg_queue_push(text, 1, 180, true);
            // recording_deinit takes recording_driver_lock itself and std::mutex is not recursive,
            // so this call has to come before the lock below.
            recording_deinit();
            return;
         }
         if (!data)
            return;
         if (!video_driver_read_viewport(recording_st.gpu_buffer, is_idle))
            return;
         // The buffer holds the bottom row first, so data points at the last stored row and the
         // pitch is negative. At 640 x 480 row is 1920, data is the buffer plus 919680 and pitch
         // is -1920.
         const size_t row = (size_t)vp.width * 3;
         frame.data = recording_st.gpu_buffer + row * (vp.height - 1);
         frame.width = vp.width;
         frame.height = vp.height;
         frame.pitch = -(int)row;
      }
   }
   // Tested again because the buffer may have been freed above. A frame read back from the screen
   // keeps is_dupe false.
   if (!recording_st.gpu_buffer)
      frame.is_dupe = data == NULL;
   std::lock_guard<std::mutex> hold(recording_driver_lock);
   recording_st.driver->push_video(recording_st.data, &frame);
}

void recording_push_audio(const int16_t *samples, size_t frames)
{
   // Locks before looking at data, because this can run on the audio thread while recording_deinit
   // closes the instance on the main thread; a check made outside the lock could go stale.
   std::lock_guard<std::mutex> hold(recording_driver_lock);
   if (!recording_st.data || !recording_st.driver->push_audio)
      return;
   struct record_audio_data audio = {samples, frames};
   recording_st.driver->push_audio(recording_st.data, &audio);
}
