#include "input/input_remapping.h"

#include "config/config_overrides.h"
#include "config/configuration.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/config_file.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/log/log.h"
#include "kelora-common/string/stdstring.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"
#include "run/run_state.h"
#include "run/runloop_msg.h"

static char input_remapping_path[PATH_MAX_LENGTH];

// The remap keys of the file are read once the remapper is built; until
// then a file found is remembered and taken as it is.
bool input_remapping_load_file(struct config_file *conf, const char *path)
{
   config_file_free(conf);
   strlcpy(input_remapping_path, path ? path : "", sizeof(input_remapping_path));
   return true;
}

const char *input_remapping_get_path(void)
{
   return input_remapping_path;
}

void input_remapping_set_defaults(bool forget)
{
   struct settings *s = config_get_ptr();
   if (forget)
   {
      input_remapping_path[0] = '\0';
      runloop_set_core_remap_active(false);
      runloop_set_dir_remap_active(false);
      runloop_set_game_remap_active(false);
   }
   if (!s)
      return;
   // Entry i = i sends each input to itself; key 0 types nothing.
   for (unsigned user = 0; user < SETTINGS_MAX_USERS; user++)
      for (unsigned i = 0; i < SETTINGS_REMAP_BINDS; i++)
      {
         s->uints.input_remap_ids[user][i] = i;
         s->uints.input_keymapper_ids[user][i] = 0;
      }
}

bool config_load_remap(void)
{
   const struct settings *s = config_get_ptr();
   const char *dir = s->paths.input_remapping_directory;
   static struct config_scope_paths p;
   if (str_is_empty(dir) || !config_scope_paths_make(&p, dir, path_fixed_name(PATH_FIXED_EXT_RMP)))
      return false;
   log_info("Remaps: remap directory: %s\n", dir);

   static const struct
   {
      enum config_scope_index scope;
      const char *name;
      msg_enum message;
      void (*set_active)(bool on);
   } order[] = {
      {SCOPE_GAME, "game", MSG_GAME_REMAP_FILE_LOADED, runloop_set_game_remap_active},
      {SCOPE_CONTENT_DIR, "content-dir", MSG_GAME_REMAP_FILE_LOADED, runloop_set_dir_remap_active},
      {SCOPE_CORE, "core", MSG_CORE_REMAP_FILE_LOADED, runloop_set_core_remap_active},
   };
   for (const auto &o : order)
   {
      const char *path = p.path[o.scope];
      struct config_file *conf = config_file_load(path, 0, NULL);
      if (!conf)
      {
         log_info("Remaps: no %s-specific remap found at %s.\n", o.name, path);
         input_remapping_set_defaults(false);
         continue;
      }
      log_info("Remaps: %s-specific remap found at %s.\n", o.name, path);
      if (input_remapping_load_file(conf, path))
      {
         runloop_msg_queue_push(msg_text_get(o.message), 1, 100, true);
         o.set_active(true);
         return true;
      }
   }
   return false;
}
