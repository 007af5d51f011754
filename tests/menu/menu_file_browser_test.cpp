/*
 * Checks the rows the file browser builds from folders, archives and drives, using real files
 * under the test build directory. A test chooses the browser mode, the settings and the request in
 * info, runs a fill, and compares the list copied out as browser_row values. Most tests call
 * menu_file_browser_fill directly; the last ones go through displaylist_fill, which also prepares
 * the filter, the default type and the mode. The mode is global and outlives a fill, so the
 * fixture resets it before and after a test.
 */
#include "menu/menu_file_browser.h"

#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "content/content.h"
#include "kelora-common/compat/posix_string.h"
#include "kelora-common/lists/file_list.h"
#include "menu/cbs/menu_cbs.h"
#include "menu/menu_displaylist.h"
#include "menu/menu_entries.h"
#include "runloop.h"
#include "tests/menu/menu_displaylist_test_support.h"

namespace
{
// A row with the label enum its callbacks were bound by.
struct browser_row
{
   std::string path;
   std::string label;
   unsigned type;
   msg_enum enum_idx;
   // Compares the four fields, so a row with the right text but bound under the wrong label enum
   // is unequal.
   bool operator==(const browser_row &other) const = default;
};
using rows = std::vector<browser_row>;

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// browser_row. Without it a failed comparison would print raw bytes.
void PrintTo(const browser_row &row, std::ostream *os)
{
   *os << "{\"" << row.path << "\", \"" << row.label << "\", " << row.type << ", " << row.enum_idx << "}";
}

const std::string fixtures = VANTORO_TEST_BINARY_DIR "/fixtures/file_browser";

std::string folder(const char *name)
{
   return fixtures + "/" + name;
}

// The rows every folder list starts with.
browser_row parent_row(const std::string &path)
{
   // The label holds the path of the folder being listed, not that of its parent, so tests pass
   // the same path here as to fill.
   return {"Parent directory", path, 3, MSG_PARENT_DIRECTORY};
}
const browser_row use_this_directory = {"<Use this directory>", "use_this_directory", 17, MSG_USE_THIS_DIRECTORY};
const browser_row scan_this_directory = {"<Scan This Directory>", "scan_this_directory", 18, MSG_SCAN_THIS_DIRECTORY};
const browser_row no_items = {"No items.", "no_items", 124, MSG_NO_ITEMS};
const browser_row not_found = {"Directory not found.", "", 0, MSG_DIRECTORY_NOT_FOUND};
const browser_row unreadable = {"Unable to read compressed file.", "", 0, MSG_UNABLE_TO_READ_COMPRESSED_FILE};

browser_row dir_row(const char *name)
{
   return {name, "", 2, MSG_FILE_BROWSER_DIRECTORY};
}
browser_row file_row(const char *name, unsigned type)
{
   // Files of types other than the three below are expected with MSG_UNKNOWN; a file type with a
   // label enum of its own has to be added to this chain.
   msg_enum enum_idx = MSG_UNKNOWN;
   if (type == 21)
      enum_idx = MSG_FILE_BROWSER_IMAGE;
   else if (type == 22)
      enum_idx = MSG_FILE_BROWSER_IMAGE_OPEN_WITH_VIEWER;
   else if (type == 41)
      enum_idx = MSG_FILE_BROWSER_MUSIC_OPEN;
   return {name, "", type, enum_idx};
}

// Returns the first match. A missing row comes back as "(absent)", which differs from the rows
// tests compare with, so the failure message names the problem.
browser_row row_named(const rows &r, const char *name)
{
   for (const auto &row : r)
      if (row.path == name)
         return row;
   return {"(absent)", "", 0, 0};
}

const char *const unicode_name = "ünï cødé 日本.txt";

// The lines of a listing the tools wrote.
std::vector<std::string> tool_list(const char *name)
{
   // A listing that cannot be opened gives no lines rather than an error, so the caller has to
   // check for an empty result before comparing.
   std::ifstream in(fixtures + "/" + name);
   std::vector<std::string> lines;
   for (std::string line; std::getline(in, line);)
      lines.push_back(line);
   return lines;
}

class file_browser_test : public displaylist_test
{
protected:
   void SetUp() override
   {
      // The base fixture comes first here and last in TearDown, so this class's own steps run
      // while its setup is in place.
      displaylist_test::SetUp();
      menu_file_browser_mode_reset(0);
      settings = config_get_ptr();
      // These settings change which rows appear or which type they get. They start switched off,
      // and a test turns on just those it is about.
      settings->bools.menu_navigation_browser_filter_supported_extensions_enable = false;
      settings->bools.builtin_mediaplayer_enable = false;
      settings->bools.builtin_imageviewer_enable = false;
      settings->bools.show_hidden_files = false;
      // The type an ordinary file gets when no mode, viewer or extension gives it another.
      info.type_default = 1;
   }
   void TearDown() override
   {
      menu_file_browser_mode_reset(0);
      displaylist_test::TearDown();
   }

   void set(char **field, const std::string &text)
   {
      // The field owns its text, so it must be null or a heap block on entry, and it gets a new
      // copy that a later call frees.
      free(*field);
      *field = strdup(text.c_str());
   }

   // The rows of one fill of path (list type 20 unless given).
   rows fill(const std::string &path, unsigned type = DL_FILE_BROWSER)
   {
      // Tests fill repeatedly, so the rows of the previous fill are removed first.
      menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info.list);
      set(&info.path, path);
      menu_file_browser_fill(&info, type);
      return listed();
   }

   rows listed(void)
   {
      // Copies the texts into strings, so an earlier result can still be compared after the next
      // fill has cleared the list.
      rows out;
      for (unsigned i = 0; i < info.list->size; i++)
      {
         const struct file_list_entry &e = info.list->entries[i];
         const struct menu_entry_callbacks *cbs = (const struct menu_entry_callbacks *)e.action_data;
         out.push_back({e.path ? e.path : "(null)", e.label ? e.label : "(null)", e.type, cbs ? cbs->enum_idx : 0});
      }
      return out;
   }

   struct settings *settings = nullptr;
};

TEST_F(file_browser_test, the_mode_is_kept_until_reset_and_the_reset_passes_its_value_on)
{
   EXPECT_EQ(menu_file_browser_mode(), 0u);
   menu_file_browser_mode_set(MENU_FILE_BROWSER_SCAN_DIRECTORY);
   EXPECT_EQ(menu_file_browser_mode(), 2u);
   // The argument does not become the mode: it is handed straight back, so a caller can reset and
   // return its result in one expression, while the mode itself goes to 0.
   EXPECT_EQ(menu_file_browser_mode_reset(-1), -1);
   EXPECT_EQ(menu_file_browser_mode(), 0u);
}

TEST_F(file_browser_test, choosing_a_folder_that_holds_only_files_offers_the_folder_and_nothing_else)
{
   menu_file_browser_mode_set(MENU_FILE_BROWSER_CHOOSE_DIRECTORY);
   std::string path = folder("files_only");
   // The files are left out when a folder is being chosen. With no subfolder either, the "No
   // items." row follows even though the choice row is there.
   EXPECT_EQ(fill(path), (rows{parent_row(path), use_this_directory, no_items}));

   // In a folder with subfolders only they are offered, below the choice.
   path = folder("mixed");
   EXPECT_EQ(fill(path),
             (rows{parent_row(path), use_this_directory, dir_row("alpha"), dir_row("sub"), dir_row("Zeta")}));

   // Scanning differs from choosing in the second row alone; the folders below it are the same.
   menu_file_browser_mode_set(MENU_FILE_BROWSER_SCAN_DIRECTORY);
   EXPECT_EQ(fill(path),
             (rows{parent_row(path), scan_this_directory, dir_row("alpha"), dir_row("sub"), dir_row("Zeta")}));
}

TEST_F(file_browser_test, a_folder_lists_folders_first_then_files_by_name_ignoring_case)
{
   std::string path = folder("mixed");
   // Bytes past ASCII compare as the system's strcasecmp has them: below
   // every ASCII character.
   rows expected = {parent_row(path),          dir_row("alpha"),          dir_row("sub"),
                    dir_row("Zeta"),           file_row("browse.7z", 19), file_row("browse.zip", 19),
                    file_row("empty.zip", 19), file_row(unicode_name, 1), file_row("game.bin", 1),
                    file_row("notes.txt", 1),  file_row("photo.JPG", 1),  file_row("pic.png", 1),
                    file_row("Readme.TXT", 1), file_row("song.xm", 41),   file_row("tune.MOD", 41)};
   // The rows come in groups: parent, folders, archives, other files, with names sorted inside a
   // group. That is why empty.zip stands before the non-ASCII name although that name sorts below
   // ASCII.
   EXPECT_EQ(fill(path), expected);

   // Hidden files only on request; the parent row names the folder.
   settings->bools.show_hidden_files = true;
   // Position 8 is right after the non-ASCII name at 7 and before game.bin, since a dot sorts
   // below the letters.
   expected.insert(expected.begin() + 8, file_row(".hidden.txt", 1));
   EXPECT_EQ(fill(path), expected);
}

TEST_F(file_browser_test, the_extension_filter_applies_to_folders_only_when_the_setting_is_on)
{
   std::string path = folder("mixed");
   set(&info.exts, "txt");
   // The extension is set but the setting is still off, so the 15 rows of the unfiltered folder
   // remain.
   EXPECT_EQ(fill(path).size(), 15u);

   settings->bools.menu_navigation_browser_filter_supported_extensions_enable = true;
   // Folders and archives stay, and the matching files after them.
   rows expected = {parent_row(path),          dir_row("alpha"),          dir_row("sub"),
                    dir_row("Zeta"),           file_row("browse.7z", 19), file_row("browse.zip", 19),
                    file_row("empty.zip", 19), file_row(unicode_name, 1), file_row("notes.txt", 1),
                    file_row("Readme.TXT", 1)};
   // Ten rows are left: parent, three folders, three archives, and three text files, with .TXT
   // matching "txt" whatever its case.
   EXPECT_EQ(fill(path), expected);

   // A scan of a file lists every file whatever the filter.
   set(&info.label, "scan_file");
   EXPECT_EQ(fill(path).size(), 15u);
}

TEST_F(file_browser_test, core_detection_lists_a_matching_archive_as_compressed)
{
   settings->bools.menu_navigation_browser_filter_supported_extensions_enable = true;
   set(&info.exts, "zip");
   std::string path = folder("mixed");
   rows plain = fill(path);
   rows detect = fill(path, DL_FILE_BROWSER_DETECT_CORE);
   // An archive that matches the filter counts as ordinary content in the plain list and takes the
   // default type 1; core detection keeps it at 19.
   EXPECT_EQ(row_named(plain, "browse.zip").type, 1u);
   EXPECT_EQ(row_named(detect, "browse.zip").type, 19u);
   // Archives the filter does not name are compressed files in both.
   EXPECT_EQ(row_named(plain, "browse.7z").type, 19u);
   EXPECT_EQ(row_named(detect, "browse.7z").type, 19u);
}

TEST_F(file_browser_test, pictures_follow_the_viewer_settings_the_list_and_the_mode)
{
   // How a picture gets its type in these cases: the image list or mode 6 gives 21 whatever the
   // viewers say. Otherwise the image viewer gives 22 and wins over the media player, which gives
   // 21, and with both off the default 1 stays.
   struct
   {
      bool mediaplayer;
      bool imageviewer;
      unsigned list;
      unsigned mode;
      unsigned type;
   } cases[] = {
      {false, false, DL_FILE_BROWSER, 0, 1},  {true, false, DL_FILE_BROWSER, 0, 21},
      {false, true, DL_FILE_BROWSER, 0, 22},  {true, true, DL_FILE_BROWSER, 0, 22},
      {false, true, DL_IMAGES, 0, 21},        {true, false, DL_IMAGES, 0, 21},
      {false, false, DL_FILE_BROWSER, 6, 21}, {false, true, DL_FILE_BROWSER, 6, 21},
   };
   std::string path = folder("mixed");
   for (const auto &c : cases)
   {
      settings->bools.builtin_mediaplayer_enable = c.mediaplayer;
      settings->bools.builtin_imageviewer_enable = c.imageviewer;
      menu_file_browser_mode_set(c.mode);
      rows r = fill(path, c.list);
      SCOPED_TRACE(testing::Message() << c.mediaplayer << c.imageviewer << " list " << c.list << " mode " << c.mode);
      EXPECT_EQ(row_named(r, "photo.JPG"), file_row("photo.JPG", c.type));
      EXPECT_EQ(row_named(r, "pic.png"), file_row("pic.png", c.type));
      // Music is music whatever the viewer.
      EXPECT_EQ(row_named(r, "song.xm"), file_row("song.xm", 41));
   }
}

TEST_F(file_browser_test, typed_modes_give_their_files_one_type)
{
   std::string path = folder("playlists");
   menu_file_browser_mode_set(MENU_FILE_BROWSER_PLAYLISTS);
   // With both viewers off a picture is one of the playlist rows too.
   EXPECT_EQ(fill(path), (rows{parent_row(path), dir_row("more"), file_row("cover.png", 38), file_row("one.lpl", 38),
                               file_row("Two.lpl", 38)}));

   menu_file_browser_mode_set(MENU_FILE_BROWSER_FONTS);
   // The .lpl files become type 15 as well. With the filter off, the mode sets the type without
   // looking at the extension, while the real subfolder stays a folder.
   EXPECT_EQ(fill(path), (rows{parent_row(path), dir_row("more"), file_row("cover.png", 15), file_row("one.lpl", 15),
                               file_row("Two.lpl", 15)}));

   // A default type of folder makes a file a folder, so choosing a folder
   // keeps it.
   menu_file_browser_mode_set(MENU_FILE_BROWSER_CHOOSE_DIRECTORY);
   info.type_default = 2;
   // dir_row is used for files on purpose: type 2 also brings the folder's label enum. The real
   // folder "more" still comes before "cover.png", so the grouping does not go by the type given.
   EXPECT_EQ(fill(path), (rows{parent_row(path), use_this_directory, dir_row("more"), dir_row("cover.png"),
                               dir_row("one.lpl"), dir_row("Two.lpl")}));
}

TEST_F(file_browser_test, a_missing_folder_says_so_below_the_parent_row)
{
   std::string path = folder("missing");
   EXPECT_EQ(fill(path), (rows{parent_row(path), not_found}));
   // An empty path is treated like a missing folder and leaves the parent row with an empty label.
   EXPECT_EQ(fill(""), (rows{parent_row(""), not_found}));

   menu_file_browser_mode_set(MENU_FILE_BROWSER_SCAN_DIRECTORY);
   // The choice row is added before the folder is read, so it appears even when the folder does
   // not exist.
   EXPECT_EQ(fill(path), (rows{parent_row(path), scan_this_directory, not_found}));
}

// Member names as the list shows them, in the tool's order sorted as the
// list sorts them.
std::vector<std::string> sorted_by_name(std::vector<std::string> names)
{
   // The sort is stable, so names that differ in case alone keep the order in which the tool
   // listed them.
   std::stable_sort(names.begin(), names.end(),
                    [](const std::string &a, const std::string &b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
   return names;
}

std::vector<std::string> paths_of(const rows &r)
{
   std::vector<std::string> out;
   for (const auto &row : r)
      out.push_back(row.path);
   return out;
}

TEST_F(file_browser_test, an_archive_lists_its_members_by_their_whole_names_without_a_parent_row)
{
   for (const char *name : {"browse.zip", "browse.7z"})
   {
      SCOPED_TRACE(name);
      std::vector<std::string> members = tool_list((std::string(name) + ".list").c_str());
      ASSERT_FALSE(members.empty());
      // Checks the fixture itself: if the tool had dropped or altered the non-ASCII name, the
      // comparison below would no longer cover it.
      EXPECT_NE(std::find(members.begin(), members.end(), unicode_name), members.end());
      rows r = fill(folder(name));
      EXPECT_EQ(paths_of(r), sorted_by_name(members));
      // Members are listed flat with their inner folders in the name, and the extension at the end
      // still decides the type: 41 for music, 1 for a picture with both viewers off.
      EXPECT_EQ(row_named(r, "dir/Song.xm"), file_row("dir/Song.xm", 41));
      EXPECT_EQ(row_named(r, "pics/shot.png"), file_row("pics/shot.png", 1));

      // The filter always applies inside an archive; its matches are
      // members.
      set(&info.exts, "txt");
      // The filter setting is off in this test, yet just the three .txt members remain, and they
      // get type 20 instead of the default 1.
      EXPECT_EQ(fill(folder(name)),
                (rows{file_row(unicode_name, 20), file_row("dir/sub/deep.txt", 20), file_row("top.txt", 20)}));
      free(info.exts);
      // info outlives the loop, so the pointer must be null: the next archive has to start without
      // a filter, and set would otherwise free the old block again.
      info.exts = nullptr;
   }
}

TEST_F(file_browser_test, an_empty_archive_has_no_items_and_a_broken_one_cannot_be_read)
{
   EXPECT_EQ(fill(folder("empty.zip")), (rows{no_items}));
   EXPECT_EQ(fill(folder("broken.zip")), (rows{unreadable}));
   // The extension decides how the path is read, so a missing .7z gives the archive error and not
   // "Directory not found.".
   EXPECT_EQ(fill(folder("missing.7z")), (rows{unreadable}));
   menu_file_browser_mode_set(MENU_FILE_BROWSER_CHOOSE_DIRECTORY);
   // An archive has no parent row, so the choice row comes first.
   EXPECT_EQ(fill(folder("broken.zip")), (rows{use_this_directory, unreadable}));
}

TEST_F(file_browser_test, subsystem_content_is_filtered_by_the_slot_being_chosen)
{
   static const struct kelo_subsystem_rom_info slots[] = {
      {"First", "txt", false, false, true, nullptr, 0},
      {"Second", "xm|mod", false, false, true, nullptr, 0},
   };
   struct kelo_subsystem_info subsystem = {"Pair", "pair", slots, 2, 1};
   struct system_record *system = runloop_system_info_ptr();
   settings->bools.menu_navigation_browser_filter_supported_extensions_enable = true;
   set(&info.exts, "bin");
   // In this mode the filter comes from the slot, so the "bin" in info.exts must have no effect.
   menu_file_browser_mode_set(MENU_FILE_BROWSER_SUBSYSTEM);
   std::string path = folder("mixed");

   // No subsystem declared: the list cannot be made.
   EXPECT_EQ(fill(path), (rows{parent_row(path), not_found}));

   system->subsystems.data = &subsystem;
   system->subsystems.size = 1;
   content_clear_subsystem();
   content_set_subsystem(0);
   rows first = fill(path);
   // Parent, three folders, three archives and the three .txt files make 10; game.bin is not among
   // them.
   EXPECT_EQ(first.size(), 10u);
   EXPECT_EQ(row_named(first, "notes.txt"), file_row("notes.txt", 1));

   // One chosen file moves the filter on to the second slot, "xm|mod". The seven rows of parent,
   // folders and archives stay, and two music files make 9.
   content_add_subsystem_rom("C:\\first.txt");
   rows second = fill(path);
   EXPECT_EQ(second.size(), 9u);
   EXPECT_EQ(row_named(second, "song.xm"), file_row("song.xm", 41));
   EXPECT_EQ(row_named(second, "tune.MOD"), file_row("tune.MOD", 41));

   // Both slots chosen: nothing is left to choose.
   content_add_subsystem_rom("C:\\second.xm");
   EXPECT_EQ(fill(path), (rows{parent_row(path), not_found}));

   content_clear_subsystem();
   // subsystem is a local variable, so the shared system record must let go of it before the test
   // returns.
   system->subsystems.data = nullptr;
   system->subsystems.size = 0;
}

TEST_F(file_browser_test, the_image_list_prepares_its_filter_and_keeps_only_the_picture_modes)
{
   settings->bools.menu_navigation_browser_filter_supported_extensions_enable = true;
   settings->bools.builtin_imageviewer_enable = true;
   std::string path = folder("mixed");
   set(&info.path, path);
   menu_file_browser_mode_set(MENU_FILE_BROWSER_IMAGES);
   ASSERT_TRUE(displaylist_fill(DL_IMAGES, &info));
   EXPECT_EQ(menu_file_browser_mode(), (unsigned)MENU_FILE_BROWSER_IMAGES);
   EXPECT_STREQ(info.exts, "bmp|png|jpeg|jpg|tga");
   // The list sets type 21 itself, so pictures do not become 22 here although the image viewer is
   // on.
   EXPECT_EQ(info.type_default, 21u);
   EXPECT_TRUE(info.push);
   EXPECT_TRUE(info.refresh_indices);
   rows r = listed();
   // Parent, three folders, three archives and the two pictures.
   EXPECT_EQ(r.size(), 9u);
   EXPECT_EQ(row_named(r, "photo.JPG"), file_row("photo.JPG", 21));
   EXPECT_EQ(row_named(r, "pic.png"), file_row("pic.png", 21));

   // Any other mode is reset by the list; folder choices are not images.
   menu_file_browser_mode_set(MENU_FILE_BROWSER_CHOOSE_DIRECTORY);
   ASSERT_TRUE(displaylist_fill(DL_IMAGES, &info));
   EXPECT_EQ(menu_file_browser_mode(), 0u);
   // Had the choosing mode survived, there would be a choice row and no files. The count is again
   // 9 and not 18, so displaylist_fill replaces the rows of the call before.
   EXPECT_EQ(listed().size(), 9u);

   menu_file_browser_mode_set(MENU_FILE_BROWSER_PLAYLISTS);
   ASSERT_TRUE(displaylist_fill(DL_FONTS, &info));
   EXPECT_EQ(menu_file_browser_mode(), 0u);
   EXPECT_STREQ(info.exts, "ttf");
   EXPECT_EQ(info.type_default, 15u);
   // The folder holds no .ttf file, so what remains is what the filter lets through regardless:
   // folders and archives.
   EXPECT_EQ(listed(), (rows{parent_row(path), dir_row("alpha"), dir_row("sub"), dir_row("Zeta"),
                             file_row("browse.7z", 19), file_row("browse.zip", 19), file_row("empty.zip", 19)}));
}

TEST_F(file_browser_test, a_file_list_without_a_folder_lists_the_drives)
{
   // The general browser keeps the request's type and filter.
   set(&info.exts, "cue");
   info.type_default = 7;
   ASSERT_TRUE(displaylist_fill(DL_FILE_BROWSER, &info));
   EXPECT_STREQ(info.exts, "cue");
   EXPECT_EQ(info.type_default, 7u);
   rows r = listed();
   // Stops here on an empty list, for which the loop below would pass without checking anything.
   ASSERT_FALSE(r.empty());
   for (const auto &row : r)
   {
      EXPECT_EQ(row.type, 2u);
      // A drive is listed by its root, a letter followed by ":\", which makes three characters.
      EXPECT_EQ(row.path.size(), 3u) << row.path;
      EXPECT_EQ(row.path.substr(1), ":\\");
   }
   EXPECT_NE(std::find_if(r.begin(), r.end(), [](const browser_row &row) { return row.path == "C:\\"; }), r.end());
}

TEST_F(file_browser_test, the_database_list_reads_the_database_folder)
{
   settings->bools.menu_navigation_browser_filter_supported_extensions_enable = true;
   std::string path = folder("playlists");
   strcpy(settings->paths.content_database_path, path.c_str());
   set(&info.path, "C:\\elsewhere");
   ASSERT_TRUE(displaylist_fill(DL_DATABASES, &info));
   // The folder from the settings replaces the path in the request, so C:\elsewhere is not read.
   EXPECT_STREQ(info.path, path.c_str());
   EXPECT_EQ(info.enum_idx, (msg_enum)MSG_SELECT_FROM_COLLECTION);
   EXPECT_EQ(info.type_default, 30u);
   // The folder's picture and .lpl files are dropped by the filter, which leaves the parent row
   // and the subfolder.
   EXPECT_EQ(listed(), (rows{parent_row(path), dir_row("more")}));
}
} // namespace
