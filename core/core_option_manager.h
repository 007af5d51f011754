#ifndef VANTORO_CORE_OPTION_MANAGER_H
#define VANTORO_CORE_OPTION_MANAGER_H

#include <stdbool.h>
#include <stddef.h>

#include "kelora-common/file/file_path.h"

struct config_file;
struct string_list;
struct kelo_variable;

// One option a core declared: "description; first|second|...".
struct core_option
{
   char *desc;               // owned; NULL when the description is empty
   char *key;                // owned
   struct string_list *vals; // the allowed values; the first is the default
   size_t index;             // the selected value
};

// The options of the running core and the file they are kept in.
struct core_option_manager
{
   struct config_file *conf; // empty when the path is empty or unreadable
   char conf_path[PATH_MAX_LENGTH];
   struct core_option *opts;
   size_t size;
   bool updated; // a value changed since the core last read one
};

// Reads the stored choices from conf_path. NULL when the core declared no
// options, when a declaration lacks "; ", or when memory runs out.
struct core_option_manager *core_option_manager_new(const char *conf_path, const struct kelo_variable *vars);
void core_option_manager_free(struct core_option_manager *manager);

// NULL for a NULL manager or an index out of range.
const char *core_option_manager_get_desc(struct core_option_manager *manager, size_t index);
const char *core_option_manager_get_val(struct core_option_manager *manager, size_t index);

// Steps option index one value back or on, wrapping around; an option
// without values and an index out of range stay unchanged.
void core_option_manager_prev(struct core_option_manager *manager, size_t index);
void core_option_manager_next(struct core_option_manager *manager, size_t index);

// The selected value of the first option with exactly this key, else NULL.
const char *core_option_manager_find(struct core_option_manager *manager, const char *key);

// Stores every selected value under its key and writes the file to path
// (sorted, through a temporary file so the old file stays whole on
// failure); false when the write failed.
bool core_option_manager_flush(struct core_option_manager *manager, const char *path);

#endif
