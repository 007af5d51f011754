/*
 * Carries each frame from the core to the video driver and keeps what is known about the last one.
 * video_driver_frame cuts an oversized frame, converts 0RGB1555 pixels, remembers the result,
 * updates timing and window title, records, filters, and then calls the driver. Its steps share
 * video_front_state, so their order matters: the remembered frame is converted but not yet
 * filtered. NULL pixels mean "show the last picture again" all the way through.
 * video_driver_build_frame_info gives drivers a copy of settings and state, so that they need not
 * read either while drawing.
 */
#include "gfx/video_front.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "config/configuration.h"
#include "gfx/recording.h"
#include "gfx/video_crt_switch.h"
#include "gfx/video_filter.h"
#include "gfx/video_front_state.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/log/log.h"
#include "kelora-common/time/perf_counter.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"
#include "run/run_state.h"
#include "run/runloop_msg.h"

enum
{
   // In frames. The constant 256000000.0 in video_driver_frame is this number times a million
   // microseconds, so the two must change together.
   FPS_UPDATE_INTERVAL = 256
};

// Gives microseconds; the frame times and the rates worked out from them depend on that unit.
static uint64_t (*video_clock_usec)(void) = perf_monotonic_usec;

void video_driver_set_clock(uint64_t (*clock_usec)(void))
{
   // NULL brings back the default clock, so the pointer can be called without a check.
   video_clock_usec = clock_usec ? clock_usec : perf_monotonic_usec;
}

unsigned video_driver_frame_capacity(void)
{
   // The capacity is the side of a square in pixels: it bounds the width and the height of a core
   // frame alike.
   return video_front_state_ptr()->frame_capacity;
}

void video_driver_cached_frame_set(const void *data, unsigned width, unsigned height, size_t pitch)
{
   struct video_front_state *video = video_front_state_ptr();
   // NULL is a repeat, so the earlier pointer stays while size and pitch are still updated. Just
   // the pointer is stored, not the pixels, so their owner must keep them valid or have them
   // forgotten.
   if (data)
      video->cached_frame = data;
   video->cached_width = width;
   video->cached_height = height;
   video->cached_pitch = pitch;
}

void video_driver_cached_frame_forget(void)
{
   // Needed before the remembered pixels go away. Size and pitch stay, so a redraw still has a
   // size to pass.
   video_front_state_ptr()->cached_frame = NULL;
}

void video_driver_cached_frame_get(const void **data, unsigned *width, unsigned *height, size_t *pitch)
{
   const struct video_front_state *video = video_front_state_ptr();
   if (data)
      *data = video->cached_frame;
   if (width)
      *width = video->cached_width;
   if (height)
      *height = video->cached_height;
   if (pitch)
      *pitch = video->cached_pitch;
}

bool video_driver_cached_frame_is_hw(void)
{
   // The marker stands in the place of a pixel pointer and must not be read as one.
   return video_front_state_ptr()->cached_frame == VIDEO_HW_FRAME_MARKER;
}

// Returns true even when no frame callback is set and nothing was redrawn.
bool video_driver_redraw_cached_frame(void)
{
   const struct video_front_state *video = video_front_state_ptr();
   kelo_video_refresh_t refresh = core_callbacks_ptr()->frame_cb;
   // No pixels: the driver shows its last frame again. The cached pixels
   // handed over once more would be a new frame to it (uploaded again, a
   // shader preset's history moved on) and, when the front converted them,
   // would be converted a second time.
   if (refresh)
      refresh(NULL, video->cached_width, video->cached_height, video->cached_pitch);
   return true;
}

const char *video_driver_window_title(void)
{
   return video_front_state_ptr()->window_title;
}

bool *video_driver_title_dirty_ptr(void)
{
   // The address is handed out so that whoever shows the title can reset the flag;
   // video_driver_frame sets it again.
   return &video_front_state_ptr()->title_dirty;
}

void video_driver_monitor_reset(void)
{
   // The count alone tells how many samples are valid and where the next one goes, so the samples
   // themselves need no clearing.
   video_front_state_ptr()->frame_time_count = 0;
}

uint64_t video_driver_frame_time_count(void)
{
   return video_front_state_ptr()->frame_time_count;
}

// Works out the display rate from the mean frame time, and the spread as a fraction of that mean.
// Samples of 16000 and 17000 microseconds give a mean of 16500, a rate of about 60.6 Hz and a
// deviation of 707.1 / 16500, about 0.043. On false the outputs are left untouched.
bool video_monitor_fps_statistics(double *refresh_rate, double *deviation, unsigned *sample_points)
{
   const struct video_front_state *video = video_front_state_ptr();
   if (video_driver_is_threaded())
      return false;
   // Until the ring has filled once, only its first n slots hold samples. After that all of them
   // do, and their order is of no matter to a mean.
   uint64_t n =
      video->frame_time_count < VIDEO_FRAME_TIME_SAMPLES ? video->frame_time_count : (uint64_t)VIDEO_FRAME_TIME_SAMPLES;
   // The deviation divides by n - 1, so a single sample is not enough.
   if (n < 2)
      return false;
   int64_t sum = 0;
   for (uint64_t i = 0; i < n; i++)
      sum += video->frame_time_samples[i];
   int64_t mean = sum / (int64_t)n;
   // A mean of 0 (frames faster than the clock's step) has no rate.
   if (mean <= 0)
      return false;
   int64_t accumulated = 0;
   for (uint64_t i = 0; i < n; i++)
   {
      int64_t diff = video->frame_time_samples[i] - mean;
      accumulated += diff * diff;
   }
   if (deviation)
      *deviation = sqrt((double)accumulated / (double)(n - 1)) / (double)mean;
   if (refresh_rate)
      *refresh_rate = 1000000.0 / (double)mean;
   if (sample_points)
      *sample_points = (unsigned)n;
   return true;
}

void video_driver_set_refresh_rate(float hz)
{
   char msg[128];
   snprintf(msg, sizeof(msg), "Setting refresh rate to: %.3f Hz.", hz);
   runloop_msg_queue_push(msg, 1, 180, false);
   log_info("%s\n", msg);
   struct settings *settings = config_get_ptr();
   settings->floats.video_refresh_rate = hz;
   settings->modified = true;
}

void video_driver_build_frame_info(struct video_frame_info *info)
{
   const struct video_front_state *video = video_front_state_ptr();
   const struct settings *settings = config_get_ptr();
   // Read once, so that the unlock at the end matches the lock even if the flag changes in
   // between. The lock keeps video_driver_set_size from changing width and height between the two
   // reads; the menu's callback below also runs while it is held.
   const bool threaded = video_driver_is_threaded();
   if (threaded)
      video_driver_display_lock();

   // Fields not filled below start as zero, among them the texts that video_driver_frame writes
   // later.
   memset(info, 0, sizeof(*info));
   info->input_menu_swap_ok_cancel_buttons = settings->bools.menu_swap_ok_cancel_buttons;
   info->shared_context = settings->bools.video_shared_context;
   info->black_frame_insertion = settings->bools.video_black_frame_insertion;
   info->hard_sync = settings->bools.video_hard_sync;
   info->fps_show = settings->bools.fps_show;
   info->statistics_show = settings->bools.statistics_show;
   info->framecount_show = settings->bools.framecount_show;
   info->scale_integer = settings->bools.video_scale_integer;
   info->post_filter_record = settings->bools.video_post_filter_record;
   info->windowed_fullscreen = settings->bools.video_windowed_fullscreen;
   info->fullscreen = video_driver_fullscreen_requested(settings);
   info->font_enable = settings->bools.video_font_enable;
   info->use_rgba = false;
   info->core_running = core_api_table_ptr()->content_loaded;
   info->xmb_shadows_enable = settings->bools.xmb_shadows_enable;
   info->battery_level_enable = settings->bools.menu_battery_level_enable;
   info->timedate_enable = settings->bools.menu_timedate_enable;
   info->runloop_is_slowmotion = runloop_slowmotion;
   info->runloop_is_idle = runloop_get_idle();
   info->runloop_is_paused = runloop_get_paused();
   info->is_perfcnt_enable = runloop_get_perf_enabled();
   info->msg_bgcolor_enable = settings->bools.video_msg_bgcolor_enable;
   info->menu_is_alive = video_driver_menu_is_alive();

   // The viewport stores its offsets unsigned; the cast brings a negative one back. An x of -8 is
   // kept as 4294967288 and becomes -8 again here.
   info->custom_vp_x = (int32_t)settings->custom_viewport.x;
   info->custom_vp_y = (int32_t)settings->custom_viewport.y;
   info->crt_switch_center_adjust = settings->ints.crt_switch_center_adjust;
   info->hard_sync_frames = settings->uints.video_hard_sync_frames;
   info->aspect_ratio_idx = settings->uints.aspect_ratio_index;
   info->max_swapchain_images = settings->uints.video_max_swapchain_images;
   info->monitor_index = settings->uints.video_monitor_index;
   info->crt_switch_resolution = settings->uints.crt_switch_resolution;
   info->crt_switch_resolution_super = settings->uints.crt_switch_resolution_super;
   info->width = video->width;
   info->height = video->height;
   info->xmb_theme = settings->uints.xmb_theme;
   info->xmb_color_theme = settings->uints.xmb_menu_color_theme;
   info->menu_shader_pipeline = settings->uints.menu_shader_pipeline;
   info->materialui_color_theme = settings->uints.materialui_menu_color_theme;
   info->custom_vp_width = settings->custom_viewport.width;
   info->custom_vp_height = settings->custom_viewport.height;

   info->menu_wallpaper_opacity = settings->floats.menu_wallpaper_opacity;
   info->menu_framebuffer_opacity = settings->floats.menu_framebuffer_opacity;
   info->menu_header_opacity = settings->floats.menu_header_opacity;
   info->menu_footer_opacity = settings->floats.menu_footer_opacity;
   info->refresh_rate = settings->floats.video_refresh_rate;
   info->font_msg_pos_x = settings->floats.video_message_pos_x;
   info->font_msg_pos_y = settings->floats.video_message_pos_y;
   info->font_msg_color_r = settings->floats.video_msg_color_r;
   info->font_msg_color_g = settings->floats.video_msg_color_g;
   info->font_msg_color_b = settings->floats.video_msg_color_b;
   info->xmb_alpha_factor = (float)settings->uints.xmb_alpha_factor;

   info->frame_count = video->frame_count;
   info->frame_time = video->frame_time;
   info->fps = video->last_fps;

   // Once video_context_fill_defaults has run, these four are not NULL: it puts a stub into each
   // slot the context left empty.
   info->cb_update_window_title = video->context.update_window_title;
   info->cb_swap_buffers = video->context.swap_buffers;
   info->cb_get_metrics = video->context.get_metrics;
   info->cb_set_resize = video->context.set_resize;
   info->context_data = video->context_instance;
   // Under the threaded wrapper this is the wrapped driver's instance, not the wrapper.
   info->userdata = video_driver_get_ptr(false);

   if (threaded)
      video_driver_display_unlock();
}

// A core may send more than it declared, or nothing at all: both would
// read or write past the buffers sized from its declared maximum.
static const void *video_driver_bound_frame(struct video_front_state *video, const void *data, unsigned *width,
                                            unsigned *height, size_t pitch)
{
   // Neither value points to pixels, so there is no size to check against a buffer.
   if (!data || data == VIDEO_HW_FRAME_MARKER)
      return data;
   // Becomes a repeat that carries the remembered size, so the caller's next step stores the same
   // width and height again.
   if (*width == 0 || *height == 0)
   {
      if (!video->empty_logged)
         log_warn("[Video]: The core sent a frame of %ux%u; the previous frame is shown again.\n", *width, *height);
      video->empty_logged = true;
      *width = video->cached_width;
      *height = video->cached_height;
      return NULL;
   }
   // RGB565 and 0RGB1555 both take two bytes.
   unsigned bytes = video->pixel_format == KELO_PIXEL_FORMAT_XRGB8888 ? 4 : 2;
   unsigned cap_w = video->frame_capacity;
   // A row cannot hold more pixels than its pitch: 512 bytes at 2 bytes each allow a width of 256.
   // Without this limit the last row would be read past its end.
   if (pitch / bytes < cap_w)
      cap_w = (unsigned)(pitch / bytes);
   unsigned cap_h = video->frame_capacity;
   // A filter's plug-in writes the output of at most the frame it was made
   // for.
   if (video->filter)
   {
      const struct kelo_game_geometry *geom = &runloop_av_info_ptr()->geometry;
      cap_w = cap_w < geom->max_w ? cap_w : geom->max_w;
      cap_h = cap_h < geom->max_h ? cap_h : geom->max_h;
   }
   if (*width <= cap_w && *height <= cap_h)
      return data;
   // The top left part is kept, since pointer and pitch stay as they are. With a capacity of 512,
   // a 640x480 frame is cut to 512x480.
   unsigned new_w = *width < cap_w ? *width : cap_w;
   unsigned new_h = *height < cap_h ? *height : cap_h;
   if (!video->oversize_logged)
      log_warn("[Video]: Frame of %ux%u (pitch %u) is larger than the core's declared maximum; cut to "
               "%ux%u.\n",
               *width, *height, (unsigned)pitch, new_w, new_h);
   // Set after the first warning, so that a core which does this in every frame does not flood the
   // log. init_video clears it.
   video->oversize_logged = true;
   *width = new_w;
   *height = new_h;
   // Happens when the pitch is shorter than one pixel; there is nothing to read then.
   if (new_w == 0)
      return NULL;
   return data;
}

// The filter's picture of the frame, in its output buffer. An output the
// buffer cannot hold is not asked for: the previous picture stays.
static void video_driver_filter_frame(struct video_front_state *video, const void **data, unsigned *width,
                                      unsigned *height, size_t *pitch)
{
   unsigned out_width = 0;
   unsigned out_height = 0;
   // The size has to be known before the filter runs, because softfilter_process is not told how
   // large the buffer is.
   softfilter_get_output_size(video->filter, &out_width, &out_height, *width, *height);
   if (out_width > video->filter_output_width || out_height > video->filter_output_height)
   {
      if (!video->filter_refused_logged)
         log_warn("[Video]: The filter's output of %ux%u is larger than its buffer of %ux%u; the previous "
                  "picture stays.\n",
                  out_width, out_height, video->filter_output_width, video->filter_output_height);
      video->filter_refused_logged = true;
      *data = NULL;
      return;
   }
   // The output rows are packed without padding: 640 pixels of 4 bytes make a pitch of 2560.
   size_t out_pitch = (size_t)out_width * video->filter_bytes_per_pixel;
   softfilter_process(video->filter, video->filter_output, out_pitch, *data, *width, *height, *pitch);
   *data = video->filter_output;
   *width = out_width;
   *height = out_height;
   *pitch = out_pitch;
}

// Takes one frame through all the steps up to the driver. NULL repeats the last picture, and
// VIDEO_HW_FRAME_MARKER takes the place of pixels that have no address here; such frames skip
// conversion and filter but still count and are timed.
void video_driver_frame(const void *data, unsigned width, unsigned height, size_t pitch)
{
   struct video_front_state *video = video_front_state_ptr();
   // Read on entry, so the frame time runs from one call to the next and does not depend on where
   // in this function the work is done.
   uint64_t now = video_clock_usec();
   if (!video->active || !video->driver)
      return;

   // Has to come before the conversion: the converter's buffer holds frame_capacity squared
   // pixels, and only a frame already cut to that is sure to fit.
   data = video_driver_bound_frame(video, data, &width, &height, pitch);

   if (video->pixel_converter && video->pixel_converter->buffer && data && data != VIDEO_HW_FRAME_MARKER &&
       video->pixel_format == KELO_PIXEL_FORMAT_0RGB1555)
   {
      // Same size in and out: the scaler's direct conversion, which
      // allocates nothing.
      struct scaler_context *scaler = &video->pixel_converter->scaler;
      scaler->in_width = scaler->out_width = (int)width;
      scaler->in_height = scaler->out_height = (int)height;
      scaler->in_stride = (int)pitch;
      scaler->out_stride = (int)(2 * width);
      if (scaler_context_init(scaler))
         scaler_context_scale(scaler, video->pixel_converter->buffer, data);
      data = video->pixel_converter->buffer;
      // From here on the frame is packed RGB565, so the pitch follows the width: 256 pixels give
      // 512 bytes.
      pitch = 2 * (size_t)width;
   }

   // Kept after the conversion but before the filter, so a reader of the remembered frame gets
   // unfiltered pixels.
   video_driver_cached_frame_set(data, width, height, pitch);

   struct video_frame_info info;
   video_driver_build_frame_info(&info);

   // The first frame has no predecessor to measure from, so the samples begin with the second.
   if (video->frame_count)
   {
      // The slot is taken before the count goes up, so the first sample lands in slot 0 and later
      // ones overwrite the oldest.
      unsigned slot = (unsigned)(video->frame_time_count % VIDEO_FRAME_TIME_SAMPLES);
      video->frame_time_count++;
      video->frame_time = (float)(now - video->last_frame_time);
      video->frame_time_samples[slot] = (int64_t)video->frame_time;
      video->last_frame_time = now;

      // The first frame wrote the plain title in the else branch below; it is saved here, before
      // the counters are appended to it.
      if (video->frame_count == 1)
         strlcpy(video->title_base, video->window_title, sizeof(video->title_base));

      if (video->frame_count % FPS_UPDATE_INTERVAL == 0)
      {
         uint64_t elapsed = now - video->last_fps_time;
         // 256 frames in 4266667 microseconds give 60.0. Two equal clock readings give 0 instead
         // of a division by zero.
         video->last_fps = elapsed ? (float)(256000000.0 / (double)elapsed) : 0.0f;
         char fps_part[128] = "";
         char frames_part[64] = "";
         if (info.fps_show)
            snprintf(fps_part, sizeof(fps_part), " ||  FPS: %6.1f ", (double)video->last_fps);
         if (info.framecount_show)
            snprintf(frames_part, sizeof(frames_part), " ||  Frames: %llu", (unsigned long long)video->frame_count);
         // The text is rebuilt from title_base, so the counters do not pile up. With both options
         // off, a title that still shows them goes back to the base.
         if (info.fps_show || info.framecount_show)
            snprintf(video->window_title, sizeof(video->window_title), "%s%s%s", video->title_base, fps_part,
                     frames_part);
         else if (strcmp(video->window_title, video->title_base) != 0)
            strlcpy(video->window_title, video->title_base, sizeof(video->window_title));
         video->last_fps_time = now;
         video->title_dirty = true;
      }

      // Written anew for each frame, although the rate in it changes just once per interval; the
      // frame number does move on every time.
      if (info.fps_show && info.framecount_show)
         snprintf(info.fps_text, sizeof(info.fps_text), "FPS: %6.1f || %s: %llu", (double)video->last_fps,
                  msg_text_get(MSG_FRAMES), (unsigned long long)video->frame_count);
      else if (info.fps_show)
         snprintf(info.fps_text, sizeof(info.fps_text), "FPS: %6.1f", (double)video->last_fps);
      else if (info.framecount_show)
         snprintf(info.fps_text, sizeof(info.fps_text), "%s: %llu", msg_text_get(MSG_FRAMES),
                  (unsigned long long)video->frame_count);
   }
   else
   {
      video->last_frame_time = now;
      // The first interval starts here, so the rate worked out at frame 256 covers exactly 256
      // frame times.
      video->last_fps_time = now;
      strlcpy(video->window_title, runloop_system_info_ptr()->title, sizeof(video->window_title));
      if (info.fps_show)
         strlcpy(info.fps_text, msg_text_get(MSG_NOT_AVAILABLE), sizeof(info.fps_text));
      video->title_dirty = true;
   }

   // These were copied before this frame's timing was known, so they are set again. The driver
   // gets the frame time in milliseconds: 16683 microseconds become 16.683.
   info.frame_count = video->frame_count;
   info.frame_time = video->frame_time * 0.001f;
   info.fps = video->last_fps;

   // The recording gets the frame as the core gave it, after the 16-bit
   // conversion (NULL goes on as a repeat of the one before), or with
   // "video_post_filter_record" the filter's output; a GPU recording reads
   // the screen whatever the frame.
   const bool record_filtered = video->filter && info.post_filter_record && data && !recording_reads_viewport();
   // The two recording calls exclude each other, so a frame is recorded at most once: here, or
   // after the filter below.
   if (recording_is_active() && !record_filtered)
      recording_dump_frame(data, width, height, pitch, info.runloop_is_idle);

   if (data && data != VIDEO_HW_FRAME_MARKER && video->filter)
   {
      video_driver_filter_frame(video, &data, &width, &height, &pitch);
      // If the filter's output was refused, data is NULL by now and the recording gets a repeat.
      if (record_filtered && recording_is_active())
         recording_dump_frame(data, width, height, pitch, info.runloop_is_idle);
   }

   video->osd_msg[0] = '\0';
   if (info.font_enable)
   {
      const char *msg = runloop_msg_queue_pull();
      if (msg)
         strlcpy(video->osd_msg, msg, sizeof(video->osd_msg));
   }

   if (info.statistics_show)
   {
      double deviation = 0.0;
      // The result is not checked: without enough samples the deviation stays at 0.
      video_monitor_fps_statistics(NULL, &deviation, NULL);
      info.osd_stat_params = {0.010f, 0.950f, 1.0f, 0.3f, -2, -2, 1.0f, 0xFFFFFFFFu, true, 0};
      const struct kelo_system_av_info *av = runloop_av_info_ptr();
      // The audio front's buffer statistics are not kept in this build: zeros.
      snprintf(info.stat_text, sizeof(info.stat_text),
               "Video Statistics:\n -Frame rate: %6.2f fps\n -Frame time: %6.2f ms\n -Frame time deviation: "
               "%.3f %%\n -Frame count: %llu\n -Viewport: %d x %d x %3.2f\nAudio Statistics:\n -Average buffer "
               "saturation: %.2f %%\n -Standard deviation: %.2f %%\n -Time spent close to underrun: %.2f %%\n "
               "-Time spent close to blocking: %.2f %%\n -Sample count: %d\nCore Geometry:\n -Size: %u x %u\n "
               "-Max Size: %u x %u\n -Aspect: %3.2f\nCore Timing:\n -FPS: %3.2f\n -Sample Rate: %6.2f\n",
               (double)info.fps, (double)info.frame_time, deviation * 100.0, (unsigned long long)info.frame_count,
               (int)info.width, (int)info.height, (double)info.refresh_rate, 0.0, 0.0, 0.0, 0.0, 0, av->geometry.base_w,
               av->geometry.base_h, av->geometry.max_w, av->geometry.max_h, (double)av->geometry.aspect,
               av->timing.frame_rate, av->timing.audio_rate);
   }

   // A driver that returns false switches the front off, and later calls return near the top until
   // active is set again. data can be NULL here, which asks for the last picture.
   video->active = video->driver->frame(video->instance, data, width, height, video->frame_count, (unsigned)pitch,
                                        video->osd_msg, &info);
   // Raised after the call, so the driver sees the first frame as number 0.
   video->frame_count++;

   // Pushed after this frame's message was pulled, so the text can show with the next frame at the
   // earliest.
   if (info.fps_show || info.framecount_show)
      runloop_msg_queue_push(info.fps_text, 2, 1, true);

   // Gets the size as the driver got it, after any filter.
   crt_switch_frame(width, height, &info);
}
