#include "input/input_remapping.h"

#include "config/configuration.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/config_file.h"
#include "kelora-common/file/file_path.h"
#include "runloop.h"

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
      runloop_ctl(RUNLOOP_CTL_CLEAR_CORE_REMAP_ACTIVE, NULL);
      runloop_ctl(RUNLOOP_CTL_CLEAR_DIR_REMAP_ACTIVE, NULL);
      runloop_ctl(RUNLOOP_CTL_CLEAR_GAME_REMAP_ACTIVE, NULL);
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
