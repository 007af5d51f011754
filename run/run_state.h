#ifndef RUN_RUN_STATE_H
#define RUN_RUN_STATE_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "kelora.h"

// The run's records: what the current core declared (its system
// information, frame geometry and timing), the core type, the run flags,
// the frame clock and the frame limiter. The fronts, the core host and
// the content read them here; runloop_ctl's requests on them answer from
// here too. Main thread only.

struct settings;

// What the current core declared (core start to core stop). The arrays
// are owned copies of the core's entries, allocated with malloc and freed
// by runloop_system_info_free; their texts stay the core's.
struct core_memory_descriptor;
struct system_record
{
   struct kelo_system_info info;
   unsigned rotation;
   unsigned performance_level;
   bool no_content_ok;
   const char *button_labels[16][36];
   char valid_extensions[255]; // the core's, "zip" when it gave none
   char title[64];             // "Vantoro", the core's name and version
   bool vfs_granted;
   struct kelo_disk_ops disk_ops;
   struct kelo_location_ops location_ops;
   struct
   {
      struct kelo_subsystem_info *data;
      unsigned size;
   } subsystems;
   struct
   {
      struct kelo_controller_info *data;
      unsigned size;
   } port_types;
   struct
   {
      struct core_memory_descriptor *descriptors;
      unsigned num_descriptors;
   } memory_map;
};

struct system_record *runloop_system_info_ptr(void);

// The bound core's kelo_get_system_info, which runloop_system_info_init
// calls; the core host sets it when it binds a core (NULL: none bound).
void runloop_set_system_info_getter(void (*get)(struct kelo_system_info *info));
// Asks the bound core for its system information and makes the title and
// the extension list from it.
void runloop_system_info_init(void);
// Frees the copied arrays and forgets the key callbacks, the audio
// callback and everything the record held.
void runloop_system_info_free(void);

// The first entry whose ident, else whose label, equals name; NULL texts
// never match.
const struct kelo_subsystem_info *subsystem_find(const struct kelo_subsystem_info *info, unsigned count,
                                                 const char *name);

// The current core's frame geometry and timing (written by the core host
// at core start; read by the frame limiter, video, audio and recording).
struct kelo_system_av_info *runloop_av_info_ptr(void);

// The current core's 25 entry points in their fixed slot order, then the
// front end's state of that core; the core host binds and clears them.
struct core_api_table
{
   kelo_init_t init;
   kelo_deinit_t deinit;
   kelo_api_version_t api_version;
   kelo_get_system_info_t get_system_info;
   kelo_get_system_av_info_t get_system_av_info;
   kelo_set_environment_t set_environment;
   kelo_set_video_refresh_t set_video_refresh;
   kelo_set_audio_sample_t set_audio_sample;
   kelo_set_audio_sample_batch_t set_audio_sample_batch;
   kelo_set_input_poll_t set_input_poll;
   kelo_set_input_state_t set_input_state;
   kelo_set_controller_port_device_t set_controller_port_device;
   kelo_reset_t reset;
   kelo_run_t run;
   kelo_serialize_size_t serialize_size;
   kelo_serialize_t serialize;
   kelo_unserialize_t unserialize;
   kelo_cheat_reset_t cheat_reset;
   kelo_cheat_set_t cheat_set;
   kelo_load_game_t load_game;
   kelo_load_game_special_t load_game_special;
   kelo_unload_game_t unload_game;
   kelo_get_region_t get_region;
   kelo_get_memory_data_t get_memory_data;
   kelo_get_memory_size_t get_memory_size;

   unsigned input_poll_mode; // 0 early, 1 normal, 2 late ("input_poll_type_behavior" at core start)
   bool core_started;        // kelo_init was called
   bool entry_points_bound;
   bool content_loaded; // the last load call answered true
   bool polled_this_frame;
   bool descriptors_given; // the core sent SET_INPUT_DESCRIPTORS
   uint64_t state_quirks;  // SET_STATE_QUIRKS
};

enum
{
   CORE_API_ENTRY_POINTS = 25
};

// The five callbacks last handed to the core, so that run-ahead and
// netplay can swap and restore them.
struct core_callbacks
{
   kelo_video_refresh_t frame_cb;
   kelo_audio_sample_t sample_cb;
   kelo_audio_sample_batch_t sample_batch_cb;
   kelo_input_state_t state_cb;
   kelo_input_poll_t poll_cb;
};

struct core_api_table *core_api_table_ptr(void);
struct core_callbacks *core_callbacks_ptr(void);

// What the core's environment commands hand over to the rest of the
// front end. The core's hardware render request (SET_HW_RENDER), read by
// the video front; zeroed when the context is destroyed.
struct kelo_hw_render_callback *core_environment_hw_render_ptr(void);
// SET_HW_RENDER_CONTEXT_NEGOTIATION_INTERFACE's pointer, or NULL.
const void **core_environment_context_negotiation_ptr(void);
// SET_SHARED_HW_CONTEXT.
bool *core_environment_shared_context_ptr(void);
// SET_SAVE_STATE_IN_BACKGROUND, read by save states.
bool *core_environment_save_state_in_background_ptr(void);
// SET_AUDIO_CALLBACK's record, kept for the audio front (all NULL: none).
struct kelo_audio_pump *core_environment_audio_callback_ptr(void);

// Core types (what the next core-init event binds).
enum core_type
{
   CORE_TYPE_PLAIN = 0, // a core library
   CORE_TYPE_DUMMY = 1,
   CORE_TYPE_IMAGEVIEWER = 4
};

// Explicit: only while no explicit type is pending, it becomes the pending
// explicit type and the current type. Not explicit: only while no explicit
// type is pending, it becomes the current type.
void runloop_set_current_core_type(enum core_type type, bool explicit_type);
enum core_type runloop_get_current_core_type(void);
// The pending explicit type, which the next start-up consumes: true (and
// the type) once, then false until another is set.
bool runloop_take_explicit_core_type(enum core_type *type);

// The run flags, all false at process start.

// Start-up in progress: a fatal error returns to the armed start-up.
void runloop_set_error_on_init(bool on);
bool runloop_get_error_on_init(void);
// Raised when the start-up completed; lowered by the run's teardown and
// by the destroy request.
void runloop_set_inited(void);
void runloop_clear_inited(void);
bool runloop_get_inited(void);

// The core asked to shut down.
void runloop_set_core_shutdown(void);
bool runloop_get_core_shutdown(void);
void runloop_clear_core_shutdown(void);
// The program is quitting.
void runloop_set_shutdown(bool on);
bool runloop_get_shutdown(void);

// The command line's "--sram-mode" flags.
void runloop_set_sram_mode(bool no_load, bool no_save);
bool runloop_get_sram_no_load(void);
bool runloop_get_sram_no_save(void);
// Save RAM is read and written for this content.
void runloop_set_sram_used(bool on);
bool runloop_get_sram_used(void);
// Save RAM is used when a core library runs content.
void runloop_enable_sram(void);

// The command line's patch preference; a blocked patch is not applied.
enum runloop_patch_kind
{
   RUNLOOP_PATCH_UPS,
   RUNLOOP_PATCH_BPS,
   RUNLOOP_PATCH_IPS
};
void runloop_set_prefer_patch(enum runloop_patch_kind kind);
void runloop_clear_prefer_patch(enum runloop_patch_kind kind);
bool runloop_get_prefer_patch(enum runloop_patch_kind kind);
void runloop_set_patch_blocked(bool on);
bool runloop_get_patch_blocked(void);

// The configuration file is not read at start-up.
void runloop_set_block_config_read(bool on);
bool runloop_get_block_config_read(void);
// "--nick" was given.
void runloop_set_username_given(bool on);
bool runloop_get_username_given(void);
// The main loop only sleeps.
void runloop_set_idle(bool on);
bool runloop_get_idle(void);
void runloop_set_paused(bool on);
bool runloop_get_paused(void);
// Configuration overrides are loaded.
void runloop_set_overrides_active(bool on);
bool runloop_get_overrides_active(void);
// An input remap file of that scope is loaded.
void runloop_set_core_remap_active(bool on);
bool runloop_get_core_remap_active(void);
void runloop_set_dir_remap_active(bool on);
bool runloop_get_dir_remap_active(void);
void runloop_set_game_remap_active(bool on);
bool runloop_get_game_remap_active(void);
// A required firmware file of the core is missing.
void runloop_set_firmware_missing(bool on);
bool runloop_get_firmware_missing(void);
// The core options come from a per-game ".opt" file.
void runloop_set_game_options_active(bool on);
bool runloop_get_game_options_active(void);
// Blocking (vsync and audio sync) is forced off.
void runloop_set_nonblock_forced(bool on);
bool runloop_get_nonblock_forced(void);
// The performance counters and their log are active; the menu edits the
// flag through its address.
void runloop_set_perf_enabled(bool on);
bool runloop_get_perf_enabled(void);
bool *runloop_perf_enabled_ptr(void);

// Run-ahead's requests to the running core (its AV-enable answer): a
// state saved or loaded now lives only for a moment; the frame that runs
// now is not heard at all.
void runahead_set_fast_state_requested(bool on);
bool runahead_fast_state_requested(void);
void runahead_set_audio_hard_disabled(bool on);
bool runahead_audio_hard_disabled(void);
// The current core read a core option after the options changed: run-
// ahead's second instance is told so once.
void runahead_set_options_reread(bool on);
bool runahead_get_options_reread(void);

// The window-scale request (0: none), edited through its address.
unsigned *runloop_window_scale_ptr(void);
// The frontend key-event callback and the current key-event callback.
kelo_keyboard_event_t *runloop_frontend_key_event_ptr(void);
kelo_keyboard_event_t *runloop_key_event_ptr(void);

// Clears the content's flags: the patch, save RAM, configuration-read,
// override and remap flags.
void runloop_content_flags_clear(void);
// Clears the performance, idle, paused, slow-motion, overrides-active and
// autosave flags, then the frame time (runloop_frame_time_free).
void runloop_state_free(void);

enum
{
   COMMAND_LINE_TEXT_MAX = 4096
};

// What the command line asked for beyond the settings, the run-wide names
// and the run flags; read by start-up, the per-frame checks, video, the
// recording front.
struct command_line_state
{
   char launch_arguments[COMMAND_LINE_TEXT_MAX]; // every word, blank-separated, trimmed
   bool force_fullscreen;                        // "-f": fullscreen whatever "video_fullscreen" says
   bool max_frames_screenshot;                   // "--max-frames-ss"
   char max_frames_screenshot_path[COMMAND_LINE_TEXT_MAX];
   unsigned record_width; // "--size"; 0 when not given
   unsigned record_height;
};

struct command_line_state *command_line_state_ptr(void);

// Main-loop values shared with the frame pacing code (single instances).
extern struct kelo_frame_timer runloop_frame_time;
extern int64_t runloop_frame_time_last;  // 0: no frame-time callback yet
extern int64_t frame_limit_minimum_time; // microseconds of one limited frame
extern int64_t frame_limit_last_time;    // when the last limited frame was due
extern uint64_t content_runtime_usec;
extern bool runloop_slowmotion;
extern bool runloop_autosave;       // autosave threads are running
extern unsigned runloop_max_frames; // "--max-frames"; 0: no limit

// Clears the frame-time record and frame-time last, and the "--max-frames"
// limit.
void runloop_frame_time_free(void);
// One limited frame at the core's rate ("fastforward_ratio" of settings
// divides it; no settings count as ratio 1).
void runloop_set_frame_limit(const struct settings *settings);

#endif
