/*
 * Lists directories into a string list of joined paths, with a file type code in each element's
 * attr. dir_list_new splits the filter, creates the list and passes both to dir_list_read, which
 * starts the recursive walk at depth 0. The walk decides for each entry whether it is listed and
 * with which code. Sorting is a separate step that the caller asks for; the walk itself keeps the
 * order in which the entries are read.
 */
#include "kelora-common/lists/dir_list.h"

#include "kelora-common/compat/posix_string.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/string/stdstring.h"
#include "kelora-common/vfs/vfs.h"

#include <stdlib.h>

// Following these two names in a recursive listing would enter the same directory or its parent
// again.
static bool dir_list_is_dot_entry(const char *name)
{
   return str_equal(name, ".") || str_equal(name, "..");
}

// The attr of an entry, or -1 when the entry is not listed.
static int dir_list_entry_code(const char *path, const char *extension, bool is_dir,
                               const struct string_list *extensions, bool include_dirs, bool include_compressed)
{
   // Directories bypass the extension filter; include_dirs alone decides about them.
   if (is_dir)
      return include_dirs ? FILE_TYPE_CODE_DIRECTORY : -1;
   bool is_archive = path_is_compressed_file(path);
   // Without a filter archives are listed whatever include_compressed says.
   if (!extensions)
      return is_archive ? FILE_TYPE_CODE_COMPRESSED : FILE_TYPE_CODE_PLAIN;
   bool matches = string_list_find_ext(extensions, extension);
   // A matching extension takes precedence: an archive named in the filter gets the match code,
   // and other archives are listed only with include_compressed.
   if (is_archive && (matches || include_compressed))
      return matches ? FILE_TYPE_CODE_MATCH : FILE_TYPE_CODE_COMPRESSED;
   return matches ? FILE_TYPE_CODE_MATCH : -1;
}

// A junction that points back up the tree would otherwise make a recursive
// listing descend until the stack runs out.
enum
{
   DIR_LIST_MAX_DEPTH = 64
};

static int dir_list_read_level(const char *directory, struct string_list *list, const struct string_list *extensions,
                               bool include_dirs, bool include_hidden, bool include_compressed, bool recursive,
                               unsigned depth)
{
   vfs_dir_handle *dir = vfs_opendir(directory, include_hidden);
   if (!dir)
      return -1;
   int result = 0;
   while (vfs_readdir(dir))
   {
      const char *name = vfs_dirent_get_name(dir);
      if (!name || dir_list_is_dot_entry(name))
         continue;
      // Skipping here also keeps the walk out of subdirectories whose names start with a dot.
      if (!include_hidden && name[0] == '.')
         continue;
      bool is_dir = vfs_dirent_is_dir(dir);
      // Each level of recursion has its own path buffer on the stack. Depths 0 to 64 make at most
      // 65 levels, about 266 KB for these buffers.
      char path[4096];
      path_join(path, directory, name, sizeof(path));
      // An unreadable subdirectory is skipped; the rest of the tree is still listed.
      if (is_dir && recursive && depth < DIR_LIST_MAX_DEPTH)
         dir_list_read_level(path, list, extensions, include_dirs, include_hidden, include_compressed, true, depth + 1);
      int code = dir_list_entry_code(path, is_dir ? "" : path_get_extension(name), is_dir, extensions, include_dirs,
                                     include_compressed);
      // A directory that is not listed itself has already been descended into, so its files still
      // appear when include_dirs is false.
      if (code < 0)
         continue;
      union string_list_elem_attr attr;
      attr.p = NULL;
      attr.i = code;
      if (!string_list_append(list, path, attr))
      {
         result = -1;
         break;
      }
   }
   vfs_closedir(dir);
   return result;
}

int dir_list_read(const char *directory, struct string_list *list, const struct string_list *extensions,
                  bool include_dirs, bool include_hidden, bool include_compressed, bool recursive)
{
   return dir_list_read_level(directory, list, extensions, include_dirs, include_hidden, include_compressed, recursive,
                              0);
}

struct string_list *dir_list_new(const char *directory, const char *filter, bool include_dirs, bool include_hidden,
                                 bool include_compressed, bool recursive)
{
   struct string_list *extensions = NULL;
   // A NULL filter leaves extensions NULL, which lists all files. An empty filter gives an empty
   // list instead, which matches no extension.
   if (filter)
   {
      extensions = string_split(filter, "|");
      if (!extensions)
         return NULL;
   }
   struct string_list *list = string_list_new();
   if (list &&
       dir_list_read(directory, list, extensions, include_dirs, include_hidden, include_compressed, recursive) != 0)
   {
      // A partly filled list is discarded, so the caller gets a complete result or NULL.
      string_list_free(list);
      list = NULL;
   }
   string_list_free(extensions);
   return list;
}

static int dir_list_compare_paths(const void *a, const void *b)
{
   const struct string_list_elem *first = (const struct string_list_elem *)a;
   const struct string_list_elem *second = (const struct string_list_elem *)b;
   return str_compare_nocase(first->data ? first->data : "", second->data ? second->data : "");
}

int dir_list_compare_dirs_first(const void *a, const void *b)
{
   const struct string_list_elem *first = (const struct string_list_elem *)a;
   const struct string_list_elem *second = (const struct string_list_elem *)b;
   // The codes sort downwards: directories (4), archives (3), matches (1), then plain files (0).
   if (first->attr.i != second->attr.i)
      return first->attr.i > second->attr.i ? -1 : 1;
   return dir_list_compare_paths(a, b);
}

void dir_list_sort(struct string_list *list, bool dirs_first)
{
   if (!list || list->size < 2)
      return;
   qsort(list->elems, list->size, sizeof(*list->elems),
         dirs_first ? dir_list_compare_dirs_first : dir_list_compare_paths);
}

int dir_close(vfs_dir_handle *dir)
{
   return vfs_closedir(dir);
}
