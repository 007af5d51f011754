#include "network/cheevos/cheevos.h"

#include "config/configuration.h"

static struct cheevos_state cheevos_current;

struct cheevos_state *cheevos_get_state(void)
{
   return &cheevos_current;
}

// No badge is downloaded yet, so no achievement has a picture.
uintptr_t cheevos_get_badge_texture(unsigned)
{
   return 0;
}

void cheevos_reset_game_flags(void)
{
   cheevos_current.loaded = false;
   cheevos_current.state_loaded_flag = false;
   cheevos_current.hardcore_paused = false;
   cheevos_current.core_supports = false;
}

bool cheevos_toggle_hardcore_mode(void)
{
   const struct settings *settings = config_get_ptr();
   if (!settings)
      return false;
   cheevos_current.hardcore_active = settings->bools.cheevos_enable && settings->bools.cheevos_hardcore_mode_enable &&
                                     !cheevos_current.hardcore_paused;
   return true;
}
