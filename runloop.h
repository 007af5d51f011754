#ifndef VANTORO_RUNLOOP_H
#define VANTORO_RUNLOOP_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "kelora.h"

// The control switch of the run state: start-up and teardown steps, the
// paired run flags, the frame limiter, the frame-time callback, the core
// options of the running core, the current core's system information and
// the content run time. Main thread only, except the on-screen message
// push, which takes its own lock.

enum runloop_ctl_request
{
   RUNLOOP_CTL_NONE = 0, // not a request: answers false like any code outside 1..86
   RUNLOOP_CTL_INIT = 1,
   RUNLOOP_CTL_DEINIT,
   RUNLOOP_CTL_GET_INITED,
   RUNLOOP_CTL_GET_DUMMY_CORE,
   RUNLOOP_CTL_PREINIT,
   RUNLOOP_CTL_DESTROY,
   RUNLOOP_CTL_GET_PREFER_BPS,
   RUNLOOP_CTL_CLEAR_PREFER_BPS,
   RUNLOOP_CTL_GET_PATCH_BLOCKED,
   RUNLOOP_CTL_SET_PATCH_BLOCKED, // 10
   RUNLOOP_CTL_CLEAR_PATCH_BLOCKED,
   RUNLOOP_CTL_GET_PREFER_UPS,
   RUNLOOP_CTL_CLEAR_PREFER_UPS,
   RUNLOOP_CTL_GET_PREFER_IPS,
   RUNLOOP_CTL_CLEAR_PREFER_IPS,
   RUNLOOP_CTL_GET_SRAM_USED,
   RUNLOOP_CTL_ENABLE_SRAM,
   RUNLOOP_CTL_FORCE_SRAM,
   RUNLOOP_CTL_CLEAR_SRAM,
   RUNLOOP_CTL_GET_SRAM_NO_LOAD, // 20
   RUNLOOP_CTL_GET_SRAM_NO_SAVE,
   RUNLOOP_CTL_SET_BLOCK_CONFIG_READ,
   RUNLOOP_CTL_CLEAR_BLOCK_CONFIG_READ,
   RUNLOOP_CTL_GET_BLOCK_CONFIG_READ,
   RUNLOOP_CTL_GET_USERNAME_GIVEN,
   RUNLOOP_CTL_SET_USERNAME_GIVEN,
   RUNLOOP_CTL_CLEAR_USERNAME_GIVEN,
   RUNLOOP_CTL_SET_FRAME_LIMIT,
   RUNLOOP_CTL_TASK_INIT,
   RUNLOOP_CTL_FRAME_TIME_FREE, // 30
   RUNLOOP_CTL_FRAME_TIME_RESET,
   RUNLOOP_CTL_SET_FRAME_TIME, // data: const struct kelo_frame_timer *
   RUNLOOP_CTL_GET_IDLE,
   RUNLOOP_CTL_SET_IDLE,         // data: const bool *
   RUNLOOP_CTL_GET_WINDOW_SCALE, // data: unsigned **
   RUNLOOP_CTL_SET_WINDOW_SCALE, // data: const unsigned *
   RUNLOOP_CTL_GET_OVERRIDES_ACTIVE,
   RUNLOOP_CTL_SET_OVERRIDES_ACTIVE,
   RUNLOOP_CTL_CLEAR_OVERRIDES_ACTIVE,
   RUNLOOP_CTL_GET_CORE_REMAP_ACTIVE, // 40
   RUNLOOP_CTL_SET_CORE_REMAP_ACTIVE,
   RUNLOOP_CTL_CLEAR_CORE_REMAP_ACTIVE,
   RUNLOOP_CTL_GET_DIR_REMAP_ACTIVE,
   RUNLOOP_CTL_SET_DIR_REMAP_ACTIVE,
   RUNLOOP_CTL_CLEAR_DIR_REMAP_ACTIVE,
   RUNLOOP_CTL_GET_GAME_REMAP_ACTIVE,
   RUNLOOP_CTL_SET_GAME_REMAP_ACTIVE,
   RUNLOOP_CTL_CLEAR_GAME_REMAP_ACTIVE,
   RUNLOOP_CTL_GET_FIRMWARE_MISSING,
   RUNLOOP_CTL_SET_FIRMWARE_MISSING, // 50
   RUNLOOP_CTL_CLEAR_FIRMWARE_MISSING,
   RUNLOOP_CTL_GET_GAME_OPTIONS_ACTIVE,
   RUNLOOP_CTL_GET_NONBLOCK_FORCED,
   RUNLOOP_CTL_SET_NONBLOCK_FORCED,
   RUNLOOP_CTL_CLEAR_NONBLOCK_FORCED,
   RUNLOOP_CTL_SET_CORE_PATH, // data: const char *
   RUNLOOP_CTL_GET_PAUSED,
   RUNLOOP_CTL_SET_PAUSED, // data: const bool *
   RUNLOOP_CTL_SET_CORE_SHUTDOWN,
   RUNLOOP_CTL_SET_SHUTDOWN, // 60
   RUNLOOP_CTL_CLEAR_SHUTDOWN,
   RUNLOOP_CTL_GET_SHUTDOWN,
   RUNLOOP_CTL_STATE_FREE,
   RUNLOOP_CTL_GET_PERF_FLAG_PTR, // data: bool **
   RUNLOOP_CTL_SET_PERF_ENABLED,
   RUNLOOP_CTL_CLEAR_PERF_ENABLED,
   RUNLOOP_CTL_GET_PERF_ENABLED,
   RUNLOOP_CTL_GET_FRONTEND_KEY_CB_PTR, // data: kelo_keyboard_event_t **
   RUNLOOP_CTL_CLEAR_KEY_CB,
   RUNLOOP_CTL_GET_KEY_CB_PTR, // 70, data: kelo_keyboard_event_t **
   RUNLOOP_CTL_TASK_DEINIT,
   RUNLOOP_CTL_HAS_CORE_OPTIONS,
   RUNLOOP_CTL_GET_CORE_OPTION_COUNT, // data: size_t *
   RUNLOOP_CTL_GET_CORE_OPTIONS_UPDATED,
   RUNLOOP_CTL_GET_CORE_OPTIONS,    // data: struct core_option_manager **
   RUNLOOP_CTL_CORE_OPTION_PREV,    // data: const size_t * (option index)
   RUNLOOP_CTL_CORE_OPTION_NEXT,    // data: const size_t * (option index)
   RUNLOOP_CTL_GET_VARIABLE,        // data: struct kelo_variable *
   RUNLOOP_CTL_CORE_OPTIONS_INIT,   // data: const struct kelo_variable *
   RUNLOOP_CTL_CORE_OPTIONS_DEINIT, // 80
   RUNLOOP_CTL_SYSTEM_INFO_INIT,
   RUNLOOP_CTL_SYSTEM_INFO_FREE,
   RUNLOOP_CTL_NOP_83,
   RUNLOOP_CTL_NOP_84,
   RUNLOOP_CTL_RUNTIME_INIT,
   RUNLOOP_CTL_RUNTIME_LOG // 86
};

// Requests that need data answer false for NULL and change nothing; flag
// requests answer the flag, set and clear requests true.
bool runloop_ctl(enum runloop_ctl_request state, void *data);

// What the current core declared (core start to core stop). The arrays
// are owned copies of the core's entries, allocated with malloc and freed
// by RUNLOOP_CTL_SYSTEM_INFO_FREE; their texts stay the core's.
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

// The bound core's kelo_get_system_info, which RUNLOOP_CTL_SYSTEM_INFO_INIT
// calls; the core host sets it when it binds a core (NULL: none bound).
void runloop_set_system_info_getter(void (*get)(struct kelo_system_info *info));

// Clears the content state and every run-wide name.
void runloop_global_free(void);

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

// Start-up in progress: a fatal error returns to the armed start-up.
void runloop_set_error_on_init(bool on);
bool runloop_get_error_on_init(void);
// Raised when the start-up completed; lowered by the run's teardown
// (RUNLOOP_CTL_DEINIT) and by RUNLOOP_CTL_DESTROY.
void runloop_set_inited(void);
void runloop_clear_inited(void);

// The core asked to shut down (RUNLOOP_CTL_SET_CORE_SHUTDOWN).
bool runloop_get_core_shutdown(void);
void runloop_clear_core_shutdown(void);

// The command line's own run flags (no requests set them).
void runloop_set_sram_mode(bool no_load, bool no_save);
enum runloop_patch_kind
{
   RUNLOOP_PATCH_UPS,
   RUNLOOP_PATCH_BPS,
   RUNLOOP_PATCH_IPS
};
void runloop_set_prefer_patch(enum runloop_patch_kind kind);

// Main-loop values shared with the frame pacing code (single instances).
extern struct kelo_frame_timer runloop_frame_time;
extern int64_t runloop_frame_time_last;  // 0: no frame-time callback yet
extern int64_t frame_limit_minimum_time; // microseconds of one limited frame
extern int64_t frame_limit_last_time;    // when the last limited frame was due
extern uint64_t content_runtime_usec;
extern bool runloop_slowmotion;
extern bool runloop_autosave;       // autosave threads are running
extern unsigned runloop_max_frames; // "--max-frames"; 0: no limit

// The main-thread task queue's time in one main-loop pass: a quarter of a
// 60 Hz frame, so that the frame rate holds while tasks of many small steps
// still finish in a few frames.
#define RUNLOOP_TASK_TIME_BUDGET_USEC (1000000 / 60 / 4)

// The current core's frame geometry and timing (written by the core host
// at core start; read by the frame limiter, video, audio and recording).
struct kelo_system_av_info *runloop_av_info_ptr(void);

// On-screen messages: a higher priority shows first, durations count
// video frames. Pushes come from the main thread and the task worker;
// the queue lock serialises them with the video front's pull.
// Made (for 8 messages, with its lock) by RUNLOOP_CTL_INIT.
void runloop_msg_queue_init(void);
void runloop_msg_queue_push(const char *text, unsigned priority, unsigned duration, bool flush);
struct task_record;
void runloop_task_msg_push(struct task_record *task, const char *text, unsigned priority, unsigned duration,
                           bool flush);
// The text the video front shows this frame, NULL when none: a copy taken
// under the queue lock, valid until the next pull (pulls are the main
// thread's; pushes may come from any thread).
const char *runloop_msg_queue_pull(void);
// Drops every queued message.
void runloop_msg_queue_clear(void);
void runloop_msg_queue_deinit(void);

// Fatal start-up errors. runloop_fatal_guard runs startup (userdata) with
// the fatal return armed; a runloop_fatal_error inside it, while
// error_on_init is set, ends startup at once: the error is logged with
// message 141 and the guard returns false. The return unwinds the stack
// as a C++ exception, so destructors on the frames between do run.
bool runloop_fatal_guard(bool (*startup)(void *userdata), void *userdata);
// Keeps the text (at most 255 characters) and returns to the armed
// start-up; outside start-up it reports "Assertion failed at vantoro:2494."
// and ends the process abnormally.
[[noreturn]] void runloop_fatal_error(const char *text);
// The text of the last fatal error.
const char *runloop_fatal_error_text(void);

// Command-line override marks: while a mark is set, the configuration
// load does not replace what the command line gave, and the save leaves
// the marked keys out. The kinds are numbered as the key tables carry them.
enum override_kind
{
   OVERRIDE_NONE = 0,
   OVERRIDE_CORE_PATH = 1,
   OVERRIDE_VERBOSITY,
   OVERRIDE_CORE_DIRECTORY,
   OVERRIDE_SAVE_PATH,
   OVERRIDE_STATE_PATH,
   OVERRIDE_NETPLAY_MODE,
   OVERRIDE_NETPLAY_IP_ADDRESS,
   OVERRIDE_NETPLAY_IP_PORT,
   OVERRIDE_NETPLAY_STATELESS_MODE,
   OVERRIDE_NETPLAY_CHECK_FRAMES,
   OVERRIDE_UPS_PREF,
   OVERRIDE_BPS_PREF,
   OVERRIDE_IPS_PREF,
   OVERRIDE_PORT_DEVICE = 14 // one bit per port 0..15
};

// OVERRIDE_PORT_DEVICE needs the port (0..15); the other kinds ignore it.
void runloop_override_setting_set(enum override_kind kind, const unsigned *port);
void runloop_override_setting_unset(enum override_kind kind, const unsigned *port);
// OVERRIDE_PORT_DEVICE and kinds outside 1..13 answer false.
bool runloop_override_setting_is_set(enum override_kind kind);
// The device mark of one port.
bool runloop_override_port_is_set(unsigned port);
void runloop_override_setting_free_all(void);

#endif
