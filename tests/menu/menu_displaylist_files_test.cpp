/*
 * Checks what each typed file chooser puts into its request (row type, extension filter, browser
 * mode and folder) and which rows the file browser then lists. The fixture's fill sends a request
 * with recognisable old values, so a test can tell a replaced value from one left alone. The
 * browser mode, the settings and the running video driver are shared state outside the request, so
 * they are put in a known state around each test. Folder contents come from scratch directories,
 * and drive rows from the machine itself.
 */
#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "config/configuration.h"
#include "gfx/video_driver.h"
#include "gfx/video_front_state.h"
#include "kelora-common/lists/file_list.h"
#include "menu/menu_displaylist.h"
#include "menu/menu_entries.h"
#include "menu/menu_file_browser.h"
#include "messages/msg_ids.h"
#include "tests/menu/menu_displaylist_test_support.h"
#include "tests/support/test_support.h"

// The typed file choosers: what each one prepares before the file browser
// lists its folder, and the shader filters the running video driver allows.
namespace
{
class displaylist_files_test : public displaylist_test
{
protected:
   void SetUp() override
   {
      displaylist_test::SetUp();
      settings = config_get_ptr();
      // The extension filter has to be on, or files with other extensions would not be expected to
      // drop out. The two folder settings are emptied so that the database choosers fall back to
      // the drives unless a test names a folder.
      settings->bools.menu_navigation_browser_filter_supported_extensions_enable = true;
      *settings->paths.content_database_path = '\0';
      *settings->paths.cursor_directory = '\0';
      menu_file_browser_mode_reset(0);
   }
   // The driver pointer may still refer to one of the doubles below, so it is cleared, with the
   // mode, before the base fixture is torn down.
   void TearDown() override
   {
      video_front_state_ptr()->driver = NULL;
      menu_file_browser_mode_reset(0);
      displaylist_test::TearDown();
   }

   // A fill of type from a request that already carries a filter, a type
   // and a folder of its own (none: the drives).
   void fill(enum displaylist_type type, const char *path = nullptr)
   {
      displaylist_request_free_texts(&info);
      info = request();
      // Heap copies, because the next call releases the request's texts. "old" and 99 differ from
      // what the choosers set, so either one showing up afterwards means the chooser left it
      // alone.
      info.exts = strdup("old");
      info.type_default = 99;
      if (path)
         info.path = strdup(path);
      // A failed assertion here returns from this helper only; the calling test carries on with
      // its own checks.
      ASSERT_TRUE(displaylist_fill(type, &info)) << type;
   }

   struct settings *settings = nullptr;
};

// Runs the choosers without a folder, so the rows are the machine's drives. These differ between
// machines, so only their type and label are compared. No driver double is installed here, which
// is why the two shader choosers end with an empty filter.
TEST_F(displaylist_files_test, each_chooser_sets_its_type_filter_mode_and_drive_rows)
{
   const struct
   {
      enum displaylist_type type;
      unsigned type_default; // 99: the request's stands
      const char *exts;      // "old": the request's stands
      bool mode_reset;
      bool drive_flag;
   } cases[] = {
      {DL_FILE_BROWSER, 99, "old", false, false},
      {DL_FILE_BROWSER_DETECT_CORE, 99, "old", false, true},
      {DL_DATABASES, 30, ".kedb", true, false},
      {DL_DATABASE_CURSORS, 33, "dbc", true, false},
      {DL_AUDIO_FILTERS, 12, "dsp", true, false},
      {DL_VIDEO_FILTERS, 11, "filt", true, false},
      {DL_CHEAT_FILES, 13, "cht", true, false},
      {DL_REMAP_FILES, 23, "rmp", true, false},
      {DL_RECORD_CONFIG_FILES, 36, "cfg", true, false},
      {DL_STREAM_CONFIG_FILES, 37, "cfg", true, false},
      {DL_KGUI_THEME_PRESETS, 56, "cfg", true, false},
      {DL_CONFIG_FILES, 16, "cfg", true, false},
      {DL_CONTENT_HISTORY_FILES, 1, "lpl", true, true},
      {DL_IMAGES, 21, "bmp|png|jpeg|jpg|tga", true, true},
      {DL_FONTS, 15, "ttf", true, false},
      {DL_OVERLAYS, 14, "cfg", true, false},
      {DL_SHADER_PASS, 10, "", true, true},
      {DL_SHADER_PRESET, 9, "", true, true},
   };
   for (const auto &c : cases)
   {
      // Set anew for each case, so that a chooser which resets the mode to 0 can be told from one
      // that leaves it.
      menu_file_browser_mode_set(MENU_FILE_BROWSER_FONTS);
      fill(c.type);
      EXPECT_EQ(info.type_default, c.type_default) << c.type;
      EXPECT_STREQ(info.exts, c.exts) << c.type;
      EXPECT_EQ(menu_file_browser_mode(), c.mode_reset ? 0u : (unsigned)MENU_FILE_BROWSER_FONTS) << c.type;
      EXPECT_TRUE(info.push && info.refresh_indices) << c.type;
      // Without a folder: the drives, bound to core detection or not.
      std::vector<displaylist_row> rows = displaylist_rows(info.list);
      // With no rows the loop below would check nothing and pass.
      ASSERT_FALSE(rows.empty()) << c.type;
      for (const auto &row : rows)
      {
         EXPECT_EQ(row.type, 2u) << c.type << " " << row.path;
         EXPECT_EQ(row.label, c.drive_flag ? msg_label_en(MSG_DRIVE_LABEL) : "") << c.type << " " << row.path;
      }
   }
}

// The folder in the settings wins over the one in the request, and info.path is rewritten to
// match. Each folder also holds a file that the filter must drop.
TEST_F(displaylist_files_test, the_database_choosers_list_their_folders_whatever_the_request_named)
{
   test_scratch_dir dbs, cursors;
   // The upper-case extension must still match the filter ".kedb", and the row keeps the file's
   // own spelling.
   ASSERT_TRUE(test_write_file(dbs.file("Game Boy.KEDB"), "x"));
   ASSERT_TRUE(test_write_file(dbs.file("notes.txt"), "x"));
   ASSERT_TRUE(test_write_file(cursors.file("query.dbc"), "x"));
   ASSERT_TRUE(test_write_file(cursors.file("query.kedb"), "x"));
   strcpy(settings->paths.content_database_path, dbs.path.c_str());
   strcpy(settings->paths.cursor_directory, cursors.path.c_str());

   fill(DL_DATABASES, "C:\\elsewhere");
   EXPECT_STREQ(info.path, dbs.path.c_str());
   EXPECT_EQ(info.enum_idx, (msg_enum)MSG_SELECT_FROM_COLLECTION);
   EXPECT_EQ(displaylist_rows(info.list),
             (std::vector<displaylist_row>{{"Parent directory", dbs.path, 3}, {"Game Boy.KEDB", "", 30}}));

   fill(DL_DATABASE_CURSORS, "C:\\elsewhere");
   EXPECT_STREQ(info.path, cursors.path.c_str());
   EXPECT_EQ(displaylist_rows(info.list),
             (std::vector<displaylist_row>{{"Parent directory", cursors.path, 3}, {"query.dbc", "", 33}}));
}

// Video drivers that answer for one rendering interface each.
const struct video_driver d3d11_double = {.ident = "d3d11"};
const struct video_driver d3d9_double = {.ident = "d3d9"};
const struct video_driver gl_double = {.ident = "gl"};

// The filter depends on the driver that is running when the list is filled. With d3d11 the preset
// chooser lists the parent row, "more" and "crt.slangp"; with the others the filter is empty and
// only the first two rows remain, though preset files are in the folder.
TEST_F(displaylist_files_test, the_shader_choosers_offer_only_what_the_running_driver_compiles)
{
   const struct
   {
      const struct video_driver *driver;
      const char *sources;
      const char *presets;
   } cases[] = {
      {&d3d11_double, "slang", "slangp"},
      {&d3d9_double, "", ""}, // Cg and GLSL are never run directly here
      {&gl_double, "", ""},
      {nullptr, "", ""},
   };
   test_scratch_dir dir;
   ASSERT_TRUE(test_write_file(dir.file("crt.slang"), "x"));
   ASSERT_TRUE(test_write_file(dir.file("crt.slangp"), "x"));
   ASSERT_TRUE(test_write_file(dir.file("crt.cgp"), "x"));
   ASSERT_TRUE(test_write_file(dir.file("crt.glslp"), "x"));
   std::string sub = dir.file("more");
   ASSERT_TRUE(std::filesystem::create_directory(sub));
   for (const auto &c : cases)
   {
      // For failure messages only: the last case has no driver to read a name from.
      const char *ident = c.driver ? c.driver->ident : "none";
      // Has to come before the fills, which look the driver up.
      video_front_state_ptr()->driver = c.driver;
      fill(DL_SHADER_PASS, dir.path.c_str());
      EXPECT_STREQ(info.exts, c.sources) << ident;
      fill(DL_SHADER_PRESET, dir.path.c_str());
      EXPECT_STREQ(info.exts, c.presets) << ident;
      std::vector<displaylist_row> expected = {{"Parent directory", dir.path, 3}, {"more", "", 2}};
      // An empty filter means that no files are listed, not that all of them are.
      if (*c.presets)
         expected.push_back({"crt.slangp", "", 9});
      // With nothing usable the chooser still walks folders.
      EXPECT_EQ(displaylist_rows(info.list), expected) << ident;
   }
}

// Walks the modes by number, so it relies on their values being consecutive from the plain mode to
// the playlist mode. The font chooser serves as the contrast: it resets each of them.
TEST_F(displaylist_files_test, the_image_chooser_keeps_the_two_picture_modes_and_resets_the_others)
{
   for (unsigned mode = MENU_FILE_BROWSER_PLAIN; mode <= MENU_FILE_BROWSER_PLAYLISTS; mode++)
   {
      menu_file_browser_mode_set(mode);
      fill(DL_IMAGES);
      bool kept = mode == MENU_FILE_BROWSER_CHOOSE_FILE || mode == MENU_FILE_BROWSER_IMAGES;
      EXPECT_EQ(menu_file_browser_mode(), kept ? mode : 0u) << mode;

      // The image chooser may just have reset the mode, so it is set again before the second fill.
      menu_file_browser_mode_set(mode);
      fill(DL_FONTS);
      EXPECT_EQ(menu_file_browser_mode(), 0u) << mode;
   }
}
} // namespace
