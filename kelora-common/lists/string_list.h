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

// Kinds of string_list_new_special: the choices offered for a driver
// setting, and the cores that can load a content file.
enum special_list_type
{
   SPECIAL_LIST_MENU_DRIVERS = 1,
   SPECIAL_LIST_CAMERA_DRIVERS,
   SPECIAL_LIST_WIFI_DRIVERS,
   SPECIAL_LIST_LOCATION_DRIVERS,
   SPECIAL_LIST_AUDIO_DRIVERS,
   SPECIAL_LIST_AUDIO_RESAMPLER_DRIVERS,
   SPECIAL_LIST_VIDEO_DRIVERS,
   SPECIAL_LIST_INPUT_DRIVERS,
   SPECIAL_LIST_INPUT_JOYPAD_DRIVERS,
   SPECIAL_LIST_NONE,
   SPECIAL_LIST_RECORD_DRIVERS,
   SPECIAL_LIST_MIDI_DRIVERS,
   SPECIAL_LIST_SUPPORTED_CORES_PATHS,
   SPECIAL_LIST_SUPPORTED_CORES_NAMES
};

struct string_list_special_info
{
   size_t names_size;  // sum of (length + 1) over the names
   size_t cores_found; // kinds 13 and 14: cores that can load the content
};

// The names of one kind, each with attr 0, in the class's list order.
// Kinds 13 and 14 list the paths or display names of the cores (from the
// core information list) that can load content_path, NULL when there are
// none. NULL for an unknown kind or a NULL info.
struct string_list *string_list_new_special(enum special_list_type kind, const char *content_path,
                                            struct string_list_special_info *info);

// The names of a kind joined with "|" in a new text the caller frees; NULL
// when there are none.
char *string_list_special_joined(enum special_list_type kind);

#endif
