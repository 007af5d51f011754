#include "input/input_remapping.h"

#include "configuration.h"
#include "runloop.h"

void input_remapping_set_defaults(bool forget)
{
   struct settings *s = config_get_ptr();
   if (forget)
   {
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
