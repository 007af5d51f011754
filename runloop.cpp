#include "runloop.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "command.h"
#include "config/configuration.h"
#include "core/core_environment.h"
#include "core/core_option_manager.h"
#include "driver.h"
#include "gfx/video_front.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/config_file.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/log/log.h"
#include "kelora-common/queues/task_queue.h"
#include "kelora-common/string/stdstring.h"
#include "kelora-common/time/perf_counter.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"
#include "network/cheevos/cheevos.h"
#include "network/netplay/netplay.h"
#include "run/paths.h"
#include "runahead.h"
#include "tasks/task_screenshot.h"
#include "vantoro.h"

struct kelo_frame_timer runloop_frame_time;
int64_t runloop_frame_time_last;
int64_t frame_limit_minimum_time;
int64_t frame_limit_last_time;
uint64_t content_runtime_usec;
bool runloop_slowmotion;
bool runloop_autosave;
unsigned runloop_max_frames;

// The run flags, all false at process start.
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
} runloop_flags;

static unsigned runloop_window_scale;
static kelo_keyboard_event_t runloop_frontend_key_event;
static kelo_keyboard_event_t runloop_key_event;
static struct core_option_manager *runloop_core_options;
static struct system_record runloop_system;
static struct kelo_system_av_info runloop_av_info;
static void (*runloop_get_system_info)(struct kelo_system_info *info);
static enum core_type runloop_current_core_type = CORE_TYPE_PLAIN;
static enum core_type runloop_explicit_core_type = CORE_TYPE_PLAIN;
static bool runloop_has_explicit_core_type;

struct system_record *runloop_system_info_ptr(void)
{
   return &runloop_system;
}

struct kelo_system_av_info *runloop_av_info_ptr(void)
{
   return &runloop_av_info;
}

void runloop_set_system_info_getter(void (*get)(struct kelo_system_info *info))
{
   runloop_get_system_info = get;
}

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

bool runloop_get_core_shutdown(void)
{
   return runloop_flags.core_shutdown;
}

void runloop_clear_core_shutdown(void)
{
   runloop_flags.core_shutdown = false;
}

void runloop_set_inited(void)
{
   runloop_flags.inited = true;
}

void runloop_clear_inited(void)
{
   runloop_flags.inited = false;
}

void runloop_set_sram_mode(bool no_load, bool no_save)
{
   runloop_flags.sram_no_load = no_load;
   runloop_flags.sram_no_save = no_save;
}

void runloop_set_prefer_patch(enum runloop_patch_kind kind)
{
   switch (kind)
   {
      case RUNLOOP_PATCH_UPS:
         runloop_flags.prefer_ups = true;
         break;
      case RUNLOOP_PATCH_BPS:
         runloop_flags.prefer_bps = true;
         break;
      case RUNLOOP_PATCH_IPS:
         runloop_flags.prefer_ips = true;
         break;
   }
}

void runloop_global_free(void)
{
   struct runloop_global *global = runloop_global_ptr();
   frontend_path_free_lists();
   command_event(EVENT_CMD_RECORD_DEINIT, NULL);
   command_event(EVENT_CMD_LOG_FILE_DEINIT, NULL);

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

   frontend_path_clear(FRONTEND_PATH_CONTENT);
   frontend_path_clear(FRONTEND_PATH_CONFIG);
   frontend_path_clear(FRONTEND_PATH_CONFIG_APPEND);
   frontend_path_clear(FRONTEND_PATH_CORE_OPTIONS);
   frontend_path_clear(FRONTEND_PATH_BASENAME);
   frontend_dir_set("", 4);
   frontend_dir_set("", 0);
   frontend_dir_set("", 1);

   if (!str_is_empty(global->record.output_text))
      free(global->record.output_text);
   memset(global, 0, sizeof(*global));
   runloop_override_setting_free_all();
}

// One limited frame at the core's rate; fast forward divides it. A core
// that reports no rate gets no limit rather than a division by zero.
static void runloop_set_frame_limit(void)
{
   const struct settings *s = config_get_ptr();
   float ratio = s ? s->floats.fastforward_ratio : 0.0f;
   double fps = runloop_av_info.timing.frame_rate;
   if (ratio == 0.0f)
      ratio = 1.0f;
   frame_limit_last_time = (int64_t)perf_monotonic_usec();
   if (fps <= 0.0 || ratio <= 0.0f)
   {
      frame_limit_minimum_time = 0;
      return;
   }
   frame_limit_minimum_time = (int64_t)roundf((float)(1000000.0 / (ratio * fps)));
}

static void runloop_frame_time_free(void)
{
   memset(&runloop_frame_time, 0, sizeof(runloop_frame_time));
   runloop_frame_time_last = 0;
   runloop_max_frames = 0;
}

static void runloop_state_free(void)
{
   runloop_flags.perf_enabled = false;
   runloop_flags.idle = false;
   runloop_flags.paused = false;
   runloop_slowmotion = false;
   runloop_flags.overrides_active = false;
   runloop_autosave = false;
   runloop_frame_time_free();
}

static void runloop_task_init(void)
{
   const struct settings *s = config_get_ptr();
   bool threaded = s && s->bools.threaded_data_runloop_enable;
   task_queue_deinit();
   task_queue_init(threaded, runloop_task_msg_push);
   task_queue_set_time_budget(RUNLOOP_TASK_TIME_BUDGET_USEC);
}

static bool runloop_core_options_init(const struct kelo_variable *vars)
{
   const struct settings *s = config_get_ptr();
   char path[PATH_MAX_LENGTH];

   core_option_manager_free(runloop_core_options);
   runloop_core_options = NULL;

   if (s && s->bools.game_specific_options && core_options_game_path(path, sizeof(path), false))
   {
      // A per-game file that cannot be read counts as absent.
      struct config_file *probe = config_file_load(path, 0, NULL);
      if (probe)
      {
         config_file_free(probe);
         log_info("%s %s\n", msg_text_get(MSG_GAME_SPECIFIC_CORE_OPTIONS_FOUND_AT), path);
         runloop_flags.game_options_active = true;
         runloop_core_options = core_option_manager_new(path, vars);
         return true;
      }
   }

   path[0] = '\0';
   if (s && s->paths.core_options_path[0])
      strlcpy(path, s->paths.core_options_path, sizeof(path));
   else if (!frontend_path_is_empty(FRONTEND_PATH_CONFIG))
   {
      char dir[PATH_MAX_LENGTH];
      path_copy_basedir(dir, frontend_path_get(FRONTEND_PATH_CONFIG), sizeof(dir));
      path_join(path, dir, path_fixed_name(PATH_FIXED_CORE_OPTIONS), sizeof(path));
   }
   runloop_flags.game_options_active = false;
   if (path[0])
      runloop_core_options = core_option_manager_new(path, vars);
   return true;
}

static bool runloop_core_options_deinit(void)
{
   struct core_option_manager *manager = runloop_core_options;
   if (!manager)
      return false;
   if (frontend_path_is_empty(FRONTEND_PATH_CORE_OPTIONS))
   {
      log_info("Saved core options file to \"%s\"\n", manager->conf_path);
      if (!core_option_manager_flush(manager, manager->conf_path))
         log_error("Failed to write core options file \"%s\".\n", manager->conf_path);
   }
   else
   {
      const char *path = frontend_path_get(FRONTEND_PATH_CORE_OPTIONS);
      if (!core_option_manager_flush(manager, path))
         log_error("Failed to write core options file \"%s\".\n", path);
      frontend_path_clear(FRONTEND_PATH_CORE_OPTIONS);
   }
   runloop_flags.game_options_active = false;
   core_option_manager_free(manager);
   runloop_core_options = NULL;
   return true;
}

static bool runloop_get_variable(struct kelo_variable *var)
{
   if (!runloop_core_options || !var)
      return false;
   log_info("Environ GET_VARIABLE %s:\n", var->key ? var->key : "");
   if (runloop_core_options->updated)
      runahead_secondary_options_changed();
   runloop_core_options->updated = false;
   var->value = core_option_manager_find(runloop_core_options, var->key);
   log_info("\t%s\n", var->value ? var->value : msg_text_get(MSG_NOT_AVAILABLE));
   return true;
}

static void runloop_system_info_init(void)
{
   struct system_record *system = &runloop_system;
   if (runloop_get_system_info)
      runloop_get_system_info(&system->info);
   if (!system->info.core_name)
      system->info.core_name = msg_text_get(MSG_UNKNOWN);
   if (!system->info.core_version)
      system->info.core_version = "v0";

   strlcpy(system->title, msg_text_get(MSG_PROGRAM), sizeof(system->title));
   strlcat(system->title, " ", sizeof(system->title));
   strlcat(system->title, system->info.core_name, sizeof(system->title));
   strlcat(system->title, " ", sizeof(system->title));
   strlcat(system->title, system->info.core_version, sizeof(system->title));

   strlcpy(system->valid_extensions, system->info.extension_list ? system->info.extension_list : "zip",
           sizeof(system->valid_extensions));
}

static void runloop_system_info_free(void)
{
   struct system_record *system = &runloop_system;
   free(system->subsystems.data);
   free(system->port_types.data);
   free(system->memory_map.descriptors);
   runloop_key_event = NULL;
   runloop_frontend_key_event = NULL;
   memset(core_environment_audio_callback_ptr(), 0, sizeof(struct kelo_audio_pump));
   memset(system, 0, sizeof(*system));
}

// "Content ran for a total of, 1 hours, 2 minutes, 3 seconds."
static void runloop_runtime_log(void)
{
   char log[PATH_MAX_LENGTH];
   unsigned seconds = (unsigned)(content_runtime_usec / 1000 / 1000);
   unsigned hours = seconds / 3600;
   unsigned minutes = (seconds / 60) % 60;
   unsigned rest = seconds % 60;
   size_t n = strlcpy(log, "Content ran for a total of", sizeof(log));
   if (hours)
      n += snprintf(log + n, sizeof(log) - n, ", %u hours", hours);
   if (minutes)
      n += snprintf(log + n, sizeof(log) - n, ", %u minutes", minutes);
   n += snprintf(log + n, sizeof(log) - n, ", %u seconds", rest);
   if (sizeof(log) - n >= 2)
      strlcat(log, ".\n", sizeof(log));
   log_info("%s", log);
}

static void runloop_init(void)
{
   struct settings *s = config_get_ptr();
   if (runloop_flags.inited)
      driver_uninit();
   if (s)
      for (unsigned port = 0; port < SETTINGS_MAX_USERS; port++)
         s->uints.input_kelora_device[port] = 1;
   runloop_ctl(RUNLOOP_CTL_NOP_83, NULL);
   runloop_msg_queue_init();
}

// An award's screenshot: silent, and written on the task thread so the
// frame does not wait for the compression.
static bool runloop_award_screenshot(const char *name)
{
   return take_screenshot(name, true, video_driver_cached_frame_is_hw(), false, true);
}

static void runloop_preinit(void)
{
   cheevos_set_screenshot_handler(runloop_award_screenshot);
   runloop_system.info.core_name = NULL;
   runloop_system.info.core_version = NULL;
   runloop_system.info.extension_list = NULL;
   command_event(EVENT_CMD_HISTORY_DEINIT, NULL);
   config_settings_alloc();
   driver_ctl(NULL, DRIVER_CTL_RESET);
   runloop_state_free();
   runloop_global_free();
}

static void runloop_destroy(void)
{
   runloop_flags.username_given = false;
   runloop_flags.inited = false;
   runloop_flags.error_on_init = false;
   runloop_flags.block_config_read = false;
   runloop_msg_queue_deinit();
   driver_uninit();
   command_event(EVENT_CMD_LOG_FILE_DEINIT, NULL);
   runloop_state_free();
   runloop_global_free();
   task_queue_deinit();
   config_settings_free();
}

// The content of this start: no content file means nothing to save.
static bool runloop_is_contentless(void)
{
   return frontend_path_is_empty(FRONTEND_PATH_CONTENT);
}

bool runloop_ctl(enum runloop_ctl_request state, void *data)
{
   switch (state)
   {
      case RUNLOOP_CTL_INIT:
         runloop_init();
         return true;
      case RUNLOOP_CTL_DEINIT:
         if (!runloop_flags.inited)
            return false;
         runloop_main_deinit();
         return true;
      case RUNLOOP_CTL_GET_INITED:
         return runloop_flags.inited;
      case RUNLOOP_CTL_GET_DUMMY_CORE:
         return runloop_current_core_type == CORE_TYPE_DUMMY;
      case RUNLOOP_CTL_PREINIT:
         runloop_preinit();
         return true;
      case RUNLOOP_CTL_DESTROY:
         runloop_destroy();
         return true;
      case RUNLOOP_CTL_GET_PREFER_BPS:
         return runloop_flags.prefer_bps;
      case RUNLOOP_CTL_CLEAR_PREFER_BPS:
         runloop_flags.prefer_bps = false;
         return true;
      case RUNLOOP_CTL_GET_PATCH_BLOCKED:
         return runloop_flags.patch_blocked;
      case RUNLOOP_CTL_SET_PATCH_BLOCKED:
         runloop_flags.patch_blocked = true;
         return true;
      case RUNLOOP_CTL_CLEAR_PATCH_BLOCKED:
         runloop_flags.patch_blocked = false;
         return true;
      case RUNLOOP_CTL_GET_PREFER_UPS:
         return runloop_flags.prefer_ups;
      case RUNLOOP_CTL_CLEAR_PREFER_UPS:
         runloop_flags.prefer_ups = false;
         return true;
      case RUNLOOP_CTL_GET_PREFER_IPS:
         return runloop_flags.prefer_ips;
      case RUNLOOP_CTL_CLEAR_PREFER_IPS:
         runloop_flags.prefer_ips = false;
         return true;
      case RUNLOOP_CTL_GET_SRAM_USED:
         return runloop_flags.sram_used;
      case RUNLOOP_CTL_ENABLE_SRAM:
         runloop_flags.sram_used = runloop_current_core_type == CORE_TYPE_PLAIN && !runloop_is_contentless();
         return true;
      case RUNLOOP_CTL_FORCE_SRAM:
         runloop_flags.sram_used = true;
         return true;
      case RUNLOOP_CTL_CLEAR_SRAM:
         runloop_flags.sram_used = false;
         return true;
      case RUNLOOP_CTL_GET_SRAM_NO_LOAD:
         return runloop_flags.sram_no_load;
      case RUNLOOP_CTL_GET_SRAM_NO_SAVE:
         return runloop_flags.sram_no_save;
      case RUNLOOP_CTL_SET_BLOCK_CONFIG_READ:
         runloop_flags.block_config_read = true;
         return true;
      case RUNLOOP_CTL_CLEAR_BLOCK_CONFIG_READ:
         runloop_flags.block_config_read = false;
         return true;
      case RUNLOOP_CTL_GET_BLOCK_CONFIG_READ:
         return runloop_flags.block_config_read;
      case RUNLOOP_CTL_GET_USERNAME_GIVEN:
         return runloop_flags.username_given;
      case RUNLOOP_CTL_SET_USERNAME_GIVEN:
         runloop_flags.username_given = true;
         return true;
      case RUNLOOP_CTL_CLEAR_USERNAME_GIVEN:
         runloop_flags.username_given = false;
         return true;
      case RUNLOOP_CTL_SET_FRAME_LIMIT:
         runloop_set_frame_limit();
         return true;
      case RUNLOOP_CTL_TASK_INIT:
         runloop_task_init();
         return true;
      case RUNLOOP_CTL_FRAME_TIME_FREE:
         runloop_frame_time_free();
         return true;
      case RUNLOOP_CTL_FRAME_TIME_RESET:
         runloop_frame_time_last = 0;
         return true;
      case RUNLOOP_CTL_SET_FRAME_TIME:
         if (!data || netplay_driver_ctl(NETPLAY_CTL_IS_ENABLED, NULL))
            return false;
         runloop_frame_time = *(const struct kelo_frame_timer *)data;
         return true;
      case RUNLOOP_CTL_GET_IDLE:
         return runloop_flags.idle;
      case RUNLOOP_CTL_SET_IDLE:
         if (!data)
            return false;
         runloop_flags.idle = *(const bool *)data;
         return true;
      case RUNLOOP_CTL_GET_WINDOW_SCALE:
         if (!data)
            return false;
         *(unsigned **)data = &runloop_window_scale;
         return true;
      case RUNLOOP_CTL_SET_WINDOW_SCALE:
         if (!data)
            return false;
         runloop_window_scale = *(const unsigned *)data;
         return true;
      case RUNLOOP_CTL_GET_OVERRIDES_ACTIVE:
         return runloop_flags.overrides_active;
      case RUNLOOP_CTL_SET_OVERRIDES_ACTIVE:
         runloop_flags.overrides_active = true;
         return true;
      case RUNLOOP_CTL_CLEAR_OVERRIDES_ACTIVE:
         runloop_flags.overrides_active = false;
         return true;
      case RUNLOOP_CTL_GET_CORE_REMAP_ACTIVE:
         return runloop_flags.core_remap_active;
      case RUNLOOP_CTL_SET_CORE_REMAP_ACTIVE:
         runloop_flags.core_remap_active = true;
         return true;
      case RUNLOOP_CTL_CLEAR_CORE_REMAP_ACTIVE:
         runloop_flags.core_remap_active = false;
         return true;
      case RUNLOOP_CTL_GET_DIR_REMAP_ACTIVE:
         return runloop_flags.dir_remap_active;
      case RUNLOOP_CTL_SET_DIR_REMAP_ACTIVE:
         runloop_flags.dir_remap_active = true;
         return true;
      case RUNLOOP_CTL_CLEAR_DIR_REMAP_ACTIVE:
         runloop_flags.dir_remap_active = false;
         return true;
      case RUNLOOP_CTL_GET_GAME_REMAP_ACTIVE:
         return runloop_flags.game_remap_active;
      case RUNLOOP_CTL_SET_GAME_REMAP_ACTIVE:
         runloop_flags.game_remap_active = true;
         return true;
      case RUNLOOP_CTL_CLEAR_GAME_REMAP_ACTIVE:
         runloop_flags.game_remap_active = false;
         return true;
      case RUNLOOP_CTL_GET_FIRMWARE_MISSING:
         return runloop_flags.firmware_missing;
      case RUNLOOP_CTL_SET_FIRMWARE_MISSING:
         runloop_flags.firmware_missing = true;
         return true;
      case RUNLOOP_CTL_CLEAR_FIRMWARE_MISSING:
         runloop_flags.firmware_missing = false;
         return true;
      case RUNLOOP_CTL_GET_GAME_OPTIONS_ACTIVE:
         return runloop_flags.game_options_active;
      case RUNLOOP_CTL_GET_NONBLOCK_FORCED:
         return runloop_flags.nonblock_forced;
      case RUNLOOP_CTL_SET_NONBLOCK_FORCED:
         runloop_flags.nonblock_forced = true;
         return true;
      case RUNLOOP_CTL_CLEAR_NONBLOCK_FORCED:
         runloop_flags.nonblock_forced = false;
         return true;
      case RUNLOOP_CTL_SET_CORE_PATH:
         if (!data)
            return false;
         return frontend_path_set(FRONTEND_PATH_CORE, (const char *)data);
      case RUNLOOP_CTL_GET_PAUSED:
         return runloop_flags.paused;
      case RUNLOOP_CTL_SET_PAUSED:
         if (!data)
            return false;
         runloop_flags.paused = *(const bool *)data;
         return true;
      case RUNLOOP_CTL_SET_CORE_SHUTDOWN:
         runloop_flags.core_shutdown = true;
         return true;
      case RUNLOOP_CTL_SET_SHUTDOWN:
         runloop_flags.shutdown = true;
         return true;
      case RUNLOOP_CTL_CLEAR_SHUTDOWN:
         runloop_flags.shutdown = false;
         return true;
      case RUNLOOP_CTL_GET_SHUTDOWN:
         return runloop_flags.shutdown;
      case RUNLOOP_CTL_STATE_FREE:
         runloop_state_free();
         return true;
      case RUNLOOP_CTL_GET_PERF_FLAG_PTR:
         if (!data)
            return false;
         *(bool **)data = &runloop_flags.perf_enabled;
         return true;
      case RUNLOOP_CTL_SET_PERF_ENABLED:
         runloop_flags.perf_enabled = true;
         return true;
      case RUNLOOP_CTL_CLEAR_PERF_ENABLED:
         runloop_flags.perf_enabled = false;
         return true;
      case RUNLOOP_CTL_GET_PERF_ENABLED:
         return runloop_flags.perf_enabled;
      case RUNLOOP_CTL_GET_FRONTEND_KEY_CB_PTR:
         if (!data)
            return false;
         *(kelo_keyboard_event_t **)data = &runloop_frontend_key_event;
         return true;
      case RUNLOOP_CTL_CLEAR_KEY_CB:
         runloop_key_event = NULL;
         return true;
      case RUNLOOP_CTL_GET_KEY_CB_PTR:
         if (!data)
            return false;
         *(kelo_keyboard_event_t **)data = &runloop_key_event;
         return true;
      case RUNLOOP_CTL_TASK_DEINIT:
         task_queue_deinit();
         return true;
      case RUNLOOP_CTL_HAS_CORE_OPTIONS:
         return runloop_core_options != NULL;
      case RUNLOOP_CTL_GET_CORE_OPTION_COUNT:
         if (!data)
            return false;
         *(size_t *)data = runloop_core_options ? runloop_core_options->size : 0;
         return true;
      case RUNLOOP_CTL_GET_CORE_OPTIONS_UPDATED:
         return runloop_core_options && runloop_core_options->updated;
      case RUNLOOP_CTL_GET_CORE_OPTIONS:
         if (!data)
            return false;
         *(struct core_option_manager **)data = runloop_core_options;
         return runloop_core_options != NULL;
      case RUNLOOP_CTL_CORE_OPTION_PREV:
         if (!data)
            return false;
         core_option_manager_prev(runloop_core_options, *(const size_t *)data);
         return true;
      case RUNLOOP_CTL_CORE_OPTION_NEXT:
         if (!data)
            return false;
         core_option_manager_next(runloop_core_options, *(const size_t *)data);
         return true;
      case RUNLOOP_CTL_GET_VARIABLE:
         return runloop_get_variable((struct kelo_variable *)data);
      case RUNLOOP_CTL_CORE_OPTIONS_INIT:
         if (!data)
            return false;
         return runloop_core_options_init((const struct kelo_variable *)data);
      case RUNLOOP_CTL_CORE_OPTIONS_DEINIT:
         return runloop_core_options_deinit();
      case RUNLOOP_CTL_SYSTEM_INFO_INIT:
         runloop_system_info_init();
         return true;
      case RUNLOOP_CTL_SYSTEM_INFO_FREE:
         runloop_system_info_free();
         return true;
      case RUNLOOP_CTL_NOP_83:
      case RUNLOOP_CTL_NOP_84:
         return true;
      case RUNLOOP_CTL_RUNTIME_INIT:
         content_runtime_usec = 0;
         return true;
      case RUNLOOP_CTL_RUNTIME_LOG:
         runloop_runtime_log();
         return true;
      case RUNLOOP_CTL_NONE:
         break;
   }
   return false;
}
