#include "tests/support/test_support.h"
#include "tests/vantoro/menu_walk.h"
#include "tests/vantoro/program_keys.h"
#include "tests/vantoro/program_keys_fixture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <utility>
#include <vector>

// These run under an X server of their own
// (vantoro.menu_load_under_a_display): vantoro.exe starts without content
// in the kgui menu, and content is loaded from the menu with the keyboard
// as a user loads it, followed through the menu's dump, the test core's
// log and the screen.
namespace
{
const char game_bytes[] = "the game's own bytes";
const char member_bytes[] = "a member of an archive";

// The CRC-32 the test core logs of content, by zlib.
std::string crc_of(const char *bytes)
{
   char text[16];
   snprintf(text, sizeof(text), "%08lx", crc32(0, (const Bytef *)bytes, (uInt)strlen(bytes)));
   return text;
}

class menu_load_end_to_end : public program_keys_fixture
{
protected:
   void SetUp() override
   {
      program_keys_fixture::SetUp();
      CreateDirectoryA(cores.c_str(), NULL);
      CreateDirectoryA(content.c_str(), NULL);
   }

   // A copy of the test core under name, with an information file that
   // claims "bin".
   bool add_core(const std::string &name, const std::string &display)
   {
      return CopyFileA(test_core_library_path("test_core.dll").c_str(), (cores + "\\" + name + ".dll").c_str(),
                       FALSE) &&
             test_write_file(cores + "\\" + name + ".info",
                             "display_name = \"" + display + "\"\nsupported_extensions = \"bin\"\n");
   }

   bool start(void)
   {
      std::string config = program_keys_menu_config("kgui");
      config += "kgui_show_start_screen = \"false\"\n"
                "video_smooth = \"false\"\n"
                "video_scale = \"2.0\"\n"
                "kelora_directory = \"" +
                cores + "\"\nkelora_info_path = \"" + cores + "\"\nkgui_browser_directory = \"" + content + "\"\n";
      std::string config_file = dir.file("menu.cfg");
      if (!test_write_file(config_file, config) || !test_write_file(content + "\\game.bin", game_bytes) ||
          !test_write_file(content + "\\notes.txt", "not for any core"))
         return false;
      run.log = dir.file("core.log");
      return program_keys_start_without_content(&run, {"-v", "-c", config_file},
                                                {{"TEST_CORE_LOG", run.log}, {"TEST_CORE_LOG_CRC", "1"}},
                                                dir.file("menu.jsonl"));
   }

   // Waits for the main menu, and for the keys of the start to be let go.
   bool main_menu(std::string *line)
   {
      return menu_walk_wait_level(
         &run,
         [](const std::string &l) {
            return l.find("\"label\":\"main_menu\"") != std::string::npos && menu_walk_row_of(l, "load_content") >= 0;
         },
         line);
   }

   // From the level in line, the row labelled label entered, and the level
   // it opens once it shows a row that answers check.
   bool enter(const std::string &label, const std::function<bool(const std::string &)> &check, std::string *line)
   {
      return menu_walk_to(&run, label, line) && menu_walk_shows(&run, check, line);
   }

   // From the main menu, Load Content, Start Directory and the row of file
   // picked; the file absent (when given) is not listed.
   bool pick_in_start_directory(const std::string &file, std::string *line, const std::string &absent = "")
   {
      if (!main_menu(line) ||
          !enter(
             "load_content", [](const std::string &l) { return menu_walk_row_of(l, "favorites") >= 0; }, line) ||
          !enter(
             "favorites", [&](const std::string &l) { return menu_walk_row_with_path(l, file) >= 0; }, line))
         return false;
      if (!absent.empty() && menu_walk_row_with_path(*line, absent) >= 0)
      {
         run.error = absent + " is listed: " + *line;
         return false;
      }
      return menu_walk_pick_path(&run, file, line);
   }

   // The list of the cores that take a file, by their display names.
   bool core_list(std::string *line)
   {
      return menu_walk_wait_level(
         &run,
         [](const std::string &l) {
            return l.find("\"label\":\"deferred_core_list\"") != std::string::npos &&
                   menu_walk_row_with_path(l, "Second Core") >= 0;
         },
         line);
   }

   // The content loaded and the menu left: the core logs the CRC of bytes
   // and the dump says the menu hid.
   void expect_loaded(const char *bytes)
   {
      std::string want = "content crc " + crc_of(bytes);
      EXPECT_TRUE(program_keys_wait_log(&run, [&](const std::string &l) { return l == want; })) << want << report();
      EXPECT_TRUE(program_keys_wait_dump(&run, [](const std::string &l) { return l == "{\"event\":\"hidden\"}"; }))
         << report();
   }

   // The verbose log's line of the core library name of the cores folder
   // loaded.
   std::string core_loaded(const std::string &name)
   {
      return "Loading dynamic kelora core from: \"" + cores + "\\" + name + ".dll\"";
   }

   std::string cores = dir.file("cores"), content = dir.file("content");
};

TEST_F(menu_load_end_to_end, a_file_of_the_start_directory_loads_with_its_only_core_and_shows_its_picture)
{
   ASSERT_TRUE(add_core("test_core", "Test Core"));
   ASSERT_TRUE(start()) << report();
   std::string line;
   ASSERT_TRUE(pick_in_start_directory("game.bin", &line, "notes.txt")) << report();
   expect_loaded(game_bytes);
   EXPECT_TRUE(menu_walk_core_picture_shown(&run, dir)) << report();
}

TEST_F(menu_load_end_to_end, a_file_two_cores_take_pushes_the_core_list_and_loads_with_the_one_chosen)
{
   ASSERT_TRUE(add_core("test_core", "Test Core"));
   ASSERT_TRUE(add_core("second_core", "Second Core"));
   ASSERT_TRUE(start()) << report();
   std::string line;
   ASSERT_TRUE(pick_in_start_directory("game.bin", &line)) << report();
   // The list of the cores that take it, by their display names.
   ASSERT_TRUE(core_list(&line)) << report();
   EXPECT_GE(menu_walk_row_with_path(line, "Test Core"), 0) << line;
   ASSERT_TRUE(menu_walk_pick_path(&run, "Second Core", &line)) << report();
   expect_loaded(game_bytes);
   std::string err = program_keys_finish(&run).err;
   EXPECT_NE(err.find(core_loaded("second_core")), std::string::npos) << report();
}

TEST_F(menu_load_end_to_end, a_core_loaded_from_the_cores_list_runs_the_content_picked_next)
{
   ASSERT_TRUE(add_core("test_core", "Test Core"));
   ASSERT_TRUE(add_core("second_core", "Second Core"));
   ASSERT_TRUE(start()) << report();
   std::string line;
   ASSERT_TRUE(main_menu(&line)) << report();
   ASSERT_TRUE(enter(
      "load_core", [](const std::string &l) { return menu_walk_row_with_path(l, "Test Core") >= 0; }, &line))
      << report();
   ASSERT_TRUE(menu_walk_pick_path(&run, "Test Core", &line)) << report();
   ASSERT_TRUE(pick_in_start_directory("game.bin", &line)) << report();
   // Both cores take it: the list offers the one loaded first.
   ASSERT_TRUE(core_list(&line)) << report();
   ASSERT_EQ(menu_walk_row_with_path(line, "Current core (Test Core)"), 0) << line;
   ASSERT_TRUE(menu_walk_pick_path(&run, "Current core (Test Core)", &line)) << report();
   expect_loaded(game_bytes);
   std::string err = program_keys_finish(&run).err;
   size_t last = err.rfind("Loading dynamic kelora core from:");
   ASSERT_NE(last, std::string::npos) << err;
   EXPECT_EQ(err.find(core_loaded("test_core"), last), last) << err.substr(last, 200);
}

TEST_F(menu_load_end_to_end, a_zip_member_loads_through_the_archive_browser)
{
   ASSERT_TRUE(add_core("test_core", "Test Core"));
   ASSERT_TRUE(test_write_file(dir.file("member.bin"), member_bytes));
   ASSERT_EQ(
      test_shell_script(dir, "zip", "cd '" + test_unix_path(dir.path) + "' && zip -q content/pack.zip member.bin"), 0);
   ASSERT_TRUE(start()) << report();
   std::string line;
   ASSERT_TRUE(pick_in_start_directory("pack.zip", &line)) << report();
   // Its actions, then its members.
   ASSERT_TRUE(menu_walk_wait_level(
      &run, [](const std::string &l) { return menu_walk_row_of(l, "open_archive_detect_core") >= 0; }, &line))
      << report();
   ASSERT_TRUE(enter(
      "open_archive_detect_core", [](const std::string &l) { return menu_walk_row_with_path(l, "member.bin") >= 0; },
      &line))
      << report();
   ASSERT_TRUE(menu_walk_pick_path(&run, "member.bin", &line)) << report();
   expect_loaded(member_bytes);
}
} // namespace
