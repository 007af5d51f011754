/*
 * Builds the menu's core lists over a scratch folder of fake core files and compares the resulting
 * rows whole. The fixture writes the cores and their information files, loads the core list, and
 * clears the running core, which is global state shared by the tests. Each test then drives one
 * request through fill and finish and gets back plain copies of the rows. The content lists also
 * depend on the running core's path and library name, so tests set these before building.
 */
#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "core/core_info.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/lists/file_list.h"
#include "menu/cbs/menu_cbs.h"
#include "menu/menu_displaylist.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "menu/menu_file_browser.h"
#include "messages/msg_ids.h"
#include "run/paths.h"
#include "runloop.h"
#include "tests/menu/menu_displaylist_test_support.h"
#include "tests/support/test_support.h"

// The list of core files and the lists of the cores that can run a
// content, over a folder of core files and their information files.
namespace
{
// A row as shown: its text (the alternative label when it has one), its
// label, entry type and the label enum it was bound by.
struct core_row
{
   // Rows are compared on all four fields by the defaulted operator, so a row with the right text
   // but the wrong binding still fails.
   std::string shown;
   std::string label;
   unsigned type;
   msg_enum enum_idx;
   bool operator==(const core_row &other) const = default;
};
using rows = std::vector<core_row>;

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// core_row. Without it a failed comparison prints the raw bytes of the rows.
void PrintTo(const core_row &row, std::ostream *os)
{
   *os << "{\"" << row.shown << "\", \"" << row.label << "\", " << row.type << ", " << row.enum_idx << "}";
}

// The base fixture supplies info, the request that build() refills, so after a build a test can
// still inspect the request and its list.
class displaylist_cores_test : public displaylist_test
{
protected:
   // The base set-up runs first, because the settings and menu state changed here build on it. The
   // core list is loaded only after the files are on disk.
   void SetUp() override
   {
      displaylist_test::SetUp();
      config_get_ptr()->bools.menu_show_core_updater = true;
      config_get_ptr()->bools.kiosk_mode_enable = false;
      cores = dir.file("cores");
      ASSERT_TRUE(std::filesystem::create_directories(cores + "\\more"));
      std::string infos = dir.file("info");
      ASSERT_TRUE(std::filesystem::create_directory(infos));
      // Three cores overlap on gb, only the Middle Nes one also takes nes, and plain_kelora.dll
      // has no information file, hence the null.
      const struct
      {
         const char *core;
         const char *info;
      } files[] = {
         {"zeta_kelora.dll", "display_name = \"Zeta Boy\"\nsupported_extensions = \"gb|gbc\"\n"},
         {"alpha_kelora.dll", "display_name = \"Alpha Station\"\nsupported_extensions = \"gb\"\n"},
         {"mid_kelora.dll", "display_name = \"Middle Nes\"\nsupported_extensions = \"nes|gb\"\n"},
         {"plain_kelora.dll", nullptr},
      };
      for (const auto &f : files)
      {
         ASSERT_TRUE(test_write_file(cores + "\\" + f.core, "not a library"));
         if (f.info)
         {
            // Dropping the last four characters removes ".dll", so zeta_kelora.dll gets
            // zeta_kelora.info. Every name in the table must therefore end in a four-character
            // extension.
            ASSERT_TRUE(test_write_file(infos + "\\" + std::string(f.core, strlen(f.core) - 4) + ".info", f.info));
         }
      }
      // These two files must never show up as cores: one is an archive, the other has a different
      // extension.
      ASSERT_TRUE(test_write_file(cores + "\\packed_kelora.dll.zip", "PK"));
      ASSERT_TRUE(test_write_file(cores + "\\readme.txt", "x"));
      ASSERT_TRUE(core_info_init_list(cores.c_str(), infos.c_str(), "dll", false));
      // No core runs at the start of a test. Both values are global, so a test that needs a
      // running core sets them itself.
      frontend_path_set(FRONTEND_PATH_CORE, "");
      runloop_system_info_ptr()->info.core_name = nullptr;
   }
   void TearDown() override
   {
      // The global state is put back before the base fixture is torn down, so that no core list or
      // running core carries over into the next test.
      core_info_deinit_list();
      frontend_path_set(FRONTEND_PATH_CORE, "");
      runloop_system_info_ptr()->info.core_name = nullptr;
      menu_file_browser_mode_reset(0);
      displaylist_test::TearDown();
   }

   // One build and finish of type, as entering the level does.
   rows build(enum displaylist_type type, const std::string &path, const char *label)
   {
      // The request is reused by every build, so the texts duplicated for the previous one are
      // freed before it is overwritten.
      displaylist_request_free_texts(&info);
      info = request();
      info.path = strdup(path.c_str());
      info.label = strdup(label);
      // The level being built tops the stack.
      menu_list_add_entry(menu_stack_list(), path.c_str(), label, 0, 0, 0, 0);
      // EXPECT is used because ASSERT cannot return from a function that yields a value.
      EXPECT_TRUE(displaylist_fill(type, &info));
      EXPECT_TRUE(displaylist_finish(&info));
      rows out;
      for (unsigned i = 0; i < info.list->size; i++)
      {
         const struct file_list_entry &e = info.list->entries[i];
         const struct menu_entry_callbacks *cbs = (const struct menu_entry_callbacks *)e.action_data;
         // Texts are copied into strings, so rows from one build stay valid after the next. A
         // missing label becomes "(null)", which keeps it distinct from an empty one, and a row
         // without callbacks gets enum 0.
         out.push_back(
            {e.alt_label ? e.alt_label : e.path, e.label ? e.label : "(null)", e.type, cbs ? cbs->enum_idx : 0});
      }
      return out;
   }

   // The content lists take their content from the menu handle's deferred path, not from the
   // request, whose path and label stay empty.
   rows cores_for(enum displaylist_type type, const char *content)
   {
      strlcpy(menu_state_get_ptr()->handle->deferred_path, content, 4096);
      return build(type, "", "");
   }

   std::string core(const char *name) const
   {
      return cores + "\\" + name;
   }

   test_scratch_dir dir;
   std::string cores;
};

// The two updater rows, shared by the tests that expect them at the end of a list.
const core_row download_core = {"Download a Core", "core_updater_list", 126, MSG_CORE_UPDATER_LIST};
const core_row install_core = {"Install or Restore a Core", "sideload_core", 126, MSG_SIDELOAD_CORE};

TEST_F(displaylist_cores_test, the_core_list_shows_display_names_sorted_without_archives_then_the_updater)
{
   rows r = build(DL_CORES, cores, "load_core");
   EXPECT_STREQ(info.exts, "dll");
   EXPECT_TRUE(info.builtin_cores);
   EXPECT_EQ(info.type_default, 1u);
   // Not a drive's root: no parent row; the archive and the text file are
   // left out; a core without an information file goes by its file name.
   EXPECT_EQ(r, (rows{{"Alpha Station", "", 6, MSG_FILE_BROWSER_CORE},
                      {"Middle Nes", "", 6, MSG_FILE_BROWSER_CORE},
                      {"more", "", 2, MSG_FILE_BROWSER_DIRECTORY},
                      {"plain_kelora.dll", "", 6, MSG_FILE_BROWSER_CORE},
                      {"Zeta Boy", "", 6, MSG_FILE_BROWSER_CORE},
                      download_core,
                      install_core}));
   // The display name is only the alternative label; the entry's path keeps the file name.
   EXPECT_EQ(std::string(info.list->entries[0].path), "alpha_kelora.dll");

   // Kiosk mode drops the two updater rows, leaving the five of the folder.
   config_get_ptr()->bools.kiosk_mode_enable = true;
   r = build(DL_CORES, cores, "load_core");
   EXPECT_EQ(r.size(), 5u);
   EXPECT_EQ(r.back().shown, "Zeta Boy");
}

TEST_F(displaylist_cores_test, side_loading_binds_every_core_row_otherwise_and_adds_no_updater)
{
   // Same folder as the plain core list; only the label differs, and it alone changes the binding
   // of the rows.
   rows r = build(DL_CORES, cores, "sideload_core");
   EXPECT_FALSE(info.builtin_cores);
   ASSERT_EQ(r.size(), 5u);
   for (const auto &row : r)
      EXPECT_EQ(row.enum_idx, row.type == 2 ? (msg_enum)MSG_FILE_BROWSER_DIRECTORY : (msg_enum)MSG_SIDELOAD_CORE_FILE)
         << row.shown;
}

TEST_F(displaylist_cores_test, a_folder_of_archives_has_no_items_and_a_missing_one_says_so)
{
   std::string zips = dir.file("zips");
   ASSERT_TRUE(std::filesystem::create_directory(zips));
   ASSERT_TRUE(test_write_file(zips + "\\a_kelora.dll.zip", "PK"));
   ASSERT_TRUE(test_write_file(zips + "\\b_kelora.7z", "7z"));
   // A folder whose files are all left out counts as empty, which is a different row from a folder
   // that does not exist.
   const core_row no_items = {"No items.", "no_items", 124, MSG_NO_ITEMS};
   // The updater still offers a way to get a core.
   EXPECT_EQ(build(DL_CORES, zips, "load_core"), (rows{no_items, download_core, install_core}));
   EXPECT_EQ(build(DL_CORES, zips, "sideload_core"), (rows{no_items}));

   const core_row not_found = {"Directory not found.", "", 0, MSG_DIRECTORY_NOT_FOUND};
   EXPECT_EQ(build(DL_CORES, dir.file("gone"), "load_core"), (rows{not_found}));
   // A missing folder gets neither the updater rows nor the request flag for them.
   EXPECT_FALSE(info.core_updater_entries);
}

TEST_F(displaylist_cores_test, a_drive_root_starts_with_the_way_back_to_the_drives)
{
   // This reads the machine's real C: drive, so only the first row and the absence of one entry
   // type can be checked.
   rows r = build(DL_CORES, "C:\\", "load_core");
   ASSERT_FALSE(r.empty());
   EXPECT_EQ(r[0], (core_row{"Parent directory", "C:\\", 3, MSG_PARENT_DIRECTORY}));
   for (const auto &row : r)
      EXPECT_NE(row.type, 19u) << row.shown;

   // No folder at all: the drives.
   r = build(DL_CORES, "", "load_core");
   ASSERT_FALSE(r.empty());
   EXPECT_EQ(r[0].type, 2u);
   // Skipping the first character ignores the drive letter: "C:\" and "D:\" both leave ":\".
   EXPECT_EQ(r[0].shown.substr(1), ":\\");
}

TEST_F(displaylist_cores_test, the_running_core_tops_the_cores_of_a_content)
{
   frontend_path_set(FRONTEND_PATH_CORE, core("zeta_kelora.dll").c_str());
   rows r = cores_for(DL_CORES_DETECTED, "C:\\games\\tetris.gb");
   // Zeta Boy would sort last, but as the running core it moves to the top and is not repeated
   // below. Its label carries the full path, while the other rows share a fixed label and keep the
   // full path in the entry.
   EXPECT_EQ(r, (rows{{"Current core (Zeta Boy)", core("zeta_kelora.dll"), 6, MSG_DETECT_CORE_LIST_OK_CURRENT_CORE},
                      {"Alpha Station", "detect_core_list_ok", 6, MSG_DETECT_CORE_LIST_OK},
                      {"Middle Nes", "detect_core_list_ok", 6, MSG_DETECT_CORE_LIST_OK}}));
   EXPECT_EQ(std::string(info.list->entries[1].path), core("alpha_kelora.dll"));
   EXPECT_FALSE(displaylist_take_entry_actions_reset());

   r = cores_for(DL_CORES_SUPPORTED, "C:\\games\\tetris.gb");
   EXPECT_EQ(r, (rows{{"Current core (Zeta Boy)", "", 6, MSG_FILE_BROWSER_CORE_SELECT_FROM_COLLECTION_CURRENT_CORE},
                      {"Alpha Station", "", 6, MSG_FILE_BROWSER_CORE_SELECT_FROM_COLLECTION},
                      {"Middle Nes", "", 6, MSG_FILE_BROWSER_CORE_SELECT_FROM_COLLECTION}}));
   EXPECT_EQ(std::string(info.list->entries[0].path), core("zeta_kelora.dll"));
   // The entry's actions open on top once after this list.
   EXPECT_TRUE(displaylist_take_entry_actions_reset());
   // Taking the flag also clears it, so the second call returns false.
   EXPECT_FALSE(displaylist_take_entry_actions_reset());
   EXPECT_FALSE(*displaylist_pending_first_entry()->display);

   // A running core that cannot run the content is not offered.
   frontend_path_set(FRONTEND_PATH_CORE, core("alpha_kelora.dll").c_str());
   // Alpha Station lists only gb, so for a .nes file it gets no current-core row, and Middle Nes
   // is the only match.
   r = cores_for(DL_CORES_DETECTED, "C:\\games\\mario.nes");
   EXPECT_EQ(r, (rows{{"Middle Nes", "detect_core_list_ok", 6, MSG_DETECT_CORE_LIST_OK}}));
}

TEST_F(displaylist_cores_test, a_content_no_core_supports_offers_the_running_core_or_none)
{
   // Static, because the system info keeps the bare pointer until TearDown clears it, after this
   // body has returned.
   static const char library[] = "Test Core";
   const char *content = "C:\\games\\song.xyz";
   rows r = cores_for(DL_CORES_SUPPORTED, content);
   EXPECT_EQ(
      r, (rows{{"No cores available.", "no_cores_available", 0, MSG_NO_CORES_AVAILABLE}, download_core, install_core}));
   r = cores_for(DL_CORES_DETECTED, content);
   // With neither a path nor a library name set, the detected list still holds one current-core
   // row, with empty texts.
   EXPECT_EQ(r, (rows{{"", "", 98, MSG_DETECT_CORE_LIST_OK_CURRENT_CORE}}));

   runloop_system_info_ptr()->info.core_name = library;
   r = cores_for(DL_CORES_DETECTED, content);
   // With a library name but no core path, the name serves as both text and label.
   EXPECT_EQ(r, (rows{{"Test Core", "Test Core", 98, MSG_DETECT_CORE_LIST_OK_CURRENT_CORE}}));

   std::string running = core("plain_kelora.dll");
   frontend_path_set(FRONTEND_PATH_CORE, running.c_str());
   r = cores_for(DL_CORES_DETECTED, content);
   // Once a path is set it becomes the label and the entry's path, while the text remains the
   // library name and not the file name.
   EXPECT_EQ(r, (rows{{"Test Core", running, 98, MSG_DETECT_CORE_LIST_OK_CURRENT_CORE}}));
   EXPECT_EQ(std::string(info.list->entries[0].path), running);
   r = cores_for(DL_CORES_SUPPORTED, content);
   // The supported list offers the same row under another enum, and the updater rows seen without
   // a running core are gone.
   EXPECT_EQ(r, (rows{{"Test Core", running, 98, MSG_DETECT_CORE_LIST_OK}}));
}
} // namespace
