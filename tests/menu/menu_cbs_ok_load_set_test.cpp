/*
 * Checks the menu's OK callbacks that take a file picked in a chooser and store, load or install
 * it. A typical test opens a chooser level over a scratch folder, calls the callback directly with
 * the bare file name, and reads the outcome back from the settings, the frontend paths, the cheat
 * manager, the message queue or the disk. Where the menu stack ends up is part of the outcome: a
 * callback goes back to the list that opened the chooser or to the type 102 level that SetUp puts
 * underneath. A return of 0 alone does not prove success, since several callbacks also return 0
 * when the file could not be used.
 */
#include <string.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cheat_manager.h"
#include "command.h"
#include "config/configuration.h"
#include "content/content.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/lists/file_list.h"
#include "kelora-common/streams/file_stream.h"
#include "menu/cbs/menu_cbs_ok.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "menu/menu_setting.h"
#include "run/paths.h"
#include "runloop.h"
#include "tests/menu/menu_cbs_test_support.h"
#include "tests/menu/menu_test_events.h"
#include "tests/support/test_support.h"

namespace
{
class menu_cbs_ok_load_set_test : public menu_cbs_test
{
protected:
   // The base fixture is set up first here and torn down last in TearDown, so all that this class
   // adds lives within the base's lifetime.
   void SetUp() override
   {
      menu_cbs_test::SetUp();
      s = config_get_ptr();
      // The main menu's level under the settings list that opened a chooser.
      menu_list_add_entry(menu_stack_list(), "", "settings", 0, 102, 0, 0);
      runloop_msg_queue_init();
   }
   void TearDown() override
   {
      // Cheats and frontend paths are held outside the fixture object, so without these calls they
      // would carry over into the next test of the same process.
      cheat_manager_state_free();
      frontend_path_clear(FRONTEND_PATH_CONFIG);
      frontend_path_clear(FRONTEND_PATH_CORE);
      runloop_msg_queue_deinit();
      menu_cbs_test::TearDown();
   }
   // Opens level label over folder, as a chooser does.
   void chooser(const char *label, const std::string &folder, const char *under = nullptr)
   {
      // The opening list goes on the stack first, so that it lies directly below the chooser. With
      // a null under, the chooser lands on whatever level is on top at that moment.
      if (under)
         enter(under);
      enter(label, folder.c_str());
   }
   // The stack must hold at least one level, as size - 1 would wrap around on an empty one. A null
   // label becomes "(null)", because a std::string cannot be built from a null pointer.
   std::string top_label(void)
   {
      const struct file_list *stack = menu_stack_list();
      const char *label = stack->entries[stack->size - 1].label;
      return label ? label : "(null)";
   }
   unsigned top_type(void)
   {
      const struct file_list *stack = menu_stack_list();
      return stack->entries[stack->size - 1].type;
   }
   struct settings *s = nullptr;
   test_scratch_dir dir;
};

TEST_F(menu_cbs_ok_load_set_test, path_choosers_store_the_file_and_go_back_to_the_list_of_their_setting)
{
   // The stored column points into the live settings and copies nothing, so reading it after the
   // callback shows the new text. Rows that leave out commands get an empty vector, which makes
   // the test insist that no command was sent.
   const struct
   {
      menu_ok_t callback;
      const char *chooser;            // the chooser's label: the setting it sets
      const char *under;              // the list that opened it
      const char *back_to;            // nullptr: the main menu's level
      const char *stored;             // the field written, nullptr: through the settings list
      std::vector<unsigned> commands; // what the setting's change sends
   } rows[] = {
      {action_ok_stream_configfile_load, "video_stream_config", "recording_settings", "recording_settings",
       s->paths.video_stream_config},
      {action_ok_record_configfile_load, "video_record_config", "recording_settings", "recording_settings",
       s->paths.video_record_config},
      {action_ok_kgui_menu_theme_preset_load, "kgui_menu_theme_preset", "deferred_menu_settings_list",
       "deferred_menu_settings_list", s->paths.kgui_menu_theme_preset},
      {action_ok_set_path_videofilter,
       "video_filter",
       "deferred_video_settings_list",
       "deferred_video_settings_list",
       nullptr,
       {EVENT_CMD_REINIT}},
      {action_ok_set_path_audiofilter,
       "audio_dsp_plugin",
       "deferred_audio_settings_list",
       "deferred_audio_settings_list",
       nullptr,
       {EVENT_CMD_DSP_FILTER_INIT}},
      {action_ok_set_path_overlay,
       "input_overlay",
       "deferred_onscreen_overlay_settings_list",
       "deferred_onscreen_overlay_settings_list",
       nullptr,
       {EVENT_CMD_OVERLAY_INIT}},
      {action_ok_set_path,
       "kelora_info_path",
       "deferred_directory_settings_list",
       nullptr,
       nullptr,
       {EVENT_CMD_CORE_INFO_INIT}},
   };
   for (const auto &row : rows)
   {
      SCOPED_TRACE(row.chooser);
      // Neither this folder nor pick.bin is created: the callbacks have to work from the joined
      // path alone. For video_stream_config the stored text must be the scratch folder, then
      // \video_stream_config\pick.bin.
      std::string folder = dir.file(row.chooser);
      chooser(row.chooser, folder, row.under);
      // Recorded, not run: no video driver or overlay to start here.
      menu_test_events events;
      EXPECT_EQ(row.callback("pick.bin", row.chooser, 1, 0, 0), 0);
      EXPECT_EQ(events.codes(), row.commands);
      if (row.stored)
         EXPECT_EQ(std::string(row.stored), folder + "\\pick.bin");
      if (row.back_to)
         EXPECT_EQ(top_label(), row.back_to);
      else
         EXPECT_EQ(top_type(), 102u);
      // A row that went back to its list leaves that list on top, for example recording_settings.
      // Popping to type 102 gives the next row the same starting stack.
      menu_stack_pop_to(nullptr, 102);
   }
}

TEST_F(menu_cbs_ok_load_set_test, a_setting_set_by_name_parses_the_text_and_runs_its_handler)
{
   s->bools.block_sram_overwrite = false;
   EXPECT_EQ(menu_setting_set_by_name("block_sram_overwrite", "true"), 0);
   EXPECT_TRUE(s->bools.block_sram_overwrite);
   // An unknown name also gives 0, so a caller cannot learn from the result whether a setting was
   // found.
   EXPECT_EQ(menu_setting_set_by_name("no_such_setting", "x"), 0);
}

TEST_F(menu_cbs_ok_load_set_test, use_this_directory_goes_back_to_the_directory_settings)
{
   struct menu_handle *menu = nullptr;
   ASSERT_TRUE(menu_driver_control(MENU_REQ_GET_HANDLE, &menu) && menu);
   // The callback below is called with an empty label, so the name of the setting being browsed is
   // supplied through the menu handle instead.
   strlcpy(menu->filebrowser_label, "kgui_browser_directory", sizeof(menu->filebrowser_label));
   chooser("kgui_browser_directory", dir.file("games"), "deferred_directory_settings_list");
   EXPECT_EQ(action_ok_path_use_directory("<Use this directory>", "", 0, 0, 0), 0);
   EXPECT_EQ(top_label(), "deferred_directory_settings_list");
}

TEST_F(menu_cbs_ok_load_set_test, a_cheat_file_that_cannot_be_loaded_keeps_the_cheats_and_the_chooser)
{
   std::string good = dir.file("two.cht");
   // The 82 bytes are 11 for the first line and 18 for each of the four others, less the final
   // newline.
   ASSERT_TRUE(file_stream_write_file(good.c_str(),
                                      "cheats = 2\ncheat0_desc = \"a\"\ncheat0_code = \"1\"\n"
                                      "cheat1_desc = \"b\"\ncheat1_code = \"2\"\n",
                                      82));
   chooser("cheat_file_load", dir.path, "core_cheat_options");
   EXPECT_EQ(action_ok_cheat_file_load("two.cht", "", 13, 0, 0), 0);
   EXPECT_EQ(cheat_manager_get_size(), 2u);
   EXPECT_EQ(top_label(), "core_cheat_options");

   // The first load went back to core_cheat_options, so this chooser opens on top of that list
   // without naming it again. The failed load must return -1 and pop nothing.
   chooser("cheat_file_load", dir.path);
   EXPECT_EQ(action_ok_cheat_file_load("missing.cht", "", 13, 0, 0), -1);
   EXPECT_EQ(cheat_manager_get_size(), 2u) << "the cheats the user had are kept";
   EXPECT_EQ(top_label(), "cheat_file_load") << "the chooser stays open";

   // This uses the chooser that the failed load left open. Appending adds the file's 2 cheats to
   // the 2 already held, giving 4, where a plain load would have ended at 2.
   EXPECT_EQ(action_ok_cheat_file_load_append("two.cht", "", 13, 0, 0), 0);
   EXPECT_EQ(cheat_manager_get_size(), 4u);
   EXPECT_EQ(top_label(), "core_cheat_options");
}

TEST_F(menu_cbs_ok_load_set_test, the_current_configuration_file_only_goes_back)
{
   std::string config = dir.file("vantoro.cfg");
   frontend_path_set(FRONTEND_PATH_CONFIG, config.c_str());
   chooser("configurations", dir.path);
   // The scratch folder joined with the picked name equals the path already set. The file itself
   // is never written, so the result cannot depend on reading it.
   EXPECT_EQ(action_ok_config_load("vantoro.cfg", "", 16, 0, 0), 0);
   EXPECT_EQ(top_type(), 102u);
   EXPECT_STREQ(frontend_path_get(FRONTEND_PATH_CONFIG), config.c_str());
}

TEST_F(menu_cbs_ok_load_set_test, a_core_chosen_becomes_the_core_of_the_next_load)
{
   chooser("file_browser_core", dir.path);
   EXPECT_EQ(action_ok_load_core("some_core.dll", "", 6, 0, 0), 0);
   EXPECT_EQ(std::string(frontend_path_get(FRONTEND_PATH_CORE)), dir.file("some_core.dll"));
   // Starting from CORE_TYPE_DUMMY means that CORE_TYPE_PLAIN can only have been written by the
   // call.
   enum core_type type = CORE_TYPE_DUMMY;
   EXPECT_TRUE(runloop_take_explicit_core_type(&type));
   EXPECT_EQ(type, CORE_TYPE_PLAIN);
   EXPECT_EQ(top_type(), 102u);
}

TEST_F(menu_cbs_ok_load_set_test, a_wallpaper_that_is_not_there_changes_nothing_but_still_goes_back)
{
   // A known old value is needed to tell "left alone" from "cleared".
   strlcpy(s->paths.menu_wallpaper, "old.png", sizeof(s->paths.menu_wallpaper));
   chooser("menu_wallpaper", dir.path, "deferred_menu_settings_list");
   EXPECT_EQ(action_ok_menu_wallpaper_load("missing.png", "", 21, 0, 0), 0);
   EXPECT_STREQ(s->paths.menu_wallpaper, "old.png");
   EXPECT_EQ(top_label(), "deferred_menu_settings_list");
}

TEST_F(menu_cbs_ok_load_set_test, without_a_menu_nothing_is_done)
{
   struct menu_state *st = menu_state_get_ptr();
   struct menu_handle *handle = st->handle;
   // The handle is put back before TearDown runs. The check in between is an EXPECT and not an
   // ASSERT, because a failed ASSERT would return early and leave the handle null.
   st->handle = nullptr;
   EXPECT_EQ(menu_ok_generic_action("x", "", 0, 0, 0, MENU_OK_LOAD_SET_CORE), -1);
   st->handle = handle;
   EXPECT_STREQ(frontend_path_get(FRONTEND_PATH_CORE), "");
}

std::string bytes(size_t size)
{
   // The cast keeps the low eight bits, so the data starts 7, 138, 13 (2 * 131 + 7 = 269, less
   // 256). As 131 is odd, 256 bytes in a row hold every byte value once, zero and line ends
   // included, so text handling or a small shift in a copy would show.
   std::string data(size, '\0');
   for (size_t i = 0; i < size; i++)
      data[i] = (char)(i * 131 + 7);
   return data;
}

TEST_F(menu_cbs_ok_load_set_test, sideloaded_cores_arrive_byte_for_byte)
{
   std::string cores = dir.file("cores");
   ASSERT_TRUE(path_mkdir(cores.c_str()));
   strlcpy(s->paths.kelora_directory, cores.c_str(), sizeof(s->paths.kelora_directory));
   // The sizes cover an empty file, three lengths one byte apart and 1,048,576 bytes. Each has its
   // own file name, such as core_99.dll, so no pass can succeed on what an earlier one installed.
   for (size_t size : {(size_t)0, (size_t)99, (size_t)100, (size_t)101, (size_t)1 << 20})
   {
      SCOPED_TRACE(size);
      std::string name = "core_" + std::to_string(size) + ".dll";
      std::string data = bytes(size);
      ASSERT_TRUE(file_stream_write_file(dir.file(name).c_str(), data.data(), (int64_t)size));
      chooser("sideload_core", dir.path);
      EXPECT_EQ(action_ok_sideload_core(name.c_str(), "", 1, 0, 0), 0);
      EXPECT_EQ(test_read_file(cores + "\\" + name), data);
      EXPECT_FALSE(file_stream_exists((cores + "\\" + name + ".tmp").c_str()));
      EXPECT_STREQ(runloop_msg_queue_pull(), "Core installation succesful");
      EXPECT_EQ(top_type(), 102u);
   }
}

TEST_F(menu_cbs_ok_load_set_test, a_failed_sideload_leaves_the_installed_core_as_it_was)
{
   std::string cores = dir.file("cores");
   ASSERT_TRUE(path_mkdir(cores.c_str()));
   strlcpy(s->paths.kelora_directory, cores.c_str(), sizeof(s->paths.kelora_directory));
   std::string installed = cores + "\\core.dll";
   ASSERT_TRUE(file_stream_write_file(installed.c_str(), "older", 5));

   // The installed library chosen again: it is its own destination.
   chooser("sideload_core", cores);
   // Source and destination are one path here; opening it for writing would empty the file before
   // it was read. The callback still returns 0, so only the message tells of the failure.
   EXPECT_EQ(action_ok_sideload_core("core.dll", "", 1, 0, 0), 0);
   EXPECT_EQ(test_read_file(installed), "older");
   EXPECT_STREQ(runloop_msg_queue_pull(), "Core installation failed");

   // A source that cannot be read.
   std::string folder = dir.file("core.dll");
   // A folder with the library's name stands in the source place: it exists but cannot be read as
   // a file, while the destination is still the installed core.dll.
   ASSERT_TRUE(path_mkdir(folder.c_str()));
   chooser("sideload_core", dir.path);
   EXPECT_EQ(action_ok_sideload_core("core.dll", "", 1, 0, 0), 0);
   EXPECT_EQ(test_read_file(installed), "older");
   EXPECT_FALSE(file_stream_exists((installed + ".tmp").c_str()));
   EXPECT_STREQ(runloop_msg_queue_pull(), "Core installation failed");

   // A destination folder that is not there.
   std::string source = dir.file("other.dll");
   ASSERT_TRUE(file_stream_write_file(source.c_str(), "new", 3));
   strlcpy(s->paths.kelora_directory, dir.file("no_such_folder").c_str(), sizeof(s->paths.kelora_directory));
   chooser("sideload_core", dir.path);
   EXPECT_EQ(action_ok_sideload_core("other.dll", "", 1, 0, 0), 0);
   EXPECT_STREQ(runloop_msg_queue_pull(), "Core installation failed");
   EXPECT_FALSE(file_stream_exists(dir.file("no_such_folder\\other.dll").c_str()));
}

TEST(menu_file_copy, says_why_it_failed)
{
   test_scratch_dir dir;
   char error[4096] = "";
   EXPECT_FALSE(menu_file_copy(dir.file("missing").c_str(), dir.file("out").c_str(), error, sizeof(error)));
   EXPECT_STREQ(error, "unable to open source file");
   ASSERT_TRUE(file_stream_write_file(dir.file("in").c_str(), "x", 1));
   EXPECT_FALSE(menu_file_copy(dir.file("in").c_str(), dir.file("none\\out").c_str(), error, sizeof(error)));
   EXPECT_STREQ(error, "unable to open destination file");
   // Windows ignores case in file names, so "in" and "IN" are one file although the two strings
   // differ.
   EXPECT_FALSE(menu_file_copy(dir.file("in").c_str(), dir.file("IN").c_str(), error, sizeof(error)));
   EXPECT_STREQ(error, "source and destination are the same file");
}
} // namespace
