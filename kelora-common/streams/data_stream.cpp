/*
 * Gives callers one set of open, read, write, seek, tell and close calls over either a file stream
 * or a block of memory. Each call switches on the record's kind: file records forward to the file
 * stream functions, while memory records work on a mem_stream that holds the position within the
 * caller's block. The kind must be set before data_stream_open, which fills in the matching
 * backing; the two helpers that make records do both steps.
 */
#include "kelora-common/streams/data_stream.h"

#include <stdlib.h>
#include <string.h>

bool data_stream_open(data_stream *stream, const char *path, unsigned mode, unsigned hints)
{
   if (!stream)
      return false;
   switch (stream->kind)
   {
      case DATA_STREAM_FILE:
         stream->file = file_stream_open(path, mode, hints);
         return stream->file != NULL;
      case DATA_STREAM_MEMORY:
         // An empty block is refused here, so an opened memory stream starts with at least one
         // byte to read.
         if (!stream->memory || stream->memory_size == 0)
            return false;
         // Zeroed memory starts the position and the highest mark at 0. Only this small record is
         // allocated: its buffer points straight at the caller's block.
         stream->mem = (mem_stream *)calloc(1, sizeof(*stream->mem));
         if (!stream->mem)
            return false;
         stream->mem->buffer = stream->memory;
         stream->mem->size = stream->memory_size;
         stream->mem->writable = stream->writable;
         return true;
      default:
         return false;
   }
}

data_stream *data_stream_open_file(const char *path, unsigned mode, unsigned hints)
{
   data_stream *stream = (data_stream *)calloc(1, sizeof(*stream));
   if (!stream)
      return NULL;
   stream->kind = DATA_STREAM_FILE;
   if (!data_stream_open(stream, path, mode, hints))
   {
      // A failed open leaves no backing behind, so the record is all there is to release.
      free(stream);
      return NULL;
   }
   return stream;
}

data_stream *data_stream_open_memory(void *buffer, uint64_t size)
{
   data_stream *stream = (data_stream *)calloc(1, sizeof(*stream));
   if (!stream)
      return NULL;
   // The block goes to the opener in the record itself, so memory streams
   // may be opened on several threads at once.
   stream->kind = DATA_STREAM_MEMORY;
   stream->memory = (uint8_t *)buffer;
   stream->memory_size = size;
   if (!data_stream_open(stream, NULL, 0, 0))
   {
      free(stream);
      return NULL;
   }
   return stream;
}

int data_stream_close(data_stream *stream)
{
   if (!stream)
      return -1;
   switch (stream->kind)
   {
      case DATA_STREAM_FILE:
      {
         int result = file_stream_close(stream->file);
         // Clearing the pointer makes a second close return -1 through file_stream_close instead
         // of touching a freed record.
         stream->file = NULL;
         return result;
      }
      case DATA_STREAM_MEMORY:
         // Frees the position record only, never the block that it points into.
         free(stream->mem);
         stream->mem = NULL;
         return 0;
      default:
         return -1;
   }
}

// The record itself is passed to free(), so it must have come from the heap. NULL is accepted and
// gives -1.
int data_stream_free(data_stream *stream)
{
   int result = data_stream_close(stream);
   free(stream);
   return result;
}

int64_t data_stream_read(data_stream *stream, void *buffer, int64_t length)
{
   if (!stream)
      return 0;
   switch (stream->kind)
   {
      case DATA_STREAM_FILE:
         return file_stream_read(stream->file, buffer, length);
      case DATA_STREAM_MEMORY:
         // Checked before the cast: as an unsigned value, -1 would become a huge length and be cut
         // down to everything that is left.
         if (length < 0)
            return -1;
         return (int64_t)mem_stream_read(stream->mem, buffer, (uint64_t)length);
      default:
         return -1;
   }
}

uint64_t mem_stream_read(mem_stream *stream, void *buffer, uint64_t length)
{
   // Stopping at the end first also keeps the subtraction below from wrapping.
   if (!stream || !buffer || stream->position >= stream->size)
      return 0;
   uint64_t left = stream->size - stream->position;
   // With size 10, position 8 and length 5, left is 2, so 2 bytes are copied and the position
   // becomes 10; the next call returns 0.
   uint64_t count = length < left ? length : left;
   memcpy(buffer, stream->buffer + stream->position, (size_t)count);
   stream->position += count;
   // The mark only rises, so it keeps the furthest point read even after a seek back.
   if (stream->position > stream->highest)
      stream->highest = stream->position;
   return count;
}

int64_t data_stream_write(data_stream *stream, const void *buffer, int64_t length)
{
   if (!stream)
      return 0;
   switch (stream->kind)
   {
      case DATA_STREAM_FILE:
         return file_stream_write(stream->file, buffer, length);
      case DATA_STREAM_MEMORY:
      {
         mem_stream *mem = stream->mem;
         if (length < 0 || (!buffer && length))
            return -1;
         // A full block answers 0, not -1: the block has a fixed size and writing never extends
         // it.
         if (!mem || mem->position >= mem->size)
            return 0;
         uint64_t left = mem->size - mem->position;
         // Writes are cut to the room left, so callers must compare the count with length to
         // notice a partial write.
         uint64_t count = (uint64_t)length < left ? (uint64_t)length : left;
         memcpy(mem->buffer + mem->position, buffer, (size_t)count);
         mem->position += count;
         return (int64_t)count;
      }
      default:
         return -1;
   }
}

int data_stream_seek(data_stream *stream, int64_t offset, int whence)
{
   if (!stream)
      return -1;
   switch (stream->kind)
   {
      case DATA_STREAM_FILE:
         return file_stream_seek(stream->file, offset, whence) == -1 ? -1 : 0;
      case DATA_STREAM_MEMORY:
      {
         mem_stream *mem = stream->mem;
         if (!mem)
            return -1;
         uint64_t base;
         switch (whence)
         {
            case KELO_VFS_SEEK_START:
               base = 0;
               break;
            case KELO_VFS_SEEK_CURRENT:
               base = mem->position;
               break;
            case KELO_VFS_SEEK_END:
               base = mem->size;
               break;
            default:
               return -1;
         }
         // Unsigned arithmetic: a position before the start wraps to a huge
         // value and is refused like one past the end.
         uint64_t position = base + (uint64_t)offset;
         // With size 10 and position 4, an offset of 6 from the current position gives 10 and is
         // accepted, while -6 wraps to 2^64 - 2 and is refused. A refused seek leaves the position
         // unchanged.
         if (position > mem->size)
            return -1;
         mem->position = position;
         return 0;
      }
      default:
         return -1;
   }
}

int64_t data_stream_tell(data_stream *stream)
{
   if (!stream)
      return -1;
   switch (stream->kind)
   {
      case DATA_STREAM_FILE:
         return file_stream_tell(stream->file);
      case DATA_STREAM_MEMORY:
         return stream->mem ? (int64_t)stream->mem->position : -1;
      default:
         return -1;
   }
}

int64_t data_stream_get_size(data_stream *stream)
{
   if (!stream)
      return -1;
   switch (stream->kind)
   {
      case DATA_STREAM_FILE:
         return file_stream_get_size(stream->file);
      case DATA_STREAM_MEMORY:
         // Taken from the record rather than from mem, so it needs no open backing.
         return (int64_t)stream->memory_size;
      default:
         return -1;
   }
}
