/*
 * Opens a file through Windows and keeps all of its bytes mapped as one memory view, offered as a
 * table of driver functions. Open makes the handle record with the file handle and the view,
 * get_ptr hands out the view, resize replaces it and free gives everything back. Since the data is
 * reachable as soon as open returns, the steps for starting, polling and cancelling a transfer do
 * no work.
 */
#include "kelora-common/file/nbio.h"

#include "kelora-common/encodings/utf.h"
#include "kelora-common/log/log.h"

#include <windows.h>

#include <stdint.h>
#include <stdlib.h>

struct nbio_mmap_win32_handle
{
   HANDLE file;
   bool writable;
   size_t size;
   void *ptr;
};

// The view keeps the mapping object alive, so the object's handle is
// closed at once. NULL for an empty file or when mapping fails.
static void *nbio_mmap_win32_map(HANDLE file, bool writable, size_t size)
{
   // Windows refuses to map a file of length zero, so the empty case is answered before asking.
   if (size == 0)
      return NULL;
   // The two zero sizes make the mapping as long as the file is now, so resize must extend the
   // file before it calls this.
   HANDLE mapping = CreateFileMappingA(file, NULL, writable ? PAGE_READWRITE : PAGE_READONLY, 0, 0, NULL);
   if (!mapping)
      return NULL;
   void *ptr = MapViewOfFile(mapping, writable ? FILE_MAP_WRITE : FILE_MAP_READ, 0, 0, size);
   CloseHandle(mapping);
   return ptr;
}

static void *nbio_mmap_win32_open(const char *path, unsigned mode)
{
   // Indexed by mode, so the order must follow enum nbio_mode; the range check below keeps the
   // index inside the five entries.
   static const DWORD creation[] = {OPEN_EXISTING, CREATE_ALWAYS, OPEN_ALWAYS, OPEN_EXISTING, CREATE_ALWAYS};
   if (!path || mode > NBIO_WRITE_NEW)
      return NULL;
   bool writable = mode != NBIO_READ && mode != NBIO_READ_EXISTING;
   wchar_t *wide = utf8_to_wide_alloc(path);
   if (!wide)
      return NULL;
   HANDLE file = CreateFileW(wide, writable ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL, creation[mode],
                             FILE_ATTRIBUTE_NORMAL, NULL);
   free(wide);
   if (file == INVALID_HANDLE_VALUE)
      return NULL;

   // From here on each failure must close the file, as no handle record exists yet to own it.
   LARGE_INTEGER size;
   // A file larger than the address space cannot be one view.
   if (!GetFileSizeEx(file, &size) || size.QuadPart < 0 || (uint64_t)size.QuadPart > SIZE_MAX)
   {
      CloseHandle(file);
      return NULL;
   }
   struct nbio_mmap_win32_handle *handle = (struct nbio_mmap_win32_handle *)calloc(1, sizeof(*handle));
   if (!handle)
   {
      CloseHandle(file);
      return NULL;
   }
   handle->file = file;
   handle->writable = writable;
   handle->size = (size_t)size.QuadPart;
   handle->ptr = nbio_mmap_win32_map(file, writable, handle->size);
   return handle;
}

static void nbio_mmap_win32_noop(void *handle)
{
   (void)handle;
}

static bool nbio_mmap_win32_iterate(void *handle)
{
   (void)handle;
   return true;
}

// Grows the file first, then swaps the old view for one of the new length. Pointers obtained
// earlier from get_ptr are invalid after a successful call, even when the size stays the same, so
// callers must fetch the pointer again.
static bool nbio_mmap_win32_resize(void *data, size_t new_size)
{
   struct nbio_mmap_win32_handle *handle = (struct nbio_mmap_win32_handle *)data;
   if (!handle)
      return false;
   if (new_size < handle->size)
   {
      log_error("ERROR - attempted file shrink operation, not implemented\n");
      return false;
   }
   LARGE_INTEGER position;
   position.QuadPart = (LONGLONG)new_size;
   // The order matters: SetEndOfFile cuts or extends at the current file position, which
   // SetFilePointerEx has just set. If a test fails here, the old view and size stay in use.
   if (!handle->writable || new_size > (uint64_t)INT64_MAX ||
       !SetFilePointerEx(handle->file, position, NULL, FILE_BEGIN) || !SetEndOfFile(handle->file))
   {
      log_error("ERROR - couldn't resize file (SetEndOfFile)\n");
      return false;
   }
   if (handle->ptr)
      UnmapViewOfFile(handle->ptr);
   handle->size = new_size;
   handle->ptr = nbio_mmap_win32_map(handle->file, handle->writable, new_size);
   if (!handle->ptr && new_size > 0)
   {
      // The file has grown but is no longer mapped: the handle now reads as
      // empty rather than pointing at a stale view.
      handle->size = 0;
      log_error("ERROR - couldn't resize file (MapViewOfFile)\n");
      return false;
   }
   return true;
}

// Test the returned pointer rather than the size to learn whether there are bytes to read. The
// view stays owned by the handle.
static void *nbio_mmap_win32_get_ptr(void *data, size_t *size)
{
   struct nbio_mmap_win32_handle *handle = (struct nbio_mmap_win32_handle *)data;
   if (!handle)
      return NULL;
   if (size)
      *size = handle->size;
   return handle->ptr;
}

// Ends the life of the view too, so data from get_ptr must not be used afterwards.
static void nbio_mmap_win32_free(void *data)
{
   struct nbio_mmap_win32_handle *handle = (struct nbio_mmap_win32_handle *)data;
   if (!handle)
      return;
   if (handle->ptr)
      UnmapViewOfFile(handle->ptr);
   CloseHandle(handle->file);
   free(handle);
}

const struct nbio_driver nbio_mmap_win32 = {
   .open = nbio_mmap_win32_open,
   .begin_read = nbio_mmap_win32_noop,
   .begin_write = nbio_mmap_win32_noop,
   .iterate = nbio_mmap_win32_iterate,
   .resize = nbio_mmap_win32_resize,
   .get_ptr = nbio_mmap_win32_get_ptr,
   .cancel = nbio_mmap_win32_noop,
   .free = nbio_mmap_win32_free,
   .ident = "nbio_mmap_win32",
};
