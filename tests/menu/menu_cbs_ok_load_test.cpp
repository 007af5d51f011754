/*
 * Checks the menu's OK callbacks that turn a picked row into a load, whether the row is a file in
 * the browser, a member of an archive, a playlist entry or a core in a list. The loads recorder
 * stands in for real loading: it keeps each request as a line of text, and its answer decides
 * whether the load succeeds. The tests compare those lines in order, and look at pushes for the
 * lists that a callback opens instead of loading. Callbacks also pass data to one another through
 * the menu handle, such as the browsed folder and archive, the selected row and the content
 * waiting for a core.
 */
#include <string.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command.h"
#include "config/configuration.h"
#include "content/content.h"
#include "content/playlist.h"
#include "core/core_info.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/lists/file_list.h"
#include "kelora-common/streams/file_stream.h"
#include "menu/cbs/menu_cbs_ok.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "menu/menu_file_browser.h"
#include "run/paths.h"
#include "runloop.h"
#include "tests/menu/menu_cbs_test_support.h"
#include "tests/menu/menu_test_events.h"
#include "tests/menu/menu_test_loads.h"
#include "tests/support/test_support.h"

namespace
{
class menu_cbs_ok_load_test : public menu_cbs_test
{
protected:
   void SetUp() override
   {
      menu_cbs_test::SetUp();
      // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use menu
      // without checking it again.
      ASSERT_TRUE(menu_driver_control(MENU_REQ_GET_HANDLE, &menu) && menu);
      runloop_msg_queue_init();
      menu_list_add_entry(menu_stack_list(), "", "settings", 0, 102, 0, 0);
   }
   void TearDown() override
   {
      // The cached playlist belongs to the cache once a test has set it. It is freed here and the
      // pointer is reset, so nothing is left pointing at freed memory for the next test.
      playlist_free(playlist_get_cached());
      playlist_set_cached(nullptr);
      core_info_deinit_list();
      content_clear_subsystem();
      menu_file_browser_mode_set(MENU_FILE_BROWSER_PLAIN);
      frontend_path_clear(FRONTEND_PATH_CONTENT);
      frontend_path_clear(FRONTEND_PATH_CORE);
      runloop_msg_queue_deinit();
      menu_cbs_test::TearDown();
   }
   unsigned top_type(void)
   {
      const struct file_list *stack = menu_stack_list();
      return stack->entries[stack->size - 1].type;
   }
   // A cores folder holding name.dll for each name, its information file
   // saying it loads "bin", and the list read from it.
   std::string cores(const std::vector<std::string> &names)
   {
      std::string folder = dir.file("cores");
      path_mkdir(folder.c_str());
      // For "solo" this writes solo.dll, holding just the two bytes MZ, and a solo.info that
      // claims the extension bin. A second call in the same test finds the folder already there,
      // rewrites the files of repeated names and adds the new ones.
      for (const std::string &name : names)
      {
         EXPECT_TRUE(test_write_file(folder + "\\" + name + ".dll", "MZ"));
         EXPECT_TRUE(test_write_file(folder + "\\" + name + ".info",
                                     "display_name = \"" + name + "\"\nsupported_extensions = \"bin\"\n"));
      }
      // A test that calls cores twice has to let the earlier list go first with
      // core_info_deinit_list.
      EXPECT_TRUE(core_info_init_list(folder.c_str(), folder.c_str(), "dll", false));
      return folder;
   }
   // The cached playlist with these entries (path, label, core path, core name).
   struct playlist *cached(const std::vector<std::vector<const char *>> &entries)
   {
      struct playlist *playlist = playlist_init(dir.file("shown.lpl").c_str(), 100);
      // A push puts its entry at the front of the playlist. Going backwards therefore makes
      // entries[0] the first one given, so tests can use the same index for their own rows and for
      // the playlist.
      for (auto it = entries.rbegin(); it != entries.rend(); ++it)
         EXPECT_TRUE(playlist_push(playlist, (*it)[0], (*it)[1], (*it)[2], (*it)[3], nullptr, nullptr));
      playlist_set_cached(playlist);
      return playlist;
   }
   struct menu_handle *menu = nullptr;
   test_scratch_dir dir;
   menu_test_loads loads;
};

TEST_F(menu_cbs_ok_load_test, a_file_of_the_browser_loads_with_the_running_core)
{
   // The level and the row's type decide how the path is joined. In the plain browser a.zip is
   // ignored, although browse_file holds it. Type 20 joins folder, archive and member with a '#',
   // giving C:\roms\a.zip#game.bin, while type 1 in the detect level joins them with a backslash.
   const struct
   {
      const char *level;
      unsigned type;
      const char *load;
   } rows[] = {
      {"deferred_file_browser", 1, "from_request C:\\roms\\game.bin"},
      {"deferred_archive_open", 20, "from_request C:\\roms\\a.zip#game.bin"},
      {"deferred_archive_open_detect_core", 1, "from_request C:\\roms\\a.zip\\game.bin"},
   };
   for (const auto &row : rows)
   {
      SCOPED_TRACE(row.level);
      strlcpy(menu->browse_directory, "C:\\roms", sizeof(menu->browse_directory));
      strlcpy(menu->browse_file, "a.zip", sizeof(menu->browse_file));
      enter(row.level, "C:\\roms");
      // Cleared for every row, so that a true value below comes from this load and not from the
      // row before.
      menu_state_get_ptr()->pending_quick_menu = false;
      EXPECT_EQ(action_ok_file_load("game.bin", "", row.type, 0, 0), 0);
      std::vector<std::string> want = {row.load};
      EXPECT_EQ(loads.calls(), want);
      EXPECT_TRUE(menu_state_get_ptr()->pending_quick_menu) << "the quick menu comes next";
      loads.clear();
   }

   // A load that fails shows the menu.
   loads.answer = false;
   // With the recorder answering false the callback must return -1 and leave this flag unset,
   // since no quick menu should follow content that never started.
   menu_state_get_ptr()->pending_quick_menu = false;
   EXPECT_EQ(action_ok_file_load("game.bin", "", 1, 0, 0), -1);
   EXPECT_FALSE(menu_state_get_ptr()->pending_quick_menu);
   EXPECT_TRUE(menu_driver_is_alive());
}

TEST_F(menu_cbs_ok_load_test, a_loaded_file_is_scanned_into_the_playlists_only_when_asked_to)
{
   enter("deferred_file_browser", "C:\\roms");
   for (bool on : {false, true})
   {
      // The scan is expected after the load, as the vectors are compared in order. With the
      // setting off, the load must be the only call.
      config_get_ptr()->bools.automatically_add_content_to_playlist = on;
      loads.clear();
      EXPECT_EQ(action_ok_file_load("game.bin", "", 1, 0, 0), 0);
      std::vector<std::string> want = {"from_request C:\\roms\\game.bin"};
      if (on)
         want.push_back("dbscan C:\\roms\\game.bin file");
      EXPECT_EQ(loads.calls(), want);
   }
}

TEST_F(menu_cbs_ok_load_test, a_subsystem_file_joins_the_pending_set_and_nothing_loads)
{
   content_set_subsystem(0);
   menu_file_browser_mode_set(MENU_FILE_BROWSER_SUBSYSTEM);
   strlcpy(menu->browse_directory, "C:\\roms", sizeof(menu->browse_directory));
   strlcpy(menu->browse_file, "pack.zip", sizeof(menu->browse_file));
   enter("deferred_file_browser", "C:\\roms");
   // Type 20 marks a member of the archive, so the path kept for slot 0 is browse_directory,
   // browse_file, '#' and the name. The browser is then left for the type 102 level, with the file
   // waiting in the set.
   EXPECT_EQ(action_ok_file_load("disk2.bin", "", 20, 0, 0), 0);
   EXPECT_TRUE(loads.calls().empty());
   ASSERT_EQ(content_subsystem_chosen_count(), 1u);
   EXPECT_STREQ(content_subsystem_rom(0), "C:\\roms\\pack.zip#disk2.bin");
   EXPECT_EQ(top_type(), 102u);
}

TEST_F(menu_cbs_ok_load_test, the_only_core_for_a_file_loads_it_and_several_give_their_list)
{
   std::string folder = cores({"solo"});
   enter("deferred_file_browser_detect", "C:\\roms");
   EXPECT_EQ(action_ok_file_load_with_detect_core("game.bin", "", 1, 0, 0), 0);
   std::vector<std::string> want = {"with_core C:\\roms\\game.bin " + folder + "\\solo.dll"};
   EXPECT_EQ(loads.calls(), want);
   EXPECT_STREQ(menu->detect_content_path, "C:\\roms\\game.bin");

   // The one-core list is let go before a list of two is built, and pushes is emptied so that the
   // single push counted below belongs to the second pick.
   core_info_deinit_list();
   cores({"solo", "second"});
   pushes.clear();
   EXPECT_EQ(action_ok_file_load_with_detect_core("game.bin", "", 1, 0, 0), 0);
   // The recorder was not cleared, so want still holds the first load. Equality shows that the
   // second pick added nothing to it.
   EXPECT_EQ(loads.calls(), want) << "nothing more loaded";
   ASSERT_EQ(pushes.size(), 1u);
   EXPECT_EQ(pushes[0].label, "deferred_core_list");

   // The core picked from that list gets the file.
   EXPECT_EQ(action_ok_file_load_detect_core((folder + "\\second.dll").c_str(), "", 0, 0, 0), 0);
   // The callback was given only the core's path. The content is the one remembered in
   // detect_content_path when the file was picked, so picking a core works only after such a pick.
   want.push_back("with_core C:\\roms\\game.bin " + folder + "\\second.dll");
   EXPECT_EQ(loads.calls(), want);
}

TEST_F(menu_cbs_ok_load_test, members_picked_in_the_detect_browser_never_pile_up)
{
   strlcpy(menu->browse_directory, "C:\\roms", sizeof(menu->browse_directory));
   strlcpy(menu->browse_file, "a.zip", sizeof(menu->browse_file));
   enter("deferred_archive_open_detect_core", "C:\\roms\\a.zip");
   EXPECT_EQ(action_ok_file_load_with_detect_core_carchive("x.bin", "", 20, 0, 0), 0);
   EXPECT_STREQ(menu->detect_content_path, "C:\\roms\\a.zip#x.bin");
   // The second pick has to start again from the archive's path. Building on the remembered text
   // would give C:\roms\a.zip#x.bin#y.bin.
   EXPECT_EQ(action_ok_file_load_with_detect_core_carchive("y.bin", "", 20, 0, 0), 0);
   EXPECT_STREQ(menu->detect_content_path, "C:\\roms\\a.zip#y.bin");
}

TEST_F(menu_cbs_ok_load_test, an_entry_exists_when_its_file_or_its_archive_does)
{
   std::string folder = dir.file("my.zip.d");
   path_mkdir(folder.c_str());
   ASSERT_TRUE(test_write_file(folder + "\\game.sfc", "x"));
   ASSERT_TRUE(test_write_file(dir.file("X.ZIP"), "PK"));
   // This file is what gives the second row its force: cutting my.zip.d\other.sfc at the first
   // ".zip" would leave the path of my.zip, which exists, and the answer would wrongly be true.
   ASSERT_TRUE(test_write_file(dir.file("my.zip"), "PK"));
   const struct
   {
      std::string path;
      bool exists;
   } rows[] = {
      {folder + "\\game.sfc", true},            // ".zip" inside a folder's name cuts nothing
      {dir.file("my.zip.d\\other.sfc"), false}, // not cut back to my.zip
      {dir.file("X.ZIP#a.sfc"), true},          // a member of an archive that is there
      {dir.file("Y.zip#a.sfc"), false},
      {"", false},
   };
   for (const auto &row : rows)
   {
      struct playlist *playlist = playlist_init(dir.file("t.lpl").c_str(), 4);
      // The entry is filled in by hand, with size set to 1, which makes index 1 the first one past
      // the end. That index must give false, as a null playlist does.
      playlist->entries[0].path = strdup(row.path.c_str());
      playlist->size = 1;
      EXPECT_EQ(menu_playlist_entry_file_exists(playlist, 0), row.exists) << row.path;
      EXPECT_FALSE(menu_playlist_entry_file_exists(playlist, 1));
      playlist_free(playlist);
   }
   EXPECT_FALSE(menu_playlist_entry_file_exists(nullptr, 0));
}

TEST_F(menu_cbs_ok_load_test, playlist_entries_load_with_their_core_and_label_and_only_the_pair_detects)
{
   std::vector<std::string> games;
   for (const char *name : {"a.bin", "b.bin", "c.bin"})
   {
      games.push_back(dir.file(name));
      ASSERT_TRUE(test_write_file(games.back(), "x"));
   }
   std::string gone = dir.file("gone.bin");
   // Entry 1 has DETECT as its core path but a real core name, and still loads. Only entry 2, with
   // DETECT in both fields, counts as undecided. Entry 3 names a core but its file was never
   // created.
   cached({{games[0].c_str(), "Game", "C:\\cores\\a.dll", "A"},
           {games[1].c_str(), "Other", "DETECT", "foo"},
           {games[2].c_str(), "Undecided", "DETECT", "DETECT"},
           {gone.c_str(), "Gone", "C:\\cores\\a.dll", "A"}});
   enter("playlist", "");
   const struct
   {
      size_t entry;
      int result;
      const char *load; // nullptr: nothing loaded
   } rows[] = {
      {0, 0, "with_core_and_label GAME C:\\cores\\a.dll Game"},
      {1, 0, "with_core_and_label GAME DETECT Other"},
      {2, 0, nullptr}, // asks for the cores instead
      {3, -1, nullptr},
   };
   for (const auto &row : rows)
   {
      SCOPED_TRACE(row.entry);
      // The recorder keeps the calls of earlier rows, so each row is judged by how far the count
      // grows: by one for a load, by nothing otherwise.
      size_t before = loads.calls().size();
      pushes.clear();
      // The entry is chosen through the menu's selection; the index arguments of the callback stay
      // 0 for all rows.
      menu->selection_ptr = row.entry;
      EXPECT_EQ(action_ok_playlist_entry_start_content("", "", 7, 0, 0), row.result);
      std::vector<std::string> calls = loads.calls();
      if (row.load)
      {
         // This has to be an ASSERT, because back() on an empty vector is undefined.
         ASSERT_EQ(calls.size(), before + 1);
         std::string want = row.load;
         // GAME is a placeholder for the scratch path, which is known only at run time. Rows 0 and
         // 1 alone reach this line, so the index stays within the three games.
         want.replace(want.find("GAME"), 4, games[row.entry]);
         EXPECT_EQ(calls.back(), want);
      }
      else
         EXPECT_EQ(calls.size(), before);
      if (row.entry == 2)
         EXPECT_EQ(pushes.size(), 1u);
   }
   // The message comes from entry 3, the one row whose callback returns -1.
   EXPECT_STREQ(runloop_msg_queue_pull(), "File could not be loaded from playlist.\n");
}

TEST_F(menu_cbs_ok_load_test, a_core_set_for_an_entry_is_written_only_to_an_entry_that_exists)
{
   struct playlist *playlist = cached({{"C:\\a.bin", "A", "DETECT", "DETECT"}, {"C:\\b.bin", "B", "DETECT", "DETECT"}});
   enter("playlist", "");
   enter("deferred_core_list_set", "");
   menu->selection_ptr = 1;
   // The result is -1 although the core was written, and the same again for the bad index below,
   // so success can only be seen in the entries.
   EXPECT_EQ(action_ok_core_deferred_set("C:\\cores\\b.dll", "B", 0, 0, 0), -1);
   EXPECT_STREQ(playlist->entries[1].core_path, "C:\\cores\\b.dll");
   EXPECT_STREQ(playlist->entries[0].core_path, "DETECT");

   enter("deferred_core_list_set", "");
   // Counted after the list of cores is opened again, so levels - 1 means that this one list was
   // popped and the playlist level below it stayed.
   size_t levels = menu_stack_list()->size;
   // The playlist has two entries, so 7 is past its end. Nothing may be written, neither there nor
   // to a neighbouring entry.
   menu->selection_ptr = 7;
   EXPECT_EQ(action_ok_core_deferred_set("C:\\cores\\c.dll", "C", 0, 0, 0), -1);
   EXPECT_STREQ(playlist->entries[0].core_path, "DETECT");
   EXPECT_STREQ(playlist->entries[1].core_path, "C:\\cores\\b.dll");
   EXPECT_EQ(menu_stack_list()->size, levels - 1) << "the list of cores is left either way";
}

TEST_F(menu_cbs_ok_load_test, a_deleted_core_is_let_go_before_its_file_goes)
{
   std::string core = dir.file("old_core.dll");
   ASSERT_TRUE(test_write_file(core, "MZ"));
   // The file to be deleted is made the current core, of plain type. Windows refuses to delete a
   // library that is still loaded, which is why content must be closed and the core replaced for
   // the file to go.
   frontend_path_set(FRONTEND_PATH_CORE, core.c_str());
   runloop_set_current_core_type(CORE_TYPE_PLAIN, false);
   menu_list_add_entry(menu_stack_list(), "", "core_information", 0, 13, 0, 0);
   menu_test_events events;
   EXPECT_EQ(action_ok_core_delete("", "", 0, 0, 0), 0);
   std::vector<unsigned> codes = {EVENT_CMD_CLOSE_CONTENT};
   EXPECT_EQ(events.codes(), codes);
   std::vector<std::string> want = {"reload_core_without_content -"};
   EXPECT_EQ(loads.calls(), want) << "the dummy core starts in its place";
   EXPECT_FALSE(file_stream_exists(core.c_str()));
   // Only the type 102 level is left, so the information page of the deleted core was popped too.
   EXPECT_EQ(menu_stack_list()->size, 1u);
}

TEST_F(menu_cbs_ok_load_test, starting_the_core_alone_loads_no_content)
{
   EXPECT_EQ(action_ok_start_core("", "", 0, 0, 0), 0);
   std::vector<std::string> want = {"start_core_without_content"};
   EXPECT_EQ(loads.calls(), want);
}
} // namespace
