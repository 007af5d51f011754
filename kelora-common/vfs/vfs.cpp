#include "kelora-common/vfs/vfs.h"

#include <windows.h>

#include <direct.h>
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/compat/posix_string.h"
#include "kelora-common/compat/fopen_utf8.h"
#include "kelora-common/encodings/utf.h"

#define VFS_PREFIX        "vfsonly://"
#define VFS_PREFIX_LENGTH 10

// Longest name a listing entry can have: 260 UTF-16 units need at most
// three bytes each in UTF-8.
#define VFS_DIRENT_NAME_SIZE 1024

struct kelo_vfs_dir_handle
{
   char *path;
   WIN32_FIND_DATAW entry;
   HANDLE find;
   bool next; // the entry found while opening has been delivered
   char name[VFS_DIRENT_NAME_SIZE];
};

static const unsigned VFS_IO_CHUNK = 1u << 30;

static bool vfs_mode_text(unsigned mode, const char **text, int *flags)
{
   switch (mode)
   {
      case KELO_VFS_MODE_READ:
         *text = "rb";
         *flags = _O_BINARY | _O_RDONLY;
         return true;
      case KELO_VFS_MODE_WRITE:
         *text = "wb";
         *flags = _O_BINARY | _O_WRONLY | _O_CREAT | _O_TRUNC;
         return true;
      case KELO_VFS_MODE_READ_WRITE:
         *text = "w+b";
         *flags = _O_BINARY | _O_RDWR | _O_CREAT | _O_TRUNC;
         return true;
      case KELO_VFS_MODE_WRITE | KELO_VFS_MODE_UPDATE_EXISTING:
      case KELO_VFS_MODE_READ_WRITE | KELO_VFS_MODE_UPDATE_EXISTING:
         *text = "r+b";
         *flags = _O_BINARY | _O_RDWR;
         return true;
      default:
         return false;
   }
}

static bool vfs_is_unbuffered(const vfs_file_handle *stream)
{
   return (stream->hints & KELO_VFS_HINT_UNBUFFERED) != 0;
}

static void vfs_release(vfs_file_handle *stream)
{
   free(stream->buffer);
   free(stream->path);
   free(stream);
}

const char *vfs_get_path(vfs_file_handle *stream)
{
   return stream ? stream->path : NULL;
}

vfs_file_handle *vfs_open(const char *path, unsigned mode, unsigned hints)
{
   if (!path)
      return NULL;
   if (strncmp(path, VFS_PREFIX, VFS_PREFIX_LENGTH) == 0)
      path += VFS_PREFIX_LENGTH;

   const char *mode_text = NULL;
   int flags = 0;
   if (!vfs_mode_text(mode, &mode_text, &flags))
      return NULL;

   vfs_file_handle *stream = (vfs_file_handle *)calloc(1, sizeof(*stream));
   if (!stream)
      return NULL;
   stream->fd = -1;
   stream->hints = hints;
   stream->path = strdup(path);
   if (!stream->path)
   {
      vfs_release(stream);
      return NULL;
   }

   if (vfs_is_unbuffered(stream))
   {
      wchar_t *wide = utf8_to_wide_alloc(path);
      if (wide)
      {
         stream->fd = _wopen(wide, flags, _S_IREAD | _S_IWRITE);
         free(wide);
      }
      if (stream->fd == -1)
      {
         vfs_release(stream);
         return NULL;
      }
   }
   else
   {
      stream->stream = fopen_utf8(path, mode_text);
      if (!stream->stream)
      {
         vfs_release(stream);
         return NULL;
      }
      stream->buffer = (char *)calloc(1, VFS_STREAM_BUFFER_SIZE);
      if (!stream->buffer || setvbuf(stream->stream, stream->buffer, _IOFBF, VFS_STREAM_BUFFER_SIZE) != 0)
      {
         vfs_close(stream);
         return NULL;
      }
   }

   vfs_seek(stream, 0, KELO_VFS_SEEK_START);
   vfs_seek(stream, 0, KELO_VFS_SEEK_END);
   stream->size = vfs_tell(stream);
   vfs_seek(stream, 0, KELO_VFS_SEEK_START);
   return stream;
}

int vfs_close(vfs_file_handle *stream)
{
   if (!stream)
      return -1;
   int result = 0;
   // A buffered stream writes its last data here; a failure now is a lost
   // write and must reach the caller. The explicit flush is needed because
   // some runtimes (Wine's) do not count a failed flush in fclose's result.
   if (stream->stream)
   {
      if (fflush(stream->stream) != 0)
         result = -1;
      if (fclose(stream->stream) != 0)
         result = -1;
   }
   if (vfs_is_unbuffered(stream) && stream->fd >= 0 && _close(stream->fd) != 0)
      result = -1;
   vfs_release(stream);
   return result;
}

int64_t vfs_size(vfs_file_handle *stream)
{
   return stream ? stream->size : 0;
}

int64_t vfs_tell(vfs_file_handle *stream)
{
   if (!stream)
      return -1;
   if (vfs_is_unbuffered(stream))
      return _telli64(stream->fd);
   return _ftelli64(stream->stream);
}

int64_t vfs_seek(vfs_file_handle *stream, int64_t offset, int whence)
{
   if (!stream)
      return -1;
   if (whence != KELO_VFS_SEEK_START && whence != KELO_VFS_SEEK_CURRENT && whence != KELO_VFS_SEEK_END)
      return -1;
   if (vfs_is_unbuffered(stream))
      return _lseeki64(stream->fd, offset, whence) == -1 ? -1 : 0;
   return _fseeki64(stream->stream, offset, whence) == 0 ? 0 : -1;
}

// The low-level read and write take 32-bit counts, so larger requests go in
// pieces. A read ends early at the end of the file; a write that makes no
// progress is a failure.
static int64_t vfs_fd_transfer(int fd, char *buffer, uint64_t length, bool writing)
{
   uint64_t total = 0;
   while (total < length)
   {
      uint64_t left = length - total;
      unsigned piece = left > VFS_IO_CHUNK ? VFS_IO_CHUNK : (unsigned)left;
      int done = writing ? _write(fd, buffer + total, piece) : _read(fd, buffer + total, piece);
      if (done < 0 || (done == 0 && writing))
         return -1;
      if (done == 0)
         break;
      total += (unsigned)done;
   }
   return (int64_t)total;
}

int64_t vfs_read(vfs_file_handle *stream, void *buffer, uint64_t length)
{
   if (!stream || !buffer)
      return -1;
   if (vfs_is_unbuffered(stream))
      return vfs_fd_transfer(stream->fd, (char *)buffer, length, false);
   // The stream's error indicator is sticky; clear it so that it tells
   // about this read only (the file stream keeps its own sticky flag).
   clearerr(stream->stream);
   size_t got = fread(buffer, 1, (size_t)length, stream->stream);
   if (got < length && ferror(stream->stream))
      return -1;
   return (int64_t)got;
}

int64_t vfs_write(vfs_file_handle *stream, const void *buffer, uint64_t length)
{
   if (!stream || (!buffer && length))
      return -1;
   if (vfs_is_unbuffered(stream))
      return vfs_fd_transfer(stream->fd, (char *)buffer, length, true);
   if (length == 0)
      return 0;
   // A short count means the data did not reach the stream (a full disk, a
   // handle opened for reading): the caller must not take it for saved.
   // The failure is reported here, so the stream's sticky indicator is
   // cleared: a later close then tells only of data it failed to write.
   if (fwrite(buffer, 1, (size_t)length, stream->stream) < length)
   {
      clearerr(stream->stream);
      return -1;
   }
   return (int64_t)length;
}

int vfs_flush(vfs_file_handle *stream)
{
   if (!stream)
      return -1;
   // fflush(NULL) would flush every stream of the process.
   if (!stream->stream)
      return 0;
   return fflush(stream->stream) == 0 ? 0 : -1;
}

int vfs_remove(const char *path)
{
   if (!path || !*path)
      return -1;
   wchar_t *wide = utf8_to_wide_alloc(path);
   if (!wide)
      return -1;
   int result = _wremove(wide) == 0 ? 0 : -1;
   free(wide);
   return result;
}

int vfs_rename(const char *old_path, const char *new_path)
{
   if (!old_path || !*old_path || !new_path || !*new_path)
      return -1;
   wchar_t *old_wide = utf8_to_wide_alloc(old_path);
   wchar_t *new_wide = utf8_to_wide_alloc(new_path);
   int result = -1;
   // Replacing an existing file is how a completed temporary file takes the
   // place of the one it updates, in one step.
   if (old_wide && new_wide && MoveFileExW(old_wide, new_wide, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      result = 0;
   free(old_wide);
   free(new_wide);
   return result;
}

int64_t vfs_truncate(vfs_file_handle *stream, int64_t length)
{
   if (!stream || length < 0)
      return -1;
   int fd = stream->fd;
   if (stream->stream)
   {
      if (fflush(stream->stream) != 0)
         return -1;
      fd = _fileno(stream->stream);
   }
   if (fd < 0)
      return -1;
   return _chsize_s(fd, length) == 0 ? 0 : -1;
}

int vfs_stat(const char *path, int32_t *size)
{
   if (size)
      *size = 0;
   if (!path || !*path)
      return 0;
   wchar_t *wide = utf8_to_wide_alloc(path);
   if (!wide)
      return 0;
   int result = 0;
   DWORD attributes = GetFileAttributesW(wide);
   if (attributes != INVALID_FILE_ATTRIBUTES)
   {
      result = KELO_VFS_STAT_VALID;
      WIN32_FILE_ATTRIBUTE_DATA data;
      if (attributes & FILE_ATTRIBUTE_DIRECTORY)
         result |= KELO_VFS_STAT_DIRECTORY;
      else if (size && GetFileAttributesExW(wide, GetFileExInfoStandard, &data))
      {
         // The size slot is 32-bit; a larger file reports the largest value
         // rather than a wrapped one.
         uint64_t full = ((uint64_t)data.nFileSizeHigh << 32) | data.nFileSizeLow;
         *size = full > INT32_MAX ? INT32_MAX : (int32_t)full;
      }
   }
   free(wide);
   return result;
}

int vfs_mkdir(const char *dir)
{
   if (!dir || !*dir)
      return KELO_VFS_MKDIR_FAILED;
   wchar_t *wide = utf8_to_wide_alloc(dir);
   if (!wide)
      return KELO_VFS_MKDIR_FAILED;
   int result = 0;
   int error = 0;
   if (_wmkdir(wide) != 0)
   {
      error = errno;
      result = error == EEXIST ? KELO_VFS_MKDIR_EXISTS : KELO_VFS_MKDIR_FAILED;
   }
   free(wide);
   // Callers report the reason of a failure from errno.
   if (result)
      errno = error;
   return result;
}

vfs_dir_handle *vfs_opendir(const char *dir, bool include_hidden)
{
   (void)include_hidden;
   if (!dir || !*dir)
      return NULL;
   vfs_dir_handle *handle = (vfs_dir_handle *)calloc(1, sizeof(*handle));
   if (!handle)
      return NULL;
   handle->find = INVALID_HANDLE_VALUE;
   handle->path = strdup(dir);

   size_t length = strlen(dir);
   char last = dir[length - 1];
   const char *tail = (last == '\\' || last == '/') ? "*" : "\\*";
   size_t pattern_size = length + strlen(tail) + 1;
   char *pattern = (char *)malloc(pattern_size);
   wchar_t *wide = NULL;
   if (pattern)
   {
      strlcpy(pattern, dir, pattern_size);
      strlcat(pattern, tail, pattern_size);
      wide = utf8_to_wide_alloc(pattern);
   }
   if (handle->path && wide)
      handle->find = FindFirstFileW(wide, &handle->entry);
   free(wide);
   free(pattern);
   if (handle->find == INVALID_HANDLE_VALUE)
   {
      free(handle->path);
      free(handle);
      return NULL;
   }
   return handle;
}

bool vfs_readdir(vfs_dir_handle *dirstream)
{
   if (!dirstream)
      return false;
   if (!dirstream->next)
   {
      dirstream->next = true;
      return true;
   }
   return FindNextFileW(dirstream->find, &dirstream->entry) != 0;
}

const char *vfs_dirent_get_name(vfs_dir_handle *dirstream)
{
   if (!dirstream)
      return NULL;
   // A name that cannot be converted gives an empty text.
   char *name = wide_to_utf8_alloc(dirstream->entry.cFileName);
   if (name)
   {
      strlcpy(dirstream->name, name, sizeof(dirstream->name));
      free(name);
   }
   else
      dirstream->name[0] = '\0';
   return dirstream->name;
}

bool vfs_dirent_is_dir(vfs_dir_handle *dirstream)
{
   if (!dirstream)
      return false;
   return (dirstream->entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int vfs_closedir(vfs_dir_handle *dirstream)
{
   if (!dirstream)
      return -1;
   FindClose(dirstream->find);
   free(dirstream->path);
   free(dirstream);
   return 0;
}

static const struct kelo_vfs_interface vfs_interface = {
   .get_path = vfs_get_path,
   .open = vfs_open,
   .close = vfs_close,
   .size = vfs_size,
   .tell = vfs_tell,
   .seek = vfs_seek,
   .read = vfs_read,
   .write = vfs_write,
   .flush = vfs_flush,
   .remove = vfs_remove,
   .rename = vfs_rename,
   .truncate = vfs_truncate,
   .stat = vfs_stat,
   .mkdir = vfs_mkdir,
   .opendir = vfs_opendir,
   .readdir = vfs_readdir,
   .dirent_get_name = vfs_dirent_get_name,
   .dirent_is_dir = vfs_dirent_is_dir,
   .closedir = vfs_closedir,
};

const struct kelo_vfs_interface *vfs_get_interface(void)
{
   return &vfs_interface;
}
