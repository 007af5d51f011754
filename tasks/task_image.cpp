/*
 * Maps a file step by step on a task, then decodes a picture into pixels or passes a sound on as
 * raw bytes. task_push_image_load builds the records and queues the task. Each handler call moves
 * nbio->status onward: open, map, hand over. At the hand-over on_loaded attaches a decoder, and
 * task_image_iterate then drives it through image->status. The decoder works on the mapped bytes,
 * so the mapping stays open until the cleanup.
 */
#include "tasks/task_image.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "kelora-common/file/nbio.h"
#include "kelora-common/formats/image.h"
#include "kelora-common/log/log.h"

// The phases run in this order. A stepwise decoder goes through all four; one that ends in its
// first process step jumps from TRANSFER_DONE to PROCESS_DONE.
enum image_status
{
   IMAGE_STATUS_TRANSFER = 0,
   IMAGE_STATUS_TRANSFER_DONE,
   IMAGE_STATUS_PROCESS,
   IMAGE_STATUS_PROCESS_DONE
};

struct image_task_state;
// Returns -1 for failure. task_image_iterate looks at the result in the TRANSFER_DONE phase alone,
// as the finishing step has no failure to report.
typedef int (*image_step_cb)(struct image_task_state *image);

// The picture side of a file-read task.
struct image_task_state
{
   enum image_type type;
   enum image_status status;
   // Holds back the TRANSFER phase until task_image_file_loaded has given the decoder its bytes.
   bool blocking;
   bool processing;
   // Set to true by task_image_finalize; until then task_image_iterate does not report the picture
   // as ready.
   bool finished;
   int final_state;
   // The most decoder steps one handler call takes, here while processing and in the next field
   // while transferring, so that decoding is spread over several calls.
   unsigned processing_pos_increment;
   unsigned pos_increment;
   // The byte count of the file, not of the pixels.
   size_t size;
   void *decoder;
   // What the TRANSFER_DONE and PROCESS_DONE phases call: task_image_process at first,
   // task_image_finalize from then on.
   image_step_cb cb;
   unsigned width;
   unsigned height;
   // Owned here until task_image_iterate moves them into the callback's texture_image; pixels
   // never handed over are freed by the cleanup.
   uint32_t *pixels;
   bool supports_rgba;
   bool failed;
};

// A new picture type needs a case here: NBIO_KIND_NONE sends the file down the handler's raw-byte
// branch instead of decoding it.
static enum nbio_kind task_image_kind(enum image_type type)
{
   switch (type)
   {
      case IMAGE_TYPE_PNG:
         return NBIO_KIND_PNG;
      case IMAGE_TYPE_JPEG:
         return NBIO_KIND_JPEG;
      case IMAGE_TYPE_BMP:
         return NBIO_KIND_BMP;
      case IMAGE_TYPE_TGA:
         return NBIO_KIND_TGA;
      default:
         return NBIO_KIND_NONE;
   }
}

// Clears the pointer, so that the cleanup does not free a decoder again that a failed start has
// already freed.
static void task_image_free_decoder(struct image_task_state *image)
{
   if (image->decoder)
      image_transfer_free(image->decoder, image->type);
   image->decoder = NULL;
}

static int task_image_finalize(struct image_task_state *image)
{
   // The temporary picture shares the pixel buffer, so the shift changes image->pixels in place.
   // After an error it is skipped, as the pixels may be missing or incomplete.
   if (image->final_state != IMAGE_PROCESS_ERROR && image->final_state != IMAGE_PROCESS_ERROR_END)
   {
      struct texture_image picture = {image->width, image->height, image->pixels, image->supports_rgba};
      if (image->supports_rgba)
         image_color_shift(0, 8, 16, 24, &picture);
   }
   image->processing = false;
   image->blocking = true;
   image->finished = true;
   return 0;
}

// A failed decoder step ends the picture: the task then finishes with an
// error rather than waiting for a finished flag that never comes.
static void task_image_fail(struct image_task_state *image)
{
   image->failed = true;
   image->final_state = IMAGE_PROCESS_ERROR_END;
   image->status = IMAGE_STATUS_PROCESS_DONE;
   image->cb = task_image_finalize;
}

static int task_image_process_step(struct image_task_state *image)
{
   unsigned w = 0, h = 0;
   int ret = image_transfer_process(image->decoder, image->type, &image->pixels, image->size, &w, &h);
   if (ret != IMAGE_PROCESS_ERROR_END)
   {
      // A step that reports 0 keeps the size known so far: after 640 by 480, a step giving 0 by 0
      // leaves 640 by 480.
      image->width = w ? w : image->width;
      image->height = h ? h : image->height;
   }
   return ret;
}

// The first decoder step. A decoder that finishes at once (JPEG, BMP,
// TGA) goes straight to the finishing step; the others go on stepwise.
static int task_image_process(struct image_task_state *image)
{
   int ret = task_image_process_step(image);
   image->cb = task_image_finalize;
   if (ret == IMAGE_PROCESS_ERROR || ret == IMAGE_PROCESS_ERROR_END)
      return -1;
   if (ret == IMAGE_PROCESS_END)
   {
      image->processing = false;
      image->final_state = ret;
      image->status = IMAGE_STATUS_PROCESS_DONE;
      return 0;
   }
   image->processing = true;
   return 0;
}

// The on_loaded step of a picture; -1 makes the handler cancel the task. The size is taken from
// the mapping, since the handler passes 0.
static int task_image_file_loaded(struct nbio_handle *nbio, size_t)
{
   struct image_task_state *image = (struct image_task_state *)nbio->data;
   size_t size = 0;
   const uint8_t *bytes = (const uint8_t *)nbio_mmap_win32.get_ptr(nbio->handle, &size);
   if (!bytes || !size)
      return -1;

   image->decoder = image_transfer_new(image->type);
   if (!image->decoder)
      return -1;
   image_transfer_set_buffer(image->decoder, image->type, bytes, size);
   image->size = size;
   // Mapped files are below 4 GiB, so the step counts fit.
   image->pos_increment = size / 2 ? (unsigned)(size / 2) : 1;
   // Both counts are at least 1: a file of 1000 bytes gives 500 and 250, one of 1 byte gives 1 and
   // 1. With a count of 0 the loops would take no step and the picture would never leave its
   // phase.
   image->processing_pos_increment = size / 4 ? (unsigned)(size / 4) : 1;
   if (!image_transfer_start(image->decoder, image->type))
   {
      task_image_free_decoder(image);
      return -1;
   }
   image->blocking = false;
   image->finished = false;
   nbio->is_finished = true;
   return 0;
}

// One picture step; true when the picture is ready for the callback.
static bool task_image_iterate(struct nbio_handle *nbio, struct task_record *task)
{
   struct image_task_state *image = (struct image_task_state *)nbio->data;

   switch (image->status)
   {
      case IMAGE_STATUS_TRANSFER:
         if (image->blocking || image->finished)
            break;
         if (image->type == IMAGE_TYPE_PNG)
         {
            unsigned i;
            for (i = 0; i < image->pos_increment; i++)
               if (!image_transfer_iterate(image->decoder, image->type))
                  break;
            // Leaving the loop early means the decoder wanted no further step. After a full count
            // the phase stays, and the next call goes on from there.
            if (i < image->pos_increment)
               image->status = IMAGE_STATUS_TRANSFER_DONE;
         }
         else
            image->status = IMAGE_STATUS_TRANSFER_DONE;
         break;
      case IMAGE_STATUS_TRANSFER_DONE:
         // The first step runs here. When it neither fails nor asks for more steps, it has already
         // set PROCESS_DONE itself.
         if (image->cb(image) == -1)
            task_image_fail(image);
         else if (image->processing)
            image->status = IMAGE_STATUS_PROCESS;
         break;
      case IMAGE_STATUS_PROCESS:
         for (unsigned i = 0; i < image->processing_pos_increment; i++)
         {
            int ret = task_image_process_step(image);
            if (ret != IMAGE_PROCESS_NEXT)
            {
               image->final_state = ret;
               image->status = IMAGE_STATUS_PROCESS_DONE;
               // Every result but IMAGE_PROCESS_NEXT ends the loop, and of those only
               // IMAGE_PROCESS_END is a success.
               if (ret != IMAGE_PROCESS_END)
                  task_image_fail(image);
               break;
            }
         }
         break;
      case IMAGE_STATUS_PROCESS_DONE:
         image->cb(image);
         nbio->is_finished = true;
         break;
   }

   // A cancelled task gives false even when its picture is complete; the handler's last block then
   // ends it with an error.
   if (!nbio->is_finished || !image->finished || task_get_cancelled(task))
      return false;
   if (image->failed)
   {
      task_set_error(task, strdup("Failed to decode the picture."));
      return true;
   }
   struct texture_image *picture = (struct texture_image *)malloc(sizeof(*picture));
   if (!picture)
   {
      task_set_error(task, strdup("Out of memory."));
      return true;
   }
   picture->width = image->width;
   picture->height = image->height;
   picture->pixels = image->pixels;
   picture->supports_rgba = image->supports_rgba;
   // The pixels now belong to the callback's picture; without this the cleanup would free them
   // under it.
   image->pixels = NULL;
   task_set_data(task, picture);
   return true;
}

// A sound's file, copied out of the mapping that the task's cleanup
// closes, for the completion on the main thread.
static void task_file_hand_over(struct nbio_handle *nbio, struct task_record *task)
{
   size_t size = 0;
   const void *bytes = nbio_mmap_win32.get_ptr(nbio->handle, &size);
   // NULL stands for an empty file as well as for lack of memory; the error text below tells them
   // apart by bytes and size. The zeroed fields let a half-built record be freed.
   struct nbio_buf *data = bytes && size ? (struct nbio_buf *)calloc(1, sizeof(*data)) : NULL;
   if (data)
   {
      data->buf = malloc(size);
      data->path = strdup(nbio->path);
   }
   if (!data || !data->buf || !data->path)
   {
      if (data)
      {
         free(data->buf);
         free(data->path);
         free(data);
      }
      task_set_error(task, strdup(bytes && size ? "Out of memory." : "The file is empty."));
      task_set_finished(task, true);
      return;
   }
   memcpy(data->buf, bytes, size);
   data->bufsize = size;
   task_set_data(task, data);
   task_set_finished(task, true);
}

// A status reached in one block is taken up by the next within the same call, so the last mapping
// step, on_loaded and the first decoder step can fall together. Only a successful open returns
// early.
void task_image_load_handler(struct task_record *task)
{
   struct nbio_handle *nbio = (struct nbio_handle *)task->state;

   switch (nbio->status)
   {
      case NBIO_STATUS_INIT:
         if (nbio->path && *nbio->path)
            nbio->handle = nbio_mmap_win32.open(nbio->path, NBIO_READ);
         // An empty path leaves the handle NULL too. The status stays at INIT, so the middle
         // blocks are passed over and the last one finishes the task.
         if (!nbio->handle)
         {
            task_set_cancelled(task);
            break;
         }
         nbio->status = NBIO_STATUS_TRANSFER;
         nbio_mmap_win32.begin_read(nbio->handle);
         return;
      case NBIO_STATUS_TRANSFER:
      case NBIO_STATUS_TRANSFER_FINISHED:
      case NBIO_STATUS_HANDED_OVER:
         break;
   }

   if (nbio->status == NBIO_STATUS_TRANSFER)
   {
      nbio->pos_increment = 5;
      if (!nbio->is_finished)
         for (unsigned i = 0; i < nbio->pos_increment; i++)
            if (nbio_mmap_win32.iterate(nbio->handle))
            {
               nbio->status = NBIO_STATUS_TRANSFER_FINISHED;
               break;
            }
   }
   if (nbio->status == NBIO_STATUS_TRANSFER_FINISHED)
   {
      // The status moves on even after a failure, but the cancel keeps the next block away from a
      // decoder that was not set up.
      if (nbio->on_loaded && nbio->on_loaded(nbio, 0) == -1)
         task_set_cancelled(task);
      nbio->status = NBIO_STATUS_HANDED_OVER;
   }
   if (nbio->status == NBIO_STATUS_HANDED_OVER && !task_get_cancelled(task))
   {
      // The picture kinds are neighbours in the enum, from JPEG (1) to BMP (4), and this range
      // test relies on that.
      if (nbio->kind >= NBIO_KIND_JPEG && nbio->kind <= NBIO_KIND_BMP)
      {
         if (task_image_iterate(nbio, task))
            task_set_finished(task, true);
      }
      else
         task_file_hand_over(nbio, task);
   }

   if (task_get_cancelled(task))
   {
      task_set_error(task, strdup("Task canceled."));
      task_set_finished(task, true);
   }
}

static void task_image_load_free(struct task_record *task)
{
   struct nbio_handle *nbio = (struct nbio_handle *)task->state;
   if (!nbio)
      return;
   struct image_task_state *image = (struct image_task_state *)nbio->data;
   if (image)
   {
      // The decoder goes before the mapping, because it was given a pointer into the mapped bytes.
      task_image_free_decoder(image);
      free(image->pixels);
      free(image);
   }
   free(nbio->path);
   nbio_mmap_win32.free(nbio->handle);
   free(nbio);
}

bool task_push_image_load(const char *path, task_callback_t callback)
{
   enum image_type type = image_texture_get_type(path);
   if (type == IMAGE_TYPE_NONE)
   {
      log_warn("[image load] '%s' is not a picture of a known type.\n", path ? path : "");
      return false;
   }

   struct nbio_handle *nbio = (struct nbio_handle *)calloc(1, sizeof(*nbio));
   struct image_task_state *image = (struct image_task_state *)calloc(1, sizeof(*image));
   char *copy = strdup(path);
   struct task_record *task = task_init();
   // Nothing is linked together yet, so each pointer is either NULL or a separate block, and one
   // branch can free them all.
   if (!nbio || !image || !copy || !task)
   {
      log_error("[image load] Failed to open '%s': %s.\n", path, strerror(errno));
      free(nbio);
      free(image);
      free(copy);
      free(task);
      return false;
   }

   image->type = type;
   image->status = IMAGE_STATUS_TRANSFER;
   image->blocking = true;
   image->cb = task_image_process;
   image->supports_rgba = (nbio->status_flags & NBIO_FLAG_IMAGE_SUPPORTS_RGBA) != 0;
   nbio->kind = task_image_kind(type);
   nbio->path = copy;
   nbio->data = image;
   nbio->on_loaded = task_image_file_loaded;

   task->handler = task_image_load_handler;
   task->cleanup = task_image_load_free;
   task->callback = callback;
   task->state = nbio;
   return task_queue_push(task);
}
