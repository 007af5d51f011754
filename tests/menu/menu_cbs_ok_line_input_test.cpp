/*
 * Drives the menu actions that ask the user for a line of text, together with the one that creates
 * a game's options file. A test opens the line input through its action, feeds it characters as
 * the keyboard would and ends it with a newline, which runs the action's completion. Results are
 * then read from the settings, the last on-screen message or the files on disk. The configuration,
 * the cached playlist, the history and the run's paths are shared state, so the fixture clears
 * what the tests put there.
 */
#include <string.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/configuration.h"
#include "content/content_history.h"
#include "content/playlist.h"
#include "input/input_keyboard.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/streams/file_stream.h"
#include "menu/cbs/menu_cbs_ok.h"
#include "menu/menu_dialog.h"
#include "menu/menu_driver.h"
#include "run/paths.h"
#include "run/runloop_msg.h"
#include "runloop.h"
#include "tests/menu/menu_cbs_test_support.h"
#include "tests/menu/menu_test_handle.h"
#include "tests/support/test_support.h"

namespace
{
// Fixture that leaves no open line input, cached playlist or history behind for the next test.
class menu_cbs_ok_line_input_test : public menu_cbs_test
{
protected:
   void SetUp() override
   {
      menu_cbs_test::SetUp();
      s = config_get_ptr();
      // The actions report through this queue, so it has to exist before one is called.
      runloop_msg_queue_init();
   }
   void TearDown() override
   {
      // A test may end with its input still open, as the password display test does, so it is
      // closed before the keyboard line is freed.
      if (menu_line_input_is_open())
         menu_line_input_close();
      input_keyboard_ctl(KEYBOARD_CTL_LINE_FREE, nullptr);
      content_history_deinit();
      // The cached playlist is handed over by the tests and freed only here. The pointer is
      // cleared afterwards so that nothing reaches the freed list.
      playlist_free(playlist_get_cached());
      playlist_set_cached(nullptr);
      // The name set by a test is a string literal, so it is dropped and not freed.
      runloop_system_info_ptr()->info.core_name = nullptr;
      frontend_path_clear(FRONTEND_PATH_CONTENT);
      frontend_path_clear(FRONTEND_PATH_CORE_OPTIONS);
      runloop_msg_queue_deinit();
      menu_cbs_test::TearDown();
   }
   // Types text into the open line input, then Enter.
   static void type(const std::string &text)
   {
      struct input_keyboard_line *line = menu_line_input_get_ptr()->line;
      ASSERT_NE(line, nullptr);
      // The cast keeps characters above 127 from being sign-extended to large values when passed
      // on.
      for (char c : text)
         input_keyboard_line_append(line, (unsigned char)c);
      // The newline completes the line, so the action's handler has already run when this function
      // returns.
      input_keyboard_line_append(line, '\n');
   }
   struct settings *s = nullptr;
   test_scratch_dir dir;
};

TEST_F(menu_cbs_ok_line_input_test, passwords_unlock_only_when_typed_exactly)
{
   // "Secret" and "Secret99" catch a comparison that stops at the shorter text, and "secret9" one
   // that ignores case. Empty input does nothing and shows nothing, even when the configured
   // password is empty too, so an unset password can never unlock.
   const struct
   {
      const char *configured;
      const char *typed;
      const char *shown; // "": nothing
      bool unlocked;
   } cases[] = {
      {"Secret9", "Secret9", "Password correct.", true},
      {"Secret9", "secret9", "Password incorrect.", false},
      {"Secret9", "Secret", "Password incorrect.", false},
      {"Secret9", "Secret99", "Password incorrect.", false},
      {"", "anything", "Password incorrect.", false},
      {"", "", "", false},
      {"Secret9", "", "", false},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(std::string(c.configured) + " / " + c.typed);
      // Kiosk mode: the right password turns it off.
      strlcpy(s->paths.kiosk_mode_password, c.configured, sizeof(s->paths.kiosk_mode_password));
      // Set again for each row, because a row with the right password has turned it off.
      s->bools.kiosk_mode_enable = true;
      ASSERT_EQ(action_ok_disable_kiosk_mode("", "menu_disable_kiosk_mode", 0, 3, 0), 0);
      EXPECT_TRUE(menu_line_input_get_ptr()->secret);
      type(c.typed);
      EXPECT_EQ(menu_test_last_message(), c.shown);
      // The two settings work in opposite directions: unlocking turns kiosk mode off here, but
      // turns the hidden settings on below.
      EXPECT_EQ(s->bools.kiosk_mode_enable, !c.unlocked);
      EXPECT_FALSE(menu_line_input_is_open());

      // The hidden settings: the right password shows them.
      strlcpy(s->paths.content_show_settings_password, c.configured, sizeof(s->paths.content_show_settings_password));
      s->bools.content_show_settings = false;
      ASSERT_EQ(action_ok_enable_settings("", "xmb_main_menu_enable_settings", 0, 3, 0), 0);
      EXPECT_TRUE(menu_line_input_get_ptr()->secret);
      type(c.typed);
      EXPECT_EQ(menu_test_last_message(), c.shown);
      EXPECT_EQ(s->bools.content_show_settings, c.unlocked);
   }
}

// What is shown of a password is one star a character, and the text typed
// does not outlive its check.
TEST_F(menu_cbs_ok_line_input_test, a_password_is_shown_as_stars_and_wiped_once_checked)
{
   strlcpy(s->paths.kiosk_mode_password, "Secret9", sizeof(s->paths.kiosk_mode_password));
   ASSERT_EQ(action_ok_disable_kiosk_mode("", "menu_disable_kiosk_mode", 0, 3, 0), 0);
   EXPECT_STREQ(menu_line_input_get_ptr()->title, "Enter Password");
   // The characters are appended by hand because type() would end the line before the stars could
   // be read. The pointer is kept to look into the buffer after Enter.
   struct input_keyboard_line *line = menu_line_input_get_ptr()->line;
   for (char c : std::string("wrong"))
      input_keyboard_line_append(line, (unsigned char)c);
   char shown[64];
   menu_line_input_shown_text(shown, sizeof(shown));
   EXPECT_STREQ(shown, "*****");
   input_keyboard_line_append(line, '\n');
   // The size still says 5 after the check, but all five bytes are zero, so the password itself is
   // gone.
   EXPECT_EQ(std::string(line->buffer, line->size), std::string(5, '\0'));

   ASSERT_EQ(action_ok_wifi("", "connect_wifi", 0, 2, 0), 0);
   EXPECT_TRUE(menu_line_input_get_ptr()->secret);
   // Fetched again because the Wi-Fi prompt is a new line input with its own line.
   line = menu_line_input_get_ptr()->line;
   type("passphrase");
   EXPECT_EQ(std::string(line->buffer, line->size), std::string(10, '\0')) << "handed to the driver, then wiped";

   // The others show what is typed.
   ASSERT_EQ(action_ok_rename_entry("", "rename_entry", 0, 0, 0), 0);
   EXPECT_FALSE(menu_line_input_get_ptr()->secret);
}

TEST_F(menu_cbs_ok_line_input_test, renaming_changes_only_an_entry_of_the_playlist_shown)
{
   // No playlist is cached yet, so the input opens but the name typed has no entry to go to.
   ASSERT_EQ(action_ok_rename_entry("", "rename_entry", 0, 0, 0), 0);
   type("Nothing shown");

   std::string file = dir.file("shown.lpl");
   struct playlist *playlist = playlist_init(file.c_str(), 10);
   // A push puts the entry at the top, so after both calls A is entry 0 and B is entry 1.
   playlist_push(playlist, "C:\\g\\b.bin", "B", "C:\\cores\\a.dll", "A", nullptr, nullptr);
   playlist_push(playlist, "C:\\g\\a.bin", "A", "C:\\cores\\a.dll", "A", nullptr, nullptr);
   ASSERT_TRUE(playlist_write_file(playlist));
   playlist_set_cached(playlist);
   std::string before = test_read_file(file);
   // With two entries, 2 is the first index past the end and 7 is well beyond it; neither may
   // change the file.
   for (unsigned index : {2u, 7u})
   {
      ASSERT_EQ(action_ok_rename_entry("", "rename_entry", 0, 0, index), 0);
      type("Beyond");
      EXPECT_EQ(test_read_file(file), before) << index;
   }
   // The last argument is the entry's index in the playlist and the one before it the row in the
   // menu. They differ here, 1 against 0, to show which of them is used.
   ASSERT_EQ(action_ok_rename_entry("", "rename_entry", 0, 0, 1), 0);
   EXPECT_EQ(menu_line_input_get_ptr()->index, 1u) << "the entry's own index";
   type("");
   EXPECT_EQ(test_read_file(file), before) << "an empty name does nothing";

   ASSERT_EQ(action_ok_rename_entry("", "rename_entry", 0, 0, 1), 0);
   type("New Name");
   // Read back from disk as a separate list, which shows that the rename was written out and not
   // only made in memory.
   struct playlist *read = playlist_init(file.c_str(), 10);
   ASSERT_EQ(read->size, 2u);
   EXPECT_STREQ(read->entries[1].label, "New Name");
   EXPECT_STREQ(read->entries[0].label, "A");
   playlist_free(read);
}

// The history the run keeps takes the new name too: its next write keeps it.
TEST_F(menu_cbs_ok_line_input_test, renaming_a_history_entry_renames_it_in_the_history_the_run_keeps)
{
   std::string file = dir.file("history.lpl");
   s->bools.history_list_enable = true;
   strlcpy(s->paths.content_history_path, file.c_str(), sizeof(s->paths.content_history_path));
   struct playlist *playlist = playlist_init(file.c_str(), 10);
   playlist_push(playlist, "C:\\g\\a.bin", "A", "C:\\cores\\a.dll", "A", nullptr, nullptr);
   ASSERT_TRUE(playlist_write_file(playlist));
   // Only the file is needed from here on: the history loads its own copy from it.
   playlist_free(playlist);
   ASSERT_TRUE(content_history_init());
   // A second copy of the same file, as the menu would show it. The rename therefore has two lists
   // in memory to change, this one and the history's.
   playlist_set_cached(playlist_init(file.c_str(), 10));

   ASSERT_EQ(action_ok_rename_entry("", "rename_entry", 0, 0, 0), 0);
   type("Renamed");
   struct playlist *kept = content_history_get(CONTENT_HISTORY);
   EXPECT_STREQ(kept->entries[0].label, "Renamed");
   // Adding an entry and saving rewrites the whole file from the history's copy. Had that copy
   // kept the label "A", this write would undo the rename.
   playlist_push(kept, "C:\\g\\b.bin", "B", "C:\\cores\\a.dll", "A", nullptr, nullptr);
   ASSERT_TRUE(playlist_write_file(kept));
   content_history_deinit();
   struct playlist *read = playlist_init(file.c_str(), 10);
   ASSERT_EQ(read->size, 2u);
   // The entry pushed last took index 0, which moved the renamed one to 1.
   EXPECT_STREQ(read->entries[1].label, "Renamed");
   playlist_free(read);
}

TEST_F(menu_cbs_ok_line_input_test, without_a_menu_no_line_input_opens)
{
   // Takes the menu handle away before any action is called, so each opener has to notice that it
   // is missing and return -1.
   menu_test_handle_end();
   const menu_ok_t openers[] = {action_ok_shader_preset_save_as, action_ok_cheat_file_save_as, action_ok_rename_entry,
                                action_ok_disable_kiosk_mode,    action_ok_enable_settings,    action_ok_wifi};
   for (menu_ok_t open : openers)
   {
      EXPECT_EQ(open("", "x", 0, 0, 0), -1);
      EXPECT_FALSE(menu_line_input_is_open());
   }
}

// The per-game options file: made from nothing when missing; one that is
// there but cannot be read may hold the user's options and stays.
TEST_F(menu_cbs_ok_line_input_test, the_game_options_file_is_made_only_where_none_is)
{
   EXPECT_EQ(action_ok_option_create("", "", 20480, 0, 0), 0);
   EXPECT_EQ(menu_test_last_message(), "Error saving core options file.") << "no core, no content";

   strlcpy(s->paths.kgui_config_directory, dir.path.c_str(), sizeof(s->paths.kgui_config_directory));
   runloop_system_info_ptr()->info.core_name = "Test Core";
   frontend_path_set(FRONTEND_PATH_CONTENT_NAME, (dir.path + "\\game.bin").c_str());
   // The file is named after the core's folder and the content without its extension: "Test Core"
   // and "game.bin" give Test Core\game.opt under the configuration directory.
   std::string options = dir.path + "\\Test Core\\game.opt";

   EXPECT_EQ(action_ok_option_create("", "", 20480, 0, 0), 0);
   EXPECT_EQ(menu_test_last_message(), "Core options file created successfully.");
   EXPECT_TRUE(file_stream_exists(options.c_str()));
   // Creating the file also makes it the run's current options file.
   EXPECT_STREQ(frontend_path_get(FRONTEND_PATH_CORE_OPTIONS), options.c_str());

   // Kept open with no sharing, as another program would hold it.
   ASSERT_TRUE(test_write_file(options, "test_b = \"blue\"\ntest_a = \"two\"\n"));
   // Cleared so that the null check further down is about the failed call and not the earlier
   // success.
   frontend_path_clear(FRONTEND_PATH_CORE_OPTIONS);
   std::wstring wide(options.begin(), options.end());
   // A share mode of 0 makes other attempts to open the file fail while it plainly exists, which
   // separates "unreadable" from "missing".
   HANDLE held = CreateFileW(wide.c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
   ASSERT_NE(held, INVALID_HANDLE_VALUE);
   EXPECT_EQ(action_ok_option_create("", "", 20480, 0, 0), 0);
   EXPECT_EQ(menu_test_last_message(), "Error saving core options file.");
   // Closed before the contents are compared, since the test's own read would be locked out as
   // well.
   CloseHandle(held);
   EXPECT_EQ(test_read_file(options), "test_b = \"blue\"\ntest_a = \"two\"\n");
   EXPECT_EQ(frontend_path_get(FRONTEND_PATH_CORE_OPTIONS), nullptr);

   // Readable: its options stay, sorted.
   EXPECT_EQ(action_ok_option_create("", "", 20480, 0, 0), 0);
   // The file was written with test_b first, so the new order shows that it was read, sorted and
   // saved with both values intact.
   EXPECT_EQ(test_read_file(options), "test_a = \"two\"\ntest_b = \"blue\"\n");
}
} // namespace
