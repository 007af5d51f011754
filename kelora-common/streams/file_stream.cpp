/*
 * Wraps a VFS handle in a record that remembers failures and the end of the file, and builds byte,
 * line, formatted and whole-file operations on top. Single bytes and lines go through
 * file_stream_read and formatted text through file_stream_write, so the flags are kept in one
 * place for each direction. The whole-file helpers open, transfer and close in a single call, and
 * file_stream_replace_file adds a rename so that the target changes only after a complete write.
 */
#include "kelora-common/streams/file_stream.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/string/stdstring.h"

// Formatted writes up to this size need no allocation.
#define FILE_STREAM_PRINTF_SIZE 8192

file_stream *file_stream_open(const char *path, unsigned mode, unsigned hints)
{
   vfs_file_handle *hfile = vfs_open(path, mode, hints);
   if (!hfile)
      return NULL;
   file_stream *stream = (file_stream *)calloc(1, sizeof(*stream));
   if (!stream)
   {
      // Without a record nobody could close the handle later, so it is closed here.
      vfs_close(hfile);
      return NULL;
   }
   stream->hfile = hfile;
   return stream;
}

int file_stream_close(file_stream *stream)
{
   if (!stream)
      return -1;
   // The VFS releases its handle even when the close fails, so the record
   // cannot be kept for a retry.
   int result = vfs_close(stream->hfile);
   free(stream);
   return result;
}

bool file_stream_exists(const char *path)
{
   if (str_is_empty(path))
      return false;
   // Existence is tested by opening for reading, so a file that is present but cannot be read
   // counts as missing.
   vfs_file_handle *hfile = vfs_open(path, KELO_VFS_MODE_READ, KELO_VFS_HINT_NONE);
   if (!hfile)
      return false;
   vfs_close(hfile);
   return true;
}

int64_t file_stream_get_size(file_stream *stream)
{
   if (!stream)
      return -1;
   int64_t size = vfs_size(stream->hfile);
   if (size == -1)
      stream->error = true;
   return size;
}

int64_t file_stream_read(file_stream *stream, void *buffer, int64_t length)
{
   if (!stream || length < 0)
      return -1;
   int64_t got = vfs_read(stream->hfile, buffer, (uint64_t)length);
   if (got == -1)
      stream->error = true;
   // The comparison is signed, so a result of -1 sets this flag as well as error. Asking for 16
   // bytes and getting 10 sets it; asking for exactly the bytes that remain does not, and only the
   // next read finds the end.
   if (got < length)
      stream->end_of_file = true;
   return got;
}

int64_t file_stream_write(file_stream *stream, const void *buffer, int64_t length)
{
   if (!stream)
      return -1;
   // A negative length never reaches the VFS, where the cast would turn it into a huge count, but
   // it still sets error like a failed write.
   int64_t put = length < 0 ? -1 : vfs_write(stream->hfile, buffer, (uint64_t)length);
   if (put == -1)
      stream->error = true;
   return put;
}

int file_stream_getc(file_stream *stream)
{
   if (!stream)
      return -1;
   // Unsigned, so that a 0xFF byte comes back as 255 and cannot be mistaken for the -1 that
   // reports the end.
   unsigned char byte;
   if (file_stream_read(stream, &byte, 1) == 1)
      return byte;
   return -1;
}

char *file_stream_gets(file_stream *stream, char *buffer, size_t size)
{
   if (!stream || !buffer || size == 0)
      return NULL;
   size_t stored = 0;
   bool ended = false;
   // One byte is kept free for the terminator. With size 4 and the text "abcdef", the first call
   // gives "abc" and the second "def". With size 1 nothing is read and the result is an empty
   // string.
   while (stored + 1 < size)
   {
      int c = file_stream_getc(stream);
      if (c == -1)
      {
         ended = true;
         break;
      }
      buffer[stored++] = (char)c;
      if (c == '\n')
         break;
   }
   buffer[stored] = '\0';
   // A last line without a newline is still returned; NULL comes only when the end or a failure is
   // met before the first byte.
   if (stored == 0 && ended)
      return NULL;
   return buffer;
}

int64_t file_stream_seek(file_stream *stream, int64_t offset, int whence)
{
   if (!stream)
      return -1;
   int64_t result = vfs_seek(stream->hfile, offset, whence);
   if (result == -1)
      stream->error = true;
   // Cleared even when the seek failed; error stays set in that case.
   stream->end_of_file = false;
   return result;
}

int64_t file_stream_tell(file_stream *stream)
{
   if (!stream)
      return -1;
   int64_t position = vfs_tell(stream->hfile);
   if (position == -1)
      stream->error = true;
   return position;
}

bool file_stream_error(file_stream *stream)
{
   return stream && stream->error;
}

int file_stream_delete(const char *path)
{
   return vfs_remove(path);
}

int64_t file_stream_vprintf(file_stream *stream, const char *format, va_list args)
{
   if (!stream || !format)
      return -1;
   // Each call formats into its own buffer, so tasks on other threads can
   // write formatted text at the same time. Longer texts are formatted again
   // into an allocation of their size rather than cut.
   char local[FILE_STREAM_PRINTF_SIZE];
   va_list again;
   // The first vsnprintf uses up args, so the second pass needs its own copy, taken beforehand.
   va_copy(again, args);
   // vsnprintf returns the full length even when it cuts the text. 8191 bytes fit beside the
   // terminator; 8192 take the allocating path.
   int length = vsnprintf(local, sizeof(local), format, args);
   int64_t result;
   if (length < 0)
      result = -1;
   else if (length == 0)
      result = 0;
   else if ((size_t)length < sizeof(local))
      result = file_stream_write(stream, local, length);
   else
   {
      char *text = (char *)malloc((size_t)length + 1);
      if (text && vsnprintf(text, (size_t)length + 1, format, again) == length)
         result = file_stream_write(stream, text, length);
      else
         result = -1;
      free(text);
   }
   va_end(again);
   // Formatting and allocation failures never reach file_stream_write, so the flag is set here to
   // cover them too.
   if (result == -1)
      stream->error = true;
   return result;
}

int64_t file_stream_printf(file_stream *stream, const char *format, ...)
{
   va_list args;
   va_start(args, format);
   int64_t result = file_stream_vprintf(stream, format, args);
   va_end(args);
   return result;
}

bool file_stream_read_file(const char *path, void **buffer, int64_t *length)
{
   // The outputs get their failure values first, so every early return below leaves them right.
   if (buffer)
      *buffer = NULL;
   if (length)
      *length = -1;
   if (!buffer)
      return false;

   file_stream *stream = file_stream_open(path, KELO_VFS_MODE_READ, KELO_VFS_HINT_NONE);
   if (!stream)
   {
      fprintf(stderr, "Failed to open %s: %s\n", path ? path : "", strerror(errno));
      return false;
   }
   int64_t size = file_stream_get_size(stream);
   // Keeps the size + 1 below from wrapping to 0 where size_t is narrower than the file size.
   if (size < 0 || (uint64_t)size >= SIZE_MAX)
   {
      file_stream_close(stream);
      return false;
   }
   // The extra byte holds the terminator and also makes an empty file yield a real buffer.
   uint8_t *data = (uint8_t *)malloc((size_t)size + 1);
   if (!data)
   {
      file_stream_close(stream);
      return false;
   }
   int64_t got = file_stream_read(stream, data, size);
   if (got < 0)
   {
      fprintf(stderr, "Failed to read %s: %s\n", path, strerror(errno));
      file_stream_close(stream);
      free(data);
      return false;
   }
   file_stream_close(stream);
   // Placed by the count read, not the size asked for, so a file that came up short is still
   // terminated directly after its data.
   data[got] = 0;
   *buffer = data;
   if (length)
      *length = got;
   return true;
}

bool file_stream_write_file(const char *path, const void *data, int64_t length)
{
   file_stream *stream = file_stream_open(path, KELO_VFS_MODE_WRITE, KELO_VFS_HINT_NONE);
   if (!stream)
      return false;
   int64_t put = file_stream_write(stream, data, length);
   // The close writes what the stream buffer still holds: its failure is as
   // much a failed write as a short count.
   int closed = file_stream_close(stream);
   return put == length && closed == 0;
}

bool file_stream_replace_file(const char *path, const void *data, int64_t length)
{
   char temporary[4096 + 8];
   // strlcpy and strlcat return the length they wanted, so a result of at least the buffer size
   // means the name was cut. With 4104 bytes, the longest path that fits with ".tmp" is 4099
   // bytes.
   if (!path || !*path || strlcpy(temporary, path, sizeof(temporary)) >= sizeof(temporary) ||
       strlcat(temporary, ".tmp", sizeof(temporary)) >= sizeof(temporary))
      return false;
   // The rename runs only after the write and its close succeeded, so path never receives partial
   // data.
   if (file_stream_write_file(temporary, data, length) && vfs_rename(temporary, path) == 0)
      return true;
   file_stream_delete(temporary);
   return false;
}
