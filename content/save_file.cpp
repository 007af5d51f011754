/*
 * Builds the temporary name, then moves the finished file over the old one by rename; a write from
 * memory is handed whole to the file stream library.
 */
#include "content/save_file.h"

#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/streams/file_stream.h"
#include "kelora-common/vfs/vfs.h"

bool save_file_temporary_path(const char *path, char *out, size_t size)
{
   // strlcpy returns the full source length, so a result of size or more means the path was cut.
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
   return file_stream_replace_file(path, data, size);
}
