/*
 * Builds file names under one scratch folder, writes inputs there, and aborts the process with a
 * message on stderr when a checked rule is broken.
 */
#include "fuzz/fuzz_targets.h"

#include <stdio.h>
#include <stdlib.h>

#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/streams/file_stream.h"

// The current folder serves until fuzz_set_scratch_dir replaces it.
static char fuzz_scratch[1024] = ".";

void fuzz_set_scratch_dir(const char *dir)
{
   strlcpy(fuzz_scratch, dir, sizeof(fuzz_scratch));
}

void fuzz_scratch_path(char *out, size_t size, const char *name)
{
   snprintf(out, size, "%s/%s", fuzz_scratch, name);
}

bool fuzz_write_scratch(const char *name, const uint8_t *data, size_t size, char *path, size_t path_size)
{
   fuzz_scratch_path(path, path_size, name);
   return file_stream_write_file(path, data, (int64_t)size);
}

void fuzz_check(bool ok, const char *rule)
{
   if (ok)
      return;
   fprintf(stderr, "fuzz: broken rule: %s\n", rule);
   abort();
}
