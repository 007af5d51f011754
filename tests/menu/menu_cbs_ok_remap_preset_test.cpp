/*
 * Runs the menu's OK actions that save and remove shader presets and remap files, against real
 * files in a scratch folder. The fixture puts a one-pass slang preset in force and points the
 * settings at that folder; running() then names the core and content from which the actions build
 * their file names. The tests call the actions directly and check the last queued message, the
 * files on disk and, for remaps, the runloop's active flags and the remap ids. The actions tried
 * here return 0 on failure too, so the message is what tells success from error.
 */
#include <gtest/gtest.h>

#include <string>

#include "config/configuration.h"
#include "input/input_keyboard.h"
#include "input/input_remapping.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/streams/file_stream.h"
#include "menu/cbs/menu_cbs_ok.h"
#include "menu/menu_dialog.h"
#include "menu/menu_shader.h"
#include "run/paths.h"
#include "run/runloop_msg.h"
#include "runloop.h"
#include "tests/menu/menu_cbs_test_support.h"
#include "tests/support/test_support.h"

namespace
{
class menu_cbs_ok_remap_preset_test : public menu_cbs_test
{
protected:
   void SetUp() override
   {
      // The base fixture is set up first and torn down last, so it brackets everything this class
      // adds.
      menu_cbs_test::SetUp();
      s = config_get_ptr();
      runloop_msg_queue_init();
      strlcpy(s->paths.input_remapping_directory, remaps.c_str(), sizeof(s->paths.input_remapping_directory));
      strlcpy(s->paths.video_shader_dir, shaders.c_str(), sizeof(s->paths.video_shader_dir));
      // A preset of one slang pass in force: the menu's shader.
      ASSERT_TRUE(test_write_file(dir.file("crt.slang"), "#version 450\n"));
      ASSERT_TRUE(test_write_file(dir.file("crt.slangp"), "shaders = 1\nshader0 = crt.slang\n"));
      s->bools.video_shader_enable = true;
      // The preset's path has to be set before menu_shader_setup(), which makes the menu's shader
      // from the preset in force; the saves in the tests write that shader out.
      runloop_set_shader_preset(dir.file("crt.slangp").c_str());
      ASSERT_TRUE(menu_shader_setup());
   }
   void TearDown() override
   {
      menu_shader_free();
      runloop_set_shader_preset(NULL);
      // Remap ids sit in the global settings, so a test's changed ids would otherwise carry over
      // to the next one.
      input_remapping_set_defaults(true);
      runloop_system_info_ptr()->info.core_name = nullptr;
      frontend_path_clear(FRONTEND_PATH_CONTENT);
      runloop_msg_queue_deinit();
      menu_cbs_test::TearDown();
   }
   // Stores the core pointer itself, not a copy, so the text must outlive its use; the callers
   // pass literals. An empty core or content means there is none. With content ending in
   // roms\game.bin, the game's files are called game and the folder's roms.
   void running(const char *core, const std::string &content)
   {
      runloop_system_info_ptr()->info.core_name = core;
      frontend_path_set(FRONTEND_PATH_CONTENT_NAME, content.c_str());
   }
   struct settings *s = nullptr;
   // Declared before the paths below because their initializers call dir.file(), and members are
   // initialized in declaration order.
   test_scratch_dir dir;
   std::string remaps = dir.file("remaps");
   std::string shaders = dir.file("shaders");
   std::string content = dir.file("roms") + "\\game.bin";
};

TEST_F(menu_cbs_ok_remap_preset_test, presets_and_remaps_are_saved_per_core_folder_and_game)
{
   running("Test Core", content);
   ASSERT_EQ(menu_shader_common_type(menu_shader_get()), VIDEO_SHADER_SLANG);
   // All three presets go under presets and the core's name; the last part is the core, the
   // content's base name or the content's folder. This test makes none of these folders itself, so
   // the saves have to.
   const struct
   {
      menu_ok_t action;
      std::string file;
   } presets[] = {
      {action_ok_shader_preset_save_core, shaders + "\\presets\\Test Core\\Test Core.slangp"},
      {action_ok_shader_preset_save_game, shaders + "\\presets\\Test Core\\game.slangp"},
      {action_ok_shader_preset_save_parent, shaders + "\\presets\\Test Core\\roms.slangp"},
   };
   for (const auto &p : presets)
   {
      EXPECT_EQ(p.action("", "", 0, 0, 0), 0);
      EXPECT_EQ(menu_test_last_message(), "Shader preset saved successfully.");
      EXPECT_NE(test_read_file(p.file).find("crt.slang"), std::string::npos) << p.file;
   }

   const struct
   {
      menu_ok_t save;
      menu_ok_t remove;
      std::string file;
      enum runloop_ctl_request active;
   } kinds[] = {
      {action_ok_remap_file_save_core, action_ok_remap_file_remove_core, remaps + "\\Test Core\\Test Core.rmp",
       RUNLOOP_CTL_GET_CORE_REMAP_ACTIVE},
      {action_ok_remap_file_save_content_dir, action_ok_remap_file_remove_content_dir, remaps + "\\Test Core\\roms.rmp",
       RUNLOOP_CTL_GET_DIR_REMAP_ACTIVE},
      {action_ok_remap_file_save_game, action_ok_remap_file_remove_game, remaps + "\\Test Core\\game.rmp",
       RUNLOOP_CTL_GET_GAME_REMAP_ACTIVE},
   };
   for (const auto &k : kinds)
   {
      SCOPED_TRACE(k.file);
      // Set anew for each kind, because the removal in the previous round put the id back to 1.
      // Index [0][1] is written as input_player1_btn_y, and 3 differs from the default 1, so both
      // the save and the reset show.
      s->uints.input_remap_ids[0][1] = 3;
      EXPECT_EQ(k.save("", "", 0, 0, 0), 0);
      EXPECT_EQ(menu_test_last_message(), "Remap file saved successfully.");
      EXPECT_NE(test_read_file(k.file).find("input_player1_btn_y = \"3\""), std::string::npos);
      EXPECT_TRUE(runloop_ctl(k.active, nullptr));

      // The remaps in force go with the file.
      EXPECT_EQ(k.remove("", "", 0, 0, 0), 0);
      EXPECT_EQ(menu_test_last_message(), "Remap file removed successfully.");
      EXPECT_FALSE(file_stream_exists(k.file.c_str()));
      EXPECT_FALSE(runloop_ctl(k.active, nullptr));
      EXPECT_EQ(s->uints.input_remap_ids[0][1], 1u);

      // A second removal finds no file: the action still returns 0, and only the message changes.
      EXPECT_EQ(k.remove("", "", 0, 0, 0), 0);
      EXPECT_EQ(menu_test_last_message(), "Error removing remap file.") << "nothing left to remove";
   }
}

// A typed name: the preset goes into the shader folder under it; without
// the name of the row that asked, nothing is written.
TEST_F(menu_cbs_ok_remap_preset_test, a_preset_saved_under_a_typed_name)
{
   // The line is fetched on each call because the one before it closes once its newline arrives;
   // that newline is what submits the text. The cast keeps a char above 127 from turning negative.
   // A failed ASSERT in here leaves only the lambda, not the test.
   auto type = [](const std::string &text) {
      struct input_keyboard_line *line = menu_line_input_get_ptr()->line;
      ASSERT_NE(line, nullptr);
      for (char c : text + "\n")
         input_keyboard_line_append(line, (unsigned char)c);
   };
   path_mkdir(shaders.c_str());
   // The second argument is the name of the row that asked, and it is needed only once the text is
   // submitted. The later call with an empty one therefore still opens the line and returns 0, and
   // fails after the name is typed.
   ASSERT_EQ(action_ok_shader_preset_save_as("", "video_shader_preset_save_as", 0, 0, 0), 0);
   EXPECT_STREQ(menu_line_input_get_ptr()->title, "Input Preset Filename");
   type("mine");
   EXPECT_EQ(menu_test_last_message(), "Shader preset saved successfully.");
   EXPECT_NE(test_read_file(shaders + "\\mine.slangp").find("crt.slang"), std::string::npos);
   EXPECT_FALSE(menu_line_input_is_open());

   ASSERT_EQ(action_ok_shader_preset_save_as("", "", 0, 0, 0), 0);
   type("other");
   EXPECT_EQ(menu_test_last_message(), "Error saving shader preset.");
   EXPECT_FALSE(file_stream_exists((shaders + "\\other.slangp").c_str()));
   input_keyboard_ctl(KEYBOARD_CTL_LINE_FREE, nullptr);
}

// Removing a remap file that is not the one in force keeps the remaps in
// force as they are.
TEST_F(menu_cbs_ok_remap_preset_test, removing_a_game_remap_not_in_force_keeps_the_remaps)
{
   running("Test Core", content);
   s->uints.input_remap_ids[0][1] = 3;
   // Saving puts the core kind in force with the id 3.
   EXPECT_EQ(action_ok_remap_file_save_core("", "", 0, 0, 0), 0);
   std::string game = remaps + "\\Test Core\\game.rmp";
   // Written by hand rather than by the save action, so the file exists while the game kind stays
   // inactive. Its value 5 differs from the 3 in force, so loading it by mistake would show.
   ASSERT_TRUE(test_write_file(game, "input_player1_btn_y = \"5\"\n"));

   EXPECT_EQ(action_ok_remap_file_remove_game("", "", 0, 0, 0), 0);
   EXPECT_EQ(menu_test_last_message(), "Remap file removed successfully.");
   EXPECT_FALSE(file_stream_exists(game.c_str()));
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_GET_CORE_REMAP_ACTIVE, nullptr));
   EXPECT_FALSE(runloop_ctl(RUNLOOP_CTL_GET_GAME_REMAP_ACTIVE, nullptr));
   EXPECT_EQ(s->uints.input_remap_ids[0][1], 3u);
}

// Without a core, or without content for the content's own kinds, no
// nameless file is written in the current folder nor removed from the
// remap folder.
TEST_F(menu_cbs_ok_remap_preset_test, without_a_name_nothing_is_written_or_removed)
{
   path_mkdir(remaps.c_str());
   // Planted where an empty name would lead: no core gives remaps\.rmp, and a core without content
   // gives remaps\Test Core\.rmp. The text "keep" shows whether a save overwrote the file or a
   // removal deleted it.
   std::string nameless = remaps + "\\.rmp";
   ASSERT_TRUE(test_write_file(nameless, "keep"));
   std::string nameless_core = remaps + "\\Test Core\\.rmp";
   path_mkdir((remaps + "\\Test Core").c_str());
   ASSERT_TRUE(test_write_file(nameless_core, "keep"));

   // The core kinds run without a core but with content, the game and folder kinds with a core but
   // without content, so each row lacks just the name it needs.
   const struct
   {
      const char *core;
      std::string content;
      menu_ok_t action;
      const char *message;
   } cases[] = {
      {"", content, action_ok_shader_preset_save_core, "Error saving shader preset."},
      {"Test Core", "", action_ok_shader_preset_save_game, "Error saving shader preset."},
      {"Test Core", "", action_ok_shader_preset_save_parent, "Error saving shader preset."},
      {"", content, action_ok_remap_file_save_core, "Error saving remap file."},
      {"Test Core", "", action_ok_remap_file_save_game, "Error saving remap file."},
      {"Test Core", "", action_ok_remap_file_save_content_dir, "Error saving remap file."},
      {"", content, action_ok_remap_file_remove_core, "Error removing remap file."},
      {"Test Core", "", action_ok_remap_file_remove_game, "Error removing remap file."},
      {"Test Core", "", action_ok_remap_file_remove_content_dir, "Error removing remap file."},
   };
   for (const auto &c : cases)
   {
      running(c.core, c.content);
      EXPECT_EQ(c.action("", "", 0, 0, 0), 0);
      EXPECT_EQ(menu_test_last_message(), c.message) << c.core << " " << c.content;
   }
   EXPECT_EQ(test_read_file(nameless), "keep");
   EXPECT_EQ(test_read_file(nameless_core), "keep");
   // A relative name, so this looks in the current folder.
   EXPECT_FALSE(file_stream_exists(".slangp"));
   EXPECT_FALSE(file_stream_exists((shaders + "\\presets\\.slangp").c_str()));
   EXPECT_FALSE(runloop_ctl(RUNLOOP_CTL_GET_CORE_REMAP_ACTIVE, nullptr));
}
} // namespace
