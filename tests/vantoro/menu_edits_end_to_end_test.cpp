#include "tests/support/test_support.h"
#include "tests/vantoro/menu_walk.h"
#include "tests/vantoro/program_keys.h"
#include "tests/vantoro/program_keys_fixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "content/playlist.h"

// These run under an X server of their own
// (vantoro.menu_edits_under_a_display): vantoro.exe with the test core and
// content, the kgui menu walked with the keyboard as a user walks it, and
// what its actions write read back from the files they land in.
namespace
{
bool file_there(const std::string &path)
{
   return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The row of the level line whose entry type is type, -1 when none is.
long row_of_type(const std::string &line, unsigned type)
{
   size_t rows = line.find("\"rows\":[");
   size_t at = line.find("{\"type\":" + std::to_string(type) + ",", rows);
   if (rows == std::string::npos || at == std::string::npos)
      return -1;
   long row = -1;
   for (size_t i = line.find("{\"type\":", rows); i != std::string::npos && i <= at; i = line.find("{\"type\":", i + 1))
      row++;
   return row;
}

class menu_edits_end_to_end : public program_keys_fixture
{
protected:
   bool start(const std::string &extra = "")
   {
      std::string shaders = dir.file("shaders");
      CreateDirectoryA(shaders.c_str(), NULL);
      CreateDirectoryA(cheats.c_str(), NULL);
      // The menu's shader: a preset of one slang pass, in force from the start.
      std::string preset = shaders + "\\plain.slangp";
      std::string config = program_keys_menu_config("kgui") + "kgui_show_start_screen = \"false\"\n" +
                           "input_remapping_directory = \"" + remaps + "\"\n" + "cheat_database_path = \"" + cheats +
                           "\"\n" + "video_shader_dir = \"" + shaders + "\"\nvideo_shader = \"" + preset +
                           "\"\nvideo_shader_enable = \"true\"\n" + extra;
      std::string config_file = dir.file("menu.cfg");
      if (!test_write_file(shaders + "\\plain.slang", "#version 450\n") ||
          !test_write_file(preset, "shaders = \"1\"\nshader0 = \"plain.slang\"\n") ||
          !test_write_file(config_file, config) || !test_write_file(content, "content"))
         return false;
      run.dump = dir.file("menu.dump");
      return program_keys_start(
         &run,
         {"-v", "-c", config_file, "-L", test_core_library_path("test_core.dll"), "--max-frames", "1000000", content},
         {{"VANTORO_MENU_DUMP", run.dump}}, dir.file("core.log"));
   }

   // Without content, on the main menu, with the menu saving its settings
   // at exit.
   bool start_without_content(const std::string &extra, std::string *line, const std::string &driver = "kgui")
   {
      std::string config_file = dir.file("menu.cfg");
      return test_write_file(config_file,
                             program_keys_menu_config(driver, true) + "kgui_show_start_screen = \"false\"\n" + extra) &&
             program_keys_start_without_content(&run, {"-v", "-c", config_file}, {{"TEST_CORE_LOG", run.log}},
                                                dir.file("menu.dump")) &&
             menu_walk_wait_level(
                &run, [](const std::string &l) { return l.find("\"depth\":1,") != std::string::npos; }, line);
   }

   // With content the menu opens on the quick menu.
   bool quick_menu(std::string *line)
   {
      return menu_walk_toggle(&run, true) &&
             menu_walk_wait_level(
                &run, [](const std::string &l) { return menu_walk_row_of(l, "core_input_remapping_options") >= 0; },
                line);
   }

   // Return on the row labelled label, which opens nothing, then the file
   // at path there (or, with gone, no longer there).
   bool act_for_file(const std::string &label, const std::string &path, std::string *line, bool gone = false)
   {
      if (!menu_walk_into(&run, label, line, false) || !menu_walk_press(&run, "Return"))
         return false;
      for (int i = 0; i < 200; i++, Sleep(100))
         if (file_there(path) != gone)
            return true;
      run.error = path + (gone ? " stayed" : " did not come");
      return false;
   }

   // Types text into the line input open and ends it with Return.
   bool type_line(const std::string &text)
   {
      return program_keys_wait_dump(&run,
                                    [](const std::string &l) {
                                       return menu_walk_is_level(l) && l.find("\"line_input\":{") != std::string::npos;
                                    }) &&
             program_keys_send(&run, "type --delay 120 " + text) && menu_walk_press(&run, "Return");
   }

   std::string remaps = dir.file("remaps");
   std::string cheats = dir.file("cheats");
   std::string content = dir.file("game.bin");
};

// Controls: user 1's B stepped to another button, the core's remap file
// saved with it and removed again; a cheat added and the cheats saved under
// a typed name; the shader saved as the core's preset. Quit ends the run.
TEST_F(menu_edits_end_to_end, remaps_cheats_and_presets_are_saved_from_the_quick_menu)
{
   ASSERT_TRUE(start()) << report();
   std::string line;
   ASSERT_TRUE(quick_menu(&line)) << report();

   ASSERT_TRUE(menu_walk_into(&run, "core_input_remapping_options", &line)) << report();
   ASSERT_TRUE(menu_walk_shows(
      &run, [](const std::string &l) { return row_of_type(l, 6897) >= 0; }, &line))
      << report();
   ASSERT_TRUE(menu_walk_to_row(&run, (size_t)row_of_type(line, 6897), &line, false)) << report();
   // The test core describes no button, so the row shows no change.
   ASSERT_TRUE(menu_walk_press(&run, "Right")) << report();

   std::string rmp = remaps + "\\test core\\test core.rmp";
   ASSERT_TRUE(act_for_file("remap_file_save_core", rmp, &line)) << report();
   Sleep(500);
   std::string saved = test_read_file(rmp);
   EXPECT_NE(saved.find("input_player1_btn_b = \""), std::string::npos) << saved;
   EXPECT_EQ(saved.find("input_player1_btn_b = \"0\""), std::string::npos) << saved;
   EXPECT_EQ(saved.find("_btn_", saved.find("_btn_") + 1), std::string::npos) << "B alone: " << saved;
   EXPECT_FALSE(file_there(rmp + ".tmp"));

   // The remove row comes with the list built again.
   ASSERT_TRUE(menu_walk_press(&run, "BackSpace")) << report();
   ASSERT_TRUE(menu_walk_into(&run, "core_input_remapping_options", &line)) << report();
   ASSERT_TRUE(act_for_file("remap_file_remove_core", rmp, &line, true)) << report();

   // A cheat added at the top, and the list saved as "mine".
   ASSERT_TRUE(menu_walk_press(&run, "BackSpace")) << report();
   ASSERT_TRUE(menu_walk_into(&run, "core_cheat_options", &line)) << report();
   ASSERT_TRUE(menu_walk_into(&run, "cheat_add_new_top", &line, false) && menu_walk_press(&run, "Return")) << report();
   ASSERT_TRUE(menu_walk_wait_level(
      &run, [](const std::string &l) { return l.find("Cheat #0") != std::string::npos; }, &line, 20000))
      << report();
   ASSERT_TRUE(menu_walk_into(&run, "cheat_file_save_as", &line, false) && menu_walk_press(&run, "Return")) << report();
   ASSERT_TRUE(type_line("mine")) << report();
   std::string cht = cheats + "\\mine.cht";
   for (int i = 0; i < 200 && !file_there(cht); i++)
      Sleep(100);
   EXPECT_NE(test_read_file(cht).find("cheats = \"1\""), std::string::npos) << test_read_file(cht);

   // The shader as the core's preset.
   ASSERT_TRUE(menu_walk_press(&run, "BackSpace")) << report();
   ASSERT_TRUE(menu_walk_into(&run, "shader_options", &line)) << report();
   ASSERT_TRUE(menu_walk_shows(
      &run, [](const std::string &l) { return menu_walk_row_with_path(l, "Save Core Preset") >= 0; }, &line))
      << report();
   ASSERT_TRUE(menu_walk_to_row(&run, (size_t)menu_walk_row_with_path(line, "Save Core Preset"), &line, false) &&
               menu_walk_press(&run, "Return"))
      << report();
   std::string core_preset = dir.file("shaders") + "\\presets\\test core\\test core.slangp";
   for (int i = 0; i < 200 && !file_there(core_preset); i++)
      Sleep(100);
   EXPECT_NE(test_read_file(core_preset).find("plain.slang"), std::string::npos) << report();

   // Quit, from the main menu.
   ASSERT_TRUE(menu_walk_back_to_main_menu(&run, &line)) << report();
   ASSERT_TRUE(menu_walk_into(&run, "quit_vantoro", &line, false) && menu_walk_press(&run, "Return")) << report();
   ASSERT_TRUE(program_keys_wait_exit(&run)) << report();
   EXPECT_EQ(program_keys_finish(&run).exit_code, 0u) << report();
}

// The history's entry renamed with a typed name, then deleted: the file as
// Python's JSON reader and the program's own read it.
TEST_F(menu_edits_end_to_end, a_history_entry_is_renamed_and_deleted)
{
   std::string setup = menu_walk_load_setup(&run, dir);
   ASSERT_FALSE(setup.empty());
   std::string history = dir.file("history.lpl");
   std::string line;
   ASSERT_TRUE(start_without_content(
      setup + "history_list_enable = \"true\"\ncontent_history_path = \"" + history + "\"\n", &line))
      << report();
   ASSERT_TRUE(menu_walk_load_core_and_content(&run, "test_core.dll", "game.bin", "test core", &line)) << report();
   ASSERT_TRUE(menu_walk_core_runs(&run, "game.bin")) << report();
   ASSERT_TRUE(menu_walk_toggle(&run, true)) << report();
   ASSERT_TRUE(menu_walk_wait_level(
      &run, [](const std::string &l) { return menu_walk_row_of(l, "core_options") >= 0; }, &line))
      << report();
   // The entry of the content running opens the quick menu: closed first.
   ASSERT_TRUE(menu_walk_to(&run, "unload_core", &line, false) && menu_walk_press(&run, "Return")) << report();
   ASSERT_TRUE(menu_walk_wait_level(
      &run,
      [](const std::string &l) {
         return l.find("\"depth\":1,") != std::string::npos && menu_walk_row_of(l, "quick_menu") < 0;
      },
      &line))
      << report();
   ASSERT_TRUE(menu_walk_into(&run, "load_recent", &line)) << report();
   ASSERT_TRUE(menu_walk_to_row(&run, 0, &line)) << report();
   ASSERT_TRUE(menu_walk_into(&run, "rename_entry", &line, false) && menu_walk_press(&run, "Return")) << report();
   ASSERT_TRUE(type_line("Renamed")) << report();

   auto labels = [&]() {
      std::string json = dir.file("history.json");
      std::string out = "python:";
      if (test_shell_script(dir, "json",
                            "/usr/bin/python3 -c \"import json, sys; [print(i.get('label', '')) for i in "
                            "json.load(open(sys.argv[1]))['items']]\" '" +
                               test_unix_path(history) + "' > '" + test_unix_path(json) + "'") != 0)
         return std::string("unreadable");
      out += test_read_file(json);
      struct playlist *playlist = playlist_init(history.c_str(), 100);
      out += "own:";
      for (unsigned i = 0; playlist && i < playlist->size; i++)
         out += std::string(playlist->entries[i].label ? playlist->entries[i].label : "") + "\n";
      playlist_free(playlist);
      return out;
   };
   std::string seen;
   for (int i = 0; i < 100 && (seen = labels()) != "python:Renamed\nown:Renamed\n"; i++)
      Sleep(100);
   EXPECT_EQ(seen, "python:Renamed\nown:Renamed\n") << report();

   ASSERT_TRUE(menu_walk_into(&run, "delete_entry", &line, false) && menu_walk_press(&run, "Return")) << report();
   for (int i = 0; i < 100 && (seen = labels()) != "python:own:"; i++)
      Sleep(100);
   EXPECT_EQ(seen, "python:own:") << report();
   EXPECT_FALSE(file_there(history + ".tmp"));
}

// Kiosk mode with a password: the line shows stars, a wrong password says
// so and changes nothing, the right one ends kiosk mode.
TEST_F(menu_edits_end_to_end, the_kiosk_password_shows_as_stars_and_only_the_right_one_unlocks)
{
   std::string line;
   // The unlocking rows are the horizontal menu's.
   ASSERT_TRUE(start_without_content("kiosk_mode_enable = \"true\"\nkiosk_mode_password = \"Secret9\"\n", &line, "xmb"))
      << report();
   auto enter_password = [&](const std::string &text) {
      ASSERT_TRUE(menu_walk_into(&run, "menu_disable_kiosk_mode", &line, false) && menu_walk_press(&run, "Return"))
         << report();
      ASSERT_TRUE(program_keys_wait_dump(&run, [](const std::string &l) {
         return menu_walk_is_level(l) && l.find("\"line_input\":{") != std::string::npos;
      })) << report();
      ASSERT_TRUE(program_keys_send(&run, "type --delay 120 " + text)) << report();
      std::string stars(text.size(), '*');
      ASSERT_TRUE(program_keys_wait_dump(
         &run, [&](const std::string &l) { return l.find("\"" + stars + "\"") != std::string::npos; }, 20000, &line))
         << report();
      EXPECT_EQ(line.find(text), std::string::npos) << line;
      ASSERT_TRUE(menu_walk_press(&run, "Return")) << report();
   };
   ASSERT_NO_FATAL_FAILURE(enter_password("secret9"));
   Sleep(1000);
   ASSERT_NO_FATAL_FAILURE(enter_password("Secret9"));
   ASSERT_TRUE(menu_walk_wait_level(
      &run, [](const std::string &l) { return menu_walk_row_of(l, "menu_disable_kiosk_mode") < 0; }, &line, 20000))
      << report();
   ASSERT_TRUE(program_keys_send(&run, "keydown Escape") && program_keys_wait_exit(&run)) << report();
   EXPECT_EQ(program_keys_finish(&run).exit_code, 0u) << report();
   std::string saved = test_read_file(dir.file("menu.cfg"));
   EXPECT_NE(saved.find("kiosk_mode_enable = \"false\""), std::string::npos) << saved;
   EXPECT_EQ(saved.find("Secret9"), std::string::npos) << "sealed: " << saved;
   EXPECT_EQ(test_read_file(run.dump).find("Secret9"), std::string::npos);
}
} // namespace
