#include "tests/support/test_support.h"
#include "tests/vantoro/menu_walk.h"
#include "tests/vantoro/program_keys.h"
#include "tests/vantoro/program_keys_fixture.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <sstream>
#include <string>
#include <vector>

// These run under an X server of their own
// (vantoro.settings_video_input_under_a_display): vantoro.exe without
// content and with the kgui menu, the video, input and recording settings
// reached and changed with keys, each value read from the menu's dump and
// from the configuration saved at exit.
namespace
{
class settings_video_input_end_to_end : public program_keys_runs_fixture
{
protected:
   // One press of key: the row of setting shows value.
   void step(const std::string &setting, const std::string &key, const std::string &value, std::string *line)
   {
      SCOPED_TRACE(setting + ": " + key + " to " + value);
      ASSERT_TRUE(menu_walk_press(run, key)) << report();
      ASSERT_TRUE(menu_walk_wait_level(
         run, [&](const std::string &l) { return menu_walk_printed_of(l, setting) == value; }, line, 10000))
         << report();
   }
   // Escape ends the run, which saves its configuration.
   std::string end_and_read_saved(void)
   {
      EXPECT_TRUE(program_keys_send(run, "keydown Escape") && program_keys_wait_exit(run)) << report();
      EXPECT_EQ(program_keys_finish(run).exit_code, 0u) << report();
      return test_read_file(config_file);
   }
   std::string config(const std::string &extra)
   {
      return program_keys_menu_config("kgui", true) + "kgui_show_start_screen = \"false\"\n" + extra;
   }
};

// The lines of after that are not where before has them: one saved
// configuration beside another.
std::vector<std::string> lines_changed(const std::string &before, const std::string &after)
{
   auto split = [](const std::string &text) {
      std::vector<std::string> lines;
      std::istringstream in(text);
      for (std::string line; std::getline(in, line);)
         lines.push_back(line);
      return lines;
   };
   std::vector<std::string> old_lines = split(before), new_lines = split(after), changed;
   for (size_t i = 0; i < new_lines.size(); i++)
      if (i >= old_lines.size() || old_lines[i] != new_lines[i])
         changed.push_back(new_lines[i]);
   if (old_lines.size() > new_lines.size())
      changed.push_back("(" + std::to_string(old_lines.size() - new_lines.size()) + " lines fewer)");
   return changed;
}

TEST_F(settings_video_input_end_to_end, the_window_opacity_from_an_old_file_steps_into_its_range)
{
   // Past the end of the range, right comes round to the first value with
   // wrap-around and stops at the last without.
   const struct
   {
      const char *wraparound, *after;
   } cases[] = {{"true", "1"}, {"false", "100"}};
   for (const auto &c : cases)
   {
      SCOPED_TRACE(std::string("wrap-around ") + c.wraparound);
      const std::string settings = config(std::string("video_window_opacity = \"250\"\n") +
                                          "menu_navigation_wraparound_enable = \"" + c.wraparound + "\"\n");
      // The same walk without the press, for the file an unchanged run saves.
      std::string line;
      ASSERT_TRUE(start_next(settings)) << report();
      ASSERT_TRUE(menu_walk_to_settings_row(run, "video_settings", "video_window_opacity", &line)) << report();
      ASSERT_TRUE(menu_walk_to(run, "video_window_opacity", &line, false)) << report();
      const std::string unchanged = end_and_read_saved();

      ASSERT_TRUE(start_next(settings)) << report();
      ASSERT_TRUE(menu_walk_to_settings_row(run, "video_settings", "video_window_opacity", &line)) << report();
      ASSERT_TRUE(menu_walk_to(run, "video_window_opacity", &line, false)) << report();
      ASSERT_NO_FATAL_FAILURE(step("video_window_opacity", "Right", c.after, &line));
      const std::string saved = end_and_read_saved();
      EXPECT_EQ(lines_changed(unchanged, saved),
                (std::vector<std::string>{std::string("video_window_opacity = \"") + c.after + "\""}))
         << saved;
      if (testing::Test::HasFailure())
         return;
   }
}

// The main window's client area now; a restart of the drivers may have
// made the window anew.
SIZE client_size(program_keys_run *run)
{
   run->window = FindWindowW(L"Vantoro", NULL);
   RECT client = {};
   if (run->window)
      GetClientRect(run->window, &client);
   return {client.right, client.bottom};
}

// large is what a scale of 4 gives where small was what 3 gave: a third
// larger each way (the display, 1920x1080, holds both windows whole).
bool scaled_by_a_third(SIZE small, SIZE large)
{
   return small.cx > 0 && small.cy > 0 && labs(3 * large.cx - 4 * small.cx) <= 3 &&
          labs(3 * large.cy - 4 * small.cy) <= 3;
}

TEST_F(settings_video_input_end_to_end, a_new_window_scale_resizes_the_window_and_the_next_run_starts_with_it)
{
   // From the default scale, 3, to 4.
   ASSERT_TRUE(start_next(config("video_window_save_positions = \"false\"\n"))) << report();
   std::string line;
   ASSERT_TRUE(menu_walk_to_settings_row(run, "video_settings", "video_scale", &line)) << report();
   EXPECT_EQ(menu_walk_printed_of(line, "video_scale"), "3.0x") << line;
   SIZE before = client_size(run);
   ASSERT_TRUE(menu_walk_to(run, "video_scale", &line, false)) << report();
   ASSERT_NO_FATAL_FAILURE(step("video_scale", "Right", "4.0x", &line));
   // The drivers start again with the window the new scale gives.
   SIZE after = {};
   for (int i = 0; i < 600 && !scaled_by_a_third(before, after); i++)
   {
      Sleep(100);
      after = client_size(run);
   }
   EXPECT_TRUE(scaled_by_a_third(before, after))
      << before.cx << "x" << before.cy << " then " << after.cx << "x" << after.cy;
   ASSERT_TRUE(program_keys_focus(run)) << report();
   std::string saved = end_and_read_saved();
   ASSERT_NE(saved.find("video_scale = \"4.0"), std::string::npos) << saved;

   ASSERT_TRUE(start_next(saved)) << report();
   SIZE second = client_size(run);
   EXPECT_EQ(second.cx, after.cx);
   EXPECT_EQ(second.cy, after.cy);
   EXPECT_TRUE(program_keys_send(run, "keydown Escape") && program_keys_wait_exit(run)) << report();
}

TEST_F(settings_video_input_end_to_end, a_bind_of_the_first_user_is_set_by_the_key_pressed)
{
   // Time enough for a loaded machine; the key is taken once held a second.
   ASSERT_TRUE(start_next(config("input_bind_timeout = \"30\"\n"))) << report();
   std::string line;
   ASSERT_TRUE(menu_walk_to_settings_row(run, "input_settings", "1_input_binds_list", &line)) << report();
   ASSERT_TRUE(menu_walk_to(run, "1_input_binds_list", &line)) << report();
   ASSERT_TRUE(menu_walk_shows(
      run, [](const std::string &l) { return menu_walk_row_of(l, "p1_b") >= 0; }, &line))
      << report();
   EXPECT_EQ(menu_walk_printed_of(line, "p1_b"), "(Key: z)") << line;
   ASSERT_TRUE(menu_walk_to(run, "p1_b", &line)) << report();
   // The prompt names the button and counts its time-out down.
   ASSERT_TRUE(program_keys_wait_dump(
      run,
      [](const std::string &l) {
         return l.find("press keyboard, mouse or joypad") != std::string::npos &&
                l.find("(timeout ") != std::string::npos;
      },
      30000, &line))
      << report();
   ASSERT_TRUE(program_keys_send(run, "keydown g")) << report();
   bool bound = menu_walk_wait_level(
      run, [](const std::string &l) { return menu_walk_printed_of(l, "p1_b") == "(Key: g)"; }, &line, 30000);
   ASSERT_TRUE(program_keys_send(run, "keyup g")) << report();
   ASSERT_TRUE(bound) << report();
   std::string saved = end_and_read_saved();
   EXPECT_NE(saved.find("input_player1_b = \"g\""), std::string::npos) << saved;
}

TEST_F(settings_video_input_end_to_end, the_stream_key_never_shows_in_the_dump_the_log_or_the_saved_file)
{
   const std::string key = "e2e-stream-key-7c41";
   // A recording driver named (the menu shows the group only then) and
   // everything logged.
   ASSERT_TRUE(start_next(config("youtube_stream_key = \"" + key +
                                 "\"\nstreaming_mode = \"0\"\nrecord_driver = \"file\"\nlog_verbosity = \"true\"\n")))
      << report();
   std::string line;
   ASSERT_TRUE(menu_walk_to_settings_row(run, "recording_settings", "streaming_mode", &line)) << report();
   ASSERT_TRUE(menu_walk_to(run, "streaming_mode", &line, false)) << report();
   std::string before = menu_walk_printed_of(line, "streaming_mode");
   ASSERT_TRUE(menu_walk_press(run, "Right")) << report();
   ASSERT_TRUE(menu_walk_wait_level(
      run, [&](const std::string &l) { return menu_walk_printed_of(l, "streaming_mode") != before; }, &line, 10000))
      << report();
   EXPECT_EQ(menu_walk_printed_of(line, "streaming_url"), "********") << line;
   std::string saved = end_and_read_saved();
   EXPECT_NE(saved.find("streaming_mode = \"1\""), std::string::npos) << saved;
   EXPECT_NE(saved.find("video_stream_url = \"dpapi:"), std::string::npos) << saved;
   EXPECT_EQ(saved.find(key), std::string::npos) << saved;
   EXPECT_EQ(test_read_file(run->dump).find(key), std::string::npos);
   EXPECT_EQ(run->result.out.find(key), std::string::npos);
   EXPECT_EQ(run->result.err.find(key), std::string::npos);
}
} // namespace
