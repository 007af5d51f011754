#include "kelora-common/compat/fopen_utf8.h"

#include "kelora-common/encodings/utf.h"

#include <stdlib.h>

FILE *fopen_utf8(const char *path, const char *mode)
{
   // _wfopen with a NULL path or mode goes to the runtime's invalid
   // parameter handler, which ends the process.
   wchar_t *wide_path = path ? utf8_to_wide_alloc(path) : NULL;
   wchar_t *wide_mode = mode ? utf8_to_wide_alloc(mode) : NULL;
   FILE *stream = (wide_path && wide_mode) ? _wfopen(wide_path, wide_mode) : NULL;
   free(wide_path);
   free(wide_mode);
   return stream;
}
