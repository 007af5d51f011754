/*
 * Owns the one option manager and decides which file stands behind it. Init tries the per-game
 * file first and the shared one after it, variable reads are answered from the manager, and deinit
 * writes the choices and frees it. Init frees an earlier manager without writing it, so deinit has
 * to run first if its choices are to be kept.
 */
#include "core/core_options.h"

#include <string.h>

#include "config/configuration.h"
#include "core/core_option_manager.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/config_file.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/log/log.h"
#include "kelora.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"
#include "run/paths.h"
#include "run/run_state.h"

static struct core_option_manager *core_options_current;

struct core_option_manager *core_options_get(void)
{
   return core_options_current;
}

bool core_options_init(const struct kelo_variable *vars)
{
   const struct settings *s = config_get_ptr();
   char path[PATH_MAX_LENGTH];

   core_option_manager_free(core_options_current);
   // Cleared at once, because without any path no new manager is made below and the pointer would
   // be left on freed memory.
   core_options_current = NULL;

   if (s && s->bools.game_specific_options && core_options_game_path(path, sizeof(path), false))
   {
      // A per-game file that cannot be read counts as absent.
      struct config_file *probe = config_file_load(path, 0, NULL);
      // The load only tests the file; the manager reads it again by itself. The test is needed
      // because core_option_manager_new falls back to an empty config for an unreadable file,
      // which would hide the failure and keep the shared file from being used.
      if (probe)
      {
         config_file_free(probe);
         log_info("%s %s\n", msg_text_get(MSG_GAME_SPECIFIC_CORE_OPTIONS_FOUND_AT), path);
         runloop_set_game_options_active(true);
         core_options_current = core_option_manager_new(path, vars);
         return true;
      }
   }

   // The per-game attempt may have left text in the buffer; from here on an empty path means that
   // no file was found to use.
   path[0] = '\0';
   if (s && s->paths.core_options_path[0])
      strlcpy(path, s->paths.core_options_path, sizeof(path));
   else if (!frontend_path_is_empty(FRONTEND_PATH_CONFIG))
   {
      char dir[PATH_MAX_LENGTH];
      path_copy_basedir(dir, frontend_path_get(FRONTEND_PATH_CONFIG), sizeof(dir));
      path_join(path, dir, path_fixed_name(PATH_FIXED_CORE_OPTIONS), sizeof(path));
   }
   runloop_set_game_options_active(false);
   if (path[0])
      core_options_current = core_option_manager_new(path, vars);
   return true;
}

bool core_options_deinit(void)
{
   struct core_option_manager *manager = core_options_current;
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
      // Cleared after the write and the error message, since both still use the path.
      frontend_path_clear(FRONTEND_PATH_CORE_OPTIONS);
   }
   runloop_set_game_options_active(false);
   core_option_manager_free(manager);
   core_options_current = NULL;
   return true;
}

bool core_options_get_variable(struct kelo_variable *var)
{
   if (!core_options_current || !var)
      return false;
   log_info("Environ GET_VARIABLE %s:\n", var->key ? var->key : "");
   // The flag drops at the first read after a change, so the reread is requested once, however
   // many variables the core goes on to read.
   if (core_options_current->updated)
      runahead_set_options_reread(true);
   core_options_current->updated = false;
   var->value = core_option_manager_find(core_options_current, var->key);
   log_info("\t%s\n", var->value ? var->value : msg_text_get(MSG_NOT_AVAILABLE));
   return true;
}
