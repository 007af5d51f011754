#include "menu/menu_animation.h"

#include <stdlib.h>
#include <stdint.h>
#include <string.h>

#include "kelora-common/time/perf_counter.h"

static struct menu_animation_tweens menu_tweens;
static uint64_t menu_animation_last_step_ms;

float menu_animation_delta_ms;
bool menu_animation_active;
bool menu_ticker_active;

struct menu_animation_tweens *menu_animation_tweens_ptr(void)
{
   return &menu_tweens;
}

void menu_animation_free(void)
{
   free(menu_tweens.running.list);
   free(menu_tweens.pending.list);
   memset(&menu_tweens, 0, sizeof(menu_tweens));
   menu_animation_last_step_ms = 0;
   menu_animation_delta_ms = 0.0f;
}

// No menu driver adds tweens yet: only the time runs.
void menu_animation_step(void)
{
   uint64_t now = perf_monotonic_usec() / 1000;
   uint64_t delta = menu_animation_last_step_ms ? now - menu_animation_last_step_ms : 0;
   menu_animation_last_step_ms = now;
   menu_animation_delta_ms = (float)delta;
}

bool menu_animation_control(enum menu_animation_ctl request)
{
   switch (request)
   {
      case MENU_ANIMATION_CTL_DEINIT:
         menu_animation_free();
         break;
      case MENU_ANIMATION_CTL_CLEAR_ACTIVE:
      case MENU_ANIMATION_CTL_SET_ACTIVE:
         menu_animation_active = request == MENU_ANIMATION_CTL_SET_ACTIVE;
         menu_ticker_active = menu_animation_active;
         break;
   }
   return true;
}
