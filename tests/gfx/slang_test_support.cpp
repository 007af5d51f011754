/*
 * Builds slang pass sources from shared pieces of text and runs them through slang_process for the
 * tests. write_pass puts a source into the scratch folder and enters its path in the preset;
 * process hands that preset over with the map from map_for and keeps the result in semantics. The
 * map holds pointers into the fixture's own arrays, so the fixture must outlive whatever reads it.
 */
#include "tests/gfx/slang_test_support.h"

#include <stdlib.h>
#include <string.h>

#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/log/log.h"

const char *const slang_test_declarations = "layout(std140, set = 0, binding = 0) uniform UBO\n"
                                            "{\n"
                                            "   mat4 MVP;\n"
                                            "} global;\n";

const char *const slang_test_vertex = "layout(location = 0) in vec4 Position;\n"
                                      "layout(location = 1) in vec2 TexCoord;\n"
                                      "layout(location = 0) out vec2 vTexCoord;\n"
                                      "void main()\n"
                                      "{\n"
                                      "   gl_Position = global.MVP * Position;\n"
                                      "   vTexCoord = TexCoord;\n"
                                      "}\n";

// Being a macro, it joins the string literal that follows it at compile time. Binding 0 of the
// same set belongs to the uniform block, so Source needs another one.
#define SLANG_TEST_FRAGMENT_HEAD                \
   "layout(location = 0) in vec2 vTexCoord;\n"  \
   "layout(location = 0) out vec4 FragColor;\n" \
   "layout(set = 0, binding = 2) uniform sampler2D Source;\n"

const char *const slang_test_fragment = SLANG_TEST_FRAGMENT_HEAD "void main()\n"
                                                                 "{\n"
                                                                 "   FragColor = texture(Source, vTexCoord);\n"
                                                                 "}\n";

std::string slang_test_source(const std::string &declarations, const std::string &vertex, const std::string &fragment)
{
   return "#version 450\n" + declarations + "#pragma stage vertex\n" + vertex + "#pragma stage fragment\n" + fragment;
}

std::string slang_test_pass(const std::string &declarations, const std::string &fragment)
{
   return slang_test_source(slang_test_declarations + declarations, slang_test_vertex,
                            SLANG_TEST_FRAGMENT_HEAD + fragment);
}

void slang_test::SetUp()
{
   // Zeroed memory leaves the HLSL pointers null, so TearDown can free passes that no test filled.
   shader = (struct video_shader *)calloc(1, sizeof(*shader));
   shader->feedback_pass = -1;
   *log_verbosity_flag() = true;
}

void slang_test::TearDown()
{
   for (unsigned i = 0; i < VIDEO_SHADER_MAX_PASSES; i++)
   {
      slang_pass_semantics_free(&semantics[i]);
      free(shader->pass[i].vertex_hlsl);
      free(shader->pass[i].pixel_hlsl);
   }
   free(shader);
   *log_verbosity_flag() = false;
}

void slang_test::write_pass(unsigned pass, const std::string &name, const std::string &text)
{
   // A failed write returns from this method only: the preset stays as it was and the calling test
   // goes on.
   ASSERT_TRUE(test_write_file(dir.file(name), text));
   strlcpy(shader->pass[pass].source, dir.file(name).c_str(), sizeof(shader->pass[pass].source));
   // The count only grows: writing pass 2 first gives 3 passes, and writing pass 0 afterwards
   // leaves 3.
   if (shader->passes < pass + 1)
      shader->passes = pass + 1;
}

void slang_test::write_plain_pass(unsigned pass, const std::string &declarations)
{
   write_pass(pass, "pass" + std::to_string(pass) + ".slang",
              slang_test_source(slang_test_declarations + declarations, slang_test_vertex, slang_test_fragment));
}

static struct slang_texture_semantic_map slang_test_elements(struct slang_test_texture *first, size_t stride)
{
   // Strides are in bytes and span a whole record, so view and size advance together; a stride of
   // 0 stays on the first record.
   return {&first->view, stride, first->size, stride};
}

struct slang_semantics_map slang_test::map_for(unsigned pass)
{
   struct slang_semantics_map map = {};
   const size_t stride = sizeof(struct slang_test_texture);
   map.textures[SLANG_TEXTURE_SEMANTIC_ORIGINAL] = slang_test_elements(&history[0], 0);
   // Pass 0 samples the original frame, while pass 2 gets targets[1], the output of the pass
   // before it.
   map.textures[SLANG_TEXTURE_SEMANTIC_SOURCE] = slang_test_elements(pass ? &targets[pass - 1] : &history[0], 0);
   map.textures[SLANG_TEXTURE_SEMANTIC_ORIGINAL_HISTORY] = slang_test_elements(history, stride);
   map.textures[SLANG_TEXTURE_SEMANTIC_PASS_OUTPUT] = slang_test_elements(targets, stride);
   map.textures[SLANG_TEXTURE_SEMANTIC_PASS_FEEDBACK] = slang_test_elements(feedback, stride);
   map.textures[SLANG_TEXTURE_SEMANTIC_USER] = slang_test_elements(luts, stride);
   map.uniforms[SLANG_SEMANTIC_MVP] = mvp;
   map.uniforms[SLANG_SEMANTIC_OUTPUT] = targets[pass].size;
   map.uniforms[SLANG_SEMANTIC_FINAL_VIEWPORT] = final_viewport;
   map.uniforms[SLANG_SEMANTIC_FRAME_COUNT] = &frame_counts[pass];
   return map;
}

bool slang_test::process(unsigned pass, std::string *log)
{
   struct slang_semantics_map map = map_for(pass);
   // Releases the result of an earlier run, so one test can process the same pass again.
   slang_pass_semantics_free(&semantics[pass]);
   test_stderr_capture capture(dir.file("stderr.txt"));
   bool ok = slang_process(shader, pass, 40, &map, &semantics[pass]);
   std::string said = capture.finish();
   if (log)
      *log = said;
   return ok;
}
