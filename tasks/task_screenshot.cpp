/*
 * Turns one picture into a PNG file, either within the call or in a blocking task. take_screenshot
 * reads the run loop's flags, screenshot_dump_with_options picks the source (viewport, cached
 * frame or raw frame), and screenshot_prepare gathers everything into one heap job. The job then
 * owns the pixel block and the output rows until screenshot_job_free. screenshot_write_png
 * converts and saves, called directly or from the task's step. Only the task's callback or the
 * direct path touches the image history, so the step itself never does.
 */
#include "tasks/task_screenshot.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "config/configuration.h"
#include "content/content_history.h"
#include "content/playlist.h"
#include "gfx/scaler/scaler.h"
#include "gfx/video_driver.h"
#include "gfx/video_front.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/formats/png/kpng.h"
#include "kelora-common/log/log.h"
#include "kelora-common/queues/task_queue.h"
#include "kelora-common/streams/file_stream.h"
#include "kelora-common/string/stdstring.h"
#include "kelora-common/vfs/vfs.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"
#include "run/run_state.h"
#include "run/runloop_msg.h"

// Owns userbuf and out_buffer. It is allocated zeroed, so a job abandoned halfway can go to
// screenshot_job_free at any point.
struct screenshot_job
{
   bool bgr24;
   bool silence;
   bool is_idle;
   bool is_paused;
   bool history_list_enable;
   // Signed byte distance from one row to the next as seen from frame; negative when frame is the
   // last row of a top-down picture.
   int pitch;
   unsigned width;
   unsigned height;
   enum kelo_pixel_format pixel_format;
   uint8_t *out_buffer;
   // Points into userbuf, possibly at its last row, so it is never freed itself.
   const uint8_t *frame;
   char filename[PATH_MAX_LENGTH];
   char shotname[256];
   void *userbuf;
   struct scaler_context scaler;
};

// Frees a job in any state of completion. The scaler context may be merely zeroed, or already
// released by screenshot_write_png.
static void screenshot_job_free(struct screenshot_job *job)
{
   if (!job)
      return;
   scaler_context_free(&job->scaler);
   free(job->out_buffer);
   free(job->userbuf);
   free(job);
}

// The PNG goes to a temporary file beside the target, which takes the
// target's place only once completely written: a failed screenshot leaves
// no partial file and keeps an older one of the same name.
static bool screenshot_save_png(const char *filename, const uint8_t *pixels, unsigned width, unsigned height)
{
   char temporary[PATH_MAX_LENGTH];
   // strlcpy returns the full length of the source, so adding the 4 characters of ".tmp" and
   // comparing with >= also leaves room for the terminator. A name too long is refused rather than
   // cut, since a cut name would be another file.
   if (strlcpy(temporary, filename, sizeof(temporary)) + 4 >= sizeof(temporary))
      return false;
   strlcat(temporary, ".tmp", sizeof(temporary));
   if (png_save_bgr24(temporary, pixels, width, height, (size_t)width * 3) && vfs_rename(temporary, filename) == 0)
      return true;
   // Reached when either the encoding or the rename failed; in both cases the temporary must not
   // stay behind.
   file_stream_delete(temporary);
   return false;
}

// Converts the job's frame to tightly packed BGR rows and saves them. It releases out_buffer at
// the end, so it can run only once per job.
static bool screenshot_write_png(struct screenshot_job *job)
{
   struct scaler_context *scaler = &job->scaler;
   if (job->bgr24)
      scaler->in_fmt = SCALER_FMT_BGR24;
   else if (job->pixel_format == KELO_PIXEL_FORMAT_XRGB8888)
      scaler->in_fmt = SCALER_FMT_ARGB8888;
   else
      // The video front hands 0RGB1555 frames on as RGB565.
      scaler->in_fmt = SCALER_FMT_RGB565;
   // Input and output sizes are equal, so the scaler only changes the pixel format and the row
   // order.
   scaler->in_width = scaler->out_width = (int)job->width;
   scaler->in_height = scaler->out_height = (int)job->height;
   scaler->out_fmt = SCALER_FMT_BGR24;
   scaler->scaler_type = SCALER_TYPE_POINT;
   // Read from the last row given backwards: the cached frame (given from
   // its last row with a negated pitch) and the bottom-up viewport read
   // both come out top row first.
   scaler->in_stride = -job->pitch;
   scaler->out_stride = (int)job->width * 3;
   bool ok = scaler_context_init(scaler);
   if (ok)
   {
      // With 3 rows and a raw frame given from its last row with pitch -P, this is last - 2P, the
      // top row, and the stride of +P walks down. With a copied frame the block holds rows 2, 1, 0
      // at a positive pitch, so this is its third row, again the top one, and the stride walks
      // back. The cast keeps the product signed.
      const uint8_t *first = job->frame + (intptr_t)(job->height - 1) * job->pitch;
      scaler_context_scale(scaler, job->out_buffer, first);
      ok = screenshot_save_png(job->filename, job->out_buffer, job->width, job->height);
   }
   scaler_context_free(scaler);
   free(job->out_buffer);
   // Cleared because screenshot_job_free frees the same pointer later.
   job->out_buffer = NULL;
   return ok;
}

// The playlist file is written only when the push reports success. There may be no image history
// at all, and then nothing happens.
static void screenshot_add_to_history(const char *filename)
{
   struct playlist *history = content_history_get(CONTENT_HISTORY_IMAGES);
   if (history && playlist_push(history, filename, NULL, "builtin", "imageviewer", NULL, NULL))
      playlist_write_file(history);
}

// The image history belongs to the main thread (the menu shows it), so the
// task hands the file name to its callback, which the queue calls there.
static void screenshot_task_callback(struct task_record *, void *task_data, void *, const char *)
{
   char *filename = (char *)task_data;
   // The name is absent when the screenshot failed, was silenced or the history is off. The string
   // is the callback's to free.
   if (filename)
      screenshot_add_to_history(filename);
   free(filename);
}

// Called by the step's last pass and also registered as the task's cleanup. Clearing state lets a
// second call find nothing to free.
static void screenshot_task_cleanup(struct task_record *task)
{
   screenshot_job_free((struct screenshot_job *)task->state);
   task->state = NULL;
}

// Works in two passes: the first writes the PNG and sets the progress to 100, the second sees the
// 100, frees the job and finishes the task.
static void screenshot_task_step(struct task_record *task)
{
   struct screenshot_job *job = (struct screenshot_job *)task->state;
   if (task->progress == 100)
   {
      screenshot_task_cleanup(task);
      task_set_finished(task, true);
      return;
   }
   if (screenshot_write_png(job))
   {
      // A copy is handed over because the job, with its filename, is freed before the task is
      // marked finished.
      if (!job->silence && job->history_list_enable)
         task_set_data(task, strdup(job->filename));
   }
   else
      runloop_msg_queue_push(msg_text_get(MSG_FAILED_TO_TAKE_SCREENSHOT), 1, job->is_paused ? 1 : 180, true);
   // Set after a failure too, so the next pass ends the task instead of trying the write again.
   task_set_progress(task, 100);
}

static void screenshot_file_name(struct screenshot_job *job, const char *name_base, bool fullpath)
{
   const struct settings *settings = config_get_ptr();
   // Tested before silence: a complete path is used as it stands, with no ".png" added even for a
   // silent screenshot.
   if (fullpath)
   {
      strlcpy(job->filename, name_base, sizeof(job->filename));
      return;
   }
   if (job->silence)
   {
      strlcpy(job->filename, name_base, sizeof(job->filename));
      strlcat(job->filename, ".png", sizeof(job->filename));
      return;
   }

   char dir[PATH_MAX_LENGTH];
   if (str_is_empty(settings->paths.screenshot_directory) || settings->bools.screenshots_in_content_dir)
      path_copy_basedir(dir, name_base, sizeof(dir));
   else
   {
      strlcpy(dir, settings->paths.screenshot_directory, sizeof(dir));
      // The default folder may not exist yet on a fresh installation.
      path_mkdir(dir);
   }

   if (settings->bools.auto_screenshot_filename)
   {
      const char *base = path_basename(name_base);
      // Without content there is no name to build on, so the core's name stands in, or the
      // program's when no core name is known.
      if (str_is_empty(name_base))
      {
         const char *core = runloop_system_info_ptr()->info.core_name;
         base = str_is_empty(core) ? "Vantoro" : core;
      }
      path_make_dated_name(job->shotname, base, "png", sizeof(job->shotname));
   }
   else
   {
      // The same content gives the same name each time here, so a new screenshot replaces the
      // previous one.
      strlcpy(job->shotname, path_basename(name_base), sizeof(job->shotname));
      strlcat(job->shotname, ".png", sizeof(job->shotname));
   }
   path_join(job->filename, dir, job->shotname, sizeof(job->filename));
}

// The rows in the order given, into a block of the job's own.
static bool screenshot_copy_frame(struct screenshot_job *job, const void *frame, int pitch, size_t row_bytes)
{
   uint8_t *copy = (uint8_t *)malloc(row_bytes * job->height);
   if (!copy)
      return false;
   // A negative pitch walks upwards through the source, so the index is widened to a signed type
   // before the multiplication.
   for (unsigned y = 0; y < job->height; y++)
      memcpy(copy + y * row_bytes, (const uint8_t *)frame + (intptr_t)y * pitch, row_bytes);
   // From here the copy belongs to the job. The new pitch is positive and without padding: 320
   // pixels of 2 bytes from a pitch of -1024 become rows of 640.
   job->userbuf = copy;
   job->frame = copy;
   job->pitch = (int)row_bytes;
   return true;
}

bool screenshot_prepare(const char *name_base, const void *frame, unsigned width, unsigned height, int pitch,
                        bool bgr24, void *userbuf, bool silence, bool is_idle, bool is_paused, bool fullpath,
                        bool use_thread)
{
   const struct settings *settings = config_get_ptr();
   struct screenshot_job *job = (struct screenshot_job *)calloc(1, sizeof(*job));
   if (!job)
   {
      // The caller gave userbuf away with the call, so it is freed on this path too, where no job
      // exists to own it.
      free(userbuf);
      return false;
   }
   job->userbuf = userbuf;
   job->bgr24 = bgr24;
   job->silence = silence;
   job->is_idle = is_idle;
   job->is_paused = is_paused;
   job->history_list_enable = settings->bools.history_list_enable;
   job->width = width;
   job->height = height;
   job->pitch = pitch;
   job->frame = (const uint8_t *)frame;
   job->pixel_format = video_driver_get_pixel_format();

   size_t pixel_bytes = bgr24 ? 3 : job->pixel_format == KELO_PIXEL_FORMAT_XRGB8888 ? 4 : 2;
   // The sizes are checked before the copy, which relies on them. Once the job holds userbuf,
   // screenshot_job_free is all a failure needs.
   if (!frame || !width || !height || !name_base ||
       (!userbuf && !screenshot_copy_frame(job, frame, pitch, width * pixel_bytes)))
   {
      screenshot_job_free(job);
      return false;
   }
   screenshot_file_name(job, name_base, fullpath);
   job->out_buffer = (uint8_t *)malloc((size_t)width * height * 3);
   if (!job->out_buffer)
   {
      screenshot_job_free(job);
      return false;
   }

   if (!use_thread)
   {
      // Without a task the result is that of the written file, and the history entry is made
      // directly on the calling thread.
      bool ok = screenshot_write_png(job);
      if (ok && !silence && job->history_list_enable)
         screenshot_add_to_history(job->filename);
      screenshot_job_free(job);
      return ok;
   }

   struct task_record *task = task_init();
   if (!task)
   {
      screenshot_job_free(job);
      return false;
   }
   task->type = TASK_TYPE_BLOCKING;
   task->state = job;
   task->handler = screenshot_task_step;
   task->callback = screenshot_task_callback;
   task->cleanup = screenshot_task_cleanup;
   if (!silence)
      task->title = strdup(msg_text_get(MSG_TAKING_SCREENSHOT));
   // True here means queued, not written; a later failure is shown as a message by the step.
   return task_queue_push(task);
}

static bool screenshot_from_cached_frame(const char *name_base, bool silence, bool is_idle, bool is_paused,
                                         bool fullpath, bool use_thread)
{
   const void *data = NULL;
   unsigned width = 0, height = 0;
   size_t pitch = 0;
   video_driver_cached_frame_get(&data, &width, &height, &pitch);
   // The hardware-frame marker is no pixel data.
   if (!data || video_driver_cached_frame_is_hw() || !width || !height || pitch > INT32_MAX)
      return false;
   // The pitch was checked against INT32_MAX, so it can be negated as an int below. No userbuf is
   // passed, which makes screenshot_prepare copy the rows.
   const uint8_t *last = (const uint8_t *)data + (size_t)(height - 1) * pitch;
   return screenshot_prepare(name_base, last, width, height, -(int)pitch, false, NULL, silence, is_idle, is_paused,
                             fullpath, use_thread);
}

// The shaded output as the driver shows it, bottom row first. False when
// the driver gives no picture; the caller then falls back to the frame.
static bool screenshot_from_viewport(const char *name_base, bool silence, bool is_paused, bool is_idle, bool fullpath,
                                     bool use_thread, bool *taken)
{
   video_driver_set_texture_enable(false, false);
   if (!is_idle)
      video_driver_redraw_cached_frame();
   // Zeroed first, so a driver that fills in nothing is seen as giving no picture.
   struct video_viewport vp = {};
   video_driver_get_viewport_info(&vp);
   if (!vp.width || !vp.height)
      return false;
   uint8_t *buffer = (uint8_t *)malloc((size_t)vp.width * vp.height * 3);
   if (!buffer)
      return false;
   if (!video_driver_read_viewport(buffer, is_idle))
   {
      log_warn("[Video]: Viewport read failed; taking the screenshot from the core's frame.\n");
      free(buffer);
      return false;
   }
   *taken = screenshot_prepare(name_base, buffer, vp.width, vp.height, (int)vp.width * 3, true, buffer, silence,
                               is_idle, is_paused, fullpath, use_thread);
   // True says that the viewport was read, even when the job then failed; that outcome is in
   // taken, and the caller does not fall back.
   return true;
}

// The order here is is_paused, is_idle, while screenshot_prepare and screenshot_from_cached_frame
// take is_idle first. All are bool, so the compiler does not notice a swap.
bool screenshot_dump_with_options(const char *name_base, bool silence, bool is_paused, bool is_idle,
                                  bool has_valid_framebuffer, bool fullpath, bool use_thread)
{
   const struct settings *settings = config_get_ptr();
   if (str_is_empty(settings->paths.screenshot_directory) && str_is_empty(name_base))
      return false;
   if (!name_base)
      name_base = "";

   const struct video_driver *driver = video_driver_get_table();
   bool viewport_read =
      driver && driver->read_viewport && driver->viewport_info &&
      (settings->bools.video_gpu_screenshot || (video_driver_is_hw_context() && !video_driver_has_read_frame_raw()));
   if (viewport_read)
   {
      bool taken = false;
      if (screenshot_from_viewport(name_base, silence, is_paused, is_idle, fullpath, use_thread, &taken))
         return taken;
   }

   if (!has_valid_framebuffer)
      return screenshot_from_cached_frame(name_base, silence, is_idle, is_paused, fullpath, use_thread);

   if (!video_driver_has_read_frame_raw())
      return false;
   unsigned width = 0, height = 0;
   size_t pitch = 0;
   // Fills in the cached frame's measures as starting values for the raw read, which may change
   // them; the pixel pointer is not asked for.
   video_driver_cached_frame_get(NULL, &width, &height, &pitch);
   void *frame = video_driver_read_frame_raw(&width, &height, &pitch);
   if (!frame || !width || !height || pitch > INT32_MAX)
   {
      free(frame);
      return false;
   }
   // The raw frame is the job's; the video front keeps its own cached frame.
   const uint8_t *last = (const uint8_t *)frame + (size_t)(height - 1) * pitch;
   // Passing frame as userbuf hands the block over without a copy, and the job frees it.
   return screenshot_prepare(name_base, last, width, height, -(int)pitch, false, frame, silence, is_idle, is_paused,
                             fullpath, use_thread);
}

bool take_screenshot(const char *name_base, bool silence, bool has_valid_framebuffer, bool fullpath, bool use_thread)
{
   bool is_paused = runloop_get_paused();
   bool is_idle = runloop_get_idle();
   bool ok =
      screenshot_dump_with_options(name_base, silence, is_paused, is_idle, has_valid_framebuffer, fullpath, use_thread);
   // Done whether or not the screenshot succeeded, since the viewport path may have changed what
   // is on screen.
   if (is_paused && !is_idle)
      video_driver_redraw_cached_frame();
   return ok;
}
