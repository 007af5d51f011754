#include "menu/menu_shader.h"

#include "configuration.h"
#include "gfx/video_front.h"
#include "kelora-common/compat/compat_strl.h"

// The working copy is made from a parsed preset when the menu starts, which
// needs the preset reader; until then there is none.
struct video_shader *menu_shader_get(void)
{
   return NULL;
}

bool menu_shader_apply_preset(struct video_shader *shader, enum video_shader_kind kind, const char *path)
{
   struct settings *s = config_get_ptr();
   const struct video_driver *driver = video_driver_get_table();
   s->modified = true;
   if (!driver || !driver->set_shader || !driver->set_shader(video_driver_get_ptr(false), kind, path))
   {
      s->bools.video_shader_enable = false;
      return false;
   }
   strlcpy(s->paths.video_shader, path ? path : "", sizeof(s->paths.video_shader));
   s->bools.video_shader_enable = true;
   // The driver took the preset, but without the preset reader it cannot
   // be read into the working copy.
   (void)shader;
   return false;
}
