// The native build reads archives into memory: it maps none.
#include "kelora-common/file/archive_file.h"

bool archive_bytes_map(const char *path, archive_bytes *bytes)
{
   (void)path;
   (void)bytes;
   return false;
}

void archive_bytes_unmap(archive_bytes *bytes)
{
   (void)bytes;
}
