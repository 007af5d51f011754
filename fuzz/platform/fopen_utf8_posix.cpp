/*
 * Opens a file under its translated POSIX name; an empty name or mode gives NULL.
 */
#include "kelora-common/compat/fopen_utf8.h"

#include <stdlib.h>

#include "fuzz/platform/posix_path.h"

FILE *fopen_utf8(const char *path, const char *mode)
{
   if (!path || !*path || !mode || !*mode)
      return NULL;
   char *name = posix_path_alloc(path);
   FILE *stream = name ? fopen(name, mode) : NULL;
   free(name);
   return stream;
}
