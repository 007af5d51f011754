#ifndef RUN_DRIVER_LIST_H
#define RUN_DRIVER_LIST_H

// Finding a driver by its ident in one class's list: an array of tables
// that ends at its first NULL entry, each table holding its ident. Every
// front looks up its own class; the reader of the list is the front's.

// The ident of the table at index ("" for a table without one), NULL at
// the list's end.
typedef const char *(*driver_list_ident_fn)(const void *list, int index);

// The reader of a list of tables of type T with an ident member.
template <typename T> const char *driver_list_ident(const void *list, int index)
{
   const T *const *tables = (const T *const *)list;
   if (!tables[index])
      return nullptr;
   return tables[index]->ident ? tables[index]->ident : "";
}

// Index of the first table whose ident equals ident ignoring case; -1
// when none does or ident is NULL.
int driver_list_find(driver_list_ident_fn ident_at, const void *list, const char *ident);

// The "Couldn't find any <word> driver named" lines, listing the class.
void driver_list_report_missing(driver_list_ident_fn ident_at, const void *list, const char *word, const char *ident);

// The idents joined with "|" in a new text the caller frees; NULL for an
// empty list or when memory runs out.
char *driver_list_joined(driver_list_ident_fn ident_at, const void *list);

// driver_list_find, or, when ident names no table, 0 after the report.
int driver_list_find_or_first(driver_list_ident_fn ident_at, const void *list, const char *word, const char *ident);

// What the configuration and the video drivers ask of the menu driver a
// name chooses: the flags live in the menu's tables, and the start-up
// hands their lookup over. 0 for a name no table holds, or before.
enum
{
   MENU_DRIVER_BACKGROUND_SHADERS = 1 << 0, // the video driver builds the menu's background shaders
   MENU_DRIVER_ANY_VIDEO = 1 << 1           // the menu draws with every video driver
};
void driver_list_set_menu_flags(unsigned (*flags_of)(const char *ident));
unsigned driver_list_menu_flags(const char *ident);

#endif
