/*
 * Turns the variables a core declares into options with one selected value each and keeps the
 * choices in a config file. Creation loads the file, parses each declaration and looks up its
 * stored choice. Stepping changes only the index in memory and raises the updated flag. The flush
 * copies the selected values into the same config object that was loaded and writes that out, so
 * entries of the file that belong to no option are not touched here.
 */
#include "core/core_option_manager.h"

#include <stdlib.h>
#include <string.h>

#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/config_file.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/string/stdstring.h"
#include "kelora.h"

static char *core_option_strdup(const char *text)
{
   size_t length = strlen(text) + 1;
   char *copy = (char *)malloc(length);
   if (copy)
      memcpy(copy, text, length);
   return copy;
}

// A key written more than once (an edit appended to the file) counts
// once: the last entry is the choice, the earlier ones are dropped so that
// the flush writes the user's choice alone.
static void core_option_keep_last(struct config_file *conf, const char *key)
{
   // With three entries for a key the second loop runs twice and leaves the last one; with one
   // entry or none it does not run.
   unsigned count = 0;
   for (const struct config_entry *entry = conf->entries; entry; entry = entry->next)
      count += entry->key && str_equal(entry->key, key);
   // Each unset drops the first entry that is left.
   for (; count > 1; count--)
      config_file_unset(conf, key);
}

// "description; first|second|...": the first choice is the default; a
// choice stored in the file selects its value when it is one of them.
static bool core_option_parse(struct core_option_manager *manager, struct core_option *option,
                              const struct kelo_variable *var)
{
   // An empty key is no failure: the key stays NULL, no stored choice is looked up for the option,
   // and the flush passes over it.
   if (!str_is_empty(var->key) && !(option->key = core_option_strdup(var->key)))
      return false;

   // "Speed; slow|fast" gives a description length of 5 and the values "slow" and "fast". The
   // first "; " splits the text, so a later one belongs to the values.
   const char *separator = strstr(var->value, "; ");
   if (!separator)
      return false;
   size_t desc_length = (size_t)(separator - var->value);
   if (desc_length > 0)
   {
      option->desc = (char *)malloc(desc_length + 1);
      if (!option->desc)
         return false;
      memcpy(option->desc, var->value, desc_length);
      option->desc[desc_length] = '\0';
   }

   option->vals = string_split(separator + 2, "|");
   if (!option->vals)
      return false;

   // The index is still 0 from calloc, so a missing entry or a stored text that is no longer among
   // the values selects the default. With the values "slow" and "fast", a stored "fast" gives
   // index 1. Duplicates have to go before the lookup, so that it can only meet the last entry.
   char *stored = NULL;
   if (option->key)
      core_option_keep_last(manager->conf, option->key);
   if (option->key && config_file_get_string(manager->conf, option->key, &stored) && stored)
   {
      for (unsigned i = 0; i < option->vals->size; i++)
         if (str_equal(option->vals->elems[i].data, stored))
         {
            option->index = i;
            break;
         }
   }
   free(stored);
   return true;
}

struct core_option_manager *core_option_manager_new(const char *conf_path, const struct kelo_variable *vars)
{
   if (!vars)
      return NULL;
   struct core_option_manager *manager = (struct core_option_manager *)calloc(1, sizeof(*manager));
   if (!manager)
      return NULL;

   if (!str_is_empty(conf_path))
      manager->conf = config_file_load(conf_path, 0, NULL);
   // After this step conf is never NULL, which parsing and flushing rely on without a check.
   if (!manager->conf)
      manager->conf = config_file_load(NULL, 0, NULL);
   if (!manager->conf)
   {
      free(manager);
      return NULL;
   }
   strlcpy(manager->conf_path, conf_path ? conf_path : "", sizeof(manager->conf_path));

   // The array ends at the first element that lacks a key or a value, so a lone pair of NULLs
   // counts as no options. A key that is an empty string still counts.
   size_t count = 0;
   while (vars[count].key && vars[count].value)
      count++;
   if (count == 0)
   {
      core_option_manager_free(manager);
      return NULL;
   }

   manager->opts = (struct core_option *)calloc(count, sizeof(*manager->opts));
   if (!manager->opts)
   {
      core_option_manager_free(manager);
      return NULL;
   }

   for (size_t i = 0; i < count; i++)
   {
      // The size grows before the element is parsed, so that on failure the free call also
      // releases what the half-filled option already owns. The elements after it hold nothing yet.
      manager->size = i + 1;
      if (!core_option_parse(manager, &manager->opts[i], &vars[i]))
      {
         core_option_manager_free(manager);
         return NULL;
      }
   }
   return manager;
}

void core_option_manager_free(struct core_option_manager *manager)
{
   if (!manager)
      return;
   for (size_t i = 0; i < manager->size; i++)
   {
      free(manager->opts[i].desc);
      free(manager->opts[i].key);
      string_list_free(manager->opts[i].vals);
   }
   free(manager->opts);
   config_file_free(manager->conf);
   free(manager);
}

const char *core_option_manager_get_desc(struct core_option_manager *manager, size_t index)
{
   if (!manager || index >= manager->size)
      return NULL;
   return manager->opts[index].desc;
}

const char *core_option_manager_get_val(struct core_option_manager *manager, size_t index)
{
   if (!manager || index >= manager->size)
      return NULL;
   const struct core_option *option = &manager->opts[index];
   if (!option->vals || option->index >= option->vals->size)
      return NULL;
   return option->vals->elems[option->index].data;
}

static void core_option_manager_step(struct core_option_manager *manager, size_t index, bool forward)
{
   if (!manager || index >= manager->size)
      return;
   struct core_option *option = &manager->opts[index];
   size_t count = option->vals ? option->vals->size : 0;
   if (count == 0)
      return;
   // Adding count before the subtraction keeps the unsigned index from wrapping below zero. With
   // three values, a step back from 0 gives (0 + 3 - 1) % 3 = 2, and a step on from 2 gives 0.
   option->index = forward ? (option->index + 1) % count : (option->index + count - 1) % count;
   // Stays raised until core_options_get_variable answers the core's next read.
   manager->updated = true;
}

void core_option_manager_prev(struct core_option_manager *manager, size_t index)
{
   core_option_manager_step(manager, index, false);
}

void core_option_manager_next(struct core_option_manager *manager, size_t index)
{
   core_option_manager_step(manager, index, true);
}

const char *core_option_manager_find(struct core_option_manager *manager, const char *key)
{
   if (!manager || !key)
      return NULL;
   for (size_t i = 0; i < manager->size; i++)
      if (str_equal(manager->opts[i].key, key))
         return core_option_manager_get_val(manager, i);
   return NULL;
}

bool core_option_manager_flush(struct core_option_manager *manager, const char *path)
{
   if (!manager || str_is_empty(path))
      return false;
   for (size_t i = 0; i < manager->size; i++)
   {
      const char *value = core_option_manager_get_val(manager, i);
      if (manager->opts[i].key && value)
         config_file_set_string(manager->conf, manager->opts[i].key, value);
   }
   return config_file_write(manager->conf, path, true);
}
