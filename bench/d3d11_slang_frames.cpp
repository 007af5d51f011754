// Frame time of a 320x240 XRGB8888 core shown in a 1280x960 window through
// the d3d11 driver (vsync off) with a two-pass slang preset (the first pass
// at half the frame's size, the second at the output's), against the stock
// path of the same driver in the same run. Needs a display and an HLSL
// compiler that takes SPIRV-Cross's output: run through bench/slang.sh.
#include "gfx/common/d3d11_common.h"
#include "gfx/video_front.h"

#include "configuration.h"
#include "kelora-common/time/perf_counter.h"
#include "tests/gfx/video_test_support.h"
#include "tests/support/test_support.h"

#include <windows.h>

#include <stdio.h>

#include <string>
#include <vector>

static const unsigned core_w = 320, core_h = 240, window_w = 1280, window_h = 960;
static const unsigned frames = 300;

static const char *const pass_head = "#version 450\n"
                                     "layout(std140, set = 0, binding = 0) uniform UBO { mat4 MVP; } global;\n"
                                     "#pragma stage vertex\n"
                                     "layout(location = 0) in vec4 Position;\n"
                                     "layout(location = 1) in vec2 TexCoord;\n"
                                     "layout(location = 0) out vec2 vTexCoord;\n"
                                     "void main() { gl_Position = global.MVP * Position; vTexCoord = TexCoord; }\n"
                                     "#pragma stage fragment\n"
                                     "layout(location = 0) in vec2 vTexCoord;\n"
                                     "layout(location = 0) out vec4 FragColor;\n"
                                     "layout(set = 0, binding = 2) uniform sampler2D Source;\n";

static void core_picture(std::vector<uint32_t> &pixels, unsigned frame)
{
   for (unsigned y = 0; y < core_h; y++)
      for (unsigned x = 0; x < core_w; x++)
         pixels[y * core_w + x] = (x & 0xFF) << 16 | (y & 0xFF) << 8 | (frame & 0xFF);
}

// Milliseconds a frame; 0 when the driver or the preset did not start.
static double frame_ms(const char *preset)
{
   struct video_info info = {};
   info.width = window_w;
   info.height = window_h;
   info.rgb32 = true;
   info.input_scale = 2;
   const struct input_driver *input = NULL;
   void *input_data = NULL;
   void *d3d = video_d3d11.init(&info, &input, &input_data);
   if (!d3d)
      return 0.0;
   if (preset && !video_d3d11.set_shader(d3d, VIDEO_SHADER_SLANG, preset))
   {
      video_d3d11.free(d3d);
      return 0.0;
   }
   struct video_frame_info frame_info = {};
   frame_info.width = window_w;
   frame_info.height = window_h;
   std::vector<uint32_t> pixels(core_w * core_h);
   uint64_t start = 0;
   for (unsigned i = 0; i < frames + 10; i++)
   {
      if (i == 10) // the first frames make the textures and targets
         start = perf_monotonic_usec();
      core_picture(pixels, i);
      video_d3d11.frame(d3d, pixels.data(), core_w, core_h, i, core_w * 4, "", &frame_info);
   }
   // Wait for the device to finish what was queued before stopping the clock.
   std::vector<uint8_t> bgr(window_w * window_h * 3);
   video_d3d11.read_viewport(d3d, bgr.data(), false);
   double ms = (double)(perf_monotonic_usec() - start) / 1e3 / frames;
   video_d3d11.free(d3d);
   return ms;
}

int main(void)
{
   config_settings_alloc();
   video_test_d3d11_settings();
   test_scratch_dir dir;
   test_write_file(dir.file("half.slang"), std::string(pass_head) +
                                              "void main() { FragColor = texture(Source, vTexCoord); }\n");
   test_write_file(dir.file("scale.slang"),
                   std::string(pass_head) +
                      "void main() { FragColor = vec4(1.0 - texture(Source, vTexCoord).rgb, 1.0); }\n");
   std::string preset = dir.file("two.slangp");
   test_write_file(preset, "shaders = 2\n"
                           "shader0 = half.slang\nscale_type0 = source\nscale0 = 0.5\nfilter_linear0 = false\n"
                           "shader1 = scale.slang\nscale_type1 = viewport\nscale1 = 1.0\nfilter_linear1 = true\n");

   // Each measured twice, alternately, and the better run kept: the first
   // window of a process pays for warming up the software renderer.
   double stock = 0.0, shaded = 0.0;
   for (int round = 0; round < 2; round++)
   {
      double s = frame_ms(NULL);
      double p = frame_ms(preset.c_str());
      stock = round == 0 || (s > 0.0 && s < stock) ? s : stock;
      shaded = round == 0 || (p > 0.0 && p < shaded) ? p : shaded;
   }
   printf("d3d11, two-pass slang preset: %.3f ms a frame (320x240 core, 1280x960 window, vsync off, %u frames)\n",
          shaded, frames);
   printf("d3d11, stock program:         %.3f ms a frame (same core and window)\n", stock);
   if (stock > 0.0 && shaded > 0.0)
      printf("preset / stock: %.2f\n", shaded / stock);
   return stock > 0.0 && shaded > 0.0 ? 0 : 1;
}
