#ifndef KELORA_COMMON_LISTS_DIR_LIST_H
#define KELORA_COMMON_LISTS_DIR_LIST_H

#include "kelora-common/lists/string_list.h"
#include "kelora-common/vfs/vfs.h"

// The attr.i of a directory-list element.
enum file_type_code
{
   FILE_TYPE_CODE_PLAIN = 0, // listed without a filter
   FILE_TYPE_CODE_MATCH = 1, // extension in the filter
   FILE_TYPE_CODE_ARCHIVE_MEMBER = 2,
   FILE_TYPE_CODE_COMPRESSED = 3, // an archive file
   FILE_TYPE_CODE_DIRECTORY = 4
};

// Full paths of the entries of directory (and its subdirectories with
// recursive); filter is "|"-separated extensions without dots, or NULL.
// NULL when the directory cannot be read or memory runs out.
struct string_list *dir_list_new(const char *directory, const char *filter, bool include_dirs, bool include_hidden,
                                 bool include_compressed, bool recursive);

// Appends the entries of directory to list; 0 when the listing ran to its
// end, -1 when the directory cannot be opened or an append failed.
int dir_list_read(const char *directory, struct string_list *list, const struct string_list *extensions,
                  bool include_dirs, bool include_hidden, bool include_compressed, bool recursive);

// qsort comparator of string_list_elem: larger file_type_code first, then
// the paths by strcasecmp.
int dir_list_compare_dirs_first(const void *a, const void *b);

// Unstable in-place sort: by strcasecmp of the paths, or with dirs_first by
// dir_list_compare_dirs_first. NULL is accepted.
void dir_list_sort(struct string_list *list, bool dirs_first);

int dir_close(vfs_dir_handle *dir);

#endif
