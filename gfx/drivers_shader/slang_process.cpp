/*
 * Turns one pass of a preset into HLSL text plus lists that tell the driver what to copy and bind
 * for it. slang_process runs the whole path: slang_compile_pass yields SPIR-V and the pass's meta
 * data, the parameters and the alias go into the shared video_shader, SPIRV-Cross translates both
 * stages, and slang_reflect_pass turns the reflected semantics into lists of addresses. The
 * video_shader is state shared between passes: aliases, parameters, feedback flags and history
 * size build up in it. Passes therefore have to be processed in ascending order, or a later pass
 * would not find the names of earlier ones.
 */
#include "gfx/drivers_shader/slang_process.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <exception>
#include <string>

#include "gfx/drivers_shader/glslang_util.h"
#include "gfx/drivers_shader/slang_reflection.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/compat/posix_string.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/log/log.h"
#include "kelora-common/string/stdstring.h"

using namespace spirv_cross;

// These share one numbering with the format in a pass's meta data, since slang_output_format
// returns either kind; a value changed here alone would no longer mean the same to the driver.
enum
{
   SLANG_FORMAT_R8G8B8A8_UNORM = 7,
   SLANG_FORMAT_R8G8B8A8_SRGB = 10,
   SLANG_FORMAT_R16G16B16A16_SFLOAT = 21
};

// The file is read and its meta data parsed once, then each stage's text is built from the same
// lines. If reading or parsing fails, the loop stops before the first stage, so neither stage
// message is logged.
bool slang_compile_pass(const char *path, struct slang_compiled_pass *out)
{
   log_info("[slang]: Compiling shader \"%s\".\n", path);
   const struct
   {
      const char *name;
      unsigned stage;
      std::vector<uint32_t> *words;
      const char *failure;
   } stages[] = {
      {"vertex", GLSLANG_STAGE_VERTEX, &out->vertex, "Failed to compile vertex shader stage.\n"},
      {"fragment", GLSLANG_STAGE_FRAGMENT, &out->fragment, "Failed to compile fragment shader stage.\n"},
   };
   struct string_list *lines = string_list_new();
   bool ok = lines && slang_read_source(path, lines, true) && slang_parse_meta(lines, &out->meta);
   for (const auto &s : stages)
   {
      if (!ok)
         break;
      char *text = slang_build_stage_source(lines, s.name);
      ok = text && glslang_compile_stage(text, s.stage, s.words);
      free(text);
      if (!ok)
         log_error("%s", s.failure);
   }
   string_list_free(lines);
   return ok;
}

// Clearing the record after the frees leaves NULL lists and zero counts, so a second call does
// nothing and the record can be handed to slang_process again.
void slang_pass_semantics_free(struct slang_pass_semantics *semantics)
{
   free(semantics->textures);
   free(semantics->cbuffers[SLANG_CBUFFER_UBO].uniforms);
   free(semantics->cbuffers[SLANG_CBUFFER_PUSH].uniforms);
   memset(semantics, 0, sizeof(*semantics));
}

// A copy of the entries followed by one cleared entry that ends the list.
template <typename entry> static entry *slang_closed_list(const std::vector<entry> &entries)
{
   // calloc supplies the cleared last entry, whose zero stage_mask or size is the end mark. An
   // empty vector still gives a list of one end entry, so NULL means that memory ran out. The byte
   // copy needs entry types without constructors or owned members.
   entry *list = (entry *)calloc(entries.size() + 1, sizeof(entry));
   if (list && !entries.empty())
      memcpy(list, entries.data(), entries.size() * sizeof(entry));
   return list;
}

// Direct3D wants constant buffer sizes in multiples of 16 bytes. 20 becomes 35 and, with the low
// four bits cleared, 32; 16 stays 16 and 0 stays 0.
static uint32_t slang_round16(uint32_t size)
{
   return (size + 15) & ~15u;
}

// Builds the names by which this pass can refer to things in the preset. An alias "Blur" on pass 1
// makes "Blur" and "BlurFeedback" textures, and "BlurSize" and "BlurFeedbackSize" size vectors,
// all with index 1. The loop includes the pass itself, so it can name its own feedback, but not
// later passes. A name used twice within one map fails the whole pass.
static bool slang_build_maps(const struct video_shader *shader, unsigned pass, slang_semantic_map *textures,
                             slang_semantic_map *sizes, slang_semantic_map *uniforms)
{
   for (unsigned p = 0; p <= pass; p++)
   {
      std::string alias = shader->pass[p].alias;
      if (alias.empty())
         continue;
      if (!slang_semantic_map_insert(textures, alias, SLANG_TEXTURE_SEMANTIC_PASS_OUTPUT, p) ||
          !slang_semantic_map_insert(sizes, alias + "Size", SLANG_TEXTURE_SEMANTIC_PASS_OUTPUT, p) ||
          !slang_semantic_map_insert(textures, alias + "Feedback", SLANG_TEXTURE_SEMANTIC_PASS_FEEDBACK, p) ||
          !slang_semantic_map_insert(sizes, alias + "FeedbackSize", SLANG_TEXTURE_SEMANTIC_PASS_FEEDBACK, p))
         return false;
   }
   for (unsigned j = 0; j < shader->luts; j++)
   {
      std::string id = shader->lut[j].id;
      if (!slang_semantic_map_insert(textures, id, SLANG_TEXTURE_SEMANTIC_USER, j) ||
          !slang_semantic_map_insert(sizes, id + "Size", SLANG_TEXTURE_SEMANTIC_USER, j))
         return false;
   }
   // The index stored here is the position in shader->parameters, which slang_reflect_pass uses to
   // take the address of the parameter's current value.
   for (unsigned k = 0; k < shader->num_parameters; k++)
      if (!slang_semantic_map_insert(uniforms, shader->parameters[k].id, SLANG_SEMANTIC_FLOAT_PARAMETER, k))
         return false;
   return true;
}

// The block kind picks both the list and the matching offset. The entry keeps the address and not
// the value, so what data points at must outlive the list. An id longer than the field is cut.
static void slang_add_uniform(std::vector<slang_uniform_binding> *lists, bool push_constant, uint32_t ubo_offset,
                              uint32_t push_offset, const void *data, uint32_t size, const std::string &id)
{
   struct slang_uniform_binding entry = {};
   entry.data = data;
   entry.size = size;
   entry.offset = push_constant ? push_offset : ubo_offset;
   strlcpy(entry.id, id.c_str(), sizeof(entry.id));
   lists[push_constant ? SLANG_CBUFFER_PUSH : SLANG_CBUFFER_UBO].push_back(entry);
}

// The element's name as the pass's entries show it.
static std::string slang_element_id(int semantic, unsigned i, const slang_semantic_map *user_names,
                                    const char *const *names)
{
   // Relies on the enum's order: Original and Source come first and are single, so they carry no
   // number. Element 2 of the pass outputs becomes "PassOutput2", while a lookup texture gets its
   // id from the preset through the map.
   if (semantic <= SLANG_TEXTURE_SEMANTIC_SOURCE)
      return names[semantic];
   if (semantic == SLANG_TEXTURE_SEMANTIC_USER)
      return slang_semantic_map_name(user_names, SLANG_TEXTURE_SEMANTIC_USER, i);
   return std::string(names[semantic]) + std::to_string(i);
}

// Reflects both stages into a temporary record, then flattens that record into out's lists. It
// also writes back to shader what other code needs to know: which passes are read as feedback and
// how many earlier frames are wanted.
static bool slang_reflect_pass(const Compiler *vertex_compiler, const Compiler *fragment_compiler,
                               const ShaderResources *vertex, const ShaderResources *fragment,
                               struct video_shader *shader, unsigned pass, const struct slang_semantics_map *map,
                               struct slang_pass_semantics *out)
{
   slang_semantic_map texture_map, size_map, uniform_map;
   if (!slang_build_maps(shader, pass, &texture_map, &size_map, &uniform_map))
      return false;

   // The record starts cleared because the reflection adds stage masks and keeps the larger sizes.
   // It points at the local maps, so it is of no use once this method returns.
   struct slang_reflection reflection = {};
   reflection.pass_number = pass;
   reflection.pass_count = shader->passes;
   reflection.lut_count = shader->luts;
   reflection.texture_semantic_map = &texture_map;
   reflection.texture_semantic_uniform_map = &size_map;
   reflection.semantic_map = &uniform_map;
   if (!slang_reflect_resources(vertex_compiler, fragment_compiler, vertex, fragment, &reflection))
   {
      log_error("[slang]: Failed to reflect SPIR-V. Resource usage is inconsistent with expectations.\n");
      return false;
   }

   struct slang_buffer_binding *ubo = &out->cbuffers[SLANG_CBUFFER_UBO];
   struct slang_buffer_binding *push = &out->cbuffers[SLANG_CBUFFER_PUSH];
   ubo->stage_mask = reflection.ubo_stage_mask;
   ubo->binding = reflection.ubo_binding;
   ubo->size = slang_round16(reflection.ubo_size);
   push->stage_mask = reflection.push_constant_stage_mask;
   // slang_bind_blocks has already put the uniform block at binding 0, and the reflection reports
   // 0 when there is none, so the push block gets 1 here, the same register the translated HLSL
   // uses.
   push->binding = reflection.ubo_binding == 0 ? 1 : 0;
   push->size = slang_round16(reflection.push_constant_size);

   std::vector<slang_uniform_binding> uniforms[2];
   // Each component is four bytes: MVP has 16 components and is copied as 64 bytes, OutputSize as
   // 16 and FrameCount as 4.
   for (int s = 0; s < SLANG_NUM_BASE_SEMANTICS; s++)
   {
      const slang_semantic_meta &m = reflection.semantics[s];
      if (m.uniform || m.push_constant)
         slang_add_uniform(uniforms, m.push_constant, m.ubo_offset, m.push_offset, map->uniforms[s],
                           m.num_components * 4, slang_semantic_name(s));
   }
   for (size_t k = 0; k < reflection.semantic_float_parameters.size(); k++)
   {
      const slang_semantic_meta &m = reflection.semantic_float_parameters[k];
      if (m.uniform || m.push_constant)
         slang_add_uniform(uniforms, m.push_constant, m.ubo_offset, m.push_offset, &shader->parameters[k].current, 4,
                           slang_semantic_map_name(&uniform_map, SLANG_SEMANTIC_FLOAT_PARAMETER, (unsigned)k));
   }
   // A size vector is four floats, hence the 16 bytes. Element i's address is the base plus i
   // strides, which stays inside the driver's records because the reflection has checked i against
   // the number of elements.
   for (int s = 0; s < SLANG_NUM_TEXTURE_SEMANTICS; s++)
   {
      const struct slang_texture_semantic_map *where = &map->textures[s];
      for (unsigned i = 0; i < reflection.semantic_textures[s].size(); i++)
      {
         const slang_texture_semantic_meta &m = reflection.semantic_textures[s][i];
         if (m.uniform || m.push_constant)
            slang_add_uniform(uniforms, m.push_constant, m.ubo_offset, m.push_offset,
                              (const char *)where->size + where->size_stride * i, 16,
                              slang_element_id(s, i, &size_map, slang_texture_semantic_uniform_names));
      }
   }

   std::vector<slang_texture_binding> textures;
   for (int s = 0; s < SLANG_NUM_TEXTURE_SEMANTICS; s++)
   {
      const struct slang_texture_semantic_map *where = &map->textures[s];
      for (unsigned i = 0; i < reflection.semantic_textures[s].size(); i++)
      {
         const slang_texture_semantic_meta &m = reflection.semantic_textures[s][i];
         // The lists reach up to the highest element named, so they can have unused elements, and
         // an element may be known by its size alone. Those have no stage mask and must not be
         // added: a zero mask would end the driver's list early.
         if (!m.stage_mask)
            continue;
         struct slang_texture_binding entry = {};
         entry.texture = (char *)where->image + where->image_stride * i;
         // A lookup texture is sampled with its own wrap and filter; other textures take those of
         // the pass that reads them, not of the pass that drew them.
         bool user = s == SLANG_TEXTURE_SEMANTIC_USER;
         entry.wrap = user ? shader->lut[i].wrap : shader->pass[pass].wrap;
         entry.filter = user ? shader->lut[i].filter : shader->pass[pass].filter;
         entry.stage_mask = m.stage_mask;
         entry.binding = m.binding;
         strlcpy(entry.id, slang_element_id(s, i, &texture_map, slang_texture_semantic_names).c_str(),
                 sizeof(entry.id));
         textures.push_back(entry);
         // slang_host_targets reads the feedback flag to keep the last pass out of the back
         // buffer. History element 0 is the current frame, so reading element 3 means keeping
         // three earlier frames; the largest request of all passes stays.
         if (s == SLANG_TEXTURE_SEMANTIC_PASS_FEEDBACK)
            shader->pass[i].feedback = true;
         else if (s == SLANG_TEXTURE_SEMANTIC_ORIGINAL_HISTORY && shader->history_size < i)
            shader->history_size = i;
      }
   }

   struct slang_texture_binding *texture_list = slang_closed_list(textures);
   if (!texture_list)
      return false;
   // Freeing the old list first means out must come in cleared or filled by an earlier call, never
   // with stray pointers.
   free(out->textures);
   out->textures = texture_list;
   out->texture_count = (uint32_t)textures.size();
   // The index runs over SLANG_CBUFFER_UBO and SLANG_CBUFFER_PUSH. A block without entries gets no
   // list, so with out handed in cleared its pointer stays NULL and its count 0.
   for (int j = 0; j < 2; j++)
   {
      if (uniforms[j].empty())
         continue;
      struct slang_uniform_binding *list = slang_closed_list(uniforms[j]);
      if (!list)
         return false;
      free(out->cbuffers[j].uniforms);
      out->cbuffers[j].uniforms = list;
      out->cbuffers[j].uniform_count = (uint32_t)uniforms[j].size();
   }
   return true;
}

// Has to run before compile(), which writes the registers from these decorations, and before the
// reflection, which reads the binding back. Just the first block of each kind is bound, as
// slang_check_blocks turns down a stage with more.
static void slang_bind_blocks(CompilerHLSL *compiler, const ShaderResources &resources)
{
   if (!resources.uniform_buffers.empty())
      compiler->set_decoration(resources.uniform_buffers[0].id, spv::DecorationBinding, 0);
   if (!resources.push_constant_buffers.empty())
   {
      ID push = resources.push_constant_buffers[0].id;
      compiler->set_decoration(push, spv::DecorationBinding, 1);
      // Without a descriptor set SPIRV-Cross leaves the block's register
      // to the HLSL compiler, which picks b0 when there is no uniform
      // block; the drivers bind it at b1.
      compiler->set_decoration(push, spv::DecorationDescriptorSet, 0);
   }
}

// A fragment input named "FragCoord" is the pixel's position. SPIRV-Cross
// remaps only vertex inputs to a semantic of one's choice, so the input is
// made the fragment-coordinate built-in instead, which it writes as
// "SV_Position".
static void slang_frag_coord(CompilerHLSL *compiler, const ShaderResources &resources)
{
   // The location goes first because a built-in is identified by its decoration and must not hold
   // a location as well.
   for (const Resource &input : resources.stage_inputs)
      if (input.name == "FragCoord")
      {
         compiler->unset_decoration(input.id, spv::DecorationLocation);
         compiler->set_decoration(input.id, spv::DecorationBuiltIn, spv::BuiltInFragCoord);
      }
}

// Runs before a new translation, to drop the old texts, and again after a failed one. Setting the
// pointers to NULL is what makes the repeated free harmless.
static void slang_clear_hlsl(struct video_shader_pass *pass)
{
   free(pass->vertex_hlsl);
   free(pass->pixel_hlsl);
   pass->vertex_hlsl = NULL;
   pass->pixel_hlsl = NULL;
}

// A format named in the shader's own text wins over the preset, 0 meaning that none was named. Of
// the preset's flags sRGB is tested before floating point, so a pass with both gets the sRGB
// format.
static uint32_t slang_output_format(const struct slang_pass_meta *meta, const struct video_shader_pass *pass)
{
   if (meta->format)
      return meta->format;
   if (pass->fbo.srgb_fbo)
      return SLANG_FORMAT_R8G8B8A8_SRGB;
   if (pass->fbo.fp_fbo)
      return SLANG_FORMAT_R16G16B16A16_SFLOAT;
   return SLANG_FORMAT_R8G8B8A8_UNORM;
}

bool slang_process(struct video_shader *shader, unsigned pass_index, unsigned shader_model,
                   const struct slang_semantics_map *map, struct slang_pass_semantics *out)
{
   if (pass_index >= shader->passes)
      return false;
   struct video_shader_pass *pass = &shader->pass[pass_index];
   struct slang_compiled_pass compiled = {};
   // Merging comes before the reflection because slang_build_maps takes the parameter names from
   // shader; an unmerged parameter would be reported as an unknown semantic.
   bool ok = slang_compile_pass(pass->source, &compiled) && slang_merge_parameters(&compiled.meta, shader);
   if (ok)
   {
      // An alias from the preset is kept; the name in the shader's text fills in only when there
      // is none. This must be done before slang_reflect_pass, which builds its maps from the
      // aliases.
      if (!pass->alias[0] && !str_is_empty(compiled.meta.name))
         strlcpy(pass->alias, compiled.meta.name, 63);
      out->format = slang_output_format(&compiled.meta, pass);
      slang_clear_hlsl(pass);
      // SPIRV-Cross reports errors by throwing, and no exception may leave here because callers
      // expect a plain false.
      try
      {
         CompilerHLSL vertex_compiler(std::move(compiled.vertex));
         CompilerHLSL fragment_compiler(std::move(compiled.fragment));
         ShaderResources vertex = vertex_compiler.get_shader_resources();
         ShaderResources fragment = fragment_compiler.get_shader_resources();
         slang_bind_blocks(&vertex_compiler, vertex);
         slang_bind_blocks(&fragment_compiler, fragment);

         // Every other option keeps its default, off.
         CompilerHLSL::Options options;
         options.shader_model = shader_model;
         vertex_compiler.set_hlsl_options(options);
         fragment_compiler.set_hlsl_options(options);
         slang_frag_coord(&fragment_compiler, fragment);

         std::string vertex_hlsl = vertex_compiler.compile();
         std::string pixel_hlsl = fragment_compiler.compile();
         // Copied with strdup because the strings die with this block and slang_clear_hlsl
         // releases the texts with free.
         pass->vertex_hlsl = strdup(vertex_hlsl.c_str());
         pass->pixel_hlsl = strdup(pixel_hlsl.c_str());
         ok =
            pass->vertex_hlsl && pass->pixel_hlsl &&
            slang_reflect_pass(&vertex_compiler, &fragment_compiler, &vertex, &fragment, shader, pass_index, map, out);
      }
      catch (const std::exception &e)
      {
         log_error("[slang]: SPIRV-Cross threw exception: %s.\n", e.what());
         ok = false;
      }
      // A failed reflection comes after both texts are set, so they are dropped here and the pass
      // is not left with HLSL that has no valid lists.
      if (!ok)
         slang_clear_hlsl(pass);
   }
   slang_pass_meta_free(&compiled.meta);
   return ok;
}
