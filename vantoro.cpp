#include "vantoro.h"

#include <stdio.h>
#include <windows.h>
#include <objbase.h>

#include "audio/audio_front.h"
#include "cheat_manager.h"
#include "command.h"
#include "command_line.h"
#include "config/configuration.h"
#include "content/content.h"
#include "content/save_ram.h"
#include "content_load.h"
#include "core/core_environment.h"
#include "driver.h"
#include "frontend/frontend_defaults.h"
#include "frontend/frontend_driver.h"
#include "gfx/recording.h"
#include "gfx/video_front.h"
#include "input/input_autoconfigure.h"
#include "input/input_binds.h"
#include "input/input_remapping.h"
#include "kelora-common/log/log.h"
#include "kelora-common/queues/task_queue.h"
#include "kelora-common/string/stdstring.h"
#include "menu/menu_driver.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"
#include "network/cheevos/cheevos.h"
#include "network/cheevos/cheevos_load.h"
#include "network/net_command.h"
#include "path_asset_dirs.h"
#include "run/driver_list.h"
#include "run/paths.h"
#include "runloop.h"
#include "runloop_check_state.h"
#include "runloop_iterate.h"
#include "tasks/task_audio_mixer.h"
#include "tasks/task_cheevos.h"
#include "tasks/task_screenshot.h"
#include "window_menu.h"

bool content_launched_from_cli = true;

struct runloop_main_init_args
{
   int argc;
   char **argv;
};

static void runloop_print_build_banner(void)
{
   log_info_always("=== Build =======================================\n");
   // Untagged, on the log's stream.
   fprintf(log_stream(), "%s: %s\n", msg_text_get(MSG_CAPABILITIES), "");
   fprintf(log_stream(), "Built: %s\n", __DATE__);
   log_info_always("Version: %s\n", VANTORO_VERSION);
   log_info_always("=================================================\n");
}

static bool runloop_core_init(enum core_type type)
{
   return command_event(EVENT_CMD_CORE_INIT, &type);
}

// Runs with the fatal return armed: a fatal error anywhere below ends
// start-up here.
static bool runloop_main_init_steps(void *userdata)
{
   const struct runloop_main_init_args *args = (const struct runloop_main_init_args *)userdata;
   runloop_set_error_on_init(true);

   vantoro_parse_input(args->argc, args->argv);

   if (*log_verbosity_flag())
      runloop_print_build_banner();

   runloop_ctl(RUNLOOP_CTL_TASK_INIT, NULL);

   struct settings *s = config_get_ptr();
   const char *content = frontend_path_get(FRONTEND_PATH_CONTENT);
   if (s && (s->bools.builtin_imageviewer_enable || s->bools.builtin_mediaplayer_enable) && !str_is_empty(content) &&
       path_is_media_type(content) == PATH_MEDIA_IMAGE && s->bools.builtin_imageviewer_enable)
   {
      runloop_override_setting_set(OVERRIDE_CORE_PATH, NULL);
      runloop_set_current_core_type(CORE_TYPE_IMAGEVIEWER, false);
   }

   driver_ctl(NULL, DRIVER_CTL_FIND_ALL);

   enum core_type type = runloop_get_current_core_type();
   enum core_type explicit_type;
   if (runloop_take_explicit_core_type(&explicit_type))
      type = explicit_type;
   if (!runloop_core_init(type))
   {
      // Without a menu yet, only a load through the window falls back.
      bool fallback = !content_launched_from_cli;
      if (fallback)
      {
         runloop_set_current_core_type(CORE_TYPE_DUMMY, false);
         fallback = runloop_core_init(CORE_TYPE_DUMMY);
      }
      if (!fallback)
      {
         // The inited flag stays down: the teardown before this start-up
         // cleared it.
         command_event(EVENT_CMD_CORE_DEINIT, NULL);
         return false;
      }
   }

   command_event(EVENT_CMD_CHEATS_INIT, NULL);
   drivers_init(DRIVERS_CMD_ALL);
   command_event(EVENT_CMD_COMMAND_INIT, NULL);
   command_event(EVENT_CMD_AUX_INIT, NULL);
   command_event(EVENT_CMD_MAPPER_INIT, NULL);
   command_event(EVENT_CMD_REWIND_INIT, NULL);
   command_event(EVENT_CMD_CONTROLLERS_INIT, NULL);
   if (!str_is_empty(runloop_global_ptr()->record.path))
      command_event(EVENT_CMD_RECORD_INIT, NULL);

   bool sram_used = runloop_get_sram_used();
   if (sram_used && !runloop_get_sram_no_save())
      runloop_set_sram_used(true);
   else
      runloop_set_sram_used(false);
   if (!runloop_get_sram_used())
      log_info("%s\n", msg_text_get(MSG_SRAM_WILL_NOT_BE_SAVED));
   else
      command_event(EVENT_CMD_AUTOSAVE_INIT, NULL);

   command_event(EVENT_CMD_NOP_2, NULL);

   runloop_set_error_on_init(false);
   runloop_set_inited();
   if (s && s->bools.audio_enable_menu)
      audio_driver_load_menu_sounds();
   return true;
}

bool runloop_main_init(int argc, char *argv[])
{
   video_driver_set_active(true);
   audio_driver_active = true;
   struct runloop_main_init_args args = {argc, argv};
   bool started = runloop_fatal_guard(runloop_main_init_steps, &args);
   // After a fatal return the start-up is over too: a later fatal error
   // must not be taken for one of the start-up.
   runloop_set_error_on_init(false);
   return started;
}

// The start-up's steps undone, the core last of what uses it: the services
// that reach the core end first, the save RAM is written while the core
// still holds it, and the core's stop ends the drivers before its library
// goes.
void runloop_main_deinit(void)
{
   // The content made its last sound: the driver plays out what it holds
   // while the rest ends and saves.
   command_event(EVENT_CMD_AUDIO_STOP, NULL);
   command_event(EVENT_CMD_NETPLAY_DEINIT, NULL);
   command_event(EVENT_CMD_COMMAND_DEINIT, NULL);
   command_event(EVENT_CMD_AUX_DEINIT, NULL);
   command_event(EVENT_CMD_MAPPER_DEINIT, NULL);
   command_event(EVENT_CMD_AUTOSAVE_DEINIT, NULL);
   command_event(EVENT_CMD_RECORD_DEINIT, NULL);
   sram_save_all();
   command_event(EVENT_CMD_REWIND_DEINIT, NULL);
   command_event(EVENT_CMD_CHEATS_DEINIT, NULL);
   command_event(EVENT_CMD_MOVIE_DEINIT, NULL);
   command_event(EVENT_CMD_CORE_DEINIT, NULL);
   frontend_path_free_lists();
   runloop_clear_inited();
}

void runloop_settings_defaults(void)
{
   config_set_defaults(frontend_defaults_ptr());
   input_config_reset();
   input_remapping_set_defaults(true);
   input_autoconfigure_reset();
   // Every valid bind names its own slot; the bind readers rely on it.
   for (unsigned user = 0; user < INPUT_MAX_USERS; user++)
      for (unsigned id = 0; id < INPUT_BIND_COUNT; id++)
      {
         const struct input_bind *bind = &input_config_binds[user][id];
         if (bind->valid && bind->id != id)
            log_assert_failed("configuration", __LINE__);
      }
   audio_driver_set_volumes(config_get_ptr());
}

void runloop_init(void)
{
   struct settings *s = config_get_ptr();
   if (runloop_get_inited())
      driver_uninit();
   if (s)
      for (unsigned port = 0; port < SETTINGS_MAX_USERS; port++)
         s->uints.input_kelora_device[port] = 1;
   runloop_ctl(RUNLOOP_CTL_NOP_83, NULL);
   runloop_msg_queue_init();
}

// The recording and the log file end before the run-wide names go.
static void runloop_global_teardown(void)
{
   command_event(EVENT_CMD_RECORD_DEINIT, NULL);
   command_event(EVENT_CMD_LOG_FILE_DEINIT, NULL);
   runloop_global_free();
}

// An award's screenshot: silent, and written on the task thread so the
// frame does not wait for the compression.
static bool runloop_award_screenshot(const char *name)
{
   return take_screenshot(name, true, video_driver_cached_frame_is_hw(), false, true);
}

static void runloop_menu_sounds_dir(char *out, size_t size)
{
   path_application_special_dir(out, size, APPLICATION_SPECIAL_DIR_ASSETS_SOUNDS);
}

// A device reset drops only the menu's graphics: its lists and selection
// stay, as the data-keeping flag tells the menu's teardown.
static void runloop_menu_context_drop(void)
{
   bool owned = menu_driver_control(MENU_REQ_OWNS_DATA, NULL);
   if (!owned)
      menu_driver_control(MENU_REQ_SET_OWN_DATA, NULL);
   menu_driver_control(MENU_REQ_DEINIT, NULL);
   if (!owned)
      menu_driver_control(MENU_REQ_UNSET_OWN_DATA, NULL);
}

static void runloop_menu_context_restart(bool video_is_threaded)
{
   menu_driver_context_reset(video_is_threaded);
}

// What the lower floors hand up to the program: the window's menu and
// dropped files, a core's new timing, the cheats saved with the save RAM,
// the menu's frame, its drivers' flags and its graphics around a device
// reset for video, the achievements' award screenshots, the command
// interface's shader step, the menu driver's sounds folder and the sound
// the recording takes.
static void runloop_install_handlers(void)
{
   audio_mixer_set_menu_sounds_dir(runloop_menu_sounds_dir);
   audio_driver_set_record_hook(recording_push_audio);
   cheevos_set_screenshot_handler(runloop_award_screenshot);
   command_set_shader_handler(runloop_apply_shader);
   window_menu_install();
   core_environment_set_av_info_handler(driver_set_system_av_info);
   sram_set_cheats_saver(cheat_manager_save_current);
   driver_list_set_menu_flags(menu_driver_named_flags);
   video_driver_set_menu_frame(menu_draw_frame);
   video_driver_set_menu_alive(menu_driver_is_alive);
   video_driver_set_menu_context(runloop_menu_context_drop, runloop_menu_context_restart);
}

void runloop_preinit(void)
{
   runloop_install_handlers();
   struct kelo_system_info *info = &runloop_system_info_ptr()->info;
   info->core_name = NULL;
   info->core_version = NULL;
   info->extension_list = NULL;
   command_event(EVENT_CMD_HISTORY_DEINIT, NULL);
   config_settings_alloc();
   driver_ctl(NULL, DRIVER_CTL_RESET);
   runloop_state_free();
   runloop_global_teardown();
}

void runloop_destroy(void)
{
   runloop_set_username_given(false);
   runloop_clear_inited();
   runloop_set_error_on_init(false);
   runloop_set_block_config_read(false);
   runloop_msg_queue_deinit();
   driver_uninit();
   command_event(EVENT_CMD_LOG_FILE_DEINIT, NULL);
   runloop_state_free();
   runloop_global_teardown();
   task_queue_deinit();
   config_settings_free();
}

int frontend_main(int argc, char *argv[])
{
   if (FAILED(CoInitialize(NULL)))
   {
      log_error("FATAL: Failed to initialize the COM interface\n");
      return 1;
   }

   runloop_ctl(RUNLOOP_CTL_PREINIT, NULL);

   const struct frontend_driver *frontend = frontend_get_ptr();
   if (frontend && frontend->init)
      frontend->init(NULL);

   runloop_ctl(RUNLOOP_CTL_INIT, NULL);

   if (frontend)
   {
      struct content_load_request request = {argc, argv, NULL, frontend->get_env_settings};
      if (!content_load_from_request(&request, NULL, true))
         return 1;
   }

   for (;;)
   {
      unsigned sleep_ms = 0;
      int rc = runloop_iterate(&sleep_ms);
      if (rc == 1 && sleep_ms)
         Sleep(sleep_ms);
      // The tasks' callbacks fill and refresh the menu's lists.
      menu_driver_lock();
      task_queue_check();
      menu_driver_unlock();
      // What the achievements client has for the service, and what its
      // login decided for the account settings.
      task_cheevos_send();
      cheevos_apply_account(config_get_ptr());
      if (rc == -1)
         break;
   }

   const struct settings *s = config_get_ptr();
   if (s && s->bools.config_save_on_exit)
      command_event(EVENT_CMD_SAVE_CONFIG, NULL);
   // The last teardown frees the menu whole.
   menu_driver_control(MENU_REQ_UNSET_OWN_DATA, NULL);
   runloop_ctl(RUNLOOP_CTL_DEINIT, NULL);
   command_event(EVENT_CMD_PERF_LOG, NULL);
   if (frontend && frontend->deinit)
      frontend->deinit(NULL);
   if (frontend && frontend->exit_spawn)
   {
      char core_path[4096];
      const char *current = frontend_path_get_by_index(0);
      snprintf(core_path, sizeof(core_path), "%s", current ? current : "");
      frontend->exit_spawn(core_path, sizeof(core_path));
   }
   runloop_ctl(RUNLOOP_CTL_DESTROY, NULL);
   if (frontend && frontend->shutdown)
      frontend->shutdown(false);
   driver_ctl(NULL, DRIVER_CTL_RESET);
   CoUninitialize();
   return 0;
}
