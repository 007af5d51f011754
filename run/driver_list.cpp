/*
 * Searches, reports and joins driver idents through a reader function, so the same loops serve
 * lists of different table types. Each walk starts at index 0 and stops at the reader's first
 * NULL. A separate function pointer, set by the caller, answers questions about menu flags.
 */
#include "run/driver_list.h"

#include <stdlib.h>
#include <string.h>

#include "kelora-common/log/log.h"
#include "kelora-common/string/stdstring.h"

int driver_list_find(driver_list_ident_fn ident_at, const void *list, const char *ident)
{
   if (!ident)
      return -1;
   const char *name;
   // With duplicate idents the lowest index wins.
   for (int i = 0; (name = ident_at(list, i)); i++)
      if (str_equal_nocase(name, ident))
         return i;
   return -1;
}

void driver_list_report_missing(driver_list_ident_fn ident_at, const void *list, const char *word, const char *ident)
{
   log_error("Couldn't find any %s driver named \"%s\"\n", word, ident ? ident : "");
   log_info("Available %s drivers are:\n", word);
   const char *name;
   for (int i = 0; (name = ident_at(list, i)); i++)
      log_info("\t%s\n", name);
   log_warn("Going to default to first %s driver...\n", word);
}

char *driver_list_joined(driver_list_ident_fn ident_at, const void *list)
{
   size_t size = 0;
   const char *name;
   // The extra byte per name pays for the separators and the final terminator: "a" and "bc" need 2
   // + 3 = 5 bytes for "a|bc".
   for (int i = 0; (name = ident_at(list, i)); i++)
      size += strlen(name) + 1;
   // Zeroed memory gives the first strcat an empty string to append to.
   char *joined = size ? (char *)calloc(size, 1) : NULL;
   if (!joined)
      return NULL;
   for (int i = 0; (name = ident_at(list, i)); i++)
   {
      if (i)
         strcat(joined, "|");
      strcat(joined, name);
   }
   return joined;
}

int driver_list_find_or_first(driver_list_ident_fn ident_at, const void *list, const char *word, const char *ident)
{
   int i = driver_list_find(ident_at, list, ident);
   if (i >= 0)
      return i;
   driver_list_report_missing(ident_at, list, word, ident);
   // Index 0 is returned even for an empty list.
   return 0;
}

static unsigned (*driver_menu_flags_of)(const char *ident);

void driver_list_set_menu_flags(unsigned (*flags_of)(const char *ident))
{
   driver_menu_flags_of = flags_of;
}

unsigned driver_list_menu_flags(const char *ident)
{
   return driver_menu_flags_of ? driver_menu_flags_of(ident) : 0;
}
