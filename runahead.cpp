/*
 * Lowers input lag by running the core into the future and showing the last frame reached.
 * runahead_run is the per-frame entry: it learns the state size and hooks the core once, then
 * takes one of two paths. With one instance, the core runs on from a saved state and is put back
 * to it. With two, a library copy stays ahead and is reloaded from the current core when input or
 * state changed. Both replay the input that the hook cached during the first frame. Failures reach
 * runahead_error, and runahead_deinit makes run-ahead usable again.
 */
#include "runahead.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "audio/audio_front.h"
#include "config/configuration.h"
#include "content/content.h"
#include "core/core.h"
#include "core/core_environment.h"
#include "gfx/video_front.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/streams/file_stream.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"
#include "run/paths.h"
#include "runloop.h"
#include "runloop_iterate.h"

static struct
{
   bool available;           // false after a failure, until the core unloads
   bool secondary_available; // false after the second instance failed
   // Forces the second instance to be reloaded even when the input is unchanged. It starts true
   // because a new instance has nothing in common with the current core yet.
   bool force_input_dirty;
   // Raised by the hooks when the core reads a changed input, is reset or loads a state; in each
   // case the second instance's future no longer follows from the current core.
   bool input_dirty;
   // False sends the next runahead_run through runahead_first_use. It also becomes true on
   // failure, so a core without states is not asked again each frame.
   bool state_size_known;
   size_t state_size;
   void *state;             // saved after the first frame, state_size bytes
   bool saved_video_active; // the video front's flag when run-ahead started
   uint64_t last_frame_count;
} runahead_st = {
   .available = true,
   .secondary_available = true,
   .force_input_dirty = true,
   .saved_video_active = true,
};

// The entry points and the input callback the hooks replaced.
static struct
{
   kelo_deinit_t deinit;
   kelo_unload_game_t unload_game;
   kelo_reset_t reset;
   kelo_unserialize_t unserialize;
   kelo_input_state_t input_state;
} runahead_hooks;

// The copy of the core library that runs ahead.
static struct
{
   struct core_api_table table;
   dylib_handle library;
   char *path; // of the library copy, deleted with the instance
   // The callbacks of normal running, which runahead_secondary_frame puts back after lending the
   // instance the cached input.
   struct core_callbacks callbacks;
} secondary;

static void runahead_message(unsigned msg, unsigned duration)
{
   // The flush replaces whatever messages are queued. Durations count video frames, so 180 lasts
   // three seconds at 60 frames a second.
   runloop_msg_queue_push(msg_text_get(msg), 0, duration, true);
}

// --- The input cache --------------------------------------------------------

// What the core read per (port, device, index), by input id: the hidden
// frames and the second instance read these instead of polling.
struct input_cache_entry
{
   unsigned port;
   unsigned device;
   unsigned index;
   int16_t *values;
   unsigned capacity;
};

enum
{
   INPUT_CACHE_VALUES_FIRST = 256,
   INPUT_CACHE_VALUES_MIN_STEP = 32,
   // Bounds what a core can make the cache allocate by asking for a huge id: 65536 values of two
   // bytes are 128 KiB per entry.
   INPUT_CACHE_ID_LIMIT = 65536
};

static struct
{
   struct input_cache_entry *entries;
   unsigned count;
   unsigned capacity;
} input_cache;

static void input_cache_free(void)
{
   for (unsigned i = 0; i < input_cache.count; i++)
      free(input_cache.entries[i].values);
   free(input_cache.entries);
   // The zeroed record is a valid empty cache, from which input_cache_add can start again with a
   // null array.
   memset(&input_cache, 0, sizeof(input_cache));
}

static struct input_cache_entry *input_cache_find(unsigned port, unsigned device, unsigned index)
{
   for (unsigned i = 0; i < input_cache.count; i++)
   {
      struct input_cache_entry *entry = &input_cache.entries[i];
      if (entry->port == port && entry->device == device && entry->index == index)
         return entry;
   }
   return NULL;
}

static struct input_cache_entry *input_cache_add(unsigned port, unsigned device, unsigned index)
{
   if (input_cache.count == input_cache.capacity)
   {
      // Doubling gives room for 1, 2, 4, 8 entries and so on. The realloc may move the array, so
      // an entry pointer must not be kept across an add.
      unsigned capacity = input_cache.capacity ? input_cache.capacity * 2 : 1;
      void *grown = realloc(input_cache.entries, capacity * sizeof(*input_cache.entries));
      if (!grown)
         return NULL;
      input_cache.entries = (struct input_cache_entry *)grown;
      input_cache.capacity = capacity;
   }
   // Zeroed values make an id that was never stored read as 0, the same answer input_cache_read
   // gives for an unknown entry.
   int16_t *values = (int16_t *)calloc(INPUT_CACHE_VALUES_FIRST, sizeof(int16_t));
   if (!values)
      return NULL;
   struct input_cache_entry *entry = &input_cache.entries[input_cache.count++];
   *entry = {port, device, index, values, INPUT_CACHE_VALUES_FIRST};
   return entry;
}

static bool input_cache_fit(struct input_cache_entry *entry, unsigned id)
{
   if (id < entry->capacity)
      return true;
   if (id >= INPUT_CACHE_ID_LIMIT)
      return false;
   unsigned capacity = entry->capacity;
   if (capacity < INPUT_CACHE_VALUES_MIN_STEP)
      capacity = INPUT_CACHE_VALUES_MIN_STEP;
   // Doubles until the id is a valid index: from 256 values, id 300 gives 512 and the highest
   // accepted id, 65535, gives 65536.
   while (capacity <= id)
      capacity *= 2;
   int16_t *values = (int16_t *)realloc(entry->values, capacity * sizeof(int16_t));
   if (!values)
      return false;
   // realloc leaves the added part undefined, and it must read as 0 like the rest, or a first
   // store could miss or invent a change.
   memset(values + entry->capacity, 0, (capacity - entry->capacity) * sizeof(int16_t));
   entry->values = values;
   entry->capacity = capacity;
   return true;
}

// Stores the value; true when it differs from the one kept (0 when none
// was), or when it could not be kept.
static bool input_cache_store(unsigned port, unsigned device, unsigned index, unsigned id, int16_t value)
{
   struct input_cache_entry *entry = input_cache_find(port, device, index);
   if (!entry)
      entry = input_cache_add(port, device, index);
   if (!entry || !input_cache_fit(entry, id))
      return true;
   bool changed = entry->values[id] != value;
   entry->values[id] = value;
   return changed;
}

static int16_t KELO_CALLCONV input_cache_read(unsigned port, unsigned device, unsigned index, unsigned id)
{
   const struct input_cache_entry *entry = input_cache_find(port, device, index);
   return entry && id < entry->capacity ? entry->values[id] : 0;
}

static void KELO_CALLCONV runahead_input_poll_null(void)
{
}

// --- Hooks ----------------------------------------------------------------

static void runahead_secondary_destroy(void);

static void KELO_CALLCONV runahead_deinit_hook(void)
{
   // Fetched first because runahead_deinit clears runahead_hooks. By the time the core's own
   // deinit runs, the hooks are out of the table and the second instance is gone.
   kelo_deinit_t replaced = runahead_hooks.deinit;
   runahead_deinit();
   if (replaced)
      replaced();
}

static void KELO_CALLCONV runahead_unload_game_hook(void)
{
   // The same order as in the deinit hook. Unloading content thus also resets run-ahead, and the
   // next content has its state size measured anew.
   kelo_unload_game_t replaced = runahead_hooks.unload_game;
   runahead_deinit();
   if (replaced)
      replaced();
}

static void KELO_CALLCONV runahead_reset_hook(void)
{
   // A reset changes the current core without any input change, so the second instance has to be
   // reloaded from it.
   runahead_st.input_dirty = true;
   if (runahead_hooks.reset)
      runahead_hooks.reset();
}

static bool KELO_CALLCONV runahead_unserialize_hook(const void *data, size_t size)
{
   runahead_st.input_dirty = true;
   return runahead_hooks.unserialize && runahead_hooks.unserialize(data, size);
}

static int16_t KELO_CALLCONV runahead_input_state_hook(unsigned port, unsigned device, unsigned index, unsigned id)
{
   // The core gets the real value, while the cache keeps it for the frames that follow. A first
   // read of 0 counts as no change; a first read of anything else does.
   int16_t value = runahead_hooks.input_state ? runahead_hooks.input_state(port, device, index, id) : 0;
   if (input_cache_store(port, device, index, id, value))
      runahead_st.input_dirty = true;
   return value;
}

static void runahead_hooks_install(void)
{
   struct core_api_table *core = core_api_table_ptr();
   struct core_callbacks *callbacks = core_callbacks_ptr();
   // Each slot is checked before it is hooked. Hooking twice would store the hook as its own
   // replaced function, and calling it would then recurse without end.
   if (core->deinit != runahead_deinit_hook)
   {
      runahead_hooks.deinit = core->deinit;
      core->deinit = runahead_deinit_hook;
   }
   if (core->unload_game != runahead_unload_game_hook)
   {
      runahead_hooks.unload_game = core->unload_game;
      core->unload_game = runahead_unload_game_hook;
   }
   if (core->reset != runahead_reset_hook)
   {
      runahead_hooks.reset = core->reset;
      core->reset = runahead_reset_hook;
   }
   if (core->unserialize != runahead_unserialize_hook)
   {
      runahead_hooks.unserialize = core->unserialize;
      core->unserialize = runahead_unserialize_hook;
   }
   if (callbacks->state_cb != runahead_input_state_hook)
   {
      runahead_hooks.input_state = callbacks->state_cb;
      callbacks->state_cb = runahead_input_state_hook;
      // The core holds its own copy of the callback pointer, so changing the record alone would
      // leave it calling the old function.
      if (core->set_input_state)
         core->set_input_state(runahead_input_state_hook);
   }
}

static void runahead_hooks_remove(void)
{
   struct core_api_table *core = core_api_table_ptr();
   struct core_callbacks *callbacks = core_callbacks_ptr();
   // A slot is restored only while it still holds the hook; a function that something else has put
   // there since is left alone.
   if (core->deinit == runahead_deinit_hook)
      core->deinit = runahead_hooks.deinit;
   if (core->unload_game == runahead_unload_game_hook)
      core->unload_game = runahead_hooks.unload_game;
   if (core->reset == runahead_reset_hook)
      core->reset = runahead_hooks.reset;
   if (core->unserialize == runahead_unserialize_hook)
      core->unserialize = runahead_hooks.unserialize;
   if (callbacks->state_cb == runahead_input_state_hook)
   {
      callbacks->state_cb = runahead_hooks.input_state;
      if (core->set_input_state)
         core->set_input_state(callbacks->state_cb);
   }
   memset(&runahead_hooks, 0, sizeof(runahead_hooks));
}

static void runahead_state_free(void)
{
   free(runahead_st.state);
   runahead_st.state = NULL;
}

// Run-ahead is off until the core unloads; the second instance has no
// further use.
static void runahead_error(void)
{
   runahead_st.available = false;
   runahead_state_free();
   runahead_hooks_remove();
   runahead_st.state_size = 0;
   // With the size marked as known and availability off, later calls of runahead_run go straight
   // to core_run.
   runahead_st.state_size_known = true;
   runahead_secondary_destroy();
}

void runahead_deinit(void)
{
   // Puts the fields back to their initial values, so the next core is measured afresh and may use
   // a second instance again. Calling it twice does no harm: the second call finds no hooks,
   // memory or instance left.
   runahead_hooks_remove();
   input_cache_free();
   runahead_state_free();
   runahead_st.state_size = 0;
   runahead_st.state_size_known = false;
   runahead_st.saved_video_active = true;
   runahead_st.available = true;
   runahead_st.secondary_available = true;
   runahead_st.force_input_dirty = true;
   runahead_st.last_frame_count = 0;
   runahead_secondary_destroy();
}

void runahead_secondary_set_port_device(unsigned port, unsigned device)
{
   // Does nothing while there is no second instance. Otherwise it keeps the controller types of
   // both instances equal, as a state from one is loaded into the other.
   if (secondary.library && secondary.table.set_controller_port_device)
      secondary.table.set_controller_port_device(port, device);
}

// --- The second instance --------------------------------------------------

static bool KELO_CALLCONV runahead_secondary_environment(unsigned cmd, void *data)
{
   // The front end answers first. While the reread flag is raised, a query for changed options is
   // turned into yes, so the second instance reads its options again; either command below lowers
   // the flag.
   bool answer = kelo_environment_cb(cmd, data);
   if (!runahead_get_options_reread())
      return answer;
   if (cmd == KELO_ENVIRONMENT_QUERY_VARIABLES_CHANGED && data)
   {
      *(bool *)data = true;
      answer = true;
      runahead_set_options_reread(false);
   }
   else if (cmd == KELO_ENVIRONMENT_GET_VARIABLE)
      runahead_set_options_reread(false);
   return answer;
}

// The next of the numbers that name the library copy when its own name
// cannot be written.
static unsigned runahead_copy_number(uint32_t *seed)
{
   *seed = *seed * 214013u + 2531011u;
   // The quotient can reach 262143, so the remainder keeps it to five digits. A seed of 0 becomes
   // 2531011, which gives 154 and the name "tmp00154" plus the extension.
   return (*seed / 16384u) % 100000u;
}

// Copies the core library into the program's temporary folder, under its
// own file name, else under "tmp" and five digits.
static bool runahead_copy_library(void)
{
   // Opening the same library file twice normally yields the library already loaded, with its one
   // set of global variables. A second core with its own state therefore needs a file of its own.
   const char *core_path = frontend_path_get(FRONTEND_PATH_CORE);
   char folder[PATH_MAX_LENGTH];
   if (!core_path || !core_path[0] || !content_temp_directory(folder, sizeof(folder)))
      return false;
   void *data = NULL;
   int64_t size = 0;
   if (!file_stream_read_file(core_path, &data, &size))
      return false;
   char path[PATH_MAX_LENGTH];
   path_join(path, folder, path_basename(core_path), sizeof(path));
   bool written = file_stream_write_file(path, data, size);
   const char *extension = path_get_extension(core_path);
   uint32_t seed = (uint32_t)time(NULL);
   for (int attempt = 0; !written && attempt < 30; attempt++)
   {
      char name[64];
      snprintf(name, sizeof(name), "tmp%05u%s%s", runahead_copy_number(&seed), extension[0] ? "." : "", extension);
      path_join(path, folder, name, sizeof(path));
      written = file_stream_write_file(path, data, size);
   }
   free(data);
   if (!written)
      return false;
   secondary.path = strdup(path);
   return secondary.path != NULL;
}

static void runahead_secondary_destroy(void)
{
   // Also clears up an instance that was only partly created, since each step checks what exists.
   // The core's functions must be called before the library closes, and the file is deleted last
   // because some platforms refuse to delete a loaded library.
   struct core_api_table *table = &secondary.table;
   if (table->content_loaded && table->unload_game)
      table->unload_game();
   if (table->core_started && table->deinit)
      table->deinit();
   // A null run entry is how runahead_secondary_ensure sees that there is no instance.
   memset(table, 0, sizeof(*table));
   if (secondary.library)
      dylib_close(secondary.library);
   secondary.library = NULL;
   if (secondary.path)
      file_stream_delete(secondary.path);
   free(secondary.path);
   secondary.path = NULL;
}

static bool runahead_secondary_create(void)
{
   // On failure this returns with whatever was made so far still in place;
   // runahead_secondary_ensure then destroys it.
   const struct kelo_game_info *game = NULL;
   if (runloop_get_current_core_type() != CORE_TYPE_PLAIN || !core_load_info(&game))
      return false;
   if (!runahead_copy_library())
      return false;
   struct core_api_table *table = &secondary.table;
   if (!init_kelora_sym(CORE_TYPE_PLAIN, table, secondary.path, &secondary.library))
      return false;
   table->entry_points_bound = true;
   // Comes before init, so that the core can already send environment commands while it
   // initialises.
   table->set_environment(runahead_secondary_environment);
   table->init();
   table->core_started = true;
   bool inited = content_is_inited();

   bool loaded = true;
   if (game)
      loaded = table->load_game(game);
   else if (core_supports_no_game)
      loaded = table->load_game(NULL);
   // True only when a load call was made and succeeded. An instance that needed no load call must
   // not get unload_game on destruction.
   table->content_loaded = loaded && (game || core_supports_no_game);
   if (!loaded || !inited)
      return false;

   struct core_callbacks *callbacks = &secondary.callbacks;
   *callbacks = {
      .frame_cb = video_driver_frame,
      .sample_cb = audio_driver_sample,
      .sample_batch_cb = audio_driver_sample_batch,
      .state_cb = core_input_state_poll_late,
      .poll_cb = core_input_poll,
   };
   table->set_video_refresh(callbacks->frame_cb);
   table->set_audio_sample(callbacks->sample_cb);
   table->set_audio_sample_batch(callbacks->sample_batch_cb);
   table->set_input_state(callbacks->state_cb);
   table->set_input_poll(callbacks->poll_cb);
   // The instance did not exist when these devices were chosen, so they are handed over now;
   // negative entries are skipped. Later changes arrive through
   // runahead_secondary_set_port_device.
   for (unsigned port = 0; port < CORE_MAX_PORTS; port++)
      if (port_device_last[port] >= 0)
         table->set_controller_port_device(port, (unsigned)port_device_last[port]);
   for (unsigned port = 0; port < CORE_MAX_PORTS; port++)
      port_device_last[port] = -1;
   return true;
}

// The second instance exists afterwards, or is destroyed and given up.
static bool runahead_secondary_ensure(void)
{
   if (secondary.table.run)
      return true;
   if (runahead_secondary_create())
      return true;
   runahead_secondary_destroy();
   // From the next frame on, runahead_run falls back to the one-instance path, until
   // runahead_deinit allows another try.
   runahead_st.secondary_available = false;
   return false;
}

// One frame of the second instance, on the input the current core read.
static bool runahead_secondary_frame(void)
{
   if (!runahead_secondary_ensure())
      return false;
   struct core_api_table *table = &secondary.table;
   // The current core has already polled and read the input for this frame. Polling again could
   // give the two instances different input, and their states would drift apart.
   table->set_input_poll(runahead_input_poll_null);
   table->set_input_state(input_cache_read);
   table->run();
   table->set_input_poll(secondary.callbacks.poll_cb);
   table->set_input_state(secondary.callbacks.state_cb);
   return true;
}

// --- Frames ---------------------------------------------------------------

static void runahead_run_normally(void)
{
   core_run();
   // The second instance missed this frame, so it is no longer the right distance ahead and must
   // be reloaded before its next use.
   runahead_st.force_input_dirty = true;
}

static void runahead_hide(bool hidden)
{
   audio_driver_state_get_ptr()->suspended = hidden;
   // Showing again restores the flag found at first use instead of forcing true, so video that was
   // off stays off.
   video_driver_set_active(hidden ? false : runahead_st.saved_video_active);
}

// A later frame of one instance: the core reads the input of the first
// frame again, without polling.
static void runahead_run_without_polling(void)
{
   struct core_api_table *core = core_api_table_ptr();
   struct core_callbacks *callbacks = core_callbacks_ptr();
   kelo_input_poll_t poll = callbacks->poll_cb;
   // This is normally runahead_input_state_hook. Putting it back afterwards lets the next real
   // frame refill the cache and detect changes.
   kelo_input_state_t state = callbacks->state_cb;
   callbacks->poll_cb = runahead_input_poll_null;
   callbacks->state_cb = input_cache_read;
   core->set_input_poll(callbacks->poll_cb);
   core->set_input_state(callbacks->state_cb);
   core->run();
   callbacks->poll_cb = poll;
   callbacks->state_cb = state;
   // The kept poll is the input front's own, which polls every time; the
   // core is given back the poll of a normal core start.
   core->set_input_poll(core_input_poll);
   core->set_input_state(state);
}

static bool runahead_save_state(void)
{
   struct core_api_table *core = core_api_table_ptr();
   runahead_set_fast_state_requested(true);
   bool saved = core->serialize && core->serialize(runahead_st.state, runahead_st.state_size);
   runahead_set_fast_state_requested(false);
   if (!saved)
   {
      // This frees the state buffer and removes the hooks, so callers must return at once when the
      // save fails.
      runahead_error();
      runahead_message(MSG_RUNAHEAD_FAILED_TO_SAVE_STATE, 180);
   }
   return saved;
}

// The load goes through the hook, but is no change of the input.
static bool runahead_load_state(void)
{
   struct core_api_table *core = core_api_table_ptr();
   bool dirty = runahead_st.input_dirty;
   runahead_set_fast_state_requested(true);
   bool loaded = core->unserialize(runahead_st.state, runahead_st.state_size);
   runahead_set_fast_state_requested(false);
   runahead_st.input_dirty = dirty;
   if (!loaded)
   {
      runahead_error();
      runahead_message(MSG_RUNAHEAD_FAILED_TO_LOAD_STATE, 180);
   }
   return loaded;
}

static void runahead_run_one_instance(int frames)
{
   // With frames at 2, frame 0 runs hidden on fresh input and its state is saved, frame 1 runs
   // hidden, and frame 2 is shown. Loading the state then returns the core to the end of frame 0.
   // The core thus advances by one frame per call at the cost of three runs, while the picture is
   // two frames ahead.
   for (int i = 0; i <= frames; i++)
   {
      bool hidden = i < frames;
      if (hidden)
         runahead_hide(true);
      if (i == 0)
         core_run();
      else
         runahead_run_without_polling();
      // Done before the state is saved, so that an early return below cannot leave sound and
      // picture switched off.
      if (hidden)
         runahead_hide(false);
      if (i == 0 && !runahead_save_state())
         return;
      if (i == frames && !runahead_load_state())
         return;
   }
   runahead_st.force_input_dirty = false;
}

static void runahead_run_secondary(int frames)
{
   if (!runahead_secondary_ensure())
   {
      runahead_message(MSG_RUNAHEAD_FAILED_TO_CREATE_SECONDARY_INSTANCE, 180);
      runahead_run_normally();
      return;
   }
   // Only the picture is hidden here: the sound comes from the current core and the picture from
   // the second instance.
   video_driver_set_active(false);
   core_run();
   video_driver_set_active(runahead_st.saved_video_active);

   // While nothing has changed, the second instance is already ahead and the single frame at the
   // end keeps its distance. This saves the state copy and the catching up.
   if (runahead_st.input_dirty || runahead_st.force_input_dirty)
   {
      runahead_st.input_dirty = false;
      if (!runahead_save_state())
         return;
      runahead_set_fast_state_requested(true);
      // This calls the second instance's own entry, which is not hooked, so the load does not mark
      // the input as changed.
      bool loaded =
         runahead_secondary_ensure() && secondary.table.unserialize(runahead_st.state, runahead_st.state_size);
      runahead_set_fast_state_requested(false);
      if (!loaded)
      {
         runahead_st.secondary_available = false;
         runahead_error();
         runahead_message(MSG_RUNAHEAD_FAILED_TO_LOAD_STATE, 180);
         return;
      }
      // Catches up all but the last frame unseen. With frames at 3, two hidden runs here and the
      // shown one below leave the second instance three frames ahead; with frames at 1, the loop
      // does nothing.
      for (int i = 0; i < frames - 1; i++)
      {
         video_driver_set_active(false);
         audio_driver_state_get_ptr()->suspended = true;
         runahead_set_audio_hard_disabled(true);
         runahead_secondary_frame();
         video_driver_set_active(runahead_st.saved_video_active);
      }
   }
   // The last frame shows its picture but stays silent, as the current core has already supplied
   // the sound for this frame. Both audio flags are lowered again right after the run.
   audio_driver_state_get_ptr()->suspended = true;
   runahead_set_audio_hard_disabled(true);
   runahead_secondary_frame();
   audio_driver_state_get_ptr()->suspended = false;
   runahead_set_audio_hard_disabled(false);
   runahead_st.force_input_dirty = false;
}

// Learns the state size and sets the hooks; false (run-ahead is then off)
// when the core keeps no state.
static bool runahead_first_use(void)
{
   struct core_api_table *core = core_api_table_ptr();
   runahead_set_fast_state_requested(true);
   size_t size = core->serialize_size ? core->serialize_size() : 0;
   runahead_set_fast_state_requested(false);
   runahead_st.state_size_known = true;
   runahead_st.state_size = size;
   runahead_st.state = size ? malloc(size) : NULL;
   // Read before run-ahead hides anything, so it is the front end's own setting that gets restored
   // later.
   runahead_st.saved_video_active = video_driver_get_active_flag();
   if (!size)
   {
      runahead_error();
      if (!config_get_ptr()->bools.run_ahead_hide_warnings)
         runahead_message(MSG_RUNAHEAD_CORE_DOES_NOT_SUPPORT_SAVESTATES, 120);
      return false;
   }
   if (!runahead_st.state)
   {
      runahead_error();
      runahead_message(MSG_RUNAHEAD_FAILED_TO_SAVE_STATE, 180);
      return false;
   }
   // Hooks go in only after the size and the buffer are there, since the save and load steps
   // depend on both.
   runahead_hooks_install();
   runahead_st.force_input_dirty = true;
   return true;
}

void runahead_run(int frames, bool use_secondary)
{
   if (frames <= 0 || !runahead_st.available)
   {
      runahead_run_normally();
      return;
   }
   // Registered ahead of the first use, so that a core whose first use fails also has the hook in
   // place to reset run-ahead when it stops.
   core_set_stop_hook(CORE_STOP_RUNAHEAD, runahead_deinit);
   core_set_port_device_hook(runahead_secondary_set_port_device);
   if (!runahead_st.state_size_known && !runahead_first_use())
   {
      runahead_run_normally();
      return;
   }
   // Frames shown elsewhere (the menu) make the input the core saw stale.
   uint64_t frame_count = 0;
   bool alive = false, focused = false;
   video_driver_get_status(&frame_count, &alive, &focused);
   // The count should rise by one between calls: after 100, a 101 passes, while 105 or an
   // unchanged 100 forces a reload of the second instance.
   if (frame_count != runahead_st.last_frame_count + 1)
      runahead_st.force_input_dirty = true;
   runahead_st.last_frame_count = frame_count;

   if (use_secondary && runahead_st.secondary_available)
      runahead_run_secondary(frames);
   else
      runahead_run_one_instance(frames);
}
