#include "tests/support/test_support.h"
#include "tests/vantoro/menu_walk.h"
#include "tests/vantoro/program_keys.h"
#include "tests/vantoro/program_keys_fixture.h"
#include "tests/vantoro/screen_colour.h"
#include "tests/vantoro/screen_text.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <ctype.h>
#include <string.h>

#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// These run under an X server of their own (vantoro.first_start_under_a_display):
// vantoro.exe started as a person first starts it, from the program's
// folder as scripts/run.sh makes it (scripts/program_folder.sh), with
// nothing of the build beside it and a configuration beside vantoro.exe
// that names the drivers and sets no folder at all.
namespace
{
bool exists(const std::string &path, bool folder)
{
   DWORD attributes = GetFileAttributesA(path.c_str());
   return attributes != INVALID_FILE_ATTRIBUTES && ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == folder;
}

bool has(const std::string &text, const std::string &part)
{
   return text.find(part) != std::string::npos;
}

// A path that kept the ":" of the program's folder: a ":\" that follows no
// drive letter.
std::string unexpanded_path(const std::string &text)
{
   for (size_t at = text.find(":\\"); at != std::string::npos; at = text.find(":\\", at + 1))
      if (at == 0 || !isalpha((unsigned char)text[at - 1]) || (at > 1 && isalnum((unsigned char)text[at - 2])))
         return text.substr(at > 40 ? at - 40 : 0, 80);
   return "";
}

// The names in a folder.
std::set<std::string> entries(const std::string &folder)
{
   std::set<std::string> names;
   WIN32_FIND_DATAA found;
   HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
   for (bool more = search != INVALID_HANDLE_VALUE; more; more = FindNextFileA(search, &found))
      if (strcmp(found.cFileName, ".") && strcmp(found.cFileName, ".."))
         names.insert(found.cFileName);
   if (search != INVALID_HANDLE_VALUE)
      FindClose(search);
   return names;
}

class first_start_end_to_end : public program_keys_fixture, public ::testing::WithParamInterface<const char *>
{
protected:
   void SetUp() override
   {
      program_keys_fixture::SetUp();
      if (IsSkipped() || HasFatalFailure())
         return;
      ASSERT_TRUE(CreateDirectoryA(folder.c_str(), NULL));
      std::string script = test_unix_path(test_fixture_path("../../scripts/program_folder.sh"));
      ASSERT_EQ(test_shell_script(dir, "folder",
                                  "'" + script + "' '" + test_unix_path(VANTORO_TEST_BINARY_DIR) + "' '" +
                                     test_unix_path(folder) + "'"),
                0)
         << test_read_file(dir.file("folder.log"));
      EXPECT_EQ(entries(folder), std::set<std::string>({"assets", "d3dcompiler_47.dll", "vantoro.exe"}))
         << "nothing else of the build";
      ASSERT_TRUE(test_write_file(folder + "\\vantoro.cfg", "video_driver = \"d3d11\"\n"
                                                            "audio_driver = \"null\"\n"
                                                            "input_driver = \"raw\"\n"
                                                            "menu_driver = \"" +
                                                               std::string(GetParam()) + "\"\n"));
   }
   void TearDown() override
   {
      if (second.thread.joinable())
         program_keys_finish(&second);
      program_keys_fixture::TearDown();
   }

   bool is(const char *driver) const
   {
      return std::string(GetParam()) == driver;
   }

   // vantoro.exe of the folder at, with no argument but the log's, the
   // tests' HLSL compiler chosen as scripts/run.sh chooses it; the test
   // core, when loaded, logs into the scratch folder. Then, after the
   // welcome when it comes, the main menu at rest.
   bool start(program_keys_run *r, const std::string &at, const std::string &name)
   {
      r->exe = at + "\\vantoro.exe";
      r->log = dir.file(name + "-core.log");
      return program_keys_start_without_content(r, {"-v"},
                                                {{"WINEDLLOVERRIDES", "mscoree,mshtml=;d3dcompiler_47=n"},
                                                 {"TEST_CORE_LOG", r->log},
                                                 {"TEST_CORE_LOG_DIRS", "1"}},
                                                dir.file(name + ".jsonl")) &&
             menu_walk_wait_level(
                r,
                [](const std::string &l) {
                   return has(l, "\"depth\":1,") && has(l, "\"message\":\"\"") && has(l, "\"label\":\"main_menu\"");
                },
                &level);
   }

   bool welcomed(const program_keys_run *r)
   {
      return has(test_read_file(r->dump), "\"message\":\"Welcome to Vantoro");
   }

   const program_run_result &quit(program_keys_run *r)
   {
      program_keys_send(r, "keydown Escape");
      program_keys_wait_exit(r);
      program_keys_send(r, "keyup Escape");
      return program_keys_finish(r);
   }

   // What a run printed says no asset was missing, no folder failed to be
   // made and no path kept the program folder's ":".
   void expect_a_clean_log(const program_run_result &result)
   {
      std::string all = result.out + result.err;
      for (const char *fault : {"Asset missing", "Critical asset", "Missing assets", "Failed to create directory",
                                "Failed to create rendering backend", "is not an existing directory",
                                "is not a directory", "Failed to autosave", "Failed to save"})
         EXPECT_FALSE(has(all, fault)) << fault << " in\n" << all;
      EXPECT_EQ(unexpanded_path(all), "") << all;
   }

   // From the main menu: the settings list, where the driver keeps it.
   bool to_settings(program_keys_run *r)
   {
      if (is("kgui"))
         return menu_walk_to(r, "settings", &level);
      return menu_walk_press_until(
         r, "Right", [](const std::string &l) { return has(l, "\"label\":\"settings_tab\""); }, &level);
   }

   // Settings > Drivers, a list with no rows, left with Backspace for the
   // list it was entered from, rebuilt.
   void enter_and_leave_drivers(program_keys_run *r)
   {
      ASSERT_TRUE(to_settings(r)) << program_keys_report(r);
      size_t depth = menu_walk_number_of(level, "depth");
      ASSERT_TRUE(menu_walk_to(r, "driver_settings", &level)) << program_keys_report(r);
      EXPECT_TRUE(has(level, "\"label\":\"deferred_driver_settings_list\"")) << level;
      EXPECT_TRUE(has(level, "\"rows\":[]")) << level;
      ASSERT_TRUE(menu_walk_press_until(
         r, "BackSpace",
         [depth](const std::string &l) {
            return menu_walk_number_of(l, "depth") == depth && menu_walk_row_of(l, "driver_settings") >= 0;
         },
         &level))
         << program_keys_report(r);
   }

   std::string folder = dir.file("Vantoro");
   program_keys_run second;
   std::string level;
};

// The first start finds the assets, makes the folders it writes into and
// greets once; the menu reads as text, xmb draws its icons; Down then Enter
// change the screen; an empty list is left with Backspace; a second start
// of the folder moved elsewhere finds it all again and does not greet.
TEST_P(first_start_end_to_end, the_menu_reads_and_its_assets_and_folders_are_found_from_the_programs_folder)
{
   ASSERT_TRUE(start(&run, folder, "first")) << report();
   EXPECT_TRUE(welcomed(&run)) << report();
   for (const char *made : {"saves", "states", "screenshots", "playlists", "cores", "system"})
      EXPECT_TRUE(exists(folder + "\\" + made, true)) << made;

   // Read until the menu has settled after the welcome.
   auto reads = [&](const std::string &t) {
      return has(t, "Load Content") && (is("kgui") || has(t, "Select which core to use."));
   };
   std::string text;
   for (int tries = 0; tries < 5 && !reads(text); tries++)
   {
      Sleep(tries ? 1000 : 0);
      screen_text_read_now(&run, dir, "eng", {0.0f, 0.0f, 1.0f, 1.0f}, !is("glui"), &text);
   }
   EXPECT_TRUE(has(text, "Load Content")) << text;
   if (!is("kgui"))
      EXPECT_TRUE(has(text, "Select which core to use.")) << text;
   EXPECT_FALSE(has(text, "Missing assets")) << text;

   unsigned width = 0, height = 0;
   std::vector<uint32_t> before = program_keys_capture(&run, dir, &width, &height, true);
   ASSERT_FALSE(before.empty()) << report();
   if (is("xmb"))
   {
      // The main menu's category icon and the selected row's, at full
      // alpha, in the colours the build drew them.
      for (const char *icon : {"vantoro.png", "core.png"})
      {
         screen_rgb colour = {};
         ASSERT_TRUE(screen_colour_of_icon(folder + "\\assets", icon, &colour)) << icon;
         size_t hits = 0;
         for (uint32_t pixel : before)
            hits += screen_colour_dimmed(pixel, colour);
         EXPECT_GE(hits, 200u) << icon;
      }
   }

   ASSERT_TRUE(menu_walk_to_row(&run, 1, &level)) << report();
   EXPECT_TRUE(has(level, "\"label\":\"load_content\"")) << level;
   Sleep(1000);
   unsigned after_width = 0, after_height = 0;
   std::vector<uint32_t> after = program_keys_capture(&run, dir, &after_width, &after_height, true);
   ASSERT_EQ(after.size(), before.size()) << report();
   size_t changed = 0;
   for (size_t i = 0; i < after.size(); i++)
      changed += after[i] != before[i];
   EXPECT_GT(changed, before.size() / 50) << "Down then Enter left the screen as it was";
   ASSERT_TRUE(menu_walk_press_until(
      &run, "BackSpace", [](const std::string &l) { return has(l, "\"label\":\"main_menu\""); }, &level))
      << report();

   enter_and_leave_drivers(&run);

   const program_run_result &first = quit(&run);
   EXPECT_EQ(first.exit_code, 0u) << first.err;
   expect_a_clean_log(first);
   // Saved in the form that moves with the program.
   std::string saved = test_read_file(folder + "\\vantoro.cfg");
   for (const char *line : {"assets_directory = \":\\assets\"\n", "savestate_directory = \":\\states\"\n",
                            "kelora_directory = \":\\cores\"\n", "kgui_show_start_screen = \"false\"\n"})
      EXPECT_TRUE(has(saved, line)) << line << " in\n" << saved;

   std::string moved = dir.file("Moved");
   ASSERT_EQ(test_shell_script(dir, "move", "mv '" + test_unix_path(folder) + "' '" + test_unix_path(moved) + "'"), 0);
   ASSERT_TRUE(start(&second, moved, "second")) << program_keys_report(&second);
   EXPECT_FALSE(welcomed(&second)) << "the welcome showed again";
   const program_run_result &again = quit(&second);
   EXPECT_EQ(again.exit_code, 0u) << again.err;
   expect_a_clean_log(again);
}

INSTANTIATE_TEST_SUITE_P(first_start, first_start_end_to_end, ::testing::Values("xmb", "glui", "kgui"),
                         [](const ::testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

// A core copied into the cores folder is loaded from Load Core, content
// from Load Content through the drives; the core is told the program's
// system and save folders; a state saved from the Quick Menu is a file in
// the states folder and loads back; Close Content leaves the main menu as
// before the content, with the save RAM in the saves folder.
class first_start_content_end_to_end : public first_start_end_to_end
{
};

TEST_P(first_start_content_end_to_end, a_state_saved_from_the_quick_menu_lands_in_the_states_folder_and_loads_back)
{
   std::string content = dir.file("content");
   ASSERT_TRUE(CreateDirectoryA(content.c_str(), NULL));
   ASSERT_TRUE(test_write_file(content + "\\game.bin", "the game's own bytes"));
   ASSERT_TRUE(start(&run, folder, "content")) << report();
   ASSERT_TRUE(
      CopyFileA(test_core_library_path("test_core.dll").c_str(), (folder + "\\cores\\test_core.dll").c_str(), FALSE));

   // C:\users\...\content, as the file browser's rows name its parts.
   std::vector<std::string> folders;
   std::istringstream parts(content);
   for (std::string part; std::getline(parts, part, '\\');)
      folders.push_back(folders.empty() ? part + "\\\\" : part);
   ASSERT_TRUE(menu_walk_load_core_and_content_through(&run, "test_core.dll", folders, "game.bin", "test core", &level))
      << report();
   // The default window is taller than the display: its picture is not
   // read back whole, and the core's log says it runs.
   ASSERT_TRUE(menu_walk_core_runs(&run, "game.bin")) << report();
   ASSERT_TRUE(program_keys_wait_dump(&run, [](const std::string &l) { return l == "{\"event\":\"hidden\"}"; }))
      << report();
   std::string told = test_read_file(run.log);
   EXPECT_TRUE(has(told, "system_directory " + folder + "\\system\n")) << told;
   EXPECT_TRUE(has(told, "save_directory " + folder + "\\saves\n")) << told;

   auto quick_menu = [&](const std::string &row) {
      return menu_walk_toggle(&run, true) &&
             menu_walk_wait_level(
                &run, [](const std::string &l) { return menu_walk_row_of(l, "savestate") >= 0; }, &level) &&
             menu_walk_to(&run, row, &level, false) && menu_walk_press(&run, "Return");
   };
   ASSERT_TRUE(quick_menu("savestate")) << report();
   std::string state = folder + "\\states\\game.state";
   for (int tries = 0; tries < 100 && !exists(state, false); tries++)
      Sleep(200);
   EXPECT_TRUE(exists(state, false)) << "no state file " << state << "\n" << report();
   EXPECT_EQ(test_read_file(state).substr(0, 4), "TCST");
   ASSERT_TRUE(program_keys_wait_dump(&run, [](const std::string &l) { return l == "{\"event\":\"hidden\"}"; }))
      << report();

   ASSERT_TRUE(quick_menu("loadstate")) << report();
   EXPECT_TRUE(program_keys_wait_log(&run, [](const std::string &l) { return l.rfind("kelo_unserialize ", 0) == 0; }))
      << report();
   ASSERT_TRUE(program_keys_wait_dump(&run, [](const std::string &l) { return l == "{\"event\":\"hidden\"}"; }))
      << report();

   // The save RAM changes every frame: within the autosave's ten seconds
   // it reaches the saves folder while the content runs.
   std::string save_ram = folder + "\\saves\\game.srm";
   for (int tries = 0; tries < 150 && !exists(save_ram, false); tries++)
      Sleep(200);
   EXPECT_TRUE(exists(save_ram, false)) << "no autosave into " << save_ram;

   ASSERT_TRUE(quick_menu("unload_core")) << report();
   EXPECT_TRUE(menu_walk_wait_level(
      &run,
      [](const std::string &l) {
         return has(l, "\"label\":\"main_menu\"") && menu_walk_row_of(l, "load_core") >= 0 &&
                menu_walk_row_of(l, "quick_menu") < 0;
      },
      &level))
      << report();
   EXPECT_EQ(test_read_file(save_ram).size(), 8192u);

   enter_and_leave_drivers(&run);
   const program_run_result &result = quit(&run);
   EXPECT_EQ(result.exit_code, 0u) << result.err;
   expect_a_clean_log(result);
   EXPECT_TRUE(has(result.err, "Autosaving SRAM to \"" + folder + "\\saves\\game.srm\"")) << result.err;
}

INSTANTIATE_TEST_SUITE_P(first_start, first_start_content_end_to_end, ::testing::Values("xmb", "kgui"),
                         [](const ::testing::TestParamInfo<const char *> &info) { return std::string(info.param); });
} // namespace
