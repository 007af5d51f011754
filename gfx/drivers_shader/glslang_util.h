#ifndef GFX_DRIVERS_SHADER_GLSLANG_UTIL_H
#define GFX_DRIVERS_SHADER_GLSLANG_UTIL_H

#include <stdint.h>

#include <vector>

// GLSL to SPIR-V through glslang, one stage at a time, with Vulkan rules
// (descriptor sets, push-constant blocks) and glslang's published default
// resource limits.

enum glslang_stage
{
   GLSLANG_STAGE_VERTEX = 0,
   GLSLANG_STAGE_TESS_CONTROL,
   GLSLANG_STAGE_TESS_EVALUATION,
   GLSLANG_STAGE_GEOMETRY,
   GLSLANG_STAGE_FRAGMENT,
   GLSLANG_STAGE_COMPUTE,
   GLSLANG_STAGE_COUNT
};

struct TBuiltInResource;

// Fills resources from a resource-limits text in glslang's form: pairs of
// a name and an integer (its base by its prefix) separated by blanks,
// tabs and line ends; names it does not know are skipped, fields it is
// not given are 0. glslang_compile_stage reads glslang's published
// defaults this way.
void glslang_read_limits(const char *text, struct TBuiltInResource *resources);

// Compiles source as the given stage into spirv (replaced). glslang is
// started on the first call of the process and finished at its exit.
// False on failure, with glslang's logs written out.
bool glslang_compile_stage(const char *source, unsigned stage, std::vector<uint32_t> *spirv);

#endif
