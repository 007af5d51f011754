#ifndef VANTORO_CORE_H
#define VANTORO_CORE_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "kelora-common/dynamic/dylib.h"
#include "kelora.h"
#include "run/run_state.h"

// The core host: binds the entry points of one core (a library or a
// built-in core), starts and stops it in the order the whole front end
// relies on, answers the fixed callbacks it hands to cores, and reads a
// core library's system information without starting it.

// A memory descriptor as the front end keeps it: the core's record, then
// block_mask, computed by memory_map_preprocess.
struct core_memory_descriptor
{
   struct kelo_memory_descriptor core;
   size_t block_mask;
};

// What the running core answered with SET_SUPPORT_NO_GAME.
extern bool core_supports_no_game;

// The subsystems reported through the information-only query: owned copies
// of label and ident, and of each slot's label and extension list.
enum
{
   SUBSYSTEM_MAX = 20,
   SUBSYSTEM_MAX_ROMS = 10
};
extern struct kelo_subsystem_info subsystem_table[SUBSYSTEM_MAX];
extern struct kelo_subsystem_rom_info subsystem_table_roms[SUBSYSTEM_MAX][SUBSYSTEM_MAX_ROMS];
extern unsigned subsystem_count;

// The device last given to each port, -1 for none (read by run-ahead).
enum
{
   CORE_MAX_PORTS = 16
};
extern int port_device_last[CORE_MAX_PORTS];

// Gives port (0 to 15) the device: remembered for run-ahead, given to its
// second instance when one runs, and to the current core.
void core_set_controller_port_device(unsigned port, unsigned device);

// Binds table. Type 0 with both lib_path and lib_handle_out loads that
// library and stores its handle (the run-ahead copy); type 0 otherwise
// loads the core path and keeps the handle as the current core library.
// Types 1 and 4 bind the built-in cores. Any other type binds nothing and
// answers false, so that nothing starts a core without entry points.
// A missing core path or entry point is a fatal start-up error.
bool init_kelora_sym(enum core_type type, struct core_api_table *table, const char *lib_path,
                     dylib_handle *lib_handle_out);

// The core start sequence, in its fixed order. load_content is the step
// that loads content, save RAM and the automatic state (NULL: nothing);
// its false fails the start.
bool core_start(enum core_type type, bool (*load_content)(void));

// The core stop sequence, in its fixed order: the core's last calls ending
// with kelo_deinit; everything the core handed over is forgotten; then
// teardown (the drivers and their threads; NULL: nothing) and, last of
// all, the library is unloaded.
void core_stop(void (*teardown)(void));

// Run-ahead and rewind keep states of the running core: the core stop
// drops them first, in this order, through what each registers when it
// starts keeping them (NULL: nothing to drop).
enum core_stop_hook
{
   CORE_STOP_RUNAHEAD,
   CORE_STOP_REWIND,
   CORE_STOP_HOOKS
};
void core_set_stop_hook(enum core_stop_hook slot, void (*drop)(void));
// Run-ahead's second instance gets each port's device too, through what
// run-ahead registers when it starts (NULL: none).
void core_set_port_device_hook(void (*set)(unsigned port, unsigned device));

// Hands the content to the running core: kelo_load_game_special with the
// subsystem's id when special is given, else kelo_load_game with the first
// entry when its path is not empty, else kelo_load_game with NULL when the
// core runs without content; otherwise no call and false. The answer is
// kept as the table's content_loaded.
bool core_load_game(const struct kelo_subsystem_info *special, const struct kelo_game_info *info, size_t count);

// The copy of the last load's information that the core host keeps (none
// after a subsystem load, or once the core stops): false without one;
// *game is the first content, or NULL when the load had no content file.
bool core_load_info(const struct kelo_game_info **game);

// Loads the library only to read its system information (and, when
// no_content is given, whether it runs without content), then unloads it.
// The texts of info point into buffers of the core host that the next
// call overwrites. Never fatal; never touches the running core.
bool core_query_system_info(const char *path, struct kelo_system_info *info, bool *no_content);

// Logs each subsystem and its content slots ("Subsystem ID" lines only
// when numbered).
void core_subsystem_log(const struct kelo_subsystem_info *info, unsigned count, bool numbered);

// Completes select, len and disconnect of each descriptor and computes its
// block_mask; false at the first descriptor whose length is not a power of
// two (with select 0) or whose start lies outside its select mask (the
// descriptors from there on stay as the core gave them).
bool memory_map_preprocess(struct core_memory_descriptor *descriptors, unsigned count);

// The input callbacks handed to cores: poll polls only with poll mode 1
// (normal); the state query polls first with mode 2 (late) when nothing
// polled in this frame yet.
void core_input_poll(void);
// The front end's own callbacks for a core.
void core_default_callbacks(struct core_callbacks *callbacks);
// Hands the core netplay's callbacks (input polled once per frame) ...
bool core_set_netplay_callbacks(void);
// ... and gives it back the front end's video, audio and input-state ones.
void core_unset_netplay_callbacks(void);
int16_t core_input_state_poll_late(unsigned port, unsigned device, unsigned index, unsigned id);

// The callbacks handed to cores through the environment.
void core_log_printf(enum kelo_log_level level, const char *fmt, ...) __attribute__((format(gnu_printf, 2, 3)));
void core_perf_start(struct kelo_perf_counter *counter);
void core_perf_stop(struct kelo_perf_counter *counter);
bool core_audio_toggle_cb(bool enable);

#endif
