#ifndef VANTORO_DIR_LIST_SPECIAL_H
#define VANTORO_DIR_LIST_SPECIAL_H

// Directory listings filtered for one use: the filter of each kind comes
// from the program (the core information list, the running video
// driver, "show_hidden_files"), so this sits beside string_list_special
// rather than in the foundation.

struct string_list;

enum dir_list_special_type
{
   DIR_LIST_CORES = 1,    // "dll"
   DIR_LIST_CORE_CONTENT, // what the known cores load
   DIR_LIST_DATABASES,    // "kedb"
   DIR_LIST_PLAYLISTS,    // "lpl"
   DIR_LIST_ANY,          // the caller's filter
   DIR_LIST_SHADERS,      // the slang files the running driver takes
   DIR_LIST_ANY_OTHER,    // the caller's filter
   DIR_LIST_CONTENT_TREE  // as DIR_LIST_CORE_CONTENT, through the whole tree
};

// The files of directory (no folders, no archives unless the filter names
// them, hidden ones with "show_hidden_files") for a kind; filter is the
// caller's "|"-separated extensions for kinds 5 and 7 (NULL: every file).
// NULL for another kind and when the directory cannot be read.
struct string_list *dir_list_new_special(const char *directory, enum dir_list_special_type kind, const char *filter);

#endif
