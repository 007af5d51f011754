/*
 * Holds a single heap record that the find call fills from the process-wide list and that reset
 * and free replace or drop. The find call allocates the record itself when there is none, so no
 * reset has to come before it.
 */
#include "core/core_info.h"

#include <stdlib.h>
#include <string.h>

#include "kelora-common/file/file_path.h"
#include "kelora-common/string/stdstring.h"

static struct core_info *core_info_current;

struct core_info *core_info_current_get(void)
{
   return core_info_current;
}

void core_info_current_reset(void)
{
   core_info_current_free();
   core_info_current = (struct core_info *)calloc(1, sizeof(*core_info_current));
}

void core_info_current_free(void)
{
   free(core_info_current);
   core_info_current = NULL;
}

bool core_info_current_find(const char *core_path)
{
   struct core_info_list *list = NULL;
   if (!core_info_current)
      core_info_current = (struct core_info *)calloc(1, sizeof(*core_info_current));
   if (!core_info_current || !core_info_get_list(&list) || !list || str_is_empty(core_path))
      return false;
   // Cleared only after the checks above, so a call without a list or a path leaves the earlier
   // record as it was, while a search without a match leaves a zeroed one.
   memset(core_info_current, 0, sizeof(*core_info_current));
   const char *name = path_basename(core_path);
   for (size_t i = 0; i < list->count; i++)
      if (list->list[i].path && str_equal(path_basename(list->list[i].path), name))
      {
         memcpy(core_info_current, &list->list[i], sizeof(*core_info_current));
         return true;
      }
   return false;
}
