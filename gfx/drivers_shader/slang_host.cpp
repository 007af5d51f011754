/*
 * Loads a slang preset for a driver and works out the render target of each pass. slang_host_load
 * drives the sequence: it allocates the preset, has slang_host_preset_read fill it, then hands
 * control to the driver's callbacks, passes before LUTs, stopping at the first failure.
 * slang_host_targets relies on the feedback flags that slang_process raises, so it has to run
 * after the passes are processed. The HLSL helpers derive a file name from a source path and write
 * the dump under that name.
 */
#include "gfx/drivers_shader/slang_host.h"

#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/compat/posix_string.h"
#include "kelora-common/file/config_file.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/log/log.h"
#include "kelora-common/streams/file_stream.h"

#include <stdlib.h>
#include <string.h>

bool slang_host_preset_read(struct video_shader *preset, const char *path, struct config_file **conf)
{
   bool is_preset = false;
   video_shader_parse_type(path, &is_preset);
   // The preset is expected cleared, as slang_host_load's calloc leaves it; this branch sets just
   // what a lone file needs beyond zeroes.
   if (!is_preset && !strcasecmp(path_get_extension(path), "slang"))
   {
      preset->kind = VIDEO_SHADER_SLANG;
      preset->passes = 1;
      preset->feedback_pass = -1;
      strlcpy(preset->path, path, sizeof(preset->path));
      strlcpy(preset->pass[0].source, path, sizeof(preset->pass[0].source));
      return true;
   }
   *conf = config_file_load(path, 0, NULL);
   if (!*conf)
      return false;
   if (!video_shader_read_preset(*conf, preset))
      return false;
   video_shader_resolve_relative(preset, path);
   return true;
}

bool slang_host_load(enum video_shader_kind kind, const char *path, struct video_shader **preset,
                     bool (*pass_init)(void *driver, unsigned pass), bool (*lut_init)(void *driver, unsigned lut),
                     void *driver)
{
   if (kind != VIDEO_SHADER_SLANG)
   {
      log_warn("Only .slang or .slangp shaders are supported. Falling back to stock.\n");
      return false;
   }
   *preset = (struct video_shader *)calloc(1, sizeof(**preset));
   struct config_file *conf = NULL;
   bool ok = *preset && slang_host_preset_read(*preset, path, &conf);
   for (unsigned i = 0; ok && i < (*preset)->passes; i++)
      ok = pass_init(driver, i);
   for (unsigned k = 0; ok && k < (*preset)->luts; k++)
      ok = lut_init(driver, k);
   // Comes after the callbacks because slang_process merges each pass's parameters into the
   // preset, and a value can be applied only to a parameter that is already there.
   if (ok && conf)
      video_shader_resolve_current_parameters(conf, *preset);
   config_file_free(conf);
   return ok;
}

// The casts drop the fraction: 225 scaled by 0.5 gives 112, while 1 scaled by 0.5 gives 0, which
// the final line turns into the viewport's size.
static unsigned slang_host_scaled(enum video_shader_scale_type type, float scale, unsigned absolute, unsigned size,
                                  unsigned viewport)
{
   switch (type)
   {
      case VIDEO_SCALE_SOURCE:
         size = (unsigned)((float)size * scale);
         break;
      case VIDEO_SCALE_ABSOLUTE:
         size = absolute;
         break;
      case VIDEO_SCALE_VIEWPORT:
         size = (unsigned)((float)viewport * scale);
         break;
   }
   return size ? size : viewport;
}

void slang_host_targets(const struct video_shader *preset, unsigned width, unsigned height, unsigned vp_width,
                        unsigned vp_height, struct slang_host_target *out)
{
   // w and h carry over between passes: from 256x224, a source scale of 2 gives 512x448 and a
   // following source scale of 0.5 gives 256x224 again. A pass without a scale that is not the
   // last keeps the size before it.
   unsigned w = width, h = height;
   for (unsigned i = 0; i < preset->passes; i++)
   {
      const struct video_shader_pass *source = &preset->pass[i];
      bool last = i + 1 == preset->passes;
      if (source->fbo.valid)
      {
         w = slang_host_scaled(source->fbo.type_x, source->fbo.scale_x, source->fbo.abs_x, w, vp_width);
         h = slang_host_scaled(source->fbo.type_y, source->fbo.scale_y, source->fbo.abs_y, h, vp_height);
      }
      else if (last)
      {
         w = vp_width;
         h = vp_height;
      }
      out[i].width = w;
      out[i].height = h;
      // A pass reading the last one's previous output needs it kept in a
      // texture of its own.
      out[i].back_buffer = last && w == vp_width && h == vp_height && !source->feedback;
   }
}

void slang_host_hlsl_path(const char *source, const char *suffix, char *path, size_t size)
{
   strlcpy(path, source, size);
   strlcat(path, suffix, size);
}

void slang_host_dump_hlsl(const char *source, const char *suffix, const char *text)
{
   char path[VIDEO_SHADER_PATH_SIZE];
   slang_host_hlsl_path(source, suffix, path, sizeof(path));
   file_stream_write_file(path, text, (int64_t)strlen(text));
}
