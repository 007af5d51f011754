#include "tests/support/test_support.h"
#include "tests/vantoro/menu_walk.h"
#include "tests/vantoro/program_keys.h"
#include "tests/vantoro/program_keys_fixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>

// These run under an X server of their own
// (vantoro.menu_load_under_a_display): vantoro.exe without content in the
// kgui menu scans the folder of tests/fixtures/make_scan.py, walked to with
// the keyboard; its playlists are judged by the same python check as the
// in-process scan's.
namespace
{
// The folders made by tests/fixtures/make_scan.py, in Windows form.
std::string scan_fixture(const std::string &name)
{
   std::string path = std::string(VANTORO_TEST_BINARY_DIR) + "/fixtures/scan" + (name.empty() ? "" : "/" + name);
   std::replace(path.begin(), path.end(), '/', '\\');
   return path;
}

class menu_scan_end_to_end : public program_keys_fixture
{
};

TEST_F(menu_scan_end_to_end, scan_this_directory_fills_the_playlists_as_the_scan_task_does)
{
   std::string playlists = dir.file("playlists");
   CreateDirectoryA(playlists.c_str(), NULL);
   std::string config = program_keys_menu_config("kgui");
   config += "kgui_show_start_screen = \"false\"\n"
             "video_scale = \"2.0\"\n"
             "kelora_directory = \"" +
             scan_fixture("cores") + "\"\nkelora_info_path = \"" + scan_fixture("cores") +
             "\"\ncontent_database_path = \"" + scan_fixture("databases") + "\"\nplaylist_directory = \"" + playlists +
             "\"\nkgui_browser_directory = \"" + scan_fixture("") + "\"\n";
   std::string config_file = dir.file("menu.cfg");
   ASSERT_TRUE(test_write_file(config_file, config));
   ASSERT_TRUE(program_keys_start_without_content(&run, {"-v", "-c", config_file}, {}, dir.file("menu.jsonl")))
      << report();
   // The scan folder as the dump writes it, its separators escaped.
   std::string scan_json;
   for (char c : scan_fixture(""))
      scan_json += c == '\\' ? std::string("\\\\") : std::string(1, c);
   std::string line;
   ASSERT_TRUE(menu_walk_wait_level(
      &run,
      [](const std::string &l) {
         return l.find("\"label\":\"main_menu\"") != std::string::npos && menu_walk_row_of(l, "add_content") >= 0;
      },
      &line))
      << report();
   ASSERT_TRUE(menu_walk_to(&run, "add_content", &line)) << report();
   ASSERT_TRUE(menu_walk_shows(
      &run, [](const std::string &l) { return menu_walk_row_of(l, "scan_directory") >= 0; }, &line))
      << report();
   ASSERT_TRUE(menu_walk_to(&run, "scan_directory", &line)) << report();
   ASSERT_TRUE(menu_walk_shows(
      &run, [](const std::string &l) { return menu_walk_row_with_path(l, "content") >= 0; }, &line))
      << report();
   ASSERT_TRUE(menu_walk_to_row(&run, (size_t)menu_walk_row_with_path(line, "content"), &line)) << report();
   ASSERT_TRUE(menu_walk_shows(
      &run,
      [&](const std::string &l) {
         return l.find("\"path\":\"" + scan_json + "\\\\content\"") != std::string::npos &&
                menu_walk_row_of(l, "scan_this_directory") >= 0;
      },
      &line))
      << report();
   ASSERT_TRUE(menu_walk_to(&run, "scan_this_directory", &line, false)) << report();
   ASSERT_TRUE(menu_walk_press(&run, "Return")) << report();

   // The scan runs in the background: its playlists are judged once they
   // hold what the in-process scan's hold, for two minutes at most.
   std::string check = "/usr/bin/python3 '" + test_unix_path(test_fixture_path("check_scan.py")) + "' '" +
                       test_unix_path(playlists) + "' '" + test_unix_path(scan_fixture("expected.json")) + "' all '" +
                       scan_fixture("") + "' >'" + test_unix_path(dir.file("check.txt")) + "'";
   int status = -1;
   for (ULONGLONG end = GetTickCount64() + 120000; status != 0 && GetTickCount64() < end;)
   {
      Sleep(500);
      status = test_shell_script(dir, "check", check);
   }
   EXPECT_EQ(status, 0) << test_read_file(dir.file("check.txt")) << report();
}
} // namespace
