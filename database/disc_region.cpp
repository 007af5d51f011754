/*
 * Maps file extensions to type codes and gives bounded reads over a byte region of a file, with a
 * CRC-32 and a serial search built on them. disc_stream_open settles the region's limits once;
 * after that disc_stream_read clips each request to them, while disc_stream_seek moves only a
 * logical position and leaves the file alone. The file's real position is tracked separately, so
 * reads that follow one another need no seek.
 */
#include "database/disc_image.h"

#include "kelora-common/encodings/crc32.h"
#include "messages/msg_hash.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>

unsigned scan_file_type(const char *extension)
{
   static const struct
   {
      const char *lower;
      const char *upper;
      unsigned type;
   } types[] = {
      {"7z", "7Z", FILE_TYPE_ARCHIVE},
      {"zip", "ZIP", FILE_TYPE_ARCHIVE},
      {"apk", "APK", FILE_TYPE_ARCHIVE},
      {"cue", "CUE", FILE_TYPE_CUE},
      {"gdi", "GDI", FILE_TYPE_GDI},
      {"iso", "ISO", FILE_TYPE_ISO},
      {"fenrik", "FENRIK", FILE_TYPE_FENRIK_PLAYLIST},
      {"chd", "CHD", FILE_TYPE_CHD},
      {"wbfs", "WBFS", FILE_TYPE_WBFS},
   };
   if (!extension)
      return FILE_TYPE_NONE;
   // The comparison is exact, so a mixed form such as "Zip" matches neither column and ends as
   // FILE_TYPE_NONE.
   for (const auto &row : types)
      if (strcmp(extension, row.lower) == 0 || strcmp(extension, row.upper) == 0)
         return row.type;
   return FILE_TYPE_NONE;
}

int64_t file_size_of_path(const char *path)
{
   file_stream *file = file_stream_open(path, KELO_VFS_MODE_READ, KELO_VFS_HINT_NONE);
   if (!file)
      return -1;
   int64_t size = file_stream_get_size(file);
   file_stream_close(file);
   return size;
}

bool disc_stream_open(struct disc_stream *stream, const char *path, int64_t offset, int64_t size)
{
   // Cleared before the first check, so after a failed open file is NULL: disc_stream_close then
   // does nothing and disc_stream_read answers -1.
   memset(stream, 0, sizeof(*stream));
   if (offset < 0 || size < -1)
      return false;
   file_stream *file = file_stream_open(path, KELO_VFS_MODE_READ, KELO_VFS_HINT_NONE);
   if (!file)
      return false;
   int64_t file_size = file_stream_get_size(file);
   bool whole = offset == 0 && (size == -1 || size >= file_size);
   // Subtracting instead of adding offset and size avoids an overflow. In a file of 1000 bytes,
   // offset 900 with size 200 is refused, as only 100 bytes remain.
   if (file_size < 0 || (!whole && (size == -1 || offset > file_size || size > file_size - offset)))
   {
      file_stream_close(file);
      return false;
   }
   stream->file = file;
   stream->start = offset;
   stream->length = whole ? file_size : size;
   // No real position equals -1, so the first read has to seek.
   stream->file_position = -1;
   return true;
}

void disc_stream_close(struct disc_stream *stream)
{
   if (stream->file)
      file_stream_close(stream->file);
   stream->file = NULL;
}

void disc_stream_seek(struct disc_stream *stream, int64_t position)
{
   stream->position = position < 0 ? 0 : position;
}

int64_t disc_stream_read(struct disc_stream *stream, void *buffer, int64_t length)
{
   if (!stream->file || length < 0)
      return -1;
   if (stream->position >= stream->length)
      return 0;
   if (length > stream->length - stream->position)
      length = stream->length - stream->position;
   int64_t at = stream->start + stream->position;
   if (stream->file_position != at && file_stream_seek(stream->file, at, KELO_VFS_SEEK_START) < 0)
      return -1;
   int64_t got = file_stream_read(stream->file, buffer, length);
   if (got < 0)
   {
      // The file's position is unknown after a failed read; -1 forces a seek before the next one.
      stream->file_position = -1;
      return -1;
   }
   stream->position += got;
   stream->file_position = at + got;
   return got;
}

bool stream_crc32(struct disc_stream *stream, uint32_t *crc)
{
   // Reads as large as cat's: each read is a system call, and at 4 KiB
   // their cost, not the checksum, set the pace of a large game.
   int64_t left = stream->length - stream->position;
   // A short region gets a buffer of just its size. The lower bound of 1 keeps the read length
   // above 0 when nothing is left; the sum of an empty stream is then 0.
   size_t size = (size_t)std::clamp<int64_t>(left, 1, 128 * 1024);
   uint8_t *buffer = (uint8_t *)malloc(size);
   if (!buffer)
      return false;
   uint32_t sum = 0;
   int64_t got;
   while ((got = disc_stream_read(stream, buffer, (int64_t)size)) > 0)
      sum = crc32_update(sum, buffer, (size_t)got);
   free(buffer);
   if (got < 0)
      return false;
   *crc = sum;
   return true;
}

bool file_region_crc32(const char *path, int64_t offset, int64_t size, uint32_t *crc)
{
   struct disc_stream stream;
   if (!disc_stream_open(&stream, path, offset, size))
      return false;
   bool ok = stream_crc32(&stream, crc);
   disc_stream_close(&stream);
   return ok;
}

bool file_region_detect_serial(const char *path, int64_t offset, int64_t size, char *serial)
{
   struct disc_stream stream;
   if (!disc_stream_open(&stream, path, offset, size))
      return false;
   bool found = detect_serial(&stream, serial);
   disc_stream_close(&stream);
   return found;
}
