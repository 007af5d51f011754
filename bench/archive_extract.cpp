// Extracts every member of each archive named on the command line into a
// folder and prints the throughput (uncompressed MB per second, files
// written included, as `7zz x` and `unzip` do); for 7z also how many solid
// blocks were decoded. bench/archive_extract.sh makes 200 MB archives and
// times the tools on the same files.
//   bench_archive_extract.exe OUT_DIR ARCHIVE...

#include "kelora-common/file/archive_file.h"
#include "kelora-common/file/archive_file_7z.h"

#include <windows.h>

#include <stdio.h>
#include <string>

struct bench_walk
{
   std::string out_dir;
   unsigned entries;
   unsigned failures;
   uint64_t bytes;
   unsigned blocks_decoded;
   bool sevenzip;
};

static int bench_extract_cb(const char *name, const char *valid_exts, const uint8_t *cdata, unsigned cmode,
                            uint32_t csize, uint32_t size, uint32_t crc32, archive_walk_userdata *userdata)
{
   bench_walk *walk = (bench_walk *)userdata->owner;
   size_t length = strlen(name);
   if (!length || name[length - 1] == '/')
      return 1;
   std::string out = walk->out_dir + "\\" + std::to_string(walk->entries++);
   if (archive_extract_entry_to_file(out.c_str(), valid_exts, cdata, cmode, csize, size, crc32, userdata))
      walk->bytes += size;
   else
      walk->failures++;
   if (walk->sevenzip)
      walk->blocks_decoded = ((sevenzip_context *)userdata->stream)->blocks_decoded;
   return 1;
}

int main(int argc, char **argv)
{
   if (argc < 3)
   {
      fprintf(stderr, "usage: %s OUT_DIR ARCHIVE...\n", argv[0]);
      return 2;
   }
   LARGE_INTEGER frequency;
   QueryPerformanceFrequency(&frequency);
   for (int i = 2; i < argc; i++)
   {
      bench_walk walk{argv[1], 0, 0, 0, 0, archive_find_backend(argv[i]) == &sevenzip_backend};
      archive_walk_userdata userdata = {};
      userdata.owner = &walk;
      LARGE_INTEGER start, end;
      QueryPerformanceCounter(&start);
      bool ok = archive_parse_file(argv[i], NULL, bench_extract_cb, &userdata);
      QueryPerformanceCounter(&end);
      double seconds = (double)(end.QuadPart - start.QuadPart) / (double)frequency.QuadPart;
      double megabytes = (double)walk.bytes / 1e6;
      printf("vantoro %-40s %s: %u files, %.1f MB in %.2f s: %.1f MB/s", argv[i], ok ? "ok" : "FAILED", walk.entries,
             megabytes, seconds, megabytes / seconds);
      if (walk.sevenzip)
         printf(", %u solid block(s) decoded", walk.blocks_decoded);
      if (walk.failures)
         printf(", %u FAILED", walk.failures);
      printf("\n");
   }
   return 0;
}
