// The core option manager: a core's declarations and the option file the
// choices are kept in. The input is the declarations, one "key=value" a
// line ("value" as a core gives it: "Description; first|second"), then a
// zero byte and the option file.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>


#include <string>
#include <vector>

#include "core/core_option_manager.h"
#include "fuzz/fuzz_targets.h"
#include "kelora-common/file/config_file.h"
#include "kelora-common/streams/file_stream.h"
#include "kelora-common/string/stdstring.h"
#include "kelora.h"

int fuzz_core_options(const uint8_t *data, size_t size)
{
   const uint8_t *zero = (const uint8_t *)memchr(data, 0, size);
   size_t declared = zero ? (size_t)(zero - data) : size;
   std::string declarations((const char *)data, declared);
   std::vector<std::string> keys, values;
   size_t at = 0;
   while (at < declarations.size() && keys.size() < 64)
   {
      size_t end = declarations.find('\n', at);
      std::string line = declarations.substr(at, end == std::string::npos ? std::string::npos : end - at);
      at = end == std::string::npos ? declarations.size() : end + 1;
      size_t equals = line.find('=');
      if (equals == std::string::npos)
         continue;
      keys.push_back(line.substr(0, equals));
      values.push_back(line.substr(equals + 1));
   }
   std::vector<kelo_variable> vars;
   for (size_t i = 0; i < keys.size(); i++)
      vars.push_back({keys[i].c_str(), values[i].c_str()});
   vars.push_back({NULL, NULL});

   char path[PATH_MAX_LENGTH], flushed[PATH_MAX_LENGTH];
   const uint8_t *file = zero ? zero + 1 : data + size;
   if (!fuzz_write_scratch("fuzz.opt", file, (size_t)(data + size - file), path, sizeof(path)))
      return 0;
   fuzz_scratch_path(flushed, sizeof(flushed), "fuzz-flushed.opt");
   core_option_manager *manager = core_option_manager_new(path, vars.data());
   if (manager)
   {
      fuzz_check(manager->size == keys.size(), "core_options: a declaration lost");
      for (size_t i = 0; i < manager->size; i++)
      {
         core_option_manager_get_desc(manager, i);
         core_option_manager_get_val(manager, i);
         core_option_manager_next(manager, i);
         core_option_manager_prev(manager, i);
         core_option_manager_prev(manager, i);
         core_option_manager_find(manager, keys[i].c_str());
      }
      // The flushed file holds every choice a file can hold (what the
      // setter takes), and every other key the option file had.
      if (core_option_manager_flush(manager, flushed))
      {
         config_file *again = config_file_load(flushed, 0, NULL);
         config_file *holds = config_file_load(NULL, 0, NULL);
         fuzz_check(again != NULL, "core_options: the flushed file could not be read");
         for (size_t i = 0; again && holds && i < manager->size; i++)
         {
            // Of options declared twice under one key, the last one's choice
            // is kept. A key the file holds twice is left out: the sorted
            // write puts equal keys in reverse order, so the other one is
            // read first afterwards.
            bool declared_again = false;
            for (size_t j = i + 1; j < manager->size; j++)
               declared_again |= keys[j] == keys[i];
            unsigned in_file = 0;
            for (const config_entry *entry = manager->conf->entries; entry; entry = entry->next)
               in_file += entry->key && str_equal_nocase(entry->key, keys[i].c_str());
            declared_again |= in_file > 1;
            const char *key = manager->opts[i].key, *value = core_option_manager_get_val(manager, i);
            char *stored = NULL;
            if (key && value && !declared_again && config_file_set_string(holds, key, value))
            {
               bool kept = config_file_get_string(again, key, &stored) && strcmp(stored, value) == 0;
               if (!kept)
                  fprintf(stderr, "\"%s\": \"%s\" became \"%s\"\n", key, value, stored ? stored : "(none)");
               fuzz_check(kept, "core_options: a choice was not kept");
            }
            free(stored);
         }
         config_file_free(holds);
         for (const config_entry *entry = manager->conf->entries; again && entry; entry = entry->next)
         {
            char *kept = NULL;
            if (entry->key && !entry->read_only)
               fuzz_check(config_file_get_string(again, entry->key, &kept), "core_options: a key of the file was lost");
            free(kept);
         }
         config_file_free(again);
      }
      core_option_manager_free(manager);
   }
   file_stream_delete(flushed);
   file_stream_delete(path);
   return 0;
}
