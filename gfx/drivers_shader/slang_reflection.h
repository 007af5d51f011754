#ifndef GFX_DRIVERS_SHADER_SLANG_REFLECTION_H
#define GFX_DRIVERS_SHADER_SLANG_REFLECTION_H

#include <stdint.h>

#include <string>
#include <unordered_map>
#include <vector>

#include <spirv_cross/spirv_hlsl.hpp>

#include "gfx/drivers_shader/slang_process.h"

// The resource rules of slang shaders checked on the SPIR-V of a pass's
// two stages, and what the pass reads mapped onto named semantics. Used by
// the slang processor; SPIRV-Cross stays behind it.

// A name mapped to a semantic (texture or uniform) and its element.
struct slang_map_entry
{
   int semantic;
   unsigned index;
};
typedef std::unordered_map<std::string, slang_map_entry> slang_semantic_map;

struct slang_texture_semantic_meta
{
   uint32_t ubo_offset;
   uint32_t push_offset;
   uint32_t binding;
   uint32_t stage_mask;
   bool texture;       // sampled
   bool uniform;       // its size vector is in the uniform block
   bool push_constant; // its size vector is in the push-constant block
};

struct slang_semantic_meta
{
   uint32_t ubo_offset;
   uint32_t push_offset;
   uint32_t num_components;
   bool uniform;
   bool push_constant;
};

struct slang_reflection
{
   uint32_t ubo_size;
   uint32_t push_constant_size;
   uint32_t ubo_binding;
   uint32_t ubo_stage_mask;
   uint32_t push_constant_stage_mask;
   // Indexed by element; Original and Source always have their one.
   std::vector<slang_texture_semantic_meta> semantic_textures[SLANG_NUM_TEXTURE_SEMANTICS] = {
      std::vector<slang_texture_semantic_meta>(1), std::vector<slang_texture_semantic_meta>(1)};
   slang_semantic_meta semantics[SLANG_NUM_BASE_SEMANTICS];
   std::vector<slang_semantic_meta> semantic_float_parameters;
   const slang_semantic_map *texture_semantic_map;
   const slang_semantic_map *texture_semantic_uniform_map;
   const slang_semantic_map *semantic_map;
   uint32_t pass_number;
   // The elements that exist: passes of the preset and its lookup
   // textures. A name beyond them is refused before it names an address.
   uint32_t pass_count;
   uint32_t lut_count;
};

// False (logged) when the name is already in the map.
bool slang_semantic_map_insert(slang_semantic_map *map, const std::string &name, int semantic, unsigned index);
// The name the map holds for the pair; empty when none.
std::string slang_semantic_map_name(const slang_semantic_map *map, int semantic, unsigned index);

// "MVP", "OutputSize", "FinalViewportSize", "FrameCount"; "" for any
// other number.
const char *slang_semantic_name(int semantic);
// The map's float parameter, else one of the four names exactly.
int slang_uniform_semantic_from_name(const slang_semantic_map *map, const std::string &name, unsigned *index);
// names: the six texture names or the six size names. The first two
// match exactly (index 0), the others as prefixes followed by the index
// (any base by its prefix; no digits: 0; UINT32_MAX when it does not fit).
int slang_texture_semantic_from_name(const char *const *names, const std::string &name, unsigned *index);

extern const char *const slang_texture_semantic_names[SLANG_NUM_TEXTURE_SEMANTICS];
extern const char *const slang_texture_semantic_uniform_names[SLANG_NUM_TEXTURE_SEMANTICS];

// Runs every resource check in order and fills reflection (prepared with
// its pass, counts and maps); the first failing check logs and answers
// false. Logs the reflection on success.
bool slang_reflect_resources(const spirv_cross::Compiler *vertex_compiler,
                             const spirv_cross::Compiler *fragment_compiler, const spirv_cross::ShaderResources *vertex,
                             const spirv_cross::ShaderResources *fragment, struct slang_reflection *reflection);

bool slang_reflect_buffer_members(const spirv_cross::Compiler *compiler, const spirv_cross::Resource *resource,
                                  struct slang_reflection *reflection, bool push_constant);

#endif
