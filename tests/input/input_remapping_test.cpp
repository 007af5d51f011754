/*
 * Checks how remap files travel between text and the settings: a test writes a file into a scratch
 * folder, loads it and reads the tables it filled, or fills the tables, saves them and compares
 * the text. In input_remap_ids a cell holds the id its button acts as, so an untouched cell holds
 * its own index; in input_keymapper_ids 0 stands for no key. Users count from 0 in the tables and
 * from 1 in the file's keys, so input_player2 is row 1. The fixture starts the front before a test
 * and puts the defaults back after it, because the path of the loaded file is remembered between
 * calls.
 */
#include "input/input_remapping.h"

#include <gtest/gtest.h>

#include <string>

#include "config/configuration.h"
#include "input/input_binds.h"
#include "input/input_front.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/config_file.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/log/log.h"
#include "run/run_state.h"
#include "tests/input/input_test_driver.h"
#include "tests/support/test_support.h"

namespace
{
class input_remapping_test : public ::testing::Test
{
protected:
   // The settings pointer is fetched only after input_test_start, which allocates the settings.
   // Pointing the remap directory at the scratch folder makes relative save names land there.
   void SetUp() override
   {
      input_test_start();
      s = config_get_ptr();
      strlcpy(s->paths.input_remapping_directory, dir.path.c_str(), sizeof(s->paths.input_remapping_directory));
   }
   void TearDown() override
   {
      // Restoring the defaults also empties the remembered path, so the next test does not begin
      // with this one's file active. It comes before the stop, while the front is still up.
      input_remapping_set_defaults(true);
      input_test_stop();
   }
   // Goes through a real file, since the loader takes both the parsed config and its path and
   // later reports that path. A test that loads twice passes two names to tell the files apart.
   bool load(const std::string &text, const std::string &name = "game.rmp")
   {
      std::string path = dir.file(name);
      test_write_file(path, text);
      return input_remapping_load_file(config_file_load(path.c_str(), 0, NULL), path.c_str());
   }
   uint32_t remap(unsigned user, unsigned id) const
   {
      return s->uints.input_remap_ids[user][id];
   }
   test_scratch_dir dir;
   struct settings *s = NULL;
};
} // namespace

TEST_F(input_remapping_test, load_takes_buttons_keys_axes_and_device)
{
   ASSERT_TRUE(load("input_player1_btn_a = 0\n"
                    "input_player1_btn_b = -1\n"
                    "input_player1_key_start = 13\n"
                    "input_player1_stk_l_x+ = 8\n"
                    "input_player2_btn_y = 17\n"
                    "input_player1_analog_dpad_mode = 1\n"
                    "input_kelora_device_p1 = 3\n"));
   // btn_a is id 8 and btn_b id 0: the key picks the cell and the value is what goes in it, so
   // "btn_a = 0" makes a act as b.
   EXPECT_EQ(remap(0, 8), 0u);
   // A -1 in the file becomes INPUT_REMAP_UNMAPPED in the unsigned table.
   EXPECT_EQ(remap(0, 0), (uint32_t)INPUT_REMAP_UNMAPPED);
   // User 1's y is not in the file and keeps its identity; the y line belongs to user 2.
   EXPECT_EQ(remap(0, 1), 1u);
   // Stick halves share the table with the buttons: 16 is the left stick's x+, here acting as a,
   // and below user 2's y acts as 17, the x- half.
   EXPECT_EQ(remap(0, 16), 8u);
   EXPECT_EQ(remap(1, 1), 17u);
   EXPECT_EQ(s->uints.input_keymapper_ids[0][3], 13u);
   EXPECT_EQ(s->uints.input_analog_dpad_mode[0], 1u);
   EXPECT_EQ(s->uints.input_kelora_device[0], 3u);
   EXPECT_STREQ(input_remapping_get_path(), dir.file("game.rmp").c_str());

   // A missing config is refused even with a path, and a config is refused when its path is empty.
   EXPECT_FALSE(input_remapping_load_file(NULL, "x.rmp"));
   EXPECT_FALSE(input_remapping_load_file(config_file_new_from_string(""), ""));
}

// Values that would index past the remapper's cells or key set keep the
// identity (or no key), and each is logged by its key.
TEST_F(input_remapping_test, hostile_values_keep_the_identity)
{
   *log_verbosity_flag() = true;
   test_stderr_capture capture(dir.file("log.txt"));
   // The load as a whole still succeeds; bad lines are dropped one by one. 30 is refused as a
   // target although the table has 36 cells, while 23 and key 323, the last of 324 keys, are
   // accepted.
   ASSERT_TRUE(load("input_player1_btn_a = 500\n"
                    "input_player1_btn_b = 30\n"
                    "input_player1_stk_l_y- = -7\n"
                    "input_player1_key_x = 1000\n"
                    "input_player1_key_y = -3\n"
                    "input_player1_btn_l = 23\n"
                    "input_player1_key_r = 323\n"));
   std::string log = capture.finish();
   *log_verbosity_flag() = false;
   EXPECT_EQ(remap(0, 8), 8u);
   EXPECT_EQ(remap(0, 0), 0u);
   EXPECT_EQ(remap(0, 19), 19u);
   EXPECT_EQ(s->uints.input_keymapper_ids[0][9], 0u);
   EXPECT_EQ(s->uints.input_keymapper_ids[0][1], 0u);
   EXPECT_EQ(remap(0, 10), 23u);
   EXPECT_EQ(s->uints.input_keymapper_ids[0][11], 323u);
   // Only the five refused keys are looked for; btn_l and key_r were taken.
   for (const char *key : {"input_player1_btn_a", "input_player1_btn_b", "input_player1_stk_l_y-",
                           "input_player1_key_x", "input_player1_key_y"})
      EXPECT_NE(log.find(key), std::string::npos) << key << "\n" << log;
}

// A second file starts from the defaults, so nothing of the first stays,
// and the D-pad mode and device type come back from before the first.
TEST_F(input_remapping_test, second_load_restores_the_defaults_first)
{
   // Values unlike those of first.rmp (3 and 1), so the checks can tell a restored setting from
   // one the first file left behind.
   s->uints.input_kelora_device[0] = 1;
   s->uints.input_analog_dpad_mode[0] = 2;
   runloop_set_game_remap_active(true);
   ASSERT_TRUE(load("input_player1_btn_a = 0\ninput_player1_key_b = 50\n"
                    "input_kelora_device_p1 = 3\ninput_player1_analog_dpad_mode = 1\n",
                    "first.rmp"));
   ASSERT_TRUE(load("input_player1_btn_x = 2\n", "second.rmp"));
   // a and the key on b came from the first file alone: they are back to 8 and 0, while x holds
   // the second file's 2.
   EXPECT_EQ(remap(0, 8), 8u);
   EXPECT_EQ(remap(0, 9), 2u);
   EXPECT_EQ(s->uints.input_keymapper_ids[0][0], 0u);
   EXPECT_EQ(s->uints.input_kelora_device[0], 1u);
   EXPECT_EQ(s->uints.input_analog_dpad_mode[0], 2u);
   EXPECT_FALSE(runloop_get_game_remap_active());
   EXPECT_STREQ(input_remapping_get_path(), dir.file("second.rmp").c_str());

   input_remapping_set_defaults(true);
   EXPECT_STREQ(input_remapping_get_path(), "");
   EXPECT_EQ(remap(0, 9), 9u);
}

// Saving updates a file already there: entries equal to the identity go, changed ones are written,
// and keys that are not remaps stay.
TEST_F(input_remapping_test, save_writes_only_what_differs)
{
   *input_get_max_users_ptr() = 2;
   ASSERT_TRUE(path_mkdir(dir.file("Core").c_str()));
   // x is at its identity when the save runs, so this old btn_x line has to vanish, while keep_me
   // has to survive.
   test_write_file(dir.file("Core\\Game.rmp"), "input_player1_btn_x = 3\nkeep_me = \"yes\"\n");
   s->uints.input_remap_ids[0][8] = 0;
   s->uints.input_remap_ids[0][0] = INPUT_REMAP_UNMAPPED;
   s->uints.input_remap_ids[1][17] = 16;
   s->uints.input_keymapper_ids[0][3] = 13;
   s->uints.input_kelora_device[0] = 3;
   s->uints.input_kelora_device[1] = 1;
   ASSERT_TRUE(input_remapping_save_file("Core\\Game"));
   // The keys come out sorted. Device type and D-pad mode are written for both users even when 0,
   // whereas buttons and keys appear only when changed. The name was given without its extension;
   // the save adds .rmp.
   EXPECT_EQ(test_read_file(dir.file("Core\\Game.rmp")), "input_kelora_device_p1 = \"3\"\n"
                                                         "input_kelora_device_p2 = \"1\"\n"
                                                         "input_player1_analog_dpad_mode = \"0\"\n"
                                                         "input_player1_btn_a = \"0\"\n"
                                                         "input_player1_btn_b = \"-1\"\n"
                                                         "input_player1_key_start = \"13\"\n"
                                                         "input_player2_analog_dpad_mode = \"0\"\n"
                                                         "input_player2_stk_l_x- = \"16\"\n"
                                                         "keep_me = \"yes\"\n");

   // What was saved loads back to the same tables.
   input_remapping_set_defaults(true);
   // The defaults were restored just above, so the values below can only come from the saved text,
   // copied here to game.rmp.
   ASSERT_TRUE(load(test_read_file(dir.file("Core\\Game.rmp"))));
   EXPECT_EQ(remap(0, 8), 0u);
   EXPECT_EQ(remap(0, 0), (uint32_t)INPUT_REMAP_UNMAPPED);
   EXPECT_EQ(remap(1, 17), 16u);
   EXPECT_EQ(s->uints.input_keymapper_ids[0][3], 13u);
}

// The name carries the core's own library name: it may not lead out of
// the remap folder.
TEST_F(input_remapping_test, save_refuses_names_leaving_the_folder)
{
   // Covers parent steps with either slash, a drive or other colon, a leading slash and the empty
   // name. "Core\..\Game" would end up inside the folder again, yet is refused like the rest.
   for (const char *name : {"..\\escape", "Core/../../escape", "..", "C:\\escape", "Core\\a:b", "\\escape", "/escape",
                            "", "Core\\..\\Game"})
   {
      EXPECT_FALSE(input_remapping_save_file(name)) << name;
   }
   // Two dots that merely begin a longer name are no parent step, so the check must compare whole
   // path parts rather than search for "..".
   EXPECT_TRUE(input_remapping_save_file("Core\\..Game"));
   EXPECT_FALSE(test_read_file(dir.file("Core\\..Game.rmp")).empty());
   EXPECT_TRUE(test_read_file(dir.file("..\\escape.rmp")).empty());
}
