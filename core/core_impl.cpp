/*
 * Takes one core through its whole life: binds its entry points, starts it, loads content, routes
 * its frame callbacks and takes it down again. init_kelora_sym fills the table, core_start then
 * sets the environment callback, initialises the core, has the caller load content and installs
 * the callbacks; core_stop undoes this and closes the library near its end. The shared state is
 * current_core: null entry points and its started and loaded flags tell later calls what may still
 * be done. Separately, core_query_system_info opens a library just to read its description, and
 * small functions at the end give cores logging, timing and audio control.
 */
#include "core/core.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "audio/audio_front.h"
#include "config/config_overrides.h"
#include "config/configuration.h"
#include "core/builtin_cores.h"
#include "core/core_environment.h"
#include "core/core_options.h"
#include "gfx/video_front.h"
#include "input/input_front.h"
#include "input/input_remapping.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/log/log.h"
#include "kelora-common/time/perf_counter.h"
#include "network/cheevos/cheevos.h"
#include "network/netplay/netplay.h"
#include "run/paths.h"
#include "run/runloop_msg.h"

// The run's records of the core this host binds.
static struct core_api_table &current_core = *core_api_table_ptr();
static struct core_callbacks &current_callbacks = *core_callbacks_ptr();
// The library that core_load_library opened, for core_stop to close. It stays NULL for the
// built-in cores and for a library whose handle init_kelora_sym gave to its caller.
static dylib_handle core_library;
static void (*core_stop_hooks[CORE_STOP_HOOKS])(void);
static void (*core_port_device_hook)(unsigned port, unsigned device);

bool core_supports_no_game;
struct kelo_subsystem_info subsystem_table[SUBSYSTEM_MAX];
// Row i is the storage behind subsystem_table[i].slots, so the slot lists do not point into a
// core's memory.
struct kelo_subsystem_rom_info subsystem_table_roms[SUBSYSTEM_MAX][SUBSYSTEM_MAX_ROMS];
unsigned subsystem_count;
// The device last set on each port. core_load_game resets every port to -1, meaning none was set
// since that load.
int port_device_last[CORE_MAX_PORTS];

// The exported names in slot order; the slots are the first 25 members of
// the table, all function pointers of one size.
static const char *const core_entry_names[CORE_API_ENTRY_POINTS] = {
   "kelo_init",
   "kelo_deinit",
   "kelo_api_version",
   "kelo_get_system_info",
   "kelo_get_system_av_info",
   "kelo_set_environment",
   "kelo_set_video_refresh",
   "kelo_set_audio_sample",
   "kelo_set_audio_sample_batch",
   "kelo_set_input_poll",
   "kelo_set_input_state",
   "kelo_set_controller_port_device",
   "kelo_reset",
   "kelo_run",
   "kelo_serialize_size",
   "kelo_serialize",
   "kelo_unserialize",
   "kelo_cheat_reset",
   "kelo_cheat_set",
   "kelo_load_game",
   "kelo_load_game_special",
   "kelo_unload_game",
   "kelo_get_region",
   "kelo_get_memory_data",
   "kelo_get_memory_size",
};

// With 25 entry points the last one must lie 24 pointers in, at byte 192 where pointers take 8
// bytes. Only that member is checked, so the order of the ones before it has to be kept in step
// with core_entry_names by hand.
static_assert(offsetof(struct core_api_table, get_memory_size) == (CORE_API_ENTRY_POINTS - 1) * sizeof(void (*)(void)),
              "the entry points fill the start of the table without gaps");
// Counters pass between core and front end by pointer, so the two structs have to agree in layout,
// not just in meaning.
static_assert(sizeof(struct kelo_perf_counter) == sizeof(struct perf_counter) &&
                 offsetof(struct kelo_perf_counter, registered) == offsetof(struct perf_counter, registered),
              "a core's counter is the front end's counter");

// Fills the table by position: slot n gets the address of core_entry_names[n]. A missing name is
// fatal, because a core has to export all of them.
static void core_bind_symbols(struct core_api_table *table, dylib_handle library)
{
   for (unsigned slot = 0; slot < CORE_API_ENTRY_POINTS; slot++)
   {
      void *symbol = dylib_symbol(library, core_entry_names[slot]);
      if (!symbol)
      {
         log_error("Failed to load symbol: \"%s\"\n", core_entry_names[slot]);
         runloop_fatal_error("init_kelora_sym()");
      }
      // The bytes are copied because C++ does not promise a cast from an object pointer to a
      // function pointer. Slot 13, kelo_run, lands at byte 104 with 8-byte pointers.
      memcpy((char *)table + slot * sizeof(void (*)(void)), &symbol, sizeof(symbol));
   }
}

static bool core_load_library(struct core_api_table *table)
{
   // With no library given, the lookup is in the running program itself. Finding a core's entry
   // point there means one is already linked in, and its symbols could clash with those of the
   // core about to be loaded.
   if (dylib_symbol(NULL, "kelo_init"))
   {
      log_error("Serious problem. Vantoro wants to load kelora cores dynamically, but it is already linked.\n");
      log_error("This could happen if other modules Vantoro depends on link against kelora directly.\n");
      log_error("Proceeding could cause a crash. Aborting ...\n");
      runloop_fatal_error("init_kelora_sym()");
   }
   if (frontend_path_is_empty(FRONTEND_PATH_CORE))
   {
      log_error("Vantoro is built for dynamic kelora cores, but kelora_path is not set. Cannot continue.\n");
      runloop_fatal_error("init_kelora_sym()");
   }

   // The path is resolved in a local buffer and written back, so later readers of the core path
   // get the resolved form rather than the one the user gave.
   char path[PATH_MAX_LENGTH];
   strlcpy(path, frontend_path_get(FRONTEND_PATH_CORE), sizeof(path));
   path_resolve_realpath(path, sizeof(path));
   frontend_path_set(FRONTEND_PATH_CORE, path);
   log_info("Loading dynamic kelora core from: \"%s\"\n", path);

   core_library = dylib_load(path);
   if (!core_library)
   {
      log_error("Failed to open kelora core: \"%s\"\n", path);
      log_error("Error(s): %s\n", dylib_error() ? dylib_error() : "(null)");
      runloop_msg_queue_push("Failed to open kelora core", 1, 180, true);
      return false;
   }
   core_bind_symbols(table, core_library);
   return true;
}

// Binds a core of the given type into the table. With both a path and a handle pointer, a plain
// core is loaded for the caller, who then owns the handle; core_library is not touched. If either
// is NULL, the configured core path is used and core_stop closes the library. When the caller's
// library fails to open, neither the handle nor the table is written.
bool init_kelora_sym(enum core_type type, struct core_api_table *table, const char *lib_path,
                     dylib_handle *lib_handle_out)
{
   switch (type)
   {
      case CORE_TYPE_PLAIN:
         if (lib_path && lib_handle_out)
         {
            dylib_handle library = dylib_load(lib_path);
            if (!library)
               return false;
            *lib_handle_out = library;
            core_bind_symbols(table, library);
            return true;
         }
         return core_load_library(table);
      case CORE_TYPE_DUMMY:
         dummy_core_bind(table);
         return true;
      case CORE_TYPE_IMAGEVIEWER:
         image_viewer_core_bind(table);
         return true;
   }
   log_error("Core type %u is not a core this front end can start.\n", (unsigned)type);
   return false;
}

// Stands in for a missing run entry point, so that run can be called without a null check.
static void core_noop_run(void)
{
}

// The poll callback the core receives. It reaches the driver in mode 1 only; in mode 2 the poll
// waits for the first state read, in core_input_state_poll_late.
void core_input_poll(void)
{
   if (current_core.input_poll_mode == 1)
      input_driver_poll();
}

int16_t core_input_state_poll_late(unsigned port, unsigned device, unsigned index, unsigned id)
{
   if (current_core.input_poll_mode == 2)
   {
      // In mode 2 a frame that reads thirty button states polls once, at the first read, and the
      // other reads see the same input. The flag has to be cleared between frames for the next
      // poll to happen.
      if (!current_core.polled_this_frame)
         input_driver_poll();
      current_core.polled_this_frame = true;
   }
   return input_state(port, device, index, id);
}

// The front end's own set of callbacks. Its poll entry is the driver's poll itself, not
// core_input_poll, which does nothing outside mode 1.
void core_default_callbacks(struct core_callbacks *callbacks)
{
   callbacks->frame_cb = video_driver_frame;
   callbacks->sample_cb = audio_driver_sample;
   callbacks->sample_batch_cb = audio_driver_sample_batch;
   callbacks->state_cb = core_input_state_poll_late;
   callbacks->poll_cb = input_driver_poll;
}

// Hands the front end's callbacks to the core and records the same set in current_callbacks, apart
// from the poll entry, where the core gets the mode-dependent core_input_poll.
static void core_set_default_callbacks(void)
{
   current_core.set_video_refresh(video_driver_frame);
   current_core.set_audio_sample(audio_driver_sample);
   current_core.set_audio_sample_batch(audio_driver_sample_batch);
   current_core.set_input_state(core_input_state_poll_late);
   current_core.set_input_poll(core_input_poll);
   core_default_callbacks(&current_callbacks);
}

// Puts netplay between the core and the drivers. The poll callback is not replaced; mode 1 makes
// the core's own poll call reach the driver. With no core bound there is nothing to redirect,
// which counts as success, and core_start calls this again if netplay is already running.
bool core_set_netplay_callbacks(void)
{
   if (!current_core.set_video_refresh)
      return true;
   current_core.input_poll_mode = 1;
   current_core.set_video_refresh(netplay_video_refresh);
   current_core.set_audio_sample(netplay_audio_sample);
   current_core.set_audio_sample_batch(netplay_audio_sample_batch);
   current_core.set_input_state(netplay_input_state);
   return true;
}

// Gives back the four callbacks that netplay replaced. They come from a fresh default set, so
// current_callbacks is neither read nor changed.
void core_unset_netplay_callbacks(void)
{
   if (!current_core.set_video_refresh)
      return;
   struct core_callbacks own = {};
   core_default_callbacks(&own);
   current_core.set_video_refresh(own.frame_cb);
   current_core.set_audio_sample(own.sample_cb);
   current_core.set_audio_sample_batch(own.sample_batch_cb);
   current_core.set_input_state(own.state_cb);
}

// Starts a core in a fixed order: bind, configure, set the environment callback, init, load
// content, check the version, install the frame callbacks. False can come back after init has run,
// with the core still bound and started; core_stop is what takes it down then.
bool core_start(enum core_type type, bool (*load_content)(void))
{
   struct settings *settings = config_get_ptr();

   if (!init_kelora_sym(type, &current_core, NULL, NULL))
      return false;
   if (!current_core.run)
      current_core.run = core_noop_run;
   current_core.entry_points_bound = true;
   runloop_set_system_info_getter(current_core.get_system_info);

   runloop_system_info_init();

   if (settings->bools.auto_overrides_enable)
      runloop_set_overrides_active(config_load_override());
   if (settings->bools.auto_shaders_enable)
      config_load_shader_preset();

   // The default format is set before the core gets its environment callback, so that a format the
   // core asks for through it comes later and wins.
   video_driver_set_pixel_format(KELO_PIXEL_FORMAT_0RGB1555);
   current_core.set_environment(kelo_environment_cb);

   if (settings->bools.auto_remaps_enable)
      config_load_remap();

   frontend_path_init_savefile();
   current_core.init();
   // Raised before content is loaded, so that core_stop still calls the core's deinit when the
   // load below fails.
   current_core.core_started = true;

   if (load_content && !load_content())
      return false;

   current_core.input_poll_mode = settings->uints.input_poll_type_behavior;
   unsigned version = current_core.api_version();
   log_info("%s: %u\n", "Version of kelora API", version);
   log_info("%s: %u\n", "Compiled against API", (unsigned)KELO_API_VERSION);
   // The versions must be equal; a newer core is refused just like an older one.
   if (version != KELO_API_VERSION)
   {
      log_warn("%s\n", "is compiled against a different version of kelora than this kelora implementation.");
      return false;
   }

   // The defaults go in first because netplay replaces four of them. In the opposite order they
   // would overwrite netplay's callbacks and cut a running session off from the core.
   core_set_default_callbacks();
   // A netplay already running keeps the core on its callbacks.
   if (netplay_driver_ctl(NETPLAY_CTL_HAS_RECORD, NULL))
      core_set_netplay_callbacks();

   // Asked for only after the content is loaded, since a core's geometry and timing can depend on
   // it.
   current_core.get_system_av_info(runloop_av_info_ptr());
   runloop_set_frame_limit(config_get_ptr());
   content_runtime_usec = 0;
   return true;
}

// A deep copy of what the last load (not a subsystem's) handed the core,
// for run-ahead's second instance.
static struct
{
   // Set even when the load had no content, so that core_load_info can tell a start without
   // content from having no record of a load.
   bool kept;
   bool has_content; // the first content path was not empty
   struct kelo_game_info game;
} core_load_copy;

// Also clears the record, so a second call frees only null pointers. The casts drop the const that
// the game info has for the core's sake.
static void core_load_copy_free(void)
{
   free((char *)core_load_copy.game.file_path);
   free((void *)core_load_copy.game.buffer);
   free((char *)core_load_copy.game.meta_text);
   memset(&core_load_copy, 0, sizeof(core_load_copy));
}

// Only the first item is copied. False means some part could not be allocated; the copy is then
// incomplete and the caller has to free it.
static bool core_load_copy_make(const struct kelo_game_info *info, size_t count)
{
   core_load_copy.kept = true;
   if (count == 0 || !info || !info[0].file_path || !info[0].file_path[0])
      return true;
   struct kelo_game_info *game = &core_load_copy.game;
   core_load_copy.has_content = true;
   game->file_path = strdup(info[0].file_path);
   game->meta_text = info[0].meta_text ? strdup(info[0].meta_text) : NULL;
   game->buffer_size = info[0].buffer_size;
   if (info[0].buffer)
   {
      // At least one byte is requested, because malloc(0) may return NULL and that would look like
      // running out of memory.
      void *buffer = malloc(info[0].buffer_size ? info[0].buffer_size : 1);
      if (buffer)
         memcpy(buffer, info[0].buffer, info[0].buffer_size);
      game->buffer = buffer;
   }
   // A part counts as failed only if the source had it: a load by path alone, with no buffer and
   // no meta text, is a complete copy.
   return game->file_path && (!info[0].meta_text || game->meta_text) && (!info[0].buffer || game->buffer);
}

// False means no load is on record. True with a NULL game means the core was loaded without
// content. The game belongs to this module and lasts until the next load or core_stop.
bool core_load_info(const struct kelo_game_info **game)
{
   *game = core_load_copy.has_content ? &core_load_copy.game : NULL;
   return core_load_copy.kept;
}

// The choice is recorded and passed to the hook even when no core is bound; a port past the end is
// ignored altogether.
void core_set_controller_port_device(unsigned port, unsigned device)
{
   if (port >= CORE_MAX_PORTS)
      return;
   port_device_last[port] = (int)device;
   if (core_port_device_hook)
      core_port_device_hook(port, device);
   if (current_core.set_controller_port_device)
      current_core.set_controller_port_device(port, device);
}

// Picks one of three ways to load: a subsystem by its id with all items, a single game from the
// first item, or a NULL game if the core said it can run without one. With an empty path and no
// such support, no entry point is called and the result is false.
bool core_load_game(const struct kelo_subsystem_info *special, const struct kelo_game_info *info, size_t count)
{
   // The old copy goes first, so a subsystem load leaves none behind and core_load_info answers
   // false after it.
   core_load_copy_free();
   // Without the memory for a whole copy there is none.
   if (!special && !core_load_copy_make(info, count))
      core_load_copy_free();
   for (unsigned port = 0; port < CORE_MAX_PORTS; port++)
      port_device_last[port] = -1;
   *core_environment_save_state_in_background_ptr() = false;

   bool loaded = false;
   if (special)
      loaded = current_core.load_game_special(special->id, info, count);
   else if (count > 0 && info && info[0].file_path && info[0].file_path[0])
      loaded = current_core.load_game(&info[0]);
   else if (core_supports_no_game)
      loaded = current_core.load_game(NULL);
   // core_stop calls unload_game only while this is set, so a failed load is never followed by an
   // unload.
   current_core.content_loaded = loaded;
   return loaded;
}

// The camera and location services end while the core still runs: their
// end notifications are the core's, and come before kelo_deinit.
static void core_end_services(void)
{
   if (!camera_driver_ctl(CAMERA_CTL_OWNS_DRIVER, NULL))
      camera_driver_ctl(CAMERA_CTL_DEINIT, NULL);
   if (!location_driver_ctl(LOCATION_CTL_OWNS_DRIVER, NULL))
      location_driver_ctl(LOCATION_CTL_DEINIT, NULL);
}

// Forgets every pointer the core handed over: its callbacks and the tables
// and texts that live in its library.
static void core_forget_handed_over(void)
{
   // The getter is a function inside the core's library, so it must be gone before the library is
   // closed.
   runloop_set_system_info_getter(NULL);
   *core_environment_shared_context_ptr() = false;
   core_options_deinit();
   // The key callbacks, the audio callback and the core's tables.
   runloop_system_info_free();
   runloop_frame_time_free();
   struct kelo_camera_ops no_camera = {};
   camera_driver_ctl(CAMERA_CTL_SET_CB, &no_camera);
   perf_forget_core_counters();
   memset(core_environment_hw_render_ptr(), 0, sizeof(struct kelo_hw_render_callback));
   *core_environment_context_negotiation_ptr() = NULL;
}

// One hook for each slot: a later call replaces the earlier hook, and NULL clears it. A slot past
// the end is ignored.
void core_set_stop_hook(enum core_stop_hook slot, void (*drop)(void))
{
   if (slot < CORE_STOP_HOOKS)
      core_stop_hooks[slot] = drop;
}

void core_set_port_device_hook(void (*set)(unsigned port, unsigned device))
{
   core_port_device_hook = set;
}

// Takes the core down. What needs the core alive comes first, then the core's own unload and
// deinit, then the pointers into its memory are dropped, the caller's teardown runs and the
// library closes. Moving dylib_close earlier would leave code or data in use after it is unmapped.
void core_stop(void (*teardown)(void))
{
   // Both keep states of this core and run-ahead a second copy of it.
   for (void (*drop)(void) : core_stop_hooks)
      if (drop)
         drop();
   // The achievement sets belong to the content of this core, and what it
   // declared to the core.
   cheevos_unload();
   cheevos_get_state()->core_supports = false;
   log_info("Unloading game..\n");
   video_driver_destroy_hw_context();
   // The last frame lies in the core's memory.
   video_driver_cached_frame_forget();
   // Clearing the flag keeps a second core_stop from unloading the same game again.
   if (current_core.content_loaded)
   {
      current_core.unload_game();
      current_core.content_loaded = false;
   }
   audio_driver_stop();
   core_end_services();
   log_info("Unloading core..\n");
   // deinit is owed only if init ran. The pointer test covers a table that was bound without one.
   if (current_core.core_started && current_core.deinit)
      current_core.deinit();
   // kelo_deinit was the core's last call. The drivers and their threads
   // end before its library goes, in case one still runs in it.
   core_forget_handed_over();
   if (teardown)
      teardown();
   log_info("Unloading core symbols..\n");
   if (core_library)
      dylib_close(core_library);
   core_library = NULL;
   // Zeroing the table clears the entry points, which makes the netplay functions and
   // core_set_controller_port_device treat the core as unbound.
   memset(&current_core, 0, sizeof(current_core));
   core_load_copy_free();
}

// The three texts of the information-only query; each call overwrites them.
static char query_core_name[1024];
static char query_core_version[1024];
static char query_extension_list[1024];
// Where the core's answer to the no-game question goes. It is set only while
// core_query_system_info is inside the core's set_environment.
static bool *query_no_content;

// The table's texts are all copies of its own, so any earlier one is freed.
static void subsystem_text_copy(const char **slot, const char *text)
{
   free((char *)*slot);
   *slot = text ? strdup(text) : NULL;
}

void core_subsystem_log(const struct kelo_subsystem_info *info, unsigned count, bool numbered)
{
   for (unsigned i = 0; i < count; i++)
   {
      if (numbered)
         log_info("Subsystem ID: %d\n", (int)i);
      log_info("Special game type: %s\n", info[i].label);
      log_info("  Ident: %s\n", info[i].ident);
      log_info("  ID: %u\n", info[i].id);
      log_info("  Content:\n");
      for (unsigned j = 0; j < info[i].slot_count; j++)
         log_info("    %s (%s)\n", info[i].slots[j].label, info[i].slots[j].required ? "required" : "optional");
   }
}

// Replaces the table with deep copies of the core's list, which ends at the first entry without an
// ident. Rows beyond the new count keep their old texts until a later list reuses them, so readers
// must stop at subsystem_count.
static void subsystem_table_store(const struct kelo_subsystem_info *info)
{
   unsigned count = 0;
   // The count stays zero while rows are rewritten and is set again only once they are complete.
   subsystem_count = 0;
   log_info("Environ SET_SUBSYSTEM_INFO.\n");
   while (info[count].ident)
      count++;
   // Logged before clamping, so the log also shows the subsystems that do not fit.
   core_subsystem_log(info, count, true);
   log_info("Subsystems: %d\n", (int)count);
   if (count > SUBSYSTEM_MAX)
   {
      log_warn("Subsystems exceed subsystem max, clamping to %d\n", SUBSYSTEM_MAX);
      count = SUBSYSTEM_MAX;
   }
   for (unsigned i = 0; i < count; i++)
   {
      struct kelo_subsystem_info *entry = &subsystem_table[i];
      subsystem_text_copy(&entry->label, info[i].label);
      subsystem_text_copy(&entry->ident, info[i].ident);
      entry->id = info[i].id;
      entry->slot_count = info[i].slot_count;
      entry->slots = subsystem_table_roms[i];
      if (entry->slot_count > SUBSYSTEM_MAX_ROMS)
      {
         log_warn("Subsystems exceed subsystem max roms, clamping to %d\n", SUBSYSTEM_MAX_ROMS);
         entry->slot_count = SUBSYSTEM_MAX_ROMS;
      }
      for (unsigned j = 0; j < entry->slot_count; j++)
      {
         struct kelo_subsystem_rom_info *rom = &subsystem_table_roms[i][j];
         subsystem_text_copy(&rom->label, info[i].slots[j].label);
         subsystem_text_copy(&rom->extension_list, info[i].slots[j].extension_list);
         rom->required = info[i].slots[j].required;
         rom->no_extract = info[i].slots[j].no_extract;
         rom->need_fullpath = info[i].slots[j].need_fullpath;
      }
   }
   subsystem_count = count;
}

// The environment a core sees while it is only being queried. It takes the two declarations a core
// can make before init and refuses everything else. A subsystem list sent here replaces the shared
// table.
static bool core_query_environment_cb(unsigned cmd, void *data)
{
   switch (cmd)
   {
      case KELO_ENVIRONMENT_SET_SUPPORT_NO_GAME:
         if (query_no_content && data)
            *query_no_content = *(const bool *)data;
         return true;
      case KELO_ENVIRONMENT_SET_SUBSYSTEM_INFO:
         if (data)
            subsystem_table_store((const struct kelo_subsystem_info *)data);
         return true;
   }
   return false;
}

// Reads a core's description without starting it: init is never called. The environment step runs
// only when the caller passes no_content, so without it the subsystem table is left alone. If the
// library or its kelo_get_system_info is missing, the result is false and info is not written.
bool core_query_system_info(const char *path, struct kelo_system_info *info, bool *no_content)
{
   dylib_handle library = dylib_load(path);
   if (!library)
   {
      log_error("%s: \"%s\"\n", "Failed to open kelora core", path);
      log_error("Error(s): %s\n", dylib_error() ? dylib_error() : "(null)");
      return false;
   }
   kelo_get_system_info_t get_system_info;
   void *symbol = dylib_symbol(library, "kelo_get_system_info");
   if (!symbol)
   {
      dylib_close(library);
      return false;
   }
   memcpy(&get_system_info, &symbol, sizeof(symbol));

   struct kelo_system_info found;
   memset(&found, 0, sizeof(found));
   get_system_info(&found);

   if (no_content)
   {
      *no_content = false;
      symbol = dylib_symbol(library, "kelo_set_environment");
      if (symbol)
      {
         kelo_set_environment_t set_environment;
         memcpy(&set_environment, &symbol, sizeof(symbol));
         query_no_content = no_content;
         set_environment(core_query_environment_cb);
         query_no_content = NULL;
         // A library loaded twice is one instance: give a running core its
         // normal callback back, with every command it sends meanwhile refused.
         core_environment_ignore = true;
         set_environment(kelo_environment_cb);
         core_environment_ignore = false;
      }
   }

   *info = found;
   query_core_name[0] = '\0';
   query_core_version[0] = '\0';
   query_extension_list[0] = '\0';
   if (found.core_name && found.core_name[0])
      strlcpy(query_core_name, found.core_name, sizeof(query_core_name));
   if (found.core_version && found.core_version[0])
      strlcpy(query_core_version, found.core_version, sizeof(query_core_version));
   if (found.extension_list)
      strlcpy(query_extension_list, found.extension_list, sizeof(query_extension_list));
   // The texts the core returned live in its library and would dangle after the close below, so
   // info is pointed at the copies. A text the core left out becomes an empty string, not NULL.
   info->core_name = query_core_name;
   info->core_version = query_core_version;
   info->extension_list = query_extension_list;

   dylib_close(library);
   return true;
}

// The log function for cores. A message needs verbose logging to be on and a level no lower than
// the configured one: with kelora_log_level at 2, levels 0 and 1 are dropped.
void core_log_printf(enum kelo_log_level level, const char *fmt, ...)
{
   static const char *const tags[] = {"[kelora DEBUG]", "[kelora INFO]", "[kelora WARN]", "[kelora ERROR]"};
   struct settings *settings = config_get_ptr();
   // The cast turns a negative level into a huge number, so one comparison keeps the index into
   // tags within range at both ends.
   if ((unsigned)level > KELO_LOG_ERROR || !*log_verbosity_flag())
      return;
   if (settings && (unsigned)level < settings->uints.kelora_log_level)
      return;
   va_list args;
   va_start(args, fmt);
   log_vprintf(tags[level], fmt, args);
   va_end(args);
}

// Counts the call and notes the time. core_perf_stop adds the difference to the total: a start at
// 1000 and a stop at 1400 add 400 microseconds.
void core_perf_start(struct kelo_perf_counter *counter)
{
   if (!counter || !runloop_get_perf_enabled())
      return;
   counter->call_count++;
   counter->start = (uint64_t)perf_wall_clock_usec();
}

void core_perf_stop(struct kelo_perf_counter *counter)
{
   if (!counter || !runloop_get_perf_enabled())
      return;
   counter->total += (uint64_t)perf_wall_clock_usec() - counter->start;
}

// Reports true whatever the driver did, so the result does not show whether audio really started
// or stopped.
bool core_audio_toggle_cb(bool enable)
{
   if (enable)
      audio_driver_start(false);
   else
      audio_driver_stop();
   return true;
}
