/*
 * Checks how slang files are expanded into a list of lines, cut into stages, searched for metadata
 * and merged into a preset's parameters. Most tests write files into a scratch folder, expand them
 * through slang_read_source() and compare the list itself or what slang_build_stage_source() and
 * slang_parse_meta() make of it. Error texts are read from captured stderr while the fixture holds
 * the log's verbosity flag on. The merge test builds its structs by hand, and the last test writes
 * stage texts out for a separate compiler.
 */
#include "gfx/slang_source.h"

#include "gfx/video_shader_parse.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/log/log.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <windows.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// gtest builds a new fixture object for each test, so each has its own scratch folder. The names
// given to the helpers are relative to it.
class slang_source : public ::testing::Test
{
protected:
   void SetUp() override
   {
      *log_verbosity_flag() = true;
   }
   void TearDown() override
   {
      *log_verbosity_flag() = false;
   }

   void write(const std::string &name, const std::string &text)
   {
      // A failed ASSERT_TRUE returns from this helper only; the calling test goes on.
      ASSERT_TRUE(test_write_file(dir.file(name), text));
   }

   // Reads name as a pass's own file; lines receives the expansion and log
   // what the reader said.
   bool expand(const std::string &name, std::vector<std::string> *lines, std::string *log = nullptr)
   {
      struct string_list *list = string_list_new();
      test_stderr_capture capture(dir.file("stderr.txt"));
      bool ok = slang_read_source(dir.file(name).c_str(), list, true);
      std::string said = capture.finish();
      if (log)
         *log = said;
      // The lines are copied out after a failed read as well, and before the list that owns them
      // is freed.
      lines->clear();
      for (unsigned i = 0; i < list->size; i++)
         lines->push_back(list->elems[i].data);
      string_list_free(list);
      return ok;
   }

   // The stage text of name's expansion, split into its lines.
   std::vector<std::string> stage(const std::string &name, const char *which, size_t *expanded)
   {
      struct string_list *list = string_list_new();
      EXPECT_TRUE(slang_read_source(dir.file(name).c_str(), list, true));
      *expanded = list->size;
      // The text is a heap string separate from the list, so the list can go first and free()
      // releases the text. A null result becomes no lines at all.
      char *text = slang_build_stage_source(list, which);
      string_list_free(list);
      std::vector<std::string> lines;
      std::istringstream in(text ? text : "");
      // getline() adds no empty line for a newline at the very end, so the count can be compared
      // with the size of the list.
      for (std::string line; std::getline(in, line);)
         lines.push_back(line);
      free(text);
      return lines;
   }

   // Parses the metadata of text written as a pass file.
   bool meta_of(const std::string &text, struct slang_pass_meta *meta, std::string *log)
   {
      write("meta.slang", text);
      struct string_list *list = string_list_new();
      EXPECT_TRUE(slang_read_source(dir.file("meta.slang").c_str(), list, true));
      // The capture starts after the read, so log holds only what slang_parse_meta() says. The
      // caller frees meta, after a failure as well.
      test_stderr_capture capture(dir.file("stderr.txt"));
      bool ok = slang_parse_meta(list, meta);
      *log = capture.finish();
      string_list_free(list);
      return ok;
   }

   std::string marker(unsigned line, const char *name)
   {
      return "#line " + std::to_string(line) + " \"" + name + "\"";
   }

   test_scratch_dir dir;
};
} // namespace

TEST_F(slang_source, the_root_file_gets_the_extension_and_a_marker)
{
   std::vector<std::string> lines;
   write("two.slang", "#version 450\nvoid main() {}\n");
   ASSERT_TRUE(expand("two.slang", &lines));
   // Two lines are added after #version: the extension, which GLSL needs for a file name in #line,
   // and a marker that gives the next line its number, 2.
   EXPECT_EQ(lines, (std::vector<std::string>{"#version 450", "#extension GL_GOOGLE_cpp_style_line_directive : require",
                                              marker(2, "two.slang"), "void main() {}"}));

   // Carriage returns go wherever they stand.
   write("crlf.slang", "#version 450\r\nvoid main() {}\r\n");
   std::vector<std::string> crlf;
   ASSERT_TRUE(expand("crlf.slang", &crlf));
   write("lone.slang", "#version 450\nvoid ma\rin() {}");
   std::vector<std::string> lone;
   ASSERT_TRUE(expand("lone.slang", &lone));
   // Only the file name in the marker may differ between the three files, so that element is
   // exchanged and the rest compared as a whole. The lone file also lacks a newline at its end,
   // which must make no difference.
   lines[2] = marker(2, "crlf.slang");
   EXPECT_EQ(crlf, lines);
   lines[2] = marker(2, "lone.slang");
   EXPECT_EQ(lone, lines);

   write("only.slang", "#version 450");
   ASSERT_TRUE(expand("only.slang", &lines));
   // The version, the extension and the marker appear even though no text follows.
   EXPECT_EQ(lines.size(), 3u);
   write("gap.slang", "#version 450\n\nx\n");
   ASSERT_TRUE(expand("gap.slang", &lines));
   EXPECT_EQ(lines.size(), 5u) << "an empty line inside the text stays";
}

TEST_F(slang_source, includes_and_pragmas_carry_markers)
{
   write("common.inc", "float shared_value;\n#pragma parameter g \"G\" 1.0 0.0 2.0\nfloat after;\n");
   write("main.slang", "#version 450\n"              // 1
                       "#pragma name Main\n"         // 2
                       "layout(location = 0) x;\n"   // 3
                       "  #include \"common.inc\"\n" // 4: indented, no include
                       "#include \"common.inc\"\n"   // 5
                       "#if 1\n"                     // 6
                       "#pragma stage vertex\n"      // 7
                       "#endif\n"                    // 8
                       "end\n");                     // 9
   std::vector<std::string> lines;
   ASSERT_TRUE(expand("main.slang", &lines));
   std::vector<std::string> expected = {
      "#version 450",
      "#extension GL_GOOGLE_cpp_style_line_directive : require",
      marker(2, "main.slang"),
      "#pragma name Main",
      marker(3, "main.slang"),
      "layout(location = 0) x;",
      "  #include \"common.inc\"",
      marker(1, "common.inc"),
      "float shared_value;",
      "#pragma parameter g \"G\" 1.0 0.0 2.0",
      marker(3, "common.inc"),
      "float after;",
      marker(5, "main.slang"),
      "#if 1",
      "#pragma stage vertex",
      marker(8, "main.slang"),
      "#endif",
      marker(9, "main.slang"),
      "end",
   };
   EXPECT_EQ(lines, expected);
}

TEST_F(slang_source, a_stage_keeps_every_line_in_its_place)
{
   std::string text = "#version 450\n#pragma name Pass\n#pragma format R16G16B16A16_SFLOAT\nshared;\n"
                      "#pragma stage vertex\n";
   for (int i = 0; i < 10; i++)
      text += "vertex_line" + std::to_string(i) + ";\n";
   text += "#pragma stage fragment\nfragment_line;\n";
   write("stages.slang", text);

   size_t expanded = 0;
   std::vector<std::string> fragment = stage("stages.slang", "fragment", &expanded);
   // Lines left out must remain as empty ones, or compiler messages would point too far up until
   // the next marker.
   ASSERT_EQ(fragment.size(), expanded) << "one output line per line of the list";
   unsigned vertex_lines = 0, empty = 0;
   for (const std::string &line : fragment)
   {
      vertex_lines += line.find("vertex_line") != std::string::npos;
      empty += line.empty();
      EXPECT_EQ(line.find("#pragma name"), std::string::npos);
      EXPECT_EQ(line.find("#pragma format"), std::string::npos);
      EXPECT_EQ(line.find("#pragma stage"), std::string::npos);
   }
   EXPECT_EQ(vertex_lines, 0u);
   EXPECT_GE(empty, 10u) << "the vertex section stays as empty lines";
   EXPECT_EQ(fragment.front(), "#version 450");
   EXPECT_EQ(fragment.back(), "fragment_line;");
   EXPECT_NE(std::find(fragment.begin(), fragment.end(), "shared;"), fragment.end()) << "before any stage: both";

   std::vector<std::string> vertex = stage("stages.slang", "vertex", &expanded);
   EXPECT_NE(std::find(vertex.begin(), vertex.end(), "vertex_line9;"), vertex.end());
   EXPECT_EQ(std::find(vertex.begin(), vertex.end(), "fragment_line;"), vertex.end());
   // Without a stage name no section is left out.
   std::vector<std::string> all = stage("stages.slang", NULL, &expanded);
   EXPECT_NE(std::find(all.begin(), all.end(), "fragment_line;"), all.end());
   EXPECT_NE(std::find(all.begin(), all.end(), "vertex_line0;"), all.end());
}

TEST_F(slang_source, metadata_of_a_pass)
{
   write("params.inc", "#pragma parameter gamma \"Gamma\" 2.2 1.0 3.0\n");
   struct slang_pass_meta meta = {};
   std::string log;
   ASSERT_TRUE(meta_of("#version 450\n#pragma name   Last\n#pragma format R8G8B8A8_SRGB\n"
                       "#pragma parameter gamma \"Gamma\" 2.2 1.0 3.0\n#include \"params.inc\"\n"
                       "#pragma parameter sharp \"Sharp\" 0.5 0.0 1.0 0.05\n",
                       &meta, &log))
      << log;
   EXPECT_STREQ(meta.name, "Last");
   EXPECT_EQ(meta.format, 10u);
   ASSERT_EQ(meta.num_parameters, 2u) << "the same declaration through an include counts once";
   // gamma is declared without a step and gets a tenth of its range: (3.0 - 1.0) * 0.1 = 0.2. This
   // check is exact, so the parser has to do the same float arithmetic; the next one confirms the
   // value itself.
   EXPECT_EQ(meta.parameters[0].step, (3.0f - 1.0f) * 0.1f) << "single precision";
   EXPECT_NEAR(meta.parameters[0].step, 0.2f, 1e-6f);
   EXPECT_EQ(meta.parameters[1].step, 0.05f);
   slang_pass_meta_free(&meta);

   // An empty description or a missing minimum and maximum makes a parameter line invalid. In the
   // last row the first p has no step and gets (2.0 - 0.0) * 0.1 = 0.2, which does not match the
   // 0.3 of the second.
   struct bad_case
   {
      const char *text;
      const char *message;
   } cases[] = {
      {"#version 450\n#pragma name A\n#pragma name B\n", "[slang]: Trying to declare multiple names for file."},
      {"#version 450\n#pragma format R8_UNORM\n#pragma format R8_UINT\n",
       "[slang]: Trying to declare format multiple times for file."},
      {"#version 450\n#pragma format r8g8b8a8_unorm\n", "[slang]: Failed to find format \"r8g8b8a8_unorm\"."},
      {"#version 450\n#pragma parameter p \"\" 1.0 0.0 2.0\n",
       "[slang]: Invalid #pragma parameter line: \"#pragma parameter p \"\" 1.0 0.0 2.0\"."},
      {"#version 450\n#pragma parameter p \"P\" 1.0\n", "[slang]: Invalid #pragma parameter line:"},
      {"#version 450\n#pragma parameter p \"P\" 1.0 0.0 2.0\n#pragma parameter p \"P\" 1.0 0.0 2.0 0.3\n",
       "[slang]: Duplicate parameters found for \"p\", but arguments do not match."},
   };
   for (const bad_case &c : cases)
   {
      EXPECT_FALSE(meta_of(c.text, &meta, &log)) << c.text;
      EXPECT_NE(log.find(std::string("[ERROR] ") + c.message), std::string::npos) << c.text << "\n" << log;
      // Freed after a failed parse too, because the same struct goes into the next call.
      slang_pass_meta_free(&meta);
   }

   const char *names[] = {"R8_UNORM", "R16G16B16A16_SFLOAT", "R32G32B32A32_SFLOAT", "A2B10G10R10_UINT_PACK32"};
   const uint32_t numbers[] = {1, 21, 30, 12};
   for (unsigned i = 0; i < 4; i++)
      EXPECT_EQ(slang_format_from_name(names[i]), numbers[i]) << names[i];
   // A name must match in full: the trailing space gives 0, the same answer as a null name.
   EXPECT_EQ(slang_format_from_name("R8_UNORM "), 0u);
   EXPECT_EQ(slang_format_from_name(NULL), 0u);
}

TEST_F(slang_source, files_that_cannot_be_read)
{
   // Two cycles: a file that includes itself, and a.slang, which comes back through sub/b.inc. The
   // second has to be recognised although the path then reads sub/../a.slang and differs from the
   // one first opened.
   write("inc_self.slang", "#version 450\n#include \"inc_self.slang\"\n");
   write("a.slang", "#version 450\n#include \"sub/b.inc\"\n");
   ASSERT_TRUE(CreateDirectoryA(dir.file("sub").c_str(), NULL));
   write("sub/b.inc", "float b;\n#include \"../a.slang\"\n");
   write("noversion.slang", "void main() {}\n");
   write("badinclude.slang", "#version 450\n#include <common.inc>\n");
   write("missing.slang", "#version 450\n#include \"nowhere.inc\"\n");
   write("empty.slang", "");
   // A chain of 40 distinct files, each including the next.
   write("deep.slang", "#version 450\n#include \"deep1.inc\"\n");
   for (int i = 1; i < 40; i++)
      write("deep" + std::to_string(i) + ".inc", "#include \"deep" + std::to_string(i + 1) + ".inc\"\n");
   write("deep40.inc", "float end;\n");
   // The paths in the messages show that an include is looked up from the folder of the file that
   // includes it. In the deep chain, deep.slang and deep1.inc to deep31.inc make 32 nested files,
   // so deep32.inc is refused although it exists.
   struct bad_case
   {
      const char *name;
      std::string message; // empty: nothing logged
   } cases[] = {
      {"inc_self.slang", "Shader file includes itself: \"" + dir.file("inc_self.slang") + "\"."},
      {"a.slang", "Shader file includes itself: \"" + dir.file("sub") + "/../a.slang\"."},
      {"noversion.slang", "First line of the shader must contain a valid #version string."},
      {"badinclude.slang", "Invalid include statement \"#include <common.inc>\"."},
      {"missing.slang", "Failed to open shader file: \"" + dir.file("nowhere.inc") + "\"."},
      {"nothing.slang", "Failed to open shader file: \"" + dir.file("nothing.slang") + "\"."},
      {"empty.slang", ""},
      {"deep.slang", "Shader includes nest too deep at \"" + dir.file("deep32.inc") + "\"."},
   };
   for (const bad_case &c : cases)
   {
      std::vector<std::string> lines;
      std::string log;
      EXPECT_FALSE(expand(c.name, &lines, &log)) << c.name;
      if (c.message.empty())
         EXPECT_EQ(log, "") << c.name;
      else
         EXPECT_NE(log.find("[ERROR] " + c.message), std::string::npos) << c.name << "\n" << log;
   }
}

TEST_F(slang_source, merging_into_a_preset)
{
   std::unique_ptr<struct video_shader> shader(new struct video_shader());
   // With 127 places taken, the three new parameters below do not all fit. The merge must then
   // fail as a whole and put the count back to 127.
   shader->num_parameters = 127;
   for (unsigned i = 0; i < 127; i++)
      snprintf(shader->parameters[i].id, sizeof(shader->parameters[i].id), "old%u", i);
   shader->parameters[0].current = 7.0f;

   struct slang_parameter declared[3] = {
      {"new0", "New 0", 1.0f, 0.0f, 2.0f, 0.1f},
      {"new1", "New 1", 1.0f, 0.0f, 2.0f, 0.1f},
      {"new2", "New 2", 1.0f, 0.0f, 2.0f, 0.1f},
   };
   // meta borrows the array on the stack, so it is not passed to slang_pass_meta_free().
   struct slang_pass_meta meta = {declared, 3, 3, NULL, 0};
   EXPECT_FALSE(slang_merge_parameters(&meta, shader.get()));
   EXPECT_EQ(shader->num_parameters, 127u) << "what the call added is dropped";

   // The preset now holds one parameter equal to declared[1]; its minimum is not set because it is
   // still 0.0. current keeps the 7.0 from above, which differs from the initial 1.0, so an
   // overwrite would show.
   shader->num_parameters = 1;
   strlcpy(shader->parameters[0].id, "new1", sizeof(shader->parameters[0].id));
   strlcpy(shader->parameters[0].desc, "New 1", sizeof(shader->parameters[0].desc));
   shader->parameters[0].initial = 1.0f;
   shader->parameters[0].maximum = 2.0f;
   shader->parameters[0].step = 0.1f;
   EXPECT_TRUE(slang_merge_parameters(&meta, shader.get()));
   // new1 is found at place 0 and not added again. new0 goes to place 1 and new2 to place 2, in
   // the order of declaration.
   ASSERT_EQ(shader->num_parameters, 3u);
   EXPECT_EQ(shader->parameters[0].current, 7.0f) << "an equal one keeps its current value";
   EXPECT_EQ(std::string(shader->parameters[1].id), "new0");
   EXPECT_EQ(shader->parameters[1].current, 1.0f);

   // The merge before left new2 in the preset with a step of 0.1, which 0.2 now contradicts. new0
   // and new1 still match, so the failure comes from the third.
   declared[2].step = 0.2f;
   shader->num_parameters = 3;
   test_stderr_capture capture(dir.file("stderr.txt"));
   EXPECT_FALSE(slang_merge_parameters(&meta, shader.get()));
   EXPECT_NE(capture.finish().find("[Vulkan]: Duplicate parameters found for \"new2\", but arguments do not match."),
             std::string::npos);
   EXPECT_EQ(shader->num_parameters, 3u);
}

// The stage texts cut from the fixtures in tests/fixtures/slang, written
// into the folder VANTORO_SLANG_STAGE_DIR names (nothing without it) for
// Debian's glslangValidator to judge natively (check_slang_stages.sh).
TEST(slang_stages_reference, stage_texts_for_the_glsl_compiler)
{
   const char *out = getenv("VANTORO_SLANG_STAGE_DIR");
   if (!out)
      GTEST_SKIP() << "run as slang_stages.write";
   // The result is not checked, because the call also fails when the folder is already there. A
   // folder that could not be made shows up at test_write_file().
   CreateDirectoryA(out, NULL);
   struct stage_file
   {
      const char *source;
      const char *stage;
      const char *file;
   } files[] = {
      {"slang/main.slang", "vertex", "main.vert"},
      {"slang/main.slang", "fragment", "main.frag"},
      {"slang/broken.slang", "fragment", "broken.frag"},
   };
   for (const stage_file &f : files)
   {
      struct string_list *lines = string_list_new();
      ASSERT_TRUE(slang_read_source(test_fixture_path(f.source).c_str(), lines, true)) << f.source;
      char *text = slang_build_stage_source(lines, f.stage);
      string_list_free(lines);
      ASSERT_NE(text, nullptr);
      EXPECT_TRUE(test_write_file(std::string(out) + "\\" + f.file, text)) << f.file;
      free(text);
   }
}
