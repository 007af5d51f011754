/*
 * Extracts a zip, apk or 7z archive into a folder as a queued task. task_push_decompress checks
 * the request, builds the state and picks one of two thin handlers, which share one step function
 * and differ only in the entry callback they pass to it. The callback finds the state through
 * userdata.owner and leaves its error text there; the step copies that text to the task once the
 * walk ends. A task that ends without error hands its completion a record with the archive's path.
 */
#include "tasks/task_decompress.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kelora-common/file/archive_file.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/log/log.h"
#include "kelora-common/streams/file_stream.h"
#include "kelora-common/string/stdstring.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"

// Zeroed when created and owned by the task, which releases it through its cleanup.
struct decompress_state
{
   char *source_file;
   // NULL for a whole-archive extraction.
   char *subdir;
   char *target_dir;
   // Text of the latest failure. The task is given a copy, so each side can free its own.
   char *callback_error;
   archive_transfer transfer;
   archive_walk_userdata userdata;
   // Starts true and is passed by address to the archive step. False with no callback_error means
   // the archive itself failed, not one entry.
   bool success;
   // Offset at the first measured step, the zero point of the progress; 0 means not taken yet.
   int64_t first_offset;
};

// Folder entries: a zip name ending in a separator; the 7z walk hands
// folders over with an empty name.
static bool task_decompress_is_folder(const char *name)
{
   size_t len = strlen(name);
   // The length is tested first, so an empty name never reads the byte before the string.
   return !len || name[len - 1] == '/' || name[len - 1] == '\\';
}

// Replaces any earlier error text and returns 0, the failure value of the entry callbacks, so
// callers can return its result directly.
static int task_decompress_fail(struct decompress_state *dec, const char *path)
{
   char error[4200];
   snprintf(error, sizeof(error), "Failed to deflate %s.\n", path);
   free(dec->callback_error);
   dec->callback_error = strdup(error);
   return 0;
}

// Writes one entry at relative below the target directory.
static int task_decompress_write(struct decompress_state *dec, const char *relative, const char *valid_exts,
                                 const uint8_t *cdata, unsigned cmode, uint32_t csize, uint32_t size, uint32_t crc32,
                                 archive_walk_userdata *userdata)
{
   char path[PATH_MAX_LENGTH];
   char folder[PATH_MAX_LENGTH];
   path_join(path, dec->target_dir, relative, sizeof(path));
   // The name comes from the archive, so it is checked before anything is created on disk. A path
   // that fills the buffer may have been cut short and would name a different file, so it is
   // refused too.
   if (!path_is_plain_relative(relative) || strlen(path) >= sizeof(path) - 1)
      return task_decompress_fail(dec, path);
   path_copy_basedir(folder, path, sizeof(folder));
   // The parent folder is made for each file, because folder entries are skipped and an archive
   // need not list them before their files.
   if (strlen(folder) >= 2 && !path_mkdir(folder))
      return task_decompress_fail(dec, path);
   if (!archive_extract_entry_to_file(path, valid_exts, cdata, cmode, csize, size, crc32, userdata))
      return task_decompress_fail(dec, path);
   return 1;
}

static int task_decompress_extract_file(const char *name, const char *valid_exts, const uint8_t *cdata, unsigned cmode,
                                        uint32_t csize, uint32_t size, uint32_t crc32, archive_walk_userdata *userdata)
{
   struct decompress_state *dec = (struct decompress_state *)userdata->owner;
   // Returning 1 passes over the entry without an error. An empty folder in the archive is
   // therefore not created in the target.
   if (task_decompress_is_folder(name))
      return 1;
   return task_decompress_write(dec, name, valid_exts, cdata, cmode, csize, size, crc32, userdata);
}

static int task_decompress_extract_subdir_file(const char *name, const char *valid_exts, const uint8_t *cdata,
                                               unsigned cmode, uint32_t csize, uint32_t size, uint32_t crc32,
                                               archive_walk_userdata *userdata)
{
   struct decompress_state *dec = (struct decompress_state *)userdata->owner;
   // The subdir is expected without a separator at its end: with "ab/" the character tested below
   // for "ab/x" would be "x", and the entry would be skipped.
   size_t len = strlen(dec->subdir);
   if (task_decompress_is_folder(name) || strncmp(name, dec->subdir, len))
      return 1;
   // The folder's own name must end there: "ab" is no folder of "abc/x".
   if (name[len] != '/' && name[len] != '\\')
      return 1;
   // With subdir "ab", the entry "ab/x/y.txt" has len 2, so the text from index 3, "x/y.txt", is
   // what goes below the target.
   return task_decompress_write(dec, name + len + 1, valid_exts, cdata, cmode, csize, size, crc32, userdata);
}

// Runs on the handler's thread; the state itself is released by the
// cleanup on the main thread, since the queue's finder may read it until
// then.
static void task_decompress_finish(struct task_record *task, struct decompress_state *dec)
{
   // An error already set by the step is kept; cancelling is reported only when there is none.
   if (!task->error && task_get_cancelled(task))
      task_set_error(task, strdup("Task canceled"));
   if (!task->error)
   {
      struct decompress_task_data *data = (struct decompress_task_data *)calloc(1, sizeof(*data));
      if (data)
         data->source_file = strdup(dec->source_file);
      if (!data || !data->source_file)
      {
         // Covers both failures: data is either NULL or a record whose text could not be copied.
         free(data);
         task_set_error(task, strdup("Out of memory."));
      }
      else
         task_set_data(task, data);
   }
   // Set last, so a task seen as finished already carries its error or its data.
   task_set_finished(task, true);
}

static void task_decompress_free(struct task_record *task)
{
   struct decompress_state *dec = (struct decompress_state *)task->state;
   if (!dec)
      return;
   free(dec->source_file);
   free(dec->subdir);
   free(dec->target_dir);
   free(dec->callback_error);
   free(dec);
}

// Shared by both handlers and called repeatedly: it advances the walk, updates the progress, and
// finishes the task once the walk ends or the task is cancelled.
static void task_decompress_step(struct task_record *task, archive_entry_cb entry_cb)
{
   struct decompress_state *dec = (struct decompress_state *)task->state;
   dec->userdata.owner = dec;
   int ret = archive_transfer_step(&dec->transfer, &dec->success, dec->source_file, NULL, entry_cb, &dec->userdata);

   int8_t progress = 0;
   // Both pointers are needed for the offset; until they are set the progress stays 0.
   if (dec->transfer.archive_size > 0 && dec->transfer.directory && dec->transfer.data)
   {
      int64_t offset = dec->transfer.directory - dec->transfer.data;
      if (!dec->first_offset)
         dec->first_offset = offset;
      // Measures only the stretch after the first offset. With archive_size 1000, first_offset 800
      // and offset 850 this is 50 * 100 / 200 = 25. The test above keeps the divisor over zero.
      if (dec->transfer.archive_size > dec->first_offset)
         progress = (int8_t)((offset - dec->first_offset) * 100 / (dec->transfer.archive_size - dec->first_offset));
   }
   task_set_progress(task, progress);

   bool cancelled = task_get_cancelled(task);
   if (ret == 0 && !cancelled)
      return;

   // The entry's own text wins over the general one, since it names the path that failed.
   if (dec->callback_error)
      task_set_error(task, strdup(dec->callback_error));
   else if (!dec->success)
   {
      // A damaged archive fails the extraction even when no entry did.
      task_decompress_fail(dec, dec->source_file);
      task_set_error(task, strdup(dec->callback_error));
   }
   // Only a cancelled task gets here with ret 0. Its walk stopped midway, so the state is forced
   // to the closing stage and one more step lets the transfer release what it holds.
   if (ret == 0)
   {
      dec->transfer.state = ARCHIVE_TRANSFER_DEINIT;
      archive_transfer_step(&dec->transfer, &dec->success, dec->source_file, NULL, entry_cb, &dec->userdata);
   }
   task_decompress_finish(task, dec);
}

void task_decompress_handler(struct task_record *task)
{
   task_decompress_step(task, task_decompress_extract_file);
}

// Being a separate function matters beyond the callback: the finder recognises tasks by handler,
// so extractions of a subfolder are not matched and do not block later requests for the same
// archive.
static void task_decompress_subdir_handler(struct task_record *task)
{
   task_decompress_step(task, task_decompress_extract_subdir_file);
}

bool task_decompress_finder(struct task_record *task, void *source_file)
{
   // The handler is compared before the state is cast, because other tasks keep other types there.
   if (!task || task->handler != task_decompress_handler || !task->state)
      return false;
   const struct decompress_state *dec = (const struct decompress_state *)task->state;
   return str_equal(dec->source_file, (const char *)source_file);
}

bool task_push_decompress(const char *source_file, const char *target_dir, const char *, const char *subdir,
                          const char *, task_callback_t callback, void *user_data, void *frontend_userdata)
{
   if (!source_file || !*source_file || !target_dir || !*target_dir)
   {
      log_warn("[decompress] Empty or null source file or target directory arguments.\n");
      return false;
   }
   const char *ext = path_get_extension(source_file);
   // The kind is judged by the extension alone, ignoring case, so "GAME.ZIP" is accepted.
   if (!file_stream_exists(source_file) ||
       !(str_equal_nocase(ext, "zip") || str_equal_nocase(ext, "apk") || str_equal_nocase(ext, "7z")))
   {
      log_warn("[decompress] File '%s' does not exist or is not a compressed file.\n", source_file);
      return false;
   }
   if (task_queue_find(task_decompress_finder, (void *)source_file))
   {
      log_info("[decompress] File '%s' already being decompressed.\n", source_file);
      return false;
   }
   log_info("[decompress] File '%s.\n", source_file);

   struct decompress_state *dec = (struct decompress_state *)calloc(1, sizeof(*dec));
   struct task_record *task = task_init();
   char title[PATH_MAX_LENGTH + 64];
   snprintf(title, sizeof(title), "%s '%s'", msg_text_get(MSG_EXTRACTING), path_basename(source_file));
   bool has_subdir = subdir && *subdir;
   if (dec)
   {
      dec->source_file = strdup(source_file);
      dec->target_dir = strdup(target_dir);
      dec->subdir = has_subdir ? strdup(subdir) : NULL;
      dec->transfer.state = ARCHIVE_TRANSFER_INIT;
      dec->success = true;
   }
   char *title_copy = strdup(title);
   // The allocations are checked together, so one branch undoes whatever succeeded; free accepts
   // the NULL ones.
   if (!dec || !task || !title_copy || !dec->source_file || !dec->target_dir || (has_subdir && !dec->subdir))
   {
      if (dec)
      {
         free(dec->source_file);
         free(dec->target_dir);
         free(dec->subdir);
      }
      free(dec);
      free(task);
      free(title_copy);
      return false;
   }

   task->handler = has_subdir ? task_decompress_subdir_handler : task_decompress_handler;
   task->state = dec;
   // From here the state belongs to the task, and the cleanup must free every string set above.
   task->cleanup = task_decompress_free;
   task->callback = callback;
   task->user_data = user_data;
   task->frontend_userdata = frontend_userdata;
   task->title = title_copy;
   task->ident = 0;
   return task_queue_push(task);
}
