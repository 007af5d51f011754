/*
 * Tests the menu's working copy of a shader preset: filling it from the settings, applying presets
 * through the driver, finding the kind its passes share and writing it back to disk. Each test
 * runs on a fixture that starts the run loop, resets the settings and installs a driver double,
 * then checks the copy, the settings, the log and the files. The double's state is file-level:
 * driver_takes is reset before each test but driver_path is not, so it may be read only after a
 * call that sets it. Writing needs a setup first, because without a working copy it fails.
 */
#include "menu/menu_shader.h"

#include "config/configuration.h"
#include "gfx/video_front_state.h"
#include "gfx/video_shader_parse.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/config_file.h"
#include "kelora-common/log/log.h"
#include "menu/menu_entries.h"
#include "run/paths.h"
#include "runloop.h"
#include "tests/menu/menu_test_alloc.h"
#include "tests/support/test_support.h"
#include "vantoro.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

// The menu's working copy, with a video driver double that takes or
// refuses every preset and remembers what it was given.
namespace
{
// The answer the double gives to the next preset. A test that sets it to false need not restore
// it, as SetUp does.
bool driver_takes = true;
// The starting text differs from both "(null)" and "", so a double that was never called cannot be
// mistaken for one given no path.
std::string driver_path = "(none)";

// The path is recorded before the answer is given, so a refused preset is remembered too. A null
// becomes "(null)" because a std::string cannot be made from a null pointer.
bool double_set_shader(void *, enum video_shader_kind, const char *path)
{
   driver_path = path ? path : "(null)";
   return driver_takes;
}

// Members not named here are zero, so a test that reaches another driver callback has to add it
// here first.
const struct video_driver video_double = {
   .set_shader = double_set_shader,
   .ident = "d3d11", // slang files are what it runs
};

// Gives each test a scratch folder with a one-pass slang shader and a preset for it, and undoes
// the global state the tests change.
class menu_shader : public ::testing::Test
{
protected:
   // A failed ASSERT here skips the test body, but TearDown still runs.
   void SetUp() override
   {
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
      runloop_settings_defaults();
      s = config_get_ptr();
      // A running driver has an instance; the double needs none of its own.
      video_front_state_ptr()->driver = &video_double;
      // Any non-null address will do, since double_set_shader ignores its first argument.
      video_front_state_ptr()->instance = &driver_takes;
      driver_takes = true;
      ASSERT_TRUE(test_write_file(dir.file("crt.slang"), "#version 450\n"
                                                         "#pragma parameter curve \"Curvature\" 0.5 0.0 1.0 0.1\n"));
      preset = dir.file("crt.slangp");
      // The source is named relative to the preset, so a test can see it made absolute. The saved
      // 0.25 differs from the 0.5 in the source, so the value read tells where it came from.
      ASSERT_TRUE(test_write_file(preset, "shaders = 1\nshader0 = crt.slang\nparameters = curve\ncurve = 0.25\n"));
   }
   // The working copy, the driver pointers, the run's preset and the configuration path are not
   // members of the fixture and would reach the next test, so they are cleared before the run loop
   // is destroyed.
   void TearDown() override
   {
      menu_shader_free();
      video_front_state_ptr()->driver = NULL;
      video_front_state_ptr()->instance = NULL;
      runloop_set_shader_preset(NULL);
      frontend_path_clear(FRONTEND_PATH_CONFIG);
      runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
   }

   test_scratch_dir dir;
   // Borrowed from config_get_ptr in SetUp; the fixture does not free it.
   struct settings *s = nullptr;
   std::string preset;
};
} // namespace

// Applies a preset that is taken, then no path at all, then a preset that is refused, on a copy
// the test owns instead of the menu's own.
TEST_F(menu_shader, an_applied_preset_fills_the_working_copy)
{
   // Zeroed memory is an empty copy, so the counts checked below can only come from the applied
   // preset.
   struct video_shader *shader = (struct video_shader *)calloc(1, sizeof(struct video_shader));
   bool refresh = false;
   // Drops a refresh that may already be waiting, so the one seen after the apply was raised by
   // it.
   menu_entries_control(ENTRIES_REQ_UNSET_REFRESH, &refresh);
   EXPECT_TRUE(menu_shader_apply_preset(shader, VIDEO_SHADER_SLANG, preset.c_str()));
   EXPECT_EQ(driver_path, preset);
   EXPECT_EQ(std::string(s->paths.video_shader), preset);
   EXPECT_TRUE(s->bools.video_shader_enable);
   EXPECT_TRUE(s->modified);
   ASSERT_EQ(shader->passes, 1u);
   EXPECT_EQ(std::string(shader->pass[0].source), dir.file("crt.slang")) << "made absolute against the preset";
   ASSERT_EQ(shader->num_parameters, 1u);
   EXPECT_FLOAT_EQ(shader->parameters[0].current, 0.25f) << "the value saved in the preset";
   EXPECT_TRUE(menu_entries_control(ENTRIES_REQ_NEEDS_REFRESH, nullptr));

   // No path: the driver drops its shader, the copy is not touched.
   EXPECT_FALSE(menu_shader_apply_preset(shader, VIDEO_SHADER_SLANG, NULL));
   // The false above is no refusal, as the double still says yes: it means nothing was loaded. The
   // path setting is emptied while shaders stay enabled.
   EXPECT_EQ(s->paths.video_shader[0], '\0');
   EXPECT_TRUE(s->bools.video_shader_enable);
   EXPECT_EQ(shader->passes, 1u);

   // The next call repeats the first one with only the driver's answer changed.
   driver_takes = false;
   EXPECT_FALSE(menu_shader_apply_preset(shader, VIDEO_SHADER_SLANG, preset.c_str()));
   EXPECT_FALSE(s->bools.video_shader_enable) << "a refused preset turns shaders off";
   free(shader);
}

TEST_F(menu_shader, the_setup_takes_the_preset_in_force)
{
   // No copy exists before the first setup, and that setup makes one even though it returns false.
   EXPECT_EQ(menu_shader_get(), nullptr);
   s->bools.video_shader_enable = false;
   // A good path is set while shaders are off, so the empty copy comes from the switch and not
   // from a missing path.
   strlcpy(s->paths.video_shader, preset.c_str(), sizeof(s->paths.video_shader));
   EXPECT_FALSE(menu_shader_setup());
   ASSERT_NE(menu_shader_get(), nullptr);
   EXPECT_EQ(menu_shader_get()->passes, 0u) << "shaders off: an empty copy";

   s->bools.video_shader_enable = true;
   EXPECT_TRUE(menu_shader_setup());
   EXPECT_EQ(menu_shader_get()->passes, 1u);
   EXPECT_EQ(menu_shader_get()->num_parameters, 1u);

   // The run's preset goes before "video_shader"; a single slang source is
   // one pass and nothing is read.
   runloop_set_shader_preset(dir.file("crt.slang").c_str());
   EXPECT_TRUE(menu_shader_setup());
   EXPECT_EQ(menu_shader_get()->passes, 1u);
   EXPECT_EQ(std::string(menu_shader_get()->pass[0].source), dir.file("crt.slang"));
   // The setup before this one left one parameter, so the 0 shows that a new setup does not keep
   // the old contents.
   EXPECT_EQ(menu_shader_get()->num_parameters, 0u);
}

TEST_F(menu_shader, the_setup_falls_back_on_the_menu_presets)
{
   s->bools.video_shader_enable = true;
   // plain.glsl is not created: with the slang double the setup passes over it and looks for a
   // menu preset instead.
   strlcpy(s->paths.video_shader, dir.file("plain.glsl").c_str(), sizeof(s->paths.video_shader));
   // An empty shader folder sends the search to the system folder, which is the scratch folder
   // here.
   s->paths.video_shader_dir[0] = '\0';
   strlcpy(s->paths.system_directory, dir.path.c_str(), sizeof(s->paths.system_directory));
   // Two passes here against one in menu.slangp let the pass count tell which file was read. The
   // count does not depend on the sources existing: a.cg and b.cg are not created.
   ASSERT_TRUE(test_write_file(dir.file("menu.cgp"), "shaders = 2\nshader0 = a.cg\nshader1 = b.cg\n"));
   ASSERT_TRUE(test_write_file(dir.file("menu.slangp"), "shaders = 1\nshader0 = crt.slang\n"));
   EXPECT_TRUE(menu_shader_setup());
   EXPECT_EQ(menu_shader_get()->passes, 2u) << "menu.cgp comes before menu.slangp";

   // The file is still found, so the search ends here and does not go on to menu.slangp, which
   // would give 1 pass. The setup returns true all the same.
   ASSERT_TRUE(test_write_file(dir.file("menu.cgp"), "shaders = 0\n"));
   EXPECT_TRUE(menu_shader_setup());
   EXPECT_EQ(menu_shader_get()->passes, 0u) << "a preset that does not read leaves the copy empty";
}

TEST_F(menu_shader, kinds_and_their_preset_extensions)
{
   // The last row casts a plain number to the enum: a kind without a preset extension has to
   // answer null, as VIDEO_SHADER_NONE does.
   const struct
   {
      enum video_shader_kind kind;
      const char *ext;
   } exts[] = {{VIDEO_SHADER_NONE, nullptr},  {VIDEO_SHADER_CG, ".cgp"},       {VIDEO_SHADER_HLSL, ".cgp"},
               {VIDEO_SHADER_GLSL, ".glslp"}, {VIDEO_SHADER_SLANG, ".slangp"}, {(enum video_shader_kind)9, nullptr}};
   for (const auto &e : exts)
   {
      SCOPED_TRACE(e.kind);
      const char *ext = menu_shader_preset_extension(e.kind);
      // Null is turned into "(null)" on both sides, so that a missing extension can be compared as
      // text.
      EXPECT_EQ(ext ? std::string(ext) : "(null)", e.ext ? std::string(e.ext) : "(null)");
   }

   EXPECT_EQ(menu_shader_common_type(nullptr), VIDEO_SHADER_NONE);
   // By the passes' own extensions, whatever the running driver compiles:
   // kinds that are no language of a preset are passed over.
   const struct
   {
      // One file name per pass. None of these files exists, so the answer comes from the names
      // alone, and b.SLANG shows that upper case counts as well.
      std::vector<std::string> sources;
      // With a.hlsl, b.txt and c.slang the first two are passed over and slang is left. With a.cg
      // and b.slang two preset kinds disagree, which gives VIDEO_SHADER_NONE, the same answer as
      // for no passes.
      enum video_shader_kind kind;
   } mixes[] = {
      {{}, VIDEO_SHADER_NONE},
      {{"a.slang", "b.SLANG"}, VIDEO_SHADER_SLANG},
      {{"a.cg", "b.cg"}, VIDEO_SHADER_CG},
      {{"a.glsl"}, VIDEO_SHADER_GLSL},
      {{"a.hlsl", "b.txt", "c.slang"}, VIDEO_SHADER_SLANG},
      {{"a.hlsl", "noext"}, VIDEO_SHADER_NONE},
      {{"a.cg", "b.slang"}, VIDEO_SHADER_NONE},
      {{"a.slang", "b.slang", "c.glsl"}, VIDEO_SHADER_NONE},
   };
   struct video_shader *shader = (struct video_shader *)calloc(1, sizeof(struct video_shader));
   for (const auto &m : mixes)
   {
      SCOPED_TRACE(testing::PrintToString(m.sources));
      // One buffer serves all rows. Without the wipe, passes would go on counting from the row
      // before.
      memset(shader, 0, sizeof(*shader));
      for (const auto &source : m.sources)
         strlcpy(shader->pass[shader->passes++].source, source.c_str(), sizeof(shader->pass[0].source));
      EXPECT_EQ(menu_shader_common_type(shader), m.kind);
   }
   free(shader);
}

// All rows run on the one working copy, so each also checks that the row before it leaves nothing
// behind.
TEST_F(menu_shader, the_setup_cases)
{
   strlcpy(s->paths.system_directory, dir.path.c_str(), sizeof(s->paths.system_directory));
   s->paths.video_shader_dir[0] = '\0';
   test_scratch_dir shader_dir;
   // Each menu preset has its own number of passes: 1 in the shader folder, 2 for menu.cgp and 3
   // for menu.slangp in the system folder. A count of 3 would mean that the order of the search
   // had changed.
   ASSERT_TRUE(test_write_file(shader_dir.file("menu.slangp"), "shaders = 1\nshader0 = a.slang\n"));
   ASSERT_TRUE(test_write_file(dir.file("menu.cgp"), "shaders = 2\nshader0 = a.cg\nshader1 = b.cg\n"));
   ASSERT_TRUE(test_write_file(dir.file("menu.slangp"), "shaders = 3\nshader0 = a.slang\nshader1 = a.slang\n"
                                                        "shader2 = a.slang\n"));
   const struct
   {
      const char *what;
      bool enable;
      std::string shader; // "video_shader"
      std::string shader_dir;
      // True does not mean a preset was loaded: with shaders on and a path in force the setup
      // returns true even when it ends with 0 passes, as for the missing preset.
      bool result;
      unsigned passes;
      std::string pass0;
   } cases[] = {
      {"shaders off", false, preset, "", false, 0, ""},
      {"nothing in force", true, "", "", false, 0, ""},
      {"a preset", true, preset, "", true, 1, dir.file("crt.slang")},
      {"one slang source", true, dir.file("crt.slang"), "", true, 1, dir.file("crt.slang")},
      {"the search in the system folder", true, dir.file("x.glsl"), "", true, 2, dir.file("a.cg")},
      {"the search in the shader folder", true, dir.file("x.glsl"), shader_dir.path, true, 1,
       shader_dir.file("a.slang")},
      {"nothing found", true, dir.file("x.glsl"), dir.file("none"), true, 0, ""},
      {"a missing preset", true, dir.file("gone.slangp"), "", true, 0, ""},
      {"a shader folder too long to hold a name", true, dir.file("x.glsl"), std::string(4090, 'd'), true, 0, ""},
   };
   // gone.slangp has the driver's own preset extension, so no search follows when it is missing:
   // the count is 0, not the 2 of menu.cgp. The x.glsl rows do search, and a shader folder that is
   // set but yields nothing does not lead on to the system folder.
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.what);
      s->bools.video_shader_enable = c.enable;
      strlcpy(s->paths.video_shader, c.shader.c_str(), sizeof(s->paths.video_shader));
      // strlcpy cuts at the size of the setting and ends the text with a zero, so the folder of
      // 4090 letters cannot run past the field.
      strlcpy(s->paths.video_shader_dir, c.shader_dir.c_str(), sizeof(s->paths.video_shader_dir));
      EXPECT_EQ(menu_shader_setup(), c.result);
      // The copy must be there after a false result too, because the checks below read it in every
      // row.
      ASSERT_NE(menu_shader_get(), nullptr);
      EXPECT_EQ(menu_shader_get()->passes, c.passes);
      EXPECT_EQ(std::string(menu_shader_get()->pass[0].source), c.pass0);
   }

   // No memory for the copy: none at all.
   {
      menu_test_alloc_scope alloc(sizeof(struct video_shader));
      EXPECT_FALSE(menu_shader_setup());
   }
   // The rows above left a copy behind, so null here means that the failed setup let go of it as
   // well.
   EXPECT_EQ(menu_shader_get(), nullptr);
}

TEST_F(menu_shader, an_empty_path_is_no_shader)
{
   struct video_shader *shader = (struct video_shader *)calloc(1, sizeof(struct video_shader));
   // The empty string reaches the driver as it is. The double takes it, so shaders stay enabled
   // although nothing is loaded and the result is false.
   EXPECT_FALSE(menu_shader_apply_preset(shader, VIDEO_SHADER_SLANG, ""));
   EXPECT_EQ(driver_path, "");
   EXPECT_TRUE(s->bools.video_shader_enable);
   EXPECT_EQ(shader->passes, 0u);
   // Without a copy to fill the result is false, yet the driver and the path setting have changed.
   // A caller cannot read false as "nothing happened".
   EXPECT_FALSE(menu_shader_apply_preset(nullptr, VIDEO_SHADER_SLANG, preset.c_str()));
   EXPECT_EQ(std::string(s->paths.video_shader), preset) << "the driver took it all the same";
   free(shader);
}

namespace
{
// A slang working copy of the test preset, then what writing it logs.
struct written
{
   bool result;
   std::string log;
};

// The capture has to start before the write, and finish hands back its text. dir only holds the
// capture file and does not steer where the preset goes. The log flag ends as false, whatever it
// was before.
written write_logged(const test_scratch_dir &dir, const char *name, bool apply, bool full_path)
{
   *log_verbosity_flag() = true;
   test_stderr_capture capture(dir.file("write-log.txt"));
   written w;
   w.result = menu_shader_write_preset(name, apply, full_path);
   w.log = capture.finish();
   *log_verbosity_flag() = false;
   return w;
}

// Kept without a level tag, so that one test can search for its absence and another can put
// "[ERROR] " in front.
const char failed_all[] = "Failed to save shader preset. Make sure config directory and/or shader dir are writable.\n";
} // namespace

// Each row writes without applying, then reads the file back and compares it with the preset the
// copy came from.
TEST_F(menu_shader, the_write_cases)
{
   s->bools.video_shader_enable = true;
   strlcpy(s->paths.video_shader, preset.c_str(), sizeof(s->paths.video_shader));
   ASSERT_TRUE(menu_shader_setup());

   // One folder for each role, so the place of the written file tells which setting chose it.
   test_scratch_dir shaders, kgui, cfg;
   std::string whole = shaders.file("whole.slangp");
   const struct
   {
      const char *what;
      // "mine" gets .slangp from the kind of the copy, while crt.glslp already ends in a preset
      // extension and is kept. With no name, main.cfg gives main.slangp, and without a
      // configuration the name is menu.slangp.
      const char *name;
      bool full_path;
      std::string config; // the configuration file's path
      // Tried first. When it is empty the kgui folder takes the file, ahead of the configuration's
      // own folder; a full path uses neither.
      std::string shader_dir;
      std::string written; // "" when nothing is
   } cases[] = {
      {"a name", "mine", false, "", shaders.path, shaders.file("mine.slangp")},
      {"a name naming another kind's preset", "crt.glslp", false, "", shaders.path, shaders.file("crt.glslp")},
      {"no name: the configuration's", nullptr, false, cfg.file("main.cfg"), shaders.path, shaders.file("main.slangp")},
      {"no name and no configuration", nullptr, false, "", shaders.path, shaders.file("menu.slangp")},
      {"the shader folder empty", "mine", false, cfg.file("main.cfg"), "", kgui.file("mine.slangp")},
      {"a full path", whole.c_str(), true, cfg.file("main.cfg"), kgui.path, shaders.file("whole.slangp")},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.what);
      frontend_path_set(FRONTEND_PATH_CONFIG, c.config.c_str());
      strlcpy(s->paths.video_shader_dir, c.shader_dir.c_str(), sizeof(s->paths.video_shader_dir));
      strlcpy(s->paths.kgui_config_directory, kgui.path.c_str(), sizeof(s->paths.kgui_config_directory));
      // Lowered for each row, so the check after the write sees only what this write did.
      s->modified = false;
      written w = write_logged(dir, c.name, false, c.full_path);
      EXPECT_TRUE(w.result);
      // The whole log is compared, which also shows that no other folder was tried and failed
      // before this one.
      EXPECT_EQ(w.log, "[INFO] Saved shader preset to " + c.written + ".\n");
      EXPECT_EQ(std::string(s->paths.video_shader), preset) << "not applied";
      EXPECT_FALSE(s->modified);

      // The project's reader takes it back as it was.
      struct config_file *conf = config_file_load(c.written.c_str(), 0, NULL);
      ASSERT_NE(conf, nullptr);
      struct video_shader *back = (struct video_shader *)calloc(1, sizeof(struct video_shader));
      EXPECT_TRUE(video_shader_read_preset(conf, back));
      // Whatever folder the preset was saved in, its source has to lead back to crt.slang in the
      // scratch folder.
      video_shader_resolve_relative(back, c.written.c_str());
      // The saved 0.25 is read from conf, so conf may be freed only after this call.
      EXPECT_TRUE(video_shader_resolve_parameters(conf, back));
      config_file_free(conf);
      ASSERT_EQ(back->passes, 1u);
      EXPECT_EQ(std::string(back->pass[0].source), dir.file("crt.slang"));
      ASSERT_EQ(back->num_parameters, 1u);
      EXPECT_FLOAT_EQ(back->parameters[0].current, 0.25f);
      free(back);
   }
   frontend_path_clear(FRONTEND_PATH_CONFIG);
}

TEST_F(menu_shader, a_written_preset_reads_as_plain_key_value_lines)
{
   s->bools.video_shader_enable = true;
   strlcpy(s->paths.video_shader, preset.c_str(), sizeof(s->paths.video_shader));
   ASSERT_TRUE(menu_shader_setup());
   std::string target = dir.file("plain.slangp");
   // A full path needs no folder settings and can be handed to the script unchanged.
   ASSERT_TRUE(menu_shader_write_preset(target.c_str(), false, true));

   // Every line is key = "value"; the keys a preset needs are there.
   ASSERT_TRUE(test_write_file(dir.file("parse.py"), "import re, sys\n"
                                                     "keys = {}\n"
                                                     "for line in open(sys.argv[1], encoding='utf-8'):\n"
                                                     "    line = line.rstrip('\\n')\n"
                                                     "    m = re.fullmatch(r'([A-Za-z0-9_]+) = \"([^\"]*)\"', line)\n"
                                                     "    if not m:\n"
                                                     "        sys.exit('not a key = \"value\" line: ' + line)\n"
                                                     "    keys[m.group(1)] = m.group(2)\n"
                                                     "for key in ('shaders', 'shader0', 'parameters', 'curve'):\n"
                                                     "    print(key + '=' + keys.get(key, '(missing)'))\n"));
   // The command runs in a Unix shell, so the paths are converted and put in single quotes.
   std::string script = "/usr/bin/python3 '" + test_unix_path(dir.file("parse.py")) + "' '" + test_unix_path(target) +
                        "' >'" + test_unix_path(dir.file("parsed.txt")) + "'";
   // sys.exit with a text ends Python with status 1, so a single malformed line fails the test
   // here.
   ASSERT_EQ(test_shell_script(dir, "parse", script), 0) << test_read_file(dir.file("parse.log"));
   std::string parsed = test_read_file(dir.file("parsed.txt"));
   EXPECT_NE(parsed.find("shaders=1\n"), std::string::npos) << parsed;
   EXPECT_NE(parsed.find("parameters=curve\n"), std::string::npos) << parsed;
   // Searched without a line end, because 0.250000 would be as good as 0.25.
   EXPECT_NE(parsed.find("curve=0.25"), std::string::npos) << parsed;
   EXPECT_NE(parsed.find("shader0="), std::string::npos) << parsed;
   // The script prints "(missing)" for an absent key, so this one check covers all four.
   EXPECT_EQ(parsed.find("(missing)"), std::string::npos) << parsed;
}

TEST_F(menu_shader, a_written_preset_falls_back_and_applies)
{
   s->bools.video_shader_enable = true;
   strlcpy(s->paths.video_shader, preset.c_str(), sizeof(s->paths.video_shader));
   ASSERT_TRUE(menu_shader_setup());

   // A shader folder that is a regular file takes nothing, whoever runs
   // this: the next folder does, and the preset is applied from there.
   test_scratch_dir kgui;
   std::string blocker = dir.file("not-a-folder");
   ASSERT_TRUE(test_write_file(blocker, "x"));
   strlcpy(s->paths.video_shader_dir, blocker.c_str(), sizeof(s->paths.video_shader_dir));
   strlcpy(s->paths.kgui_config_directory, kgui.path.c_str(), sizeof(s->paths.kgui_config_directory));
   // Gives the preset its name, main.slangp, and also the folder that is tried last; the kgui
   // folder takes the file before that one is needed.
   frontend_path_set(FRONTEND_PATH_CONFIG, dir.file("main.cfg").c_str());
   written w = write_logged(dir, nullptr, true, false);
   EXPECT_TRUE(w.result);
   std::string failed = "[INFO] Failed writing shader preset to " + blocker + "\\main.slangp.\n";
   std::string saved = "[INFO] Saved shader preset to " + kgui.file("main.slangp") + ".\n";
   ASSERT_NE(w.log.find(failed), std::string::npos) << w.log;
   // The search starts at the failure line, so the save has to be logged after it.
   EXPECT_NE(w.log.find(saved, w.log.find(failed)), std::string::npos) << w.log;
   EXPECT_EQ(w.log.find(failed_all), std::string::npos);
   EXPECT_EQ(driver_path, kgui.file("main.slangp"));
   EXPECT_EQ(std::string(s->paths.video_shader), kgui.file("main.slangp"));
   EXPECT_TRUE(s->bools.video_shader_enable);
   EXPECT_TRUE(s->modified);
   EXPECT_EQ(menu_shader_get()->passes, 1u) << "the copy is not reloaded";

   // A driver that refuses it turns shaders off; the save still stands.
   driver_takes = false;
   // The result speaks for the save alone, not for the driver's answer.
   EXPECT_TRUE(write_logged(dir, "refused", true, false).result);
   EXPECT_FALSE(s->bools.video_shader_enable);
   // A refused preset does not replace the path of the last one taken.
   EXPECT_EQ(std::string(s->paths.video_shader), kgui.file("main.slangp"));
   EXPECT_FALSE(test_read_file(kgui.file("refused.slangp")).empty());

   // No folder takes it: each failure, then the last word.
   strlcpy(s->paths.kgui_config_directory, blocker.c_str(), sizeof(s->paths.kgui_config_directory));
   // Now all three candidate folders are the same regular file, so one failure line is expected
   // three times.
   frontend_path_set(FRONTEND_PATH_CONFIG, (blocker + "\\main.cfg").c_str());
   w = write_logged(dir, "x", true, false);
   EXPECT_FALSE(w.result);
   std::string x = "[INFO] Failed writing shader preset to " + blocker + "\\x.slangp.\n";
   size_t first = w.log.find(x);
   ASSERT_NE(first, std::string::npos) << w.log;
   // Starts one past the last hit, or the same line would be found again.
   size_t second = w.log.find(x, first + 1);
   ASSERT_NE(second, std::string::npos) << w.log;
   EXPECT_NE(w.log.find(x, second + 1), std::string::npos) << "all three folders: " << w.log;
   EXPECT_NE(w.log.find(std::string("[ERROR] ") + failed_all), std::string::npos) << w.log;

   // A full path without a name has no target.
   w = write_logged(dir, nullptr, false, true);
   EXPECT_FALSE(w.result);
   // Nothing stands between "to " and the full stop because the target is empty.
   EXPECT_NE(w.log.find("[INFO] Failed writing shader preset to .\n"), std::string::npos) << w.log;
   frontend_path_clear(FRONTEND_PATH_CONFIG);
}

TEST_F(menu_shader, what_cannot_be_written)
{
   // Has to come before the first setup, while there is still no copy.
   EXPECT_FALSE(write_logged(dir, "none", false, false).result) << "no working copy";

   s->bools.video_shader_enable = true;
   strlcpy(s->paths.video_shader, preset.c_str(), sizeof(s->paths.video_shader));
   strlcpy(s->paths.video_shader_dir, dir.path.c_str(), sizeof(s->paths.video_shader_dir));
   ASSERT_TRUE(menu_shader_setup());
   struct video_shader *copy = menu_shader_get();
   // Edits the menu's own copy in place. With a second pass of another kind the passes share no
   // kind, and the write gives up without logging a failed folder.
   strlcpy(copy->pass[1].source, dir.file("b.cg").c_str(), sizeof(copy->pass[1].source));
   copy->passes = 2;
   written w = write_logged(dir, "mixed", false, false);
   EXPECT_FALSE(w.result);
   EXPECT_EQ(w.log, "") << "a Cg and slang mix says nothing";
   EXPECT_TRUE(test_read_file(dir.file("mixed.slangp")).empty());
   EXPECT_TRUE(test_read_file(dir.file("mixed")).empty());

   // A GLSL copy without a name gets no file name: every folder fails.
   copy->passes = 1;
   strlcpy(copy->pass[0].source, dir.file("a.glsl").c_str(), sizeof(copy->pass[0].source));
   // With the kgui folder and the configuration path empty, neither can supply a folder or a name.
   s->paths.kgui_config_directory[0] = '\0';
   frontend_path_clear(FRONTEND_PATH_CONFIG);
   w = write_logged(dir, nullptr, false, false);
   EXPECT_FALSE(w.result);
   // After the folder come the separator, the empty file name and the full stop that ends the
   // message.
   EXPECT_NE(w.log.find("[INFO] Failed writing shader preset to " + dir.path + "\\.\n"), std::string::npos) << w.log;
   EXPECT_NE(w.log.find(failed_all), std::string::npos) << w.log;
}
