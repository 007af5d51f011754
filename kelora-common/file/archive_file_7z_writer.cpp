#include "kelora-common/file/archive_file_7z_writer.h"

#include "kelora-common/threads/threads.h"

#include <lzma-sdk/7zCrc.h>

#include <stdlib.h>

struct sevenzip_writer
{
   struct thread_record *thread;
   struct mutex *lock;
   struct condition *work; // a piece was handed on, or the writer ends
   struct condition *done; // the piece in hand was handled
   sevenzip_sink sink;
   void *target;
   const uint8_t *data;
   size_t length;
   bool busy; // a piece is in hand
   bool quit;
   bool ok;
   UInt32 crc;
};

// The checksum is taken before the write, while the piece is still warm in
// the cache from its decode.
static void sevenzip_writer_handle(struct sevenzip_writer *w, const uint8_t *data, size_t length)
{
   w->crc = CrcUpdate(w->crc, data, length);
   if (!w->sink(w->target, data, length))
      w->ok = false;
}

static void sevenzip_writer_loop(void *userdata)
{
   struct sevenzip_writer *w = (struct sevenzip_writer *)userdata;
   mutex_lock(w->lock);
   for (;;)
   {
      while (!w->busy && !w->quit)
         condvar_wait_timeout(w->work, w->lock, -1);
      if (!w->busy)
         break;
      // The caller touches none of the entry's state while a piece is in
      // hand, so the piece is handled unlocked.
      mutex_unlock(w->lock);
      sevenzip_writer_handle(w, w->data, w->length);
      mutex_lock(w->lock);
      w->busy = false;
      condvar_signal(w->done);
   }
   mutex_unlock(w->lock);
}

struct sevenzip_writer *sevenzip_writer_new(void)
{
   struct sevenzip_writer *w = (struct sevenzip_writer *)calloc(1, sizeof(*w));
   if (!w)
      return NULL;
   w->lock = mutex_new();
   w->work = condvar_new();
   w->done = condvar_new();
   if (w->lock && w->work && w->done)
      w->thread = thread_create(sevenzip_writer_loop, w);
   return w;
}

static void sevenzip_writer_wait(struct sevenzip_writer *w)
{
   mutex_lock(w->lock);
   while (w->busy)
      condvar_wait_timeout(w->done, w->lock, -1);
   mutex_unlock(w->lock);
}

void sevenzip_writer_free(struct sevenzip_writer *writer)
{
   if (!writer)
      return;
   if (writer->thread)
   {
      mutex_lock(writer->lock);
      writer->quit = true;
      condvar_signal(writer->work);
      mutex_unlock(writer->lock);
      thread_join(writer->thread);
   }
   condvar_free(writer->done);
   condvar_free(writer->work);
   mutex_free(writer->lock);
   free(writer);
}

void sevenzip_writer_begin(struct sevenzip_writer *writer, sevenzip_sink sink, void *target)
{
   sevenzip_writer_wait(writer);
   writer->sink = sink;
   writer->target = target;
   writer->ok = true;
   writer->crc = CRC_INIT_VAL;
}

bool sevenzip_writer_put(struct sevenzip_writer *writer, const uint8_t *data, size_t length)
{
   if (!writer->thread)
   {
      if (writer->ok)
         sevenzip_writer_handle(writer, data, length);
      return writer->ok;
   }
   sevenzip_writer_wait(writer);
   if (!writer->ok)
      return false;
   mutex_lock(writer->lock);
   writer->data = data;
   writer->length = length;
   writer->busy = true;
   condvar_signal(writer->work);
   mutex_unlock(writer->lock);
   return true;
}

bool sevenzip_writer_finish(struct sevenzip_writer *writer, uint32_t *crc)
{
   sevenzip_writer_wait(writer);
   *crc = CRC_GET_DIGEST(writer->crc);
   return writer->ok;
}
