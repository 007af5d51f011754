#include "menu/menu_shader.h"

#include <stdlib.h>
#include <string.h>

#include "config/configuration.h"
#include "gfx/video_front.h"
#include "gfx/video_shader_parse.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/compat/posix_string.h"
#include "kelora-common/file/config_file.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/log/log.h"
#include "kelora-common/string/stdstring.h"
#include "menu/menu_entries.h"
#include "run/paths.h"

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

// dir, a separator unless it is empty or ends in one, then name; false
// (nothing to load or write there) when that does not fit.
static bool menu_shader_join(char *out, const char *dir, const char *name, size_t size)
{
   if (strlen(dir) + 1 + strlen(name) >= size)
      return false;
   path_join(out, dir, name, size);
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
      if (!menu_shader_join(path, dir, name, size))
         return NULL;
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
   s->modified = true;
   if (!video_driver_set_shader(kind, path))
   {
      s->bools.video_shader_enable = false;
      return false;
   }
   strlcpy(s->paths.video_shader, path ? path : "", sizeof(s->paths.video_shader));
   s->bools.video_shader_enable = true;
   // An empty path is no shader: loading it would give an empty preset.
   if (!shader || str_is_empty(path))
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

const char *menu_shader_preset_extension(enum video_shader_kind kind)
{
   switch (kind)
   {
      case VIDEO_SHADER_CG:
      case VIDEO_SHADER_HLSL:
         return ".cgp";
      case VIDEO_SHADER_GLSL:
         return ".glslp";
      case VIDEO_SHADER_SLANG:
         return ".slangp";
      default:
         return NULL;
   }
}

// The language a pass's source is written in, by its extension alone: a
// preset names passes of one language whichever driver runs now.
static enum video_shader_kind menu_shader_source_kind(const char *path)
{
   static const struct
   {
      const char *ext;
      enum video_shader_kind kind;
   } kinds[] = {{"cg", VIDEO_SHADER_CG}, {"glsl", VIDEO_SHADER_GLSL}, {"slang", VIDEO_SHADER_SLANG}};
   const char *ext = path_get_extension(path);
   for (const auto &k : kinds)
      if (!strcasecmp(ext, k.ext))
         return k.kind;
   return VIDEO_SHADER_NONE;
}

enum video_shader_kind menu_shader_common_type(const struct video_shader *shader)
{
   if (!shader)
      return VIDEO_SHADER_NONE;
   enum video_shader_kind common = VIDEO_SHADER_NONE;
   for (unsigned i = 0; i < shader->passes && i < VIDEO_SHADER_MAX_PASSES; i++)
   {
      enum video_shader_kind kind = menu_shader_source_kind(shader->pass[i].source);
      if (kind == VIDEO_SHADER_NONE)
         continue;
      if (common == VIDEO_SHADER_NONE)
         common = kind;
      else if (kind != common)
         return VIDEO_SHADER_NONE;
   }
   return common;
}

// The file name of the preset to write: the given name, its extension
// added unless it names a preset already; without a name, for slang and
// HLSL only, the configuration file's base name (else "menu").
static void menu_shader_file_name(char *out, size_t size, const char *name, enum video_shader_kind kind)
{
   const char *ext = menu_shader_preset_extension(kind);
   out[0] = '\0';
   if (!str_is_empty(name))
   {
      strlcpy(out, name, size);
      if (ext && !strstr(out, ".cgp") && !strstr(out, ".glslp") && !strstr(out, ".slangp"))
         strlcat(out, ext, size);
      return;
   }
   if (kind != VIDEO_SHADER_SLANG && kind != VIDEO_SHADER_HLSL)
      return;
   const char *config = frontend_path_get(FRONTEND_PATH_CONFIG);
   if (str_is_empty(config))
      strlcpy(out, "menu", size);
   else
   {
      strlcpy(out, path_basename(config), size);
      path_remove_extension(out);
   }
   strlcat(out, ext, size);
}

// Hands the written preset to the driver, keeping the settings in step.
static void menu_shader_apply_written(enum video_shader_kind kind, const char *target)
{
   struct settings *s = config_get_ptr();
   s->modified = true;
   if (video_driver_set_shader(kind, target))
   {
      strlcpy(s->paths.video_shader, target, sizeof(s->paths.video_shader));
      s->bools.video_shader_enable = true;
   }
   else
      s->bools.video_shader_enable = false;
}

// Writes conf to target; true and logged either way.
static bool menu_shader_write_to(struct config_file *conf, const char *target)
{
   // An empty target would send the preset to standard output.
   if (!str_is_empty(target) && config_file_write(conf, target, true))
   {
      log_info("Saved shader preset to %s.\n", target);
      return true;
   }
   log_info("Failed writing shader preset to %s.\n", target);
   return false;
}

bool menu_shader_write_preset(const char *name, bool apply, bool full_path)
{
   enum video_shader_kind kind = menu_shader_common_type(menu_shader);
   if (kind == VIDEO_SHADER_NONE)
      return false;

   char file[PATH_MAX_LENGTH];
   menu_shader_file_name(file, sizeof(file), name, kind);

   struct config_file *conf = config_file_new_from_string("");
   if (!conf)
      return false;
   video_shader_write_preset(conf, menu_shader);

   char target[PATH_MAX_LENGTH] = "";
   bool saved = false;
   if (full_path)
   {
      if (!str_is_empty(name))
         strlcpy(target, file, sizeof(target));
      saved = menu_shader_write_to(conf, target);
   }
   else
   {
      const struct settings *s = config_get_ptr();
      const char *config = frontend_path_get(FRONTEND_PATH_CONFIG);
      char config_dir[PATH_MAX_LENGTH] = "";
      if (!str_is_empty(config))
         path_copy_basedir(config_dir, config, sizeof(config_dir));
      const char *dirs[] = {s->paths.video_shader_dir, s->paths.kgui_config_directory, config_dir};
      for (const char *dir : dirs)
      {
         if (str_is_empty(dir))
            continue;
         if (!menu_shader_join(target, dir, file, sizeof(target)))
         {
            log_info("Failed writing shader preset to %s.\n", dir);
            continue;
         }
         if ((saved = menu_shader_write_to(conf, target)))
            break;
      }
   }
   if (saved && apply)
      menu_shader_apply_written(kind, target);
   if (!saved)
      log_error("Failed to save shader preset. Make sure config directory and/or shader dir are writable.\n");
   config_file_free(conf);
   return saved;
}
