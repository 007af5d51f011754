/*
 * Writes small preset texts to a scratch folder, parses them into a video_shader record and
 * compares its fields with what the text should mean. The usual path runs from text to file, to
 * config_file, to video_shader_read_preset; relative paths and parameters are resolved by separate
 * calls afterwards. One test also takes the way back, writing a record out and reading it again.
 * Wrap mode names and shader kinds are checked through their own functions, the kinds depending on
 * which video driver is selected. One record is filled repeatedly within a test, so a read has to
 * replace what the previous one left.
 */
#include "gfx/video_shader_parse.h"

#include "config/configuration.h"
#include "gfx/video_front.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/config_file.h"
#include "kelora-common/log/log.h"
#include "tests/gfx/video_test_support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>

// Presets written by the tests into a scratch folder, read back through a
// configuration file as the drivers and the menu read them.
namespace
{
class video_shader_parse : public ::testing::Test
{
protected:
   void SetUp() override
   {
      video_test_setup();
      *log_verbosity_flag() = true;
   }
   void TearDown() override
   {
      video_test_teardown();
   }

   // Writes text as name in the scratch folder and reads it as a preset.
   bool read(const std::string &name, const std::string &text)
   {
      // The configuration is freed before the caller looks at the record, so whatever the parser
      // stores must not point into it. A file that failed to load counts as a failed read instead
      // of being passed to the parser.
      std::string path = dir.file(name);
      EXPECT_TRUE(test_write_file(path, text));
      struct config_file *conf = config_file_load(path.c_str(), 0, NULL);
      EXPECT_NE(conf, nullptr);
      bool ok = conf && video_shader_read_preset(conf, shader.get());
      config_file_free(conf);
      return ok;
   }

   // Reads the preset and logs what was said.
   bool read_logged(const std::string &text, std::string *log)
   {
      // Capturing starts before the read so that parse errors land in the text handed back.
      test_stderr_capture capture(dir.file("stderr.txt"));
      bool ok = read("p.slangp", text);
      *log = capture.finish();
      return ok;
   }

   // Selects a driver by name without starting it. The helper returns void because ASSERT_TRUE
   // needs that; a failure leaves only this helper, not the calling test.
   void use_driver(const char *ident)
   {
      strlcpy(config_get_ptr()->arrays.video_driver, ident, sizeof(config_get_ptr()->arrays.video_driver));
      ASSERT_TRUE(find_video_driver());
   }

   test_scratch_dir dir;
   // The empty parentheses value-initialise the record, so the first read does not start from
   // indeterminate bytes.
   std::unique_ptr<struct video_shader> shader{new struct video_shader()};
};

// Builds the smallest valid preset for a number of passes. passes(2) gives shaders = "2", shader0
// = "pass0.slang" and shader1 = "pass1.slang". Tests append keys to it, so the appended part is
// what a failure points to.
std::string passes(unsigned count)
{
   std::string text = "shaders = \"" + std::to_string(count) + "\"\n";
   for (unsigned i = 0; i < count; i++)
      text += "shader" + std::to_string(i) + " = \"pass" + std::to_string(i) + ".slang\"\n";
   return text;
}
} // namespace

TEST_F(video_shader_parse, pass_counts_and_scales)
{
   // The three preset kinds share one format.
   for (const char *name : {"a.cgp", "a.glslp", "a.slangp"})
   {
      ASSERT_TRUE(read(name, passes(3) + "scale_type1 = source\n")) << name;
      EXPECT_EQ(shader->passes, 3u) << name;
      // Only pass 1 was given a scale type, which is enough to mark its scale as set.
      EXPECT_TRUE(shader->pass[1].fbo.valid) << name;
      EXPECT_EQ(std::string(shader->pass[2].source), "pass2.slang") << name;
   }
   ASSERT_TRUE(read("a.slangp", passes(30)));
   EXPECT_EQ(shader->passes, 26u) << "more than 26 passes are cut";
   // With no feedback_pass key the answer is -1, since 0 would name the first pass.
   EXPECT_EQ(shader->feedback_pass, -1);
   // Reading leaves the kind at CG even for a .slangp name. Working the kind out from a name is
   // the job of video_shader_parse_type.
   EXPECT_EQ(shader->kind, VIDEO_SHADER_CG);
   EXPECT_EQ(std::string(shader->path), dir.file("a.slangp"));
   EXPECT_FALSE(shader->pass[0].fbo.valid) << "no scale type: no scale of its own";
   EXPECT_EQ(shader->pass[0].fbo.scale_x, 0.0f);
   EXPECT_EQ(shader->pass[0].fbo.abs_y, 0u);

   // An absolute axis stores its size in abs and keeps scale at 1.0; a relative axis stores its
   // factor in scale and keeps abs at 0. The value keys rank the other way round from the type
   // keys: with scale0 = 320 and scale_y0 = 7, both axes get 320. A type given for x alone is used
   // for y as well.
   struct scale_case
   {
      const char *keys;
      enum video_shader_scale_type type_x, type_y;
      float scale_x, scale_y;
      unsigned abs_x, abs_y;
   } cases[] = {
      {"scale_type0 = viewport\nscale0 = 2.0\n", VIDEO_SCALE_VIEWPORT, VIDEO_SCALE_VIEWPORT, 2.0f, 2.0f, 0, 0},
      {"scale_type_x0 = source\nscale_x0 = 2.0\nscale_type_y0 = absolute\nscale_y0 = 240\n", VIDEO_SCALE_SOURCE,
       VIDEO_SCALE_ABSOLUTE, 2.0f, 1.0f, 0, 240},
      // The key without axis goes to both, the per-axis key then wins.
      {"scale_type0 = viewport\nscale_type_y0 = absolute\nscale_y0 = 100\n", VIDEO_SCALE_VIEWPORT, VIDEO_SCALE_ABSOLUTE,
       1.0f, 1.0f, 0, 100},
      {"scale_type0 = absolute\nscale0 = 320\nscale_y0 = 7\n", VIDEO_SCALE_ABSOLUTE, VIDEO_SCALE_ABSOLUTE, 1.0f, 1.0f,
       320, 320},
      {"scale_type_x0 = source\n", VIDEO_SCALE_SOURCE, VIDEO_SCALE_SOURCE, 1.0f, 1.0f, 0, 0},
   };
   // All rows fill the same record. The last one expects abs 0 right after a row that stored 320,
   // so stale scales must be cleared by the read.
   for (const scale_case &c : cases)
   {
      ASSERT_TRUE(read("s.slangp", passes(1) + c.keys)) << c.keys;
      const struct video_shader_pass_scale &fbo = shader->pass[0].fbo;
      EXPECT_TRUE(fbo.valid) << c.keys;
      EXPECT_EQ(fbo.type_x, c.type_x) << c.keys;
      EXPECT_EQ(fbo.type_y, c.type_y) << c.keys;
      EXPECT_EQ(fbo.scale_x, c.scale_x) << c.keys;
      EXPECT_EQ(fbo.scale_y, c.scale_y) << c.keys;
      EXPECT_EQ(fbo.abs_x, c.abs_x) << c.keys;
      EXPECT_EQ(fbo.abs_y, c.abs_y) << c.keys;
   }
}

TEST_F(video_shader_parse, pass_options_and_wrap_modes)
{
   ASSERT_TRUE(read("o.slangp", passes(2) +
                                   "filter_linear0 = true\nfilter_linear1 = false\nwrap_mode0 = repeat\n"
                                   "wrap_mode1 = mirrored_repeat\nframe_count_mod0 = 0x10\n"
                                   "srgb_framebuffer0 = true\nfloat_framebuffer1 = true\n"
                                   "mipmap_input1 = true\nalias0 = " +
                                   std::string(80, 'a') + "\nfeedback_pass = 1\n"));
   EXPECT_EQ(shader->pass[0].filter, VIDEO_FILTER_LINEAR);
   EXPECT_EQ(shader->pass[1].filter, VIDEO_FILTER_NEAREST);
   EXPECT_EQ(shader->pass[0].wrap, VIDEO_WRAP_REPEAT);
   EXPECT_EQ(shader->pass[1].wrap, VIDEO_WRAP_MIRRORED_REPEAT);
   EXPECT_EQ(shader->pass[0].frame_count_mod, 16u) << "the base follows the text";
   EXPECT_TRUE(shader->pass[0].fbo.srgb_fbo);
   EXPECT_TRUE(shader->pass[1].fbo.fp_fbo);
   EXPECT_TRUE(shader->pass[1].mipmap);
   // The 80-letter alias is cut to 63 characters rather than refused.
   EXPECT_EQ(std::string(shader->pass[0].alias), std::string(63, 'a'));
   EXPECT_EQ(shader->feedback_pass, 1);

   // The order must match the enum, because the loop casts the index to the expected value.
   const char *names[] = {"clamp_to_border", "clamp_to_edge", "repeat", "mirrored_repeat"};
   for (unsigned i = 0; i < 4; i++)
      EXPECT_EQ(video_shader_parse_wrap_mode(names[i]), (enum video_shader_wrap_mode)i) << names[i];
   test_stderr_capture capture(dir.file("wrap.txt"));
   // Wrap names are case-sensitive, unlike driver names. An unknown name is logged and falls back
   // to the border mode instead of failing.
   EXPECT_EQ(video_shader_parse_wrap_mode("Repeat"), VIDEO_WRAP_BORDER);
   EXPECT_NE(capture.finish().find("Invalid wrapping type Repeat."), std::string::npos);
}

TEST_F(video_shader_parse, textures_and_imports)
{
   std::string text = passes(1) + "textures = \"t0;t1;;t2;t3;t4;t5;t6;t7;t8\"\n";
   // All nine textures get a path, since a listed texture without one makes the read fail.
   for (int i = 0; i <= 8; i++)
      text += "t" + std::to_string(i) + " = \"lut" + std::to_string(i) + ".png\"\n";
   text += "t0_linear = true\nt0_wrap_mode = clamp_to_edge\nt0_mipmap = true\n";
   text += "imports = \"a;b;c\"\na_semantic = capture\na_wram = 7e00\na_mask = ff\na_equal = 1f\n"
           "b_semantic = transition_count\nb_input_slot = 2\nc_semantic = python\n"
           "import_script = script.py\nimport_script_class = Tracker\n";
   ASSERT_TRUE(read("t.slangp", text));
   EXPECT_EQ(shader->luts, 8u) << "a ninth texture is ignored";
   // The list has an empty entry between t1 and t2. It takes up no slot: if it did, the eighth
   // texture would be t6.
   EXPECT_EQ(std::string(shader->lut[7].id), "t7");
   EXPECT_EQ(std::string(shader->lut[0].path), "lut0.png") << "a file that does not exist stays as written";
   EXPECT_EQ(shader->lut[0].filter, VIDEO_FILTER_LINEAR);
   EXPECT_EQ(shader->lut[0].wrap, VIDEO_WRAP_EDGE);
   EXPECT_TRUE(shader->lut[0].mipmap);
   // A texture without a _linear key stays unspecified, which is distinct from an explicit false.
   EXPECT_EQ(shader->lut[1].filter, VIDEO_FILTER_UNSPEC);

   ASSERT_EQ(shader->variables, 3u);
   EXPECT_EQ(shader->variable[0].ram_type, VIDEO_RAM_WRAM);
   // Addresses, masks and compare values are read as hexadecimal without a prefix, so 7e00 means
   // 0x7e00. frame_count_mod, by contrast, needs 0x to be taken as hexadecimal.
   EXPECT_EQ(shader->variable[0].addr, 0x7e00u);
   EXPECT_EQ(shader->variable[0].mask, 0xffu);
   EXPECT_EQ(shader->variable[0].equal, 0x1fu);
   EXPECT_EQ(shader->variable[1].semantic, VIDEO_SEMANTIC_TRANSITION_COUNT);
   // An input slot stands in for an address: the import is accepted although it has no _wram key.
   EXPECT_EQ(shader->variable[1].ram_type, VIDEO_RAM_INPUT_SLOT2);
   EXPECT_EQ(shader->variable[2].semantic, VIDEO_SEMANTIC_PYTHON);
   EXPECT_EQ(shader->variable[2].ram_type, VIDEO_RAM_NONE) << "python needs no address";
   EXPECT_EQ(std::string(shader->script_class), "Tracker");
   // Looks for the file name only, so the check holds whatever folder stands in front of it.
   EXPECT_NE(std::string(shader->script_path).find("script.py"), std::string::npos);
}

TEST_F(video_shader_parse, what_a_preset_cannot_leave_out)
{
   // Rows built on passes(1) are valid up to the appended keys, so each isolates one mistake. The
   // last row fails for want of an address, which a python import may leave out.
   struct bad_case
   {
      std::string text;
      const char *message;
   } cases[] = {
      {"feedback_pass = 0\n", "Cannot find \"shaders\" param."},
      {"shaders = 0\n", "Need to define at least 1 shader."},
      {"shaders = 2\nshader0 = a.slang\n", "Couldn't parse shader source (shader1)."},
      {passes(1) + "scale_type0 = huge\n", "Invalid attribute."},
      {passes(1) + "textures = lut\n", "Cannot find path to texture \"lut\" ..."},
      {passes(1) + "imports = v\n", "No semantic for import variable."},
      {passes(1) + "imports = v\nv_semantic = captured\n", "Invalid semantic."},
      {passes(1) + "imports = v\nv_semantic = capture\nv_input_slot = 3\n", "Invalid input slot for import."},
      {passes(1) + "imports = v\nv_semantic = capture\n", "No address assigned to semantic."},
   };
   for (const bad_case &c : cases)
   {
      std::string log;
      EXPECT_FALSE(read_logged(c.text, &log)) << c.text;
      // The prefix is part of the search, so the message has to be logged as an error and not
      // merely as a warning.
      EXPECT_NE(log.find(std::string("[ERROR] ") + c.message), std::string::npos) << c.text << log;
   }
}

TEST_F(video_shader_parse, relative_paths_follow_the_preset)
{
   // The first entry of a key wins.
   ASSERT_TRUE(read("r.slangp", "shader1 = \"C:\\abs\\b.slang\"\n" + passes(2) +
                                   "textures = lut\nlut = img/lut.png\n"
                                   "imports = v\nv_semantic = python\nimport_script = s.py\n"));
   video_shader_resolve_relative(shader.get(), "D:\\presets\\crt.slangp");
   EXPECT_EQ(std::string(shader->pass[0].source), "D:\\presets\\pass0.slang");
   EXPECT_EQ(std::string(shader->pass[1].source), "C:\\abs\\b.slang") << "an absolute path stays";
   // Joining does not tidy the relative part, so its forward slash survives.
   EXPECT_EQ(std::string(shader->lut[0].path), "D:\\presets\\img/lut.png");
   EXPECT_EQ(std::string(shader->script_path), "D:\\presets\\s.py");

   // The record is read afresh because the first resolve already made its paths absolute, and
   // absolute paths are left alone.
   ASSERT_TRUE(read("r.slangp", passes(1)));
   video_shader_resolve_relative(shader.get(), "crt.slangp");
   EXPECT_EQ(std::string(shader->pass[0].source), ".\\pass0.slang") << "a reference without a folder";
}

TEST_F(video_shader_parse, parameters_from_sources_and_saved_values)
{
   // The third declaration has only two numbers after its description and is expected to be
   // skipped without failing the whole file.
   ASSERT_TRUE(test_write_file(dir.file("a.glsl"), "#pragma parameter gamma \"Gamma\" 2.2 1.0 3.0\n"
                                                   "#pragma parameter sharp \"Sharpness\" 0.5 0.0 1.0 0.05\n"
                                                   "#pragma parameter broken \"Only two\" 1.0 2.0\n"));
   ASSERT_TRUE(test_write_file(dir.file("b.slang"), "#version 450\n#pragma parameter warp \"Warp\" 0.1 0.0 0.5 0.01\n"
                                                    "#pragma parameter gamma \"Gamma\" 2.2 1.0 3.0\n"));
   // Both passes are named by full path, so their sources can be opened whatever the current
   // folder is.
   std::string path = dir.file("p.slangp");
   ASSERT_TRUE(test_write_file(path, "shaders = 2\nshader0 = \"" + dir.file("a.glsl") + "\"\nshader1 = \"" +
                                        dir.file("b.slang") +
                                        "\"\nparameters = \"gamma;warp;unused;sharp\"\n"
                                        "gamma = 1.8\nwarp = 0.3\n"));
   // Loaded by hand rather than through read(), which frees the configuration. Resolving the
   // parameters still needs it for the saved values.
   struct config_file *conf = config_file_load(path.c_str(), 0, NULL);
   ASSERT_NE(conf, nullptr);
   ASSERT_TRUE(video_shader_read_preset(conf, shader.get()));
   test_stderr_capture capture(dir.file("log.txt"));
   EXPECT_TRUE(video_shader_resolve_parameters(conf, shader.get()));
   std::string log = capture.finish();
   config_file_free(conf);

   // Parameters are collected pass by pass in the order declared: gamma and sharp from a.glsl,
   // then warp from b.slang.
   ASSERT_EQ(shader->num_parameters, 3u) << "the slang pass declares gamma again with the same values";
   const struct video_shader_parameter &gamma = shader->parameters[0];
   EXPECT_EQ(std::string(gamma.id), "gamma");
   EXPECT_EQ(std::string(gamma.desc), "Gamma");
   // (3.0 - 1.0) / 10 = 0.2. The sharp line has a sixth field, so its own step of 0.05 is used.
   EXPECT_NEAR(gamma.step, 0.2f, 1e-6f) << "five fields: a tenth of the range";
   EXPECT_FLOAT_EQ(gamma.initial, 2.2f);
   EXPECT_FLOAT_EQ(gamma.current, 1.8f) << "the saved value";
   EXPECT_EQ(shader->parameters[1].step, 0.05f);
   EXPECT_FLOAT_EQ(shader->parameters[1].current, 0.5f) << "listed but not saved: the initial value";
   EXPECT_EQ(std::string(shader->parameters[2].id), "warp");
   EXPECT_FLOAT_EQ(shader->parameters[2].current, 0.3f);
   EXPECT_NE(log.find("Found #pragma parameter Gamma (gamma) 2.200000 1.000000 3.000000 0.200000 in pass 0"),
             std::string::npos)
      << log;
   // "unused" is listed in the preset but declared by no source. It is reported and adds no
   // parameter, and the call still succeeds.
   EXPECT_NE(log.find("[CGP/GLSLP]: Parameter unused is set in the preset, but no shader uses this parameter"),
             std::string::npos);
   EXPECT_NE(log.find("[CGP/GLSLP]: Parameter sharp is not set in preset."), std::string::npos);
   // With no configuration to take values from, the call answers false.
   EXPECT_FALSE(video_shader_resolve_current_parameters(NULL, shader.get()));
}

// Read, write, read: the same record, with absolute pass paths and the
// per-axis scale keys.
TEST_F(video_shader_parse, a_written_preset_reads_back_the_same)
{
   // Only pass 0 exists on disk. Pass 1 stays a bare name, so the two ways of treating a path can
   // be told apart.
   ASSERT_TRUE(test_write_file(dir.file("pass0.slang"), "#version 450\n"));
   std::string text = passes(2) +
                      "scale_type0 = viewport\nscale0 = 2.0\nscale_type_x1 = absolute\nscale_x1 = 320\n"
                      "scale_type_y1 = source\nscale_y1 = 1.5\nfilter_linear1 = false\nwrap_mode0 = repeat\n"
                      "frame_count_mod1 = 3\nalias1 = last\nfeedback_pass = 0\n"
                      "textures = \"a;b\"\na = a.png\nb = b.png\nb_linear = true\nb_wrap_mode = clamp_to_edge\n"
                      "imports = \"w;s\"\nw_semantic = capture_previous\nw_wram = 1234\nw_mask = f0\n"
                      "s_semantic = transition\ns_input_slot = 1\nimport_script = x.py\nimport_script_class = C\n";
   ASSERT_TRUE(read("orig.slangp", text));
   // Pass paths are taken as given unless they name a file from the
   // current folder, which then stands in its absolute form.
   char cwd[MAX_PATH];
   // The current folder belongs to the whole process. It is put back before the result is
   // asserted, because a failing ASSERT would leave the test and let later tests run from the
   // scratch folder.
   ASSERT_TRUE(GetCurrentDirectoryA(MAX_PATH, cwd));
   ASSERT_TRUE(SetCurrentDirectoryA(dir.path.c_str()));
   bool again = read("orig.slangp", text);
   SetCurrentDirectoryA(cwd);
   ASSERT_TRUE(again);
   EXPECT_EQ(std::string(shader->pass[0].source), dir.file("pass0.slang"));
   EXPECT_EQ(std::string(shader->pass[1].source), "pass1.slang");
   // Turns pass1.slang into a full path as well, so the written file does not depend on where it
   // is read from.
   video_shader_resolve_relative(shader.get(), dir.file("orig.slangp").c_str());
   // The parameter is filled in by hand, as the sources declare none. The writer should produce
   // gamma = "1.250000" from its id and current value.
   shader->num_parameters = 1;
   strlcpy(shader->parameters[0].id, "gamma", sizeof(shader->parameters[0].id));
   shader->parameters[0].current = 1.25f;
   // A full copy, because the later read fills the same record again and would overwrite what it
   // has to be compared with.
   std::unique_ptr<struct video_shader> first(new struct video_shader(*shader));

   // A null path gives an empty configuration to write into.
   struct config_file *out = config_file_load(NULL, 0, NULL);
   ASSERT_NE(out, nullptr);
   video_shader_write_preset(out, shader.get());
   std::string written = dir.file("written.slangp");
   ASSERT_TRUE(config_file_write(out, written.c_str(), false));
   config_file_free(out);
   std::string file = test_read_file(written);
   EXPECT_EQ(file.find("scale_type0"), std::string::npos) << "per-axis keys only";
   EXPECT_NE(file.find("scale_type_x0 = \"viewport\""), std::string::npos) << file;
   EXPECT_NE(file.find("scale_x1 = \"320\""), std::string::npos) << file;
   EXPECT_NE(file.find("shader0 = \"" + dir.file("pass0.slang") + "\""), std::string::npos) << file;
   EXPECT_NE(file.find("shader1 = \"" + dir.file("pass1.slang") + "\""), std::string::npos) << file;
   EXPECT_NE(file.find("filter_linear1 = \"false\""), std::string::npos);
   // Writing a key for an unspecified filter would turn it into nearest or linear on the next
   // read.
   EXPECT_EQ(file.find("filter_linear0"), std::string::npos) << "no filter, no key";
   EXPECT_NE(file.find("gamma = \"1.250000\""), std::string::npos);
   // The address goes out in the bare hexadecimal form in which it is read; decimal digits would
   // come back as another address.
   EXPECT_NE(file.find("w_wram = \"1234\""), std::string::npos);
   EXPECT_NE(file.find("s_input_slot = \"1\""), std::string::npos);

   ASSERT_TRUE(read("written.slangp", file));
   shader->num_parameters = first->num_parameters;
   shader->parameters[0] = first->parameters[0];
   for (unsigned i = 0; i < 2; i++)
   {
      const struct video_shader_pass &a = first->pass[i], &b = shader->pass[i];
      // Both passes must come back with full paths: pass 0 got its path from the read in the
      // scratch folder, pass 1 from the resolve.
      EXPECT_EQ(std::string(b.source), std::string(dir.file("pass" + std::to_string(i) + ".slang"))) << i;
      EXPECT_EQ(std::string(a.alias), std::string(b.alias)) << i;
      // Compares raw bytes, padding included, so unused fields must also hold the same values
      // after both reads.
      EXPECT_EQ(0, memcmp(&a.fbo, &b.fbo, sizeof(a.fbo))) << i;
      EXPECT_EQ(a.wrap, b.wrap) << i;
      EXPECT_EQ(a.filter, b.filter) << i;
      EXPECT_EQ(a.mipmap, b.mipmap) << i;
      EXPECT_EQ(a.frame_count_mod, b.frame_count_mod) << i;
   }
   EXPECT_EQ(shader->passes, first->passes);
   EXPECT_EQ(shader->feedback_pass, first->feedback_pass);
   // Whole arrays are compared, so entries beyond the count and bytes after a string's end have to
   // match too.
   EXPECT_EQ(0, memcmp(shader->lut, first->lut, sizeof(first->lut)));
   EXPECT_EQ(0, memcmp(shader->variable, first->variable, sizeof(first->variable)));
   EXPECT_EQ(std::string(shader->script_class), std::string(first->script_class));
}

TEST_F(video_shader_parse, kinds_follow_the_running_driver)
{
   // The text may be a bare extension, with or without the dot, or a full path, and case does not
   // matter. Whether it names a preset is reported even if the driver cannot use the kind: .cgp
   // under d3d11 gives no kind but still counts as a preset.
   struct kind_case
   {
      const char *driver;
      const char *text;
      enum video_shader_kind kind;
      bool preset;
   } cases[] = {
      {"d3d11", ".slangp", VIDEO_SHADER_SLANG, true}, {"d3d11", "slang", VIDEO_SHADER_SLANG, false},
      {"d3d11", ".cgp", VIDEO_SHADER_NONE, true},     {"d3d11", "C:\\x.Slangp", VIDEO_SHADER_SLANG, true},
      {"null", ".slangp", VIDEO_SHADER_NONE, true},   {"null", "", VIDEO_SHADER_NONE, false},
   };
   for (const kind_case &c : cases)
   {
      use_driver(c.driver);
      // Starts as the opposite of the expected value, so an answer that was never written fails
      // the check.
      bool preset = !c.preset;
      EXPECT_EQ(video_shader_parse_type(c.text, &preset), c.kind) << c.driver << " " << c.text;
      EXPECT_EQ(preset, c.preset) << c.driver << " " << c.text;
   }
   // The last row left the null driver selected, and these answers are given for it: HLSL is
   // accepted and the other four kinds are not.
   EXPECT_TRUE(video_shader_type_is_supported(VIDEO_SHADER_HLSL));
   for (enum video_shader_kind kind : {VIDEO_SHADER_NONE, VIDEO_SHADER_CG, VIDEO_SHADER_GLSL, VIDEO_SHADER_SLANG})
      EXPECT_FALSE(video_shader_type_is_supported(kind)) << kind;
}
