/*
 * Saves and loads the core's state through tasks that move a file in steps, and keeps two buffers
 * for undoing a load and an overwrite. A push function fills a state_task_record, the handler
 * moves at most STATE_TASK_STEP bytes per call, and state_task_finish passes a copy of the record
 * to the callback, which frees it. Loads enter the core in the callback, not in the handler.
 * Saving over an existing file takes two tasks: a load fetches the old file for undo_save_buf, and
 * its callback pushes the save.
 */
#include "tasks/task_save.h"

#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "config/configuration.h"
#include "content/save_file.h"
#include "core/core.h"
#include "core/core_environment.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/log/log.h"
#include "kelora-common/queues/task_queue.h"
#include "kelora-common/streams/file_stream.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"
#include "network/netplay/netplay.h"
#include "run/paths.h"
#include "run/run_state.h"
#include "run/runloop_msg.h"

// Owns its two data buffers. They travel with it from the push function to the task, and then as
// task data to the callback.
struct state_task_record
{
   // NULL until it is opened, which is how both handlers recognise their first call.
   file_stream *state_file;
   char state_path[STATE_PATH_MAX];
   char temporary_path[STATE_PATH_MAX + 8]; // saves: written here, then moved over state_path
   // For a save, the bytes to write, or NULL when the handler is to serialise them. For a load,
   // the bytes read, where NULL tells the callback of a failure.
   void *state_data;
   int32_t state_size;
   int32_t expected_size; // loads into the core: the core's state size when pushed
   // With to_backup, the new state that waits here while the old file is read; NULL when it is
   // still to be serialised.
   void *backup_data;
   int32_t backup_size;
   int32_t written;
   int32_t read_pos;
   // The load only fetches the old file for undo_save_buf and leaves the core alone.
   bool to_backup;
   bool autoload;
   // The save writes undo_save_buf back to its file.
   bool undo_save;
   bool mute;
   // The slot setting at the time of the push, negative for the automatic slot. It only picks the
   // message; the file is named by state_path.
   int slot;
   bool thumbnail;
   bool hw_frame;
};

// Counts as empty when data is NULL or size is 0. Both need testing, since an old file of 0 bytes
// leaves a real pointer with size 0.
struct state_buffer
{
   void *data;
   size_t size;
   char path[STATE_PATH_MAX];
};

// The state that the last successful load replaced, or one stored by content_save_state with
// to_disk false.
static struct state_buffer undo_load_buf;
// The old content of a file that a save overwrites, with the path to restore it to.
static struct state_buffer undo_save_buf;

// Takes data over and frees what the buffer held, so data must not be the buffer's own pointer.
static void state_buffer_set(struct state_buffer *buffer, void *data, size_t size, const char *path)
{
   free(buffer->data);
   buffer->data = data;
   buffer->size = size;
   strlcpy(buffer->path, path ? path : "", sizeof(buffer->path));
}

void state_undo_buffers_free(void)
{
   state_buffer_set(&undo_load_buf, NULL, 0, "");
   state_buffer_set(&undo_save_buf, NULL, 0, "");
}

bool content_undo_load_buf_is_empty(void)
{
   return !undo_load_buf.data || undo_load_buf.size == 0;
}

bool content_undo_save_buf_is_empty(void)
{
   return !undo_save_buf.data || undo_save_buf.size == 0;
}

const char *content_undo_load_path(void)
{
   return undo_load_buf.path;
}

// Returns a heap string that the receiver must free or pass on; a text longer than the local
// buffer is cut.
static char *state_text(const char *format, ...) __attribute__((format(gnu_printf, 1, 2)));
static char *state_text(const char *format, ...)
{
   char text[STATE_PATH_MAX + 256];
   va_list args;
   va_start(args, format);
   vsnprintf(text, sizeof(text), format, args);
   va_end(args);
   return strdup(text);
}

// The core's state now, in a new buffer; NULL when it has none or refuses.
static void *state_serialize(size_t *size)
{
   struct core_api_table *core = core_api_table_ptr();
   *size = core->serialize_size ? core->serialize_size() : 0;
   // The records keep sizes as int32_t, so a larger state counts as none. The caller's size is set
   // even when NULL is returned, so success must be judged by the pointer.
   if (*size == 0 || *size > INT32_MAX)
      return NULL;
   void *data = malloc(*size);
   if (data && !core->serialize(data, *size))
   {
      free(data);
      return NULL;
   }
   return data;
}

static void *state_copy(const void *data, size_t size)
{
   // A size of 0 still asks for one byte, so that NULL means out of memory and nothing else.
   void *copy = malloc(size ? size : 1);
   if (copy)
      memcpy(copy, data, size);
   return copy;
}

// --- The tasks ------------------------------------------------------------

// Closes the file; a save's temporary file replaces the old state only
// when the whole state went in, else it is removed.
static void state_task_close(struct task_record *task, struct state_task_record *state)
{
   // Makes a second call harmless: task_save_handler closes early to learn whether the commit
   // worked, and state_task_finish then closes again.
   if (!state->state_file)
      return;
   bool closed = file_stream_close(state->state_file) == 0;
   state->state_file = NULL;
   if (!state->temporary_path[0])
      return;
   // A failed save must have its error set before this point, or its partial file would replace
   // the old state. The result of the close counts too, because buffered bytes may reach the disk
   // only then.
   if (task->error || !closed || !save_file_commit(state->temporary_path, state->state_path))
   {
      file_stream_delete(state->temporary_path);
      if (!task->error)
         task_set_error(task, state_text("%s %s", msg_text_get(MSG_FAILED_TO_SAVE_STATE_TO), state->state_path));
   }
}

static void state_task_finish(struct task_record *task, struct state_task_record *state)
{
   state_task_close(task, state);
   if (task_get_cancelled(task) && !task->error)
      task_set_error(task, strdup("Task canceled"));
   // The copy takes both data buffers along. Without memory for it they are freed here, and the
   // callback gets NULL and does nothing.
   struct state_task_record *result = (struct state_task_record *)malloc(sizeof(*result));
   if (result)
      *result = *state;
   else
   {
      free(state->state_data);
      free(state->backup_data);
   }
   task_set_data(task, result);
   free(state);
   // Tells state_task_cleanup that nothing is left to free.
   task->state = NULL;
   task_set_finished(task, true);
}

// Takes message over: it becomes the title, or is freed when the task is muted. A NULL message
// leaves the task without a title.
static void state_task_title(struct task_record *task, const struct state_task_record *state, char *message)
{
   task_free_title(task);
   if (!state->mute && message)
      task_set_title(task, message);
   else
      free(message);
}

static void task_save_handler(struct task_record *task)
{
   struct state_task_record *state = (struct state_task_record *)task->state;
   if (!state->state_file)
   {
      if (!save_file_temporary_path(state->state_path, state->temporary_path, sizeof(state->temporary_path)))
         state->temporary_path[0] = '\0';
      else
         state->state_file = file_stream_open(state->temporary_path, KELO_VFS_MODE_WRITE, KELO_VFS_HINT_NONE);
      // No data means the state was not taken when the save was requested. It is taken now, so the
      // file holds the state of this moment.
      if (state->state_file && !state->state_data)
      {
         size_t size = 0;
         state->state_data = state_serialize(&size);
         state->state_size = (int32_t)size;
      }
      if (!state->state_file || !state->state_data)
      {
         task_set_error(task, state_text("%s %s", msg_text_get(MSG_FAILED_TO_SAVE_STATE_TO), state->state_path));
         state_task_finish(task, state);
         return;
      }
   }

   int32_t remaining = state->state_size - state->written;
   // The last step takes what is left: data worth two and a half steps is written as one step, one
   // step and a half.
   int32_t length = remaining < STATE_TASK_STEP ? remaining : STATE_TASK_STEP;
   int64_t count = file_stream_write(state->state_file, (const char *)state->state_data + state->written, length);
   if (count > 0)
      state->written += (int32_t)count;
   // 300 of 1200 bytes give 25. The divisor is not 0, since empty states are refused before a save
   // is pushed and state_serialize returns no data for one.
   task_set_progress(task, (int8_t)((float)state->written * 100.0f / (float)state->state_size));

   // A short write counts as a failure. The error is set before state_task_finish, so that the
   // temporary file is removed and the old state stays in place.
   if (task_get_cancelled(task) || count < length || file_stream_error(state->state_file))
   {
      if (state->undo_save)
      {
         log_error("%s \"%s\".\n", msg_text_get(MSG_FAILED_TO_UNDO_SAVE_STATE), state->state_path);
         task_set_error(task, state_text("%s \"%s\".", msg_text_get(MSG_FAILED_TO_UNDO_SAVE_STATE), "RAM"));
      }
      else
         task_set_error(task, state_text("%s %s", msg_text_get(MSG_FAILED_TO_SAVE_STATE_TO), state->state_path));
      state_task_finish(task, state);
      return;
   }
   if (state->written == state->state_size)
   {
      char *message;
      // In the slot message the text itself is the format, so it must hold exactly one conversion,
      // for an int.
      if (state->undo_save)
         message = strdup(msg_text_get(MSG_RESTORED_OLD_SAVE_STATE));
      else if (state->slot >= 0)
         message = state_text(msg_text_get(MSG_SAVED_STATE_TO_SLOT), state->slot);
      else
         message = strdup(msg_text_get(MSG_SAVED_STATE_TO_SLOT_AUTO));
      // The success title is shown only once the file is in place.
      state_task_close(task, state);
      // A failed commit has set the error by now; the success text then has no taker and is freed
      // here.
      if (task->error)
         free(message);
      else
         state_task_title(task, state, message);
      state_task_finish(task, state);
   }
}

static void task_load_handler(struct task_record *task)
{
   struct state_task_record *state = (struct state_task_record *)task->state;
   if (!state->state_file)
   {
      state->state_file = file_stream_open(state->state_path, KELO_VFS_MODE_READ, KELO_VFS_HINT_NONE);
      int64_t size = -1;
      if (state->state_file)
      {
         file_stream_seek(state->state_file, 0, SEEK_END);
         size = file_stream_tell(state->state_file);
         file_stream_seek(state->state_file, 0, SEEK_SET);
      }
      // The extra byte gives an empty file a buffer too, so that it does not pass for a failed
      // one. The limit keeps the size within state_size.
      if (size >= 0 && size < INT32_MAX)
         state->state_data = malloc((size_t)size + 1);
      // No error text is set here; the missing state_data alone tells task_load_callback that the
      // file could not be read.
      if (!state->state_data)
      {
         state_task_finish(task, state);
         return;
      }
      state->state_size = (int32_t)size;
   }

   int32_t remaining = state->state_size - state->read_pos;
   int32_t length = remaining < STATE_TASK_STEP ? remaining : STATE_TASK_STEP;
   int64_t count =
      length ? file_stream_read(state->state_file, (char *)state->state_data + state->read_pos, length) : 0;
   if (count > 0)
      state->read_pos += (int32_t)count;
   // An empty file counts as 100 at once, which also avoids a division by zero.
   task_set_progress(task,
                     state->state_size ? (int8_t)((float)state->read_pos * 100.0f / (float)state->state_size) : 100);

   // A state of the wrong size is never handed to the core: it is a cut
   // file or one of another core.
   bool wrong_size =
      state->read_pos == state->state_size && !state->to_backup && state->state_size != state->expected_size;
   // An empty file passes in a backup load, where length and count are both 0. In a load for the
   // core it fails as wrong_size if the core expects any bytes.
   if (task_get_cancelled(task) || count < length || wrong_size)
   {
      if (state->autoload)
         task_set_error(task, state_text("%s \"%s\" %s.", msg_text_get(MSG_AUTOLOADING_SAVESTATE_FROM),
                                         state->state_path, msg_text_get(MSG_FAILED)));
      else
         task_set_error(task, state_text("%s \"%s\".", msg_text_get(MSG_FAILED_TO_LOAD_STATE), state->state_path));
      // Dropped so that the callback sees a failure and cannot apply cut or mismatched bytes.
      free(state->state_data);
      state->state_data = NULL;
      state_task_finish(task, state);
      return;
   }
   if (state->read_pos == state->state_size)
   {
      char *message;
      if (state->autoload)
         message = state_text("%s \"%s\" %s.", msg_text_get(MSG_AUTOLOADING_SAVESTATE_FROM), state->state_path,
                              msg_text_get(MSG_SUCCEEDED));
      else if (state->slot < 0)
         message = strdup(msg_text_get(MSG_LOADED_STATE_FROM_SLOT_AUTO));
      else
         message = state_text(msg_text_get(MSG_LOADED_STATE_FROM_SLOT), state->slot);
      state_task_title(task, state, message);
      state_task_finish(task, state);
   }
}

static struct state_task_record *state_task_record_new(const char *path)
{
   // A cut path would name another file: such a path is refused.
   if (strlen(path) >= STATE_PATH_MAX)
      return NULL;
   struct state_task_record *state = (struct state_task_record *)calloc(1, sizeof(*state));
   if (!state)
      return NULL;
   strlcpy(state->state_path, path, sizeof(state->state_path));
   const struct settings *settings = config_get_ptr();
   state->slot = settings ? settings->ints.state_slot : 0;
   state->thumbnail = settings && settings->bools.savestate_thumbnail_enable;
   return state;
}

static void state_task_cleanup(struct task_record *task)
{
   // A task refused by the queue still holds its record.
   struct state_task_record *state = (struct state_task_record *)task->state;
   if (!state)
      return;
   if (state->state_file)
      file_stream_close(state->state_file);
   free(state->state_data);
   free(state->backup_data);
   free(state);
   task->state = NULL;
}

// Owns state from the call on, whatever the result. Without a task it is freed here; otherwise the
// callback or state_task_cleanup frees it.
static bool state_task_push(struct state_task_record *state, task_handler_t handler, task_callback_t callback,
                            const char *title)
{
   struct task_record *task = task_init();
   if (!task)
   {
      free(state->state_data);
      free(state->backup_data);
      free(state);
      return false;
   }
   task->type = TASK_TYPE_BLOCKING;
   task->state = state;
   task->handler = handler;
   task->callback = callback;
   task->cleanup = state_task_cleanup;
   task->mute = state->mute;
   if (!state->mute)
      task->title = strdup(title);
   return task_queue_push(task);
}

static void task_save_callback(struct task_record *task, void *task_data, void *user_data, const char *error)
{
   (void)task;
   (void)user_data;
   struct state_task_record *state = (struct state_task_record *)task_data;
   if (!state)
      return;
   // Only a successful undo empties the buffer, so a failed one can be tried again.
   if (state->undo_save && !error)
      state_buffer_set(&undo_save_buf, NULL, 0, "");
   free(state->state_data);
   free(state->backup_data);
   free(state);
}

// Takes data over, on failure too. NULL with size 0 leaves the serialising to task_save_handler.
static bool state_push_save(const char *path, void *data, size_t size, bool undo_save)
{
   struct state_task_record *state = state_task_record_new(path);
   if (!state)
   {
      free(data);
      return false;
   }
   state->state_data = data;
   state->state_size = (int32_t)size;
   state->undo_save = undo_save;
   return state_task_push(state, task_save_handler, task_save_callback,
                          msg_text_get(undo_save ? MSG_UNDOING_SAVE_STATE : MSG_SAVING_STATE));
}

// --- Loading into the core ------------------------------------------------

struct state_sram_copy
{
   // Parallel arrays: entry i has the copy, its size and the core's own block to write it back to.
   // The first count entries are in use.
   void *data[8];
   size_t size[8];
   void *block[8];
   unsigned count;
};

// Must run before the core unserialises. When the setting is off or no save files are listed,
// count stays 0 and state_sram_restore has nothing to do.
static void state_sram_keep(struct state_sram_copy *copy)
{
   memset(copy, 0, sizeof(*copy));
   const struct settings *settings = config_get_ptr();
   struct string_list *files = frontend_savefile_list();
   if (!settings || !settings->bools.block_sram_overwrite || !files || files->size == 0)
      return;
   log_info("%s.\n", msg_text_get(MSG_BLOCKING_SRAM_OVERWRITE));
   struct core_api_table *core = core_api_table_ptr();
   for (size_t i = 0; i < files->size && copy->count < 8; i++)
   {
      unsigned id = (unsigned)files->elems[i].attr.i;
      void *block = core->get_memory_data ? core->get_memory_data(id) : NULL;
      size_t size = core->get_memory_size ? core->get_memory_size(id) : 0;
      if (!block || !size)
         continue;
      copy->block[copy->count] = block;
      copy->size[copy->count] = size;
      copy->data[copy->count] = state_copy(block, size);
      copy->count++;
   }
}

static void state_sram_restore(struct state_sram_copy *copy)
{
   for (unsigned i = 0; i < copy->count; i++)
   {
      // The copy is NULL if memory ran out; that block then keeps what the unserialising left in
      // it.
      if (copy->data[i])
         memcpy(copy->block[i], copy->data[i], copy->size[i]);
      free(copy->data[i]);
   }
   copy->count = 0;
}

// Unserialises data; the state it replaces goes into the undo-load
// buffer. When the core refuses, its former state is put back and the
// undo-load buffer stays as it was, so a refused state changes nothing.
static bool state_apply(const void *data, size_t size)
{
   struct core_api_table *core = core_api_table_ptr();
   struct state_sram_copy sram;
   state_sram_keep(&sram);
   size_t before_size = 0;
   // Must be taken before unserialize overwrites it. NULL does not stop the load, but
   // undo_load_buf then keeps its earlier content.
   void *before = state_serialize(&before_size);
   bool loaded = core->unserialize && core->unserialize(data, size);
   if (loaded)
   {
      // Frees the buffer's former data, so a caller must not pass that data in: it is still read
      // just below for netplay.
      if (before)
         state_buffer_set(&undo_load_buf, before, before_size, "RAM");
      struct netplay_state_data loaded_state = {data, size};
      netplay_driver_ctl(NETPLAY_CTL_STATE_LOADED, &loaded_state);
   }
   else
   {
      if (before)
         core->unserialize(before, before_size);
      free(before);
   }
   // Comes after the put-back as well, because either unserialize call can write over the save
   // memory.
   state_sram_restore(&sram);
   return loaded;
}

static void task_load_callback(struct task_record *task, void *task_data, void *user_data, const char *error)
{
   (void)task;
   (void)user_data;
   (void)error;
   struct state_task_record *state = (struct state_task_record *)task_data;
   if (!state)
      return;
   log_info("%s: \"%s\".\n", msg_text_get(MSG_LOADING_STATE), state->state_path);
   // NULL data is how task_load_handler reports a file that was unreadable, cut short, cancelled
   // or of the wrong size.
   if (!state->state_data || state->state_size < 0)
   {
      log_error("%s \"%s\".\n", msg_text_get(MSG_FAILED_TO_LOAD_STATE), state->state_path);
      if (state->to_backup)
         // Without a readable old file there is nothing to keep: the save goes on.
         state_push_save(state->state_path, state->backup_data, (size_t)state->backup_size, false);
      else
         free(state->backup_data);
      free(state->state_data);
      free(state);
      return;
   }
   log_info("%s: %u %s.\n", msg_text_get(MSG_STATE_SIZE), (unsigned)state->state_size, msg_text_get(MSG_BYTES));
   if (state->to_backup)
   {
      // state_data moves into the undo buffer and backup_data into the new save, so only the
      // record itself is freed here. Both calls copy the path first.
      state_buffer_set(&undo_save_buf, state->state_data, (size_t)state->state_size, state->state_path);
      state_push_save(state->state_path, state->backup_data, (size_t)state->backup_size, false);
      free(state);
      return;
   }
   // The core can refuse only now, when the task has already finished, so the failure goes to the
   // message queue instead of task_set_error.
   if (!state_apply(state->state_data, (size_t)state->state_size))
   {
      char text[STATE_PATH_MAX + 64];
      snprintf(text, sizeof(text), "%s \"%s\".", msg_text_get(MSG_FAILED_TO_LOAD_STATE), state->state_path);
      log_error("%s\n", text);
      runloop_msg_queue_push(text, 2, 180, true);
   }
   free(state->state_data);
   free(state->backup_data);
   free(state);
}

static bool state_push_load(const char *path, bool autoload, bool to_backup, void *backup, size_t backup_size)
{
   struct state_task_record *state = state_task_record_new(path);
   if (!state)
   {
      free(backup);
      return false;
   }
   struct core_api_table *core = core_api_table_ptr();
   size_t expected = core->serialize_size ? core->serialize_size() : 0;
   // No file size equals -1, so a load into a core with so large a state ends as wrong_size. A
   // backup load does not compare the size.
   state->expected_size = expected > INT32_MAX ? -1 : (int32_t)expected;
   state->autoload = autoload;
   state->to_backup = to_backup;
   // A backup load stays silent; the save that follows it shows its own title.
   state->mute = to_backup;
   state->backup_data = backup;
   state->backup_size = (int32_t)backup_size;
   return state_task_push(state, task_load_handler, task_load_callback, msg_text_get(MSG_LOADING_STATE));
}

// --- The interface --------------------------------------------------------

static bool state_task_is(struct task_record *task, void *)
{
   // The handler marks a state task, whichever public function queued it.
   return task->handler == task_save_handler || task->handler == task_load_handler;
}

static bool state_tasks_queued(void *)
{
   return task_queue_find(state_task_is, NULL);
}

// Saving over an existing file needs two rounds: the first waits for the backup load, whose
// callback queues the save, and the second waits for that save.
void state_tasks_finish(void)
{
   // A delivered load may push the save it made room for: look again.
   do
      task_queue_wait(state_tasks_queued, NULL);
   while (state_tasks_queued(NULL));
}

bool content_save_state(const char *path, bool to_disk, bool autosave)
{
   struct core_api_table *core = core_api_table_ptr();
   size_t size = core->serialize_size ? core->serialize_size() : 0;
   if (size == 0 || size > INT32_MAX || !path)
      return false;
   void *data = NULL;
   // Serialising here fixes the state at the moment of the call. It is put off to the handler only
   // when the background flag is set and a file is the target; the memory buffer needs its data at
   // once.
   if (!*core_environment_save_state_in_background_ptr() || !to_disk)
   {
      log_info("%s: \"%s\".\n", msg_text_get(MSG_SAVING_STATE), path);
      data = malloc(size);
      log_info("%s: %d %s.\n", msg_text_get(MSG_STATE_SIZE), (int)size, msg_text_get(MSG_BYTES));
      if (!data || !core->serialize(data, size))
      {
         log_error("%s \"%s\".\n", msg_text_get(MSG_FAILED_TO_SAVE_STATE_TO), path);
         free(data);
         return false;
      }
      log_info("%s: %d %s.\n", msg_text_get(MSG_STATE_SIZE), (int)size, msg_text_get(MSG_BYTES));
   }
   if (!to_disk)
   {
      // The buffer takes data over, and content_undo_load_state can apply it later.
      state_buffer_set(&undo_load_buf, data, size, path);
      return true;
   }
   // Without an old file there is nothing to keep. An autosave skips the backup as well, so
   // undo_save_buf keeps what it had.
   if (!file_stream_exists(path) || autosave)
      return state_push_save(path, data, data ? size : 0, false);
   log_info("%s ...\n", msg_text_get(MSG_FILE_ALREADY_EXISTS_SAVING_TO_BACKUP_BUFFER));
   // data travels as backup_data and is written by the save that task_load_callback pushes.
   return state_push_load(path, false, true, data, data ? size : 0);
}

// True means that the load is queued; whether the core takes the state shows only in
// task_load_callback.
bool content_load_state(const char *path, bool unused, bool autoload)
{
   (void)unused;
   return path && state_push_load(path, autoload, false, NULL, 0);
}

bool content_undo_load_state(void)
{
   log_info("%s: \"%s\".\n", msg_text_get(MSG_LOADING_STATE), undo_load_buf.path);
   log_info("%s: %u %s.\n", msg_text_get(MSG_STATE_SIZE), (unsigned)undo_load_buf.size, msg_text_get(MSG_BYTES));
   if (content_undo_load_buf_is_empty())
      return false;
   char path[STATE_PATH_MAX];
   strlcpy(path, undo_load_buf.path, sizeof(path));
   size_t size = undo_load_buf.size;
   // A copy is needed because state_apply refills undo_load_buf and frees its old data. This also
   // makes the undo reversible: after loading B over A the buffer holds A; undoing applies A and
   // stores B, and undoing again brings B back.
   void *copy = state_copy(undo_load_buf.data, size);
   bool loaded = copy && state_apply(copy, size);
   free(copy);
   if (!loaded)
      log_error("%s \"%s\".\n", msg_text_get(MSG_FAILED_TO_UNDO_LOAD_STATE), path);
   return loaded;
}

bool content_undo_save_state(void)
{
   if (content_undo_save_buf_is_empty())
      return false;
   // The save takes over what it is given, while the buffer must outlive a failed attempt, so it
   // gets a copy.
   void *copy = state_copy(undo_save_buf.data, undo_save_buf.size);
   return copy && state_push_save(undo_save_buf.path, copy, undo_save_buf.size, true);
}
