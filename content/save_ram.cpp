/*
 * Moves memory blocks between the running core and the files named in the save file list, whose
 * integer attribute holds the core's memory id. Loading and saving both walk that list and ask
 * sram_block for the block, so an entry the core has no memory for is skipped. Writes go through
 * save_file_replace; when one fails, the same block is dumped under APPDATA instead. The blocks
 * belong to the core and are used in place, so these calls need a core that is still loaded.
 */
#include "content/save_ram.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <windows.h>

#include "content/save_file.h"
#include "core/core.h"
#include "kelora-common/encodings/utf.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/log/log.h"
#include "kelora-common/streams/file_stream.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"
#include "run/paths.h"
#include "run/run_state.h"

static bool sram_block(unsigned id, void **data, size_t *size)
{
   // A core function missing from the table counts as no memory, and a pointer without a size, or
   // a size without a pointer, is refused, so callers can copy without further tests.
   struct core_api_table *core = core_api_table_ptr();
   *data = core->get_memory_data ? core->get_memory_data(id) : NULL;
   *size = core->get_memory_size ? core->get_memory_size(id) : 0;
   return *data && *size;
}

void sram_load_all(void)
{
   struct string_list *files = frontend_savefile_list();
   if (!files || runloop_get_sram_no_load())
   {
      log_info("%s.\n", msg_text_get(MSG_SKIPPING_SRAM_LOAD));
      return;
   }
   for (size_t i = 0; i < files->size; i++)
   {
      void *block = NULL;
      size_t block_size = 0;
      if (!sram_block((unsigned)files->elems[i].attr.i, &block, &block_size))
         continue;
      void *data = NULL;
      int64_t size = 0;
      // A file that is absent or cannot be read leaves the block as the core set it, and the loop
      // goes on with the next entry.
      if (!file_stream_exists(files->elems[i].data) || !file_stream_read_file(files->elems[i].data, &data, &size))
         continue;
      if ((uint64_t)size > block_size)
      {
         log_warn("SRAM is larger than implementation expects, doing partial load (truncating %u %s %s %u).\n",
                  (unsigned)size, msg_text_get(MSG_BYTES), msg_text_get(MSG_TO), (unsigned)block_size);
         // The copy must not run past the core's block: a 40000-byte file for a 32768-byte block
         // gives its first 32768 bytes.
         size = (int64_t)block_size;
      }
      // A shorter file fills the start of the block; the rest keeps what
      // the core put there.
      memcpy(block, data, (size_t)size);
      free(data);
   }
}

bool sram_backup_file(unsigned id)
{
   struct string_list *files = frontend_savefile_list();
   for (size_t i = 0; files && i < files->size; i++)
   {
      if ((unsigned)files->elems[i].attr.i != id)
         continue;
      const char *path = files->elems[i].data;
      // With no file yet there is nothing to lose, so the caller may go on.
      if (!file_stream_exists(path))
         return true;
      char backup[PATH_MAX_LENGTH];
      // snprintf returns the length it needed, so a result equal to the buffer size already means
      // a cut name; the cast turns a negative error into a huge value that fails too.
      if ((size_t)snprintf(backup, sizeof(backup), "%s.bak", path) >= sizeof(backup))
         return false;
      void *data = NULL;
      int64_t size = 0;
      if (!file_stream_read_file(path, &data, &size))
         return false;
      bool copied = save_file_replace(backup, data, size);
      free(data);
      if (copied)
         log_info("[SRAM] Kept a copy of \"%s\" in \"%s\".\n", path, backup);
      else
         log_error("[SRAM] Could not keep a copy of \"%s\" in \"%s\".\n", path, backup);
      return copied;
   }
   return true;
}

bool sram_save_recovery(const void *data, size_t size, unsigned id)
{
   wchar_t wide[4096];
   DWORD length = GetEnvironmentVariableW(L"APPDATA", wide, 4096);
   // Windows answers 0 for a missing variable and the needed size for a buffer that is too small;
   // neither leaves a usable folder.
   if (length == 0 || length >= 4096)
      return false;
   char folder[4096];
   if (!utf16_to_utf8_string(wide, folder))
      return false;
   char stamp[64];
   time_t now = time(NULL);
   struct tm *local = localtime(&now);
   if (!local || !strftime(stamp, sizeof(stamp), "%Y-%m-%d-%H-%M-%S", local))
      return false;
   // The 128 extra bytes cover the fixed text (18), an id of up to 10 digits, the stamp (19) and
   // the terminator.
   char path[4096 + 128];
   // The id keeps two blocks that fail within the same second in separate files.
   snprintf(path, sizeof(path), "%s/Vantoro-recovery-%u%s", folder, id, stamp);
   if (!save_file_replace(path, data, (int64_t)size))
      return false;
   log_warn("Succeeded in saving RAM data to \"%s\".\n", path);
   return true;
}

static void (*sram_cheats_saver)(void);

void sram_set_cheats_saver(void (*save)(void))
{
   sram_cheats_saver = save;
}

bool sram_save_all(void)
{
   // The content's cheats are kept as its save RAM is, and first.
   if (sram_cheats_saver)
      sram_cheats_saver();
   struct string_list *files = frontend_savefile_list();
   // The cheats are already written here, so a content without save RAM still keeps them.
   if (!files || !runloop_get_sram_used())
      return true;
   bool all = true;
   for (size_t i = 0; i < files->size; i++)
   {
      unsigned id = (unsigned)files->elems[i].attr.i;
      const char *path = files->elems[i].data;
      void *block = NULL;
      size_t block_size = 0;
      if (!sram_block(id, &block, &block_size))
         continue;
      log_info("%s #%u %s \"%s\".\n", msg_text_get(MSG_SAVING_RAM_TYPE), id, msg_text_get(MSG_TO), path);
      if (save_file_replace(path, block, (int64_t)block_size))
      {
         log_info("%s \"%s\".\n", msg_text_get(MSG_SAVED_SUCCESSFULLY_TO), path);
         continue;
      }
      // The result stays false even when the recovery dump works, since the save file itself was
      // not updated; the remaining blocks are still tried.
      all = false;
      log_error("%s.\n", msg_text_get(MSG_FAILED_TO_SAVE_SRAM));
      log_warn("Attempting to recover ...\n");
      if (!sram_save_recovery(block, block_size, id))
         log_warn("Failed ... Cannot recover save file.\n");
   }
   return all;
}
