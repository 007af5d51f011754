/*
 * Checks what two menu lists show by building folders on disk, starting the program on them and
 * comparing the rows it reports with rows written out in the test. Each test prepares its files
 * first, then calls start(), since the walking helpers act on the run that it begins. The walk
 * leaves the last matching dump line in a string, and rows_of() turns that line into shown_row
 * values that compare as a whole. Order, type, path and label are thus checked together, and an
 * extra or lost row fails as well.
 */
#include "tests/support/test_support.h"
#include "tests/vantoro/menu_walk.h"
#include "tests/vantoro/program_keys.h"
#include "tests/vantoro/program_keys_fixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// These run under an X server of their own
// (vantoro.browser_lists_under_a_display): vantoro.exe without content and
// with the kgui menu, walked with the keyboard to the list of cores and to
// the file browser, the rows read from the menu's dump.
namespace
{
// A row of a level line as the dump gives it.
struct shown_row
{
   unsigned type;
   std::string path;
   std::string label;
   bool operator==(const shown_row &other) const = default;
};
using rows = std::vector<shown_row>;

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// shown_row. Without it a failed comparison would print the rows as raw bytes.
void PrintTo(const shown_row &row, std::ostream *os)
{
   *os << "{" << row.type << ", \"" << row.path << "\", \"" << row.label << "\"}";
}

// The text of the member key of the row at from ("" for null); the names
// here hold no escapes.
std::string member_of(const std::string &line, size_t from, const std::string &key)
{
   std::string start = "\"" + key + "\":";
   size_t at = line.find(start, from);
   // A null has no opening quote after the colon and so ends here, as does a key that isn't found.
   // The search isn't bounded by the row's closing brace, so a row has to carry the key itself, or
   // the value of a later row is taken.
   if (at == std::string::npos || line.compare(at + start.size(), 1, "\"") != 0)
      return "";
   at += start.size() + 1;
   return line.substr(at, line.find('"', at) - at);
}

rows rows_of(const std::string &line)
{
   rows out;
   size_t rows_at = line.find("\"rows\":[");
   // The search starts at the rows array, so nothing in the level's head is taken for a row; a
   // line without the array gives an empty list. The marker is 8 characters long, so at + 8 is the
   // first digit of the type, and strtoul stops at the comma: {"type":6,"path":"Zed Machine" gives
   // 6.
   for (size_t at = line.find("{\"type\":", rows_at); rows_at != std::string::npos && at != std::string::npos;
        at = line.find("{\"type\":", at + 1))
      out.push_back({(unsigned)strtoul(line.c_str() + at + 8, NULL, 10), member_of(line, at, "path"),
                     member_of(line, at, "label")});
   return out;
}

class menu_browser_lists_end_to_end : public program_keys_runs_fixture
{
protected:
   // The key runs' configuration with kgui and the extra lines.
   bool start(const std::string &extra)
   {
      return start_next(program_keys_menu_config("kgui") + "kgui_show_start_screen = \"false\"\n" + extra);
   }

   // From the main menu into the row labelled label; line receives the
   // level that then shows rows answering check.
   bool enter_from_main_menu(const std::string &label, const std::function<bool(const std::string &)> &check,
                             std::string *line)
   {
      // The steps are joined with && so that no key is sent before the main menu shows the wanted
      // row, and a failed step ends the walk.
      return menu_walk_wait_level(
                run,
                [&](const std::string &l) {
                   return l.find("\"depth\":1,") != std::string::npos && menu_walk_row_of(l, label) >= 0;
                },
                line) &&
             menu_walk_to(run, label, line) && menu_walk_shows(run, check, line);
   }
};

TEST_F(menu_browser_lists_end_to_end, load_core_shows_the_display_names_sorted_and_the_updater_unless_in_kiosk_mode)
{
   std::string cores = dir.file("cores"), infos = dir.file("info");
   ASSERT_TRUE(std::filesystem::create_directory(cores));
   ASSERT_TRUE(std::filesystem::create_directory(infos));
   // The names are paired so that the orders differ: by file name the list would be Mid, Able,
   // Zed, and in order of creation Zed, Mid, Able. Only sorting by display name gives Able, Mid,
   // Zed.
   const struct
   {
      const char *file;
      const char *name;
   } copies[] = {
      {"zed_kelora.dll", "Zed Machine"}, {"able_kelora.dll", "Mid Console"}, {"mid_kelora.dll", "Able Arcade"}};
   for (const auto &c : copies)
   {
      ASSERT_TRUE(std::filesystem::copy_file(test_core_library_path("test_core.dll"), cores + "\\" + c.file));
      // Dropping the 4 characters of ".dll" pairs the files by stem: zed_kelora.dll gets
      // zed_kelora.info.
      ASSERT_TRUE(test_write_file(infos + "\\" + std::string(c.file, strlen(c.file) - 4) + ".info",
                                  "display_name = \"" + std::string(c.name) + "\"\n"));
   }
   // No expected row stands for this file, so listing it as a core would fail the comparison in
   // both rounds.
   ASSERT_TRUE(test_write_file(cores + "\\packed_kelora.dll.zip", "PK"));
   std::string folders = "kelora_directory = \"" + cores + "\"\nkelora_info_path = \"" + infos + "\"\n";

   const rows names = {{6, "Able Arcade", ""}, {6, "Mid Console", ""}, {6, "Zed Machine", ""}};
   const rows updater = {{126, "Download a Core", "core_updater_list"},
                         {126, "Install or Restore a Core", "sideload_core"}};
   // The label has to come before the rows, because the main menu has a row with the same label.
   // If the label is absent, find gives npos, which is less than nothing, so the check fails.
   auto cores_shown = [](const std::string &l) {
      return l.find("\"label\":\"load_core\"") < l.find("\"rows\":[") && l.find("{\"type\":6,") != std::string::npos;
   };
   for (bool kiosk : {false, true})
   {
      ASSERT_TRUE(start(folders + (kiosk ? "kiosk_mode_enable = \"true\"\n" : ""))) << report();
      std::string line;
      ASSERT_TRUE(enter_from_main_menu("load_core", cores_shown, &line)) << report();
      // Five rows are expected in the first round and only the three cores in the kiosk round.
      rows expected = names;
      if (!kiosk)
         expected.insert(expected.end(), updater.begin(), updater.end());
      EXPECT_EQ(rows_of(line), expected) << line;
      EXPECT_EQ(program_keys_finish(run).exit_code, 0u) << report();
   }
}

TEST_F(menu_browser_lists_end_to_end, the_start_directory_lists_folders_first_and_opens_a_zip_as_its_members)
{
   // The mixed case matters: in plain byte order "Beta" would come before "alpha", while the test
   // expects alpha first.
   std::string start_dir = dir.file("start");
   ASSERT_TRUE(std::filesystem::create_directories(start_dir + "\\Beta"));
   ASSERT_TRUE(std::filesystem::create_directory(start_dir + "\\alpha"));
   ASSERT_TRUE(test_write_file(start_dir + "\\zeta.txt", "z"));
   ASSERT_TRUE(test_write_file(start_dir + "\\Game.bin", "g"));
   std::string unix_start = test_unix_path(start_dir);
   ASSERT_EQ(test_shell_script(dir, "zip",
                               "cd '" + unix_start +
                                  "' && /usr/bin/python3 -c 'import zipfile\n"
                                  "with zipfile.ZipFile(\"pack.zip\", \"w\") as z:\n"
                                  "    z.writestr(\"disc/one.cue\", \"1\")\n"
                                  "    z.writestr(\"two.bin\", \"2\")\n'"),
             0)
      << test_read_file(dir.file("zip.log"));

   // Archive members are offered when a known core loads them.
   std::string cores = dir.file("cores");
   ASSERT_TRUE(std::filesystem::create_directory(cores));
   ASSERT_TRUE(std::filesystem::copy_file(test_core_library_path("test_core.dll"), cores + "\\disc_kelora.dll"));
   // Both extensions are needed, one for each member of pack.zip. The file sits beside the core
   // because the configuration below names this folder for cores and information alike.
   ASSERT_TRUE(test_write_file(cores + "\\disc_kelora.info", "supported_extensions = \"cue|bin\"\n"));

   // The extension filter is turned off because no core here supports txt, yet zeta.txt is
   // expected in the list.
   ASSERT_TRUE(start("kgui_browser_directory = \"" + start_dir + "\"\nkelora_directory = \"" + cores +
                     "\"\nkelora_info_path = \"" + cores +
                     "\"\nmenu_navigation_browser_filter_supported_extensions_enable = \"false\"\n"))
      << report();
   std::string line;
   ASSERT_TRUE(enter_from_main_menu(
      "load_content", [](const std::string &l) { return menu_walk_row_of(l, "favorites") >= 0; }, &line))
      << report();
   ASSERT_TRUE(menu_walk_to(run, "favorites", &line)) << report();
   ASSERT_TRUE(menu_walk_shows(
      run, [](const std::string &l) { return l.find("\"path\":\"zeta.txt\"") != std::string::npos; }, &line))
      << report();
   rows shown = rows_of(line);
   // This has to stop the test on a wrong count, since the lines below index the first row and
   // build a range from the second.
   ASSERT_EQ(shown.size(), 6u) << line;
   EXPECT_EQ(shown[0].type, 3u) << line;
   // The archive is expected between the folders and the plain files, although "pack" sorts after
   // "Game". That makes it row 3, counted from 0, which the walk below relies on.
   EXPECT_EQ(rows(shown.begin() + 1, shown.end()),
             (rows{{2, "alpha", ""}, {2, "Beta", ""}, {19, "pack.zip", ""}, {1, "Game.bin", ""}, {1, "zeta.txt", ""}}))
      << line;

   // The archive's actions, then browsing it.
   ASSERT_TRUE(menu_walk_to_row(run, 3, &line)) << report();
   ASSERT_TRUE(menu_walk_shows(
      run, [](const std::string &l) { return menu_walk_row_of(l, "open_archive_detect_core") >= 0; }, &line))
      << report();
   ASSERT_TRUE(menu_walk_to(run, "open_archive_detect_core", &line)) << report();
   ASSERT_TRUE(menu_walk_shows(
      run, [](const std::string &l) { return l.find("\"path\":\"two.bin\"") != std::string::npos; }, &line))
      << report();
   // The member in a folder is expected under its full path in one flat list, with no row for
   // "disc" and none of type 3 in front.
   EXPECT_EQ(rows_of(line), (rows{{20, "disc/one.cue", ""}, {20, "two.bin", ""}})) << line;
   EXPECT_EQ(program_keys_finish(run).exit_code, 0u) << report();
}
} // namespace
