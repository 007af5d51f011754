// libFuzzer's entry for one target, named by FUZZ_TARGET at build time.
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "fuzz/fuzz_targets.h"

#define FUZZ_ENTRY_OF(name) fuzz_##name
#define FUZZ_ENTRY(name)    FUZZ_ENTRY_OF(name)

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
   (void)argc;
   (void)argv;
   // Every process of a run writes into a folder of its own.
   const char *base = getenv("FUZZ_SCRATCH");
   char dir[1024];
   strcpy(dir, base && strlen(base) < 900 ? base : "/tmp");
   strcat(dir, "/vantoro-fuzz-XXXXXX");
   if (!mkdtemp(dir))
      abort();
   fuzz_set_scratch_dir(dir);
   return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FUZZ_ENTRY(FUZZ_TARGET)(data, size);
   return 0;
}
