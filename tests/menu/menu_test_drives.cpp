/*
 * Fills a file list with two fixed drive rows, or fails with -1, in place of a real drive query;
 * the list is grown before each row, which goes in at list->size, behind those already there.
 */
#include "tests/menu/menu_test_drives.h"

#include <initializer_list>

#include "kelora-common/lists/file_list.h"

int menu_test_drives_listed(void *data, bool)
{
   struct file_list *list = (struct file_list *)data;
   for (const char *drive : {"C:\\", "Z:\\"})
   {
      file_list_grow(list);
      file_list_put_entry(list, list->size, drive, "", 2, 0, 0);
   }
   return 0;
}

int menu_test_drives_failing(void *, bool)
{
   return -1;
}
