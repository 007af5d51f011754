#include "tests/support/http_test_server.h"
#include "tests/support/test_support.h"
#include "tests/vantoro/menu_walk.h"
#include "tests/vantoro/program_keys.h"
#include "tests/vantoro/program_keys_fixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <functional>
#include <string>

// These run under an X server of their own
// (vantoro.downloads_under_a_display): vantoro.exe without content and
// with the kgui menu, walked with the keyboard through the Online Updater
// against servers on loopback that the test starts, the folders read
// back.
namespace
{
// The test CA, trusted by this run's own Wine prefix (the program checks
// the server's certificate against the prefix's roots).
bool trust_test_ca(std::string *error)
{
   std::string command =
      "\"" + std::string(VANTORO_TEST_BINARY_DIR) + "/tests/tls_trust_ca.exe\" \"" + test_tls_fixture("ca.der") + "\"";
   STARTUPINFOA startup = {};
   startup.cb = sizeof(startup);
   PROCESS_INFORMATION process = {};
   if (!CreateProcessA(NULL, command.data(), NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process))
   {
      *error = "tls_trust_ca did not start";
      return false;
   }
   DWORD code = 1;
   if (WaitForSingleObject(process.hProcess, 120000) == WAIT_OBJECT_0)
      GetExitCodeProcess(process.hProcess, &code);
   CloseHandle(process.hThread);
   CloseHandle(process.hProcess);
   if (code != 0)
      *error = "tls_trust_ca failed";
   return code == 0;
}

bool file_is(const std::string &path, const std::string &bytes)
{
   return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES && test_read_file(path) == bytes;
}

bool missing(const std::string &path)
{
   return GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES;
}

// Waits (a generous bound) until check answers true.
bool wait_for(const std::function<bool()> &check)
{
   const ULONGLONG deadline = GetTickCount64() + 90000;
   while (!check())
   {
      if (GetTickCount64() > deadline)
         return false;
      Sleep(50);
   }
   return true;
}

class menu_downloads_end_to_end : public program_keys_fixture
{
protected:
   void SetUp() override
   {
      program_keys_fixture::SetUp();
      if (IsSkipped())
         return;
      cores = dir.file("cores");
      infos = dir.file("info");
      www = dir.file("www");
      ASSERT_TRUE(std::filesystem::create_directory(cores));
      ASSERT_TRUE(std::filesystem::create_directory(infos));
      ASSERT_TRUE(std::filesystem::create_directory(www));
      core_bytes = test_read_file(test_core_library_path("test_core.dll"));
      ASSERT_FALSE(core_bytes.empty());
      core_zip = test_stored_zip({{"test_core.dll", core_bytes}});
      info_zip = test_stored_zip({{"other_kelora.info", "display_name = \"Other Machine\"\n"},
                                  {"more/extra_kelora.info", "display_name = \"Extra\"\n"}});
      ASSERT_TRUE(test_write_file(www + "\\test_core.dll.zip", core_zip));
      ASSERT_TRUE(test_write_file(www + "\\.index-dirs", ""));
      char listing[256];
      snprintf(listing, sizeof(listing),
               "2026-01-01 00000000 ../evil_kelora.dll.zip\n2026-01-01 %08x test_core.dll.zip\n", test_crc32(core_zip));
      ASSERT_TRUE(test_write_file(www + "\\.index-extended", listing));
   }

   // Starts the program with the cores and information folders of the
   // test and the two servers at cores_url and assets_url.
   bool start(const std::string &cores_url, const std::string &assets_url)
   {
      std::string content = dir.file("content");
      run.log = dir.file("core.log");
      std::string config = program_keys_menu_config("kgui") + "kgui_show_start_screen = \"false\"\n" +
                           "video_smooth = \"false\"\nkelora_directory = \"" + cores + "\"\nkelora_info_path = \"" +
                           infos + "\"\nkgui_browser_directory = \"" + content + "\"\ncheat_database_path = \"" +
                           dir.file("cheats") + "\"\ncore_updater_buildbot_url = \"" + cores_url +
                           "\"\ncore_updater_buildbot_assets_url = \"" + assets_url + "\"\n";
      std::string file = dir.file("menu.cfg");
      return CreateDirectoryA(content.c_str(), NULL) &&
             test_write_file(content + "\\game.bin", "the game's own bytes") && test_write_file(file, config) &&
             program_keys_start_without_content(&run, {"-c", file, "-v"}, {{"TEST_CORE_LOG", run.log}},
                                                dir.file("menu.dump")) &&
             menu_walk_wait_level(
                &run, [](const std::string &l) { return l.find("\"main_menu\"") != std::string::npos; }, &level);
   }

   // From the main menu into the Online Updater.
   bool enter_updater(void)
   {
      return menu_walk_to(&run, "online_updater", &level) &&
             menu_walk_shows(
                &run, [](const std::string &l) { return menu_walk_row_of(l, "update_core_info_files") >= 0; }, &level);
   }

   // From the Online Updater into the Core Updater's list, once it shows
   // the listing's rows.
   bool enter_core_updater(void)
   {
      return menu_walk_to(&run, "core_updater_list", &level) &&
             menu_walk_shows(
                &run, [](const std::string &l) { return menu_walk_row_with_path(l, "test_core.dll.zip") >= 0; },
                &level);
   }

   std::string cores, infos, www, core_bytes, core_zip, info_zip, level;
};

// Update Core Info Files lands the archive's files in the information
// folder and deletes the archive; a cheats archive with a member leading
// out of its folder writes nothing there; the Core Updater lists the index, a name
// leading out of the cores folder is refused, and test_core.dll.zip,
// checked against the index, is installed; Load Core then loads it.
TEST_F(menu_downloads_end_to_end, over_https_info_files_and_a_core_are_installed_and_the_core_loads)
{
   std::string error;
   ASSERT_TRUE(trust_test_ca(&error)) << error;
   ASSERT_TRUE(test_write_file(www + "\\info.zip", info_zip));
   ASSERT_TRUE(
      test_write_file(www + "\\cheats.zip", test_stored_zip({{"fine.cht", "cheat"}, {"../evil_cheat.cht", "gotcha"}})));
   test_http_server server;
   ASSERT_TRUE(server.start_table(dir, "localhost", www)) << server.error;
   ASSERT_TRUE(start(server.url("file/cores/"), server.url("file/assets/"))) << report();

   ASSERT_TRUE(enter_updater()) << report();
   ASSERT_TRUE(menu_walk_to(&run, "update_core_info_files", &level, false)) << report();
   ASSERT_TRUE(menu_walk_press(&run, "Return")) << report();
   EXPECT_TRUE(wait_for([&] {
      return file_is(infos + "\\other_kelora.info", "display_name = \"Other Machine\"\n") &&
             file_is(infos + "\\more\\extra_kelora.info", "display_name = \"Extra\"\n") &&
             missing(infos + "\\info.zip");
   })) << server.log();

   // A hostile archive: its members stop at the one leading out.
   ASSERT_TRUE(menu_walk_to(&run, "update_cheats", &level, false)) << report();
   ASSERT_TRUE(menu_walk_press(&run, "Return")) << report();
   EXPECT_TRUE(wait_for([&] { return file_is(dir.file("cheats\\fine.cht"), "cheat"); })) << server.log();

   ASSERT_TRUE(enter_core_updater()) << report();
   ASSERT_TRUE(menu_walk_pick_path(&run, "../evil_kelora.dll.zip", &level)) << report();
   ASSERT_TRUE(menu_walk_pick_path(&run, "test_core.dll.zip", &level)) << report();
   EXPECT_TRUE(wait_for([&] {
      return file_is(cores + "\\test_core.dll", core_bytes) && missing(cores + "\\test_core.dll.zip");
   })) << server.log();
   EXPECT_EQ(server.log().find("evil"), std::string::npos) << server.log();
   EXPECT_TRUE(missing(dir.file("evil_kelora.dll.zip")));

   ASSERT_TRUE(menu_walk_back_to_main_menu(&run, &level)) << report();
   ASSERT_TRUE(menu_walk_load_core_and_content(&run, "test_core.dll", "game.bin", "test core", &level)) << report();
   EXPECT_TRUE(menu_walk_core_runs(&run, "game.bin")) << report();
   program_keys_finish(&run);
   EXPECT_TRUE(missing(dir.file("evil_cheat.cht")));
}

// A core server in clear is refused with the cores folder untouched, and
// an information archive whose transfer is cut short writes nothing: the
// older file stays whole.
TEST_F(menu_downloads_end_to_end, over_http_no_core_is_installed_and_a_cut_archive_keeps_the_old_file)
{
   const std::string old_info = "display_name = \"Other Machine, the old one\"\n";
   ASSERT_TRUE(test_write_file(infos + "\\other_kelora.info", old_info));
   ASSERT_TRUE(test_write_file(www + "\\info.zip", info_zip));
   test_http_server server;
   ASSERT_TRUE(server.start_table(dir, "", www)) << server.error;
   ASSERT_TRUE(start(server.url("file/cores/"), server.url("cut/assets/"))) << report();

   ASSERT_TRUE(enter_updater()) << report();
   ASSERT_TRUE(enter_core_updater()) << report();
   ASSERT_TRUE(menu_walk_pick_path(&run, "test_core.dll.zip", &level)) << report();
   ASSERT_TRUE(menu_walk_back_to_main_menu(&run, &level)) << report();
   ASSERT_TRUE(enter_updater()) << report();
   ASSERT_TRUE(menu_walk_to(&run, "update_core_info_files", &level, false)) << report();
   ASSERT_TRUE(menu_walk_press(&run, "Return")) << report();
   // The server saw the cut transfer given up.
   const std::string cut = "request GET /cut/assets/frontend/info.zip HTTP/1.1\nclient closed";
   EXPECT_TRUE(wait_for([&] { return server.log().find(cut) != std::string::npos; })) << server.log();
   ASSERT_TRUE(program_keys_send(&run, "keydown Escape")) << report();
   ASSERT_TRUE(program_keys_wait_exit(&run)) << report();
   const program_run_result &result = program_keys_finish(&run);
   EXPECT_NE(result.err.find("cores are only installed over https"), std::string::npos) << result.err;
   EXPECT_EQ(server.log().find("test_core.dll.zip"), std::string::npos) << server.log();
   EXPECT_TRUE(std::filesystem::is_empty(cores));
   EXPECT_TRUE(file_is(infos + "\\other_kelora.info", old_info));
   EXPECT_TRUE(missing(infos + "\\info.zip"));
   EXPECT_TRUE(missing(infos + "\\more"));
}
} // namespace
