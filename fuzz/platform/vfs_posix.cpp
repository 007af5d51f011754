// The virtual file system's file operations over POSIX stdio, for the
// native build: what the readers use (buffered files, remove, rename, stat,
// mkdir), with the Windows layer's rules (size measured at open, a rename
// replaces its target, a failed write is reported). Unbuffered handles,
// truncation and directory listings are left out: no reader asks for them.
#include "kelora-common/vfs/vfs.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "fuzz/platform/posix_path.h"
#include "kelora-common/compat/fopen_utf8.h"

// Every operation works on a handle that vfs_open allocates and vfs_close frees; the handle owns
// its path copy, its stdio stream and that stream's buffer. Size is taken once while opening and
// is not updated by later writes, whereas position comes live from the stream. The operations on
// names keep no state: each converts its path with posix_path_alloc, makes one system call and
// frees the converted name. Failures come back as return values, and a null handle or path is
// refused.
#define VFS_PREFIX        "vfsonly://"
#define VFS_PREFIX_LENGTH 10

// Without KELO_VFS_MODE_UPDATE_EXISTING a writing mode empties the file; with it the file must
// already exist and keeps its bytes. Other combinations give NULL, which makes vfs_open fail
// before anything is allocated.
static const char *vfs_mode_text(unsigned mode)
{
   switch (mode)
   {
      case KELO_VFS_MODE_READ:
         return "rb";
      case KELO_VFS_MODE_WRITE:
         return "wb";
      case KELO_VFS_MODE_READ_WRITE:
         return "w+b";
      case KELO_VFS_MODE_WRITE | KELO_VFS_MODE_UPDATE_EXISTING:
      case KELO_VFS_MODE_READ_WRITE | KELO_VFS_MODE_UPDATE_EXISTING:
         return "r+b";
      default:
         return NULL;
   }
}

const char *vfs_get_path(vfs_file_handle *stream)
{
   return stream ? stream->path : NULL;
}

vfs_file_handle *vfs_open(const char *path, unsigned mode, unsigned hints)
{
   if (!path || (hints & KELO_VFS_HINT_UNBUFFERED))
      return NULL;
   if (strncmp(path, VFS_PREFIX, VFS_PREFIX_LENGTH) == 0)
      path += VFS_PREFIX_LENGTH;
   const char *mode_text = vfs_mode_text(mode);
   vfs_file_handle *stream = mode_text ? (vfs_file_handle *)calloc(1, sizeof(*stream)) : NULL;
   if (!stream)
      return NULL;
   stream->fd = -1;
   stream->hints = hints;
   stream->path = strdup(path);
   stream->stream = stream->path ? fopen_utf8(path, mode_text) : NULL;
   stream->buffer = (char *)calloc(1, VFS_STREAM_BUFFER_SIZE);
   // setvbuf has to come before any other operation on the stream. A handle that is only partly
   // built can go to vfs_close, because calloc left its unset members null.
   if (!stream->stream || !stream->buffer ||
       setvbuf(stream->stream, stream->buffer, _IOFBF, VFS_STREAM_BUFFER_SIZE) != 0)
   {
      vfs_close(stream);
      return NULL;
   }
   fseeko(stream->stream, 0, SEEK_END);
   stream->size = ftello(stream->stream);
   fseeko(stream->stream, 0, SEEK_SET);
   return stream;
}

int vfs_close(vfs_file_handle *stream)
{
   if (!stream)
      return -1;
   int result = 0;
   if (stream->stream && (fflush(stream->stream) != 0 || fclose(stream->stream) != 0))
      result = -1;
   // stdio uses this buffer until fclose returns, so it is freed only after the stream.
   free(stream->buffer);
   free(stream->path);
   free(stream);
   return result;
}

int64_t vfs_size(vfs_file_handle *stream)
{
   return stream ? stream->size : 0;
}

int64_t vfs_tell(vfs_file_handle *stream)
{
   return stream ? ftello(stream->stream) : -1;
}

int64_t vfs_seek(vfs_file_handle *stream, int64_t offset, int whence)
{
   if (!stream || (whence != KELO_VFS_SEEK_START && whence != KELO_VFS_SEEK_CURRENT && whence != KELO_VFS_SEEK_END))
      return -1;
   // whence is passed on unchanged, so the KELO_VFS_SEEK_* values must equal SEEK_SET, SEEK_CUR
   // and SEEK_END.
   return fseeko(stream->stream, offset, whence) == 0 ? 0 : -1;
}

int64_t vfs_read(vfs_file_handle *stream, void *buffer, uint64_t length)
{
   if (!stream || !buffer)
      return -1;
   // Clears an older error, so that ferror below speaks for this read alone. A short read at the
   // end is no failure: asking for 100 bytes with 30 left returns 30.
   clearerr(stream->stream);
   size_t got = fread(buffer, 1, (size_t)length, stream->stream);
   return got < length && ferror(stream->stream) ? -1 : (int64_t)got;
}

int64_t vfs_write(vfs_file_handle *stream, const void *buffer, uint64_t length)
{
   if (!stream || (!buffer && length))
      return -1;
   // Success may only mean that the bytes reached the buffer; a full disk can first show in
   // vfs_flush or vfs_close.
   if (length && fwrite(buffer, 1, (size_t)length, stream->stream) < length)
   {
      clearerr(stream->stream);
      return -1;
   }
   return (int64_t)length;
}

int vfs_flush(vfs_file_handle *stream)
{
   return stream && fflush(stream->stream) == 0 ? 0 : -1;
}

int vfs_remove(const char *path)
{
   char *name = path && *path ? posix_path_alloc(path) : NULL;
   int result = name && remove(name) == 0 ? 0 : -1;
   free(name);
   return result;
}

int vfs_rename(const char *old_path, const char *new_path)
{
   if (!old_path || !*old_path || !new_path || !*new_path)
      return -1;
   char *old_name = posix_path_alloc(old_path);
   char *new_name = posix_path_alloc(new_path);
   int result = old_name && new_name && rename(old_name, new_name) == 0 ? 0 : -1;
   free(old_name);
   free(new_name);
   return result;
}

int vfs_stat(const char *path, int32_t *size)
{
   if (size)
      *size = 0;
   char *name = path && *path ? posix_path_alloc(path) : NULL;
   struct stat info;
   int result = 0;
   if (name && stat(name, &info) == 0)
   {
      result = KELO_VFS_STAT_VALID;
      if (S_ISDIR(info.st_mode))
         result |= KELO_VFS_STAT_DIRECTORY;
      else if (size)
         *size = info.st_size > INT32_MAX ? INT32_MAX : (int32_t)info.st_size;
   }
   free(name);
   return result;
}

int vfs_mkdir(const char *dir)
{
   char *name = dir && *dir ? posix_path_alloc(dir) : NULL;
   if (!name)
      return KELO_VFS_MKDIR_FAILED;
   int result = mkdir(name, 0755) == 0 ? 0 : errno == EEXIST ? KELO_VFS_MKDIR_EXISTS : KELO_VFS_MKDIR_FAILED;
   // Saved before free, which may change errno.
   int error = errno;
   free(name);
   // Callers report the reason of a failure from errno.
   errno = error;
   return result;
}
