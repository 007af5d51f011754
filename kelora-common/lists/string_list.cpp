/*
 * A growing array of owned strings, each with an attr value beside it. string_list_append stores a
 * copy of the text and doubles the array when it is full; string_split builds a list from
 * delimited text through the same path, and the find functions search it without regard to case.
 * Whoever receives a list releases it with string_list_free, which also frees the strings.
 */
#include "kelora-common/lists/string_list.h"

#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/compat/posix_string.h"
#include "kelora-common/string/stdstring.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

// Doubling relies on a capacity above 0, which string_list_new provides by starting at 32.
static bool string_list_grow(struct string_list *list)
{
   if (list->capacity > UINT32_MAX / 2)
      return false;
   unsigned capacity = list->capacity * 2;
   struct string_list_elem *elems = (struct string_list_elem *)realloc(list->elems, capacity * sizeof(*elems));
   if (!elems)
      return false;
   memset(elems + list->capacity, 0, (capacity - list->capacity) * sizeof(*elems));
   list->elems = elems;
   list->capacity = capacity;
   return true;
}

struct string_list *string_list_new(void)
{
   struct string_list *list = (struct string_list *)calloc(1, sizeof(*list));
   if (!list)
      return NULL;
   list->elems = (struct string_list_elem *)calloc(32, sizeof(*list->elems));
   if (!list->elems)
   {
      free(list);
      return NULL;
   }
   list->capacity = 32;
   return list;
}

void string_list_free(struct string_list *list)
{
   if (!list)
      return;
   for (unsigned i = 0; i < list->size; i++)
      free(list->elems[i].data);
   free(list->elems);
   free(list);
}

bool string_list_append(struct string_list *list, const char *text, union string_list_elem_attr attr)
{
   if (!list || !text)
      return false;
   // Room is made before the text is copied, and the size changes last, so a failure leaves the
   // existing elements as they were.
   if (list->size >= list->capacity && !string_list_grow(list))
      return false;
   char *copy = strdup(text);
   if (!copy)
      return false;
   list->elems[list->size].data = copy;
   list->elems[list->size].attr = attr;
   list->size++;
   return true;
}

// index must be below the size, as it is not checked. text must not be the element's own string,
// which is freed before the copy.
void string_list_set(struct string_list *list, unsigned index, const char *text)
{
   free(list->elems[index].data);
   list->elems[index].data = text ? strdup(text) : NULL;
}

// Appends to what buffer already holds, so it must contain a terminated string on entry; text
// beyond size is cut off.
void string_list_join(char *buffer, size_t size, const struct string_list *list, const char *delimiter)
{
   if (!list)
      return;
   for (unsigned i = 0; i < list->size; i++)
   {
      // The delimiter depends on position alone, so an element without text still gets one: "a",
      // NULL, "b" joined with "|" gives "a||b".
      if (i > 0)
         strlcat(buffer, delimiter, size);
      if (list->elems[i].data)
         strlcat(buffer, list->elems[i].data, size);
   }
}

struct string_list *string_split(const char *text, const char *delimiters)
{
   if (!text || !delimiters)
      return NULL;
   struct string_list *list = string_list_new();
   if (!list)
      return NULL;
   // Runs of delimiters give no empty pieces, as strtok_r would.
   const char *cursor = text;
   // Skips delimiters first and then tests for the end: "|a||b|" gives "a" and "b", and an empty
   // text gives an empty list, not NULL.
   while (*(cursor += strspn(cursor, delimiters)))
   {
      size_t length = strcspn(cursor, delimiters);
      char *piece = (char *)malloc(length + 1);
      if (!piece)
      {
         string_list_free(list);
         return NULL;
      }
      memcpy(piece, cursor, length);
      piece[length] = '\0';
      union string_list_elem_attr attr;
      attr.p = NULL;
      attr.i = 0;
      bool appended = string_list_append(list, piece, attr);
      // The list holds its own copy, so the piece is released whether or not it was appended.
      free(piece);
      if (!appended)
      {
         string_list_free(list);
         return NULL;
      }
      cursor += length;
   }
   return list;
}

// Returns the position counted from 1, so that 0 can mean not found; subtract 1 to index elems.
int string_list_find(const struct string_list *list, const char *text)
{
   if (!list || !text)
      return 0;
   for (unsigned i = 0; i < list->size; i++)
      if (str_equal_nocase(list->elems[i].data, text))
         return (int)i + 1;
   return 0;
}

bool string_list_find_ext(const struct string_list *list, const char *extension)
{
   if (!list || !extension)
      return false;
   // List entries may be written with or without the dot: "png" finds both "png" and ".png". The
   // dotted form holds at most 254 characters of the extension.
   char dotted[256];
   dotted[0] = '.';
   strlcpy(dotted + 1, extension, sizeof(dotted) - 1);
   for (unsigned i = 0; i < list->size; i++)
   {
      const char *data = list->elems[i].data;
      if (str_equal_nocase(data, extension) || str_equal_nocase(data, dotted))
         return true;
   }
   return false;
}
