/*
 * Tests the scan action of menu rows, which means something different for each kind of row. File
 * and folder rows start a content scan, logged as text by scans; playlist rows step the thumbnail
 * settings; bind rows clear an entry of the global bind tables. The level entered beforehand
 * matters, since it supplies the folder to scan or decides how a bind row's label is read.
 */
#include <string.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/configuration.h"
#include "input/input_binds.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/lists/file_list.h"
#include "menu/cbs/menu_cbs_bind.h"
#include "menu/cbs/menu_cbs_scan.h"
#include "menu/menu_entries.h"
#include "tests/menu/menu_cbs_test_support.h"
#include "tests/menu/menu_test_loads.h"

namespace
{
class menu_cbs_scan_test : public menu_cbs_test
{
protected:
   // The scan callback the binder gives a row of that type.
   menu_scan_t bound(unsigned type)
   {
      // Starts zeroed, so a type the binder has no scan for leaves the callback null.
      struct menu_entry_callbacks cbs = {};
      menu_bind_scan(&cbs, type);
      return cbs.action_scan;
   }
   menu_test_loads scans;
};

TEST_F(menu_cbs_scan_test, files_and_folders_are_scanned_where_the_browser_shows_them)
{
   // The row's name is joined to the folder with the separator the folder already uses, and a
   // trailing one is not doubled. An empty name scans the folder itself, and an empty folder
   // leaves the bare name.
   const struct
   {
      const char *folder; // the level shown
      unsigned type;
      const char *row;
      const char *scanned;
   } rows[] = {
      {"D:\\roms", 19, "game.zip", "dbscan D:\\roms\\game.zip file"},
      {"D:\\roms\\", 1, "game.bin", "dbscan D:\\roms\\game.bin file"},
      {"D:/roms", 19, "game.zip", "dbscan D:/roms/game.zip file"},
      {"D:\\roms", 2, "sub", "dbscan D:\\roms\\sub folder"},
      {"D:\\roms", 2, "", "dbscan D:\\roms folder"},
      {"", 1, "game.bin", "dbscan game.bin file"},
   };
   for (const auto &row : rows)
   {
      SCOPED_TRACE(std::string(row.folder) + " " + row.row);
      enter("deferred_file_browser", row.folder);
      scans.clear();
      menu_scan_t scan = bound(row.type);
      ASSERT_NE(scan, nullptr);
      EXPECT_EQ(scan(row.row, "row", row.type, 0), 0);
      std::vector<std::string> want = {row.scanned};
      EXPECT_EQ(scans.calls(), want);
   }

   // "Scan This Directory" scans the folder shown.
   enter("deferred_file_browser", "D:/roms/snes");
   scans.clear();
   EXPECT_EQ(action_ok_path_scan_directory("<Scan This Directory>", "", 18, 0, 0), 0);
   std::vector<std::string> want = {"dbscan D:/roms/snes folder"};
   EXPECT_EQ(scans.calls(), want);

   EXPECT_EQ(bound(7), nullptr) << "a row of another type has no scan";
}

TEST_F(menu_cbs_scan_test, a_playlist_row_cycles_the_thumbnail_kind)
{
   struct settings *s = config_get_ptr();
   // A non-zero menu_thumbnails steps from 1 to 2 or from 3 round to 1, skipping 0, and the left
   // setting stays. When it is 0 the left one steps instead, 0 to 1 and 3 to 1. With kgui a
   // menu_thumbnails of 2 stays as it is, though the left one still goes from 1 to 2.
   const struct
   {
      unsigned thumbnails, left;
      const char *driver;
      unsigned want_thumbnails, want_left;
   } rows[] = {
      {3, 0, "xmb", 1, 0}, {1, 2, "xmb", 2, 2},  {0, 0, "xmb", 0, 1},
      {0, 3, "xmb", 0, 1}, {2, 0, "kgui", 2, 0}, {0, 1, "kgui", 0, 2},
   };
   menu_scan_t scan = bound(32);
   ASSERT_NE(scan, nullptr);
   for (const auto &row : rows)
   {
      s->uints.menu_thumbnails = row.thumbnails;
      s->uints.menu_left_thumbnails = row.left;
      strlcpy(s->arrays.menu_driver, row.driver, sizeof(s->arrays.menu_driver));
      EXPECT_EQ(scan("", "", 32, 0), 0);
      EXPECT_EQ(s->uints.menu_thumbnails, row.want_thumbnails) << row.thumbnails << " " << row.driver;
      EXPECT_EQ(s->uints.menu_left_thumbnails, row.want_left) << row.left << " " << row.driver;
   }
}

TEST_F(menu_cbs_scan_test, a_bind_row_clears_its_bind_and_nothing_outside_the_tables)
{
   // The bind tables are global, so they are copied here and put back at the end for the tests
   // that follow.
   struct input_bind saved[INPUT_MAX_USERS][INPUT_BIND_COUNT];
   memcpy(saved, input_config_binds, sizeof(saved));
   for (auto &user : input_config_binds)
      for (auto &bind : user)
      {
         // Each value differs from its cleared state, so no bind counts as cleared at the start.
         bind.key = 30;
         bind.mbutton = 1;
         bind.joykey = 2;
         bind.joyaxis = 3;
      }
   auto cleared = [](unsigned user, unsigned bind) {
      const struct input_bind &b = input_config_binds[user][bind];
      return b.key == 0 && b.mbutton == NO_BTN && b.joykey == NO_BTN && b.joyaxis == AXIS_NONE;
   };
   // Counts the binds that read as cleared over all users, so 1 means that a single bind was hit
   // and nothing else.
   auto untouched = [&]() {
      unsigned n = 0;
      for (unsigned u = 0; u < INPUT_MAX_USERS; u++)
         for (unsigned b = 0; b < INPUT_BIND_COUNT; b++)
            n += cleared(u, b);
      return n;
   };

   enter("deferred_user_binds_list");
   // The label gives the user, counted from 1, and the row index gives the bind: "p2_up" on row 9
   // is user index 1, bind 2.
   EXPECT_EQ(action_scan_input_desc("", "p2_up", 0, 9), 0);
   EXPECT_TRUE(cleared(1, 2));
   EXPECT_EQ(untouched(), 1u);
   for (const char *label : {"p0_up", "p17_up", "px_up", ""})
      EXPECT_EQ(action_scan_input_desc("", label, 0, 9), 0) << label;
   EXPECT_EQ(action_scan_input_desc("", "p3_up", 0, 5), 0) << "a row before the binds";
   EXPECT_EQ(untouched(), 1u);

   // Elsewhere the label names one of user 1's binds.
   enter("deferred_input_hotkey_binds");
   // Here the row index plays no part: row 0 still clears bind 4, found by its base name.
   EXPECT_EQ(action_scan_input_desc("", input_config_bind_map_get_base(4), 0, 0), 0);
   EXPECT_TRUE(cleared(0, 4));
   EXPECT_EQ(action_scan_input_desc("", "no_such_bind", 0, 0), 0);
   EXPECT_EQ(untouched(), 2u);
   memcpy(input_config_binds, saved, sizeof(saved));
}
} // namespace
