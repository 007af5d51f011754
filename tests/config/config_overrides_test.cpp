/*
 * Checks how core, folder and game files change settings, remaps and shader presets, from two
 * sides. The fixture tests work inside the test process on global state (frontend paths, runloop
 * flags, the settings structure), so that state is set up before each test and undone after it.
 * They write small files into a scratch folder, call a loader or command, then compare settings,
 * flags and log text captured from standard error. The tests at the end start the whole program
 * instead and judge it by its exit code, its log and the files it leaves.
 */
#include "config/config_overrides.h"

#include "command.h"
#include "config/configuration.h"
#include "config/configuration_credentials.h"
#include "config/configuration_file.h"
#include "input/input_binds.h"
#include "input/input_remapping.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/config_file.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/log/log.h"
#include "run/paths.h"
#include "runloop.h"
#include "tests/support/test_support.h"
#include "tests/vantoro/program_run.h"
#include "vantoro.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

// The per-core, per-folder and per-game files of a run of the core "test
// core" on <scratch>\roms\game.bin, with the main configuration in the
// scratch folder.
namespace
{
class config_overrides : public ::testing::Test
{
protected:
   // The order matters: the runloop is initialised before the settings are fetched, and the main
   // path is set before the load. Core name and content come last, after the main file is in
   // force. A failed ASSERT here skips the test body, but TearDown still runs.
   void SetUp() override
   {
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_INIT, nullptr));
      runloop_settings_defaults();
      s = config_get_ptr();
      *log_verbosity_flag() = true;
      main_cfg = write("main.cfg", "video_smooth = \"false\"\n");
      frontend_path_set(FRONTEND_PATH_CONFIG, main_cfg.c_str());
      ASSERT_TRUE(config_load_file(main_cfg.c_str(), s));
      // Override files live beside the main file.
      s->paths.kgui_config_directory[0] = '\0';
      runloop_system_info_ptr()->info.core_name = "test core";
      mkdir("roms");
      // The file game.bin itself is not created, only its folder. Its path alone gives the names
      // the tests rely on: game for the game file and roms for the folder file.
      frontend_path_set_base_name(dir.file("roms\\game.bin").c_str());
      mkdir("test core");
   }
   // Undoes the marks, flags and paths that belong to the process and not to this object. It runs
   // before the members are destroyed, so the scratch folder still exists at this point.
   void TearDown() override
   {
      *log_verbosity_flag() = false;
      runloop_override_setting_free_all();
      runloop_ctl(RUNLOOP_CTL_CLEAR_OVERRIDES_ACTIVE, nullptr);
      frontend_path_clear(FRONTEND_PATH_CONFIG_APPEND);
      runloop_system_info_ptr()->info.core_name = NULL;
      runloop_ctl(RUNLOOP_CTL_DEINIT, nullptr);
      runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
   }

   // Returns the full path so that callers can hand it on or compare it with the log. A second
   // write to the same name replaces the text, which is how tests swap main.cfg while main_cfg
   // stays valid. The check is EXPECT because ASSERT cannot be used in a function that returns a
   // value.
   std::string write(const std::string &name, const std::string &text)
   {
      std::string path = dir.file(name);
      EXPECT_TRUE(test_write_file(path, text));
      return path;
   }
   // CreateDirectoryA makes only the last part of a path, so a parent has to be made by an earlier
   // call. The result is not checked: a folder that could not be made shows up when a write into
   // it fails.
   void mkdir(const std::string &name)
   {
      CreateDirectoryA(dir.file(name).c_str(), NULL);
   }

   // Runs what while standard error goes into the returned text.
   template <typename F> std::string logged(F what)
   {
      // The capture has to exist before the call and be finished after it. The text is the only
      // return value, so a caller takes the result of the call out through a variable the lambda
      // captures by reference.
      test_stderr_capture capture(dir.file("stderr.txt"));
      what();
      return capture.finish();
   }

   // Built before SetUp runs, so paths can be made from it there, whereas s stays null until SetUp
   // has fetched the settings.
   test_scratch_dir dir;
   struct settings *s = nullptr;
   std::string main_cfg;
};

bool has(const std::string &log, const std::string &text)
{
   return log.find(text) != std::string::npos;
}
} // namespace

TEST_F(config_overrides, names_of_the_content)
{
   struct name_case
   {
      // The first archive row has roms both outside and inside the archive, so it cannot tell the
      // two apart. The row with pack.zip#a can: its folder is still roms, the one that holds the
      // archive. The forward slash row shows that both separators count.
      const char *base;
      const char *game, *folder;
   } cases[] = {
      {"C:\\roms\\snes\\mario", "mario", "snes"},
      {"C:\\roms\\pack.zip#roms/a", "a", "roms"},
      {"C:\\roms\\pack.zip#a", "a", "roms"},
      {"C:/games/x/zelda", "zelda", "x"},
      {"", "", ""},
   };
   // The buffers are shared by all rows. The last row must therefore overwrite zelda and x with
   // empty strings, not just leave the buffers alone.
   char core[256], game[256], folder[256];
   for (const name_case &c : cases)
   {
      // Sets the base name as it stands, already without an extension. The loop further down goes
      // through frontend_path_set_base_name instead, which gets a.sfc and has to arrive at a.
      frontend_path_set(FRONTEND_PATH_BASENAME, c.base);
      config_override_names(core, game, folder, sizeof(core));
      EXPECT_STREQ(core, "test core");
      EXPECT_STREQ(game, c.game) << c.base;
      EXPECT_STREQ(folder, c.folder) << c.base;
   }
   // Archive members through the content name itself.
   for (const char *content : {"C:\\roms\\pack.zip#roms/a.sfc", "C:\\roms\\pack.zip#a.sfc"})
   {
      frontend_path_set_base_name(content);
      config_override_names(core, game, folder, sizeof(core));
      EXPECT_STREQ(game, "a") << content;
   }
}

TEST_F(config_overrides, three_files_stack_game_over_folder_over_core)
{
   // Each key shows one rule. video_smooth is false in the main file, then true, false and true
   // through core, folder and game. audio_latency stands only in the core file and video_scale
   // only in the folder file, so both must survive the files stacked above them.
   write("test core\\test core.cfg", "video_smooth = \"true\"\naudio_latency = \"99\"\n");
   write("test core\\roms.cfg", "video_smooth = \"false\"\nvideo_scale = \"5.0\"\n");
   write("test core\\game.cfg", "video_smooth = \"true\"\n");
   bool loaded = false;
   std::string log = logged([&] { loaded = config_load_override(); });
   ASSERT_TRUE(loaded) << log;
   EXPECT_TRUE(s->bools.video_smooth) << "the game file wins";
   EXPECT_EQ(s->uints.audio_latency, 99u) << "the core file counts where nothing covers it";
   EXPECT_EQ(s->floats.video_scale, 5.0f);
   EXPECT_TRUE(frontend_path_is_empty(FRONTEND_PATH_CONFIG_APPEND)) << "the appended path lives only for the load";
   EXPECT_TRUE(has(log, "[overrides] core-specific overrides found at " + dir.file("test core\\test core.cfg") + "."));
   // The newline is part of the match, so the wording is fixed to the last character: this line
   // ends with a period, the one for the game file does not.
   EXPECT_TRUE(has(log, "[overrides] content-dir-specific overrides stacking on top of previous overrides.\n"));
   EXPECT_TRUE(has(log, "[overrides] game-specific overrides stacking on top of previous overrides\n"));
   EXPECT_TRUE(has(log, "Config: appending config \"" + dir.file("test core\\game.cfg") + "\""));
}

TEST_F(config_overrides, a_game_file_alone_stacks_on_nothing)
{
   write("test core\\game.cfg", "video_smooth = \"true\"\n");
   bool loaded = false;
   std::string log = logged([&] { loaded = config_load_override(); });
   EXPECT_TRUE(loaded);
   EXPECT_TRUE(has(log, "[overrides] no core-specific overrides found at " + dir.file("test core\\test core.cfg")));
   EXPECT_TRUE(has(log, "[overrides] no content-dir-specific overrides found at " + dir.file("test core\\roms.cfg")));
   EXPECT_TRUE(has(log, "[overrides] game-specific overrides found at"));
   // With no core or folder file taken before it, the game file is reported as found and not as
   // stacked, although the same function loads it.
   EXPECT_FALSE(has(log, "stacking"));

   DeleteFileA(dir.file("test core\\game.cfg").c_str());
   EXPECT_FALSE(config_load_override()) << "no file, no reload";
   runloop_system_info_ptr()->info.core_name = "";
   EXPECT_FALSE(config_load_override()) << "no core name";
}

// The save and state folder marks read afterwards as they did before: set
// when the command line gave "-s", unset otherwise.
TEST_F(config_overrides, the_folder_marks_keep_their_values)
{
   write("test core\\game.cfg", "video_smooth = \"true\"\nvideo_scale = \"6.0\"\n");
   // Set in memory only. The value goes from 3.0 to 6.0 with the override and must be 3.0 again
   // after the unload, which reading the main file alone could not give. The second pass starts
   // from the value the first one restored.
   s->floats.video_scale = 3.0f;
   for (bool marked : {false, true})
   {
      SCOPED_TRACE(marked ? "marked" : "not marked");
      // Clears what the previous pass left, so that each pass starts from a known set of marks.
      runloop_override_setting_free_all();
      if (marked)
         runloop_override_setting_set(OVERRIDE_SAVE_PATH, NULL);
      ASSERT_TRUE(config_load_override());
      EXPECT_EQ(runloop_override_setting_is_set(OVERRIDE_SAVE_PATH), marked);
      EXPECT_FALSE(runloop_override_setting_is_set(OVERRIDE_STATE_PATH));

      // The test raises the flag itself after the load. The unload has to lower it again, which is
      // checked below.
      runloop_ctl(RUNLOOP_CTL_SET_OVERRIDES_ACTIVE, nullptr);
      std::string log = logged([] { EXPECT_TRUE(command_event(EVENT_CMD_UNLOAD_OVERRIDES, NULL)); });
      EXPECT_TRUE(has(log, "[overrides] configuration overrides unloaded, original configuration restored."));
      EXPECT_FALSE(s->bools.video_smooth) << "the main file's value again";
      EXPECT_EQ(s->floats.video_scale, 3.0f) << "the value before the override, which the main file lacks";
      EXPECT_FALSE(runloop_ctl(RUNLOOP_CTL_GET_OVERRIDES_ACTIVE, nullptr));
      EXPECT_EQ(runloop_override_setting_is_set(OVERRIDE_SAVE_PATH), marked);
      EXPECT_FALSE(runloop_override_setting_is_set(OVERRIDE_STATE_PATH));
   }
}

// What the user had stays while an override is in force and comes back
// when it ends: the save folder through an override save, the files given
// with --appendconfig through the reload, the binds after the unload.
TEST_F(config_overrides, the_users_values_outlive_the_override)
{
   mkdir("saves");
   mkdir("game saves");
   write("main.cfg",
         "video_smooth = \"false\"\naudio_latency = \"64\"\nsavefile_directory = \"" + dir.file("saves") + "\"\n");
   std::string appended = write("appended.cfg", "audio_latency = \"77\"\n");
   // The path must be set before the load, which then reads main.cfg first and this file over it:
   // audio_latency is 64 and then 77. Every later 77 in this test shows that the appended file was
   // read again.
   frontend_path_set(FRONTEND_PATH_CONFIG_APPEND, appended.c_str());
   ASSERT_TRUE(config_load_file(main_cfg.c_str(), s));
   ASSERT_EQ(s->uints.audio_latency, 77u);
   ASSERT_STREQ(frontend_dir_get(0), dir.file("saves").c_str());
   // A copy of the whole bind, not a reference, because the override load changes the entry in
   // place.
   struct input_bind before = input_config_binds[0][8];
   write("test core\\game.cfg", "video_smooth = \"true\"\nsavefile_directory = \"" + dir.file("game saves") +
                                   "\"\ninput_player1_a = \"k\"\ninput_player1_a_btn = \"3\"\n");

   ASSERT_TRUE(config_load_override());
   runloop_ctl(RUNLOOP_CTL_SET_OVERRIDES_ACTIVE, nullptr);
   EXPECT_TRUE(s->bools.video_smooth);
   EXPECT_EQ(s->uints.audio_latency, 77u) << "the appended file still stacks on the main file";
   EXPECT_STREQ(frontend_path_get(FRONTEND_PATH_CONFIG_APPEND), appended.c_str());
   EXPECT_STREQ(frontend_dir_get(0), dir.file("game saves").c_str());
   // The key name k becomes 107, its character code, while the button text 3 is taken as the
   // number 3.
   EXPECT_EQ(input_config_binds[0][8].key, 107u);
   EXPECT_EQ(input_config_binds[0][8].joykey, 3u);

   // The save compares with the main file without making it the one in force.
   std::string savefile = runloop_global_ptr()->name.savefile;
   ASSERT_TRUE(config_save_overrides(CONFIG_OVERRIDE_CORE));
   EXPECT_STREQ(frontend_dir_get(0), dir.file("game saves").c_str());
   EXPECT_EQ(runloop_global_ptr()->name.savefile, savefile);

   // The unload has to bring back three layers: the main file, the appended file over it (77 and
   // not 64), and the binds, which neither of these files holds and which are therefore compared
   // with the copy taken earlier.
   ASSERT_TRUE(command_event(EVENT_CMD_UNLOAD_OVERRIDES, NULL));
   EXPECT_FALSE(s->bools.video_smooth);
   EXPECT_EQ(s->uints.audio_latency, 77u);
   EXPECT_STREQ(frontend_path_get(FRONTEND_PATH_CONFIG_APPEND), appended.c_str());
   EXPECT_STREQ(frontend_dir_get(0), dir.file("saves").c_str());
   EXPECT_EQ(input_config_binds[0][8].key, before.key) << "the main file holds no bind of its own";
   EXPECT_EQ(input_config_binds[0][8].joykey, before.joykey);
}

TEST_F(config_overrides, a_saved_override_holds_only_what_differs)
{
   // The main file lacks audio_latency; its value now is not 0.
   write("main.cfg", "video_smooth = \"false\"\nvideo_scale = \"3.000000\"\nvideo_shader = \"a.slangp\"\n"
                     "netplay_password = \"\"\n");
   ASSERT_TRUE(config_load_file(main_cfg.c_str(), s));
   // The changes are made in memory against the file just loaded. Some differ and must be saved,
   // video_scale is set to what the file says and must not be, and the shader differs but is still
   // left out.
   s->bools.video_smooth = true;
   s->uints.audio_latency = 64;
   strlcpy(s->paths.video_shader, "b.slangp", sizeof(s->paths.video_shader));
   strlcpy(s->paths.netplay_password, "secret-word", sizeof(s->paths.netplay_password));
   // The array counts from 0 and the key from 1, so entry 2 is saved as
   // input_player3_joypad_index.
   s->uints.input_joypad_map[2] = 7;
   s->floats.video_scale = 3.0f;

   bool saved = false;
   std::string log = logged([&] { saved = command_event(EVENT_CMD_SAVE_GAME_OVERRIDES, NULL); });
   ASSERT_TRUE(saved) << log;
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_GET_OVERRIDES_ACTIVE, nullptr));
   std::string text = test_read_file(dir.file("test core\\game.cfg"));
   EXPECT_TRUE(has(text, "video_smooth = \"true\"")) << text;
   EXPECT_TRUE(has(text, "audio_latency = \"64\"")) << "absent from the main file, not 0 now";
   EXPECT_TRUE(has(text, "input_player3_joypad_index = \"7\""));
   EXPECT_FALSE(has(text, "video_scale")) << "equal values stay out";
   // The space after the key keeps longer keys that begin with video_shader from matching.
   EXPECT_FALSE(has(text, "video_shader ")) << "the preset is never an override";
   EXPECT_FALSE(has(text, "secret-word")) << "a secret never stands in clear";
   EXPECT_FALSE(has(log, "secret-word"));
   EXPECT_TRUE(has(log, "   override: netplay_password=(hidden)")) << log;
   // One match across two log lines: the old value, then the new one straight after it with its
   // own [INFO] prefix.
   EXPECT_TRUE(has(log, "   original: video_smooth=0\n[INFO]    override: video_smooth=1"));
   EXPECT_TRUE(has(log, "[overrides] path " + dir.file("test core\\game.cfg")));
   EXPECT_TRUE(has(log, "[config] [overrides] Overrides saved successfully."));

   char stored[1024] = "";
   // The value is read back through the config parser, as a load would read it, and copied to
   // stored before the file is freed. It must be marked as protected and turn back into the word
   // set above.
   struct config_file *conf = config_file_load(dir.file("test core\\game.cfg").c_str(), 0, NULL);
   ASSERT_NE(conf, nullptr);
   ASSERT_TRUE(config_file_get_string_buf(conf, "netplay_password", stored, sizeof(stored)));
   config_file_free(conf);
   EXPECT_TRUE(config_credential_is_protected(stored));
   char plain[128];
   ASSERT_TRUE(config_credential_unprotect(stored, plain, sizeof(plain)));
   EXPECT_STREQ(plain, "secret-word");

   // The save command above left the overrides active, and that state is what makes this save
   // refuse.
   EXPECT_FALSE(config_save_file(main_cfg.c_str())) << "the main file waits until the overrides are unloaded";
   EXPECT_FALSE(config_save_overrides((enum config_override_scope)4));
   // The comparison is with the main file and not with the game override just saved, so
   // video_smooth is written to the core file too.
   EXPECT_TRUE(config_save_overrides(CONFIG_OVERRIDE_CORE));
   EXPECT_TRUE(has(test_read_file(dir.file("test core\\test core.cfg")), "video_smooth = \"true\""));
}

TEST_F(config_overrides, remaps_are_searched_game_folder_core)
{
   mkdir("remaps");
   mkdir("remaps\\test core");
   strlcpy(s->paths.input_remapping_directory, dir.file("remaps").c_str(), sizeof(s->paths.input_remapping_directory));
   bool loaded = true;
   // With no remap file at all, the search passes through all three kinds and reports each miss,
   // with the path it tried.
   std::string log = logged([&] { loaded = config_load_remap(); });
   EXPECT_FALSE(loaded);
   EXPECT_TRUE(has(log, "Remaps: remap directory: " + dir.file("remaps")));
   EXPECT_TRUE(has(log, "Remaps: no game-specific remap found at " + dir.file("remaps\\test core\\game.rmp") + "."));
   EXPECT_TRUE(has(log, "Remaps: no content-dir-specific remap found at"));
   EXPECT_TRUE(has(log, "Remaps: no core-specific remap found at"));

   write("remaps\\test core\\test core.rmp", "input_player1_btn_b = \"1\"\n");
   log = logged([&] { loaded = config_load_remap(); });
   EXPECT_TRUE(loaded);
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_GET_CORE_REMAP_ACTIVE, nullptr));
   EXPECT_TRUE(has(log, "Remaps: core-specific remap found at " + dir.file("remaps\\test core\\test core.rmp")));
   EXPECT_STREQ(input_remapping_get_path(), dir.file("remaps\\test core\\test core.rmp").c_str());

   // Resets the remapping left by the core file before the next search, after which only the game
   // flag may be set.
   input_remapping_set_defaults(true);
   write("remaps\\test core\\game.rmp", "input_player1_btn_b = \"1\"\n");
   log = logged([&] { loaded = config_load_remap(); });
   EXPECT_TRUE(loaded);
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_GET_GAME_REMAP_ACTIVE, nullptr));
   EXPECT_FALSE(runloop_ctl(RUNLOOP_CTL_GET_CORE_REMAP_ACTIVE, nullptr));
   EXPECT_TRUE(has(log, "Remaps: game-specific remap found at"));
   // Matches both a hit and a miss message for the core file, so it shows that the core file,
   // which still exists, was not even looked at.
   EXPECT_FALSE(has(log, "core-specific")) << "the search ends at the first file taken";

   // The files are still on disk. An empty directory setting alone is enough to end the load
   // without a remap.
   s->paths.input_remapping_directory[0] = '\0';
   EXPECT_FALSE(config_load_remap());
}

TEST_F(config_overrides, presets_follow_the_driver_support_table)
{
   mkdir("shaders");
   mkdir("shaders\\presets");
   mkdir("shaders\\presets\\test core");
   strlcpy(s->paths.video_shader_dir, dir.file("shaders").c_str(), sizeof(s->paths.video_shader_dir));
   // The two presets differ in kind and in level. A driver that takes slangp finds the game
   // preset, d3d9 finds only the glslp of the core, and a driver that supports no kind finds
   // neither.
   std::string slang = write("shaders\\presets\\test core\\game.slangp", "shaders = 1\nshader0 = a.slang\n");
   write("shaders\\presets\\test core\\test core.glslp", "shaders = 1\nshader0 = a.glsl\n");
   s->bools.video_shader_enable = true;

   struct driver_case
   {
      const char *driver;
      std::string found; // "" none
   } cases[] = {
      {"d3d11", slang}, {"d3d12", slang}, {"d3d9", dir.file("shaders\\presets\\test core\\test core.glslp")},
      {"d3d10", ""},    {"null", ""},
   };
   for (const driver_case &c : cases)
   {
      strlcpy(s->arrays.video_driver, c.driver, sizeof(s->arrays.video_driver));
      // Drops the preset of the previous row, which would otherwise still be there for d3d10 and
      // null, where none is expected.
      runloop_set_shader_preset(NULL);
      bool loaded = false;
      std::string log = logged([&] { loaded = config_load_shader_preset(); });
      EXPECT_EQ(loaded, !c.found.empty()) << c.driver << "\n" << log;
      const char *preset = runloop_get_shader_preset();
      EXPECT_EQ(std::string(preset ? preset : ""), c.found) << c.driver;
      if (!c.found.empty())
         EXPECT_TRUE(has(log, "-specific shader preset found at " + c.found + ".")) << log;
      else
         EXPECT_FALSE(has(log, "found at")) << "no kind to look for\n" << log;
   }
   EXPECT_EQ(s->paths.video_shader[0], '\0') << "the configured preset itself is not changed";

   // Asks the support function directly, without files. Its answer follows the driver name in the
   // settings, so no driver has to be started.
   struct kind_case
   {
      const char *driver;
      bool cgp, glslp, slangp;
   } kinds[] = {
      {"vulkan", false, false, true}, {"metal", false, false, true}, {"gx2", false, false, true},
      {"gl", true, true, false},      {"d3d8", true, true, false},   {"gdi", false, false, false},
   };
   for (const kind_case &k : kinds)
   {
      strlcpy(s->arrays.video_driver, k.driver, sizeof(s->arrays.video_driver));
      EXPECT_EQ(config_video_driver_supports_preset(PATH_FIXED_EXT_CGP), k.cgp) << k.driver;
      EXPECT_EQ(config_video_driver_supports_preset(PATH_FIXED_EXT_GLSLP), k.glslp) << k.driver;
      EXPECT_EQ(config_video_driver_supports_preset(PATH_FIXED_EXT_SLANGP), k.slangp) << k.driver;
   }
}

// A preset the configured driver cannot run is dropped at load.
TEST_F(config_overrides, the_load_drops_a_preset_the_driver_cannot_run)
{
   // The test creates none of these preset files. With d3d11 only the slangp path is kept, so the
   // extension decides.
   struct preset_case
   {
      const char *preset;
      bool kept;
   } cases[] = {{"C:\\s\\crt.glslp", false}, {"C:\\s\\crt.slangp", true}, {"C:\\s\\crt.cgp", false}};
   for (const preset_case &c : cases)
   {
      std::string cfg = write("p.cfg", std::string("video_driver = \"d3d11\"\nvideo_shader = \"") + c.preset + "\"\n");
      // An ASSERT inside the lambda leaves only the lambda. The checks after it still run.
      std::string log = logged([&] { ASSERT_TRUE(config_load_file(cfg.c_str(), s)); });
      EXPECT_EQ(std::string(s->paths.video_shader), c.kept ? c.preset : "") << c.preset;
      EXPECT_EQ(has(log, "Incompatible shader for backend d3d11, clearing..."), !c.kept) << c.preset;
   }
}

// The program itself, started on a test core and content: what it finds
// around the run shows in its log and in the files it writes.
namespace
{
// One main file and one content file in a scratch folder of their own, so each object stands for
// an independent run. Tests add folders and files after construction and then call run.
struct program_files
{
   test_scratch_dir dir;
   std::string config, content;

   // A main file of null drivers with the given lines first (the first
   // entry of a key wins) and the content game.bin beside it.
   explicit program_files(const std::string &lines)
   {
      config = dir.file("main.cfg");
      content = dir.file("game.bin");
      // The given lines come first so that they win: with config_save_on_exit set to true in
      // lines, the false at the end has no effect. The null drivers let a run do without a window
      // or sound unless a test names another driver.
      EXPECT_TRUE(test_write_file(config, lines + "video_driver = \"null\"\naudio_driver = \"null\"\n"
                                                  "input_driver = \"null\"\nmenu_driver = \"null\"\n"
                                                  "kgui_config_directory = \"default\"\n"
                                                  "config_save_on_exit = \"false\"\n"));
      EXPECT_TRUE(test_write_file(content, "content"));
   }
   void mkdir(const std::string &name)
   {
      EXPECT_TRUE(CreateDirectoryA(dir.file(name).c_str(), NULL)) << name;
   }
   // Extra arguments go between the core and the content. The frame limit of 60 lets the program
   // end by itself, without input, so that the exit code and the files written at exit can be
   // checked.
   program_run_result run(const std::vector<std::string> &extra = {})
   {
      std::vector<std::string> args = {"-v", "-c", config, "-L", test_core_library_path("test_core.dll")};
      args.insert(args.end(), extra.begin(), extra.end());
      args.push_back(content);
      args.push_back("--max-frames");
      args.push_back("60");
      return program_run(args);
   }
};
} // namespace

TEST(config_overrides_program, game_over_core_and_the_main_file_untouched)
{
   program_files files("config_save_on_exit = \"true\"\n");
   for (const char *folder : {"test core", "A", "B"})
      files.mkdir(folder);
   // Core and game name different save folders, so the place where game.srm turns up tells which
   // file won: B for the game, A for the core, and the folder of the content if neither counted.
   ASSERT_TRUE(test_write_file(files.dir.file("test core\\test core.cfg"),
                               "savefile_directory = \"" + files.dir.file("A") + "\"\n"));
   ASSERT_TRUE(test_write_file(files.dir.file("test core\\game.cfg"),
                               "savefile_directory = \"" + files.dir.file("B") + "\"\nvideo_scale = \"7.000000\"\n"));

   program_run_result result = files.run();
   ASSERT_TRUE(result.started);
   EXPECT_EQ(result.exit_code, 0u) << result.err;
   EXPECT_EQ(test_read_file(files.dir.file("B\\game.srm")).size(), 8192u) << result.err;
   // INVALID_FILE_ATTRIBUTES is what Windows returns for a path that does not exist, so this is a
   // check that no save file was written there.
   EXPECT_EQ(GetFileAttributesA(files.dir.file("A\\game.srm").c_str()), INVALID_FILE_ATTRIBUTES);
   EXPECT_EQ(GetFileAttributesA(files.dir.file("game.srm").c_str()), INVALID_FILE_ATTRIBUTES);
   EXPECT_TRUE(has(result.err,
                   "[overrides] core-specific overrides found at " + files.dir.file("test core\\test core.cfg") + "."))
      << result.err;
   EXPECT_TRUE(has(result.err, "[overrides] game-specific overrides stacking on top of previous overrides\n"));
   // The quit unloads the overrides before the save at exit: the main file
   // is written with its own values, none of the overrides'.
   std::string saved = test_read_file(files.config);
   // Shows that the file still has its content. The checks for absent text below would also pass
   // on an empty string.
   EXPECT_TRUE(has(saved, "video_driver = \"null\"")) << saved;
   EXPECT_FALSE(has(saved, files.dir.file("A"))) << saved;
   EXPECT_FALSE(has(saved, files.dir.file("B")));
   EXPECT_FALSE(has(saved, "video_scale = \"7.000000\"")) << "a key only the override holds";
}

TEST(config_overrides_program, a_game_remap_is_found_first)
{
   program_files files("input_remapping_directory = \"REMAPS\"\n");
   files.mkdir("remaps");
   files.mkdir("remaps\\test core");
   std::string cfg = test_read_file(files.config);
   // The scratch path is known only once the object exists, so the constructor gets a placeholder
   // of 6 characters that is replaced here. The search is case sensitive and does not hit the key,
   // which is in lower case.
   cfg.replace(cfg.find("REMAPS"), 6, files.dir.file("remaps"));
   ASSERT_TRUE(test_write_file(files.config, cfg));
   ASSERT_TRUE(test_write_file(files.dir.file("remaps\\test core\\game.rmp"), "input_player1_btn_b = \"8\"\n"));
   ASSERT_TRUE(test_write_file(files.dir.file("remaps\\test core\\test core.rmp"), "input_player1_btn_b = \"0\"\n"));

   program_run_result result = files.run();
   EXPECT_EQ(result.exit_code, 0u) << result.err;
   EXPECT_TRUE(
      has(result.err, "Remaps: game-specific remap found at " + files.dir.file("remaps\\test core\\game.rmp") + "."))
      << result.err;
   // Covers hit and miss messages alike: once the game file is taken, the core file beside it is
   // not mentioned.
   EXPECT_FALSE(has(result.err, "core-specific remap")) << result.err;
}

TEST(config_overrides_program, automatic_presets_by_driver)
{
   if (!getenv("DISPLAY"))
      GTEST_SKIP() << "no display: run through scripts/test.sh";
   // A new set of files for each driver, so nothing from the d3d11 run can be found by the d3d10
   // run.
   for (const char *driver : {"d3d11", "d3d10"})
   {
      SCOPED_TRACE(driver);
      program_files files(std::string("video_driver = \"") + driver + "\"\nvideo_shader_dir = \"SHADERS\"\n");
      std::string cfg = test_read_file(files.config);
      cfg.replace(cfg.find("SHADERS"), 7, files.dir.file("shaders"));
      ASSERT_TRUE(test_write_file(files.config, cfg));
      files.mkdir("shaders");
      files.mkdir("shaders\\presets");
      files.mkdir("shaders\\presets\\test core");
      std::string preset = files.dir.file("shaders\\presets\\test core\\game.slangp");
      // The pass.slang it names is not created. The test asks only that the preset is found and
      // that the program still exits with 0.
      ASSERT_TRUE(test_write_file(preset, "shaders = \"1\"\nshader0 = \"pass.slang\"\n"));

      program_run_result result = files.run();
      EXPECT_EQ(result.exit_code, 0u) << result.err;
      bool d3d11 = !strcmp(driver, "d3d11");
      EXPECT_EQ(has(result.err, "Shaders: game-specific shader preset found at " + preset + "."), d3d11) << result.err;
      // Must hold for both drivers, for different reasons: d3d11 finds the preset at the first
      // attempt, and d3d10 makes no attempt that could fail.
      EXPECT_EQ(has(result.err, "Shaders: no game-specific preset found at"), false)
         << "one kind is looked for, and found, under d3d11; none under d3d10\n"
         << result.err;
   }
}
