/*
 * Carries out requests to start a core, with or without content. The public functions first set
 * the global state the start-up reads (content path, core path, core type, label), then most pass
 * through an optional firmware check to content_load_and_record. That calls content_load, which
 * replaces the running session, and afterwards reads the paths and label back from the global
 * state to write the history entry. Requests from the menu end in content_menu_start_result. State
 * must be set before the load, because the settings and the argument vector are built from it.
 */
#include "content_load.h"

#include <stdlib.h>
#include <string.h>

#include "command.h"
#include "config/configuration.h"
#include "content/content.h"
#include "content/content_history.h"
#include "content/content_settings.h"
#include "content/playlist.h"
#include "core/core.h"
#include "core/core_info.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/log/log.h"
#include "kelora-common/string/stdstring.h"
#include "menu/menu_driver.h"
#include "menu/menu_shader.h"
#include "run/paths.h"
#include "run/run_state.h"
#include "run/runloop_msg.h"
#include "runloop.h"
#include "runloop_check_state.h"
#include "vantoro.h"

// The requests: each tears the running content and core down, runs the
// start-up again with its vector and records the content in the history.

// True when the missing firmware blocks the load.
static bool content_check_firmware(const struct content_load_settings *load)
{
   const char *core_path = frontend_path_get(FRONTEND_PATH_CORE);
   struct core_info_list *list = NULL;
   core_info_get_list(&list);
   // Without a core list or a core path nothing can be checked, and the load goes on.
   if (!list || str_is_empty(core_path))
      return false;
   char directory[PATH_MAX_LENGTH];
   if (load->system_directory)
      strlcpy(directory, load->system_directory, sizeof(directory));
   else
   {
      // With no system directory set, firmware is looked for in the folder derived from the
      // content path.
      strlcpy(directory, frontend_path_get(FRONTEND_PATH_CONTENT), sizeof(directory));
      path_archive_basedir(directory);
   }
   bool missing = false;
   log_info("Updating firmware status for: %s on %s\n", core_path, directory);
   // Cleared before the update, so a failed update does not leave the answer of an earlier core
   // behind.
   runloop_set_firmware_missing(false);
   if (!core_info_list_update_missing_firmware(core_path, directory, &missing))
      return false;
   // The flag is set even when the user's settings let the load go on; only check_firmware decides
   // whether it blocks.
   if (missing)
      runloop_set_firmware_missing(true);
   // The refreshed result decides, so the block agrees with the log line above.
   if (missing && load->check_firmware)
   {
      const char *text = "One or more firmware files are missing";
      runloop_msg_queue_push(text, 100, 500, true);
      log_info("Load content blocked. Reason: %s\n", text);
      return true;
   }
   return false;
}

static bool content_load(struct content_load_request *request)
{
   struct content_load_args *args = (struct content_load_args *)calloc(1, sizeof(*args));
   char *argv[CONTENT_ARGV_MAX] = {};
   char *owned[CONTENT_ARGV_MAX] = {};
   int argc = request->argc;
   char **vector = request->argv;
   if (!args)
      return false;
   // A request may bring its own fill function. args starts zeroed, so filled stays false unless
   // that function sets it, and the request's own vector is then used.
   content_fill_args_t fill = request->fill ? request->fill : content_fill_args;
   fill(&request->argc, request->argv, args, NULL);
   if (args->filled)
   {
      argc = content_build_argv(args, argv);
      // The parser may reorder the vector; the copies free what was made.
      memcpy(owned, argv, sizeof(owned));
      vector = argv;
   }

   // From here the old session is gone: a failed start-up cannot return to it, which is why the
   // menu callers show the menu on failure.
   runloop_ctl(RUNLOOP_CTL_DEINIT, NULL);
   bool ok = runloop_main_init(argc, vector);
   if (ok)
   {
      // A pending subsystem load starts its core here, after the start-up, and the mark is then
      // cleared so the next ordinary load does not repeat it.
      if (content_subsystem_is_pending())
      {
         enum core_type type = runloop_get_current_core_type();
         command_event(EVENT_CMD_CORE_INIT, &type);
         content_clear_subsystem();
      }
      menu_shader_setup();
      // The history lists are set up before content_load_and_record asks for its target list.
      command_event(EVENT_CMD_HISTORY_INIT, NULL);
      command_event(EVENT_CMD_RESUME, NULL);
      command_event(EVENT_CMD_VIDEO_SET_ASPECT, NULL);
   }

   // Slots that were not built are NULL, which free ignores, so this also serves the case where
   // the request's vector was used.
   for (char *text : owned)
      free(text);
   free(args);
   return ok;
}

static bool content_load_and_record(struct content_load_request *request, const struct content_load_settings *load,
                                    bool absolute_path, bool menu)
{
   if (!content_load(request))
      return false;
   // The start-up itself worked, so the answer is true, but the quick menu and history steps are
   // skipped.
   if (!content_is_inited() && !core_supports_no_game)
      return true;

   char path[PATH_MAX_LENGTH];
   strlcpy(path, frontend_path_get(FRONTEND_PATH_CONTENT), sizeof(path));
   if (!absolute_path && !str_is_empty(path))
      path_resolve_realpath(path, sizeof(path));
   // Comes before the empty path test, so a core running without content gets the quick menu too.
   if (menu)
      menu_driver_control(MENU_REQ_SET_PENDING_QUICK_MENU, NULL);
   if (str_is_empty(path))
      return true;

   const char *core_path = frontend_path_get(FRONTEND_PATH_CORE);
   const char *core_name = runloop_system_info_ptr()->info.core_name;
   struct playlist *target = content_history_get(CONTENT_HISTORY);
   switch (path_is_media_type(path))
   {
      case PATH_MEDIA_STREAM:
         core_path = NULL;
         core_name = NULL;
         break;
      // Music and images have their own lists and a fixed core path, so playing one file again
      // matches its earlier entry, whichever core is loaded.
      case PATH_MEDIA_MUSIC:
         target = content_history_get(CONTENT_HISTORY_MUSIC);
         core_path = "builtin";
         core_name = "musicplayer";
         break;
      case PATH_MEDIA_IMAGE:
         target = content_history_get(CONTENT_HISTORY_IMAGES);
         core_path = "builtin";
         core_name = "imageviewer";
         break;
      default:
         break;
   }
   const struct settings *settings = config_get_ptr();
   // A menu load follows the live setting; other loads use the value taken when load was filled.
   bool history = menu && settings ? settings->bools.history_list_enable : load->history_enabled;
   const char *label = runloop_global_ptr()->name.label;
   // playlist_push answers false when the entry was already first, so starting the same content
   // twice in a row does not write the file again.
   if (history && target &&
       playlist_push(target, path, str_is_empty(label) ? NULL : label, core_path, core_name, NULL, NULL))
      playlist_write_file(target);
   return true;
}

bool content_load_from_request(struct content_load_request *request, void *unused, bool menu)
{
   (void)unused;
   if (!request)
      return false;
   struct content_load_settings load;
   content_settings_init(&load);
   bool ok = !content_check_firmware(&load) && content_load_and_record(request, &load, true, menu);
   content_settings_free(&load);
   return ok;
}

// After a menu start: success opens the quick menu next, failure shows the
// menu so the user sees why.
static bool content_menu_start_result(bool ok)
{
   if (ok)
      menu_driver_control(MENU_REQ_SET_PENDING_QUICK_MENU, NULL);
   else
      runloop_menu_enter();
   return ok;
}

static void content_set_paths(const char *content_path, const char *core_path)
{
   // The two paths differ on purpose: an empty content path keeps the current one, while an empty
   // but non-NULL core path overwrites the old core path.
   if (!str_is_empty(content_path))
      frontend_path_set(FRONTEND_PATH_CONTENT, content_path);
   if (core_path)
      frontend_path_set(FRONTEND_PATH_CORE, core_path);
}

// Loads with the settings of the core just chosen; a firmware block ends
// the step as done, nothing loaded.
static bool content_load_chosen(struct content_load_request *request, bool check_firmware, bool *loaded)
{
   struct content_load_settings load;
   content_settings_init(&load);
   *loaded = false;
   bool ok = true;
   // On a block, ok stays true and loaded false. loaded means the load was tried, not that it
   // worked, so callers need both values.
   if (!check_firmware || !content_check_firmware(&load))
   {
      ok = content_load_and_record(request, &load, true, true);
      *loaded = true;
   }
   content_settings_free(&load);
   return ok;
}

bool content_load_with_core(struct content_load_request *request, const char *content_path, const char *core_path)
{
   if (!request)
      return false;
   // The history entry takes its label from this global, so a label from an earlier playlist start
   // must not remain.
   runloop_global_ptr()->name.label[0] = '\0';
   content_set_paths(content_path, core_path);
   command_event(EVENT_CMD_LOAD_CORE_INFO, NULL);
   bool loaded = false;
   bool ok = content_load_chosen(request, true, &loaded);
   // A firmware block leaves the session and menu as they are; only a load that was tried changes
   // them.
   return loaded ? content_menu_start_result(ok) : true;
}

bool content_load_with_core_and_label(struct content_load_request *request, const char *content_path,
                                      const char *core_path, const char *label)
{
   if (!request)
      return false;
   struct runloop_global *global = runloop_global_ptr();
   strlcpy(global->name.label, label ? label : "", sizeof(global->name.label));
   content_set_paths(content_path, core_path);
   if (str_is_empty(content_path))
      runloop_system_info_ptr()->no_content_ok = true;
   command_event(EVENT_CMD_LOAD_CORE_INFO, NULL);
   bool loaded = false;
   // With the check off the load is always tried, so loaded needs no test and the result goes
   // straight to the menu step.
   bool ok = content_load_chosen(request, false, &loaded);
   if (ok)
      command_event(EVENT_CMD_LOAD_CORE_INFO, NULL);
   return content_menu_start_result(ok);
}

bool content_start_core_without_content(struct content_load_request *request)
{
   if (!request)
      return false;
   frontend_path_clear(FRONTEND_PATH_CONTENT);
   runloop_set_current_core_type(CORE_TYPE_PLAIN, true);
   bool loaded = false;
   bool ok = content_load_chosen(request, true, &loaded);
   return loaded ? content_menu_start_result(ok) : true;
}

void content_select_core_file(const char *core_path)
{
   // NULL becomes an empty string, since content_set_paths would otherwise keep the previous core.
   content_set_paths(NULL, core_path ? core_path : "");
   command_event(EVENT_CMD_LOAD_CORE_INFO, NULL);
   runloop_set_current_core_type(CORE_TYPE_PLAIN, true);
}

bool content_start_builtin_core(struct content_load_request *request, enum core_type type)
{
   if (!request)
      return false;
   frontend_path_clear(FRONTEND_PATH_CONTENT);
   runloop_set_current_core_type(type, true);
   // Unlike content_load_with_core, a firmware block counts as a failure on this path: the menu is
   // shown and the answer is false.
   return content_menu_start_result(content_load_from_request(request, NULL, true));
}

bool content_start_subsystem(struct content_load_request *request)
{
   // Must precede the load, because content_load tests the mark right after the start-up.
   content_set_subsystem_pending();
   return content_menu_start_result(content_load_from_request(request, NULL, true));
}

bool content_reload_core_without_content(struct content_load_request *request)
{
   if (!request)
      return false;
   frontend_path_clear(FRONTEND_PATH_CONTENT);
   // Withdraws the permission to run without content that content_load_with_core_and_label may
   // have given.
   runloop_system_info_ptr()->no_content_ok = false;
   runloop_state_free();
   runloop_ctl(RUNLOOP_CTL_TASK_DEINIT, NULL);
   runloop_ctl(RUNLOOP_CTL_TASK_INIT, NULL);
   struct content_load_settings load;
   content_settings_init(&load);
   // No firmware check and no quick menu here; the history choice comes from load, and a path set
   // by the start-up is resolved first.
   bool ok = content_load_and_record(request, &load, false, false);
   content_settings_free(&load);
   return ok;
}
