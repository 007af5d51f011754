#include "gfx/drivers_shader/glslang_util.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include <glslang/Public/ResourceLimits.h>

#include "kelora-common/log/log.h"
#include "tests/support/test_support.h"

// One stage from GLSL to SPIR-V, and the resource limits glslang is given.

namespace
{

// glslang's published text read our way gives glslang's own default
// record, field for field: the names of older versions and the ones this
// version adds (mesh and task shaders) alike.
TEST(glslang_limits, the_published_text_gives_glslangs_defaults)
{
   std::string text = GetDefaultTBuiltInResourceString();
   EXPECT_EQ(text.rfind("MaxLights 32", 0), 0u);
   EXPECT_NE(text.find("generalConstantMatrixVectorIndexing 1"), std::string::npos);
   TBuiltInResource read;
   glslang_read_limits(text.c_str(), &read);
   EXPECT_EQ(memcmp(&read, GetDefaultResources(), sizeof(read)), 0);
}

TEST(glslang_limits, values_take_their_base_from_their_prefix_and_unknown_names_are_skipped)
{
   TBuiltInResource read;
   glslang_read_limits("MaxLights 0x20\r\nMaxClipPlanes 010\tMaxSamples -4\n"
                       "SomeFutureLimit 7 MaxDrawBuffers 8\nwhileLoops 2 doWhileLoops 0",
                       &read);
   EXPECT_EQ(read.maxLights, 32);
   EXPECT_EQ(read.maxClipPlanes, 8);
   EXPECT_EQ(read.maxSamples, -4);
   EXPECT_EQ(read.maxDrawBuffers, 8);
   EXPECT_TRUE(read.limits.whileLoops);
   EXPECT_FALSE(read.limits.doWhileLoops);
   EXPECT_EQ(read.maxTextureUnits, 0) << "not given";
}

const char *const vertex_text = "#version 450\n"
                                "layout(push_constant) uniform Push { mat4 MVP; } params;\n"
                                "layout(location = 0) in vec4 Position;\n"
                                "void main() { gl_Position = params.MVP * Position; }\n";

TEST(glslang_compile, stages_give_spirv_with_vulkan_rules)
{
   std::vector<uint32_t> words;
   ASSERT_TRUE(glslang_compile_stage(vertex_text, GLSLANG_STAGE_VERTEX, &words));
   ASSERT_GT(words.size(), 5u);
   EXPECT_EQ(words[0], 0x07230203u) << "the SPIR-V magic number";
   ASSERT_TRUE(glslang_compile_stage("#version 450\nlayout(local_size_x = 1) in;\nvoid main() {}\n",
                                     GLSLANG_STAGE_COMPUTE, &words));
   EXPECT_FALSE(glslang_compile_stage(vertex_text, GLSLANG_STAGE_COUNT, &words));
}

// Each failing step reports its own way: the preprocessor's output on
// standard error, the parser's and linker's logs through the log.
TEST(glslang_compile, failures_report_their_logs)
{
   struct failure
   {
      const char *text;
      const char *said;
   };
   const failure cases[] = {
      {"#version 450\n#error stop here\nvoid main() {}\n", "stop here"},
      {"#version 450\nvoid main() { undeclared_name = 1.0; }\n", "undeclared_name"},
      {"#version 450\nvoid helper() {}\n", "Missing entry point"},
   };
   test_scratch_dir dir;
   *log_verbosity_flag() = true;
   for (const failure &c : cases)
   {
      SCOPED_TRACE(c.text);
      std::vector<uint32_t> words;
      test_stderr_capture capture(dir.file("stderr.txt"));
      bool ok = glslang_compile_stage(c.text, GLSLANG_STAGE_FRAGMENT, &words);
      std::string said = capture.finish();
      EXPECT_FALSE(ok);
      EXPECT_NE(said.find(c.said), std::string::npos) << said;
   }
   *log_verbosity_flag() = false;
}

} // namespace
