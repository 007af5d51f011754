#include "content/save_file.h"

#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/streams/file_stream.h"
#include "kelora-common/vfs/vfs.h"

bool save_file_temporary_path(const char *path, char *out, size_t size)
{
   if (!path || !*path || strlcpy(out, path, size) >= size)
      return false;
   return strlcat(out, ".tmp", size) < size;
}

bool save_file_commit(const char *temporary, const char *path)
{
   if (vfs_rename(temporary, path) == 0)
      return true;
   file_stream_delete(temporary);
   return false;
}

bool save_file_replace(const char *path, const void *data, int64_t size)
{
   char temporary[4096 + 8];
   if (!save_file_temporary_path(path, temporary, sizeof(temporary)))
      return false;
   file_stream *stream = file_stream_open(temporary, KELO_VFS_MODE_WRITE, KELO_VFS_HINT_NONE);
   if (!stream)
      return false;
   bool written = file_stream_write(stream, data, size) == size && !file_stream_error(stream);
   written = file_stream_close(stream) == 0 && written;
   if (!written)
   {
      file_stream_delete(temporary);
      return false;
   }
   return save_file_commit(temporary, path);
}
