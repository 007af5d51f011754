#ifndef KELORA_COMMON_LISTS_FILE_LIST_H
#define KELORA_COMMON_LISTS_FILE_LIST_H

#include <stddef.h>

// One menu row. Texts and the two data pointers are owned by the list.
struct file_list_entry
{
   char *path;
   char *label;
   char *alt_label;
   unsigned type;
   unsigned dir_index;
   unsigned entry_index;
   void *user_data;
   void *action_data;
};

// The menu allocates the record zeroed and grows it before each insertion.
struct file_list
{
   struct file_list_entry *entries;
   unsigned capacity;
   unsigned size;
};

// True when there is room for one more row, growing to capacity * 2 + 1
// (new rows zeroed) when full; false at the bound or when memory runs out.
bool file_list_grow(struct file_list *list);

// Fills row index (normally the size) with copies of path and label and
// the numbers, no alt label or data, and adds one to the size.
void file_list_put_entry(struct file_list *list, unsigned index, const char *path, const char *label, unsigned type,
                         unsigned dir_index, unsigned entry_index);

void file_list_set_alt_label(struct file_list *list, unsigned index, const char *text);

// qsort comparator of file_list_entry: alt label, else path, by strcasecmp.
int file_list_compare_by_alt_label(const void *a, const void *b);

// Releases the texts of every row and sets the size to 0; user data and
// action data stay with the caller.
void file_list_empty(struct file_list *list);

// Releases every row's data and texts, the rows and the record; NULL is accepted.
void file_list_free(struct file_list *list);

#endif
