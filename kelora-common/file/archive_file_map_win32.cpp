/*
 * Maps an archive file read-only into memory on Windows and later unmaps it; the view address kept
 * in the bytes structure ties the two calls together.
 */
#include "kelora-common/file/archive_file.h"

#include "kelora-common/encodings/utf.h"

#include <windows.h>

#include <stdlib.h>

bool archive_bytes_map(const char *path, archive_bytes *bytes)
{
   wchar_t *wide = utf8_to_wide_alloc(path);
   if (!wide)
      return false;
   HANDLE file = CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
   free(wide);
   if (file == INVALID_HANDLE_VALUE)
      return false;
   LARGE_INTEGER size;
   void *view = NULL;
   // Windows cannot map an empty file, and sizes above INT32_MAX are refused; both leave view
   // null, so the call fails with *bytes untouched.
   if (GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart <= INT32_MAX)
   {
      // The view keeps the mapping and the file open.
      HANDLE mapping = CreateFileMappingW(file, NULL, PAGE_READONLY, 0, 0, NULL);
      if (mapping)
      {
         view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
         CloseHandle(mapping);
      }
   }
   CloseHandle(file);
   if (!view)
      return false;
   bytes->data = (const uint8_t *)view;
   bytes->size = size.QuadPart;
   bytes->view = view;
   return true;
}

void archive_bytes_unmap(archive_bytes *bytes)
{
   UnmapViewOfFile(bytes->view);
}
