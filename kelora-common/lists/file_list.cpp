/*
 * Keeps the rows of a menu in a growing array that owns copies of their texts. A caller makes room
 * with file_list_grow, then fills the row with file_list_put_entry, which does no bounds check of
 * its own. file_list_empty keeps the array for reuse, while file_list_free gives up everything,
 * including the data pointers.
 */
#include "kelora-common/lists/file_list.h"

#include "kelora-common/compat/posix_string.h"

#include <stdlib.h>
#include <string.h>

enum
{
   FILE_LIST_CAPACITY_LIMIT = 0x7FFFFFE
};

bool file_list_grow(struct file_list *list)
{
   if (!list)
      return false;
   if (list->size < list->capacity)
      return true;
   if (list->capacity > FILE_LIST_CAPACITY_LIMIT / 2)
      return false;
   // The added 1 lets an empty list grow: the capacity goes 0, 1, 3, 7, 15.
   unsigned capacity = list->capacity * 2 + 1;
   struct file_list_entry *entries =
      (struct file_list_entry *)realloc(list->entries, (size_t)capacity * sizeof(*entries));
   // After a failed realloc the old array is still valid and the list is unchanged.
   if (!entries)
      return false;
   memset(entries + list->capacity, 0, (size_t)(capacity - list->capacity) * sizeof(*entries));
   list->entries = entries;
   list->capacity = capacity;
   return true;
}

// The row's former contents are overwritten without being released, so the row must hold nothing
// that is still needed. A text that cannot be copied ends up NULL, like one not given.
void file_list_put_entry(struct file_list *list, unsigned index, const char *path, const char *label, unsigned type,
                         unsigned dir_index, unsigned entry_index)
{
   struct file_list_entry *entry = &list->entries[index];
   entry->path = path ? strdup(path) : NULL;
   entry->label = label ? strdup(label) : NULL;
   entry->alt_label = NULL;
   entry->type = type;
   entry->dir_index = dir_index;
   entry->entry_index = entry_index;
   entry->user_data = NULL;
   entry->action_data = NULL;
   list->size++;
}

void file_list_set_alt_label(struct file_list *list, unsigned index, const char *text)
{
   if (!list || !text)
      return;
   // The old label is freed before the copy is made, so text must not point into it.
   free(list->entries[index].alt_label);
   list->entries[index].alt_label = strdup(text);
}

int file_list_compare_by_alt_label(const void *a, const void *b)
{
   const struct file_list_entry *first = (const struct file_list_entry *)a;
   const struct file_list_entry *second = (const struct file_list_entry *)b;
   const char *first_text = first->alt_label ? first->alt_label : first->path;
   const char *second_text = second->alt_label ? second->alt_label : second->path;
   return strcasecmp(first_text ? first_text : "", second_text ? second_text : "");
}

static void file_list_release_texts(struct file_list_entry *entry)
{
   free(entry->path);
   free(entry->label);
   free(entry->alt_label);
   entry->path = NULL;
   entry->label = NULL;
   entry->alt_label = NULL;
}

void file_list_empty(struct file_list *list)
{
   if (!list)
      return;
   for (unsigned i = 0; i < list->size; i++)
      file_list_release_texts(&list->entries[i]);
   // Data pointers remaining in the rows are now beyond the size, so file_list_free no longer
   // reaches them; the caller must deal with them before the rows are reused.
   list->size = 0;
}

void file_list_free(struct file_list *list)
{
   if (!list)
      return;
   for (unsigned i = 0; i < list->size; i++)
   {
      // Both data pointers go to free(), so they must be NULL or come from malloc or its
      // relatives.
      free(list->entries[i].user_data);
      free(list->entries[i].action_data);
      file_list_release_texts(&list->entries[i]);
   }
   free(list->entries);
   free(list);
}
