#include "menu/menu_shader.h"

#include <stdlib.h>
#include <string.h>

#include "configuration.h"
#include "gfx/video_front.h"
#include "gfx/video_shader_parse.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/config_file.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/log/log.h"
#include "kelora-common/string/stdstring.h"
#include "menu/menu_entries.h"
#include "paths.h"

static struct video_shader *menu_shader;

struct video_shader *menu_shader_get(void)
{
   return menu_shader;
}

void menu_shader_free(void)
{
   free(menu_shader);
   menu_shader = NULL;
}

// Reads the preset conf (named path) into shader with its paths made
// absolute and its parameters collected; false when it is no preset.
static bool menu_shader_read(struct video_shader *shader, struct config_file *conf, const char *path)
{
   if (!video_shader_read_preset(conf, shader))
      return false;
   video_shader_resolve_relative(shader, path);
   video_shader_resolve_parameters(conf, shader);
   return true;
}

// The first default menu preset that loads, from "video_shader_dir", else
// "system_directory"; NULL when none does.
static struct config_file *menu_shader_load_default(char *path, size_t size)
{
   static const char *const names[] = {"menu.glslp", "menu.cgp", "menu.slangp"};
   const struct settings *s = config_get_ptr();
   const char *dir = str_is_empty(s->paths.video_shader_dir) ? s->paths.system_directory : s->paths.video_shader_dir;
   for (const char *name : names)
   {
      path_join(path, dir, name, size);
      if (struct config_file *conf = config_file_load(path, 0, NULL))
         return conf;
   }
   return NULL;
}

bool menu_shader_setup(void)
{
   const struct settings *s = config_get_ptr();
   const char *preset = runloop_get_shader_preset();
   menu_shader_free();
   menu_shader = (struct video_shader *)calloc(1, sizeof(*menu_shader));
   if (!menu_shader)
      return false;
   if (!s->bools.video_shader_enable || str_is_empty(preset))
      return false;

   bool is_preset = false;
   enum video_shader_kind kind = video_shader_parse_type(preset, &is_preset);
   char path[PATH_MAX_LENGTH];
   struct config_file *conf = NULL;
   if (is_preset)
   {
      strlcpy(path, preset, sizeof(path));
      conf = config_file_load(path, 0, NULL);
   }
   else if (kind == VIDEO_SHADER_SLANG || kind == VIDEO_SHADER_HLSL)
   {
      strlcpy(menu_shader->pass[0].source, preset, sizeof(menu_shader->pass[0].source));
      menu_shader->passes = 1;
      return true;
   }
   else
      conf = menu_shader_load_default(path, sizeof(path));
   // A preset that does not read leaves the copy empty.
   if (conf && !menu_shader_read(menu_shader, conf, path))
      memset(menu_shader, 0, sizeof(*menu_shader));
   config_file_free(conf);
   return true;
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
   if (!shader || !path)
      return false;
   struct config_file *conf = config_file_load(path, 0, NULL);
   if (!conf)
      return false;
   log_info("Setting Menu shader: %s.\n", path);
   menu_shader_read(shader, conf, path);
   config_file_free(conf);
   bool blocking = false;
   menu_entries_control(ENTRIES_REQ_SET_REFRESH, &blocking);
   return true;
}
