/*
 * Feeds shader source through slang_process and compares the resulting semantics record, preset
 * and HLSL with what each source should give. A test writes source text into a numbered pass,
 * processes that pass against a map of the driver's records, and mostly compares addresses,
 * because the bindings point into those records instead of holding copies. The passes share one
 * preset, so aliases, parameters, feedback flags and the history size found in one call remain for
 * the next. The last test checks little itself and writes files for outside tools when an
 * environment variable names a folder.
 */
#include "gfx/drivers_shader/slang_process.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include <string>
#include <vector>

#include "gfx/drivers_shader/glslang_util.h"
#include "gfx/drivers_shader/slang_reflection.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/config_file.h"
#include "tests/gfx/slang_test_support.h"

// Passes that the slang processor accepts: what it hands the driver (the
// bindings, the addresses in the driver's records, the output format),
// what it writes into the preset, and the HLSL it makes.

namespace
{

// Each member must bring its own semicolon and line break. Shaders reach the members through the
// instance name params, while the block name Push is the one that shows up in the generated HLSL.
std::string push_block(const std::string &members)
{
   return "layout(push_constant) uniform Push\n{\n" + members + "} params;\n";
}

// Builds a fragment stage that adds use to the sampled Source. The expression makes the named
// resources really used, which counts because an unused block member is not rejected. It must have
// a type that can be added to a vec4. Source already takes binding 2, so declarations have to use
// others.
std::string fragment_using(const std::string &declarations, const std::string &use)
{
   return "layout(location = 0) in vec2 vTexCoord;\n"
          "layout(location = 0) out vec4 FragColor;\n"
          "layout(set = 0, binding = 2) uniform sampler2D Source;\n" +
          declarations +
          "void main()\n{\n"
          "   FragColor = texture(Source, vTexCoord) + " +
          use + ";\n}\n";
}

using slang_process_pass = slang_test;

// Linear search by exact name. The result points into the binding's own list and is valid only as
// long as that list is; null means the name isn't there.
const struct slang_uniform_binding *find_uniform(const struct slang_buffer_binding &b, const std::string &id)
{
   for (unsigned i = 0; i < b.uniform_count; i++)
      if (id == b.uniforms[i].id)
         return &b.uniforms[i];
   return nullptr;
}

TEST_F(slang_process_pass, without_blocks_gives_empty_buffers_and_keeps_the_callers_lists)
{
   write_pass(0, "plain.slang",
              "#version 450\n#pragma stage vertex\n"
              "layout(location = 0) in vec4 Position;\nlayout(location = 1) in vec2 TexCoord;\n"
              "layout(location = 0) out vec2 vTexCoord;\n"
              "void main() { gl_Position = Position; vTexCoord = TexCoord; }\n"
              "#pragma stage fragment\n" +
                 std::string(slang_test_fragment));
   // A recognisable address placed in the list pointer beforehand. If it is still there
   // afterwards, the processor neither allocated nor cleared the pointer for an empty block.
   struct slang_uniform_binding marker = {};
   semantics[0].cbuffers[SLANG_CBUFFER_UBO].uniforms = &marker;
   struct slang_semantics_map map = map_for(0);
   ASSERT_TRUE(slang_process(shader, 0, 40, &map, &semantics[0]));
   const struct slang_buffer_binding &ubo = semantics[0].cbuffers[SLANG_CBUFFER_UBO];
   const struct slang_buffer_binding &push = semantics[0].cbuffers[SLANG_CBUFFER_PUSH];
   EXPECT_EQ(ubo.stage_mask, 0u);
   EXPECT_EQ(ubo.size, 0u);
   EXPECT_EQ(ubo.binding, 0u);
   EXPECT_EQ(push.stage_mask, 0u);
   EXPECT_EQ(push.size, 0u);
   // The binding numbers are fixed, 0 for the uniform block and 1 for push constants, and are set
   // even when the shader has neither block.
   EXPECT_EQ(push.binding, 1u);
   EXPECT_EQ(ubo.uniform_count, 0u);
   EXPECT_EQ(ubo.uniforms, &marker) << "an empty list is not allocated";
   EXPECT_EQ(push.uniforms, nullptr);
   // The marker is a local variable, so the pointer is taken out again before the fixture could be
   // left with an address that no longer exists.
   semantics[0].cbuffers[SLANG_CBUFFER_UBO].uniforms = nullptr;
   ASSERT_EQ(semantics[0].texture_count, 1u);
   EXPECT_EQ(semantics[0].textures[1].stage_mask, 0u) << "a cleared entry ends the list";
}

TEST_F(slang_process_pass, block_sizes_round_up_to_16_and_push_constants_stop_at_128_bytes)
{
   // 64 bytes of MVP and a float: 68 declared.
   write_pass(0, "sizes.slang",
              slang_test_source("layout(std140, set = 0, binding = 0) uniform UBO { mat4 MVP; float Strength; } "
                                "global;\n#pragma parameter Strength \"Strength\" 0.5 0.0 1.0 0.1\n" +
                                   push_block("vec4 SourceSize;\nvec4 pad[6];\nvec4 OutputSize;\n"),
                                slang_test_vertex,
                                fragment_using("", "global.Strength * params.SourceSize * params.OutputSize")));
   std::string log;
   ASSERT_TRUE(process(0, &log)) << log;
   // 68 bytes round up to the next multiple of 16, which is 5 * 16 = 80.
   EXPECT_EQ(semantics[0].cbuffers[SLANG_CBUFFER_UBO].size, 80u);
   // One vec4, six of padding and one more make 8 * 16 = 128 bytes, which is exactly the limit and
   // already a multiple of 16.
   EXPECT_EQ(semantics[0].cbuffers[SLANG_CBUFFER_PUSH].size, 128u);
   EXPECT_EQ(semantics[0].cbuffers[SLANG_CBUFFER_UBO].stage_mask, 3u) << "declared before the stages: both";
   EXPECT_EQ(semantics[0].cbuffers[SLANG_CBUFFER_PUSH].stage_mask, 3u);
}

// Every kind of entry of the lists: the address it names in the driver's
// records, its size, offset and name.
TEST_F(slang_process_pass, entries_name_the_drivers_records)
{
   write_plain_pass(0, "");
   // Pass 0 gets settings that must not turn up below: when pass 1 samples its output as Source,
   // the wrap and filter come from pass 1, the reader.
   shader->pass[0].wrap = VIDEO_WRAP_REPEAT;
   shader->pass[0].filter = VIDEO_FILTER_NEAREST;
   // The alias gives pass 0 a second set of names, so FirstFeedback and FirstSize in the next pass
   // must lead to pass 0's records.
   strlcpy(shader->pass[0].alias, "First", sizeof(shader->pass[0].alias));
   // Only the second lookup texture is sampled. An index mixed up with the first would give a
   // different address, name, wrap and filter.
   shader->luts = 2;
   strlcpy(shader->lut[0].id, "Noise", sizeof(shader->lut[0].id));
   strlcpy(shader->lut[1].id, "Palette", sizeof(shader->lut[1].id));
   shader->lut[1].wrap = VIDEO_WRAP_MIRRORED_REPEAT;
   shader->lut[1].filter = VIDEO_FILTER_LINEAR;
   // The bindings follow declaration order, which differs on purpose from the order expected in
   // the list. OriginalHistory has no number and must be taken as element 0.
   std::string textures = "layout(set = 0, binding = 3) uniform sampler2D Palette;\n"
                          "layout(set = 0, binding = 4) uniform sampler2D OriginalHistory3;\n"
                          "layout(set = 0, binding = 5) uniform sampler2D FirstFeedback;\n"
                          "layout(set = 0, binding = 6) uniform sampler2D PassOutput2;\n"
                          "layout(set = 0, binding = 7) uniform sampler2D OriginalHistory;\n";
   // FrameCount and Strength take 4 bytes each and end at offset 40. The next vec4 has to start at
   // a multiple of 16, so PaletteSize is at 48, FirstSize at 64 and OriginalHistorySize1 at 80.
   std::string members = "vec4 OutputSize;\nvec4 FinalViewportSize;\nuint FrameCount;\nfloat Strength;\n"
                         "vec4 PaletteSize;\nvec4 FirstSize;\nvec4 OriginalHistorySize1;\n";
   write_pass(1, "entries.slang",
              slang_test_source(std::string(slang_test_declarations) + push_block(members) +
                                   "#pragma parameter Strength \"Strength\" 0.5 0.0 1.0 0.1\n",
                                slang_test_vertex,
                                fragment_using(textures,
                                               "texture(Palette, vTexCoord) + texture(OriginalHistory3, vTexCoord) + "
                                               "texture(FirstFeedback, vTexCoord) + texture(PassOutput2, vTexCoord) + "
                                               "texture(OriginalHistory, vTexCoord) + params.OutputSize + "
                                               "params.FinalViewportSize + float(params.FrameCount) * "
                                               "params.Strength + params.PaletteSize + params.FirstSize + "
                                               "params.OriginalHistorySize1")));
   // Pass 1 samples PassOutput2, so a pass 2 is put in place before pass 1 is processed.
   write_plain_pass(2, "");
   shader->pass[1].wrap = VIDEO_WRAP_EDGE;
   ASSERT_TRUE(process(0));
   std::string log;
   ASSERT_TRUE(process(1, &log)) << log;

   struct expected_texture
   {
      const char *id;
      void *view;
      unsigned binding;
      enum video_shader_wrap_mode wrap;
      enum video_shader_filter filter;
   };
   // In semantic order, then element order.
   const std::vector<expected_texture> want = {
      {"Source", &targets[0].view, 2, VIDEO_WRAP_EDGE, VIDEO_FILTER_UNSPEC},
      {"OriginalHistory0", &history[0].view, 7, VIDEO_WRAP_EDGE, VIDEO_FILTER_UNSPEC},
      {"OriginalHistory3", &history[3].view, 4, VIDEO_WRAP_EDGE, VIDEO_FILTER_UNSPEC},
      {"PassOutput2", &targets[2].view, 6, VIDEO_WRAP_EDGE, VIDEO_FILTER_UNSPEC},
      {"PassFeedback0", &feedback[0].view, 5, VIDEO_WRAP_EDGE, VIDEO_FILTER_UNSPEC},
      {"Palette", &luts[1].view, 3, VIDEO_WRAP_MIRRORED_REPEAT, VIDEO_FILTER_LINEAR},
   };
   ASSERT_EQ(semantics[1].texture_count, want.size());
   for (size_t i = 0; i < want.size(); i++)
   {
      SCOPED_TRACE(want[i].id);
      const struct slang_texture_binding &t = semantics[1].textures[i];
      EXPECT_STREQ(t.id, want[i].id);
      // Compares the address of the driver's record, so a binding to an equal record at another
      // index would still fail.
      EXPECT_EQ(t.texture, want[i].view);
      EXPECT_EQ(t.binding, want[i].binding);
      EXPECT_EQ(t.stage_mask, (uint32_t)SLANG_STAGE_FRAGMENT_MASK);
      EXPECT_EQ(t.wrap, want[i].wrap);
      EXPECT_EQ(t.filter, want[i].filter);
   }
   // The entry after the last texture must have an empty stage mask, which lets a reader stop
   // there without knowing the count.
   EXPECT_EQ(semantics[1].textures[want.size()].stage_mask, 0u);
   EXPECT_TRUE(shader->pass[0].feedback) << "a later pass samples its feedback";
   EXPECT_FALSE(shader->pass[1].feedback);
   // The history size is the highest element that was asked for, not the number of history
   // textures: elements 0 and 3 are sampled and the size of 1 is read, which gives 3.
   EXPECT_EQ(shader->history_size, 3u);

   struct expected_uniform
   {
      const char *id;
      const void *data;
      uint32_t size;
      uint32_t offset;
   };
   // Entries with one record per pass must use the index of the pass being processed, here 1, as
   // for OutputSize and FrameCount. Strength points at the parameter's current field, so a value
   // changed later is seen without processing again.
   const std::vector<expected_uniform> push = {
      {"OutputSize", targets[1].size, 16, 0},
      {"FinalViewportSize", final_viewport, 16, 16},
      {"FrameCount", &frame_counts[1], 4, 32},
      {"Strength", &shader->parameters[0].current, 4, 36},
      {"OriginalHistorySize1", history[1].size, 16, 80},
      {"PassOutputSize0", targets[0].size, 16, 64}, // by its semantic, not its alias
      {"PaletteSize", luts[1].size, 16, 48},
   };
   const struct slang_buffer_binding &pb = semantics[1].cbuffers[SLANG_CBUFFER_PUSH];
   ASSERT_EQ(pb.uniform_count, push.size());
   for (size_t i = 0; i < push.size(); i++)
   {
      SCOPED_TRACE(push[i].id);
      // The semantics first, the parameters, then the sizes by semantic.
      EXPECT_STREQ(pb.uniforms[i].id, push[i].id);
      EXPECT_EQ(pb.uniforms[i].data, push[i].data);
      EXPECT_EQ(pb.uniforms[i].size, push[i].size);
      EXPECT_EQ(pb.uniforms[i].offset, push[i].offset);
   }
   // As with the textures, a cleared entry follows the list; here a size of 0 marks the end.
   EXPECT_EQ(pb.uniforms[push.size()].size, 0u);
   // The matrix comes from the shared declarations and sits in the uniform block, not among the
   // push constants. Its 64 bytes are 4 * 4 floats.
   const struct slang_uniform_binding *matrix = find_uniform(semantics[1].cbuffers[SLANG_CBUFFER_UBO], "MVP");
   ASSERT_NE(matrix, nullptr);
   EXPECT_EQ(matrix->data, mvp);
   EXPECT_EQ(matrix->size, 64u);
   EXPECT_EQ(matrix->offset, 0u);
   EXPECT_EQ(semantics[1].cbuffers[SLANG_CBUFFER_PUSH].binding, 1u);
}

// The last element each semantic keeps is accepted; one beyond fails
// (slang_reflection_test).
TEST_F(slang_process_pass, last_elements_are_accepted)
{
   write_plain_pass(0, "");
   shader->luts = 1;
   strlcpy(shader->lut[0].id, "Noise", sizeof(shader->lut[0].id));
   write_pass(1, "last.slang",
              slang_test_source(slang_test_declarations, slang_test_vertex,
                                fragment_using("layout(set = 0, binding = 3) uniform sampler2D OriginalHistory128;\n"
                                               "layout(set = 0, binding = 4) uniform sampler2D PassFeedback1;\n"
                                               "layout(set = 0, binding = 5) uniform sampler2D User0;\n",
                                               "texture(OriginalHistory128, vTexCoord) + "
                                               "texture(PassFeedback1, vTexCoord) + texture(User0, vTexCoord)")));
   std::string log;
   ASSERT_TRUE(process(1, &log)) << log;
   // The highest index counts here as well, so asking for element 128 alone gives a size of 128.
   EXPECT_EQ(shader->history_size, 128u);
   EXPECT_TRUE(shader->pass[1].feedback) << "a pass may read its own previous output";
   // Source and the three textures declared here. By semantic, the history comes second, the
   // feedback third and the lookup texture last.
   ASSERT_EQ(semantics[1].texture_count, 4u);
   EXPECT_EQ(semantics[1].textures[1].texture, &history[128].view);
   // The shader asks for it as User0, but the entry carries the id from the preset, so code that
   // searches the list has to use that id.
   EXPECT_STREQ(semantics[1].textures[3].id, "Noise") << "a lookup texture by its name";
}

// The member is a float declared as a parameter. Were the name matched against the semantics
// first, it would be bound to the 64-byte matrix, although the block has room for only 4 bytes.
TEST_F(slang_process_pass, a_parameter_named_like_a_semantic_is_a_parameter)
{
   write_pass(0, "mvp.slang",
              slang_test_source("layout(std140, set = 0, binding = 0) uniform UBO { float MVP; } global;\n"
                                "#pragma parameter MVP \"Not a matrix\" 0.25 0.0 1.0 0.05\n",
                                "layout(location = 0) in vec4 Position;\nlayout(location = 1) in vec2 TexCoord;\n"
                                "layout(location = 0) out vec2 vTexCoord;\n"
                                "void main() { gl_Position = Position * global.MVP; vTexCoord = TexCoord; }\n",
                                slang_test_fragment));
   std::string log;
   ASSERT_TRUE(process(0, &log)) << log;
   const struct slang_buffer_binding &ubo = semantics[0].cbuffers[SLANG_CBUFFER_UBO];
   ASSERT_EQ(ubo.uniform_count, 1u);
   EXPECT_STREQ(ubo.uniforms[0].id, "MVP");
   EXPECT_EQ(ubo.uniforms[0].data, &shader->parameters[0].current);
   EXPECT_EQ(ubo.uniforms[0].size, 4u);
   // The log shows it among the parameters, by its index 0, and not as the matrix.
   EXPECT_NE(log.find("[slang]:     #0 (Offset: 0)\n"), std::string::npos) << log;
}

TEST_F(slang_process_pass, output_format_from_the_pragma_else_the_framebuffer_requests)
{
   struct format_case
   {
      const char *pragma;
      bool srgb, fp;
      uint32_t format;
   };
   const format_case cases[] = {
      {"", false, false, 7},
      {"", false, true, 21},
      {"", true, false, 10},
      {"", true, true, 10}, // sRGB wins
      {"#pragma format R8G8B8A8_UNORM\n", true, true, 7},
      {"#pragma format R32G32B32A32_SFLOAT\n", false, false, 30},
   };
   for (const format_case &c : cases)
   {
      SCOPED_TRACE(std::string(c.pragma) + (c.srgb ? " srgb" : "") + (c.fp ? " float" : ""));
      // The source is written anew and both flags are set in every round, so no case depends on
      // the one before it.
      write_plain_pass(0, c.pragma);
      shader->pass[0].fbo.srgb_fbo = c.srgb;
      shader->pass[0].fbo.fp_fbo = c.fp;
      ASSERT_TRUE(process(0));
      EXPECT_EQ(semantics[0].format, c.format);
   }
}

TEST_F(slang_process_pass, the_pragma_name_is_the_alias_unless_the_preset_gave_one)
{
   write_plain_pass(0, "#pragma name Blur\n");
   ASSERT_TRUE(process(0));
   EXPECT_STREQ(shader->pass[0].alias, "Blur");
   strlcpy(shader->pass[0].alias, "Mine", sizeof(shader->pass[0].alias));
   ASSERT_TRUE(process(0));
   EXPECT_STREQ(shader->pass[0].alias, "Mine");
}

TEST_F(slang_process_pass, parameters_stay_merged_when_a_later_step_fails)
{
   write_plain_pass(0, "#pragma parameter Glow \"Glow\" 0.5 0.0 1.0 0.1\n" + push_block("vec4 Mystery;\n"));
   // Mystery is used nowhere, so the pass passes; a second pass reading
   // it fails.
   ASSERT_TRUE(process(0));
   // Mystery is neither a known semantic nor a declared parameter. Reading it in the fragment
   // stage makes the member active, and then nothing can be bound to it.
   write_pass(1, "mystery.slang",
              slang_test_source(std::string(slang_test_declarations) +
                                   "#pragma parameter Shine \"Shine\" 0.5 0.0 1.0 0.1\n" +
                                   push_block("vec4 Mystery;\n"),
                                slang_test_vertex, fragment_using("", "params.Mystery")));
   EXPECT_FALSE(process(1));
   // Glow from the first pass and Shine from the failed one. Parameters are merged into the preset
   // before the step that fails, so a caller can't take a false result to mean that the preset is
   // unchanged.
   ASSERT_EQ(shader->num_parameters, 2u);
   EXPECT_STREQ(shader->parameters[1].id, "Shine");
}

// SPIRV-Cross leaves the push-constant block's register to the HLSL
// compiler unless the block has a descriptor set; without a uniform block
// that compiler would pick b0, where the driver binds nothing.
TEST_F(slang_process_pass, push_constants_name_the_register_they_are_bound_to)
{
   // The matrix is in the push block, so the shader has no uniform block at all and both stages
   // read the push constants.
   write_pass(0, "push.slang",
              slang_test_source(push_block("mat4 MVP;\nvec4 SourceSize;\n"),
                                "layout(location = 0) in vec4 Position;\nlayout(location = 1) in vec2 TexCoord;\n"
                                "layout(location = 0) out vec2 vTexCoord;\n"
                                "void main() { gl_Position = params.MVP * Position; vTexCoord = TexCoord; }\n",
                                fragment_using("", "params.SourceSize")));
   ASSERT_TRUE(process(0));
   EXPECT_EQ(semantics[0].cbuffers[SLANG_CBUFFER_PUSH].binding, 1u);
   for (const char *text : {shader->pass[0].vertex_hlsl, shader->pass[0].pixel_hlsl})
   {
      // The search below needs a real string, so a missing text must stop the test here.
      ASSERT_NE(text, nullptr);
      // The register number has to agree with the binding reported above: the driver goes by one
      // and the compiled shader by the other.
      EXPECT_NE(strstr(text, "cbuffer Push : register(b1)"), nullptr) << text;
   }
}

TEST_F(slang_process_pass, the_reflection_is_logged)
{
   // Glow follows one vec4, which is why its offset in the expected log is 16.
   write_pass(0, "logged.slang",
              slang_test_source(std::string(slang_test_declarations) + push_block("vec4 SourceSize;\nfloat Glow;\n") +
                                   "#pragma parameter Glow \"Glow\" 0.5 0.0 1.0 0.1\n",
                                slang_test_vertex, fragment_using("", "params.SourceSize * params.Glow")));
   std::string log;
   ASSERT_TRUE(process(0, &log));
   // The whole report is searched as one string, so an extra, missing or reordered line fails the
   // test. Members of both blocks are listed after both headings, and only the words Offset and
   // PushOffset tell which block a member is in.
   EXPECT_NE(log.find("[INFO] [slang]: Reflection\n"
                      "[INFO] [slang]:   Textures:\n"
                      "[INFO] [slang]:      Source (#0)\n"
                      "[INFO] [slang]:\n"
                      "[INFO] [slang]:   Uniforms (Vertex: yes, Fragment: yes):\n"
                      "[INFO] [slang]:   Push Constants (Vertex: yes, Fragment: yes):\n"
                      "[INFO] [slang]:      MVP (Offset: 0)\n"
                      "[INFO] [slang]:      SourceSize (#0) (PushOffset: 0)\n"
                      "[INFO] [slang]:\n"
                      "[INFO] [slang]:   Parameters:\n"
                      "[INFO] [slang]:     #0 (PushOffset: 16)\n"),
             std::string::npos)
      << log;
}

// A fragment input named "FragCoord" stands for the pixel's position.
// SPIRV-Cross's semantic remap, the way one would ask for it, reaches only
// vertex inputs: the first test shows that (should a later SPIRV-Cross
// change it, it fails and says so); the second that the processor makes
// the input "SV_Position" all the same.
const char *const frag_coord_fragment = "#version 450\n"
                                        "layout(location = 0) in vec2 vTexCoord;\n"
                                        "layout(location = 1) in vec4 FragCoord;\n"
                                        "layout(location = 0) out vec4 FragColor;\n"
                                        "void main() { FragColor = FragCoord * 0.001 + vec4(vTexCoord, 0.0, 1.0); }\n";

TEST(slang_frag_coord, spirv_cross_remaps_vertex_inputs_only)
{
   std::vector<uint32_t> words;
   ASSERT_TRUE(glslang_compile_stage(frag_coord_fragment, GLSLANG_STAGE_FRAGMENT, &words));
   spirv_cross::CompilerHLSL compiler(words);
   spirv_cross::CompilerHLSL::Options options;
   options.shader_model = 40;
   compiler.set_hlsl_options(options);
   // Location 1 is where FragCoord is declared, so this remap would apply if fragment inputs were
   // covered by it.
   compiler.add_vertex_attribute_remap({1, "SV_Position"});
   // A vec4 is already written as float4 in HLSL, so the callback leaves the type as it was and
   // can't supply the semantic either.
   compiler.set_variable_type_remap_callback(
      [](const spirv_cross::SPIRType &, const std::string &name, std::string &type) {
         if (name == "FragCoord")
            type = "float4";
      });
   std::string hlsl = compiler.compile();
   // The input keeps the ordinary semantic made from its location, TEXCOORD1.
   EXPECT_NE(hlsl.find("float4 FragCoord : TEXCOORD1;"), std::string::npos) << hlsl;
   EXPECT_EQ(hlsl.find("SV_Position"), std::string::npos) << hlsl;
}

TEST_F(slang_process_pass, frag_coord_becomes_the_pixel_position)
{
   // GLSL wants the version line at the top of a shader. It is cut off here because the stage text
   // is joined on behind the shared declarations.
   std::string fragment = std::string(frag_coord_fragment).substr(strlen("#version 450\n"));
   write_pass(0, "fragcoord.slang", slang_test_source(slang_test_declarations, slang_test_vertex, fragment));
   std::string log;
   ASSERT_TRUE(process(0, &log)) << log;
   std::string hlsl = shader->pass[0].pixel_hlsl;
   EXPECT_NE(hlsl.find(": SV_Position;"), std::string::npos) << hlsl;
   // The old semantic has to be gone, so the input was really renamed and SV_Position wasn't just
   // added somewhere else in the text.
   EXPECT_EQ(hlsl.find("TEXCOORD1"), std::string::npos) << hlsl;
}

// What Debian's spirv-val and spirv-cross judge (tests/gfx/slang_end_to_end.py
// tools): for every pass of every preset in the folder, our SPIR-V, our
// HLSL at shader models 40 and 50 and what our reflection found.
std::string reflection_json(const struct slang_pass_semantics &s)
{
   std::string json = "{\"ubo_size\": " + std::to_string(s.cbuffers[SLANG_CBUFFER_UBO].size) +
                      ", \"push_size\": " + std::to_string(s.cbuffers[SLANG_CBUFFER_PUSH].size) + ", \"members\": [";
   // The separator is empty before the first element and a comma afterwards, so there is no comma
   // at the start or end of the list and an empty list stays valid JSON.
   const char *sep = "";
   // The two blocks are visited by index and written to one list, so each member names its own
   // block. Offsets count from the start of that block, and the same offset may occur twice.
   for (int j = 0; j < 2; j++)
      for (unsigned i = 0; i < s.cbuffers[j].uniform_count; i++)
      {
         const struct slang_uniform_binding &u = s.cbuffers[j].uniforms[i];
         json += std::string(sep) + "{\"block\": \"" + (j == SLANG_CBUFFER_UBO ? "ubo" : "push") + "\", \"name\": \"" +
                 u.id + "\", \"offset\": " + std::to_string(u.offset) + "}";
         sep = ", ";
      }
   json += "], \"textures\": [";
   // Reset because the textures start a new list; otherwise it would begin with a comma whenever
   // there were members.
   sep = "";
   for (unsigned i = 0; i < s.texture_count; i++)
   {
      json += std::string(sep) + "{\"name\": \"" + s.textures[i].id +
              "\", \"binding\": " + std::to_string(s.textures[i].binding) + "}";
      sep = ", ";
   }
   return json + "]}\n";
}

// Copies the words as they lie in memory. The length is passed explicitly because SPIR-V contains
// zero bytes, at which a string built from the pointer alone would end.
std::string words_bytes(const std::vector<uint32_t> &words)
{
   return std::string((const char *)words.data(), words.size() * sizeof(uint32_t));
}

using slang_reference = slang_test;

TEST_F(slang_reference, output_for_outside_tools)
{
   // In an ordinary run the variable is not set and the test is skipped, since it needs a folder
   // of presets and leaves its output files there.
   const char *folder = getenv("VANTORO_SLANG_REFERENCE_DIR");
   if (!folder)
      GTEST_SKIP() << "run by tests/gfx/slang_end_to_end.py tools";
   WIN32_FIND_DATAA found;
   HANDLE find = FindFirstFileA((std::string(folder) + "\\*.slangp").c_str(), &found);
   ASSERT_NE(find, INVALID_HANDLE_VALUE);
   // The first match has already been delivered by FindFirstFileA, so the body runs before the
   // next one is asked for.
   do
   {
      std::string name = found.cFileName;
      SCOPED_TRACE(name);
      std::string path = std::string(folder) + "\\" + name;
      struct config_file *conf = config_file_load(path.c_str(), 0, NULL);
      ASSERT_NE(conf, nullptr);
      // One preset record serves all files. Clearing it keeps passes, aliases and parameters of
      // the previous preset out of the next.
      memset(shader, 0, sizeof(*shader));
      ASSERT_TRUE(video_shader_read_preset(conf, shader));
      config_file_free(conf);
      // Paths in a preset are relative to the preset's own location, so they have to be resolved
      // before the pass sources are opened.
      video_shader_resolve_relative(shader, path.c_str());
      // Output files are named after the preset: crt.slangp gives crt-0.vert.spv for the first
      // pass and crt-0.40.vs.hlsl for its vertex shader at model 40.
      std::string stem = path.substr(0, path.size() - strlen(".slangp"));
      for (unsigned i = 0; i < shader->passes; i++)
      {
         std::string base = stem + "-" + std::to_string(i);
         struct slang_compiled_pass compiled = {};
         // Compiles the source separately because the SPIR-V words are wanted as files, while
         // slang_process leaves only HLSL in the pass.
         ASSERT_TRUE(slang_compile_pass(shader->pass[i].source, &compiled));
         // Only the SPIR-V words are used further on, so the metadata can be released at once.
         slang_pass_meta_free(&compiled.meta);
         EXPECT_TRUE(test_write_file(base + ".vert.spv", words_bytes(compiled.vertex)));
         EXPECT_TRUE(test_write_file(base + ".frag.spv", words_bytes(compiled.fragment)));
         for (unsigned model : {40u, 50u})
         {
            struct slang_semantics_map map = map_for(i);
            // A fresh record for each shader model, hiding the fixture's member of the same name.
            // It starts zeroed and is freed at the end of the same round.
            struct slang_pass_semantics semantics = {};
            ASSERT_TRUE(slang_process(shader, i, model, &map, &semantics));
            std::string prefix = base + "." + std::to_string(model);
            EXPECT_TRUE(test_write_file(prefix + ".vs.hlsl", shader->pass[i].vertex_hlsl));
            EXPECT_TRUE(test_write_file(prefix + ".ps.hlsl", shader->pass[i].pixel_hlsl));
            // The reflection is written for one model only, as its file name has no model number
            // and a second run would overwrite it.
            if (model == 40)
               EXPECT_TRUE(test_write_file(base + ".reflection.json", reflection_json(semantics)));
            slang_pass_semantics_free(&semantics);
            // The HLSL texts belong to the preset's pass and come from the C heap. They are
            // released after being written to files, since the next model stores new ones in the
            // same fields.
            free(shader->pass[i].vertex_hlsl);
            free(shader->pass[i].pixel_hlsl);
            // Cleared so that neither the next run nor later cleanup finds a pointer to freed
            // memory.
            shader->pass[i].vertex_hlsl = shader->pass[i].pixel_hlsl = nullptr;
         }
      }
   } while (FindNextFileA(find, &found));
   FindClose(find);
}

} // namespace
