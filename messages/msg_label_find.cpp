#include <string.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "messages/msg_hash.h"

// The numbers with a label identifier, ordered by the identifier's hash:
// finding one is a binary search and, on a hash match, one comparison.
static const std::vector<std::pair<uint32_t, msg_enum>> &msg_label_index(void)
{
   static const std::vector<std::pair<uint32_t, msg_enum>> index = [] {
      std::vector<std::pair<uint32_t, msg_enum>> rows;
      for (msg_enum msg = 1; msg < MSG_ENUM_COUNT; msg++)
      {
         const char *label = msg_label_en(msg);
         if (strcmp(label, "null") != 0)
            rows.push_back({msg_hash_djb2(label), msg});
      }
      std::sort(rows.begin(), rows.end());
      return rows;
   }();
   return index;
}

msg_enum msg_label_find(const char *label)
{
   if (!label)
      return 0;
   const auto &index = msg_label_index();
   uint32_t hash = msg_hash_djb2(label);
   for (auto it = std::lower_bound(index.begin(), index.end(), std::make_pair(hash, (msg_enum)0));
        it != index.end() && it->first == hash; ++it)
      if (strcmp(msg_label_en(it->second), label) == 0)
         return it->second;
   return 0;
}
