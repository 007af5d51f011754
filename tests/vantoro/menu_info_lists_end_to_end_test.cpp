/*
 * Four tests launch the program without content, walk its menu by key presses and compare the rows
 * in the menu's dump with a source outside the menu: shell commands on the host, a history file
 * written beforehand, or the configuration saved at exit. Each test writes its inputs first,
 * starts, walks, waits until an expected row shows, and matches the level line that the walking
 * helpers fill. It then quits and finishes the run, expecting exit code 0. The configuration, the
 * dump and the commands' output all lie in the test's scratch directory.
 */
#include "tests/support/test_support.h"
#include "tests/vantoro/menu_walk.h"
#include "tests/vantoro/program_keys.h"
#include "tests/vantoro/program_keys_fixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <stdlib.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// Under an X server of its own (vantoro.info_lists_under_a_display):
// vantoro.exe with the kgui menu walked with keys to the system
// information, the network information, the recent history and the
// playlist settings, read back through the menu's dump and checked against
// the host's own answers.
namespace
{
class menu_info_lists_end_to_end : public program_keys_fixture
{
protected:
   // extra is appended as it stands, so each setting in it needs its own line end. When the
   // configuration can't be written, the program isn't started.
   bool start(const std::string &extra, bool save_on_exit = false)
   {
      std::string config = program_keys_menu_config("kgui", save_on_exit);
      config += "kgui_show_start_screen = \"false\"\n" + extra;
      return test_write_file(config_file, config) &&
             program_keys_start_without_content(&run, {"-c", config_file}, {}, dir.file("menu.jsonl"));
   }

   // From the main menu into the row labelled first, then into second.
   bool walk(const std::string &first, const std::string &second, std::string *line)
   {
      // The steps are chained, so the first one that fails ends the walk with false. Depth 1 is
      // the main menu, and second is looked for once the level holding its row has shown, as the
      // keys would otherwise go to the level before.
      return menu_walk_wait_level(
                &run,
                [&](const std::string &l) {
                   return l.find("\"depth\":1,") != std::string::npos && menu_walk_row_of(l, first) >= 0;
                },
                line) &&
             menu_walk_to(&run, first, line) &&
             menu_walk_shows(
                &run, [&](const std::string &l) { return menu_walk_row_of(l, second) >= 0; }, line) &&
             menu_walk_to(&run, second, line);
   }

   // What a command prints on the Linux side.
   std::string host_output(const std::string &name, const std::string &command)
   {
      // The output file is named after name, so two calls in one test need different names or the
      // later output replaces the earlier.
      std::string out = dir.file(name + ".out");
      std::string script = command + " > '" + test_unix_path(out) + "'";
      // A failed script gives an empty string, which callers must tell apart from a real answer.
      // For a pipeline, the redirection takes the last command's output.
      if (test_shell_script(dir, name, script) != 0)
         return "";
      return test_read_file(out);
   }

   bool quit(void)
   {
      return program_keys_send(&run, "keydown Escape") && program_keys_wait_exit(&run);
   }

   // dir belongs to the base class and is therefore built before this initializer uses it.
   std::string config_file = dir.file("menu.cfg");
};

TEST_F(menu_info_lists_end_to_end, system_information_agrees_with_the_host)
{
   ASSERT_TRUE(start("")) << report();
   std::string line;
   ASSERT_TRUE(walk("information_list", "system_information", &line)) << report();
   ASSERT_TRUE(menu_walk_shows(
      &run, [](const std::string &l) { return l.find("\"path\":\"CPU Cores: ") != std::string::npos; }, &line))
      << report();

   std::smatch cores;
   ASSERT_TRUE(std::regex_search(line, cores, std::regex("\"path\":\"CPU Cores: ([0-9]+)\\\\u000a\""))) << line;
   std::string nproc = host_output("nproc", "nproc");
   ASSERT_FALSE(nproc.empty());
   // atoi drops the newline that nproc prints after its number.
   EXPECT_EQ(cores[1].str(), std::to_string(atoi(nproc.c_str())));

   std::vector<std::string> memory;
   std::regex memory_line("\"path\":\"Memory in bytes: ([0-9]+)/([0-9]+) (B|MB|GB)\"");
   // Only the total and its unit are kept from each "used/total unit" row, in the order of the
   // rows: bytes, then MB, then GB.
   for (auto it = std::sregex_iterator(line.begin(), line.end(), memory_line); it != std::sregex_iterator(); ++it)
      memory.push_back((*it)[2].str() + " " + (*it)[3].str());
   ASSERT_EQ(memory.size(), 3u) << line;
   EXPECT_EQ(memory[0].substr(memory[0].size() - 2), " B");
   // Parsing stops at the space before the unit. The shifts round down: 16777216000 B must show as
   // 16000 MB and as 15 GB, although it is 15.625.
   unsigned long long total = strtoull(memory[0].c_str(), nullptr, 10);
   EXPECT_EQ(memory[1], std::to_string(total >> 20) + " MB");
   EXPECT_EQ(memory[2], std::to_string(total >> 30) + " GB");

   std::string meminfo = host_output("meminfo", "grep '^MemTotal:' /proc/meminfo");
   std::smatch kb;
   ASSERT_TRUE(std::regex_search(meminfo, kb, std::regex("([0-9]+) kB"))) << meminfo;
   // The kernel's kB is 1024 bytes. Both sides are signed for the subtraction, so a total below
   // the host's gives a small negative difference, and up to 1 MiB either way is accepted.
   long long host = strtoll(kb[1].str().c_str(), nullptr, 10) * 1024;
   EXPECT_LE(llabs((long long)total - host), 1ll << 20) << total << " against " << host;
   ASSERT_TRUE(quit()) << report();
   EXPECT_EQ(program_keys_finish(&run).exit_code, 0u) << report();
}

// A row per address that "ip -o addr" shows, under its interface's name;
// a link-local IPv6 address's "%zone" is left aside.
TEST_F(menu_info_lists_end_to_end, network_information_lists_every_address_of_the_host)
{
   // With -o each address takes one line; awk cuts the prefix length, such as "/24", and leaves
   // pairs of interface and address.
   std::string addresses = host_output("ip", "ip -o addr | awk '{ sub(\"/.*\", \"\", $4); print $2, $4 }'");
   std::set<std::pair<std::string, std::string>> expected;
   std::istringstream words(addresses);
   for (std::string name, host; words >> name >> host;)
      expected.emplace(name, host);
   ASSERT_FALSE(expected.empty()) << addresses;

   ASSERT_TRUE(start("")) << report();
   std::string line;
   ASSERT_TRUE(walk("information_list", "network_information", &line)) << report();
   ASSERT_TRUE(menu_walk_shows(
      &run, [](const std::string &l) { return l.find("\"path\":\"Interface (") != std::string::npos; }, &line))
      << report();
   std::set<std::pair<std::string, std::string>> listed;
   size_t rows = 0;
   // The address ends at the closing quote, at the "%" of a zone or at a backslash, which begins
   // an escape in the dump.
   std::regex row("\"path\":\"Interface \\(([^)]*)\\) : ([^\"%\\\\]*)");
   for (auto it = std::sregex_iterator(line.begin(), line.end(), row); it != std::sregex_iterator(); ++it, rows++)
      listed.emplace((*it)[1].str(), (*it)[2].str());
   EXPECT_EQ(listed, expected) << line;
   // The set merges equal pairs, so the count of rows is what reveals an address listed twice.
   EXPECT_EQ(rows, expected.size()) << line;
   ASSERT_TRUE(quit()) << report();
   EXPECT_EQ(program_keys_finish(&run).exit_code, 0u) << report();
}

TEST_F(menu_info_lists_end_to_end, recent_content_shows_its_cores_but_not_detect)
{
   std::string history = dir.file("history.lpl");
   // The quoted EOF keeps the shell from touching the backslashes. Four in this source are two in
   // the Python text and one in the path, which json.dump escapes again in the file.
   std::string script = "python3 - '" + test_unix_path(history) +
                        "' <<'EOF'\n"
                        "import json, sys\n"
                        "core = 'C:\\\\cores\\\\toy_kelora.dll'\n"
                        "items = [\n"
                        "  {'path': 'C:\\\\roms\\\\alpha.toy', 'label': 'Alpha', 'core_path': core,\n"
                        "   'core_name': 'Toy Core', 'crc32': '', 'db_name': ''},\n"
                        "  {'path': 'C:\\\\roms\\\\beta.toy', 'label': 'Beta', 'core_path': 'DETECT',\n"
                        "   'core_name': 'DETECT', 'crc32': '', 'db_name': ''},\n"
                        "]\n"
                        "with open(sys.argv[1], 'w') as f:\n"
                        "    json.dump({'version': '1.0', 'items': items}, f, indent=2)\n"
                        "EOF\n";
   ASSERT_EQ(test_shell_script(dir, "history", script), 0);
   ASSERT_TRUE(start("history_list_enable = \"true\"\ncontent_show_history = \"true\"\n"
                     "content_history_path = \"" +
                     history + "\"\n"))
      << report();
   std::string line;
   ASSERT_TRUE(menu_walk_wait_level(
      &run,
      [](const std::string &l) {
         return l.find("\"depth\":1,") != std::string::npos && menu_walk_row_of(l, "load_recent") >= 0;
      },
      &line))
      << report();
   ASSERT_TRUE(menu_walk_to(&run, "load_recent", &line)) << report();
   ASSERT_TRUE(menu_walk_shows(
      &run, [](const std::string &l) { return l.find("Alpha (Toy Core)") != std::string::npos; }, &line))
      << report();
   // The quote right after Beta shows that nothing follows the label, where Alpha has its core in
   // brackets.
   EXPECT_NE(line.find("\"path\":\"Beta\""), std::string::npos) << line;
   EXPECT_EQ(line.find("DETECT)"), std::string::npos) << line;
   ASSERT_TRUE(quit()) << report();
   EXPECT_EQ(program_keys_finish(&run).exit_code, 0u) << report();
}

TEST_F(menu_info_lists_end_to_end, the_playlist_settings_store_every_playlist_with_detect)
{
   CreateDirectoryA(dir.file("playlists").c_str(), nullptr);
   for (const char *name : {"Arcade.lpl", "Handheld.lpl"})
      ASSERT_TRUE(test_write_file(dir.file("playlists\\" + std::string(name)),
                                  "{\n  \"version\": \"1.0\",\n  \"items\": []\n}\n"));
   // Saving at exit is turned on here because the result is read from the configuration file.
   ASSERT_TRUE(start("playlist_directory = \"" + dir.file("playlists") + "\"\n", true)) << report();
   std::string line;
   ASSERT_TRUE(walk("settings", "playlist_settings", &line)) << report();
   ASSERT_TRUE(menu_walk_shows(
      &run, [](const std::string &l) { return menu_walk_row_of(l, "Handheld.lpl") >= 0; }, &line))
      << report();
   EXPECT_GE(menu_walk_row_of(line, "Arcade.lpl"), 0) << line;
   ASSERT_TRUE(quit()) << report();
   EXPECT_EQ(program_keys_finish(&run).exit_code, 0u) << report();
   // This is the file that start wrote, so it is read after the program has ended.
   std::string saved = test_read_file(config_file);
   EXPECT_NE(saved.find("playlist_names = \"Arcade.lpl;Handheld.lpl\""), std::string::npos) << saved;
   // Both lists are joined with ";" and matched by position: two playlists with no core chosen
   // give two DETECT entries.
   EXPECT_NE(saved.find("playlist_cores = \"DETECT;DETECT\""), std::string::npos) << saved;
}
} // namespace
