/*
 * Keeps save RAM on disk while a game runs, with one thread for each memory block that compares
 * the block with the contents last written. autosave_init builds a record and thread for each
 * usable entry of the save file list, and autosave_deinit stops and joins them. Each record has
 * two locks: lock covers the core's memory, which the main loop takes through autosave_lock_all,
 * and cond_lock covers the quit flag and the timed wait.
 */
#include "content/autosave.h"

#include <stdlib.h>
#include <string.h>

#include "config/configuration.h"
#include "content/save_file.h"
#include "core/core.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/log/log.h"
#include "kelora-common/threads/threads.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"
#include "run/paths.h"

// Runs parallel to the save file list; an entry is NULL when its block is missing or its thread
// could not start.
static struct autosave_record **autosave_list;
static size_t autosave_count;

// shadow is updated only after a successful write, so a block whose write
// failed differs again at the next check and is tried again.
static void autosave_thread(void *userdata)
{
   struct autosave_record *record = (struct autosave_record *)userdata;
   unsigned char *copy = (unsigned char *)malloc(record->block_size);
   for (;;)
   {
      mutex_lock(record->cond_lock);
      bool quit = record->quit;
      mutex_unlock(record->cond_lock);
      // A thread without its copy buffer ends here too; its record stays in the list and is joined
      // and freed as usual.
      if (quit || !copy)
         break;

      // Held only to compare and copy. The slow disk write works from copy after the unlock, so it
      // doesn't hold up the main loop.
      mutex_lock(record->lock);
      bool differ = memcmp(record->shadow, record->core_buffer, record->block_size) != 0;
      if (differ)
         memcpy(copy, record->core_buffer, record->block_size);
      mutex_unlock(record->lock);

      if (differ)
      {
         if (!record->saved_once)
            log_info("Autosaving SRAM to \"%s\", will continue to check every %u seconds ...\n", record->path,
                     record->interval);
         else
            log_info("SRAM changed ... autosaving ...\n");
         if (save_file_replace(record->path, copy, (int64_t)record->block_size))
         {
            // Taken from copy and not from core_buffer, which the core may have changed again
            // during the write.
            memcpy(record->shadow, copy, record->block_size);
            record->saved_once = true;
         }
         else
            log_warn("Failed to autosave SRAM. Disk might be full.\n");
      }

      mutex_lock(record->cond_lock);
      // quit is read again under cond_lock, so a stop requested during the write is not slept
      // through. An interval of 10 waits at most 10000 ms.
      if (!record->quit && record->interval)
         condvar_wait_timeout(record->cond, record->cond_lock, (int64_t)record->interval * 1000);
      mutex_unlock(record->cond_lock);
   }
   free(copy);
}

static void autosave_record_free(struct autosave_record *record)
{
   mutex_free(record->lock);
   mutex_free(record->cond_lock);
   condvar_free(record->cond);
   free(record->shadow);
   free(record);
}

static struct autosave_record *autosave_record_new(const char *path, void *block, size_t size, unsigned interval)
{
   struct autosave_record *record = (struct autosave_record *)calloc(1, sizeof(*record));
   if (!record)
      return NULL;
   record->block_size = size;
   record->interval = interval;
   record->core_buffer = block;
   record->path = path;
   record->shadow = (unsigned char *)malloc(size);
   record->lock = mutex_new();
   record->cond_lock = mutex_new();
   record->cond = condvar_new();
   // Starting from the block's present contents means nothing is written until the core changes
   // it.
   if (record->shadow)
      memcpy(record->shadow, block, size);
   // The thread starts last because it uses all the other parts at once. If one is missing, thread
   // keeps its NULL from calloc and the record is dropped.
   if (record->shadow && record->lock && record->cond_lock && record->cond)
      record->thread = thread_create(autosave_thread, record);
   if (!record->thread)
   {
      autosave_record_free(record);
      return NULL;
   }
   return record;
}

bool autosave_init(void)
{
   const struct settings *settings = config_get_ptr();
   struct string_list *files = frontend_savefile_list();
   unsigned interval = settings ? settings->uints.autosave_interval : 0;
   if (interval == 0 || !files || files->size == 0)
      return false;
   autosave_list = (struct autosave_record **)calloc(files->size, sizeof(*autosave_list));
   if (!autosave_list)
      return false;
   autosave_count = files->size;
   struct core_api_table *core = core_api_table_ptr();
   bool any = false;
   for (size_t i = 0; i < files->size; i++)
   {
      unsigned id = (unsigned)files->elems[i].attr.i;
      void *block = core->get_memory_data ? core->get_memory_data(id) : NULL;
      size_t size = core->get_memory_size ? core->get_memory_size(id) : 0;
      if (!block || !size)
         continue;
      autosave_list[i] = autosave_record_new(files->elems[i].data, block, size, interval);
      if (!autosave_list[i])
         log_warn("%s\n", msg_text_get(MSG_COULD_NOT_INITIALIZE_AUTOSAVE));
      any |= autosave_list[i] != NULL;
   }
   // Even when this is false the list may have been allocated, and autosave_deinit releases it.
   return any;
}

// Must not run between autosave_lock_all and autosave_unlock_all: a thread waiting for its lock
// could not get to the quit check, and the join would hang.
void autosave_deinit(void)
{
   for (size_t i = 0; i < autosave_count; i++)
   {
      struct autosave_record *record = autosave_list[i];
      if (!record)
         continue;
      mutex_lock(record->cond_lock);
      record->quit = true;
      mutex_unlock(record->cond_lock);
      condvar_signal(record->cond);
      thread_join(record->thread);
      autosave_record_free(record);
   }
   free(autosave_list);
   autosave_list = NULL;
   autosave_count = 0;
}

// The list must stay the same until the matching autosave_unlock_all, which walks the same
// entries.
void autosave_lock_all(void)
{
   for (size_t i = 0; i < autosave_count; i++)
      if (autosave_list[i])
         mutex_lock(autosave_list[i]->lock);
}

void autosave_unlock_all(void)
{
   for (size_t i = 0; i < autosave_count; i++)
      if (autosave_list[i])
         mutex_unlock(autosave_list[i]->lock);
}
