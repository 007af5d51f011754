#include "kelora-common/file/archive_file_7z_writer.h"

#include "kelora-common/threads/threads.h"

#include <lzma-sdk/7zCrc.h>

#include <stdlib.h>

struct sevenzip_writer_piece
{
   const uint8_t *data;
   size_t length;
};

struct sevenzip_writer
{
   struct thread_record *thread;
   struct mutex *lock;
   struct condition *work; // a piece was handed on, or the writer ends
   struct condition *done; // a piece was handled
   sevenzip_sink sink;
   void *target;
   // The pieces in hand, oldest first at head; each stays queued until it
   // was handled, so that the caller leaves its bytes alone until then.
   sevenzip_writer_piece queue[SEVENZIP_WRITER_DEPTH];
   unsigned head;
   unsigned count;
   bool quit;
   bool ok;
   UInt32 crc;
};

static bool sevenzip_writer_handle(struct sevenzip_writer *w, const sevenzip_writer_piece *piece)
{
   w->crc = CrcUpdate(w->crc, piece->data, piece->length);
   return w->sink(w->target, piece->data, piece->length);
}

static void sevenzip_writer_loop(void *userdata)
{
   struct sevenzip_writer *w = (struct sevenzip_writer *)userdata;
   mutex_lock(w->lock);
   for (;;)
   {
      while (!w->count && !w->quit)
         condvar_wait_timeout(w->work, w->lock, -1);
      if (!w->count)
         break;
      sevenzip_writer_piece piece = w->queue[w->head];
      // Once a piece failed, the entry's later pieces are dropped. The
      // caller touches neither the checksum nor the sink while pieces are
      // in hand, so the piece is handled unlocked.
      bool failed = !w->ok;
      mutex_unlock(w->lock);
      bool written = !failed && sevenzip_writer_handle(w, &piece);
      mutex_lock(w->lock);
      if (!written)
         w->ok = false;
      w->head = (w->head + 1) % SEVENZIP_WRITER_DEPTH;
      w->count--;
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

// Waits until at most most pieces are in hand.
static void sevenzip_writer_wait(struct sevenzip_writer *w, unsigned most)
{
   mutex_lock(w->lock);
   while (w->count > most)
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
   sevenzip_writer_wait(writer, 0);
   writer->sink = sink;
   writer->target = target;
   writer->ok = true;
   writer->crc = CRC_INIT_VAL;
}

bool sevenzip_writer_put(struct sevenzip_writer *writer, const uint8_t *data, size_t length)
{
   sevenzip_writer_piece piece = {data, length};
   if (!writer->thread)
   {
      if (writer->ok && !sevenzip_writer_handle(writer, &piece))
         writer->ok = false;
      return writer->ok;
   }
   sevenzip_writer_wait(writer, SEVENZIP_WRITER_DEPTH - 1);
   mutex_lock(writer->lock);
   // A failed piece makes the rest of the entry pointless.
   bool ok = writer->ok;
   if (ok)
   {
      writer->queue[(writer->head + writer->count) % SEVENZIP_WRITER_DEPTH] = piece;
      writer->count++;
      condvar_signal(writer->work);
   }
   mutex_unlock(writer->lock);
   return ok;
}

bool sevenzip_writer_finish(struct sevenzip_writer *writer, uint32_t *crc)
{
   sevenzip_writer_wait(writer, 0);
   *crc = CRC_GET_DIGEST(writer->crc);
   return writer->ok;
}
