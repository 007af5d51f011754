/*
 * Checks a compiled pass against the rules for slang shaders and records where each thing it reads
 * lives. slang_reflect_resources leads: it checks the inputs and outputs, then the uniform and
 * push-constant blocks with their members, then the fragment stage's textures, and logs the
 * result. Names are resolved through the caller's maps first and the built-in names second, into a
 * semantic and an element index. Both stages write into the same slang_reflection, which is how
 * disagreeing offsets are noticed. The element check comes before a texture semantic's list grows,
 * so an index taken from shader text cannot drive an allocation.
 */
#include "gfx/drivers_shader/slang_reflection.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include <set>

#include "kelora-common/log/log.h"

using namespace spirv_cross;

// Indexed by slang_texture_semantic, so the order must follow the enum. The last four are prefixes
// that an element number may follow.
const char *const slang_texture_semantic_names[SLANG_NUM_TEXTURE_SEMANTICS] = {
   "Original", "Source", "OriginalHistory", "PassOutput", "PassFeedback", "User",
};

// Same order as the table above. The number follows the whole name, so the size of pass output 2
// is "PassOutputSize2".
const char *const slang_texture_semantic_uniform_names[SLANG_NUM_TEXTURE_SEMANTICS] = {
   "OriginalSize", "SourceSize", "OriginalHistorySize", "PassOutputSize", "PassFeedbackSize", "UserSize",
};

// Indexed by slang_uniform_semantic; a new base semantic needs its name at the same position here.
static const char *const slang_semantic_names[SLANG_NUM_BASE_SEMANTICS] = {
   "MVP",
   "OutputSize",
   "FinalViewportSize",
   "FrameCount",
};

// SLANG_SEMANTIC_FLOAT_PARAMETER equals the number of base semantics, so it falls outside the
// table and gives an empty string; parameter names come from the map instead.
const char *slang_semantic_name(int semantic)
{
   return semantic >= 0 && semantic < SLANG_NUM_BASE_SEMANTICS ? slang_semantic_names[semantic] : "";
}

// emplace does not overwrite, so on a duplicate the first meaning stays in the map and the caller
// gets false.
bool slang_semantic_map_insert(slang_semantic_map *map, const std::string &name, int semantic, unsigned index)
{
   if (!map->emplace(name, slang_map_entry{semantic, index}).second)
   {
      log_error("[slang]: Alias \"%s\" already exists.\n", name.c_str());
      return false;
   }
   return true;
}

// The reverse of a lookup: it walks the map for the entry with this semantic and index, and gives
// an empty string when there is none.
std::string slang_semantic_map_name(const slang_semantic_map *map, int semantic, unsigned index)
{
   for (const auto &entry : *map)
      if (entry.second.semantic == semantic && entry.second.index == index)
         return entry.first;
   return "";
}

// The map is asked first, so a parameter with the same name as a built-in semantic hides it. The
// index is left untouched when nothing matches.
int slang_uniform_semantic_from_name(const slang_semantic_map *map, const std::string &name, unsigned *index)
{
   auto found = map->find(name);
   if (found != map->end())
   {
      *index = found->second.index;
      return found->second.semantic;
   }
   for (int semantic = 0; semantic < SLANG_NUM_BASE_SEMANTICS; semantic++)
      if (name == slang_semantic_names[semantic])
      {
         *index = 0;
         return semantic;
      }
   return SLANG_INVALID_SEMANTIC;
}

// The element number after a semantic's name. A number too large for 32
// bits (or a negative one) becomes UINT32_MAX, beyond every element.
static unsigned slang_element_index(const char *digits)
{
   if (!*digits)
      return 0;
   // strtoull sets errno on overflow but does not reset it on success, so an old ERANGE would
   // otherwise be taken for this number's.
   errno = 0;
   char *end = NULL;
   // Base 0 lets the prefix choose: "12" is 12, "0x10" is 16 and "010" is 8.
   unsigned long long value = strtoull(digits, &end, 0);
   // Text after the name that does not start with a number counts as element 0, the same as no
   // text at all.
   if (end == digits)
      return 0;
   // The search for a minus sign is needed because strtoull accepts one and wraps the result,
   // which could land on a small valid number.
   if (errno == ERANGE || value >= UINT32_MAX || strchr(digits, '-'))
      return UINT32_MAX;
   return (unsigned)value;
}

// Works on either table of names, textures or sizes. Original and Source must match in full, so
// "OriginalHistory3" is not taken for Original but goes on to the history prefix and gives index
// 3. The other names match by prefix, with the rest read as the element number.
int slang_texture_semantic_from_name(const char *const *names, const std::string &name, unsigned *index)
{
   for (int semantic = 0; semantic < SLANG_NUM_TEXTURE_SEMANTICS; semantic++)
   {
      const char *base = names[semantic];
      if (semantic <= SLANG_TEXTURE_SEMANTIC_SOURCE)
      {
         if (name == base)
         {
            *index = 0;
            return semantic;
         }
         continue;
      }
      size_t length = strlen(base);
      if (!name.compare(0, length, base))
      {
         *index = slang_element_index(name.c_str() + length);
         return semantic;
      }
   }
   return SLANG_INVALID_TEXTURE_SEMANTIC;
}

// Whether element index of a texture semantic exists in the driver's
// records; every address is base + stride * index, so nothing beyond them
// may be named.
static bool slang_element_exists(const struct slang_reflection *reflection, int semantic, unsigned index,
                                 const std::string &name)
{
   // Original and Source have a single element. History has one more than SLANG_MAX_HISTORY
   // because element 0 is the current frame, so 128 is accepted and 129 is not.
   unsigned count = 1;
   switch (semantic)
   {
      case SLANG_TEXTURE_SEMANTIC_ORIGINAL_HISTORY:
         count = SLANG_MAX_HISTORY + 1;
         break;
      case SLANG_TEXTURE_SEMANTIC_PASS_OUTPUT:
      case SLANG_TEXTURE_SEMANTIC_PASS_FEEDBACK:
         count = reflection->pass_count;
         break;
      case SLANG_TEXTURE_SEMANTIC_USER:
         count = reflection->lut_count;
         break;
   }
   // With two lookup textures, indices 0 and 1 pass and 2 fails. UINT32_MAX from
   // slang_element_index is turned down here too, which matters because the callers then resize to
   // index + 1, and that would wrap to 0.
   if (index < count)
      return true;
   log_error("[slang]: \"%s\" is beyond the %u elements of %s.\n", name.c_str(), count,
             slang_texture_semantic_names[semantic]);
   return false;
}

// The first call records the offset and later ones must repeat it. If the vertex stage gave 64, a
// fragment offset of 64 is accepted, while 80 returns false with 64 in recorded for the message
// and leaves the stored offset alone.
static bool slang_set_offset(bool *flag, uint32_t *offset, uint32_t value, uint32_t *recorded)
{
   if (*flag && *offset != value)
   {
      *recorded = *offset;
      return false;
   }
   *flag = true;
   *offset = value;
   return true;
}

// Records a member holding the size of a texture. The type has to be a plain vec4, because
// slang_reflect_pass lists 16 bytes for it whatever the shader declares.
static bool slang_reflect_size_member(const SPIRType &type, int semantic, unsigned index, uint32_t offset,
                                      const std::string &name, struct slang_reflection *reflection, bool push_constant)
{
   if (type.basetype != SPIRType::Float || type.vecsize != 4 || type.columns != 1 || !type.array.empty())
   {
      log_error("[slang]: Underlying type of texture semantic is invalid.\n");
      return false;
   }
   if (!slang_element_exists(reflection, semantic, index, name))
      return false;
   std::vector<slang_texture_semantic_meta> &list = reflection->semantic_textures[semantic];
   if (list.size() <= index)
      list.resize(index + 1);
   slang_texture_semantic_meta &meta = list[index];
   uint32_t recorded = 0;
   // Offsets in the uniform block and the push-constant block are kept apart, so the same size may
   // sit at 0 in one and 16 in the other; just the two stages' views of one kind of block must
   // agree.
   bool same = push_constant ? slang_set_offset(&meta.push_constant, &meta.push_offset, offset, &recorded)
                             : slang_set_offset(&meta.uniform, &meta.ubo_offset, offset, &recorded);
   if (!same)
   {
      log_error("[slang]: Vertex and fragment have different offsets for same semantic %s #%u (%u vs. %u).\n",
                slang_texture_semantic_uniform_names[semantic], index, recorded, offset);
      return false;
   }
   return true;
}

// The accepted types mirror what the driver's records hold: 16 floats for MVP, one unsigned
// integer for FrameCount, four floats for the two sizes and one float for a parameter. A mismatch
// would copy bytes of the wrong kind or length, and arrays are refused because one value is
// supplied.
static bool slang_uniform_type_valid(const SPIRType &type, int semantic)
{
   if (!type.array.empty())
      return false;
   switch (semantic)
   {
      case SLANG_SEMANTIC_MVP:
         return type.basetype == SPIRType::Float && type.vecsize == 4 && type.columns == 4;
      case SLANG_SEMANTIC_FRAME_COUNT:
         return type.basetype == SPIRType::UInt && type.vecsize == 1 && type.columns == 1;
      case SLANG_SEMANTIC_FLOAT_PARAMETER:
         return type.basetype == SPIRType::Float && type.vecsize == 1 && type.columns == 1;
      default: // OutputSize, FinalViewportSize
         return type.basetype == SPIRType::Float && type.vecsize == 4 && type.columns == 1;
   }
}

// Records a base semantic in its fixed slot or a parameter in a list that grows on demand. The
// parameter's index came from the map, so it is a position in the shader's parameters and needs no
// separate range check.
static bool slang_reflect_uniform_member(const SPIRType &type, int semantic, unsigned index, uint32_t offset,
                                         struct slang_reflection *reflection, bool push_constant)
{
   if (!slang_uniform_type_valid(type, semantic))
   {
      log_error("[slang]: Underlying type of semantic is invalid.\n");
      return false;
   }
   bool parameter = semantic == SLANG_SEMANTIC_FLOAT_PARAMETER;
   slang_semantic_meta *meta;
   if (parameter)
   {
      if (reflection->semantic_float_parameters.size() <= index)
         reflection->semantic_float_parameters.resize(index + 1);
      // The address is taken after the resize, which may move the elements.
      meta = &reflection->semantic_float_parameters[index];
   }
   else
      meta = &reflection->semantics[semantic];

   // A mat4 gives 4 times 4, so 16; a vec4 gives 4 and a scalar 1. slang_reflect_pass multiplies
   // this by four to get the bytes to copy.
   uint32_t components = type.vecsize * type.columns;
   uint32_t recorded = 0;
   bool same = push_constant ? slang_set_offset(&meta->push_constant, &meta->push_offset, offset, &recorded)
                             : slang_set_offset(&meta->uniform, &meta->ubo_offset, offset, &recorded);
   if (!same)
   {
      if (parameter)
         log_error("[slang]: Vertex and fragment have different offsets for same parameter #%u (%u vs. %u).\n", index,
                   recorded, offset);
      else
         log_error("[slang]: Vertex and fragment have different offsets for same semantic %s (%u vs. %u).\n",
                   slang_semantic_names[semantic], recorded, offset);
      return false;
   }
   // The flag of this block kind is set now: a count recorded by the other
   // stage (or the other block) must agree.
   if (meta->num_components && meta->num_components != components)
   {
      if (parameter)
         log_error("[slang]: Vertex and fragment have different components for same parameter #%u (%u vs. %u).\n",
                   index, meta->num_components, components);
      else
         log_error("[slang]: Vertex and fragment have different components for same semantic %s (%u vs. %u).\n",
                   slang_semantic_names[semantic], meta->num_components, components);
      return false;
   }
   meta->num_components = components;
   return true;
}

// Called once for each block of each stage. It walks the active ranges, the members the stage's
// code really uses, so a declared but unused member with an unknown name does not fail the pass.
bool slang_reflect_buffer_members(const Compiler *compiler, const Resource *resource,
                                  struct slang_reflection *reflection, bool push_constant)
{
   const SPIRType &block = compiler->get_type(resource->base_type_id);
   for (const BufferRange &range : compiler->get_active_buffer_ranges(resource->id))
   {
      const std::string &name = compiler->get_member_name(resource->base_type_id, range.index);
      const SPIRType &type = compiler->get_type(block.member_types[range.index]);
      uint32_t offset = (uint32_t)range.offset;

      unsigned index = 0, size_index = 0;
      int semantic = slang_uniform_semantic_from_name(reflection->semantic_map, name, &index);
      int size_semantic = SLANG_INVALID_TEXTURE_SEMANTIC;
      // An alias size such as "BlurSize" is tried before the built-in names, so an alias decides
      // when both could match.
      auto mapped = reflection->texture_semantic_uniform_map->find(name);
      if (mapped != reflection->texture_semantic_uniform_map->end())
      {
         size_semantic = mapped->second.semantic;
         size_index = mapped->second.index;
      }
      else
         size_semantic = slang_texture_semantic_from_name(slang_texture_semantic_uniform_names, name, &size_index);

      // A pass can use output sizes of earlier passes only: pass 2 may name 0 and 1 but not 2, and
      // pass 0 may name none. An alias resolves to the same index, so it is held to this too.
      if (size_semantic == SLANG_TEXTURE_SEMANTIC_PASS_OUTPUT && size_index >= reflection->pass_number)
      {
         log_error("[slang]: Non causal filter chain detected. Shader is trying to use output from pass #%u, but "
                   "this shader is pass #%u.\n",
                   size_index, reflection->pass_number);
         return false;
      }

      bool ok;
      // A base semantic or parameter takes precedence over a texture size of the same name. A name
      // that is neither fails the pass, since the driver would have no value to put there.
      if (semantic != SLANG_INVALID_SEMANTIC)
         ok = slang_reflect_uniform_member(type, semantic, index, offset, reflection, push_constant);
      else if (size_semantic != SLANG_INVALID_TEXTURE_SEMANTIC)
         ok = slang_reflect_size_member(type, size_semantic, size_index, offset, name, reflection, push_constant);
      else
      {
         log_error("[slang]: Unknown semantic found.\n");
         ok = false;
      }
      if (!ok)
         return false;
   }
   return true;
}

// SPIRV-Cross gives 0 for a decoration that is not present, so a resource without a set or binding
// reads as set 0 or binding 0.
static uint32_t slang_decoration(const Compiler *compiler, ID id, spv::Decoration decoration)
{
   return compiler->get_decoration(id, decoration);
}

// Refuses resources the drivers' lists cannot describe. Sampled images are refused in the vertex
// stage alone; those of the fragment stage are examined by slang_reflect_textures.
static bool slang_check_inputs_and_outputs(const Compiler *vertex_compiler, const Compiler *fragment_compiler,
                                           const ShaderResources *vertex, const ShaderResources *fragment)
{
   if (!vertex->storage_buffers.empty() || !fragment->storage_buffers.empty() || !vertex->subpass_inputs.empty() ||
       !fragment->subpass_inputs.empty() || !vertex->storage_images.empty() || !fragment->storage_images.empty() ||
       !vertex->atomic_counters.empty() || !fragment->atomic_counters.empty() || !vertex->sampled_images.empty())
   {
      log_error("[slang]: Invalid resource type detected.\n");
      return false;
   }
   // This count must be checked before the locations are read below, as both elements are then
   // taken without a further test.
   if (vertex->stage_inputs.size() != 2)
   {
      log_error("[slang]: Vertex must have two attributes.\n");
      return false;
   }
   if (fragment->stage_outputs.size() != 1)
   {
      log_error("[slang]: Multiple render targets not supported.\n");
      return false;
   }
   const Resource &target = fragment->stage_outputs[0];
   // An output without a location is let through and treated as location 0.
   if (fragment_compiler->has_decoration(target.id, spv::DecorationLocation) &&
       slang_decoration(fragment_compiler, target.id, spv::DecorationLocation) != 0)
   {
      log_error("[slang]: Render target must use location = 0.\n");
      return false;
   }
   uint32_t first = slang_decoration(vertex_compiler, vertex->stage_inputs[0].id, spv::DecorationLocation);
   uint32_t second = slang_decoration(vertex_compiler, vertex->stage_inputs[1].id, spv::DecorationLocation);
   // The two attributes may be listed in either order. If neither has a location both read as 0,
   // which fails.
   if (!((first == 0 && second == 1) || (first == 1 && second == 0)))
   {
      log_error("[slang]: The two vertex attributes do not use location = 0 and location = 1.\n");
      return false;
   }
   return true;
}

// Checks the blocks of both stages, then records their stages, sizes and members. The tests for
// more than one block come first because the code after them looks at the first of each kind
// alone.
static bool slang_check_blocks(const Compiler *vertex_compiler, const Compiler *fragment_compiler,
                               const ShaderResources *vertex, const ShaderResources *fragment,
                               struct slang_reflection *reflection)
{
   if (vertex->uniform_buffers.size() > 1)
   {
      log_error("[slang]: Vertex must use zero or one uniform buffer.\n");
      return false;
   }
   if (fragment->uniform_buffers.size() > 1)
   {
      log_error("[slang]: Fragment must use zero or one uniform buffer.\n");
      return false;
   }
   if (vertex->push_constant_buffers.size() > 1)
   {
      log_error("[slang]: Vertex must use zero or one push constant buffers.\n");
      return false;
   }
   if (fragment->push_constant_buffers.size() > 1)
   {
      log_error("[slang]: Fragment must use zero or one push cosntant buffer.\n");
      return false;
   }

   const Resource *vertex_ubo = vertex->uniform_buffers.empty() ? NULL : &vertex->uniform_buffers[0];
   const Resource *fragment_ubo = fragment->uniform_buffers.empty() ? NULL : &fragment->uniform_buffers[0];
   const Resource *vertex_push = vertex->push_constant_buffers.empty() ? NULL : &vertex->push_constant_buffers[0];
   const Resource *fragment_push = fragment->push_constant_buffers.empty() ? NULL : &fragment->push_constant_buffers[0];

   if ((vertex_ubo && slang_decoration(vertex_compiler, vertex_ubo->id, spv::DecorationDescriptorSet) != 0) ||
       (fragment_ubo && slang_decoration(fragment_compiler, fragment_ubo->id, spv::DecorationDescriptorSet) != 0))
   {
      log_error("[slang]: Resources must use descriptor set #0.\n");
      return false;
   }
   // A stage without the block gets 0 as a placeholder, so the bindings are compared only when
   // both stages have one; otherwise a fragment block at binding 3 would clash with a vertex stage
   // that has none.
   uint32_t vertex_binding = vertex_ubo ? slang_decoration(vertex_compiler, vertex_ubo->id, spv::DecorationBinding) : 0;
   uint32_t fragment_binding =
      fragment_ubo ? slang_decoration(fragment_compiler, fragment_ubo->id, spv::DecorationBinding) : 0;
   if (vertex_ubo && fragment_ubo && vertex_binding != fragment_binding)
   {
      log_error("[slang]: Vertex and fragment uniform buffer must have same binding.\n");
      return false;
   }
   // Takes the binding of whichever stage has the block, and 0 when neither does.
   uint32_t binding = vertex_ubo ? vertex_binding : fragment_binding;
   if (binding >= SLANG_MAX_BINDINGS)
   {
      log_error("[slang]: Binding %u is out of range.\n", binding);
      return false;
   }
   reflection->ubo_binding = binding;

   // The order of the rows counts: the two uniform blocks come first and the two push-constant
   // blocks after them, which the member loop below uses to tell the kinds apart.
   const struct
   {
      const Compiler *compiler;
      const Resource *block;
      uint32_t mask;
      uint32_t *stage_mask;
      uint32_t *size;
   } blocks[] = {
      {vertex_compiler, vertex_ubo, SLANG_STAGE_VERTEX_MASK, &reflection->ubo_stage_mask, &reflection->ubo_size},
      {fragment_compiler, fragment_ubo, SLANG_STAGE_FRAGMENT_MASK, &reflection->ubo_stage_mask, &reflection->ubo_size},
      {vertex_compiler, vertex_push, SLANG_STAGE_VERTEX_MASK, &reflection->push_constant_stage_mask,
       &reflection->push_constant_size},
      {fragment_compiler, fragment_push, SLANG_STAGE_FRAGMENT_MASK, &reflection->push_constant_stage_mask,
       &reflection->push_constant_size},
   };
   for (const auto &b : blocks)
   {
      if (!b.block)
         continue;
      *b.stage_mask |= b.mask;
      uint32_t size = (uint32_t)b.compiler->get_declared_struct_size(b.compiler->get_type(b.block->base_type_id));
      // Both stages share one buffer, so it must hold the larger declaration: 80 bytes in the
      // vertex stage and 96 in the fragment stage give 96.
      if (size > *b.size)
         *b.size = size;
   }
   if (reflection->push_constant_size > SLANG_MAX_PUSH_CONSTANT_SIZE)
   {
      log_error("[slang]: Exceeded maximum size of 128 bytes for push constant buffer.\n");
      return false;
   }
   // Rows 2 and 3 are push constants. The vertex stage goes first in each pair, so in an offset
   // mismatch between the stages the first number logged is the vertex stage's.
   for (unsigned i = 0; i < 4; i++)
      if (blocks[i].block && !slang_reflect_buffer_members(blocks[i].compiler, blocks[i].block, reflection, i >= 2))
         return false;
   return true;
}

// Gives each sampled texture of the fragment stage its semantic, element and binding.
// slang_check_blocks must have run before, because ubo_binding is read here.
static bool slang_reflect_textures(const Compiler *fragment_compiler, const ShaderResources *fragment,
                                   struct slang_reflection *reflection, bool has_ubo)
{
   // Textures and the uniform block draw on one set of binding numbers. The block's number is
   // taken only if a block exists, since ubo_binding is 0 without one and would wrongly bar a
   // texture from binding 0.
   std::set<uint32_t> taken;
   if (has_ubo)
      taken.insert(reflection->ubo_binding);
   for (const Resource &texture : fragment->sampled_images)
   {
      if (slang_decoration(fragment_compiler, texture.id, spv::DecorationDescriptorSet) != 0)
      {
         log_error("[slang]: Resources must use descriptor set #0.\n");
         return false;
      }
      uint32_t binding = slang_decoration(fragment_compiler, texture.id, spv::DecorationBinding);
      if (binding >= SLANG_MAX_BINDINGS)
      {
         log_error("[slang]: Binding %u is out of range.\n", binding);
         return false;
      }
      // insert reports false in second when the number is already in the set, so the test and the
      // reservation are one step.
      if (!taken.insert(binding).second)
      {
         log_error("[slang]: Binding %u is already in use.\n", binding);
         return false;
      }

      unsigned index = 0;
      int semantic;
      // Aliases and lookup texture ids are found in the map; anything else must be a built-in name
      // such as "Source" or "PassOutput1".
      auto mapped = reflection->texture_semantic_map->find(texture.name);
      if (mapped != reflection->texture_semantic_map->end())
      {
         semantic = mapped->second.semantic;
         index = mapped->second.index;
      }
      else
         semantic = slang_texture_semantic_from_name(slang_texture_semantic_names, texture.name, &index);
      if (semantic == SLANG_INVALID_TEXTURE_SEMANTIC)
      {
         log_error("[slang]: Non-semantic textures not supported yet.\n");
         return false;
      }
      if (!slang_element_exists(reflection, semantic, index, texture.name))
         return false;

      std::vector<slang_texture_semantic_meta> &list = reflection->semantic_textures[semantic];
      // Naming element 4 first creates elements 0 to 4; the ones not named keep an empty stage
      // mask, by which slang_reflect_pass skips them.
      if (list.size() <= index)
         list.resize(index + 1);
      list[index].binding = binding;
      list[index].stage_mask = SLANG_STAGE_FRAGMENT_MASK;
      list[index].texture = true;
   }
   return true;
}

static const char *slang_yes_no(bool value)
{
   return value ? "yes" : "no";
}

// Logs what was recorded, going by the flags and not by list length, since the lists can hold
// elements that nothing named. A semantic present in both kinds of block gets a line for each.
static void slang_log_reflection(const struct slang_reflection *r)
{
   log_info("[slang]: Reflection\n");
   log_info("[slang]:   Textures:\n");
   for (int s = 0; s < SLANG_NUM_TEXTURE_SEMANTICS; s++)
      for (size_t i = 0; i < r->semantic_textures[s].size(); i++)
         if (r->semantic_textures[s][i].texture)
            log_info("[slang]:      %s (#%u)\n", slang_texture_semantic_names[s], (unsigned)i);
   log_info("[slang]:\n");
   log_info("[slang]:   Uniforms (Vertex: %s, Fragment: %s):\n",
            slang_yes_no(r->ubo_stage_mask & SLANG_STAGE_VERTEX_MASK),
            slang_yes_no(r->ubo_stage_mask & SLANG_STAGE_FRAGMENT_MASK));
   log_info("[slang]:   Push Constants (Vertex: %s, Fragment: %s):\n",
            slang_yes_no(r->push_constant_stage_mask & SLANG_STAGE_VERTEX_MASK),
            slang_yes_no(r->push_constant_stage_mask & SLANG_STAGE_FRAGMENT_MASK));
   for (int s = 0; s < SLANG_NUM_BASE_SEMANTICS; s++)
   {
      if (r->semantics[s].uniform)
         log_info("[slang]:      %s (Offset: %u)\n", slang_semantic_names[s], r->semantics[s].ubo_offset);
      if (r->semantics[s].push_constant)
         log_info("[slang]:      %s (PushOffset: %u)\n", slang_semantic_names[s], r->semantics[s].push_offset);
   }
   for (int s = 0; s < SLANG_NUM_TEXTURE_SEMANTICS; s++)
      for (size_t i = 0; i < r->semantic_textures[s].size(); i++)
      {
         const slang_texture_semantic_meta &m = r->semantic_textures[s][i];
         if (m.uniform)
            log_info("[slang]:      %s (#%u) (Offset: %u)\n", slang_texture_semantic_uniform_names[s], (unsigned)i,
                     m.ubo_offset);
         if (m.push_constant)
            log_info("[slang]:      %s (#%u) (PushOffset: %u)\n", slang_texture_semantic_uniform_names[s], (unsigned)i,
                     m.push_offset);
      }
   log_info("[slang]:\n");
   log_info("[slang]:   Parameters:\n");
   for (size_t k = 0; k < r->semantic_float_parameters.size(); k++)
   {
      const slang_semantic_meta &m = r->semantic_float_parameters[k];
      if (m.uniform)
         log_info("[slang]:     #%u (Offset: %u)\n", (unsigned)k, m.ubo_offset);
      if (m.push_constant)
         log_info("[slang]:     #%u (PushOffset: %u)\n", (unsigned)k, m.push_offset);
   }
}

// The record must come in cleared apart from the maps and counts, because masks are added and
// sizes only grow. On failure it may be partly filled and is not to be used.
bool slang_reflect_resources(const Compiler *vertex_compiler, const Compiler *fragment_compiler,
                             const ShaderResources *vertex, const ShaderResources *fragment,
                             struct slang_reflection *reflection)
{
   if (!slang_check_inputs_and_outputs(vertex_compiler, fragment_compiler, vertex, fragment) ||
       !slang_check_blocks(vertex_compiler, fragment_compiler, vertex, fragment, reflection))
      return false;
   // A uniform block in either stage reserves its binding, although textures belong to the
   // fragment stage alone.
   bool has_ubo = !vertex->uniform_buffers.empty() || !fragment->uniform_buffers.empty();
   if (!slang_reflect_textures(fragment_compiler, fragment, reflection, has_ubo))
      return false;
   slang_log_reflection(reflection);
   return true;
}
