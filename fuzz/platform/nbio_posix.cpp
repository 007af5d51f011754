// The foundation's one non-blocking reader, for the native build: the
// whole file read into memory at open, under the name the foundation
// calls it by. Only reading is offered; the fuzz targets write nothing
// through it.
#include "kelora-common/file/nbio.h"

#include <stdio.h>
#include <stdlib.h>

#include "kelora-common/compat/fopen_utf8.h"

// Either the whole file with its length, or NULL and 0; a partly read file is never kept.
struct nbio_posix_handle
{
   size_t size;
   void *ptr;
};

static void *nbio_posix_open(const char *path, unsigned mode)
{
   if (!path || (mode != NBIO_READ && mode != NBIO_READ_EXISTING))
      return NULL;
   FILE *file = fopen_utf8(path, "rb");
   if (!file)
      return NULL;
   struct nbio_posix_handle *handle = (struct nbio_posix_handle *)calloc(1, sizeof(*handle));
   // The offset at the end of the file is its size; -1 stands for a failed seek and skips the read
   // below.
   long size = fseek(file, 0, SEEK_END) == 0 ? ftell(file) : -1;
   // An empty or unreadable file still yields a handle, with a NULL pointer and size 0; only a
   // failed open, a refused mode or lack of memory gives a NULL handle.
   if (handle && size > 0 && fseek(file, 0, SEEK_SET) == 0)
   {
      handle->ptr = malloc((size_t)size);
      if (handle->ptr && fread(handle->ptr, 1, (size_t)size, file) == (size_t)size)
         handle->size = (size_t)size;
      else
      {
         free(handle->ptr);
         handle->ptr = NULL;
      }
   }
   fclose(file);
   return handle;
}

// Serves begin_read, begin_write and cancel alike: the read is over once open returns, so there is
// nothing to start or stop.
static void nbio_posix_noop(void *handle)
{
   (void)handle;
}

static bool nbio_posix_iterate(void *handle)
{
   (void)handle;
   // True from the first call, since the bytes are already in memory.
   return true;
}

static bool nbio_posix_resize(void *handle, size_t new_size)
{
   (void)handle;
   (void)new_size;
   return false;
}

static void *nbio_posix_get_ptr(void *data, size_t *size)
{
   struct nbio_posix_handle *handle = (struct nbio_posix_handle *)data;
   if (!handle)
      return NULL;
   if (size)
      *size = handle->size;
   // The bytes stay the handle's own and are gone after nbio_posix_free.
   return handle->ptr;
}

static void nbio_posix_free(void *data)
{
   struct nbio_posix_handle *handle = (struct nbio_posix_handle *)data;
   if (handle)
      free(handle->ptr);
   free(handle);
}

const struct nbio_driver nbio_mmap_win32 = {
   .open = nbio_posix_open,
   .begin_read = nbio_posix_noop,
   .begin_write = nbio_posix_noop,
   .iterate = nbio_posix_iterate,
   .resize = nbio_posix_resize,
   .get_ptr = nbio_posix_get_ptr,
   .cancel = nbio_posix_noop,
   .free = nbio_posix_free,
   .ident = "nbio_posix",
};
