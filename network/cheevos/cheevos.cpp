#include "network/cheevos/cheevos.h"

static struct cheevos_state cheevos_current;

struct cheevos_state *cheevos_get_state(void)
{
   return &cheevos_current;
}

void cheevos_reset_game_flags(void)
{
   cheevos_current.loaded = false;
   cheevos_current.state_loaded_flag = false;
   cheevos_current.hardcore_paused = false;
   cheevos_current.core_supports = false;
}
