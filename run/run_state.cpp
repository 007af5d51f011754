/*
 * Holds the state of the current run in static storage: flags, core description, core type,
 * callbacks and frame timing. Other code reaches it through small setters and getters, or through
 * pointers into the storage, which stay valid for the whole run while their contents change. The
 * core description is filled by a getter that must be registered beforehand, and is wiped again by
 * its free method. Several reset methods each clear a different group of values, so a new flag has
 * to be placed in the right one. Nothing here takes a lock.
 */
#include "run/run_state.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "config/configuration.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/time/perf_counter.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"
#include "run/paths.h"

struct kelo_frame_timer runloop_frame_time;
int64_t runloop_frame_time_last;
int64_t frame_limit_minimum_time;
int64_t frame_limit_last_time;
uint64_t content_runtime_usec;
bool runloop_slowmotion;
bool runloop_autosave;
unsigned runloop_max_frames;

// Static storage starts zeroed, so each flag is false until set. No single method resets the whole
// group; a flag that none of the reset methods touches keeps its value until its own setter runs.
static struct
{
   bool inited;
   bool prefer_bps;
   bool prefer_ups;
   bool prefer_ips;
   bool patch_blocked;
   bool sram_used;
   bool sram_no_load;
   bool sram_no_save;
   bool block_config_read;
   bool username_given;
   bool idle;
   bool overrides_active;
   bool core_remap_active;
   bool dir_remap_active;
   bool game_remap_active;
   bool firmware_missing;
   bool game_options_active;
   bool nonblock_forced;
   bool paused;
   bool core_shutdown;
   bool shutdown;
   bool perf_enabled;
   bool error_on_init;
   bool runahead_fast_state;
   bool runahead_audio_disabled;
   bool runahead_options_reread;
} runloop_flags;

static unsigned runloop_window_scale;
static kelo_keyboard_event_t runloop_frontend_key_event;
static kelo_keyboard_event_t runloop_key_event;
static struct system_record runloop_system;
static struct kelo_system_av_info runloop_av_info;
static void (*runloop_get_system_info)(struct kelo_system_info *info);
static enum core_type runloop_current_core_type = CORE_TYPE_PLAIN;
static enum core_type runloop_explicit_core_type = CORE_TYPE_PLAIN;
// While true, the current core type is locked against further changes until
// runloop_take_explicit_core_type runs.
static bool runloop_has_explicit_core_type;

static struct command_line_state runloop_command_line;
static struct core_api_table core_api_current;
static struct core_callbacks core_callbacks_current;
static struct kelo_hw_render_callback core_hw_render;
static const void *core_context_negotiation;
static bool core_shared_context;
static bool core_save_state_in_background;
static struct kelo_audio_pump core_audio_callback;

struct system_record *runloop_system_info_ptr(void)
{
   return &runloop_system;
}

struct kelo_system_av_info *runloop_av_info_ptr(void)
{
   return &runloop_av_info;
}

// Must be called before runloop_system_info_init to have an effect. Passing NULL makes that method
// work with whatever the record already holds. runloop_system_info_free does not reset the getter.
void runloop_set_system_info_getter(void (*get)(struct kelo_system_info *info))
{
   runloop_get_system_info = get;
}

void runloop_system_info_init(void)
{
   struct system_record *system = &runloop_system;
   if (runloop_get_system_info)
      runloop_get_system_info(&system->info);
   // A core may leave its name or version unset. Filling them in here lets the title below be
   // joined without NULL checks, and a core "X" without a version is shown as "X v0" after the
   // program name.
   if (!system->info.core_name)
      system->info.core_name = msg_text_get(MSG_UNKNOWN);
   if (!system->info.core_version)
      system->info.core_version = "v0";

   strlcpy(system->title, msg_text_get(MSG_PROGRAM), sizeof(system->title));
   strlcat(system->title, " ", sizeof(system->title));
   strlcat(system->title, system->info.core_name, sizeof(system->title));
   strlcat(system->title, " ", sizeof(system->title));
   strlcat(system->title, system->info.core_version, sizeof(system->title));

   // The extensions are copied into the record's own buffer, cut if too long. A core that lists
   // none is treated as accepting "zip".
   strlcpy(system->valid_extensions, system->info.extension_list ? system->info.extension_list : "zip",
           sizeof(system->valid_extensions));
}

void runloop_system_info_free(void)
{
   struct system_record *system = &runloop_system;
   // The record owns these three allocations, so they are freed before the memset below wipes the
   // pointers. The wipe also makes a second call harmless, because free accepts NULL.
   free(system->subsystems.data);
   free(system->port_types.data);
   free(system->memory_map.descriptors);
   // The key callbacks and the audio callback can point into the core, so they are dropped
   // together with its description.
   runloop_key_event = NULL;
   runloop_frontend_key_event = NULL;
   memset(&core_audio_callback, 0, sizeof(core_audio_callback));
   memset(system, 0, sizeof(*system));
}

// Searches twice, so that an ident match anywhere in the array beats a label match. If entry 0 has
// the label "x" and entry 1 the ident "x", looking for "x" returns entry 1. The result points into
// info and is valid as long as that array is.
const struct kelo_subsystem_info *subsystem_find(const struct kelo_subsystem_info *info, unsigned count,
                                                 const char *name)
{
   if (!info || !name)
      return NULL;
   for (unsigned i = 0; i < count; i++)
      if (info[i].ident && strcmp(info[i].ident, name) == 0)
         return &info[i];
   for (unsigned i = 0; i < count; i++)
      if (info[i].label && strcmp(info[i].label, name) == 0)
         return &info[i];
   return NULL;
}

struct command_line_state *command_line_state_ptr(void)
{
   return &runloop_command_line;
}

struct core_api_table *core_api_table_ptr(void)
{
   return &core_api_current;
}

struct core_callbacks *core_callbacks_ptr(void)
{
   return &core_callbacks_current;
}

struct kelo_hw_render_callback *core_environment_hw_render_ptr(void)
{
   return &core_hw_render;
}

const void **core_environment_context_negotiation_ptr(void)
{
   return &core_context_negotiation;
}

bool *core_environment_shared_context_ptr(void)
{
   return &core_shared_context;
}

bool *core_environment_save_state_in_background_ptr(void)
{
   return &core_save_state_in_background;
}

struct kelo_audio_pump *core_environment_audio_callback_ptr(void)
{
   return &core_audio_callback;
}

// An explicit type is remembered and locks the choice: later calls, explicit or not, are ignored
// until it is taken. A non-explicit type simply replaces the current one.
void runloop_set_current_core_type(enum core_type type, bool explicit_type)
{
   if (runloop_has_explicit_core_type)
      return;
   if (explicit_type)
   {
      runloop_explicit_core_type = type;
      runloop_has_explicit_core_type = true;
   }
   runloop_current_core_type = type;
}

enum core_type runloop_get_current_core_type(void)
{
   return runloop_current_core_type;
}

// Hands out the explicit type once and releases the lock, so the next set call takes effect again.
// The current core type itself is unchanged. On false, the caller's variable is left as it was.
bool runloop_take_explicit_core_type(enum core_type *type)
{
   if (!runloop_has_explicit_core_type)
      return false;
   runloop_has_explicit_core_type = false;
   *type = runloop_explicit_core_type;
   return true;
}

void runloop_set_error_on_init(bool on)
{
   runloop_flags.error_on_init = on;
}

bool runloop_get_error_on_init(void)
{
   return runloop_flags.error_on_init;
}

void runloop_set_inited(void)
{
   runloop_flags.inited = true;
}

void runloop_clear_inited(void)
{
   runloop_flags.inited = false;
}

bool runloop_get_inited(void)
{
   return runloop_flags.inited;
}

void runloop_set_core_shutdown(void)
{
   runloop_flags.core_shutdown = true;
}

bool runloop_get_core_shutdown(void)
{
   return runloop_flags.core_shutdown;
}

void runloop_clear_core_shutdown(void)
{
   runloop_flags.core_shutdown = false;
}

void runloop_set_shutdown(bool on)
{
   runloop_flags.shutdown = on;
}

bool runloop_get_shutdown(void)
{
   return runloop_flags.shutdown;
}

// Both flags are replaced together, so a caller that wants to change one must pass the present
// value of the other.
void runloop_set_sram_mode(bool no_load, bool no_save)
{
   runloop_flags.sram_no_load = no_load;
   runloop_flags.sram_no_save = no_save;
}

bool runloop_get_sram_no_load(void)
{
   return runloop_flags.sram_no_load;
}

bool runloop_get_sram_no_save(void)
{
   return runloop_flags.sram_no_save;
}

void runloop_set_sram_used(bool on)
{
   runloop_flags.sram_used = on;
}

bool runloop_get_sram_used(void)
{
   return runloop_flags.sram_used;
}

// Overwrites whatever runloop_set_sram_used left. Both the core type and the content path must
// therefore be set before this call, and a core type other than the plain one turns save RAM use
// off.
void runloop_enable_sram(void)
{
   // No content file means nothing to save.
   runloop_flags.sram_used =
      runloop_current_core_type == CORE_TYPE_PLAIN && !frontend_path_is_empty(FRONTEND_PATH_CONTENT);
}

// Gives the three patch methods below one place that maps a kind to its flag. NULL for an unknown
// kind makes setting and clearing do nothing and reading return false.
static bool *runloop_prefer_flag(enum runloop_patch_kind kind)
{
   switch (kind)
   {
      case RUNLOOP_PATCH_UPS:
         return &runloop_flags.prefer_ups;
      case RUNLOOP_PATCH_BPS:
         return &runloop_flags.prefer_bps;
      case RUNLOOP_PATCH_IPS:
         return &runloop_flags.prefer_ips;
   }
   return NULL;
}

// The flags are independent: preferring one kind does not clear another, so more than one can be
// true at a time.
void runloop_set_prefer_patch(enum runloop_patch_kind kind)
{
   if (bool *flag = runloop_prefer_flag(kind))
      *flag = true;
}

void runloop_clear_prefer_patch(enum runloop_patch_kind kind)
{
   if (bool *flag = runloop_prefer_flag(kind))
      *flag = false;
}

bool runloop_get_prefer_patch(enum runloop_patch_kind kind)
{
   const bool *flag = runloop_prefer_flag(kind);
   return flag && *flag;
}

void runloop_set_patch_blocked(bool on)
{
   runloop_flags.patch_blocked = on;
}

bool runloop_get_patch_blocked(void)
{
   return runloop_flags.patch_blocked;
}

void runloop_set_block_config_read(bool on)
{
   runloop_flags.block_config_read = on;
}

bool runloop_get_block_config_read(void)
{
   return runloop_flags.block_config_read;
}

void runloop_set_username_given(bool on)
{
   runloop_flags.username_given = on;
}

bool runloop_get_username_given(void)
{
   return runloop_flags.username_given;
}

void runloop_set_idle(bool on)
{
   runloop_flags.idle = on;
}

bool runloop_get_idle(void)
{
   return runloop_flags.idle;
}

void runloop_set_paused(bool on)
{
   runloop_flags.paused = on;
}

bool runloop_get_paused(void)
{
   return runloop_flags.paused;
}

void runloop_set_overrides_active(bool on)
{
   runloop_flags.overrides_active = on;
}

bool runloop_get_overrides_active(void)
{
   return runloop_flags.overrides_active;
}

void runloop_set_core_remap_active(bool on)
{
   runloop_flags.core_remap_active = on;
}

bool runloop_get_core_remap_active(void)
{
   return runloop_flags.core_remap_active;
}

void runloop_set_dir_remap_active(bool on)
{
   runloop_flags.dir_remap_active = on;
}

bool runloop_get_dir_remap_active(void)
{
   return runloop_flags.dir_remap_active;
}

void runloop_set_game_remap_active(bool on)
{
   runloop_flags.game_remap_active = on;
}

bool runloop_get_game_remap_active(void)
{
   return runloop_flags.game_remap_active;
}

void runloop_set_firmware_missing(bool on)
{
   runloop_flags.firmware_missing = on;
}

bool runloop_get_firmware_missing(void)
{
   return runloop_flags.firmware_missing;
}

void runloop_set_game_options_active(bool on)
{
   runloop_flags.game_options_active = on;
}

bool runloop_get_game_options_active(void)
{
   return runloop_flags.game_options_active;
}

void runloop_set_nonblock_forced(bool on)
{
   runloop_flags.nonblock_forced = on;
}

bool runloop_get_nonblock_forced(void)
{
   return runloop_flags.nonblock_forced;
}

void runloop_set_perf_enabled(bool on)
{
   runloop_flags.perf_enabled = on;
}

bool runloop_get_perf_enabled(void)
{
   return runloop_flags.perf_enabled;
}

// Points at the same flag the setter and getter use, so a write through it shows up at once, and
// runloop_state_free also clears it for the holder of the pointer.
bool *runloop_perf_enabled_ptr(void)
{
   return &runloop_flags.perf_enabled;
}

void runahead_set_fast_state_requested(bool on)
{
   runloop_flags.runahead_fast_state = on;
}

bool runahead_fast_state_requested(void)
{
   return runloop_flags.runahead_fast_state;
}

void runahead_set_audio_hard_disabled(bool on)
{
   runloop_flags.runahead_audio_disabled = on;
}

bool runahead_audio_hard_disabled(void)
{
   return runloop_flags.runahead_audio_disabled;
}

void runahead_set_options_reread(bool on)
{
   runloop_flags.runahead_options_reread = on;
}

bool runahead_get_options_reread(void)
{
   return runloop_flags.runahead_options_reread;
}

unsigned *runloop_window_scale_ptr(void)
{
   return &runloop_window_scale;
}

kelo_keyboard_event_t *runloop_frontend_key_event_ptr(void)
{
   return &runloop_frontend_key_event;
}

kelo_keyboard_event_t *runloop_key_event_ptr(void)
{
   return &runloop_key_event;
}

// Resets what was decided for one piece of content: save RAM mode, patch choice, overrides and
// remaps. Flags about the run as a whole, such as inited, shutdown and username_given, are left
// alone, as are the firmware and game option flags.
void runloop_content_flags_clear(void)
{
   runloop_flags.block_config_read = false;
   runloop_flags.sram_no_load = false;
   runloop_flags.sram_no_save = false;
   runloop_flags.sram_used = false;
   runloop_flags.prefer_bps = false;
   runloop_flags.prefer_ips = false;
   runloop_flags.prefer_ups = false;
   runloop_flags.patch_blocked = false;
   runloop_flags.overrides_active = false;
   runloop_flags.core_remap_active = false;
   runloop_flags.dir_remap_active = false;
   runloop_flags.game_remap_active = false;
}

// The memset also removes the frame time callback held in the structure, so none can be called
// after its core is gone. The frame limit variables are not part of this reset.
void runloop_frame_time_free(void)
{
   memset(&runloop_frame_time, 0, sizeof(runloop_frame_time));
   runloop_frame_time_last = 0;
   runloop_max_frames = 0;
}

// Puts the run back to normal speed, unpaused and not idle. The overrides flag is cleared here as
// well as in runloop_content_flags_clear, so either call alone ends its effect. Shutdown and
// inited flags keep their values.
void runloop_state_free(void)
{
   runloop_flags.perf_enabled = false;
   runloop_flags.idle = false;
   runloop_flags.paused = false;
   runloop_slowmotion = false;
   runloop_flags.overrides_active = false;
   runloop_autosave = false;
   runloop_frame_time_free();
}

// Fast forward divides the frame. A core that reports no rate gets no
// limit rather than a division by zero.
void runloop_set_frame_limit(const struct settings *settings)
{
   // Missing settings give a ratio of 0, which is turned into 1 below and so means normal speed,
   // not unlimited speed.
   float ratio = settings ? settings->floats.fastforward_ratio : 0.0f;
   double fps = runloop_av_info.timing.frame_rate;
   if (ratio == 0.0f)
      ratio = 1.0f;
   // Taken before the early return, so the clock restarts even when no limit applies and a later
   // limit does not measure from an old time.
   frame_limit_last_time = (int64_t)perf_monotonic_usec();
   // A negative ratio is handled like a missing rate. The minimum time of 0 stands for no limit.
   if (fps <= 0.0 || ratio <= 0.0f)
   {
      frame_limit_minimum_time = 0;
      return;
   }
   // Microseconds per frame: 60 frames per second at ratio 2 gives 1000000 / 120, rounded to 8333,
   // while ratio 1 gives 16667. The frame rate is read now, so a later change of the core's timing
   // needs another call.
   frame_limit_minimum_time = (int64_t)roundf((float)(1000000.0 / (ratio * fps)));
}
