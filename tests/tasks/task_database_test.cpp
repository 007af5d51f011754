#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "content/playlist.h"
#include "core/core_info.h"
#include "kelora-common/log/log.h"
#include "kelora-common/queues/task_queue.h"
#include "menu/cbs/menu_cbs_scan.h"
#include "tasks/task_database.h"
#include "tests/support/test_support.h"

namespace
{
// The folders made by tests/fixtures/make_scan.py, in Windows form.
std::string scan_fixture(const std::string &name)
{
   std::string path = std::string(VANTORO_TEST_BINARY_DIR) + "/fixtures/scan" + (name.empty() ? "" : "/" + name);
   std::replace(path.begin(), path.end(), '/', '\\');
   return path;
}

std::vector<std::string> scan_messages;

void remember_message(struct task_record *, const char *text, unsigned, unsigned, bool)
{
   scan_messages.push_back(text);
}

bool has_message(const std::string &text)
{
   return std::find(scan_messages.begin(), scan_messages.end(), text) != scan_messages.end();
}

// Cores of the fixture and a queue of the form asked for, for one test.
struct scan_setup
{
   explicit scan_setup(bool threaded)
   {
      scan_messages.clear();
      std::string cores = scan_fixture("cores");
      EXPECT_TRUE(core_info_init_list(cores.c_str(), cores.c_str(), "dll", false));
      task_queue_init(threaded, remember_message);
   }
   ~scan_setup()
   {
      task_queue_deinit();
      core_info_deinit_list();
   }
};

// Scans path into playlists and waits for the task's end.
void scan(const std::string &playlists, const std::string &path, bool directory)
{
   CreateDirectoryA(playlists.c_str(), nullptr);
   ASSERT_TRUE(task_push_dbscan(playlists.c_str(), scan_fixture("databases").c_str(), path.c_str(), directory, false,
                                menu_database_scan_done_cb));
   task_queue_wait(nullptr, nullptr);
}

// The playlists against make_scan.py's expected scan key, read by python.
void expect_playlists(const test_scratch_dir &dir, const std::string &playlists, const std::string &key)
{
   std::string script = "/usr/bin/python3 '" + test_unix_path(test_fixture_path("check_scan.py")) + "' '" +
                        test_unix_path(playlists) + "' '" + test_unix_path(scan_fixture("expected.json")) + "' " + key +
                        " '" + scan_fixture("") + "' >'" + test_unix_path(dir.file("check.txt")) + "'";
   EXPECT_EQ(test_shell_script(dir, "check", script), 0) << test_read_file(dir.file("check.txt"));
}

// The one playlist of a scan: its entries' paths and labels.
std::vector<std::string> playlist_entries(const std::string &path)
{
   std::vector<std::string> out;
   struct playlist *playlist = playlist_init(path.c_str(), 99999);
   for (unsigned i = 0; playlist && i < playlist->size; i++)
      out.push_back(std::string(playlist->entries[i].path) + " " + playlist->entries[i].label);
   playlist_free(playlist);
   return out;
}
} // namespace

// Every kind of file of the folder, on both forms of the queue; a second
// scan adds nothing; the folder named like a database is looked up in it
// alone.
TEST(task_database, scanned_folders_fill_the_database_playlists)
{
   for (bool threaded : {false, true})
   {
      SCOPED_TRACE(threaded ? "threaded" : "main thread");
      test_scratch_dir dir;
      scan_setup setup(threaded);
      std::string all = dir.file("all");
      scan(all, scan_fixture("content"), true);
      expect_playlists(dir, all, "all");
      EXPECT_TRUE(has_message("Scanning of directory finished"));
      std::string first = "0/";
      EXPECT_TRUE(std::any_of(scan_messages.begin(), scan_messages.end(), [&](const std::string &m) {
         return m.rfind(first, 0) == 0 && m.find(": Scanning " + scan_fixture("content") + "\\") != std::string::npos &&
                m.size() > 4 && m.compare(m.size() - 4, 4, "...\n") == 0;
      }));

      scan(all, scan_fixture("content"), true);
      expect_playlists(dir, all, "all");

      std::string beta = dir.file("beta");
      scan(beta, scan_fixture("content\\Beta"), true);
      expect_playlists(dir, beta, "beta");
   }
}

// A single file is its own list; the playlist the menu holds of a file the
// scan wrote is read again when the scan ends, so the menu cannot write its
// older entries over the scan's.
TEST(task_database, a_scanned_file_reaches_the_playlist_the_menu_holds)
{
   test_scratch_dir dir;
   scan_setup setup(true);
   std::string playlists = dir.file("one");
   CreateDirectoryA(playlists.c_str(), nullptr);
   std::string alpha = playlists + "\\Alpha.lpl";
   struct playlist *cached = playlist_init(alpha.c_str(), 99999);
   ASSERT_NE(cached, nullptr);
   playlist_set_cached(cached);

   scan(playlists, scan_fixture("content\\alpha1.rom"), false);
   EXPECT_TRUE(has_message("Scanning of file finished"));
   ASSERT_EQ(playlist_get_cached(), cached);
   ASSERT_EQ(cached->size, 1u);
   EXPECT_EQ(std::string(cached->entries[0].path), scan_fixture("content\\alpha1.rom"));
   EXPECT_STREQ(cached->entries[0].label, "Alpha Game 1");
   playlist_set_cached(nullptr);
   playlist_free(cached);
}

// The scan keeps its playlists open and writes them now and then: each file
// it leaves is what writing it after every match, each time read anew,
// would have left.
TEST(task_database, the_playlists_are_those_one_write_per_match_gives)
{
   test_scratch_dir dir;
   scan_setup setup(false);
   std::string all = dir.file("all");
   scan(all, scan_fixture("content"), true);
   std::string again = dir.file("again");
   CreateDirectoryA(again.c_str(), nullptr);
   for (const char *name : {"Alpha.lpl", "Beta.lpl", "PS1.lpl", "PSP.lpl"})
   {
      SCOPED_TRACE(name);
      struct playlist *scanned = playlist_init((all + "\\" + name).c_str(), 99999);
      ASSERT_NE(scanned, nullptr);
      ASSERT_GT(scanned->size, 0u);
      std::string one_by_one = again + "\\" + name;
      for (unsigned i = scanned->size; i-- > 0;)
      {
         const struct playlist_entry &entry = scanned->entries[i];
         struct playlist *playlist = playlist_init(one_by_one.c_str(), 99999);
         ASSERT_TRUE(playlist_push(playlist, entry.path, entry.label, entry.core_path, entry.core_name, entry.crc32,
                                   entry.db_name));
         ASSERT_TRUE(playlist_write_file(playlist));
         playlist_free(playlist);
      }
      playlist_free(scanned);
      EXPECT_EQ(test_read_file(all + "\\" + name), test_read_file(one_by_one));
   }
}

// A game the playlist holds under its path in other letters' case, with no
// core, stays one entry: it moves to the top as a push moves it, and the
// games found before and after it keep their order.
TEST(task_database, a_game_held_in_another_case_moves_instead_of_doubling)
{
   test_scratch_dir dir;
   scan_setup setup(false);
   std::string playlists = dir.file("case");
   CreateDirectoryA(playlists.c_str(), nullptr);
   scan(playlists, scan_fixture("content"), true);
   std::vector<std::string> first = playlist_entries(playlists + "\\Alpha.lpl");
   ASSERT_GE(first.size(), 3u);

   // The same playlist, its middle entry's path in capitals, scanned again
   // from empty but for that entry.
   std::string middle = first[first.size() / 2].substr(0, first[first.size() / 2].find(' '));
   std::string upper = middle;
   for (char &c : upper)
      c = (char)toupper((unsigned char)c);
   std::string again = dir.file("again");
   CreateDirectoryA(again.c_str(), nullptr);
   struct playlist *held = playlist_init((again + "\\Alpha.lpl").c_str(), 99999);
   ASSERT_TRUE(playlist_push(held, upper.c_str(), "Held", "DETECT", "DETECT", nullptr, "Alpha.lpl"));
   ASSERT_TRUE(playlist_write_file(held));
   playlist_free(held);
   scan(again, scan_fixture("content"), true);

   std::vector<std::string> expected = first;
   // Moved to the top at its turn: the ones found after it stand above it.
   size_t at = first.size() / 2;
   expected.erase(expected.begin() + (long)at);
   expected.insert(expected.begin() + (long)at, upper + " Held");
   EXPECT_EQ(playlist_entries(again + "\\Alpha.lpl"), expected);
}

// Cancelled part way, the scan keeps the matches it found.
TEST(task_database, a_scan_cancelled_part_way_keeps_its_matches)
{
   test_scratch_dir dir;
   scan_setup setup(false);
   std::string playlists = dir.file("part");
   CreateDirectoryA(playlists.c_str(), nullptr);
   ASSERT_TRUE(task_push_dbscan(playlists.c_str(), scan_fixture("databases").c_str(), scan_fixture("content").c_str(),
                                true, false, menu_database_scan_done_cb));
   std::string alpha = playlists + "\\Alpha.lpl";
   // Steps until the scan is past its first Alpha game, which the listing
   // puts among the first files.
   for (int step = 0; step < 400 && scan_messages.size() < 8; step++)
      task_queue_check();
   task_queue_reset();
   task_queue_wait(nullptr, nullptr);
   EXPECT_FALSE(has_message("Scanning of directory finished"));
   std::vector<std::string> kept = playlist_entries(alpha);
   ASSERT_FALSE(kept.empty());
   for (const std::string &entry : kept)
      EXPECT_TRUE(std::any_of(scan_messages.begin(), scan_messages.end(), [&](const std::string &m) {
         return m.find(entry.substr(0, entry.find(' '))) != std::string::npos;
      })) << entry;
}

// Cancelled at once: the task ends without a word of having finished.
TEST(task_database, a_cancelled_scan_ends_quietly)
{
   test_scratch_dir dir;
   scan_setup setup(false);
   std::string playlists = dir.file("none");
   CreateDirectoryA(playlists.c_str(), nullptr);
   ASSERT_TRUE(task_push_dbscan(playlists.c_str(), scan_fixture("databases").c_str(), scan_fixture("content").c_str(),
                                true, false, menu_database_scan_done_cb));
   task_queue_check();
   task_queue_reset();
   task_queue_wait(nullptr, nullptr);
   EXPECT_FALSE(has_message("Scanning of directory finished"));
}

// The list of cores may be built anew while the scan runs: the task keeps
// what it took when it was queued.
TEST(task_database, the_scan_keeps_the_cores_it_was_queued_with)
{
   test_scratch_dir dir;
   scan_setup setup(false);
   std::string playlists = dir.file("kept");
   CreateDirectoryA(playlists.c_str(), nullptr);
   ASSERT_TRUE(task_push_dbscan(playlists.c_str(), scan_fixture("databases").c_str(),
                                scan_fixture("content\\Beta").c_str(), true, false, menu_database_scan_done_cb));
   core_info_deinit_list();
   task_queue_wait(nullptr, nullptr);
   expect_playlists(dir, playlists, "beta");
}

// A member whose joined path does not fit is left out and logged; the
// scan ends with the member that fits.
TEST(task_database, an_archive_member_too_long_for_a_path_is_skipped)
{
   test_scratch_dir dir;
   scan_setup setup(false);
   std::string playlists = dir.file("long");
   *log_verbosity_flag() = true;
   test_stderr_capture capture(dir.file("stderr.txt"));
   scan(playlists, scan_fixture("content\\long.zip"), false);
   std::string log = capture.finish();
   *log_verbosity_flag() = false;
   EXPECT_NE(
      log.find("Skipping archive member whose path is too long: " + scan_fixture("content\\long.zip") + "#long/nnnn"),
      std::string::npos)
      << log;
   EXPECT_EQ(playlist_entries(playlists + "\\Alpha.lpl"),
             std::vector<std::string>{scan_fixture("content\\long.zip") + "#ok.rom Short Member"});
}

// A core that finds games by their archive: members are looked up in its
// database, and the entry names the archive, once.
TEST(task_database, a_core_matching_archive_members_gets_the_archive)
{
   test_scratch_dir dir;
   scan_setup setup(false);
   std::string cores = dir.file("cores");
   CreateDirectoryA(cores.c_str(), nullptr);
   ASSERT_TRUE(test_write_file(cores + "\\arcade_core.dll", "x"));
   ASSERT_TRUE(test_write_file(cores + "\\arcade_core.info", "supported_extensions = \"zip\"\ndatabase = \"Alpha\"\n"
                                                             "database_match_archive_member = \"true\"\n"));
   ASSERT_TRUE(core_info_init_list(cores.c_str(), cores.c_str(), "dll", false));
   std::string playlists = dir.file("arcade");
   scan(playlists, scan_fixture("content\\games.zip"), false);
   EXPECT_EQ(playlist_entries(playlists + "\\Alpha.lpl"),
             std::vector<std::string>{scan_fixture("content\\games.zip") + " Archived zgame1"});
}
