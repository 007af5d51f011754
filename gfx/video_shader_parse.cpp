#include "gfx/video_shader_parse.h"

#include <string.h>

#include "core_environment.h"
#include "gfx/video_front.h"
#include "kelora-common/compat/posix_string.h"
#include "kelora-common/file/file_path.h"

enum video_shader_kind video_shader_parse_type(const char *path, bool *is_preset)
{
   if (is_preset)
      *is_preset = false;
   if (!path || !*path)
      return VIDEO_SHADER_NONE;
   // A bare extension may come with or without its dot; a path gives its own.
   const char *ext = strrchr(path, '.') || strpbrk(path, "/\\") ? path_get_extension(path) : path;

   bool preset = !strcasecmp(ext, "cgp") || !strcasecmp(ext, "glslp") || !strcasecmp(ext, "slangp");
   if (is_preset)
      *is_preset = preset;

   enum render_api api = video_driver_get_api();
   bool gl = api == RENDER_API_OPENGL || api == RENDER_API_OPENGL_CORE;
   if (!strcasecmp(ext, "cg") || !strcasecmp(ext, "cgp"))
   {
      unsigned type = core_environment_hw_render_ptr()->context_type;
      // The modern GL contexts have no Cg.
      bool core_gl = type == 2 || type == 3 || type == 4;
      return api == RENDER_API_D3D9 || (gl && !core_gl) ? VIDEO_SHADER_CG : VIDEO_SHADER_NONE;
   }
   if (!strcasecmp(ext, "glsl") || !strcasecmp(ext, "glslp"))
      return gl ? VIDEO_SHADER_GLSL : VIDEO_SHADER_NONE;
   if (!strcasecmp(ext, "slang") || !strcasecmp(ext, "slangp"))
      return api == RENDER_API_D3D10 || api == RENDER_API_D3D11 || api == RENDER_API_D3D12 ||
                   api == RENDER_API_VULKAN || api == RENDER_API_METAL || api == RENDER_API_GX2
                ? VIDEO_SHADER_SLANG
                : VIDEO_SHADER_NONE;
   return VIDEO_SHADER_NONE;
}
