/*
 * Checks the core information list against files on disk: a test writes stub cores and their
 * information files into a scratch folder, has the list built from it and compares records,
 * lookups and log text with fixed expectations. Some tests own a list through list_ptr and pass it
 * to the functions directly. Others work on the process-wide list that core_info_init_list sets
 * up; it outlives a test body, so they end by dropping it. The fixture near the end reaches the
 * same state through command events, with the runloop started before the first event and destroyed
 * after the last.
 */
#include "core/core_info.h"

#include "command.h"
#include "config/configuration.h"
#include "core/core.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/log/log.h"
#include "run/paths.h"
#include "runloop.h"
#include "string_list_special.h"
#include "tests/support/test_support.h"
#include "vantoro.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// One core file of a cores folder and its information file (none when
// info is NULL).
struct core_file
{
   // File name with its extension; make_cores derives the information file's name from it.
   const char *name;
   const char *info;
};

// The core files (empty stand-ins: the list reads only their names) and
// their information files, in dir.
void make_cores(const test_scratch_dir &dir, const std::vector<core_file> &cores)
{
   // A failed ASSERT in a helper returns from the helper alone: the test is marked as failed, but
   // the caller goes on with a partly filled folder.
   for (const core_file &core : cores)
   {
      ASSERT_TRUE(test_write_file(dir.file(core.name), "x"));
      if (!core.info)
         continue;
      std::string info = core.name;
      // The cut is at the last dot: in "nes.dll" it is at index 3, so "nes" stays and the result
      // is "nes.info". A name without a dot would be kept whole, as rfind then gives npos.
      info = info.substr(0, info.rfind('.')) + ".info";
      ASSERT_TRUE(test_write_file(dir.file(info), core.info));
   }
}

// Lets a unique_ptr release the C list, so a test that leaves early through a failed ASSERT still
// frees it. unique_ptr skips the deleter for a null pointer, which covers a list that was not
// built.
struct list_free
{
   void operator()(struct core_info_list *list) const
   {
      core_info_list_free(list);
   }
};
using list_ptr = std::unique_ptr<struct core_info_list, list_free>;

// Uses dir both as the cores folder and as the information folder, which is the layout make_cores
// writes. The caller owns the list and must check it for null before use.
list_ptr new_list(const test_scratch_dir &dir)
{
   return list_ptr(core_info_list_new(dir.path.c_str(), dir.path.c_str(), "dll", false));
}

// The list's record of the core file name, or NULL.
const struct core_info *record(const struct core_info_list *list, const test_scratch_dir &dir, const char *name)
{
   // Searches by full path, so tests do not depend on the order of the entries. Entries without a
   // path are skipped first, because comparing a std::string with a null pointer is undefined. The
   // result points into the list's array and holds while the list lives and is not sorted again.
   for (size_t i = 0; i < list->count; i++)
      if (list->list[i].path && dir.file(name) == list->list[i].path)
         return &list->list[i];
   return nullptr;
}

// Builds the path without checking that the file is there; a missing fixture shows up when the
// caller copies it.
std::string tool_fixture(const std::string &name)
{
   return std::string(VANTORO_TEST_BINARY_DIR) + "/tool-fixtures/" + name;
}

// Logging on, standard error read back.
struct log_capture
{
   // Members are constructed before this body runs, so the capture is in place by the time logging
   // is switched on and the first message is not lost.
   explicit log_capture(const test_scratch_dir &dir) : capture(dir.file("stderr.txt"))
   {
      *log_verbosity_flag() = true;
   }
   // The flag is shared by the whole process. Clearing it here as well covers a test that leaves
   // before finish(), which would otherwise let later tests log.
   ~log_capture()
   {
      *log_verbosity_flag() = false;
   }
   // Logging goes off before the text is collected, so nothing is added to it while it is read.
   std::string finish()
   {
      *log_verbosity_flag() = false;
      return capture.finish();
   }
   test_stderr_capture capture;
};
} // namespace

// The joined text takes the cores' extensions in list order and then adds "7z" and "zip". Cores
// with "nes|fds" and "sfc" give "nes|fds|sfc|7z|zip|", with a closing bar; when no core declares
// an extension, that bar is missing. A core without extensions adds nothing, not even an empty
// part.
TEST(core_info, all_extensions_in_directory_order)
{
   const struct
   {
      std::vector<core_file> cores;
      const char *all_ext;
   } cases[] = {
      {{{"a.dll", "supported_extensions = \"nes|fds\"\n"}, {"b.dll", "supported_extensions = \"sfc\"\n"}},
       "nes|fds|sfc|7z|zip|"},
      // No extensions anywhere: the bound cuts the last bar.
      {{{"a.dll", nullptr}, {"b.dll", "display_name = \"B\"\n"}}, "7z|zip"},
      {{}, "7z|zip"},
   };
   for (const auto &c : cases)
   {
      // A new folder per case, since cores left over from the case before would be listed too.
      test_scratch_dir dir;
      make_cores(dir, c.cores);
      list_ptr list = new_list(dir);
      ASSERT_NE(list, nullptr);
      EXPECT_EQ(list->count, c.cores.size());
      EXPECT_STREQ(list->all_ext, c.all_ext);
   }
   // A cores folder that does not exist gives NULL, unlike the empty folder of the last case,
   // which gives a list of zero entries.
   test_scratch_dir dir;
   EXPECT_EQ(core_info_list_new(dir.file("missing").c_str(), dir.path.c_str(), "dll", false), nullptr);
}

// Puts three cores in one list to compare the same fields for a filled file, a file with empty
// texts and no file. A text with bars is kept whole in one field and split into a list in another:
// "bin|nes" stays as it is in supported_extensions and becomes two elements in
// supported_extensions_list.
TEST(core_info, information_file_read_and_empty_values_absent)
{
   test_scratch_dir dir;
   // Key and field names differ in places: "corename" is read into core_name, "manufacturer" into
   // system_manufacturer and "license" into licenses_list.
   make_cores(dir, {{"full.dll", "display_name = \"Full Core\"\ndisplay_version = \"1.2\"\ncorename = \"full\"\n"
                                 "systemname = \"Console\"\nsystemid = \"console\"\nmanufacturer = \"Maker\"\n"
                                 "supported_extensions = \"bin|nes\"\nauthors = \"one|two\"\npermissions = \"p\"\n"
                                 "license = \"GPLv2|MIT\"\ncategories = \"Emulator\"\ndatabase = \"A|B\"\n"
                                 "notes = \"n1|n2|n3\"\nsupports_no_game = \"true\"\n"
                                 "database_match_archive_member = \"true\"\nfirmware_count = 1\n"
                                 "firmware0_path = \"bios.bin\"\nfirmware0_desc = \"The BIOS\"\n"
                                 "firmware0_opt = \"true\"\n"},
                    {"empty.dll", "display_name = \"\"\ndisplay_version = \"\"\ncorename = \"\"\nsystemname = \"\"\n"
                                  "systemid = \"\"\nmanufacturer = \"\"\nsupported_extensions = \"\"\nauthors = \"\"\n"
                                  "permissions = \"\"\nlicense = \"\"\ncategories = \"\"\ndatabase = \"\"\n"
                                  "notes = \"\"\nsupports_no_game = \"\"\ndatabase_match_archive_member = \"\"\n"
                                  "firmware_count = 1\nfirmware0_path = \"\"\nfirmware0_desc = \"\"\n"
                                  "firmware0_opt = \"\"\n"},
                    {"bare.dll", nullptr}});
   list_ptr list = new_list(dir);
   ASSERT_NE(list, nullptr);
   ASSERT_EQ(list->count, 3u);

   const struct core_info *full = record(list.get(), dir, "full.dll");
   ASSERT_NE(full, nullptr);
   EXPECT_STREQ(full->display_name, "Full Core");
   EXPECT_STREQ(full->display_version, "1.2");
   EXPECT_STREQ(full->core_name, "full");
   EXPECT_STREQ(full->systemname, "Console");
   EXPECT_STREQ(full->system_id, "console");
   EXPECT_STREQ(full->system_manufacturer, "Maker");
   EXPECT_STREQ(full->supported_extensions, "bin|nes");
   // An ASSERT, because the next line reads through the pointer.
   ASSERT_NE(full->supported_extensions_list, nullptr);
   EXPECT_EQ(full->supported_extensions_list->size, 2u);
   EXPECT_EQ(full->authors_list->size, 2u);
   EXPECT_EQ(full->licenses_list->size, 2u);
   EXPECT_EQ(full->notes_list->size, 3u);
   // Element 1 is the part after the bar in "A|B", so the split keeps the order of the text.
   EXPECT_STREQ(full->databases_list->elems[1].data, "B");
   EXPECT_TRUE(full->supports_no_game);
   EXPECT_TRUE(full->database_match_archive_member);
   ASSERT_EQ(full->firmware_count, 1u);
   EXPECT_STREQ(full->firmware[0].path, "bios.bin");
   EXPECT_STREQ(full->firmware[0].desc, "The BIOS");
   EXPECT_TRUE(full->firmware[0].optional);
   EXPECT_NE(full->config, nullptr);

   // Every empty value counts as absent: the file name stands in for the name.
   const struct core_info *empty = record(list.get(), dir, "empty.dll");
   ASSERT_NE(empty, nullptr);
   EXPECT_STREQ(empty->display_name, "empty.dll");
   // display_name is left out here because it has a fallback; the other texts have none and stay
   // NULL.
   const char *texts[] = {empty->display_version, empty->core_name,           empty->systemname,
                          empty->system_id,       empty->system_manufacturer, empty->supported_extensions,
                          empty->authors,         empty->permissions,         empty->licenses,
                          empty->categories,      empty->databases,           empty->notes};
   for (const char *text : texts)
      EXPECT_EQ(text, nullptr);
   // An absent text gives no list at all rather than a list of size 0, so code that reads these
   // fields must check for NULL first.
   const struct string_list *lists[] = {
      empty->supported_extensions_list, empty->authors_list,   empty->permissions_list, empty->licenses_list,
      empty->categories_list,           empty->databases_list, empty->notes_list};
   for (const struct string_list *split : lists)
      EXPECT_EQ(split, nullptr);
   EXPECT_FALSE(empty->supports_no_game);
   EXPECT_FALSE(empty->database_match_archive_member);
   // The count is a number and not an empty value, so one entry exists although its path and
   // description are NULL.
   ASSERT_EQ(empty->firmware_count, 1u);
   EXPECT_EQ(empty->firmware[0].path, nullptr);
   EXPECT_EQ(empty->firmware[0].desc, nullptr);
   EXPECT_FALSE(empty->firmware[0].optional);

   // No information file: only the path and the file name.
   const struct core_info *bare = record(list.get(), dir, "bare.dll");
   ASSERT_NE(bare, nullptr);
   EXPECT_STREQ(bare->display_name, "bare.dll");
   EXPECT_EQ(bare->config, nullptr);
   EXPECT_EQ(bare->supported_extensions_list, nullptr);
   EXPECT_EQ(bare->firmware, nullptr);
   // full.dll and empty.dll have a file and bare.dll has none, which makes 2 of 3. A file with
   // empty texts still counts, and a NULL list counts as 0.
   EXPECT_EQ(core_info_list_count_info_files(list.get()), 2u);
   EXPECT_EQ(core_info_list_count_info_files(nullptr), 0u);
}

// The number in the file is limited to 1024 entries, and a larger one logs a warning with the path
// of the file. The limit itself is allowed: 1024 passes silently, while 1025 is cut to 1024 and
// reported.
TEST(core_info, firmware_count_is_capped)
{
   const struct
   {
      // Written after the equals sign as it stands. The last row brings its own quotes to produce
      // an empty value, which reads as 0 and is not worth a warning.
      const char *count;
      unsigned read;
      bool warned;
   } cases[] = {
      {"300000000", 1024, true}, {"4294967295", 1024, true}, {"1025", 1024, true}, {"1024", 1024, false},
      {"2", 2, false},           {"\"\"", 0, false},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.count);
      test_scratch_dir dir;
      // Describes entry 0 alone whatever the count, so a count of 1024 leaves 1023 entries that
      // have no keys in the file.
      std::string info = std::string("firmware_count = ") + c.count + "\nfirmware0_path = \"bios.bin\"\n";
      make_cores(dir, {{"a.dll", info.c_str()}});
      // Capturing must begin before the list is built, because the warning is raised while the
      // information file is read.
      log_capture log(dir);
      list_ptr list = new_list(dir);
      std::string logged = log.finish();
      ASSERT_NE(list, nullptr);
      // The folder holds a single core, so its record is entry 0.
      EXPECT_EQ(list->list[0].firmware_count, c.read);
      if (c.read)
      {
         ASSERT_NE(list->list[0].firmware, nullptr);
         EXPECT_STREQ(list->list[0].firmware[0].path, "bios.bin");
      }
      EXPECT_EQ(logged.find("[WARN]") != std::string::npos, c.warned) << logged;
      if (c.warned)
      {
         EXPECT_NE(logged.find(dir.file("a.info")), std::string::npos) << logged;
      }
   }
}

// The call sorts the list in place: supporting cores come first, the others after them, and both
// runs go by display name. What it hands back is the list's own array and the length of the first
// run, so there is nothing to free, and an entry pointer taken earlier may refer to another core
// afterwards.
TEST(core_info, supported_cores_first_by_display_name)
{
   test_scratch_dir dir;
   // c.dll has no information file and sorts by its file name. Ignoring case puts it between
   // "Archive Core" and "Dotted"; a comparison by byte value would put it after "Dotted". The
   // ".NES" of dot.dll shows that neither a leading dot nor the case of a declared extension
   // matters.
   make_cores(dir, {{"c.dll", nullptr},
                    {"nes.dll", "display_name = \"nes Core\"\nsupported_extensions = \"nes|fds\"\n"},
                    {"sfc.dll", "display_name = \"Sfc\"\nsupported_extensions = \"sfc\"\n"},
                    {"zip.dll", "display_name = \"Archive Core\"\nsupported_extensions = \"zip\"\n"},
                    {"dot.dll", "display_name = \"Dotted\"\nsupported_extensions = \".NES\"\n"}});
   // The archive has to be a real one, since its members are looked at: "Dotted" declares just
   // ".NES", so it can support game.zip through a member with that extension and not through
   // "zip".
   std::string zip = dir.file("game.zip");
   ASSERT_TRUE(CopyFileA(tool_fixture("core-info/game.zip").c_str(), zip.c_str(), FALSE)) << "tool fixtures missing";
   list_ptr list = new_list(dir);
   ASSERT_NE(list, nullptr);

   const struct
   {
      std::string content;
      std::vector<const char *> supporting; // in order
   } cases[] = {
      // The archive's member and the archive itself both count; names compare ignoring case.
      {zip, {"Archive Core", "Dotted", "nes Core"}},
      {"C:\\g\\game.FDS", {"nes Core"}},
      {"C:\\g\\game.nes", {"Dotted", "nes Core"}},
      {"C:\\g\\game", {}},
      {"C:\\g\\game.dll", {}}, // a core without an information file supports nothing
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.content);
      const struct core_info *infos = nullptr;
      // No case expects 99, so a call that left count alone would fail the size check.
      size_t count = 99;
      core_info_list_get_supported_cores(list.get(), c.content.c_str(), &infos, &count);
      ASSERT_EQ(infos, list->list);
      ASSERT_EQ(count, c.supporting.size());
      // The loop after this one compares neighbours within the second run and so starts at count +
      // 1. With one supporting core among five entries, i goes from 2 to 4 and the pairs are 1-2,
      // 2-3 and 3-4; the pair 0-1 lies across the two runs and has no fixed order.
      for (size_t i = 0; i < count; i++)
         EXPECT_STREQ(infos[i].display_name, c.supporting[i]);
      // The rest follow, by name as well.
      for (size_t i = count + 1; i < list->count; i++)
         EXPECT_LT(_stricmp(infos[i - 1].display_name, infos[i].display_name), 0);
   }

   // Kinds 13 and 14 of the special lists give the same cores in the same order.
   struct string_list_special_info info;
   // string_list_new_special works on the process-wide list and not on the local one above.
   // Dropping it first gives the state in which the call has to return NULL.
   core_info_deinit_list();
   struct string_list *paths = string_list_new_special(SPECIAL_LIST_SUPPORTED_CORES_PATHS, zip.c_str(), &info);
   EXPECT_EQ(paths, nullptr) << "no process-wide list is built";
   // Loads the same folder as the process-wide list, from which both kinds are then answered.
   ASSERT_TRUE(core_info_init_list(dir.path.c_str(), dir.path.c_str(), "dll", false));
   paths = string_list_new_special(SPECIAL_LIST_SUPPORTED_CORES_PATHS, zip.c_str(), &info);
   struct string_list *names = string_list_new_special(SPECIAL_LIST_SUPPORTED_CORES_NAMES, zip.c_str(), &info);
   ASSERT_NE(paths, nullptr);
   ASSERT_NE(names, nullptr);
   EXPECT_EQ(info.cores_found, 3u);
   ASSERT_EQ(paths->size, 3u);
   // The order is again by display name and not by file name: zip.dll is "Archive Core", dot.dll
   // is "Dotted" and nes.dll is "nes Core".
   EXPECT_EQ(std::string(paths->elems[0].data), dir.file("zip.dll"));
   EXPECT_EQ(std::string(paths->elems[2].data), dir.file("nes.dll"));
   EXPECT_STREQ(names->elems[1].data, "Dotted");
   // The caller frees both string lists; the process-wide list is dropped separately.
   string_list_free(paths);
   string_list_free(names);
   core_info_deinit_list();
}

// The check reports in three ways: the out parameter tells whether a required file is missing,
// each entry gets its own missing flag, and a missing required file is logged. A missing optional
// file sets its entry's flag and leaves the other two alone.
TEST(core_info, firmware_check_under_the_system_folder)
{
   const struct
   {
      const char *name;
      const char *firmware;             // the information file's firmware keys
      std::vector<const char *> exists; // files made under the system folder ("../" beside it)
      bool missing_required;
      // One element per firmware entry, so its length is also the firmware_count expected of the
      // record.
      std::vector<bool> missing; // per entry
      // Messages without the "[WARN] " prefix and the line end, which the check below adds. An
      // empty vector means that no "Firmware missing" text may appear.
      std::vector<const char *> logged;
   } cases[] = {
      {"required there", "firmware_count = 1\nfirmware0_path = \"bios.bin\"\n", {"bios.bin"}, false, {false}, {}},
      {"required missing",
       "firmware_count = 1\nfirmware0_path = \"bios.bin\"\n",
       {},
       true,
       {true},
       {"Firmware missing: bios.bin"}},
      {"optional missing",
       "firmware_count = 1\nfirmware0_path = \"opt.bin\"\nfirmware0_opt = \"true\"\n",
       {},
       false,
       {true},
       {}},
      {"in a subfolder", "firmware_count = 1\nfirmware0_path = \"sub/b.rom\"\n", {"sub/b.rom"}, false, {false}, {}},
      // Entry 1 has no path: skipped, neither missing nor flagged.
      {"count above the paths",
       "firmware_count = 2\nfirmware0_path = \"bios.bin\"\n",
       {"bios.bin"},
       false,
       {false, false},
       {}},
      {"empty path", "firmware_count = 1\nfirmware0_path = \"\"\n", {}, false, {false}, {}},
      // Paths that leave the system folder name nothing in it, whatever exists there.
      {"parent element",
       "firmware_count = 1\nfirmware0_path = \"../outside.bin\"\n",
       {"../outside.bin"},
       true,
       {true},
       {"Firmware missing: ../outside.bin"}},
      {"parent inside",
       "firmware_count = 1\nfirmware0_path = \"sub\\..\\..\\outside.bin\"\n",
       {"../outside.bin"},
       true,
       {true},
       {"Firmware missing: sub\\..\\..\\outside.bin"}},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.name);
      test_scratch_dir dir;
      std::string cores = dir.file("cores");
      // cores and system lie side by side in the scratch folder, so one "../" from system ends up
      // next to both of them and still inside the folder of this case.
      std::string system = dir.file("system");
      ASSERT_TRUE(CreateDirectoryA(cores.c_str(), NULL));
      ASSERT_TRUE(CreateDirectoryA(system.c_str(), NULL));
      // Holds b.rom for the subfolder case. The path "sub\..\..\outside.bin" goes down into sub,
      // up to system and up again to the scratch folder, where outside.bin does exist; being
      // reported as missing therefore shows that the path was turned down, not that the file was
      // absent.
      ASSERT_TRUE(CreateDirectoryA((system + "\\sub").c_str(), NULL));
      // Written by hand, because make_cores puts its files at the top of the scratch folder.
      ASSERT_TRUE(test_write_file(cores + "\\a.dll", "x"));
      ASSERT_TRUE(test_write_file(cores + "\\a.info", c.firmware));
      for (const char *file : c.exists)
         ASSERT_TRUE(test_write_file(system + "\\" + file, "f"));
      ASSERT_TRUE(core_info_init_list(cores.c_str(), cores.c_str(), "dll", false));

      // Started after the list is built, so messages from reading the information files stay out
      // of the text.
      log_capture log(dir);
      bool missing = false;
      // The return value says whether the core was found in the process-wide list, not whether its
      // firmware is there; that comes back through missing. It is thus true in the cases with
      // missing files as well.
      EXPECT_TRUE(core_info_list_update_missing_firmware((cores + "\\a.dll").c_str(), system.c_str(), &missing));
      std::string logged = log.finish();
      EXPECT_EQ(missing, c.missing_required);
      struct core_info_list *list = nullptr;
      ASSERT_TRUE(core_info_get_list(&list));
      ASSERT_NE(list, nullptr);
      // Checked with ASSERT, because the loop below indexes the firmware array by this size.
      ASSERT_EQ(list->list[0].firmware_count, c.missing.size());
      for (size_t n = 0; n < c.missing.size(); n++)
         EXPECT_EQ(list->list[0].firmware[n].missing, c.missing[n]) << "entry " << n;
      for (const char *line : c.logged)
         EXPECT_NE(logged.find(std::string("[WARN] ") + line + "\n"), std::string::npos) << logged;
      if (c.logged.empty())
      {
         EXPECT_EQ(logged.find("Firmware missing"), std::string::npos) << logged;
      }
      core_info_deinit_list();
   }

   // An absolute path names nothing under the system folder either.
   test_scratch_dir dir;
   // dir also serves as the system folder here, so the file does exist directly under it. It is
   // the absolute spelling in the information file that makes the entry count as missing.
   std::string outside = dir.file("outside.bin");
   ASSERT_TRUE(test_write_file(outside, "f"));
   std::string info = "firmware_count = 1\nfirmware0_path = \"" + outside + "\"\n";
   make_cores(dir, {{"a.dll", info.c_str()}});
   ASSERT_TRUE(core_info_init_list(dir.path.c_str(), dir.path.c_str(), "dll", false));
   bool missing = false;
   EXPECT_TRUE(core_info_list_update_missing_firmware(dir.file("a.dll").c_str(), dir.path.c_str(), &missing));
   EXPECT_TRUE(missing);
   // False stands for a core that is not found: one that is not listed, an empty path and, after
   // the deinit below, a list that is gone.
   EXPECT_FALSE(core_info_list_update_missing_firmware(dir.file("none.dll").c_str(), dir.path.c_str(), &missing));
   EXPECT_FALSE(core_info_list_update_missing_firmware("", dir.path.c_str(), &missing));
   core_info_deinit_list();
   EXPECT_FALSE(core_info_list_update_missing_firmware(dir.file("a.dll").c_str(), dir.path.c_str(), &missing));
}

// Covers two lookups with different rules: core_info_list_find_by_path compares the whole path,
// core_info_get_display_name the file name part. Both are case-sensitive.
TEST(core_info, lookups_by_core_path)
{
   test_scratch_dir dir;
   make_cores(dir, {{"a.dll", "display_name = \"Alpha\"\n"}, {"b.dll", nullptr}});
   list_ptr list = new_list(dir);
   ASSERT_NE(list, nullptr);

   EXPECT_EQ(core_info_list_find_by_path(list.get(), dir.file("a.dll").c_str()), record(list.get(), dir, "a.dll"));
   // Another folder, a bare file name and an empty path. The first two would satisfy a comparison
   // by file name, which the search by path must not use.
   const char *not_found[] = {"C:\\elsewhere\\a.dll", "a.dll", ""};
   for (const char *path : not_found)
      EXPECT_EQ(core_info_list_find_by_path(list.get(), path), nullptr) << path;
   // Windows would normally open the same file under this name, but the comparison is by exact
   // text, so a caller must spell the path as the list does.
   std::string upper = dir.path + "\\A.dll";
   EXPECT_EQ(core_info_list_find_by_path(list.get(), upper.c_str()), nullptr);
   EXPECT_EQ(core_info_list_find_by_path(nullptr, dir.file("a.dll").c_str()), nullptr);

   // The display name goes by the file name alone, compared exactly.
   const struct
   {
      // The part after the "#" of an archive path counts as the file name, so "C:\cores.zip#a.dll"
      // looks for "a.dll". A trailing backslash leaves an empty file name, which matches nothing.
      const char *path;
      const char *name; // NULL: none found
   } cases[] = {
      {"C:\\elsewhere\\a.dll", "Alpha"}, {"D:/other/folder/b.dll", "b.dll"}, {"a.dll", "Alpha"},
      {"C:\\cores.zip#a.dll", "Alpha"},  {"C:\\elsewhere\\A.dll", nullptr},  {"C:\\elsewhere\\c.dll", nullptr},
      {"C:\\a.dll\\", nullptr},
   };
   for (const auto &c : cases)
   {
      // Filled beforehand to show that a failed lookup leaves the caller's buffer untouched.
      char out[4096] = "unchanged";
      EXPECT_EQ(core_info_get_display_name(list.get(), c.path, out, sizeof(out)), c.name != nullptr) << c.path;
      EXPECT_STREQ(out, c.name ? c.name : "unchanged") << c.path;
   }
   char out[4096] = "";
   EXPECT_FALSE(core_info_get_display_name(nullptr, "a.dll", out, sizeof(out)));
}

// core_info_read_corename gets folders instead of a list and reports through the buffer alone,
// which keeps its old text when no name is found. Cores and information files are in separate
// folders here, so the result tells which of the two was read.
TEST(core_info, core_name_read_from_the_information_folder)
{
   test_scratch_dir cores;
   test_scratch_dir infos;
   for (const char *core : {"a.dll", "b.dll", "c.dll", "d.dll"})
      ASSERT_TRUE(test_write_file(cores.file(core), "x"));
   ASSERT_TRUE(test_write_file(infos.file("a.info"), "corename = \"Alpha Core\"\n"));
   ASSERT_TRUE(test_write_file(infos.file("b.info"), "display_name = \"B\"\n"));
   ASSERT_TRUE(test_write_file(infos.file("c.info"), "corename = \"\"\n"));
   // An information file beside the core is not the one asked for.
   ASSERT_TRUE(test_write_file(cores.file("d.info"), "corename = \"Beside\"\n"));

   const struct
   {
      // The path must match a core in the cores folder in full and in case. That is why a.dll in
      // the information folder gives nothing although a.info lies right there, and why "A.DLL"
      // gives nothing either.
      std::string path;
      const char *name;
   } cases[] = {
      {cores.file("a.dll"), "Alpha Core"},   {cores.file("b.dll"), "unchanged"}, // no key
      {cores.file("c.dll"), "unchanged"},                                        // empty value
      {cores.file("d.dll"), "unchanged"},                                        // no information file
      {cores.file("e.dll"), "unchanged"},                                        // no such core
      {infos.file("a.dll"), "unchanged"},                                        // a core of another folder
      {cores.path + "\\A.DLL", "unchanged"},
   };
   for (const auto &c : cases)
   {
      char out[4096] = "unchanged";
      core_info_read_corename(c.path.c_str(), out, sizeof(out), infos.path.c_str(), cores.path.c_str(), "dll", false);
      EXPECT_STREQ(out, c.name) << c.path;
   }
   // Both the core and its information file exist, but without a cores folder to find the core in,
   // the name stays unread.
   char out[4096] = "unchanged";
   core_info_read_corename(cores.file("a.dll").c_str(), out, sizeof(out), infos.path.c_str(),
                           cores.file("missing").c_str(), "dll", false);
   EXPECT_STREQ(out, "unchanged");
}

// A match takes a core that has the flag set and a database name equal to the path's file name,
// ignoring case and without folder, archive part and extension. In the row with pack.7z, dropping
// everything up to "sub/" and the ".kedb" leaves the second name of a.dll's database value.
TEST(core_info, database_matched_by_archive_members)
{
   test_scratch_dir dir;
   make_cores(dir, {{"a.dll", "database_match_archive_member = \"true\"\n"
                              "database = \"Nintendo - NES|Sega - Genesis\"\n"},
                    {"b.dll", "database = \"Sony - PlayStation\"\n"}});
   EXPECT_FALSE(core_info_database_match_archive_member("C:\\db\\Nintendo - NES.kedb")) << "no list built";
   ASSERT_TRUE(core_info_init_list(dir.path.c_str(), dir.path.c_str(), "dll", false));
   const struct
   {
      // The name has to match as a whole, so the row with just the first word of a database name
      // fails. A trailing backslash leaves an empty name, which fails too.
      const char *path;
      bool match;
   } cases[] = {
      {"C:\\db\\Nintendo - NES.kedb", true},
      {"C:\\db\\pack.zip#Nintendo - NES.kedb", true},
      {"C:/db/pack.7z#sub/Sega - Genesis.kedb", true},
      {"C:\\db\\nintendo - nes.KEDB", true},
      {"Nintendo - NES", true},
      {"C:\\db\\Sony - PlayStation.kedb", false}, // its core does not match members
      {"C:\\db\\Nintendo.kedb", false},
      {"C:\\db\\Nintendo - NES.kedb\\", false},
      {"", false},
   };
   for (const auto &c : cases)
      EXPECT_EQ(core_info_database_match_archive_member(c.path), c.match) << c.path;
   core_info_deinit_list();
}

// One supported file is enough for the whole list. Extensions compare ignoring case, with or
// without a leading dot in the declaration, and for an archive path the member's extension counts.
TEST(core_info, supports_any_file_of_a_list)
{
   test_scratch_dir dir;
   make_cores(dir, {{"a.dll", "supported_extensions = \"nes|.fds\"\n"}, {"b.dll", nullptr}});
   list_ptr list = new_list(dir);
   ASSERT_NE(list, nullptr);
   const struct core_info *a = record(list.get(), dir, "a.dll");
   // Has no information file and hence no extensions, so the answer is false whatever the files
   // are.
   const struct core_info *b = record(list.get(), dir, "b.dll");
   const struct
   {
      // File names joined by bars. "a.sfc|b|nes" gives three files, and the last one is a file
      // called "nes" without an extension, so it must not match the extension "nes".
      const char *files;
      bool supported;
   } cases[] = {
      {"readme.txt|C:\\g\\GAME.NES", true},
      {"x.Fds", true},
      {"pack.zip#roms/a.nes", true},
      {"a.sfc|b|nes", false},
      {"", false},
   };
   for (const auto &c : cases)
   {
      struct string_list *files = string_split(c.files, "|");
      ASSERT_NE(files, nullptr);
      EXPECT_EQ(core_info_supports_any_file(a, files), c.supported) << c.files;
      EXPECT_FALSE(core_info_supports_any_file(b, files)) << c.files;
      string_list_free(files);
   }
   EXPECT_FALSE(core_info_supports_any_file(a, nullptr));
}

namespace
{
// Events 5, 40 and 41 as the running program raises them, over a cores
// folder of copies of the test core.
class core_info_events : public ::testing::Test
{
protected:
   // The settings are written after the runloop is initialised, so that the folder chosen here is
   // the one the events read. A failed ASSERT in SetUp skips the test body, while TearDown still
   // runs.
   void SetUp() override
   {
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
      runloop_settings_defaults();
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_INIT, nullptr));
      // Copies of a working library and not stubs, because some of the events load the core.
      // beta.dll gets no information file and goes by its file name.
      for (const char *core : {"alpha.dll", "beta.dll"})
         ASSERT_TRUE(CopyFileA(test_core_library_path("test_core.dll").c_str(), dir.file(core).c_str(), FALSE));
      ASSERT_TRUE(
         test_write_file(dir.file("alpha.info"), "display_name = \"Alpha\"\nsupported_extensions = \"bin\"\n"));
      struct settings *s = config_get_ptr();
      strcpy(s->paths.kelora_directory, dir.path.c_str());
      // With no information folder set, the files are read from the cores folder, where alpha.info
      // lies.
      s->paths.kelora_info_path[0] = '\0';
   }
   // The list is dropped while the runloop still exists. The results are ignored, since a test may
   // have freed the list already.
   void TearDown() override
   {
      command_event(EVENT_CMD_CORE_INFO_DEINIT, nullptr);
      runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
   }

   // Asks for the list afresh at each call. A pointer saved before a rebuild would refer to the
   // freed list.
   static struct core_info_list *list()
   {
      struct core_info_list *list = nullptr;
      core_info_get_list(&list);
      return list;
   }

   // A fixture member, so the folder outlives TearDown and with it the runloop.
   test_scratch_dir dir;
};
} // namespace

// The current record is a plain copy of its list entry sharing the entry's
// texts; a rebuild takes it away with the old list, and finding the core
// again copies the new list's entry.
TEST_F(core_info_events, a_rebuild_leaves_no_current_record_into_the_old_list)
{
   ASSERT_TRUE(command_event(EVENT_CMD_CORE_INFO_INIT, nullptr));
   struct core_info_list *first = list();
   ASSERT_NE(first, nullptr);
   ASSERT_EQ(first->count, 2u);

   // The load event is given no argument; this path tells it which core to look up in the list.
   frontend_path_set(FRONTEND_PATH_CORE, dir.file("alpha.dll").c_str());
   ASSERT_TRUE(command_event(EVENT_CMD_LOAD_CORE_INFO, nullptr));
   struct core_info *current = core_info_current_get();
   struct core_info *entry = core_info_list_find_by_path(first, dir.file("alpha.dll").c_str());
   ASSERT_NE(current, nullptr);
   ASSERT_NE(entry, nullptr);
   // Two separate structs with the same pointers inside. EXPECT_EQ on the texts compares
   // addresses, which proves the sharing where EXPECT_STREQ would prove equal content alone.
   // Because of the sharing, the record must not outlive its list.
   EXPECT_NE(current, entry);
   EXPECT_EQ(current->display_name, entry->display_name);
   EXPECT_EQ(current->supported_extensions_list, entry->supported_extensions_list);

   // Sorting the list in place moves entries, not the current record's copy.
   const struct core_info *infos = nullptr;
   size_t count = 0;
   // Called for the sort it does; infos and count are not looked at.
   core_info_list_get_supported_cores(first, "game.zip", &infos, &count);
   EXPECT_STREQ(core_info_current_get()->display_name, "Alpha");

   // This rebuild frees the list whose texts the current record shares, and the one after it
   // starts with no current record. Both must end without one.
   ASSERT_TRUE(command_event(EVENT_CMD_CORE_INFO_INIT, nullptr));
   EXPECT_NE(list(), nullptr);
   EXPECT_EQ(core_info_current_get(), nullptr) << "the record went with the old list";
   ASSERT_TRUE(command_event(EVENT_CMD_CORE_INFO_INIT, nullptr));
   EXPECT_EQ(core_info_current_get(), nullptr);

   ASSERT_TRUE(command_event(EVENT_CMD_LOAD_CORE_INFO, nullptr));
   current = core_info_current_get();
   // Looked up in the new list, since first and the old entry became invalid with the rebuild.
   entry = core_info_list_find_by_path(list(), dir.file("alpha.dll").c_str());
   ASSERT_NE(current, nullptr);
   ASSERT_NE(entry, nullptr);
   EXPECT_EQ(current->display_name, entry->display_name);
   EXPECT_EQ(current->path, entry->path);

   // A list built directly takes the old list's record away as well.
   ASSERT_TRUE(core_info_init_list(dir.path.c_str(), dir.path.c_str(), "dll", false));
   EXPECT_EQ(core_info_current_get(), nullptr);

   ASSERT_TRUE(command_event(EVENT_CMD_CORE_INFO_DEINIT, nullptr));
   EXPECT_EQ(list(), nullptr);
   EXPECT_EQ(core_info_current_get(), nullptr);
   // A load that fails still leaves a record behind, with a NULL path. Code that needs a core must
   // therefore check the path and not just the record's pointer.
   EXPECT_FALSE(command_event(EVENT_CMD_LOAD_CORE_INFO, nullptr)) << "no list: nothing to copy";
   ASSERT_NE(core_info_current_get(), nullptr);
   EXPECT_EQ(core_info_current_get()->path, nullptr);
}

TEST_F(core_info_events, no_cores_folder_builds_no_list)
{
   // An unset cores folder is no error: the event succeeds and leaves no list, so its result does
   // not tell whether one exists.
   config_get_ptr()->paths.kelora_directory[0] = '\0';
   EXPECT_TRUE(command_event(EVENT_CMD_CORE_INFO_INIT, nullptr));
   EXPECT_EQ(list(), nullptr);
   // The information folder, when set, is where the files are read.
   test_scratch_dir infos;
   ASSERT_TRUE(test_write_file(infos.file("beta.info"), "display_name = \"Beta From Infos\"\n"));
   struct settings *s = config_get_ptr();
   strcpy(s->paths.kelora_directory, dir.path.c_str());
   strcpy(s->paths.kelora_info_path, infos.path.c_str());
   ASSERT_TRUE(command_event(EVENT_CMD_CORE_INFO_INIT, nullptr));
   ASSERT_NE(list(), nullptr);
   EXPECT_STREQ(core_info_list_find_by_path(list(), dir.file("beta.dll").c_str())->display_name, "Beta From Infos");
   // alpha.info beside the core is ignored once an information folder is set, so alpha.dll falls
   // back to its file name.
   EXPECT_STREQ(core_info_list_find_by_path(list(), dir.file("alpha.dll").c_str())->display_name, "alpha.dll");
}

// The menu offers "Start Core" by the record's no-content flag, which the
// event reads from the chosen core itself.
TEST_F(core_info_events, the_event_records_whether_the_core_runs_without_content)
{
   frontend_path_set(FRONTEND_PATH_CORE, dir.file("alpha.dll").c_str());
   ASSERT_TRUE(command_event(EVENT_CMD_CORE_INFO_INIT, nullptr));
   // Set, unset and set again, so that a flag kept from the load before would be noticed. The
   // vector is spelled out because a braced list of string literals and nullptr has no common type
   // to deduce.
   for (const char *no_game : std::vector<const char *>{"1", nullptr, "1"})
   {
      // A null value removes the variable from the environment.
      SetEnvironmentVariableA("TEST_CORE_NO_GAME", no_game);
      EXPECT_TRUE(command_event(EVENT_CMD_LOAD_CORE_INFO, nullptr));
      EXPECT_EQ(runloop_system_info_ptr()->no_content_ok, no_game != nullptr) << (no_game ? no_game : "unset");
   }
   // The variable belongs to the process and would reach test cores loaded by later tests.
   SetEnvironmentVariableA("TEST_CORE_NO_GAME", nullptr);
}

// Each start of the menu builds the list anew and sends the load-core
// event: the running core's record is then a copy of the new list's entry.
TEST_F(core_info_events, a_running_core_is_found_again_in_each_new_list)
{
   std::string rom = dir.file("game.bin");
   ASSERT_TRUE(test_write_file(rom, "content"));
   frontend_path_set(FRONTEND_PATH_CORE, dir.file("alpha.dll").c_str());
   frontend_path_set(FRONTEND_PATH_CONTENT_NAME, rom.c_str());
   enum core_type type = CORE_TYPE_PLAIN;
   ASSERT_TRUE(command_event(EVENT_CMD_CORE_INIT, &type));
   // The second round rebuilds the list while a current record from the first round exists, which
   // is the state a second start of the menu meets.
   for (int start = 0; start < 2; start++)
   {
      ASSERT_TRUE(command_event(EVENT_CMD_CORE_INFO_INIT, nullptr));
      EXPECT_EQ(core_info_current_get(), nullptr);
      EXPECT_TRUE(command_event(EVENT_CMD_LOAD_CORE, nullptr));
      struct core_info *current = core_info_current_get();
      struct core_info *entry = core_info_list_find_by_path(list(), dir.file("alpha.dll").c_str());
      ASSERT_NE(current, nullptr) << "start " << start;
      ASSERT_NE(entry, nullptr);
      // Compares addresses: the record must share the new list's text and not merely have the same
      // name.
      EXPECT_EQ(current->display_name, entry->display_name) << "start " << start;
      EXPECT_STREQ(current->display_name, "Alpha");
   }
   // Takes the list down as well, so the deinit event in TearDown then runs without a list.
   command_event(EVENT_CMD_CORE_DEINIT, nullptr);
   EXPECT_EQ(list(), nullptr) << "the drivers' teardown frees the list";
   EXPECT_EQ(core_info_current_get(), nullptr);
}
