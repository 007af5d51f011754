// The core option manager: a core's declarations and the option file the
// choices are kept in. The input is the declarations, one "key=value" a
// line ("value" as a core gives it: "Description; first|second"), then a
// zero byte and the option file.
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "core_option_manager.h"
#include "fuzz/fuzz_targets.h"
#include "kelora-common/streams/file_stream.h"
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
      core_option_manager_flush(manager, flushed);
      core_option_manager_free(manager);
   }
   file_stream_delete(flushed);
   file_stream_delete(path);
   return 0;
}
