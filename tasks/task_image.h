#ifndef TASKS_TASK_IMAGE_H
#define TASKS_TASK_IMAGE_H

#include <stddef.h>
#include <stdint.h>

#include "kelora-common/queues/task_queue.h"

// What a file-read task reads for.
enum nbio_kind
{
   NBIO_KIND_NONE = 0,
   NBIO_KIND_JPEG,
   NBIO_KIND_PNG,
   NBIO_KIND_TGA,
   NBIO_KIND_BMP,
   NBIO_KIND_OGG,
   NBIO_KIND_FLAC,
   NBIO_KIND_MP3,
   NBIO_KIND_MOD,
   NBIO_KIND_WAV
};

enum nbio_status
{
   NBIO_STATUS_INIT = 0,
   NBIO_STATUS_TRANSFER,
   NBIO_STATUS_TRANSFER_FINISHED,
   NBIO_STATUS_HANDED_OVER
};

// The video driver wants RGBA-ordered pictures.
#define NBIO_FLAG_IMAGE_SUPPORTS_RGBA 2

// The state of a file-read task: the file mapped through nbio_mmap_win32
// and handed to the code of its kind once mapped.
struct nbio_handle
{
   enum nbio_kind kind;
   uint8_t is_finished;
   enum nbio_status status;
   unsigned pos_increment;
   unsigned status_flags;
   void *data;
   char *path;
   void *handle;
   int (*on_loaded)(struct nbio_handle *nbio, size_t size);
};

// What a file-read task for a sound kind hands its completion as task
// data, owned by it: a copy of the whole file and of its path.
struct nbio_buf
{
   void *buf;
   size_t bufsize;
   char *path;
};

// The file-read handler, one step: open, map, hand over, then the kind's
// own step (pictures: a bounded share of the decoding; sounds: the file's
// bytes as an nbio_buf for the completion).
void task_image_load_handler(struct task_record *task);

// Queues the decoding of the picture at path; the callback gets a new
// texture_image (ARGB8888, owned by the callback) or NULL with an error.
// False when the path is no picture type or memory runs out.
bool task_push_image_load(const char *path, task_callback_t callback);

#endif
