// Load time of slang passes, per pass: glslang (both stages to SPIR-V),
// SPIRV-Cross (both stages to HLSL), the whole slang processor (the two,
// the checks and the reflection) and the HLSL compiler (both stages). Writes each pass's stage texts and SPIR-V
// into the folder it is given, where bench/slang.sh times glslangValidator
// and spirv-cross doing the same natively:
//   bench_slang_load.exe FOLDER
#include "gfx/common/d3d_common.h"
#include "gfx/drivers_shader/glslang_util.h"
#include "gfx/drivers_shader/slang_process.h"
#include "gfx/slang_source.h"
#include "gfx/video_shader_parse.h"

#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/time/perf_counter.h"
#include "tests/gfx/slang_test_support.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include <spirv_cross/spirv_hlsl.hpp>

// The table gives the sum over these rounds divided by their number, a mean and not a best time,
// so one slow round raises the figure.
static const unsigned rounds = 20;

// name is also the stem of the files written to the folder, so two passes with the same name would
// overwrite each other's.
struct bench_pass
{
   const char *name;
   const char *declarations;
   const char *fragment;
};

// From a copy to a pass with parameters, push constants and a 9-tap loop.
static const bench_pass passes[] = {
   {"copy", "", "void main() { FragColor = texture(Source, vTexCoord); }\n"},
   {"history", "",
    "layout(set = 0, binding = 3) uniform sampler2D OriginalHistory1;\n"
    "void main() { FragColor = mix(texture(Source, vTexCoord), texture(OriginalHistory1, vTexCoord), 0.5); }\n"},
   {"blur",
    "layout(push_constant) uniform Push { vec4 SourceSize; float Radius; float Gain; } params;\n"
    "#pragma parameter Radius \"Radius\" 1.0 0.0 4.0 0.25\n#pragma parameter Gain \"Gain\" 1.0 0.0 2.0 0.1\n",
    "void main()\n{\n   vec4 sum = vec4(0.0);\n"
    "   for (int i = -4; i <= 4; i++)\n"
    "      sum += texture(Source, vTexCoord + vec2(float(i) * params.Radius, 0.0) * params.SourceSize.zw);\n"
    "   FragColor = sum / 9.0 * params.Gain;\n}\n"},
};

static double ms_since(uint64_t start)
{
   return (double)(perf_monotonic_usec() - start) / 1e3;
}

// Each pass is first written as a .slang file, because slang_compile_pass and slang_process both
// get it by path. Every round then times the four columns one after the other: the SPIR-V from the
// first feeds SPIRV-Cross, and the HLSL from slang_process feeds the HLSL compiler.
int main(int argc, char **argv)
{
   if (argc < 2)
   {
      fprintf(stderr, "usage: bench_slang_load.exe FOLDER\n");
      return 1;
   }
   std::string folder = argv[1];
   // glslang starts once a process: timed apart, with a stage that does
   // nothing.
   std::vector<uint32_t> warm;
   uint64_t first = perf_monotonic_usec();
   // Without this call the start would fall into the first round of the copy pass: 100 ms of it
   // would add 5 ms to a mean over 20 rounds.
   glslang_compile_stage("#version 450\nvoid main() {}\n", GLSLANG_STAGE_FRAGMENT, &warm);
   printf("glslang's start and a stage that does nothing: %.2f ms, once a process\n", ms_since(first));

   printf("per pass, mean of %u rounds (ms):\n", rounds);
   printf("%-8s %10s %12s %14s %12s\n", "pass", "glslang", "SPIRV-Cross", "slang_process", "D3DCompile");
   for (const bench_pass &p : passes)
   {
      std::string path = folder + "\\" + p.name + ".slang";
      if (!test_write_file(path, slang_test_pass(p.declarations, p.fragment)))
         return 1;

      // The stage texts for glslangValidator, as the processor cuts them.
      struct string_list *lines = string_list_new();
      slang_read_source(path.c_str(), lines, true);
      for (const char *stage : {"vertex", "fragment"})
      {
         // The text belongs to the caller, who frees it once it is written.
         char *stage_text = slang_build_stage_source(lines, stage);
         // The stage's first letter picks the extension: the copy pass gives copy.vert and
         // copy.frag.
         test_write_file(folder + "\\" + p.name + (stage[0] == 'v' ? ".vert" : ".frag"), stage_text);
         free(stage_text);
      }
      string_list_free(lines);

      double glslang = 0.0, cross = 0.0, process = 0.0, compile = 0.0;
      for (unsigned r = 0; r < rounds; r++)
      {
         struct slang_compiled_pass compiled = {};
         uint64_t start = perf_monotonic_usec();
         bool ok = slang_compile_pass(path.c_str(), &compiled);
         glslang += ms_since(start);
         // Frees only the reflection data, on failure too. The SPIR-V vectors stay valid until the
         // end of the round and are read below.
         slang_pass_meta_free(&compiled.meta);
         if (!ok)
            return 1;
         start = perf_monotonic_usec();
         for (const std::vector<uint32_t> *words : {&compiled.vertex, &compiled.fragment})
         {
            // The constructor parses the SPIR-V, so the time covers parsing as well as writing the
            // HLSL; the text that compile returns is dropped.
            spirv_cross::CompilerHLSL compiler(*words);
            spirv_cross::CompilerHLSL::Options options;
            // Shader model 4.0, the same as the 40 given to slang_process and the vs_4_0 and
            // ps_4_0 targets below, so that the columns describe the same work.
            options.shader_model = 40;
            compiler.set_hlsl_options(options);
            compiler.compile();
         }
         // Taken before the SPIR-V files are written, which keeps the disk out of the figure.
         cross += ms_since(start);
         if (r == 0)
         {
            // The length is given in bytes, four to a word, because SPIR-V holds zero bytes that
            // would end a C string early.
            test_write_file(folder + "\\" + p.name + ".vert.spv",
                            std::string((const char *)compiled.vertex.data(), compiled.vertex.size() * 4));
            test_write_file(folder + "\\" + p.name + ".frag.spv",
                            std::string((const char *)compiled.fragment.data(), compiled.fragment.size() * 4));
         }

         // Zeroed, so the fields not set here, the HLSL pointers among them, start out empty.
         struct video_shader *shader = (struct video_shader *)calloc(1, sizeof(*shader));
         shader->passes = 1;
         strlcpy(shader->pass[0].source, path.c_str(), sizeof(shader->pass[0].source));
         // Nothing is drawn, so one zeroed array can serve as every texture and output size; the
         // map only needs addresses that outlive the call.
         float sizes[4] = {}, mvp[16] = {};
         uint32_t count = 0;
         struct slang_semantics_map map = {};
         for (struct slang_texture_semantic_map &t : map.textures)
            t = {sizes, 0, sizes, 0};
         map.uniforms[SLANG_SEMANTIC_MVP] = mvp;
         map.uniforms[SLANG_SEMANTIC_OUTPUT] = sizes;
         map.uniforms[SLANG_SEMANTIC_FINAL_VIEWPORT] = sizes;
         map.uniforms[SLANG_SEMANTIC_FRAME_COUNT] = &count;
         struct slang_pass_semantics semantics = {};
         // The clock starts after the map is filled, so only the processor is timed. It compiles
         // the pass from its source again, so this column already contains work like that of the
         // first two and must not be added to them.
         start = perf_monotonic_usec();
         ok = slang_process(shader, 0, 40, &map, &semantics);
         process += ms_since(start);
         if (!ok)
            return 1;

         start = perf_monotonic_usec();
         ID3DBlob *vs = NULL, *ps = NULL;
         // If the vertex stage fails, the pixel stage is not compiled and ps stays NULL, hence the
         // checks before each Release.
         ok = d3d_compile_source(shader->pass[0].vertex_hlsl, 0, "vs", "main", "vs_4_0", &vs) &&
              d3d_compile_source(shader->pass[0].pixel_hlsl, 0, "ps", "main", "ps_4_0", &ps);
         compile += ms_since(start);
         if (vs)
            vs->Release();
         if (ps)
            ps->Release();
         slang_pass_semantics_free(&semantics);
         // The two HLSL texts are freed before the shader, since their pointers are stored in it.
         free(shader->pass[0].vertex_hlsl);
         free(shader->pass[0].pixel_hlsl);
         free(shader);
         // Checked only after the blobs, semantics and shader are released, so a refused pass goes
         // through the same cleanup as a good one.
         if (!ok)
         {
            fprintf(stderr, "%s: the HLSL compiler refused the pass\n", p.name);
            return 1;
         }
      }
      printf("%-8s %10.2f %12.2f %14.2f %12.2f\n", p.name, glslang / rounds, cross / rounds, process / rounds,
             compile / rounds);
   }
   return 0;
}
