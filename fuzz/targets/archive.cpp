// The zip and 7z readers, through what the program does with an archive:
// list it, read members into memory, take a member's CRC-32 and extract
// the first match into a folder.
#include <stdlib.h>
#include <string.h>

#include "fuzz/fuzz_targets.h"
#include "kelora-common/file/archive_file.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/streams/file_stream.h"

// Members read per input: enough for every seed, bounded for speed.
static const size_t fuzz_archive_members = 8;

// Runs one input through the archive calls in order: write it to a scratch file, list it, read and
// checksum the first members, list again with a filter, then extract. The extensions gathered from
// the members become that filter, so the later steps have something to match.
static void fuzz_archive(const char *file_name, const uint8_t *data, size_t size)
{
   char path[PATH_MAX_LENGTH];
   if (!fuzz_write_scratch(file_name, data, size, path, sizeof(path)))
      return;
   string_list *names = archive_list_files(path, NULL);
   char exts[256] = "";
   for (size_t i = 0; names && i < names->size && i < fuzz_archive_members; i++)
   {
      const char *name = names->elems[i].data;
      fuzz_check(name != NULL, "archive: a listed entry without a name");
      char member[PATH_MAX_LENGTH * 2];
      // A member is addressed as the archive's path, "#" and its name.
      snprintf(member, sizeof(member), "%s#%s", path, name);
      void *buffer = NULL;
      int64_t length = 0;
      if (archive_read_inner_file(member, &buffer, NULL, &length))
      {
         fuzz_check(length >= 0 && (buffer || length == 0), "archive: a member read without its bytes");
         if (length > 0)
         {
            // The volatile read touches the last byte, so a length larger than the buffer shows up
            // as a bad access.
            volatile uint8_t last = ((const uint8_t *)buffer)[length - 1];
            (void)last;
         }
      }
      free(buffer);
      archive_get_file_crc32(member);
      const char *ext = path_get_extension(name);
      // The 2 covers the "|" and the terminating zero. With 250 characters held, a 3-letter
      // extension still fits (255 < 256) and a 4-letter one is skipped.
      if (ext && *ext && strlen(exts) + strlen(ext) + 2 < sizeof(exts))
      {
         if (*exts)
            strcat(exts, "|");
         strcat(exts, ext);
      }
   }
   string_list_free(names);
   // With no extension gathered, "bin" stands in as the filter, here and for the extraction.
   string_list_free(archive_list_files(path, *exts ? exts : "bin"));

   char out_dir[PATH_MAX_LENGTH], out_path[PATH_MAX_LENGTH];
   fuzz_scratch_path(out_dir, sizeof(out_dir), "extracted");
   path_mkdir(out_dir);
   if (archive_extract_first_match(path, *exts ? exts : "bin", out_dir, out_path, sizeof(out_path)))
   {
      fuzz_check(strncmp(out_path, out_dir, strlen(out_dir)) == 0, "archive: extracted outside its folder");
      file_stream_delete(out_path);
   }
   file_stream_delete(path);
}

int fuzz_zip(const uint8_t *data, size_t size)
{
   fuzz_archive("fuzz.zip", data, size);
   return 0;
}

int fuzz_sevenzip(const uint8_t *data, size_t size)
{
   fuzz_archive("fuzz.7z", data, size);
   return 0;
}
