/*
 * Checks the menu lists made from a game database: the query list of record names and the detail
 * list of one name. The fixture writes a small database to a scratch folder that also serves as
 * the playlist directory, so a playlist of the same base name belongs to it. Detail requests carry
 * the record name inside the label, after a bar. Filling one also sets the playlist file and, on a
 * checksum match, the selected playlist entry in the shared menu handle.
 */
#include "menu/menu_displaylist.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/configuration.h"
#include "content/playlist.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/lists/file_list.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "tests/database/database_test_support.h"
#include "tests/menu/menu_displaylist_test_support.h"
#include "tests/support/test_support.h"

namespace
{
using rows = std::vector<displaylist_row>;

// Two records named "Quest" (one with "A|B" as its publisher), one other
// and one whose name holds a quote.
std::string games_kedb(int analog)
{
   using namespace mp;
   // Only the analog value varies between calls; it is written as a signed number because one test
   // passes -1. The second record has no checksum on purpose.
   return kedb_file_bytes({
      map({{str("name"), str("Quest")},
           {str("publisher"), str("Acme")},
           {str("developer"), str("Ann|Bob")},
           {str("users"), uint(2, 1)},
           {str("analog"), sint(analog, 1)},
           {str("crc"), bin(hex_bytes("deadbeef"))},
           {str("sha1"), bin(hex_bytes("0102"))}}),
      map({{str("name"), str("Other")}, {str("releaseyear"), uint(1994, 2)}}),
      map({{str("name"), str("Quest")}, {str("publisher"), str("A|B")}, {str("crc"), bin(hex_bytes("00000001"))}}),
      map({{str("name"), str("Say \"hi\"")}, {str("genre"), str("Quiz")}}),
   });
}

// Tests share one database file and the global menu handle, so a test that rewrites the file or
// changes the selection must not rely on earlier values.
class displaylist_database_test : public displaylist_test
{
protected:
   void SetUp() override
   {
      displaylist_test::SetUp();
      db = dir.file("Maker - Console.kedb");
      ASSERT_TRUE(test_write_file(db, games_kedb(1)));
      // The playlist path is derived from this directory and the database's name, which is how
      // write_playlist() and the detail list meet on the same file.
      strlcpy(config_get_ptr()->paths.playlist_directory, dir.path.c_str(),
              sizeof(config_get_ptr()->paths.playlist_directory));
      // Off by default here, which hides the checksum rows until a test turns the setting on.
      config_get_ptr()->bools.menu_show_advanced_settings = false;
      menu_driver_control(MENU_REQ_GET_HANDLE, &menu);
      ASSERT_NE(menu, nullptr);
      menu->rpl_entry_selection_ptr = 0;
   }

   // Only fills and does not finish, so rows come back unsorted unless the test calls
   // displaylist_finish() itself. Null arguments stay null in the request.
   bool fill(enum displaylist_type type, const char *path, const char *label, const char *path_b = nullptr,
             const char *path_c = nullptr)
   {
      displaylist_request_free_texts(&info);
      info = request();
      info.path = path ? strdup(path) : nullptr;
      info.label = label ? strdup(label) : nullptr;
      info.path_b = path_b ? strdup(path_b) : nullptr;
      info.path_c = path_c ? strdup(path_c) : nullptr;
      return displaylist_fill(type, &info);
   }

   rows entry(const char *name)
   {
      // For "Quest" the label is "deferred_kedb_entry_detail|Quest"; the fill splits it at the bar
      // into the label and path_b.
      std::string label = std::string("deferred_kedb_entry_detail|") + name;
      EXPECT_TRUE(fill(DL_DATABASE_ENTRY, db.c_str(), label.c_str()));
      return displaylist_rows(info.list);
   }

   // The playlist of the database: entry 1 carries crc.
   void write_playlist(const char *crc)
   {
      std::string path = dir.file("Maker - Console.lpl");
      // The same path is used on every call, so the old file is removed to keep its entries out of
      // the new playlist.
      remove(path.c_str());
      struct playlist *playlist = playlist_init(path.c_str(), 10);
      ASSERT_NE(playlist, nullptr);
      // The latest push goes to the front, so this entry, pushed first, ends up at index 1 and the
      // one below at index 0.
      ASSERT_TRUE(playlist_push(playlist, "C:\\games\\b.bin", "B", "C:\\cores\\c.dll", "C", crc, "x.kedb"));
      ASSERT_TRUE(playlist_push(playlist, "C:\\games\\a.bin", "A", "C:\\cores\\c.dll", "C", "11111111|crc", "x.kedb"));
      // The fill works from the file, so the playlist must be written out before it is freed.
      ASSERT_TRUE(playlist_write_file(playlist));
      playlist_free(playlist);
   }

   test_scratch_dir dir;
   std::string db;
   struct menu_handle *menu = nullptr;
};

TEST_F(displaylist_database_test, the_query_list_names_the_matching_records_sorted)
{
   // Without a query in path_c every record is listed. The fill only asks for sorting;
   // displaylist_finish() does it. The request's path becomes path_b, while each row keeps the
   // database's path as its label.
   ASSERT_TRUE(fill(DL_DATABASE_QUERY, db.c_str(), nullptr, "browsed", nullptr));
   EXPECT_TRUE(info.sort);
   EXPECT_STREQ(info.path, "browsed");
   displaylist_finish(&info);
   EXPECT_EQ(displaylist_rows(info.list),
             (rows{{"Other", db, 31}, {"Quest", db, 31}, {"Quest", db, 31}, {"Say \"hi\"", db, 31}}));

   ASSERT_TRUE(fill(DL_DATABASE_QUERY, db.c_str(), nullptr, "browsed", "{'releaseyear':1994}"));
   EXPECT_EQ(displaylist_rows(info.list), (rows{{"Other", db, 31}}));

   // A database that cannot be read fails the fill, the list emptied.
   std::string missing = dir.file("missing.kedb");
   EXPECT_FALSE(fill(DL_DATABASE_QUERY, missing.c_str(), nullptr, "b", nullptr));
   EXPECT_TRUE(displaylist_rows(info.list).empty());
}

TEST_F(displaylist_database_test, one_name_lists_the_rows_of_each_of_its_records)
{
   // Both Quest records are listed one after the other. A bar splits the developer into two rows,
   // but the publisher "A|B" stays whole. Most labels hold the key, the value and the database
   // path, so a row carries what is needed to look up that value.
   rows list = entry("Quest");
   std::string d = "|" + db;
   EXPECT_EQ(list, (rows{{"Name: Quest", "kedb_entry_name", 0},
                         {"Publisher: Acme", "kedb_entry_publisher|Acme" + d, 0},
                         {"Developer: Ann", "kedb_entry_developer|Ann" + d, 0},
                         {"Developer: Bob", "kedb_entry_developer|Bob" + d, 0},
                         {"Max Users : 2", "kedb_entry_max_users|2" + d, 0},
                         {"Analog supported: True", "kedb_entry_analog|True" + d, 0},
                         {"Name: Quest", "kedb_entry_name", 0},
                         {"Publisher: A|B", "kedb_entry_publisher|A|B" + d, 0}}));
   EXPECT_TRUE(info.push);
   EXPECT_FALSE(info.refresh_indices);
   EXPECT_STREQ(info.label, "deferred_kedb_entry_detail");
   EXPECT_STREQ(info.path_b, "Quest");
   EXPECT_STREQ(menu->db_playlist_file, dir.file("Maker - Console.lpl").c_str());

   // The hashes only with advanced settings shown.
   config_get_ptr()->bools.menu_show_advanced_settings = true;
   list = entry("Quest");
   // Eight rows plus three checksums: the first record gains two after its six rows, at 6 and 7,
   // and the second gains one after its two, at 10.
   ASSERT_EQ(list.size(), 11u);
   EXPECT_EQ(list[6], (displaylist_row{"CRC32: DEADBEEF", "kedb_entry_crc32|DEADBEEF" + d, 0}));
   EXPECT_EQ(list[7], (displaylist_row{"SHA1: 0102", "kedb_entry_sha1|0102" + d, 0}));
   EXPECT_EQ(list[10], (displaylist_row{"CRC32: 00000001", "kedb_entry_crc32|00000001" + d, 0}));

   // This record stores no checksum, yet with advanced settings on it still shows a CRC32 row of
   // zeros.
   EXPECT_EQ(entry("Other"), (rows{{"Name: Other", "kedb_entry_name", 0},
                                   {"Releasedate Year : 1994", "kedb_entry_releaseyear|1994" + d, 0},
                                   {"CRC32: 00000000", "kedb_entry_crc32|00000000" + d, 0}}));
}

TEST_F(displaylist_database_test, only_an_analog_value_of_one_shows_its_row)
{
   // -1 is tried as well because it is nonzero: a plain truth test would show the row for it.
   for (int analog : {-1, 0, 1})
   {
      ASSERT_TRUE(test_write_file(db, games_kedb(analog)));
      rows list = entry("Quest");
      bool shown = false;
      for (const displaylist_row &row : list)
         shown = shown || row.path == "Analog supported: True";
      EXPECT_EQ(shown, analog == 1) << analog;
   }
}

TEST_F(displaylist_database_test, a_name_with_a_quote_selects_only_its_record)
{
   // The genre's label is the bare key, without the value and path that the publisher's label has.
   EXPECT_EQ(entry("Say \"hi\""),
             (rows{{"Name: Say \"hi\"", "kedb_entry_name", 0}, {"Genre: Quiz", "kedb_entry_genre", 0}}));
   // Names that would widen a pasted query match no record.
   for (const char *name : {"Q\", 'genre':\"Quiz", "*", "Quest\\"})
   {
      // No match is not a failure: entry() still expects the fill to succeed, and the request is
      // marked as empty instead.
      EXPECT_TRUE(entry(name).empty()) << name;
      EXPECT_TRUE(info.empty_playlist_entry) << name;
   }
}

TEST_F(displaylist_database_test, the_playlist_entry_of_the_record_is_selected_by_its_exact_checksum)
{
   // The first Quest record has CRC DEADBEEF and SHA1 0102. The part before the bar must match in
   // upper case and the part after it must name the right kind, so "0102|md5" selects nothing. A
   // selection of 1 is a match; 0 is the value set before the fill.
   const struct
   {
      const char *crc;
      size_t selected;
   } cases[] = {
      {"DEADBEEF|crc", 1}, {"deadbeef|crc", 0}, {"0102|sha1", 1},
      {"0102|md5", 0},     {"DEADBEEF", 0},     {"DEADBEEF|size", 0},
   };
   for (const auto &c : cases)
   {
      write_playlist(c.crc);
      // Reset on each pass, because a fill without a match leaves the previous selection in place.
      menu->rpl_entry_selection_ptr = 0;
      // Advanced settings are off here, so the checksums are matched even though their rows are
      // hidden.
      entry("Quest");
      EXPECT_EQ(menu->rpl_entry_selection_ptr, c.selected) << c.crc;
   }
}

TEST_F(displaylist_database_test, a_label_without_two_pieces_fails)
{
   // One piece gives no record name to look for, and a null label gives nothing to split.
   EXPECT_FALSE(fill(DL_DATABASE_ENTRY, db.c_str(), "deferred_kedb_entry_detail"));
   EXPECT_FALSE(fill(DL_DATABASE_ENTRY, db.c_str(), nullptr));
   std::string missing = dir.file("missing.kedb");
   // Here the label is well formed, so the failure comes from the database that cannot be read.
   EXPECT_FALSE(fill(DL_DATABASE_ENTRY, missing.c_str(), "deferred_kedb_entry_detail|Quest"));
}
} // namespace
