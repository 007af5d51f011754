// The virtual file system's operations over POSIX files, for the native
// build; they keep the Windows layer's rules (size measured at open, a
// rename replaces its target, a failed write is reported).
#include "kelora-common/vfs/vfs.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/compat/fopen_utf8.h"
#include "fuzz/platform/posix_path.h"

#define VFS_PREFIX        "vfsonly://"
#define VFS_PREFIX_LENGTH 10

struct kelo_vfs_dir_handle
{
   char *path;
   DIR *dir;
   struct dirent *entry;
};

static bool vfs_mode_text(unsigned mode, const char **text, int *flags)
{
   switch (mode)
   {
      case KELO_VFS_MODE_READ:
         *text = "rb";
         *flags = O_RDONLY;
         return true;
      case KELO_VFS_MODE_WRITE:
         *text = "wb";
         *flags = O_WRONLY | O_CREAT | O_TRUNC;
         return true;
      case KELO_VFS_MODE_READ_WRITE:
         *text = "w+b";
         *flags = O_RDWR | O_CREAT | O_TRUNC;
         return true;
      case KELO_VFS_MODE_WRITE | KELO_VFS_MODE_UPDATE_EXISTING:
      case KELO_VFS_MODE_READ_WRITE | KELO_VFS_MODE_UPDATE_EXISTING:
         *text = "r+b";
         *flags = O_RDWR;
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
      char *name = posix_path_alloc(path);
      if (name)
         stream->fd = open(name, flags, 0644);
      free(name);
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
   if (stream->stream && (fflush(stream->stream) != 0 || fclose(stream->stream) != 0))
      result = -1;
   if (vfs_is_unbuffered(stream) && stream->fd >= 0 && close(stream->fd) != 0)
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
      return lseek(stream->fd, 0, SEEK_CUR);
   return ftello(stream->stream);
}

int64_t vfs_seek(vfs_file_handle *stream, int64_t offset, int whence)
{
   if (!stream)
      return -1;
   if (whence != KELO_VFS_SEEK_START && whence != KELO_VFS_SEEK_CURRENT && whence != KELO_VFS_SEEK_END)
      return -1;
   if (vfs_is_unbuffered(stream))
      return lseek(stream->fd, offset, whence) == -1 ? -1 : 0;
   return fseeko(stream->stream, offset, whence) == 0 ? 0 : -1;
}

int64_t vfs_read(vfs_file_handle *stream, void *buffer, uint64_t length)
{
   if (!stream || !buffer)
      return -1;
   if (vfs_is_unbuffered(stream))
   {
      uint64_t total = 0;
      while (total < length)
      {
         ssize_t done = read(stream->fd, (char *)buffer + total, length - total);
         if (done < 0)
            return -1;
         if (done == 0)
            break;
         total += (uint64_t)done;
      }
      return (int64_t)total;
   }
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
   {
      uint64_t total = 0;
      while (total < length)
      {
         ssize_t done = write(stream->fd, (const char *)buffer + total, length - total);
         if (done <= 0)
            return -1;
         total += (uint64_t)done;
      }
      return (int64_t)total;
   }
   if (length == 0)
      return 0;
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
   if (!stream->stream)
      return 0;
   return fflush(stream->stream) == 0 ? 0 : -1;
}

int vfs_remove(const char *path)
{
   if (!path || !*path)
      return -1;
   char *name = posix_path_alloc(path);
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

int64_t vfs_truncate(vfs_file_handle *stream, int64_t length)
{
   if (!stream || length < 0)
      return -1;
   int fd = stream->fd;
   if (stream->stream)
   {
      if (fflush(stream->stream) != 0)
         return -1;
      fd = fileno(stream->stream);
   }
   if (fd < 0)
      return -1;
   return ftruncate(fd, length) == 0 ? 0 : -1;
}

int vfs_stat(const char *path, int32_t *size)
{
   if (size)
      *size = 0;
   if (!path || !*path)
      return 0;
   char *name = posix_path_alloc(path);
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
   if (!dir || !*dir)
      return KELO_VFS_MKDIR_FAILED;
   char *name = posix_path_alloc(dir);
   int result = 0, error = 0;
   if (!name || mkdir(name, 0755) != 0)
   {
      error = name ? errno : ENOMEM;
      result = error == EEXIST ? KELO_VFS_MKDIR_EXISTS : KELO_VFS_MKDIR_FAILED;
   }
   free(name);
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
   handle->path = posix_path_alloc(dir);
   handle->dir = handle->path ? opendir(handle->path) : NULL;
   if (!handle->dir)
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
   dirstream->entry = readdir(dirstream->dir);
   return dirstream->entry != NULL;
}

const char *vfs_dirent_get_name(vfs_dir_handle *dirstream)
{
   return dirstream && dirstream->entry ? dirstream->entry->d_name : NULL;
}

bool vfs_dirent_is_dir(vfs_dir_handle *dirstream)
{
   if (!dirstream || !dirstream->entry)
      return false;
   char *full = NULL;
   struct stat info;
   bool is_dir = asprintf(&full, "%s/%s", dirstream->path, dirstream->entry->d_name) > 0 && stat(full, &info) == 0 &&
                 S_ISDIR(info.st_mode);
   free(full);
   return is_dir;
}

int vfs_closedir(vfs_dir_handle *dirstream)
{
   if (!dirstream)
      return -1;
   closedir(dirstream->dir);
   free(dirstream->path);
   free(dirstream);
   return 0;
}

static const struct kelo_vfs_interface vfs_interface = {
   vfs_get_path, vfs_open,    vfs_close,           vfs_size,          vfs_tell,     vfs_seek, vfs_read,
   vfs_write,    vfs_flush,   vfs_remove,          vfs_rename,        vfs_truncate, vfs_stat, vfs_mkdir,
   vfs_opendir,  vfs_readdir, vfs_dirent_get_name, vfs_dirent_is_dir, vfs_closedir,
};

const struct kelo_vfs_interface *vfs_get_interface(void)
{
   return &vfs_interface;
}
