/*
 * Builds path parts for thumbnails by table lookup and by replacing characters in a bounded copy.
 */
#include "menu/menu_thumbnail.h"

#include <string.h>

#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/string/stdstring.h"

const char *menu_thumbnail_folder(unsigned kind)
{
   static const char *const folders[] = {NULL, "Named_Snaps", "Named_Titles", "Named_Boxarts"};
   return kind < sizeof(folders) / sizeof(folders[0]) ? folders[kind] : NULL;
}

bool menu_thumbnail_system_component(const char *system, char *out, size_t size)
{
   if (str_equal(system, ".") || str_equal(system, ".."))
      return false;
   // Truncation comes before replacement, so size must be at least 1 for a terminated copy; "C:/x"
   // becomes "C__x".
   strlcpy(out, system, size);
   for (char *c = out; *c; c++)
      if (*c == '/' || *c == '\\' || *c == ':')
         *c = '_';
   return true;
}

void menu_thumbnail_file_name(const char *content, char *out, size_t size)
{
   strlcpy(out, content, size);
   // The loop stops before the terminator, which strchr would otherwise match.
   for (char *c = out; *c; c++)
      if (strchr("&*/:`\"<>?\\|", *c))
         *c = '_';
}
