/*
 * The tests write a configuration, start the program without content, walk its menu by key presses
 * and compare the rows of the level reached with a list known by other means: fixed texts,
 * xrandr's modes or a checksum worked out by python. One string, line, carries the last level read
 * from the dump through a walk, so each step starts from the level the step before it left there.
 * The rows_of function splits that line into the row texts and the ticked ones. A test ends by
 * quitting with a key, and only then asks for the exit code.
 */
#include "tests/support/test_support.h"
#include "tests/vantoro/menu_walk.h"
#include "tests/vantoro/program_keys.h"
#include "tests/vantoro/program_keys_fixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <regex>
#include <set>
#include <stdio.h>
#include <string>
#include <vector>

// Under an X server of its own (vantoro.option_lists_under_a_display):
// vantoro.exe with the kgui menu walked with keys into the value lists of
// settings and the records of a content database, read back through the
// menu's dump.
namespace
{
class menu_option_lists_end_to_end : public program_keys_fixture
{
protected:
   // The extra text goes after the base configuration as it is, so it must be whole lines, each
   // with its own newline. When the file can't be written the program is not started and the
   // result is false.
   bool start(const std::string &extra, const std::vector<std::pair<std::string, std::string>> &env = {})
   {
      std::string config = program_keys_menu_config("kgui", false);
      config += "kgui_show_start_screen = \"false\"\n" + extra;
      return test_write_file(config_file, config) &&
             program_keys_start_without_content(&run, {"-c", config_file}, env, dir.file("menu.jsonl"));
   }

   // The same for the row showing path.
   bool enter_path(const std::string &path, std::string *line)
   {
      // The wait leaves in line a level that holds the row. Without it the lookup below could give
      // a negative index, which the cast to size_t would turn into a huge row number.
      if (!menu_walk_shows(
             &run, [&](const std::string &l) { return menu_walk_row_with_path(l, path) >= 0; }, line))
         return false;
      return menu_walk_to_row(&run, (size_t)menu_walk_row_with_path(*line, path), line);
   }

   bool main_menu(std::string *line)
   {
      // The comma in the depth text matters: without it, depth 10 or more would pass for depth 1.
      return menu_walk_wait_level(
         &run,
         [](const std::string &l) {
            return l.find("\"depth\":1,") != std::string::npos && menu_walk_row_of(l, "settings") >= 0;
         },
         line);
   }

   bool quit(void)
   {
      // If the key can't be sent there is no wait for an exit that nothing asked for.
      return program_keys_send(&run, "keydown Escape") && program_keys_wait_exit(&run);
   }

   // The initializer uses the base class's dir, which is constructed before this member.
   std::string config_file = dir.file("menu.cfg");
};

// The shown texts of a level's rows, and the ones that are ticked.
void rows_of(const std::string &line, std::vector<std::string> *paths, std::vector<std::string> *ticked)
{
   // Group 1 is the row's text, group 2 its tick. The lazy gap stops at the first "checked" after
   // the label, so a row gets its own tick and not a later row's. A row with path "fast" and
   // checked true adds "fast" to both lists. Texts come back as the dump escapes them.
   std::regex row("\"path\":\"([^\"]*)\",\"label\":(?:\"[^\"]*\"|null),.*?\"checked\":(true|false)");
   // Cutting at the rows keeps a path given earlier in the line, such as the level's own, from
   // being read as a row. The line must hold a rows array, as substr throws when the search finds
   // none.
   std::string rows = line.substr(line.find("\"rows\":["));
   // The iterator points into rows and at the expression, so both are named locals that outlive
   // the loop.
   for (auto it = std::sregex_iterator(rows.begin(), rows.end(), row); it != std::sregex_iterator(); ++it)
   {
      // Results are appended and the vectors are never emptied here; a caller that reuses one
      // clears it first.
      paths->push_back((*it)[1].str());
      if ((*it)[2].str() == "true")
         ticked->push_back((*it)[1].str());
   }
}

TEST_F(menu_option_lists_end_to_end, the_log_level_drop_down_ticks_the_configured_level)
{
   ASSERT_TRUE(start("menu_show_advanced_settings = \"true\"\nkelora_log_level = \"2\"\n")) << report();
   std::string line;
   ASSERT_TRUE(main_menu(&line)) << report();
   ASSERT_TRUE(menu_walk_into(&run, "settings", &line)) << report();
   ASSERT_TRUE(menu_walk_into(&run, "logging_settings", &line)) << report();
   ASSERT_TRUE(menu_walk_into(&run, "kelora_log_level", &line)) << report();
   // The wait is for the last of the expected rows, so the whole list is there when it is
   // compared.
   ASSERT_TRUE(menu_walk_shows(
      &run, [](const std::string &l) { return l.find("\"path\":\"3 (Error)\"") != std::string::npos; }, &line))
      << report();
   std::vector<std::string> paths, ticked;
   rows_of(line, &paths, &ticked);
   // Comparing vectors checks the order and the number of rows as well as their texts.
   EXPECT_EQ(paths, (std::vector<std::string>{"0 (Debug)", "1 (Info)", "2 (Warning)", "3 (Error)"})) << line;
   EXPECT_EQ(ticked, (std::vector<std::string>{"2 (Warning)"})) << line;
   ASSERT_TRUE(quit()) << report();
   EXPECT_EQ(program_keys_finish(&run).exit_code, 0u) << report();
}
// The display server's modes, as (width, height, rate), are the X server's
// as xrandr tells them, the one in force ticked.
TEST_F(menu_option_lists_end_to_end, the_display_modes_are_the_x_servers_with_the_current_one_ticked)
{
   // Sets make the comparison independent of the order in which the two sides list modes, and fold
   // repeated ones.
   std::set<test_display_mode> theirs;
   test_display_mode current{};
   ASSERT_TRUE(test_xrandr_modes(dir, &theirs, &current)) << test_read_file(dir.file("xrandr.log"));
   ASSERT_TRUE(start("")) << report();
   std::string line;
   ASSERT_TRUE(main_menu(&line)) << report();
   ASSERT_TRUE(menu_walk_into(&run, "settings", &line)) << report();
   ASSERT_TRUE(menu_walk_into(&run, "video_settings", &line)) << report();
   ASSERT_TRUE(menu_walk_into(&run, "screen_resolution", &line)) << report();
   ASSERT_TRUE(menu_walk_shows(
      &run, [](const std::string &l) { return l.find(" Hz)\"") != std::string::npos; }, &line))
      << report();
   std::vector<std::string> paths, ticked;
   rows_of(line, &paths, &ticked);
   // "1024x768 (60 Hz)" gives width 1024, height 768 and rate 60. The rate is read into an
   // unsigned, as %u demands, and then converted to the member's type. The check is an EXPECT
   // because an ASSERT can't be used in a lambda that returns a value.
   auto mode_of = [](const std::string &path) {
      test_display_mode mode{};
      unsigned rate = 0;
      EXPECT_EQ(sscanf(path.c_str(), "%ux%u (%u Hz)", &mode.width, &mode.height, &rate), 3) << path;
      mode.rate = rate;
      return mode;
   };
   std::set<test_display_mode> ours;
   for (const std::string &path : paths)
      ours.insert(mode_of(path));
   EXPECT_EQ(ours, theirs) << line;
   // This one is an ASSERT since ticked[0] is read next.
   ASSERT_EQ(ticked.size(), 1u) << line;
   EXPECT_EQ(mode_of(ticked[0]), current) << line;
   ASSERT_TRUE(quit()) << report();
   EXPECT_EQ(program_keys_finish(&run).exit_code, 0u) << report();
}

TEST_F(menu_option_lists_end_to_end, the_core_options_and_the_values_of_one)
{
   std::string setup = menu_walk_load_setup(&run, dir);
   ASSERT_FALSE(setup.empty());
   std::string options = dir.file("options.cfg");
   // The value is set to "fast", which is not the first in the list, so a tick that merely fell on
   // the first row would fail the test.
   ASSERT_TRUE(test_write_file(options, "test_core_speed = \"fast\"\n"));
   ASSERT_TRUE(start(setup + "core_options_path = \"" + options + "\"\n",
                     {{"TEST_CORE_LOG", run.log}, {"TEST_CORE_OPTIONS", "1"}}))
      << report();
   std::string line;
   ASSERT_TRUE(main_menu(&line)) << report();
   ASSERT_TRUE(menu_walk_load_core_and_content(&run, "test_core.dll", "game.bin", "test core", &line)) << report();
   ASSERT_TRUE(menu_walk_core_runs(&run, "game.bin")) << report();
   ASSERT_TRUE(menu_walk_toggle(&run, true)) << report();
   ASSERT_TRUE(menu_walk_into(&run, "core_options", &line)) << report();
   ASSERT_TRUE(menu_walk_shows(
      &run, [](const std::string &l) { return menu_walk_row_with_path(l, "Palette") >= 0; }, &line))
      << report();
   std::vector<std::string> rows, ticked;
   rows_of(line, &rows, &ticked);
   EXPECT_EQ(rows, (std::vector<std::string>{"Create game-options file", "Speed", "Palette"})) << line;
   ASSERT_TRUE(enter_path("Speed", &line)) << report();
   ASSERT_TRUE(menu_walk_shows(
      &run, [](const std::string &l) { return menu_walk_row_with_path(l, "slow") >= 0; }, &line))
      << report();
   // Only rows is emptied. The ticks of the options level stay in ticked, so the comparison with
   // "fast" alone also requires that no row of that level was ticked.
   rows.clear();
   rows_of(line, &rows, &ticked);
   EXPECT_EQ(rows, (std::vector<std::string>{"normal", "fast", "slow"})) << line;
   EXPECT_EQ(ticked, (std::vector<std::string>{"fast"})) << line;
   ASSERT_TRUE(quit()) << report();
   EXPECT_EQ(program_keys_finish(&run).exit_code, 0u) << report();
}

TEST_F(menu_option_lists_end_to_end, a_database_record_selects_its_playlist_entry_by_crc)
{
   std::string content = dir.file("game.bin");
   ASSERT_TRUE(test_write_file(content, "The fixture's game, whose checksum the record holds.\n"));
   CreateDirectoryA(dir.file("database").c_str(), nullptr);
   CreateDirectoryA(dir.file("playlists").c_str(), nullptr);
   std::string database = dir.file("database\\Maker - Console.kedb");
   std::string crc_file = dir.file("crc.txt");
   // The database and the checksum are both made from the same content file. The second command
   // runs only if the first succeeds, and prints eight upper-case hex digits with no newline, so
   // the text can go straight into the playlist and the expected row.
   std::string script = "/usr/bin/python3 '" VANTORO_FIXTURE_SCRIPTS "/make_kedb.py' --game '" +
                        test_unix_path(database) + "' '" + test_unix_path(content) +
                        "' && /usr/bin/python3 -c \"import sys, zlib; "
                        "print('%08X' % zlib.crc32(open(sys.argv[1], 'rb').read()), end='')\" '" +
                        test_unix_path(content) + "' > '" + test_unix_path(crc_file) + "'";
   ASSERT_EQ(test_shell_script(dir, "database", script), 0);
   std::string crc = test_read_file(crc_file);
   ASSERT_EQ(crc.size(), 8u) << crc;
   // The second entry is the record's.
   std::string playlist =
      "{\n  \"version\": \"1.0\",\n  \"items\": [\n"
      "    {\"path\": \"C:\\\\games\\\\other.bin\", \"label\": \"Other\", \"core_path\": \"DETECT\", "
      "\"core_name\": \"DETECT\", \"crc32\": \"00000000|crc\", \"db_name\": \"Maker - Console.kedb\"},\n"
      "    {\"path\": \"C:\\\\games\\\\game.bin\", \"label\": \"Game\", \"core_path\": \"DETECT\", "
      "\"core_name\": \"DETECT\", \"crc32\": \"" +
      crc + "|crc\", \"db_name\": \"Maker - Console.kedb\"}\n  ]\n}\n";
   ASSERT_TRUE(test_write_file(dir.file("playlists\\Maker - Console.lpl"), playlist));
   ASSERT_TRUE(start("menu_show_advanced_settings = \"true\"\ncontent_database_path = \"" + dir.file("database") +
                     "\"\nplaylist_directory = \"" + dir.file("playlists") + "\"\n"))
      << report();

   std::string line;
   ASSERT_TRUE(main_menu(&line)) << report();
   ASSERT_TRUE(menu_walk_into(&run, "information_list", &line)) << report();
   ASSERT_TRUE(menu_walk_into(&run, "database_manager_list", &line)) << report();
   ASSERT_TRUE(enter_path("Maker - Console.kedb", &line)) << report();
   ASSERT_TRUE(menu_walk_shows(
      &run, [](const std::string &l) { return menu_walk_row_with_path(l, "Fixture Quest") >= 0; }, &line))
      << report();
   std::vector<std::string> names, ticked;
   rows_of(line, &names, &ticked);
   EXPECT_EQ(names, (std::vector<std::string>{"Another Game", "Fixture Quest"})) << line;
   ASSERT_TRUE(enter_path("Fixture Quest", &line)) << report();
   ASSERT_TRUE(menu_walk_shows(
      &run, [](const std::string &l) { return l.find("\"path\":\"CRC32: ") != std::string::npos; }, &line))
      << report();
   std::vector<std::string> rows;
   ticked.clear();
   rows_of(line, &rows, &ticked);
   EXPECT_EQ(rows,
             (std::vector<std::string>{"Name: Fixture Quest", "Publisher: Acme", "Max Users : 2", "CRC32: " + crc}))
      << line;
   // The selection counts from 0, so 1 is the playlist's second entry. The first entry has another
   // checksum, so a selection left at 0 would fail here.
   EXPECT_NE(line.find("\"entry_selection\":1,"), std::string::npos) << line;
   ASSERT_TRUE(quit()) << report();
   EXPECT_EQ(program_keys_finish(&run).exit_code, 0u) << report();
}
} // namespace
