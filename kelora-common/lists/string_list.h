#ifndef KELORA_COMMON_LISTS_STRING_LIST_H
#define KELORA_COMMON_LISTS_STRING_LIST_H

#include <stddef.h>

// Directory listings keep a file_type_code in i; other callers keep a pointer in p.
union string_list_elem_attr
{
   int i;
   void *p;
};

struct string_list_elem
{
   char *data;
   union string_list_elem_attr attr;
};

struct string_list
{
   struct string_list_elem *elems;
   unsigned size;
   unsigned capacity;
};

// An empty list with room for 32; NULL when allocation fails.
struct string_list *string_list_new(void);
void string_list_free(struct string_list *list);

// Appends a copy of text; false when memory runs out (the list is unchanged).
bool string_list_append(struct string_list *list, const char *text, union string_list_elem_attr attr);
// Replaces the text of element index (a valid index) by a copy.
void string_list_set(struct string_list *list, unsigned index, const char *text);
// Appends every element to the text in buffer, delimiter between them, bounded by size.
void string_list_join(char *buffer, size_t size, const struct string_list *list, const char *delimiter);

// The non-empty pieces of text between any bytes of delimiters, attr 0;
// NULL when text is NULL or memory runs out.
struct string_list *string_split(const char *text, const char *delimiters);

// 1-based position of the first element equal to text ignoring ASCII case; 0 when none.
int string_list_find(const struct string_list *list, const char *text);
// True when an element equals extension, or "." and extension, ignoring ASCII case.
bool string_list_find_ext(const struct string_list *list, const char *extension);

#endif
