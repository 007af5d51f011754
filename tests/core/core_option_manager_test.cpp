/*
 * Checks how a core's declared options are parsed, stepped through and stored, first on the option
 * manager itself and then through the runloop's control calls. The manager takes key and
 * "description; value|value" pairs, starts from the first value unless the file holds another
 * known one, and writes the choices back on flush. The runloop tests add the choice of the file: a
 * shared one, a per-game one or a path from the settings. There the deinit call writes the file
 * and drops the manager, so the tests read the file after it.
 */
#include "core/core_option_manager.h"

#include "config/configuration.h"
#include "kelora-common/file/file_path.h"
#include "kelora.h"
#include "run/paths.h"
#include "runloop.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// The tests refer to these entries by index: 0 is the region, 1 the speed and 2 the palette, with
// the defaults "auto", "normal" and "warm". The pair of nulls ends the array.
const kelo_variable declared[] = {
   {"core_region", "Console region; auto|ntsc|pal"},
   {"core_speed", "; normal|fast"},
   {"core_palette", "Palette; warm|cold|grey"},
   {nullptr, nullptr},
};
} // namespace

TEST(core_option_manager, declarations_defaults_and_stepping)
{
   struct core_option_manager *m = core_option_manager_new("", declared);
   ASSERT_NE(m, nullptr);
   ASSERT_EQ(m->size, 3u);
   EXPECT_STREQ(core_option_manager_get_desc(m, 0), "Console region");
   EXPECT_EQ(core_option_manager_get_desc(m, 1), nullptr) << "empty description";
   EXPECT_STREQ(core_option_manager_get_val(m, 0), "auto");
   EXPECT_STREQ(core_option_manager_get_val(m, 1), "normal");
   // Index 3 is one past the last option and gives NULL.
   EXPECT_EQ(core_option_manager_get_val(m, 3), nullptr);
   // Picking the defaults does not count as a change; stepping does.
   EXPECT_FALSE(m->updated);

   // Option 0 has three values. From 0 ("auto") prev wraps to 2 ("pal"), the first next wraps back
   // to 0 and the second reaches 1 ("ntsc").
   core_option_manager_prev(m, 0);
   EXPECT_STREQ(core_option_manager_get_val(m, 0), "pal") << "wraps backwards";
   core_option_manager_next(m, 0);
   core_option_manager_next(m, 0);
   EXPECT_STREQ(core_option_manager_get_val(m, 0), "ntsc");
   EXPECT_TRUE(m->updated);
   core_option_manager_next(m, 7); // out of range: nothing
   EXPECT_STREQ(core_option_manager_find(m, "core_region"), "ntsc");
   // Keys are compared whole, so the beginning of a key finds nothing.
   EXPECT_EQ(core_option_manager_find(m, "core_regio"), nullptr);
   core_option_manager_free(m);

   EXPECT_EQ(core_option_manager_get_val(nullptr, 0), nullptr);
   EXPECT_EQ(core_option_manager_get_desc(nullptr, 0), nullptr);
}

TEST(core_option_manager, refuses_bad_or_empty_declarations)
{
   // A single entry without a semicolon refuses the whole set, although the first entry is well
   // formed.
   const kelo_variable no_separator[] = {{"a", "A; x|y"}, {"b", "B x|y"}, {nullptr, nullptr}};
   EXPECT_EQ(core_option_manager_new("", no_separator), nullptr);
   const kelo_variable none[] = {{nullptr, nullptr}};
   EXPECT_EQ(core_option_manager_new("", none), nullptr);
   EXPECT_EQ(core_option_manager_new("", nullptr), nullptr);
   // Counting stops at the first entry without a value.
   const kelo_variable cut[] = {{"a", "A; x|y"}, {"b", nullptr}, {"c", "C; z"}, {nullptr, nullptr}};
   // The NULL value of "b" ends the count at 1; "c" is well formed but comes after it and is not
   // taken in.
   struct core_option_manager *m = core_option_manager_new("", cut);
   ASSERT_NE(m, nullptr);
   EXPECT_EQ(m->size, 1u);
   core_option_manager_free(m);
}

TEST(core_option_manager, choices_round_trip_through_the_file)
{
   test_scratch_dir dir;
   std::string path = dir.file("opts.cfg");
   // "purple" is not among the declared values, and other_core_key belongs to no declared option,
   // so it has to survive the flush.
   ASSERT_TRUE(test_write_file(path, "core_palette = \"purple\"\nother_core_key = \"kept\"\n"));
   struct core_option_manager *m = core_option_manager_new(path.c_str(), declared);
   ASSERT_NE(m, nullptr);
   EXPECT_STREQ(core_option_manager_get_val(m, 2), "warm") << "an unknown stored value selects the default";
   // The region goes from "auto" to "ntsc", and the palette wraps back from "warm" to "grey". The
   // speed is left at its default.
   core_option_manager_next(m, 0);
   core_option_manager_prev(m, 2);
   ASSERT_TRUE(core_option_manager_flush(m, path.c_str()));
   core_option_manager_free(m);

   std::string text = test_read_file(path);
   EXPECT_NE(text.find("core_region = \"ntsc\""), std::string::npos) << text;
   EXPECT_NE(text.find("core_palette = \"grey\""), std::string::npos) << text;
   EXPECT_NE(text.find("other_core_key = \"kept\""), std::string::npos) << text;

   m = core_option_manager_new(path.c_str(), declared);
   ASSERT_NE(m, nullptr);
   EXPECT_STREQ(core_option_manager_get_val(m, 0), "ntsc");
   EXPECT_STREQ(core_option_manager_get_val(m, 1), "normal");
   EXPECT_STREQ(core_option_manager_get_val(m, 2), "grey");

   // A write that cannot complete leaves the old file whole.
   ASSERT_TRUE(path_mkdir((path + ".tmp").c_str()));
   core_option_manager_next(m, 1);
   EXPECT_FALSE(core_option_manager_flush(m, path.c_str()));
   EXPECT_EQ(test_read_file(path), text);
   core_option_manager_free(m);
}

// A key written twice (an edit appended to the file) counts once: the last
// one read is the choice, and the flush writes the user's choice alone.
TEST(core_option_manager, a_key_twice_in_the_file_keeps_the_last_and_writes_one)
{
   test_scratch_dir dir;
   std::string path = dir.file("opts.cfg");
   ASSERT_TRUE(test_write_file(path, "core_region = \"pal\"\nother_core_key = \"kept\"\ncore_region = \"ntsc\"\n"));
   struct core_option_manager *m = core_option_manager_new(path.c_str(), declared);
   ASSERT_NE(m, nullptr);
   EXPECT_STREQ(core_option_manager_get_val(m, 0), "ntsc");
   // "auto" differs from both values in the file, so finding it there later can come from the
   // user's choice alone.
   core_option_manager_prev(m, 0);
   ASSERT_STREQ(core_option_manager_get_val(m, 0), "auto");
   ASSERT_TRUE(core_option_manager_flush(m, path.c_str()));
   core_option_manager_free(m);

   std::string text = test_read_file(path);
   // The whole text is compared: keys in alphabetical order, core_region once, and the untouched
   // options written with their defaults.
   EXPECT_EQ(text, "core_palette = \"warm\"\ncore_region = \"auto\"\ncore_speed = \"normal\"\n"
                   "other_core_key = \"kept\"\n");
   m = core_option_manager_new(path.c_str(), declared);
   ASSERT_NE(m, nullptr);
   EXPECT_STREQ(core_option_manager_get_val(m, 0), "auto");
   core_option_manager_free(m);
}

namespace
{
class runloop_core_options : public ::testing::Test
{
protected:
   // The shared options file is expected in the folder of this configuration file. The path alone
   // matters; vantoro.cfg itself is not created.
   void SetUp() override
   {
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
      s = config_get_ptr();
      frontend_path_set(FRONTEND_PATH_CONFIG, dir.file("vantoro.cfg").c_str());
   }
   // The options go before the runloop is destroyed. The results are ignored, because a test may
   // have dropped the manager already.
   void TearDown() override
   {
      runloop_ctl(RUNLOOP_CTL_CORE_OPTIONS_DEINIT, nullptr);
      runloop_ctl(RUNLOOP_CTL_SYSTEM_INFO_FREE, nullptr);
      runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
   }
   test_scratch_dir dir;
   struct settings *s = nullptr;
};
} // namespace

TEST_F(runloop_core_options, the_shared_file_beside_the_configuration)
{
   ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_CORE_OPTIONS_INIT, (void *)declared));
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_HAS_CORE_OPTIONS, nullptr));
   EXPECT_FALSE(runloop_ctl(RUNLOOP_CTL_GET_GAME_OPTIONS_ACTIVE, nullptr));
   struct core_option_manager *m = nullptr;
   // The manager is lent out; the runloop keeps it and drops it at deinit, so m must not be freed
   // or used after that.
   ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_GET_CORE_OPTIONS, &m));
   EXPECT_EQ(std::string(m->conf_path), dir.file("vantoro-core-options.cfg"));
   size_t count = 0;
   ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_GET_CORE_OPTION_COUNT, &count));
   EXPECT_EQ(count, 3u);

   // Option 2 steps from "warm" to "cold". The step raises the updated flag, and the flag is down
   // again once the core has read a variable.
   size_t index = 2;
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_CORE_OPTION_NEXT, &index));
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_GET_CORE_OPTIONS_UPDATED, nullptr));
   kelo_variable var = {"core_palette", nullptr};
   ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_GET_VARIABLE, &var));
   EXPECT_STREQ(var.value, "cold");
   EXPECT_FALSE(runloop_ctl(RUNLOOP_CTL_GET_CORE_OPTIONS_UPDATED, nullptr)) << "the core has read it";
   // Filled with "stale" to show that an unknown key overwrites the value with NULL, although the
   // call itself succeeds.
   var = {"unknown", "stale"};
   ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_GET_VARIABLE, &var));
   EXPECT_EQ(var.value, nullptr);

   ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_CORE_OPTIONS_DEINIT, nullptr));
   EXPECT_FALSE(runloop_ctl(RUNLOOP_CTL_HAS_CORE_OPTIONS, nullptr));
   // With no manager left there is nothing to drop, and the call returns false.
   EXPECT_FALSE(runloop_ctl(RUNLOOP_CTL_CORE_OPTIONS_DEINIT, nullptr));
   std::string text = test_read_file(dir.file("vantoro-core-options.cfg"));
   EXPECT_NE(text.find("core_palette = \"cold\""), std::string::npos) << text;
   EXPECT_NE(text.find("core_region = \"auto\""), std::string::npos) << text;
}

TEST_F(runloop_core_options, a_per_game_file_is_read_and_written_back)
{
   // This switch, the folder, the core name and the content name together lead to the per-game
   // file: "Core" and "C:\roms\game.sfc" give "Core\game.opt" under the configuration folder.
   s->bools.game_specific_options = true;
   strcpy(s->paths.kgui_config_directory, dir.path.c_str());
   runloop_system_info_ptr()->info.core_name = "Core";
   frontend_path_set(FRONTEND_PATH_CONTENT_NAME, "C:\\roms\\game.sfc");
   std::string game = dir.file("Core\\game.opt");

   // No per-game file yet: the shared one.
   ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_CORE_OPTIONS_INIT, (void *)declared));
   EXPECT_FALSE(runloop_ctl(RUNLOOP_CTL_GET_GAME_OPTIONS_ACTIVE, nullptr));
   ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_CORE_OPTIONS_DEINIT, nullptr));

   ASSERT_TRUE(path_mkdir(dir.file("Core").c_str()));
   ASSERT_TRUE(test_write_file(game, "core_region = \"pal\"\n"));
   // The file is chosen at init, so the manager had to be dropped and built again for the new
   // per-game file to be noticed.
   ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_CORE_OPTIONS_INIT, (void *)declared));
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_GET_GAME_OPTIONS_ACTIVE, nullptr));
   kelo_variable var = {"core_region", nullptr};
   ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_GET_VARIABLE, &var));
   EXPECT_STREQ(var.value, "pal");
   // Option 1 wraps back from "normal" to "fast". The key was not in the per-game file before, so
   // finding it there shows where the choices were written.
   size_t index = 1;
   runloop_ctl(RUNLOOP_CTL_CORE_OPTION_PREV, &index);
   ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_CORE_OPTIONS_DEINIT, nullptr));
   EXPECT_FALSE(runloop_ctl(RUNLOOP_CTL_GET_GAME_OPTIONS_ACTIVE, nullptr));
   EXPECT_NE(test_read_file(game).find("core_speed = \"fast\""), std::string::npos);
}

TEST_F(runloop_core_options, no_path_means_no_manager)
{
   frontend_path_clear(FRONTEND_PATH_CONFIG);
   // Init succeeds even without a path for a file, so callers have to ask HAS_CORE_OPTIONS whether
   // there is a manager.
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_CORE_OPTIONS_INIT, (void *)declared));
   EXPECT_FALSE(runloop_ctl(RUNLOOP_CTL_HAS_CORE_OPTIONS, nullptr));
   // count starts at 9 to show that it is set to 0. Without a manager the steps still report
   // success, while reading a variable fails.
   size_t index = 0, count = 9;
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_CORE_OPTION_NEXT, &index));
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_CORE_OPTION_PREV, &index));
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_GET_CORE_OPTION_COUNT, &count));
   EXPECT_EQ(count, 0u);
   kelo_variable var = {"core_region", nullptr};
   EXPECT_FALSE(runloop_ctl(RUNLOOP_CTL_GET_VARIABLE, &var));

   // A path from the settings is used as it stands and needs no configuration path, which is still
   // cleared here.
   strcpy(s->paths.core_options_path, dir.file("mine.cfg").c_str());
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_CORE_OPTIONS_INIT, (void *)declared));
   struct core_option_manager *m = nullptr;
   ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_GET_CORE_OPTIONS, &m));
   EXPECT_EQ(std::string(m->conf_path), dir.file("mine.cfg"));
}
