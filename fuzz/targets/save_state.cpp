// Save states: a state file loaded into a core as the program loads it (a
// task reading the file, the size check, the core's own check), the load
// undone, the file overwritten by a save and that save undone. The input is
// [the core's state size less 4, 2 bytes little-endian][the state file].
// The core's states begin with "FUZZ" and are of its one size; it takes
// no other.
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "core/core.h"
#include "fuzz/fuzz_targets.h"
#include "kelora-common/queues/task_queue.h"
#include "kelora-common/streams/file_stream.h"
#include "tasks/task_save.h"

static std::vector<uint8_t> fuzz_state;

static size_t fuzz_state_size(void)
{
   return fuzz_state.size();
}

static bool fuzz_state_serialize(void *data, size_t size)
{
   if (size < fuzz_state.size())
      return false;
   memcpy(data, fuzz_state.data(), fuzz_state.size());
   return true;
}

static bool fuzz_state_unserialize(const void *data, size_t size)
{
   if (size != fuzz_state.size() || memcmp(data, "FUZZ", 4) != 0)
      return false;
   memcpy(fuzz_state.data(), data, size);
   return true;
}

static bool fuzz_any_task(struct task_record *task, void *data)
{
   (void)task;
   (void)data;
   return true;
}

static void fuzz_run_tasks(void)
{
   // A task takes 4096 bytes a step; the bound is far above any input.
   for (unsigned steps = 0; task_queue_find(fuzz_any_task, NULL); steps++)
   {
      fuzz_check(steps < 100000, "save_state: a task that never ends");
      task_queue_check();
   }
}

static std::vector<uint8_t> fuzz_read(const char *path)
{
   void *buffer = NULL;
   int64_t length = 0;
   std::vector<uint8_t> bytes;
   if (file_stream_read_file(path, &buffer, &length) && length > 0)
      bytes.assign((uint8_t *)buffer, (uint8_t *)buffer + length);
   free(buffer);
   return bytes;
}

int fuzz_save_state(const uint8_t *data, size_t size)
{
   if (size < 2)
      return 0;
   size_t state_size = 4 + (data[0] | (size_t)data[1] << 8);
   std::vector<uint8_t> file(data + 2, data + size);
   fuzz_state.assign(state_size, 0x5A);
   memcpy(fuzz_state.data(), "FUZZ", 4);
   const std::vector<uint8_t> before = fuzz_state;

   char path[4096];
   if (!fuzz_write_scratch("fuzz.state", file.data(), file.size(), path, sizeof(path)))
      return 0;
   struct core_api_table *core = core_api_table_ptr();
   struct core_api_table kept = *core;
   core->serialize_size = fuzz_state_size;
   core->serialize = fuzz_state_serialize;
   core->unserialize = fuzz_state_unserialize;
   task_queue_init(false, NULL);

   // A state of another size or another core changes nothing.
   content_load_state(path, false, false);
   fuzz_run_tasks();
   bool fits = file.size() == state_size && memcmp(file.data(), "FUZZ", 4) == 0;
   fuzz_check(fuzz_state == (fits ? file : before), "save_state: a load left the core in another state");
   if (fits)
   {
      fuzz_check(content_undo_load_state() && fuzz_state == before, "save_state: the load could not be undone");
   }

   // A save over the file keeps the file's bytes for an undo, which puts
   // them back exactly.
   fuzz_state[state_size - 1] ^= 0xFF;
   fuzz_check(content_save_state(path, true, false), "save_state: the save was refused");
   fuzz_run_tasks();
   fuzz_check(fuzz_read(path) == fuzz_state, "save_state: the saved file is not the core's state");
   if (content_undo_save_state())
   {
      fuzz_run_tasks();
      fuzz_check(fuzz_read(path) == file, "save_state: undoing the save did not give the old file back");
   }
   else
      fuzz_check(file.empty(), "save_state: the old file was not kept for an undo");

   state_undo_buffers_free();
   task_queue_deinit();
   *core = kept;
   file_stream_delete(path);
   return 0;
}
