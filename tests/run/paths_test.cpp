/*
 * Checks how a content path becomes the names of the save, state, cheat and patch files, and which
 * folder each name lands in. The fixture sets the run loop's state up and tears it down around
 * each of its tests, which write into the shared settings and global record, set paths through the
 * path table and read the results back. Order matters: save, state and cheat names are worked out
 * when the content name is set, so folders and settings must be in place first, and the patch
 * names and save file list are read after frontend_path_fill_names. The remaining tests cover the
 * per-game options path, the path table's limits, media types and the run-time shader preset.
 */
#include "run/paths.h"

#include "config/configuration.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/lists/string_list.h"
#include "runloop.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
class frontend_paths : public ::testing::Test
{
protected:
   // A failed ASSERT here makes GoogleTest skip the test body, so no test uses s or g while they
   // are null; TearDown still runs.
   void SetUp() override
   {
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
      s = config_get_ptr();
      g = runloop_global_ptr();
   }
   void TearDown() override
   {
      runloop_ctl(RUNLOOP_CTL_SYSTEM_INFO_FREE, nullptr);
      runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
   }
   struct settings *s = nullptr;
   struct runloop_global *g = nullptr;
};

// A missing list or an index past its end gives an empty string, so a short list fails a
// comparison instead of being read out of bounds. The result is a copy that does not depend on the
// list.
std::string savefile_entry(unsigned i)
{
   struct string_list *list = frontend_savefile_list();
   return list && i < list->size ? list->elems[i].data : "";
}
} // namespace

// Only what follows the last dot of the last component is cut: My.Game.v1.sfc keeps its inner
// dots, and /ro.ms/game has nothing to cut. In an archive path the part before '#' gives the
// folder and the member gives the name, so pack.zip#sub/a.sfc becomes /roms/a. A bare file name
// gets the current directory in front.
TEST_F(frontend_paths, names_derived_from_the_content)
{
   struct
   {
      const char *content;
      const char *base;
   } cases[] = {
      {"/roms/game.sfc", "/roms/game"},
      {"C:\\roms\\My.Game.v1.sfc", "C:\\roms\\My.Game.v1"},
      {"/ro.ms/game", "/ro.ms/game"},
      {"/roms/pack.zip#game.sfc", "/roms/game"},
      // Only the member's last component: the names stay beside the archive.
      {"/roms/pack.zip#../../x.sfc", "/roms/x"},
      {"/roms/pack.zip#sub/a.sfc", "/roms/a"},
      {"C:\\roms\\pack.7z#..\\..\\evil.bin", "C:\\roms\\evil"},
      {"game.sfc", ".\\game"},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.content);
      // All rows share one fixture, and a patch name already present is kept, so the names of the
      // row before must be emptied first.
      g->name.ups[0] = g->name.bps[0] = g->name.ips[0] = '\0';
      ASSERT_TRUE(frontend_path_set(FRONTEND_PATH_CONTENT_NAME, c.content));
      // With a std::string on one side EXPECT_EQ compares the text; two char pointers would be
      // compared by address.
      std::string base = c.base;
      EXPECT_EQ(frontend_path_get(FRONTEND_PATH_CONTENT), std::string(c.content));
      EXPECT_EQ(frontend_path_get(FRONTEND_PATH_BASENAME), base);
      EXPECT_EQ(std::string(g->name.savefile), base + ".srm");
      EXPECT_EQ(std::string(g->name.savestate), base + ".state");
      EXPECT_EQ(std::string(g->name.cheatfile), base + ".cht");
      frontend_path_fill_names();
      EXPECT_EQ(savefile_entry(0), base + ".srm");
      EXPECT_EQ(savefile_entry(1), base + ".rtc");
      EXPECT_EQ(frontend_savefile_list()->elems[1].attr.i, 1);
      EXPECT_EQ(std::string(frontend_movie_base_name()), base + ".srm");
      EXPECT_EQ(std::string(g->name.ups), base + ".ups");
      EXPECT_EQ(std::string(g->name.bps), base + ".bps");
      EXPECT_EQ(std::string(g->name.ips), base + ".ips");
   }
}

// Names given beforehand survive while the others are still derived: savestate and bps come from
// game.sfc. The save name is kept under its override flag, the ups name with no override set here.
TEST_F(frontend_paths, given_patch_and_save_names_are_kept)
{
   strcpy(g->name.ups, "C:\\p\\fix.ups");
   strcpy(g->name.savefile, "C:\\saves\\mine.srm");
   // Must come before the content name, because setting that name derives the save file at once.
   runloop_override_setting_set(OVERRIDE_SAVE_PATH, nullptr);
   frontend_path_set(FRONTEND_PATH_CONTENT_NAME, "/roms/game.sfc");
   frontend_path_fill_names();
   EXPECT_STREQ(g->name.savefile, "C:\\saves\\mine.srm");
   EXPECT_STREQ(g->name.savestate, "/roms/game.state");
   EXPECT_STREQ(g->name.ups, "C:\\p\\fix.ups");
   EXPECT_STREQ(g->name.bps, "/roms/game.bps");
}

TEST_F(frontend_paths, names_go_into_the_configured_and_sorted_directories)
{
   test_scratch_dir dir;
   std::string saves = dir.file("saves"), states = dir.file("states");
   ASSERT_TRUE(path_mkdir(saves.c_str()));
   ASSERT_TRUE(path_mkdir(states.c_str()));
   std::string content = dir.file("game.sfc");

   // Index 0 places the save file and index 1 the state, both taking effect at the next setting of
   // the content name.
   frontend_dir_set(saves.c_str(), 0);
   frontend_dir_set(states.c_str(), 1);
   frontend_path_set(FRONTEND_PATH_CONTENT_NAME, content.c_str());
   EXPECT_EQ(std::string(g->name.savefile), saves + "\\game.srm");
   EXPECT_EQ(std::string(g->name.savestate), states + "\\game.state");
   EXPECT_STREQ(frontend_dir_get_by_kind(FRONTEND_DIR_CURRENT_SAVEFILE), saves.c_str());

   // Sorted by core: a folder named after the library, made on demand.
   runloop_system_info_ptr()->info.core_name = "Test Core";
   s->bools.sort_savefiles_enable = true;
   // The name is set again because a changed setting does not move names already worked out. Only
   // save files are sorted, so the state stays directly in its folder.
   frontend_path_set(FRONTEND_PATH_CONTENT_NAME, content.c_str());
   EXPECT_EQ(std::string(g->name.savefile), saves + "\\Test Core\\game.srm");
   EXPECT_TRUE(path_is_directory((saves + "\\Test Core").c_str()));
   EXPECT_EQ(std::string(g->name.savestate), states + "\\game.state");

   // In the content's folder, whatever is configured.
   s->bools.savestates_in_content_dir = true;
   // The content lies in the scratch directory itself, so the state moves up from
   // states\game.state to game.state beside it.
   frontend_path_set(FRONTEND_PATH_CONTENT_NAME, content.c_str());
   EXPECT_EQ(std::string(g->name.savestate), dir.path + "\\game.state");

   // The per-game options sit in the menu's configuration folder.
   strcpy(s->paths.kgui_config_directory, dir.path.c_str());
   char options[PATH_MAX_LENGTH];
   // The core name is still "Test Core" from the sorting step and the content still game.sfc,
   // which give the folder and the file name. With true as the last argument the folder exists
   // afterwards.
   ASSERT_TRUE(core_options_game_path(options, sizeof(options), true));
   EXPECT_EQ(std::string(options), dir.path + "\\Test Core\\game.opt");
   EXPECT_TRUE(path_is_directory((dir.path + "\\Test Core").c_str()));
}

// Refused with neither core nor content, with content alone, and with a core called "No Core". The
// menu's configuration folder is not set here, so the folder comes from the configuration file:
// C:\cfg\vantoro.cfg leads to C:\cfg\Core\game.opt.
TEST_F(frontend_paths, the_per_game_options_path_needs_a_core_and_content)
{
   char options[PATH_MAX_LENGTH];
   EXPECT_FALSE(core_options_game_path(options, sizeof(options), false));
   frontend_path_set(FRONTEND_PATH_CONTENT_NAME, "C:\\roms\\game.sfc");
   EXPECT_FALSE(core_options_game_path(options, sizeof(options), false));
   runloop_system_info_ptr()->info.core_name = "No Core";
   EXPECT_FALSE(core_options_game_path(options, sizeof(options), false));
   runloop_system_info_ptr()->info.core_name = "Core";
   frontend_path_set(FRONTEND_PATH_CONFIG, "C:\\cfg\\vantoro.cfg");
   ASSERT_TRUE(core_options_game_path(options, sizeof(options), false));
   EXPECT_STREQ(options, "C:\\cfg\\Core\\game.opt");
}

TEST_F(frontend_paths, subsystem_contents_name_their_state_and_save_files)
{
   test_scratch_dir dir;
   const char *contents[] = {"C:\\roms\\base.sfc", "C:\\roms\\addon.gb"};
   frontend_dir_set(dir.path.c_str(), 3);
   frontend_path_set_subsystem_contents(contents, 2);
   // One state serves the whole set, so its name joins the base names of both contents in their
   // order.
   EXPECT_EQ(std::string(g->name.savestate), dir.path + "\\base + addon.state");
   ASSERT_EQ(frontend_subsystem_fullpaths()->size, 2u);

   // Both ROMs share this entry: "srm" is the extension of their save files and 0x101 comes back
   // as the attribute of the list entries.
   static const kelo_subsystem_memory_info memory[] = {{"srm", 0x101}};
   static const kelo_subsystem_rom_info roms[] = {{"Base", "sfc", false, false, true, memory, 1},
                                                  {"Addon", "gb", false, false, true, memory, 1}};
   static kelo_subsystem_info info[] = {{"Pair", "pair", roms, 2, 1}};
   // A heap copy rather than the static array: the test does not free it but leaves it with the
   // system info, which TearDown hands to RUNLOOP_CTL_SYSTEM_INFO_FREE.
   runloop_system_info_ptr()->subsystems.data = (kelo_subsystem_info *)malloc(sizeof(info));
   memcpy(runloop_system_info_ptr()->subsystems.data, info, sizeof(info));
   runloop_system_info_ptr()->subsystems.size = 1;
   frontend_path_set(FRONTEND_PATH_SUBSYSTEM, "Pair");
   frontend_dir_set("", 2);
   frontend_path_fill_names();
   // Two ROMs with one memory each make two entries, in the ROMs' order. They lie beside their
   // contents, although the state went to the scratch directory.
   ASSERT_EQ(frontend_savefile_list()->size, 2u);
   EXPECT_EQ(savefile_entry(0), "C:\\roms\\base.srm");
   EXPECT_EQ(savefile_entry(1), "C:\\roms\\addon.srm");
   EXPECT_EQ(frontend_savefile_list()->elems[1].attr.i, 0x101);
}

TEST_F(frontend_paths, path_table_answers)
{
   EXPECT_EQ(frontend_path_get(FRONTEND_PATH_CONFIG), nullptr);
   EXPECT_EQ(frontend_path_get(FRONTEND_PATH_CONFIG_APPEND), nullptr);
   EXPECT_EQ(frontend_path_get(FRONTEND_PATH_CORE_OPTIONS), nullptr);
   EXPECT_EQ(frontend_path_get(FRONTEND_PATH_CONTENT_NAME), nullptr);
   EXPECT_STREQ(frontend_path_get(FRONTEND_PATH_CORE), "");
   EXPECT_EQ(frontend_path_get((enum frontend_path_kind)10), nullptr);
   // Not the opposite of a null answer: the content name reads as null above, yet does not count
   // as empty.
   EXPECT_FALSE(frontend_path_is_empty(FRONTEND_PATH_CONTENT_NAME));
   EXPECT_FALSE(frontend_path_is_empty((enum frontend_path_kind)0));
   EXPECT_TRUE(frontend_path_is_empty(FRONTEND_PATH_SPARE));

   // Paths that are too long are cut, not refused: 5000 characters become 4095 and 9000 become
   // 8191, one short of 4096 and 8192 for the closing NUL.
   std::string long_path(5000, 'a');
   frontend_path_set(FRONTEND_PATH_CONFIG, long_path.c_str());
   EXPECT_EQ(std::string(frontend_path_get(FRONTEND_PATH_CONFIG)).size(), 4095u);
   frontend_path_set(FRONTEND_PATH_BASENAME, std::string(9000, 'b').c_str());
   EXPECT_EQ(std::string(frontend_path_get(FRONTEND_PATH_BASENAME)).size(), 8191u);
   frontend_path_set(FRONTEND_PATH_CORE, "C:\\cores\\a.dll");
   // The index is a numbering of its own: 0 is the core, 2 the configuration file, and 42 reaches
   // the subsystem.
   EXPECT_STREQ(frontend_path_get_by_index(0), "C:\\cores\\a.dll");
   EXPECT_EQ(frontend_path_get_by_index(1), nullptr);
   // Compares addresses: both getters must hand out the same storage.
   EXPECT_EQ(frontend_path_get_by_index(2), frontend_path_get(FRONTEND_PATH_CONFIG));
   frontend_path_set(FRONTEND_PATH_SUBSYSTEM, "sub");
   EXPECT_STREQ(frontend_path_get_by_index(42), "sub");
   frontend_path_clear(FRONTEND_PATH_CONFIG);
   EXPECT_EQ(frontend_path_get_by_index(2), nullptr);

   EXPECT_EQ(frontend_dir_get(5), nullptr);
   EXPECT_EQ(frontend_dir_get_by_kind((enum frontend_dir_kind)6), nullptr);
   EXPECT_EQ(frontend_dir_get_by_kind(FRONTEND_DIR_SYSTEM), frontend_dir_get(4));
   EXPECT_EQ(frontend_dir_get_size(3), 4096u);
}

TEST(frontend_media_type, by_address_and_extension)
{
   struct
   {
      const char *path;
      enum path_media_type type;
   } cases[] = {
      {"https://example.com/a.png", PATH_MEDIA_STREAM},
      {"x udp://host", PATH_MEDIA_STREAM},
      {"C:\\pics\\A.PNG", PATH_MEDIA_IMAGE},
      {"a.jpeg", PATH_MEDIA_IMAGE},
      {"a.bmp", PATH_MEDIA_IMAGE},
      {"tune.XM", PATH_MEDIA_MUSIC},
      {"tune.s3m", PATH_MEDIA_MUSIC},
      {"song.ogg", PATH_MEDIA_NONE},
      {"game", PATH_MEDIA_NONE},
      {nullptr, PATH_MEDIA_NONE},
   };
   for (const auto &c : cases)
      EXPECT_EQ(path_is_media_type(c.path), c.type) << (c.path ? c.path : "NULL");
}

// While shaders are on, a run-time preset wins over the configured one, and setting null brings
// the configured one back.
TEST_F(frontend_paths, run_time_shader_preset)
{
   strcpy(s->paths.video_shader, "C:\\shaders\\base.slangp");
   EXPECT_EQ(runloop_get_shader_preset(), nullptr) << "shaders are off";
   s->bools.video_shader_enable = true;
   EXPECT_STREQ(runloop_get_shader_preset(), "C:\\shaders\\base.slangp");
   runloop_set_shader_preset("C:\\shaders\\run.slangp");
   EXPECT_STREQ(runloop_get_shader_preset(), "C:\\shaders\\run.slangp");
   // A path that does not fit would name another file: refused.
   runloop_set_shader_preset(std::string(300, 'x').c_str());
   // The refusal also drops run.slangp, set before it, so the configured preset answers again.
   EXPECT_STREQ(runloop_get_shader_preset(), "C:\\shaders\\base.slangp");
   runloop_set_shader_preset(std::string(254, 'y').c_str());
   EXPECT_EQ(std::string(runloop_get_shader_preset()), std::string(254, 'y'));
   runloop_set_shader_preset(nullptr);
   EXPECT_STREQ(runloop_get_shader_preset(), "C:\\shaders\\base.slangp");
}
