#include "menu/menu_animation.h"

#include <stdlib.h>
#include <string.h>

static struct menu_animation_tweens menu_tweens;

struct menu_animation_tweens *menu_animation_tweens_ptr(void)
{
   return &menu_tweens;
}

void menu_animation_free(void)
{
   free(menu_tweens.running.list);
   free(menu_tweens.pending.list);
   memset(&menu_tweens, 0, sizeof(menu_tweens));
}

// No menu driver adds tweens yet: nothing runs.
void menu_animation_step(void)
{
}
