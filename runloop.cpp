/*
 * Teardown of the run-wide state, set-up of the task queue, and one switch through which numbered
 * requests reach the run state. runloop_ctl does little itself: it checks the data pointer where a
 * request is refused without one, turns paired set and clear codes into a bool, and calls the
 * typed function for the record. Answers come back as the bool result or through data, whose type
 * depends on the request, so code and pointer type must match. The content run time passes through
 * here too: RUNTIME_INIT zeroes content_runtime_usec and RUNTIME_LOG prints what it has reached.
 */
#include "runloop.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "config/configuration.h"
#include "core/core_option_manager.h"
#include "core/core_options.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/log/log.h"
#include "kelora-common/queues/task_queue.h"
#include "kelora-common/string/stdstring.h"
#include "network/netplay/netplay.h"
#include "run/paths.h"
#include "vantoro.h"

// Clears the path lists, the content flags, five stored paths, three directories, the global
// record and the setting overrides. FRONTEND_PATH_CORE is not in the list of paths cleared by
// name, so a new kind of path has to be added here by hand if it belongs to the content.
void runloop_global_free(void)
{
   struct runloop_global *global = runloop_global_ptr();
   frontend_path_free_lists();
   runloop_content_flags_clear();

   frontend_path_clear(FRONTEND_PATH_CONTENT);
   frontend_path_clear(FRONTEND_PATH_CONFIG);
   frontend_path_clear(FRONTEND_PATH_CONFIG_APPEND);
   frontend_path_clear(FRONTEND_PATH_CORE_OPTIONS);
   frontend_path_clear(FRONTEND_PATH_BASENAME);
   struct frontend_dirs *dirs = frontend_dirs_ptr();
   // A terminator in the first byte is enough to make each directory an empty string; the rest of
   // the buffer keeps its old bytes.
   dirs->system[0] = '\0';
   dirs->savefile[0] = '\0';
   dirs->savestate[0] = '\0';

   // The record owns this heap string, so it has to be freed before the memset below wipes the
   // pointer, or the block would leak.
   if (!str_is_empty(global->record.output_text))
      free(global->record.output_text);
   // Zeroing also removes the pointer just freed, so a second call does not free it twice.
   memset(global, 0, sizeof(*global));
   runloop_override_setting_free_all();
}

// Rebuilds the task queue with the present threading setting. The old queue is shut down first, so
// a changed setting takes effect when the request is sent again. Messages from tasks go to
// runloop_task_msg_push.
static void runloop_task_init(void)
{
   const struct settings *s = config_get_ptr();
   // Without settings the queue is set up unthreaded instead of reading through a null pointer.
   bool threaded = s && s->bools.threaded_data_runloop_enable;
   task_queue_deinit();
   task_queue_init(threaded, runloop_task_msg_push);
   // Set after the init so that the new queue gets it each time. In whole numbers 1000000 / 60 / 4
   // is 4166 microseconds.
   task_queue_set_time_budget(RUNLOOP_TASK_TIME_BUDGET_USEC);
}

// "Content ran for a total of, 1 hours, 2 minutes, 3 seconds."
static void runloop_runtime_log(void)
{
   char log[PATH_MAX_LENGTH];
   // The fraction of a second is dropped: 3,723,900,000 microseconds give 3723, which splits into
   // 3723 / 3600 = 1 hour, (3723 / 60) % 60 = 2 minutes and 3723 % 60 = 3 seconds.
   unsigned seconds = (unsigned)(content_runtime_usec / 1000 / 1000);
   unsigned hours = seconds / 3600;
   unsigned minutes = (seconds / 60) % 60;
   unsigned rest = seconds % 60;
   // n is the length of the text so far; each piece below is printed at log + n into the space
   // that remains.
   size_t n = strlcpy(log, "Content ran for a total of", sizeof(log));
   // Hours and minutes are left out when they are zero, but the seconds are printed in any case,
   // so even a run of no length ends in a number.
   if (hours)
      n += snprintf(log + n, sizeof(log) - n, ", %u hours", hours);
   if (minutes)
      n += snprintf(log + n, sizeof(log) - n, ", %u minutes", minutes);
   n += snprintf(log + n, sizeof(log) - n, ", %u seconds", rest);
   if (sizeof(log) - n >= 2)
      strlcat(log, ".\n", sizeof(log));
   log_info("%s", log);
}

// The bool has two meanings: for a flag getter it is the flag, for an action it tells whether the
// request was carried out. False is therefore not in itself an error.
bool runloop_ctl(enum runloop_ctl_request state, void *data)
{
   // Fetched on each call although the core option cases alone use it. It is NULL when there is no
   // option manager, which those cases have to allow for.
   struct core_option_manager *options = core_options_get();
   switch (state)
   {
      case RUNLOOP_CTL_INIT:
         runloop_init();
         return true;
      case RUNLOOP_CTL_DEINIT:
         // A second DEINIT is refused here; without the test the teardown would run on a state
         // that is already down.
         if (!runloop_get_inited())
            return false;
         runloop_main_deinit();
         return true;
      case RUNLOOP_CTL_GET_INITED:
         return runloop_get_inited();
      case RUNLOOP_CTL_GET_DUMMY_CORE:
         return runloop_get_current_core_type() == CORE_TYPE_DUMMY;
      case RUNLOOP_CTL_PREINIT:
         runloop_preinit();
         return true;
      case RUNLOOP_CTL_DESTROY:
         runloop_destroy();
         return true;
      case RUNLOOP_CTL_GET_PREFER_BPS:
         return runloop_get_prefer_patch(RUNLOOP_PATCH_BPS);
      case RUNLOOP_CTL_CLEAR_PREFER_BPS:
         runloop_clear_prefer_patch(RUNLOOP_PATCH_BPS);
         return true;
      case RUNLOOP_CTL_GET_PATCH_BLOCKED:
         return runloop_get_patch_blocked();
      // Paired codes share one body and the comparison yields the new value: SET_PATCH_BLOCKED
      // passes true, CLEAR_PATCH_BLOCKED false. The other pairs work alike, so a new pair needs
      // both labels and a comparison with the code that means true.
      case RUNLOOP_CTL_SET_PATCH_BLOCKED:
      case RUNLOOP_CTL_CLEAR_PATCH_BLOCKED:
         runloop_set_patch_blocked(state == RUNLOOP_CTL_SET_PATCH_BLOCKED);
         return true;
      case RUNLOOP_CTL_GET_PREFER_UPS:
         return runloop_get_prefer_patch(RUNLOOP_PATCH_UPS);
      case RUNLOOP_CTL_CLEAR_PREFER_UPS:
         runloop_clear_prefer_patch(RUNLOOP_PATCH_UPS);
         return true;
      case RUNLOOP_CTL_GET_PREFER_IPS:
         return runloop_get_prefer_patch(RUNLOOP_PATCH_IPS);
      case RUNLOOP_CTL_CLEAR_PREFER_IPS:
         runloop_clear_prefer_patch(RUNLOOP_PATCH_IPS);
         return true;
      case RUNLOOP_CTL_GET_SRAM_USED:
         return runloop_get_sram_used();
      case RUNLOOP_CTL_ENABLE_SRAM:
         runloop_enable_sram();
         return true;
      // FORCE_SRAM is the true half of this pair. ENABLE_SRAM above is a request of its own and
      // goes through a different function.
      case RUNLOOP_CTL_FORCE_SRAM:
      case RUNLOOP_CTL_CLEAR_SRAM:
         runloop_set_sram_used(state == RUNLOOP_CTL_FORCE_SRAM);
         return true;
      case RUNLOOP_CTL_GET_SRAM_NO_LOAD:
         return runloop_get_sram_no_load();
      case RUNLOOP_CTL_GET_SRAM_NO_SAVE:
         return runloop_get_sram_no_save();
      case RUNLOOP_CTL_SET_BLOCK_CONFIG_READ:
      case RUNLOOP_CTL_CLEAR_BLOCK_CONFIG_READ:
         runloop_set_block_config_read(state == RUNLOOP_CTL_SET_BLOCK_CONFIG_READ);
         return true;
      case RUNLOOP_CTL_GET_BLOCK_CONFIG_READ:
         return runloop_get_block_config_read();
      case RUNLOOP_CTL_GET_USERNAME_GIVEN:
         return runloop_get_username_given();
      case RUNLOOP_CTL_SET_USERNAME_GIVEN:
      case RUNLOOP_CTL_CLEAR_USERNAME_GIVEN:
         runloop_set_username_given(state == RUNLOOP_CTL_SET_USERNAME_GIVEN);
         return true;
      case RUNLOOP_CTL_SET_FRAME_LIMIT:
         runloop_set_frame_limit(config_get_ptr());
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
         // While netplay is enabled a frame-time callback is refused, and the record keeps the
         // value it had.
         if (!data || netplay_driver_ctl(NETPLAY_CTL_IS_ENABLED, NULL))
            return false;
         // The whole struct is copied, so the caller's timer need not outlive the request.
         runloop_frame_time = *(const struct kelo_frame_timer *)data;
         return true;
      case RUNLOOP_CTL_GET_IDLE:
         return runloop_get_idle();
      case RUNLOOP_CTL_SET_IDLE:
         if (!data)
            return false;
         runloop_set_idle(*(const bool *)data);
         return true;
      // data receives the address of the scale, not its value, so the caller can go on reading and
      // writing the live value through it. SET_WINDOW_SCALE writes to the same place.
      case RUNLOOP_CTL_GET_WINDOW_SCALE:
         if (!data)
            return false;
         *(unsigned **)data = runloop_window_scale_ptr();
         return true;
      case RUNLOOP_CTL_SET_WINDOW_SCALE:
         if (!data)
            return false;
         *runloop_window_scale_ptr() = *(const unsigned *)data;
         return true;
      case RUNLOOP_CTL_GET_OVERRIDES_ACTIVE:
         return runloop_get_overrides_active();
      case RUNLOOP_CTL_SET_OVERRIDES_ACTIVE:
      case RUNLOOP_CTL_CLEAR_OVERRIDES_ACTIVE:
         runloop_set_overrides_active(state == RUNLOOP_CTL_SET_OVERRIDES_ACTIVE);
         return true;
      case RUNLOOP_CTL_GET_CORE_REMAP_ACTIVE:
         return runloop_get_core_remap_active();
      case RUNLOOP_CTL_SET_CORE_REMAP_ACTIVE:
      case RUNLOOP_CTL_CLEAR_CORE_REMAP_ACTIVE:
         runloop_set_core_remap_active(state == RUNLOOP_CTL_SET_CORE_REMAP_ACTIVE);
         return true;
      case RUNLOOP_CTL_GET_DIR_REMAP_ACTIVE:
         return runloop_get_dir_remap_active();
      case RUNLOOP_CTL_SET_DIR_REMAP_ACTIVE:
      case RUNLOOP_CTL_CLEAR_DIR_REMAP_ACTIVE:
         runloop_set_dir_remap_active(state == RUNLOOP_CTL_SET_DIR_REMAP_ACTIVE);
         return true;
      case RUNLOOP_CTL_GET_GAME_REMAP_ACTIVE:
         return runloop_get_game_remap_active();
      case RUNLOOP_CTL_SET_GAME_REMAP_ACTIVE:
      case RUNLOOP_CTL_CLEAR_GAME_REMAP_ACTIVE:
         runloop_set_game_remap_active(state == RUNLOOP_CTL_SET_GAME_REMAP_ACTIVE);
         return true;
      case RUNLOOP_CTL_GET_FIRMWARE_MISSING:
         return runloop_get_firmware_missing();
      case RUNLOOP_CTL_SET_FIRMWARE_MISSING:
      case RUNLOOP_CTL_CLEAR_FIRMWARE_MISSING:
         runloop_set_firmware_missing(state == RUNLOOP_CTL_SET_FIRMWARE_MISSING);
         return true;
      case RUNLOOP_CTL_GET_GAME_OPTIONS_ACTIVE:
         return runloop_get_game_options_active();
      case RUNLOOP_CTL_GET_NONBLOCK_FORCED:
         return runloop_get_nonblock_forced();
      case RUNLOOP_CTL_SET_NONBLOCK_FORCED:
      case RUNLOOP_CTL_CLEAR_NONBLOCK_FORCED:
         runloop_set_nonblock_forced(state == RUNLOOP_CTL_SET_NONBLOCK_FORCED);
         return true;
      case RUNLOOP_CTL_SET_CORE_PATH:
         if (!data)
            return false;
         // The answer is that of storing the path, so this SET request can be false even when data
         // was given.
         return frontend_path_set(FRONTEND_PATH_CORE, (const char *)data);
      case RUNLOOP_CTL_GET_PAUSED:
         return runloop_get_paused();
      case RUNLOOP_CTL_SET_PAUSED:
         if (!data)
            return false;
         runloop_set_paused(*(const bool *)data);
         return true;
      case RUNLOOP_CTL_SET_CORE_SHUTDOWN:
         runloop_set_core_shutdown();
         return true;
      case RUNLOOP_CTL_SET_SHUTDOWN:
      case RUNLOOP_CTL_CLEAR_SHUTDOWN:
         runloop_set_shutdown(state == RUNLOOP_CTL_SET_SHUTDOWN);
         return true;
      case RUNLOOP_CTL_GET_SHUTDOWN:
         return runloop_get_shutdown();
      case RUNLOOP_CTL_STATE_FREE:
         runloop_state_free();
         return true;
      // Gives out the address of the flag, so a caller that tests it often need not send a request
      // each time.
      case RUNLOOP_CTL_GET_PERF_FLAG_PTR:
         if (!data)
            return false;
         *(bool **)data = runloop_perf_enabled_ptr();
         return true;
      case RUNLOOP_CTL_SET_PERF_ENABLED:
      case RUNLOOP_CTL_CLEAR_PERF_ENABLED:
         runloop_set_perf_enabled(state == RUNLOOP_CTL_SET_PERF_ENABLED);
         return true;
      case RUNLOOP_CTL_GET_PERF_ENABLED:
         return runloop_get_perf_enabled();
      // data points to the caller's own pointer, which receives the place where the callback is
      // stored; the caller can read or replace the callback there. This place is separate from the
      // one that GET_KEY_CB_PTR gives out and CLEAR_KEY_CB empties.
      case RUNLOOP_CTL_GET_FRONTEND_KEY_CB_PTR:
         if (!data)
            return false;
         *(kelo_keyboard_event_t **)data = runloop_frontend_key_event_ptr();
         return true;
      case RUNLOOP_CTL_CLEAR_KEY_CB:
         *runloop_key_event_ptr() = NULL;
         return true;
      case RUNLOOP_CTL_GET_KEY_CB_PTR:
         if (!data)
            return false;
         *(kelo_keyboard_event_t **)data = runloop_key_event_ptr();
         return true;
      case RUNLOOP_CTL_TASK_DEINIT:
         task_queue_deinit();
         return true;
      case RUNLOOP_CTL_HAS_CORE_OPTIONS:
         return options != NULL;
      // No manager counts as zero options and the request still answers true. HAS_CORE_OPTIONS
      // tells a missing manager from an empty one.
      case RUNLOOP_CTL_GET_CORE_OPTION_COUNT:
         if (!data)
            return false;
         *(size_t *)data = options ? options->size : 0;
         return true;
      case RUNLOOP_CTL_GET_CORE_OPTIONS_UPDATED:
         return options && options->updated;
      // Without a manager NULL is written and the answer is false, so the caller's pointer is set
      // on both paths.
      case RUNLOOP_CTL_GET_CORE_OPTIONS:
         if (!data)
            return false;
         *(struct core_option_manager **)data = options;
         return options != NULL;
      // The index is read through data as a size_t; a pointer to a narrower integer would be read
      // past its end.
      case RUNLOOP_CTL_CORE_OPTION_PREV:
         if (!data)
            return false;
         core_option_manager_prev(options, *(const size_t *)data);
         return true;
      case RUNLOOP_CTL_CORE_OPTION_NEXT:
         if (!data)
            return false;
         core_option_manager_next(options, *(const size_t *)data);
         return true;
      case RUNLOOP_CTL_GET_VARIABLE:
         return core_options_get_variable((struct kelo_variable *)data);
      case RUNLOOP_CTL_CORE_OPTIONS_INIT:
         if (!data)
            return false;
         return core_options_init((const struct kelo_variable *)data);
      case RUNLOOP_CTL_CORE_OPTIONS_DEINIT:
         return core_options_deinit();
      case RUNLOOP_CTL_SYSTEM_INFO_INIT:
         runloop_system_info_init();
         return true;
      case RUNLOOP_CTL_SYSTEM_INFO_FREE:
         runloop_system_info_free();
         return true;
      // These codes do nothing but answer true. They hold their places in the enum: without them
      // RUNTIME_INIT and RUNTIME_LOG would move down from 85 and 86.
      case RUNLOOP_CTL_NOP_83:
      case RUNLOOP_CTL_NOP_84:
         return true;
      case RUNLOOP_CTL_RUNTIME_INIT:
         content_runtime_usec = 0;
         return true;
      case RUNLOOP_CTL_RUNTIME_LOG:
         runloop_runtime_log();
         return true;
      // There is no default label: a code outside the enum leaves the switch as NONE does and
      // reaches the false below, and a compiler that checks enum switches can point out a code
      // without a case.
      case RUNLOOP_CTL_NONE:
         break;
   }
   return false;
}
