/*
 * Builds small slang passes that each break a rule of reflection or fail to compile, and checks
 * which message the log then holds. The table in the first test gives the pieces of a pass; run()
 * joins them with the plain stages, has the last pass processed, and looks for the message and for
 * the presence or absence of the general reflection line. SetUp and TearDown are called around
 * each row, so a row does not build on the one before. The remaining tests call the name lookups
 * directly, without a shader or a file.
 */
#include "gfx/drivers_shader/slang_reflection.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "kelora-common/compat/compat_strl.h"
#include "tests/gfx/slang_test_support.h"

// Every check of a pass's resources and members, each shown by a small
// pass that breaks it, and the name lookups.

namespace
{

// The stages reach a member through params, so Strength declared here is read as params.Strength.
// Each member needs its own semicolon.
std::string push_block(const std::string &members)
{
   return "layout(push_constant) uniform Push\n{\n" + members + "} params;\n";
}

// A fragment stage that adds `use` to the sampled Source.
std::string fragment_using(const std::string &declarations, const std::string &use,
                           const char *texture = "layout(set = 0, binding = 2) uniform sampler2D Source;\n")
{
   // `use` has to be a vec4 or a scalar, as it is added to the vec4 from texture(); rows with
   // narrower members widen them with .xyxy. A replacement for `texture` must still declare a
   // sampler called Source, which the body samples. The default stands at binding 2 and the
   // uniform block at 0, so extra resources take 1 or 3 unless a clash is wanted.
   return "layout(location = 0) in vec2 vTexCoord;\n"
          "layout(location = 0) out vec4 FragColor;\n" +
          std::string(texture) + declarations +
          "void main()\n{\n"
          "   FragColor = texture(Source, vTexCoord) + " +
          use + ";\n}\n";
}

// A vertex stage with the plain inputs that adds `use` to the position.
std::string vertex_using(const std::string &declarations, const std::string &use,
                         const char *inputs = "layout(location = 0) in vec4 Position;\n"
                                              "layout(location = 1) in vec2 TexCoord;\n")
{
   // global.MVP comes from the uniform block in the shared declarations, so a block given in its
   // place must keep both names. Other inputs may change the locations, but Position and TexCoord
   // must stay declared for the body.
   return std::string(inputs) + declarations +
          "layout(location = 0) out vec2 vTexCoord;\n"
          "void main()\n{\n"
          "   gl_Position = global.MVP * Position + " +
          use + ";\n   vTexCoord = TexCoord;\n}\n";
}

// One row of the table. The rows fill these fields by position and leave out the tail, so a new
// field belongs at the end with a default; in the middle it would shift the values that follow it.
struct check_case
{
   const char *name;
   std::string declarations; // seen by both stages
   std::string vertex;       // empty: the plain stage
   std::string fragment;
   const char *message;
   // False for alias clashes and compiler failures, where run() demands that the general line is
   // absent.
   bool reflection;     // a reflection check: the general line follows
   // Must be at least 1, because the checked index is passes - 1 and unsigned. A value of 2 gives
   // a plain pass 0 and checks pass 1.
   unsigned passes = 1; // the pass checked is the last
   unsigned luts = 0;
   const char *alias0 = "";
   // Goes to pass 1 when there are two passes and also names lookup texture 0 when there is one,
   // so a single string produces the clash between a pass and a texture.
   const char *alias1 = "";
   const char *parameters = ""; // "#pragma parameter" lines
   const char *uniform_block = slang_test_declarations;
};

struct slang_reflection_checks : slang_test
{
   void run(const check_case &c)
   {
      SCOPED_TRACE(c.name);
      std::string decl = std::string(c.uniform_block) + c.declarations + c.parameters;
      std::string vertex = c.vertex.empty() ? slang_test_vertex : c.vertex;
      std::string fragment = c.fragment.empty() ? slang_test_fragment : c.fragment;
      // Earlier passes have to exist so that a message about "pass #1" can arise at all. With
      // passes at 1 the loop writes none.
      for (unsigned p = 0; p + 1 < c.passes; p++)
         write_plain_pass(p, "");
      write_pass(c.passes - 1, "checked.slang", slang_test_source(decl, vertex, fragment));
      strlcpy(shader->pass[0].alias, c.alias0, sizeof(shader->pass[0].alias));
      if (c.passes > 1)
         strlcpy(shader->pass[1].alias, c.alias1, sizeof(shader->pass[1].alias));
      shader->luts = c.luts;
      for (unsigned j = 0; j < c.luts; j++)
         snprintf(shader->lut[j].id, sizeof(shader->lut[j].id), "%s", j == 0 && *c.alias1 ? c.alias1 : "LUT");

      std::string log;
      EXPECT_FALSE(process(c.passes - 1, &log));
      // The position is kept because the general line must come after the specific one. If the
      // message is missing, the search from npos finds nothing either, so both checks fail.
      size_t at = log.find(c.message);
      EXPECT_NE(at, std::string::npos) << log;
      const char *general = "[slang]: Failed to reflect SPIR-V. Resource usage is inconsistent with expectations.\n";
      if (c.reflection)
         EXPECT_NE(log.find(general, at), std::string::npos) << log;
      else
         EXPECT_EQ(log.find(general), std::string::npos) << log;
      // A failed pass must leave no HLSL for either stage, also where only one of the two is at
      // fault.
      EXPECT_EQ(shader->pass[c.passes - 1].vertex_hlsl, nullptr);
      EXPECT_EQ(shader->pass[c.passes - 1].pixel_hlsl, nullptr);
   }
};

TEST_F(slang_reflection_checks, each_broken_rule_fails_with_its_message)
{
   // Binding 3 is free in the plain pass, so a row with this texture fails for its stage or its
   // name and not for a clash of bindings.
   const char *texture3 = "layout(set = 0, binding = 3) uniform sampler2D Tex;\n";
   // Several rows sit right at a limit. The push block of 132 bytes is a vec4 of 16, seven more of
   // 112 and a float of 4. MVP lies at 0 in the vertex block but at 16 behind a vec4 in the
   // fragment block. With 129 history elements, 0 to 128, index 129 is the first refused;
   // 4294967296 and 0x100000000 are 2^32 and would become 0 if cut to 32 bits. The sample mask row
   // puts a second statement into `use`, whose closing semicolon comes from fragment_using().
   const std::vector<check_case> cases = {
      {"storage buffer", "", "",
       fragment_using("layout(std430, set = 0, binding = 3) buffer Data { vec4 d[]; } data;\n", "data.d[0]"),
       "[slang]: Invalid resource type detected.\n", true},
      {"texture in the vertex stage", "", vertex_using(texture3, "textureLod(Tex, vec2(0.0), 0.0)"), "",
       "[slang]: Invalid resource type detected.\n", true},
      {"three attributes", "",
       vertex_using("layout(location = 2) in vec4 Extra;\n", "Extra",
                    "layout(location = 0) in vec4 Position;\nlayout(location = 1) in vec2 TexCoord;\n"),
       "", "[slang]: Vertex must have two attributes.\n", true},
      {"two targets", "", "",
       "layout(location = 0) in vec2 vTexCoord;\nlayout(location = 0) out vec4 FragColor;\n"
       "layout(location = 1) out vec4 Second;\nlayout(set = 0, binding = 2) uniform sampler2D Source;\n"
       "void main() { FragColor = texture(Source, vTexCoord); Second = FragColor; }\n",
       "[slang]: Multiple render targets not supported.\n", true},
      {"target at location 1", "", "",
       "layout(location = 0) in vec2 vTexCoord;\nlayout(location = 1) out vec4 FragColor;\n"
       "layout(set = 0, binding = 2) uniform sampler2D Source;\n"
       "void main() { FragColor = texture(Source, vTexCoord); }\n",
       "[slang]: Render target must use location = 0.\n", true},
      {"attributes at 0 and 2", "",
       vertex_using("", "vec4(0.0)",
                    "layout(location = 0) in vec4 Position;\nlayout(location = 2) in vec2 TexCoord;\n"),
       "", "[slang]: The two vertex attributes do not use location = 0 and location = 1.\n", true},
      {"two vertex uniform blocks", "",
       vertex_using("layout(std140, set = 0, binding = 1) uniform Second { vec4 OutputSize; } second;\n",
                    "second.OutputSize"),
       "", "[slang]: Vertex must use zero or one uniform buffer.\n", true},
      {"two fragment uniform blocks", "", "",
       fragment_using("layout(std140, set = 0, binding = 1) uniform Second { vec4 OutputSize; } second;\n",
                      "second.OutputSize"),
       "[slang]: Fragment must use zero or one uniform buffer.\n", true},
      {"uniform block in set 1", "", "", "", "[slang]: Resources must use descriptor set #0.\n", true, 1, 0, "", "", "",
       "layout(std140, set = 1, binding = 0) uniform UBO { mat4 MVP; } global;\n"},
      {"push constants of 132 bytes", push_block("vec4 SourceSize;\nvec4 pad[7];\nfloat tail;\n"), "",
       fragment_using("", "params.SourceSize"),
       "[slang]: Exceeded maximum size of 128 bytes for push constant buffer.\n", true},
      {"unknown member", push_block("vec4 Mystery;\n"), "", fragment_using("", "params.Mystery"),
       "[slang]: Unknown semantic found.\n", true},
      {"size of a texture as vec2", push_block("vec2 SourceSize;\n"), "", fragment_using("", "params.SourceSize.xyxy"),
       "[slang]: Underlying type of texture semantic is invalid.\n", true},
      {"signed frame count", push_block("int FrameCount;\n"), "", fragment_using("", "float(params.FrameCount)"),
       "[slang]: Underlying type of semantic is invalid.\n", true},
      {"array MVP", push_block("mat4 MVP[2];\n"), "", fragment_using("", "params.MVP[1][0]"),
       "[slang]: Underlying type of semantic is invalid.\n", true},
      {"parameter as vec2", push_block("vec2 Strength;\n"), "", fragment_using("", "params.Strength.xyxy"),
       "[slang]: Underlying type of semantic is invalid.\n", true, 1, 0, "", "",
       "#pragma parameter Strength \"Strength\" 0.5 0.0 1.0 0.1\n"},
      {"MVP at two offsets", "", vertex_using(push_block("mat4 MVP;\n"), "params.MVP[0]"),
       fragment_using(push_block("vec4 OutputSize;\nmat4 MVP;\n"), "params.MVP[0] + params.OutputSize"),
       "[slang]: Vertex and fragment have different offsets for same semantic MVP (0 vs. 16).\n", true},
      {"texture in set 1", "", "",
       fragment_using("", "vec4(0.0)", "layout(set = 1, binding = 2) uniform sampler2D Source;\n"),
       "[slang]: Resources must use descriptor set #0.\n", true},
      {"texture at binding 16", "", "",
       fragment_using("", "vec4(0.0)", "layout(set = 0, binding = 16) uniform sampler2D Source;\n"),
       "[slang]: Binding 16 is out of range.\n", true},
      {"texture at the uniform block's binding", "", "",
       fragment_using("", "vec4(0.0)", "layout(set = 0, binding = 0) uniform sampler2D Source;\n"),
       "[slang]: Binding 0 is already in use.\n", true},
      {"two textures at one binding", "", "",
       fragment_using("layout(set = 0, binding = 2) uniform sampler2D Original;\n", "texture(Original, vTexCoord)"),
       "[slang]: Binding 2 is already in use.\n", true},
      {"texture without a semantic", "", "", fragment_using(texture3, "texture(Tex, vTexCoord)"),
       "[slang]: Non-semantic textures not supported yet.\n", true},
      {"size of this pass's output", push_block("vec4 PassOutputSize1;\n"), "",
       fragment_using("", "params.PassOutputSize1"),
       "[slang]: Non causal filter chain detected. Shader is trying to use output from pass #1, but this shader is "
       "pass #1.\n",
       true, 2},
      {"size of its own alias", push_block("vec4 BlurSize;\n"), "", fragment_using("", "params.BlurSize"),
       "[slang]: Non causal filter chain detected. Shader is trying to use output from pass #1, but this shader is "
       "pass #1.\n",
       true, 2, 0, "", "Blur"},
      {"two passes of one alias", "", "", "", "[slang]: Alias \"Same\" already exists.\n", false, 2, 0, "Same", "Same"},
      {"a lookup texture named like a pass", "", "", "", "[slang]: Alias \"Blur\" already exists.\n", false, 2, 1, "",
       "Blur"},
      {"parameter at two offsets", "", vertex_using(push_block("float Strength;\n"), "vec4(params.Strength)"),
       fragment_using(push_block("float Other;\nfloat Strength;\n"), "vec4(params.Strength + params.Other)"),
       "[slang]: Vertex and fragment have different offsets for same parameter #0 (0 vs. 4).\n", true, 1, 0, "", "",
       "#pragma parameter Strength \"Strength\" 0.5 0.0 1.0 0.1\n#pragma parameter Other \"Other\" 0.5 0.0 1.0 "
       "0.1\n"},
      // Names beyond the elements the driver keeps fail before they name
      // an address.
      {"history beyond 128", "", "",
       fragment_using("layout(set = 0, binding = 3) uniform sampler2D OriginalHistory129;\n",
                      "texture(OriginalHistory129, vTexCoord)"),
       "[slang]: \"OriginalHistory129\" is beyond the 129 elements of OriginalHistory.\n", true},
      {"history size beyond 128", push_block("vec4 OriginalHistorySize129;\n"), "",
       fragment_using("", "params.OriginalHistorySize129"),
       "[slang]: \"OriginalHistorySize129\" is beyond the 129 elements of OriginalHistory.\n", true},
      {"history index of 33 bits", "", "",
       fragment_using("layout(set = 0, binding = 3) uniform sampler2D OriginalHistory4294967296;\n",
                      "texture(OriginalHistory4294967296, vTexCoord)"),
       "[slang]: \"OriginalHistory4294967296\" is beyond the 129 elements of OriginalHistory.\n", true},
      {"hexadecimal history index of 33 bits", push_block("vec4 OriginalHistorySize0x100000000;\n"), "",
       fragment_using("", "params.OriginalHistorySize0x100000000"),
       "[slang]: \"OriginalHistorySize0x100000000\" is beyond the 129 elements of OriginalHistory.\n", true},
      {"output of a pass beyond the last", "", "",
       fragment_using("layout(set = 0, binding = 3) uniform sampler2D PassOutput2;\n",
                      "texture(PassOutput2, vTexCoord)"),
       "[slang]: \"PassOutput2\" is beyond the 2 elements of PassOutput.\n", true, 2},
      {"feedback of a pass beyond the last", "", "",
       fragment_using("layout(set = 0, binding = 3) uniform sampler2D PassFeedback2;\n",
                      "texture(PassFeedback2, vTexCoord)"),
       "[slang]: \"PassFeedback2\" is beyond the 2 elements of PassFeedback.\n", true, 2},
      {"feedback size of a pass beyond the last", push_block("vec4 PassFeedbackSize2;\n"), "",
       fragment_using("", "params.PassFeedbackSize2"),
       "[slang]: \"PassFeedbackSize2\" is beyond the 2 elements of PassFeedback.\n", true, 2},
      {"lookup texture beyond the last", "", "",
       fragment_using("layout(set = 0, binding = 3) uniform sampler2D User1;\n", "texture(User1, vTexCoord)"),
       "[slang]: \"User1\" is beyond the 1 elements of User.\n", true, 1, 1},
      {"lookup texture size without lookup textures", push_block("vec4 UserSize0;\n"), "",
       fragment_using("", "params.UserSize0"), "[slang]: \"UserSize0\" is beyond the 0 elements of User.\n", true},
      // glslang's and SPIRV-Cross's own failures.
      {"vertex stage that does not compile", "", "void main() { undeclared = 1.0; }\n", "",
       "Failed to compile vertex shader stage.\n", false},
      {"fragment stage that does not compile", "", "", "void main() { undeclared = 1.0; }\n",
       "Failed to compile fragment shader stage.\n", false},
      {"sample mask below shader model 4.1", "", "", fragment_using("", "vec4(0.0); gl_SampleMask[0] = 1"),
       "[slang]: SPIRV-Cross threw exception: Sample Mask output is only supported in PS 4.1 or higher..\n", false},
   };
   for (const check_case &c : cases)
   {
      // gtest has already called SetUp for this test and will call TearDown after it. Tearing down
      // first keeps the calls in pairs while each row gets a new setup.
      TearDown();
      SetUp();
      run(c);
   }
}

} // namespace

namespace
{

// Shows how the end of a name becomes an index: no digits mean 0, 0x10 is read as hexadecimal and
// gives 16, and 010 is read as octal and gives 8. A number too large for 32 bits gives UINT32_MAX
// instead of wrapping round to a small index that would look valid.
TEST(slang_names, texture_names_and_their_elements)
{
   struct lookup
   {
      const char *name;
      int semantic;
      // Compared only for names that resolve; the 0 beside the invalid semantic is not checked.
      unsigned index;
   };
   const lookup cases[] = {
      {"Original", SLANG_TEXTURE_SEMANTIC_ORIGINAL, 0},
      {"Source", SLANG_TEXTURE_SEMANTIC_SOURCE, 0},
      {"Source1", SLANG_INVALID_TEXTURE_SEMANTIC, 0}, // the first two exactly
      {"OriginalHistory", SLANG_TEXTURE_SEMANTIC_ORIGINAL_HISTORY, 0},
      {"OriginalHistory3", SLANG_TEXTURE_SEMANTIC_ORIGINAL_HISTORY, 3},
      {"PassOutput0x10", SLANG_TEXTURE_SEMANTIC_PASS_OUTPUT, 16},
      {"PassFeedback010", SLANG_TEXTURE_SEMANTIC_PASS_FEEDBACK, 8},
      {"User2", SLANG_TEXTURE_SEMANTIC_USER, 2},
      {"PassOutput99999999999", SLANG_TEXTURE_SEMANTIC_PASS_OUTPUT, UINT32_MAX},
      {"Texture", SLANG_INVALID_TEXTURE_SEMANTIC, 0},
   };
   for (const lookup &c : cases)
   {
      SCOPED_TRACE(c.name);
      unsigned index = 0;
      EXPECT_EQ(slang_texture_semantic_from_name(slang_texture_semantic_names, c.name, &index), c.semantic);
      if (c.semantic != SLANG_INVALID_TEXTURE_SEMANTIC)
         EXPECT_EQ(index, c.index);
   }
   // The uniform names carry Size before the number, so this one yields the semantic and index of
   // OriginalHistory2.
   unsigned index = 0;
   EXPECT_EQ(slang_texture_semantic_from_name(slang_texture_semantic_uniform_names, "OriginalHistorySize2", &index),
             SLANG_TEXTURE_SEMANTIC_ORIGINAL_HISTORY);
   EXPECT_EQ(index, 2u);
}

// FrameCount is also a name the lookup knows without the map, so an entry under that name shows
// which of the two is asked first.
TEST(slang_names, the_uniform_map_comes_before_the_four_names)
{
   slang_semantic_map map;
   EXPECT_TRUE(slang_semantic_map_insert(&map, "FrameCount", SLANG_SEMANTIC_FLOAT_PARAMETER, 5));
   // A second insert under the same name is refused, and the lookup below still finds the 5 of the
   // first.
   EXPECT_FALSE(slang_semantic_map_insert(&map, "FrameCount", SLANG_SEMANTIC_FLOAT_PARAMETER, 6));
   unsigned index = 0;
   EXPECT_EQ(slang_uniform_semantic_from_name(&map, "FrameCount", &index), SLANG_SEMANTIC_FLOAT_PARAMETER);
   EXPECT_EQ(index, 5u);
   // The map has no such entry, so the fixed names answer. They are matched with case, as the next
   // lookup shows.
   EXPECT_EQ(slang_uniform_semantic_from_name(&map, "OutputSize", &index), SLANG_SEMANTIC_OUTPUT);
   EXPECT_EQ(slang_uniform_semantic_from_name(&map, "outputsize", &index), SLANG_INVALID_SEMANTIC);
   // The way back to a name needs semantic and index to match: nothing was inserted with index 4,
   // which gives an empty string.
   EXPECT_EQ(slang_semantic_map_name(&map, SLANG_SEMANTIC_FLOAT_PARAMETER, 5), "FrameCount");
   EXPECT_EQ(slang_semantic_map_name(&map, SLANG_SEMANTIC_FLOAT_PARAMETER, 4), "");
}

} // namespace
