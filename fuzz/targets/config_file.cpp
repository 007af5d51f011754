// The configuration file reader: the text read as a file (with its
// "#include" lines) and from memory, every value read in every form, and
// the file written back and read again.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "fuzz/fuzz_targets.h"
#include "kelora-common/file/config_file.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/streams/file_stream.h"

// Checks that parsed configurations can be queried and survive being saved. fuzz_config_file
// parses the input from memory first and then from a scratch file, and passes each result to
// fuzz_config_read_values, which calls the typed getters on every named entry whether or not the
// value suits the type. Only the file-based result is written to a second scratch file, loaded
// again and compared by key and by include order. Each config_file is freed by the branch that
// made it, and both scratch files are deleted at the end.
static void fuzz_config_read_values(config_file *file)
{
   for (config_entry *entry = file->entries; entry; entry = entry->next)
   {
      if (!entry->key)
         continue;
      fuzz_check(entry->value != NULL, "config_file: a key without a value");
      const char *key = entry->key;
      float f;
      int32_t i;
      uint32_t u;
      bool b;
      char *text = NULL;
      char small[8], path[PATH_MAX_LENGTH];
      config_file_get_float(file, key, &f);
      config_file_get_int(file, key, &i);
      config_file_get_uint(file, key, &u);
      config_file_get_hex(file, key, &u);
      config_file_get_bool(file, key, &b);
      if (config_file_get_string(file, key, &text))
         fuzz_check(text != NULL, "config_file: a string read without its text");
      free(text);
      config_file_get_string_buf(file, key, small, sizeof(small));
      config_file_get_path(file, key, path);
   }
}

int fuzz_config_file(const uint8_t *data, size_t size)
{
   // The input has no terminating zero, so one extra byte is allocated for it; an empty input
   // becomes an empty string.
   char *text = (char *)malloc(size + 1);
   if (!text)
      return 0;
   memcpy(text, data, size);
   text[size] = '\0';
   config_file *from_text = config_file_new_from_string(text);
   // Freed before the values are read: an entry still pointing into the text would then be a use
   // after free.
   free(text);
   if (from_text)
   {
      fuzz_config_read_values(from_text);
      config_file_free(from_text);
   }

   char path[PATH_MAX_LENGTH], copy[PATH_MAX_LENGTH];
   if (!fuzz_write_scratch("fuzz.cfg", data, size, path, sizeof(path)))
      return 0;
   fuzz_scratch_path(copy, sizeof(copy), "fuzz-copy.cfg");
   config_file *file = config_file_load(path, 0, NULL);
   if (file)
   {
      fuzz_config_read_values(file);
      // Set before the write and the comparison, so an input that already has this key is compared
      // with the new value, not its old one.
      config_file_set_string(file, "fuzz_key", "fuzz value");
      // What is written reads back as it was: every key of the file's own
      // keeps its value.
      if (config_file_write(file, copy, false))
      {
         config_file *again = config_file_load(copy, 0, NULL);
         fuzz_check(again != NULL, "config_file: a written file could not be read again");
         for (const config_entry *entry = file->entries; again && entry; entry = entry->next)
         {
            if (!entry->key || entry->read_only)
               continue;
            char *before = NULL, *after = NULL;
            // Both sides are looked up by key, not by position, so the written file may order its
            // entries differently.
            config_file_get_string(file, entry->key, &before);
            config_file_get_string(again, entry->key, &after);
            bool same = before && after && strcmp(before, after) == 0;
            // Printed ahead of the check, so the key and both values are already out when the
            // check fails.
            if (!same)
               fprintf(stderr, "key \"%s\": \"%s\" became \"%s\"\n", entry->key, before ? before : "(none)",
                       after ? after : "(none)");
            fuzz_check(same, "config_file: a value changed on its way through a file");
            free(before);
            free(after);
         }
         // And so does every "#include" line.
         const config_include *a = file->includes, *b = again ? again->includes : NULL;
         for (; a && b; a = a->next, b = b->next)
            fuzz_check(strcmp(a->path, b->path) == 0, "config_file: an include changed on its way through a file");
         // Both lists must run out together: three includes written and two read back leave a
         // non-null, which fails here. A failed reload is skipped, having been checked above.
         fuzz_check(!again || (!a && !b), "config_file: an include lost on its way through a file");
         config_file_free(again);
      }
      config_file_free(file);
   }
   file_stream_delete(copy);
   file_stream_delete(path);
   return 0;
}
