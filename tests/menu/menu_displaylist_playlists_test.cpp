/*
 * Runs the menu's playlist lists against real playlist files in a scratch directory and compares
 * the resulting rows, each written as text, path and type number. The first fixture points the
 * settings at that directory; a test then writes JSON playlists there, fills a list through the
 * shared request `info` and reads the rows back. A second fixture adds a menu driver whose
 * callbacks record their calls, for the picture and tab behaviour. Settings, menu state and the
 * cached playlist are reached through global accessors, so the order of steps inside a test
 * matters: files and settings first, then the fill, then the checks.
 */
#include "menu/menu_displaylist.h"

#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "content/content_history.h"
#include "content/playlist.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/lists/file_list.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "run/paths.h"
#include "tests/menu/menu_displaylist_test_support.h"
#include "tests/support/test_support.h"

namespace
{
using rows = std::vector<displaylist_row>;

// One playlist entry to be written out. The pointers are borrowed, here from string literals, and
// a null one is written as an empty JSON string.
struct item
{
   const char *path;
   const char *label;
   const char *core_path;
   const char *core_name;
   const char *db_name;
};

// Quotes a string for JSON by putting a backslash before each backslash and double quote, so
// C:\roms becomes "C:\\roms". Control characters are copied unchanged, so the input must not hold
// line breaks or tabs if the output is to be valid JSON.
std::string json_text(const char *s)
{
   std::string out = "\"";
   for (const char *c = s ? s : ""; *c; c++)
   {
      if (*c == '\\' || *c == '"')
         out += '\\';
      out += *c;
   }
   return out + "\"";
}

// A playlist file as the program writes it.
std::string playlist_json(const std::vector<item> &items)
{
   std::string out = "{\n  \"version\": \"1.0\",\n  \"items\": [";
   for (size_t i = 0; i < items.size(); i++)
   {
      const item &it = items[i];
      // The comma goes before every entry except the first, which leaves no trailing comma; an
      // empty vector gives an items array with nothing in it. The crc32 is written empty for each
      // entry.
      out += std::string(i ? "," : "") + "\n    {\n      \"path\": " + json_text(it.path) +
             ",\n      \"label\": " + json_text(it.label) + ",\n      \"core_path\": " + json_text(it.core_path) +
             ",\n      \"core_name\": " + json_text(it.core_name) +
             ",\n      \"crc32\": \"\",\n      \"db_name\": " + json_text(it.db_name) + "\n    }";
   }
   return out + "\n  ]\n}\n";
}

// Base for the playlist tests. Each test gets its own fixture object, and with it its own
// directory, so files written by one test are not seen by the next.
class displaylist_playlists_test : public displaylist_test
{
protected:
   void SetUp() override
   {
      // The base setup goes first, so the values below are the last ones written to the settings
      // before the test body runs.
      displaylist_test::SetUp();
      struct settings *s = config_get_ptr();
      // History on, sorting off and run time logging off are the starting point; a test that needs
      // another value changes it itself.
      s->bools.history_list_enable = true;
      s->bools.playlist_sort_alphabetical = false;
      s->bools.content_runtime_log = false;
      // The paths are copied into fixed-size arrays in the settings, and strlcpy cuts a text that
      // is too long instead of overrunning them. None of the files exists yet, so a test that
      // writes nothing sees a missing playlist.
      strlcpy(s->paths.playlist_directory, dir.path.c_str(), sizeof(s->paths.playlist_directory));
      strlcpy(s->paths.content_history_path, dir.file("content_history.lpl").c_str(),
              sizeof(s->paths.content_history_path));
      strlcpy(s->paths.content_favorites_path, dir.file("content_favorites.lpl").c_str(),
              sizeof(s->paths.content_favorites_path));
      strlcpy(s->paths.content_music_history_path, dir.file("content_music_history.lpl").c_str(),
              sizeof(s->paths.content_music_history_path));
   }
   void TearDown() override
   {
      // The menu handle is still needed for this call, which is why it comes before the base
      // teardown.
      struct menu_state *st = menu_state_get_ptr();
      displaylist_load_cached_playlist(st->handle, nullptr);
      displaylist_test::TearDown();
   }

   // The rows once the finish step has run, on an emptied list (some of
   // these lists add to what is there).
   rows finished(enum displaylist_type type)
   {
      menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info.list);
      // EXPECT is used because the function returns a value: the ASSERT macros return without one
      // on failure and would not compile here. After a failed fill the finish step therefore still
      // runs, and the type is printed to tell the lists apart.
      EXPECT_TRUE(displaylist_fill(type, &info)) << type;
      displaylist_finish(&info);
      return displaylist_rows(info.list);
   }

   // Constructed before SetUp and destroyed after TearDown, so the directory object is there for
   // the whole life of the settings that name it.
   test_scratch_dir dir;
};

// Core path shared by the entries; the run time test also needs it to match between the log and
// the playlists.
const char *const core = "C:\\cores\\snes_kelora.dll";

TEST_F(displaylist_playlists_test, empty_history_and_favorites_show_their_own_rows)
{
   // A missing history, then one written with no entries.
   for (bool written : {false, true})
   {
      // The missing file has to be tried first, because the file written in the second pass stays
      // for the rest of the test.
      if (written)
         ASSERT_TRUE(test_write_file(dir.file("content_history.lpl"), playlist_json({})));
      info = request();
      EXPECT_EQ(finished(DL_HISTORY), (rows{{"No playlist entries available.", "no_playlist_entries_available", 152}}));
   }
   info = request();
   EXPECT_EQ(finished(DL_FAVORITES), (rows{{"No favorites available.", "no_favorites", 152}}));

   // The empty history file is still present, so the different row for DL_HISTORY comes from the
   // setting and not from the file.
   config_get_ptr()->bools.history_list_enable = false;
   info = request();
   EXPECT_EQ(finished(DL_HISTORY), (rows{{"No history available.", "no_history", 152}}));
   info = request();
   EXPECT_EQ(finished(DL_MUSIC_HISTORY), (rows{{"No music available.", "no_music", 152}}));
   info = request();
   EXPECT_EQ(finished(DL_VIDEO_HISTORY), (rows{{"No videos available.", "no_videos", 152}}));
}

TEST_F(displaylist_playlists_test, history_rows_name_their_core_unless_it_is_detected_later)
{
   // One entry for each way a history row gets its text. Alpha has a label and a core, giving
   // "Alpha (Snes)"; Beta has DETECT as its core and gets no suffix; the third has no label, so
   // its file name without folder and extension is used, "gamma (Snes)"; the last has no path and
   // shows only its core name.
   ASSERT_TRUE(
      test_write_file(dir.file("content_history.lpl"), playlist_json({
                                                          {"C:\\roms\\alpha.sfc", "Alpha", core, "Snes", ""},
                                                          {"C:\\roms\\beta.sfc", "Beta", "DETECT", "DETECT", ""},
                                                          {"C:\\roms\\gamma.sfc", "", core, "Snes", ""},
                                                          {"", "No path", core, "Snes", ""},
                                                       })));
   ASSERT_TRUE(displaylist_fill(DL_HISTORY, &info));
   EXPECT_EQ(displaylist_rows(info.list), (rows{
                                             {"Alpha (Snes)", "C:\\roms\\alpha.sfc", 32},
                                             {"Beta", "C:\\roms\\beta.sfc", 32},
                                             {"gamma (Snes)", "C:\\roms\\gamma.sfc", 32},
                                             {"Snes", "history", 7},
                                          }));
   // Each row carries the position of its entry in the playlist. The pathless entry is not
   // skipped, so rows and entries stay in step.
   for (unsigned i = 0; i < info.list->size; i++)
      EXPECT_EQ(info.list->entries[i].entry_index, i);
   EXPECT_EQ(info.count, 4u);
   EXPECT_FALSE(info.empty_playlist_entry);
   // The playlist shown is the cached one, its file remembered.
   struct menu_state *st = menu_state_get_ptr();
   ASSERT_NE(playlist_get_cached(), nullptr);
   EXPECT_EQ(st->playlist, playlist_get_cached());
   EXPECT_EQ(playlist_get_cached()->size, 4u);
   EXPECT_EQ(std::string(st->handle->db_playlist_file), dir.file("content_history.lpl"));

   // The same file as a collection shows the raw labels.
   ASSERT_TRUE(CopyFileA(dir.file("content_history.lpl").c_str(), dir.file("Games.lpl").c_str(), FALSE));
   // The request gives only a file name, which is looked up in the playlist directory; the full
   // path shows up in db_playlist_file further down. Compared with the history there is no core
   // suffix, the unlabelled entry keeps an empty text, and the pathless row carries "collection"
   // instead of "history".
   info = request();
   info.path = strdup("Games.lpl");
   ASSERT_TRUE(displaylist_fill(DL_DATABASE_PLAYLIST, &info));
   EXPECT_EQ(displaylist_rows(info.list), (rows{
                                             {"Alpha", "C:\\roms\\alpha.sfc", 32},
                                             {"Beta", "C:\\roms\\beta.sfc", 32},
                                             {"", "C:\\roms\\gamma.sfc", 32},
                                             {"Snes", "collection", 7},
                                          }));
   EXPECT_EQ(std::string(st->handle->db_playlist_file), dir.file("Games.lpl"));

   // The history's own file name in that list is the history itself.
   displaylist_request_free_texts(&info);
   info = request();
   info.path = strdup("content_history.lpl");
   ASSERT_TRUE(displaylist_fill(DL_DATABASE_PLAYLIST, &info));
   EXPECT_EQ(displaylist_rows(info.list).front(), (displaylist_row{"Alpha (Snes)", "C:\\roms\\alpha.sfc", 32}));
}

TEST_F(displaylist_playlists_test, the_history_takes_its_run_times_from_the_runtime_log)
{
   // The run time log is a playlist file of its own, so it is built and written with the playlist
   // functions before the history is loaded.
   struct settings *s = config_get_ptr();
   strlcpy(s->paths.content_runtime_path, dir.file("content_runtime.lpl").c_str(),
           sizeof(s->paths.content_runtime_path));
   struct playlist *log = playlist_init(s->paths.content_runtime_path, 8);
   ASSERT_NE(log, nullptr);
   playlist_push_runtime(log, "C:\\roms\\alpha.sfc", core);
   // Index 0 is the entry just pushed. The next push puts its entry in front, so the second update
   // reaches beta and leaves alpha's 2 hours, 3 minutes and 4 seconds alone.
   playlist_update_runtime(log, 0, nullptr, nullptr, 2, 3, 4);
   // Same content, another core: not this entry's time.
   playlist_push_runtime(log, "C:\\roms\\beta.sfc", "C:\\cores\\other.dll");
   playlist_update_runtime(log, 0, nullptr, nullptr, 9, 9, 9);
   ASSERT_TRUE(playlist_write_runtime_file(log));
   playlist_free(log);
   // History and favorites get identical entries, so any difference in their run times can only
   // come from the kind of list.
   const std::string entries = playlist_json({
      {"C:\\roms\\alpha.sfc", "Alpha", core, "Snes", ""},
      {"C:\\roms\\beta.sfc", "Beta", core, "Snes", ""},
   });
   ASSERT_TRUE(test_write_file(dir.file("content_history.lpl"), entries));
   ASSERT_TRUE(test_write_file(dir.file("content_favorites.lpl"), entries));
   ASSERT_TRUE(content_history_init());

   // Logging off comes first, to show zero times and an unmodified playlist although the log file
   // exists. With logging on, alpha takes 2, 3 and 4 from the log and the playlist is marked as
   // modified. Beta stays at 0 in both passes, since the log knows it only with other.dll: content
   // path and core path must both match.
   for (bool logged : {false, true})
   {
      s->bools.content_runtime_log = logged;
      info = request();
      ASSERT_TRUE(displaylist_fill(DL_HISTORY, &info));
      const struct playlist *shown = playlist_get_cached();
      ASSERT_NE(shown, nullptr);
      EXPECT_EQ(shown->entries[0].runtime_hours, logged ? 2u : 0u);
      EXPECT_EQ(shown->entries[0].runtime_minutes, logged ? 3u : 0u);
      EXPECT_EQ(shown->entries[0].runtime_seconds, logged ? 4u : 0u);
      EXPECT_EQ(shown->entries[1].runtime_hours, 0u);
      EXPECT_EQ(shown->modified, logged);
   }
   // Only the history is synchronised.
   info = request();
   // Logging is still on from the last pass, so a time of 0 here shows that the favorites are left
   // alone even when the log holds a match.
   ASSERT_TRUE(displaylist_fill(DL_FAVORITES, &info));
   EXPECT_EQ(playlist_get_cached()->entries[0].runtime_hours, 0u);
   content_history_deinit();
}

TEST_F(displaylist_playlists_test, favorites_sorted_by_content_path_when_asked)
{
   // Labels and paths are chosen to sort differently: by label the order would be A, M, Z, by path
   // it is M, Z, A. The capital in Beta.sfc checks that case is ignored, as a plain byte
   // comparison would put it ahead of alpha.sfc.
   ASSERT_TRUE(
      test_write_file(dir.file("content_favorites.lpl"), playlist_json({
                                                            {"C:\\roms\\zeta.sfc", "A first label", core, "Snes", ""},
                                                            {"C:\\roms\\Beta.sfc", "Z last label", core, "Snes", ""},
                                                            {"C:\\roms\\alpha.sfc", "M", core, "Snes", ""},
                                                         })));
   config_get_ptr()->bools.playlist_sort_alphabetical = true;
   ASSERT_TRUE(displaylist_fill(DL_FAVORITES, &info));
   EXPECT_TRUE(info.sort);
   EXPECT_EQ(displaylist_rows(info.list), (rows{
                                             {"M (Snes)", "C:\\roms\\alpha.sfc", 32},
                                             {"Z last label (Snes)", "C:\\roms\\Beta.sfc", 32},
                                             {"A first label (Snes)", "C:\\roms\\zeta.sfc", 32},
                                          }));
}

TEST_F(displaylist_playlists_test, the_playlist_files_list_skips_the_histories_but_keeps_the_favorites)
{
   // The capitals in Content_Favorites.lpl show that the listed name keeps the spelling on disk.
   // notes.txt must drop out by its extension.
   for (const char *name : {"content_history.lpl", "content_music_history.lpl", "content_video_history.lpl",
                            "content_image_history.lpl", "Content_Favorites.lpl", "Games.lpl", "notes.txt"})
      ASSERT_TRUE(test_write_file(dir.file(name), playlist_json({})));
   // A directory with a playlist extension must not be listed as a playlist.
   CreateDirectoryA(dir.file("folder.lpl").c_str(), nullptr);
   struct settings *s = config_get_ptr();
   // These settings can add rows of their own to the list; with them off, only the playlist files
   // are left to compare.
   s->bools.content_show_add = false;
   s->bools.content_show_favorites = false;
   s->bools.content_show_images = false;
   s->bools.content_show_music = false;
   info.path = strdup(dir.path.c_str());
   ASSERT_TRUE(displaylist_fill(DL_PLAYLIST_COLLECTIONS, &info));
   EXPECT_EQ(displaylist_rows(info.list),
             (rows{{dir.file("Content_Favorites.lpl"), "", 38}, {dir.file("Games.lpl"), "", 38}}));

   // The horizontal list picks the same two files but gives bare file names, where the list above
   // gives full paths.
   info.list = menu_selection_list();
   ASSERT_TRUE(displaylist_fill(DL_PLAYLIST_COLLECTIONS_HORIZONTAL, &info));
   EXPECT_EQ(displaylist_rows(info.list), (rows{{"Content_Favorites.lpl", "", 38}, {"Games.lpl", "", 38}}));
}

TEST_F(displaylist_playlists_test, every_playlist_file_gets_an_association_and_they_are_stored_back)
{
   for (const char *name : {"A.lpl", "C.lpl", "D.lpl"})
      ASSERT_TRUE(test_write_file(dir.file(name), playlist_json({})));
   // Names and cores are two parallel lists separated by semicolons, paired by position. Stored
   // names keep their order and files without a name are appended with DETECT: "B.lpl;C.lpl" with
   // "b.dll" becomes "B.lpl;C.lpl;A.lpl;D.lpl" with "b.dll;DETECT;DETECT;DETECT". B.lpl has no
   // file here, yet its association is kept.
   const struct
   {
      const char *names;
      const char *cores;
      const char *names_after;
      const char *cores_after;
   } cases[] = {
      {"", "", "A.lpl;C.lpl;D.lpl", "DETECT;DETECT;DETECT"},
      // Fewer cores than names: the missing ones are detected.
      {"A.lpl;B.lpl;C.lpl", "a.dll", "A.lpl;B.lpl;C.lpl;D.lpl", "a.dll;DETECT;DETECT;DETECT"},
      {"B.lpl;C.lpl", "b.dll", "B.lpl;C.lpl;A.lpl;D.lpl", "b.dll;DETECT;DETECT;DETECT"},
      // A core without a name is given the next new one.
      {"C.lpl", "c.dll;stray.dll", "C.lpl;A.lpl;D.lpl", "c.dll;DETECT;DETECT"},
      {"A.lpl;C.lpl;D.lpl", "a.dll;c.dll;d.dll", "A.lpl;C.lpl;D.lpl", "a.dll;c.dll;d.dll"},
   };
   struct settings *s = config_get_ptr();
   for (const auto &c : cases)
   {
      // Both arrays are input and output of the call, so they are filled again for each case;
      // otherwise a case would start from the result of the one before.
      strlcpy(s->arrays.playlist_names, c.names, sizeof(s->arrays.playlist_names));
      strlcpy(s->arrays.playlist_cores, c.cores, sizeof(s->arrays.playlist_cores));
      menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info.list);
      displaylist_playlist_associations(&info);
      EXPECT_STREQ(s->arrays.playlist_names, c.names_after) << c.names;
      EXPECT_STREQ(s->arrays.playlist_cores, c.cores_after) << c.names;
      // The rows are the same in each case because they follow the files on disk and not the
      // stored order. The type is 131072 plus the position of the file, so D.lpl is 131074 even
      // when it stands fourth among the names. B.lpl, which has no file, gets no row.
      EXPECT_EQ(displaylist_rows(info.list),
                (rows{{"A", "A.lpl", 131072}, {"C", "C.lpl", 131073}, {"D", "D.lpl", 131074}}));
   }

   // Through the playlist settings list: the rows close it.
   s->arrays.playlist_names[0] = '\0';
   s->arrays.playlist_cores[0] = '\0';
   // Only the last row is compared, as the list also holds other playlist settings whose number
   // does not matter here.
   displaylist_fill(DL_PLAYLIST_SETTINGS, &info);
   EXPECT_EQ(displaylist_rows(info.list).back(), (displaylist_row{"D", "D.lpl", 131074}));
   EXPECT_STREQ(s->arrays.playlist_names, "A.lpl;C.lpl;D.lpl");
}

TEST_F(displaylist_playlists_test, stored_associations_leave_out_whole_pairs_that_do_not_fit)
{
   // Three names fill 4088 of the 4095 characters: the new pair would pass
   // them and is left out, its name not cut.
   std::string names =
      std::string(1358, 'a') + ".lpl;" + std::string(1358, 'b') + ".lpl;" + std::string(1358, 'c') + ".lpl";
   // Three names of 1358 + 4 characters and two separators make 4088. Adding ";Games.lpl" takes 10
   // more and would give 4098, past the limit of 4095.
   ASSERT_EQ(names.size(), 4088u);
   ASSERT_TRUE(test_write_file(dir.file("Games.lpl"), playlist_json({})));
   struct settings *s = config_get_ptr();
   strlcpy(s->arrays.playlist_names, names.c_str(), sizeof(s->arrays.playlist_names));
   strlcpy(s->arrays.playlist_cores, "x.dll;y.dll;z.dll", sizeof(s->arrays.playlist_cores));
   displaylist_playlist_associations(&info);
   EXPECT_EQ(std::string(s->arrays.playlist_names), names);
   // The core list has plenty of room for another DETECT, but it must stay unchanged too: a core
   // stored without its name would break the pairing by position.
   EXPECT_STREQ(s->arrays.playlist_cores, "x.dll;y.dll;z.dll");
   // The playlist still gets its row; leaving the pair out affects only what is stored.
   EXPECT_EQ(displaylist_rows(info.list), (rows{{"Games", "Games.lpl", 131072}}));

   // A short name still fits.
   ASSERT_TRUE(test_write_file(dir.file("G.lpl"), playlist_json({})));
   // ";G.lpl" takes 6 characters, giving 4094, so this pair is stored. Games.lpl is still in the
   // directory and is still left out. The rows are not compared this time, so the list is not
   // emptied first.
   displaylist_playlist_associations(&info);
   EXPECT_EQ(std::string(s->arrays.playlist_names), names + ";G.lpl");
   EXPECT_STREQ(s->arrays.playlist_cores, "x.dll;y.dll;z.dll;DETECT");
}

TEST_F(displaylist_playlists_test, kiosk_mode_hides_rename_remove_and_reset)
{
   ASSERT_TRUE(test_write_file(dir.file("Games.lpl"), playlist_json({
                                                         {"C:\\roms\\a.sfc", "A", core, "Snes", ""},
                                                         {"C:\\music\\tune.XM", "Tune", core, "Snes", ""},
                                                      })));
   // The actions list takes no path in its request. It works on the cached playlist and on the
   // entry index in the menu handle, so both have to be set before the fill.
   ASSERT_NE(displaylist_load_cached_playlist(menu_state_get_ptr()->handle, dir.file("Games.lpl").c_str()), nullptr);
   struct settings *s = config_get_ptr();
   // All four options are switched on, so a row missing in the second pass is missing because of
   // kiosk mode alone.
   s->bools.playlist_entry_rename = true;
   s->bools.playlist_entry_remove = true;
   s->bools.quick_menu_show_add_to_favorites = true;
   s->bools.quick_menu_show_reset_core_association = true;
   const rows all = {{"Run", "collection", 7},
                     {"Rename", "rename_entry", 7},
                     {"Remove", "delete_entry", 138},
                     {"Add to Favorites", "favorites_add_playlist", 7},
                     {"Reset Core Association", "reset_core_association", 7}};
   const rows kiosk = {{"Run", "collection", 7}, {"Add to Favorites", "favorites_add_playlist", 7}};
   for (bool on : {false, true})
   {
      s->bools.kiosk_mode_enable = on;
      menu_state_get_ptr()->handle->rpl_entry_selection_ptr = 0;
      info = request();
      ASSERT_TRUE(displaylist_fill(DL_PLAYLIST_ENTRY_ACTIONS, &info));
      EXPECT_EQ(displaylist_rows(info.list), on ? kiosk : all);
      EXPECT_TRUE(info.push);
      EXPECT_TRUE(info.refresh_indices);
   }
   // A tracker module can go to the mixer first.
   s->bools.kiosk_mode_enable = true;
   // The second entry ends in .XM, so the capitals also check that the extension is matched
   // without regard to case.
   menu_state_get_ptr()->handle->rpl_entry_selection_ptr = 1;
   info = request();
   ASSERT_TRUE(displaylist_fill(DL_PLAYLIST_ENTRY_ACTIONS, &info));
   rows expected = {{"Add to mixer", "audio_add_to_mixer", 7},
                    {"Add to mixer and play", "audio_add_to_mixer_and_play", 7}};
   // The mixer rows come before the usual ones, and kiosk mode does not hide them.
   expected.insert(expected.end(), kiosk.begin(), kiosk.end());
   EXPECT_EQ(displaylist_rows(info.list), expected);
   // The row is the first of the list but carries index 1, that of the playlist entry it acts on,
   // not its own position.
   EXPECT_EQ(info.list->entries[0].entry_index, 1u);
}

// The recording driver with the slots the playlist lists call on top.
std::vector<std::string> thumbnail_calls;
// What the driver callbacks below answer. These are globals because the callbacks are plain
// functions that ignore their data pointer; the fixture does not reset them, so a test that
// depends on them sets them itself.
size_t tab_selection;
struct file_list_entry tab_entry;
bool tab_entry_given;

void rec_set_thumbnail_system(void *, char *s, size_t)
{
   thumbnail_calls.push_back(std::string("system ") + s);
}

void rec_set_thumbnail_content(void *, const char *s, size_t len)
{
   // The length is recorded as well, so a wrong size passed by the caller shows up. For "Beta" 5
   // is expected, one more than its four characters.
   thumbnail_calls.push_back("content " + std::string(s) + " " + std::to_string(len));
}

int rec_update_thumbnail_path(void *, unsigned i, char pos)
{
   // The position is a char and is appended as a letter, so entry 1 on the left reads "path 1L".
   thumbnail_calls.push_back("path " + std::to_string(i) + pos);
   return 0;
}

void rec_update_thumbnail_image(void *)
{
   thumbnail_calls.push_back("image");
}

size_t rec_list_get_selection(void *)
{
   return tab_selection;
}

size_t rec_list_get_size(void *, unsigned type)
{
   // Only type 2 has entries. With this size of 3, a selection of 5 leads to a request for entry 1
   // of type 1.
   return type == 2 ? 3 : 0;
}

void *rec_list_get_entry(void *, unsigned type, unsigned i)
{
   // The call is recorded before the answer is chosen, so a lookup that finds nothing is logged
   // too.
   thumbnail_calls.push_back("entry " + std::to_string(type) + " " + std::to_string(i));
   return tab_entry_given ? &tab_entry : nullptr;
}

// Swaps in a recording driver for tests that check which driver callbacks a list uses and in what
// order.
class displaylist_playlists_driver_test : public displaylist_playlists_test
{
protected:
   void SetUp() override
   {
      displaylist_playlists_test::SetUp();
      struct menu_state *st = menu_state_get_ptr();
      // The current driver is copied whole and only seven slots are replaced, so the other
      // callbacks work as before and the original table is not written to.
      driver = *st->driver;
      driver.set_thumbnail_system = rec_set_thumbnail_system;
      driver.set_thumbnail_content = rec_set_thumbnail_content;
      driver.update_thumbnail_path = rec_update_thumbnail_path;
      driver.update_thumbnail_image = rec_update_thumbnail_image;
      driver.list_get_selection = rec_list_get_selection;
      driver.list_get_size = rec_list_get_size;
      driver.list_get_entry = rec_list_get_entry;
      st->driver = &driver;
      // The call log is global and would otherwise still hold the calls of an earlier test.
      thumbnail_calls.clear();
      ASSERT_TRUE(test_write_file(dir.file("Games.lpl"), playlist_json({
                                                            {"C:\\roms\\a.sfc", "Alpha", core, "Snes", ""},
                                                            {"C:\\roms\\b.sfc", "Beta", core, "Snes", ""},
                                                         })));
   }

   // The menu state points at this copy, so it has to live as long as the fixture and cannot be a
   // local of SetUp.
   struct menu_driver driver;
};

TEST_F(displaylist_playlists_driver_test, a_collection_names_its_system_and_the_selected_entry_picture)
{
   struct settings *s = config_get_ptr();
   // The system name is the playlist's file name without its extension. For xmb the selected entry
   // follows, then both picture paths and the image, and the comparison of whole vectors checks
   // the order as well as the calls.
   const struct
   {
      const char *menu_driver;
      std::vector<std::string> calls;
   } cases[] = {
      {"xmb", {"system Games", "content Beta 5", "path 1L", "path 1R", "image"}},
      // kgui finds its pictures itself.
      {"kgui", {"system Games"}},
   };
   for (const auto &c : cases)
   {
      strlcpy(s->arrays.menu_driver, c.menu_driver, sizeof(s->arrays.menu_driver));
      // Selection 1 is the second entry, which is why the calls name Beta and index 1.
      menu_state_get_ptr()->selection = 1;
      thumbnail_calls.clear();
      // info.path is a strdup copy from the pass before, so its texts are released before the
      // request is overwritten.
      displaylist_request_free_texts(&info);
      info = request();
      info.path = strdup("Games.lpl");
      ASSERT_TRUE(displaylist_fill(DL_DATABASE_PLAYLIST, &info));
      EXPECT_EQ(thumbnail_calls, c.calls) << c.menu_driver;
   }
   // A history names no picture of its own.
   strlcpy(s->arrays.menu_driver, "xmb", sizeof(s->arrays.menu_driver));
   ASSERT_TRUE(CopyFileA(dir.file("Games.lpl").c_str(), dir.file("content_history.lpl").c_str(), FALSE));
   thumbnail_calls.clear();
   displaylist_request_free_texts(&info);
   info = request();
   ASSERT_TRUE(displaylist_fill(DL_HISTORY, &info));
   EXPECT_TRUE(thumbnail_calls.empty());
}

TEST_F(displaylist_playlists_driver_test, the_horizontal_tab_shows_the_playlist_of_its_entry)
{
   // Tabs past the driver's three fixed ones are playlists: selection 5 is
   // the second of them.
   tab_selection = 5;
   // The path points at a string literal, with the cast only dropping its const, so the entry must
   // not be freed or written through.
   tab_entry = {};
   tab_entry.path = (char *)"Games.lpl";
   tab_entry_given = true;
   ASSERT_TRUE(displaylist_fill(DL_HORIZONTAL, &info));
   EXPECT_EQ(thumbnail_calls.front(), "entry 1 1");
   EXPECT_EQ(thumbnail_calls[1], "system Games");
   // The tab shows plain labels like an ordinary collection. The test sets no path in the request:
   // the playlist is found through the tab entry alone.
   EXPECT_EQ(displaylist_rows(info.list), (rows{{"Alpha", "C:\\roms\\a.sfc", 32}, {"Beta", "C:\\roms\\b.sfc", 32}}));
   EXPECT_TRUE(info.push);

   // No entry there: the build fails.
   tab_entry_given = false;
   info = request();
   // The selection is still 5, so the null answer from the driver is the only difference from the
   // fill that worked.
   EXPECT_FALSE(displaylist_fill(DL_HORIZONTAL, &info));
}

TEST_F(displaylist_playlists_test, an_entry_with_a_known_database_offers_its_information)
{
   ASSERT_TRUE(test_write_file(dir.file("Games.lpl"), playlist_json({
                                                         {"C:\\roms\\a.sfc", "Alpha", core, "Snes", "Toy System.lpl"},
                                                         {"C:\\roms\\b.sfc", "Beta", core, "Snes", "Unknown.lpl"},
                                                      })));
   // The row appears for a one-character file, so this list depends on the database file being
   // there and not on its content. The name comes from the entry's db_name with .lpl replaced by
   // .kedb.
   ASSERT_TRUE(test_write_file(dir.file("Toy System.kedb"), "x"));
   struct settings *s = config_get_ptr();
   strlcpy(s->paths.content_database_path, dir.path.c_str(), sizeof(s->paths.content_database_path));
   // With the optional actions off, "Run" is the only other row that can appear.
   s->bools.playlist_entry_rename = false;
   s->bools.playlist_entry_remove = false;
   s->bools.quick_menu_show_add_to_favorites = false;
   s->bools.quick_menu_show_reset_core_association = false;
   ASSERT_NE(displaylist_load_cached_playlist(menu_state_get_ptr()->handle, dir.file("Games.lpl").c_str()), nullptr);
   for (unsigned i : {0u, 1u})
   {
      menu_state_get_ptr()->handle->rpl_entry_selection_ptr = i;
      info = request();
      ASSERT_TRUE(displaylist_fill(DL_PLAYLIST_ENTRY_ACTIONS, &info));
      rows expected = {{"Run", "collection", 7}};
      // Only the first entry has a database file in the directory. Its extra row takes the entry's
      // label as text and the full path of the database as path; "Unknown.lpl" leads to no file,
      // so the second entry gets no such row.
      if (i == 0)
         expected.push_back({"Alpha", dir.file("Toy System.kedb"), 31});
      EXPECT_EQ(displaylist_rows(info.list), expected) << i;
   }
}

TEST_F(displaylist_playlists_test, the_entry_of_the_running_content_opens_the_quick_menu)
{
   ASSERT_TRUE(test_write_file(dir.file("Games.lpl"), playlist_json({{"C:\\roms\\a.sfc", "A", core, "Snes", ""}})));
   ASSERT_NE(displaylist_load_cached_playlist(menu_state_get_ptr()->handle, dir.file("Games.lpl").c_str()), nullptr);
   struct menu_handle *menu = menu_state_get_ptr()->handle;
   menu->rpl_entry_selection_ptr = 0;
   // The entry's path is set both as the menu's deferred path and as the content path, which makes
   // this entry count as the running one.
   strlcpy(menu->deferred_path, "C:\\roms\\a.sfc", sizeof(menu->deferred_path));
   ASSERT_TRUE(frontend_path_set(FRONTEND_PATH_CONTENT, "C:\\roms\\a.sfc"));
   ASSERT_TRUE(displaylist_fill(DL_PLAYLIST_ENTRY_ACTIONS, &info));
   EXPECT_EQ(displaylist_rows(info.list).front(), (displaylist_row{"Resume", "resume_content", 127}));

   // Other content runs: the entry's own actions.
   ASSERT_TRUE(frontend_path_set(FRONTEND_PATH_CONTENT, "C:\\roms\\other.sfc"));
   // Only the content path was changed, so the deferred path alone is not enough to get the quick
   // menu.
   info = request();
   ASSERT_TRUE(displaylist_fill(DL_PLAYLIST_ENTRY_ACTIONS, &info));
   EXPECT_EQ(displaylist_rows(info.list).front(), (displaylist_row{"Run", "collection", 7}));
   // The content path is not part of the fixture, so the test clears what it set.
   frontend_path_clear(FRONTEND_PATH_CONTENT);
}

// Rejected JSON documents as the value of a playlist's first member: the
// reader takes each and gives no entry, so the list shows the placeholder.
TEST_F(displaylist_playlists_test, a_damaged_playlist_shows_the_placeholder)
{
   std::string folder = test_shared_data_path("json-test-suite/test_parsing");
   if (folder.empty())
      GTEST_SKIP() << "the JSON test suite (shared/testdata/json-test-suite) is absent";
   unsigned tried = 0;
   for (const auto &entry : std::filesystem::directory_iterator(folder))
   {
      std::string name = entry.path().filename().string();
      // In this suite the prefix n_ marks documents that a JSON parser must reject; the other
      // files are passed over.
      if (name.rfind("n_", 0) != 0)
         continue;
      // The document is put where the version value belongs and no closing brace is added, so the
      // file is damaged even after that value.
      std::string document = "{\n  \"version\": " + test_read_file(entry.path().string());
      // The prefix is 15 characters long: brace, line break, two spaces, nine for the quoted key,
      // colon and space. The check reads the file a second time and so also notices when the two
      // reads differ in length.
      ASSERT_EQ(document.size() - test_read_file(entry.path().string()).size(), 15u);
      ASSERT_TRUE(test_write_file(dir.file("content_history.lpl"), document));
      displaylist_request_free_texts(&info);
      info = request();
      EXPECT_EQ(finished(DL_HISTORY), (rows{{"No playlist entries available.", "no_playlist_entries_available", 152}}))
         << name;
      tried++;
   }
   // Guards against passing without having tested anything, for instance when the folder exists
   // but holds few or no matching files.
   EXPECT_GT(tried, 100u);
}
} // namespace
