#include "tests/support/test_support.h"
#include "tests/vantoro/menu_walk.h"
#include "tests/vantoro/program_keys.h"
#include "tests/vantoro/program_keys_fixture.h"
#include "tests/vantoro/screen_colour.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// These run under an X server of their own (vantoro.keys_under_a_display):
// vantoro.exe with the default menu driver and the theme the build drew,
// the menu shown and hidden by its key while the core runs.
namespace
{
class xmb_keys_end_to_end : public program_keys_fixture
{
protected:
   xmb_keys_end_to_end() : program_keys_fixture("xmb")
   {
   }

   std::string video_driver = "d3d11";

   // The configuration of a run with xmb over the copied theme, and
   // extra lines.
   std::string config_file(const std::string &extra = "")
   {
      std::string config = program_keys_menu_config("xmb", false, video_driver);
      config += "assets_directory = \"" + dir.path + "\"\n" + extra;
      std::string file = dir.file("xmb.cfg");
      return test_write_file(file, config) ? file : "";
   }

   bool start(const std::string &extra = "", const std::vector<std::pair<std::string, std::string>> &env = {})
   {
      std::string config = config_file(extra);
      std::string content = dir.file("game.bin");
      if (config.empty() || !test_write_file(content, "content"))
         return false;
      run.dump = dir.file("menu.dump");
      std::vector<std::pair<std::string, std::string>> all = env;
      all.emplace_back("VANTORO_MENU_DUMP", run.dump);
      return program_keys_start(
         &run, {"-v", "-c", config, "-L", test_core_library_path("test_core.dll"), "--max-frames", "1000000", content},
         all, dir.file("core.log"));
   }

   // The dump's action lines of one action: its acceleration, and the hold
   // time the repeat had counted when it fired with the part the pass
   // before added.
   struct action_line
   {
      unsigned accel;
      unsigned held_ms;
      unsigned pass_ms;
   };
   std::vector<action_line> actions(unsigned action)
   {
      static const std::regex pattern("\\{\"event\":\"action\",\"action\":(\\d+),\"usec\":\\d+,\"accel\":(\\d+),"
                                      "\"held_ms\":(\\d+),\"pass_ms\":(\\d+)\\}");
      std::vector<action_line> found;
      std::istringstream lines(test_read_file(run.dump));
      std::string line;
      std::smatch match;
      while (std::getline(lines, line))
         if (std::regex_match(line, match, pattern) && std::stoul(match[1]) == action)
            found.push_back(
               {(unsigned)std::stoul(match[2]), (unsigned)std::stoul(match[3]), (unsigned)std::stoul(match[4])});
      return found;
   }

   const program_run_result &quit(void)
   {
      program_keys_send(&run, "keydown Escape");
      program_keys_wait_exit(&run);
      program_keys_send(&run, "keyup Escape");
      return program_keys_finish(&run);
   }

   static unsigned count(const std::string &text, const std::string &what)
   {
      unsigned n = 0;
      for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
         n++;
      return n;
   }
};

TEST_F(xmb_keys_end_to_end, the_menu_shows_and_hides_on_its_key_over_the_running_core)
{
   ASSERT_TRUE(start()) << run.error;
   for (unsigned i = 0; i < 10; i++)
      ASSERT_TRUE(menu_walk_toggle(&run, i % 2 == 0)) << "press " << i + 1 << ": " << run.error;
   // The core still runs with the menu hidden again.
   ASSERT_TRUE(program_keys_wait_log(&run, [](const std::string &l) { return l.rfind("kelo_run", 0) == 0; }))
      << run.error;
   const program_run_result &result = quit();
   EXPECT_EQ(result.exit_code, 0u) << result.err;
   EXPECT_NE(result.err.find("Found menu display driver: \"d3d11\""), std::string::npos) << result.err;
   EXPECT_EQ(count(result.err, "Asset missing"), 0u) << result.err;
   EXPECT_EQ(count(result.err, "Critical asset"), 0u) << result.err;
}

TEST_F(xmb_keys_end_to_end, one_missing_icon_gives_exactly_its_warning)
{
   ASSERT_TRUE(DeleteFileA((dir.path + "\\xmb\\monochrome\\png\\movie.png").c_str()));
   ASSERT_TRUE(start()) << run.error;
   ASSERT_TRUE(menu_walk_toggle(&run, true)) << run.error;
   ASSERT_TRUE(menu_walk_toggle(&run, false)) << run.error;
   const program_run_result &result = quit();
   EXPECT_EQ(result.exit_code, 0u) << result.err;
   EXPECT_EQ(count(result.err, "Asset missing"), 1u) << result.err;
   EXPECT_EQ(count(result.err, "[XMB] Asset missing: " + dir.path + "\\xmb\\monochrome\\png\\movie.png"), 1u)
      << result.err;
   EXPECT_EQ(count(result.err, "Critical asset"), 0u) << result.err;
}

// Without content the menu shows at once; Down held moves at once, after
// 200 ms and then every 100 ms, one more acceleration step each time;
// released, the next press starts again from 0. The pace is read in the
// menu's own pass times, which a loaded machine stretches as it likes: a
// repeat comes on the first pass whose counted hold reaches its threshold.
TEST_F(xmb_keys_end_to_end, a_held_down_repeats_at_its_pace_and_speeds_up)
{
   std::string config = config_file();
   ASSERT_FALSE(config.empty());
   ASSERT_TRUE(program_keys_start_without_content(&run, {"-c", config, "-v"}, {}, dir.file("menu.dump"))) << report();
   ASSERT_TRUE(program_keys_wait_dump(&run, [](const std::string &l) {
      return l.rfind("{\"event\":\"level\",\"depth\":1,\"label\":\"main_menu\"", 0) == 0;
   })) << report();
   const std::string down = "{\"event\":\"action\",\"action\":2,";
   auto is_down = [&](const std::string &l) { return l.rfind(down, 0) == 0; };
   ASSERT_TRUE(program_keys_send(&run, "keydown Down")) << report();
   for (int i = 0; i < 6; i++)
      ASSERT_TRUE(program_keys_wait_dump(&run, is_down)) << "move " << i + 1 << ": " << report();
   ASSERT_TRUE(program_keys_send(&run, "keyup Down")) << report();
   ASSERT_TRUE(program_keys_wait_dump(&run, [](const std::string &l) { return l == "{\"event\":\"hold_ended\"}"; }))
      << report();

   std::vector<action_line> downs = actions(2);
   ASSERT_GE(downs.size(), 6u) << report();
   EXPECT_EQ(downs[0].accel, 0u);
   EXPECT_EQ(downs[0].held_ms, 0u) << "the press moves at once";
   for (size_t i = 1; i < downs.size(); i++)
   {
      SCOPED_TRACE(i);
      EXPECT_EQ(downs[i].accel, (unsigned)i) << "one more step a repeat";
      unsigned threshold = i == 1 ? 200 : 100;
      EXPECT_GE(downs[i].held_ms, threshold);
      EXPECT_LT(downs[i].held_ms - downs[i].pass_ms, threshold) << "the first pass past it, not a later one";
   }

   size_t before = downs.size();
   ASSERT_TRUE(program_keys_send(&run, "keydown Down")) << report();
   ASSERT_TRUE(program_keys_wait_dump(&run, is_down)) << report();
   ASSERT_TRUE(program_keys_send(&run, "keyup Down")) << report();
   downs = actions(2);
   ASSERT_GT(downs.size(), before);
   EXPECT_EQ(downs[before].accel, 0u) << "the release ended the acceleration";
   EXPECT_EQ(downs[before].held_ms, 0u) << "and the hold";

   ASSERT_TRUE(program_keys_send(&run, "keydown Escape")) << report();
   ASSERT_TRUE(program_keys_wait_exit(&run)) << report();
   EXPECT_EQ(program_keys_finish(&run).exit_code, 0u) << report();
}

// With the core running behind the menu, z (B, cancel) is the menu's while
// it shows and the core's once it is hidden.
TEST_F(xmb_keys_end_to_end, z_is_the_menus_while_it_shows_and_the_cores_after)
{
   ASSERT_TRUE(start("menu_pause_kelora = \"false\"\nmenu_unified_controls = \"true\"\n"
                     "menu_swap_ok_cancel_buttons = \"false\"\n",
                     {{"TEST_CORE_LOG_INPUT", "1"}}))
      << report();
   auto z_pressed = [](const std::string &l) {
      unsigned mask = 0;
      return program_keys_input_mask(l, &mask) && (mask & 1u);
   };
   ASSERT_TRUE(menu_walk_toggle(&run, true)) << report();
   ASSERT_TRUE(program_keys_send(&run, "keydown z")) << report();
   ASSERT_TRUE(program_keys_wait_dump(&run, [](const std::string &l) {
      return l.rfind("{\"event\":\"action\",\"action\":8,", 0) == 0;
   })) << report();
   EXPECT_FALSE(program_keys_wait_log(&run, z_pressed, 1000)) << "the core read z under the menu";
   ASSERT_TRUE(program_keys_wait_log(&run, [](const std::string &l) { return l.rfind("kelo_run", 0) == 0; }))
      << "the core runs on behind the menu";
   ASSERT_TRUE(program_keys_send(&run, "keyup z")) << report();
   size_t cancels = actions(8).size();

   ASSERT_TRUE(menu_walk_toggle(&run, false)) << report();
   ASSERT_TRUE(program_keys_send(&run, "keydown z")) << report();
   EXPECT_TRUE(program_keys_wait_log(&run, z_pressed)) << report();
   ASSERT_TRUE(program_keys_send(&run, "keyup z")) << report();
   EXPECT_EQ(actions(8).size(), cancels) << "z reached the core, not the menu";
   const program_run_result &result = quit();
   EXPECT_EQ(result.exit_code, 0u) << result.err;
}

// The labels of a level line's rows, in order.
std::vector<std::string> row_labels(const std::string &line)
{
   static const std::regex row(
      "\\{\"type\":-?\\d+,\"path\":(?:\"(?:[^\"\\\\]|\\\\.)*\"|null),\"label\":\"((?:[^\"\\\\]|\\\\.)*)\"");
   std::vector<std::string> labels;
   size_t from = line.find("\"rows\":[");
   if (from == std::string::npos)
      return labels;
   for (std::sregex_iterator it(line.begin() + from, line.end(), row), end; it != end; ++it)
      labels.push_back((*it)[1]);
   return labels;
}

// Without content, the main menu the driver composes under each condition
// of its rows: what kiosk mode hides, and the rows a password adds to win
// back what it locks away. A row comes only with its setting record: under
// this driver adding content is a tab of its own, and this platform has no
// reboot or shutdown records, so those rows never show; with every view
// off the menu is empty and still runs.
struct main_menu_case
{
   const char *name;
   const char *extra;
   std::vector<std::string> rows;
};

class xmb_main_menu_end_to_end : public xmb_keys_end_to_end, public ::testing::WithParamInterface<main_menu_case>
{
};

TEST_P(xmb_main_menu_end_to_end, the_main_menu_holds_the_rows_its_conditions_allow)
{
   std::string config = config_file(GetParam().extra);
   ASSERT_FALSE(config.empty());
   ASSERT_TRUE(program_keys_start_without_content(&run, {"-c", config, "-v"}, {}, dir.file("menu.dump"))) << report();
   std::string level;
   bool found = program_keys_wait_dump(
      &run,
      [&](const std::string &l) {
         if (l.rfind("{\"event\":\"level\",\"depth\":1,\"label\":\"main_menu\"", 0) != 0)
            return false;
         level = l;
         return row_labels(l) == GetParam().rows;
      },
      20000);
   EXPECT_TRUE(found) << "last main menu: " << level << "\n" << report();
   ASSERT_TRUE(program_keys_send(&run, "keydown Escape")) << report();
   ASSERT_TRUE(program_keys_wait_exit(&run)) << report();
   EXPECT_EQ(program_keys_finish(&run).exit_code, 0u) << report();
}

INSTANTIATE_TEST_SUITE_P(
   conditions, xmb_main_menu_end_to_end,
   ::testing::Values(main_menu_case{"no_core",
                                    "",
                                    {"load_core", "load_content", "online_updater", "information_list",
                                     "configurations_list", "help_list", "quit_vantoro"}},
                     main_menu_case{"kiosk",
                                    "kiosk_mode_enable = \"true\"\n",
                                    {"load_core", "load_content", "information_list", "help_list", "quit_vantoro"}},
                     main_menu_case{"kiosk_with_password",
                                    "kiosk_mode_enable = \"true\"\nkiosk_mode_password = \"open sesame\"\n",
                                    {"load_core", "load_content", "menu_disable_kiosk_mode", "information_list",
                                     "help_list", "quit_vantoro"}},
                     main_menu_case{"settings_hidden",
                                    "content_show_settings = \"false\"\n",
                                    {"load_core", "load_content", "online_updater", "information_list",
                                     "configurations_list", "help_list", "quit_vantoro"}},
                     main_menu_case{
                        "settings_hidden_with_a_password",
                        "content_show_settings = \"false\"\ncontent_show_settings_password = \"open sesame\"\n",
                        {"load_core", "load_content", "online_updater", "xmb_main_menu_enable_settings",
                         "information_list", "configurations_list", "help_list", "quit_vantoro"}},
                     main_menu_case{"views_off",
                                    "menu_show_load_core = \"false\"\nmenu_show_load_content = \"false\"\n"
                                    "menu_show_online_updater = \"false\"\nmenu_show_information = \"false\"\n"
                                    "menu_show_configurations = \"false\"\nmenu_show_help = \"false\"\n"
                                    "menu_show_quit_vantoro = \"false\"\nmenu_show_reboot = \"false\"\n"
                                    "menu_show_shutdown = \"false\"\n",
                                    {}}),
   [](const ::testing::TestParamInfo<main_menu_case> &info) { return std::string(info.param.name); });

// The screen as users see it: the window at 640 x 480, so the large
// layout at the factor 100 (s = 640 / 1920), with the ordinary background,
// on each video driver whose window reads back.
class xmb_screen_end_to_end : public xmb_keys_end_to_end, public ::testing::WithParamInterface<const char *>
{
protected:
   xmb_screen_end_to_end()
   {
      video_driver = GetParam();
   }

   // The layout's values at 640 x 480.
   static constexpr float s = 640 * 100 * 5.208333333333333e-06;
   static constexpr int icon = (int)(128 * s);
   static constexpr float screen_top = 288 * s, screen_left = 336 * s;
   static constexpr float spacing_h = 200 * s, spacing_v = 64 * s;

   bool start_menu(const std::string &extra = "", const std::vector<std::pair<std::string, std::string>> &env = {})
   {
      std::string config = config_file("menu_shader_pipeline = \"0\"\nvideo_scale = \"2.0\"\n" + extra);
      return !config.empty() &&
             program_keys_start_without_content(&run, {"-c", config, "-v"}, env, dir.file("menu.dump")) &&
             menu_walk_wait_level(
                &run, [](const std::string &l) { return l.find("\"label\":\"main_menu\"") != std::string::npos; },
                &level);
   }

   // The colour the build drew the icon file in.
   screen_rgb icon_color(const std::string &name)
   {
      screen_rgb c = {-1, -1, -1};
      if (!screen_colour_of_icon(dir.path, name, &c))
         ADD_FAILURE() << name << " has no colour";
      return c;
   }

   // Whether the 5 x 5 pixels round (x, y) hold the colour, dimmed by an
   // alpha of 0.6 or more over the dark background.
   bool shows(const std::vector<uint32_t> &pixels, unsigned width, unsigned height, float x, float y, screen_rgb want)
   {
      unsigned hits = 0;
      for (int dy = -2; dy <= 2; dy++)
         for (int dx = -2; dx <= 2; dx++)
         {
            int px = (int)x + dx, py = (int)y + dy;
            if (px >= 0 && py >= 0 && px < (int)width && py < (int)height &&
                screen_colour_dimmed(pixels[(size_t)py * width + px], want))
               hits++;
         }
      return hits >= 20;
   }

   // Reads the screen back until check holds for it (the menu's tweens
   // and the welcome box take their time); false after ten seconds.
   bool screen_until(const std::function<bool(const std::vector<uint32_t> &, unsigned, unsigned)> &check)
   {
      return screen_colour_until(&run, dir, [&](const std::vector<uint32_t> &pixels, unsigned width, unsigned height) {
         return width == 640 && height == 480 && check(pixels, width, height);
      });
   }

   // The centre of category i's icon while category 0 is the current one,
   // at depth 1 or deeper (the row moves left with the entries).
   static float category_x(unsigned i, int depth = 1)
   {
      return (depth > 1 ? -2 * icon : 0) + screen_left + i * spacing_h;
   }

   std::string level;
};

// The selected entry stands in the active place, its icon at the column's
// left and its label in the label box right of it; Down brings the next
// entry there and moves the first up above it, at half size.
TEST_P(xmb_screen_end_to_end, the_selected_entry_stands_in_the_active_place_and_down_moves_the_next_there)
{
   ASSERT_TRUE(start_menu()) << report();
   ASSERT_EQ(menu_walk_row_of(level, "load_core"), 0) << level;
   ASSERT_EQ(menu_walk_row_of(level, "load_content"), 1) << level;
   const screen_rgb core = icon_color("core.png"), file = icon_color("file.png");
   const float column_x = screen_left + spacing_h;
   const float active_y = screen_top + spacing_v * 3;
   // Above the selection at depth 1: two spacings up.
   const float above_y = screen_top - spacing_v * 2;
   const int font = (int)(32 * s);
   const float label_left = column_x + 85 * s, label_base = active_y + font / 3.0f;
   // The label's pixels: the font colour (white) somewhere in its box.
   auto label_shown = [&](const std::vector<uint32_t> &p, unsigned w, unsigned) {
      unsigned white = 0;
      for (int y = (int)(label_base - font); y <= (int)(label_base + font / 3); y++)
         for (int x = (int)label_left; x < (int)label_left + 8 * font; x++)
         {
            uint32_t c = p[(size_t)y * w + x];
            white += (c >> 16 & 0xFF) > 200 && (c >> 8 & 0xFF) > 200 && (c & 0xFF) > 200;
         }
      return white >= 10;
   };
   ASSERT_TRUE(screen_until([&](const std::vector<uint32_t> &p, unsigned w, unsigned h) {
      return shows(p, w, h, column_x, active_y, core) && !shows(p, w, h, column_x, active_y, file) &&
             label_shown(p, w, h);
   })) << "Load Core selected\n"
       << report();

   ASSERT_TRUE(menu_walk_to(&run, "load_content", &level, false)) << report();
   ASSERT_TRUE(screen_until([&](const std::vector<uint32_t> &p, unsigned w, unsigned h) {
      return shows(p, w, h, column_x, active_y, file) && shows(p, w, h, column_x, above_y, core) &&
             label_shown(p, w, h);
   })) << "Load Content selected, Load Core above it\n"
       << report();

   ASSERT_TRUE(program_keys_send(&run, "keydown Escape")) << report();
   ASSERT_TRUE(program_keys_wait_exit(&run)) << report();
   EXPECT_EQ(program_keys_finish(&run).exit_code, 0u) << report();
}

// Entering a level: the arrow comes in left of its entries, where the
// column was, and the categories beside the current one fade away.
TEST_P(xmb_screen_end_to_end, entering_load_content_shows_the_arrow_and_fades_the_other_categories)
{
   ASSERT_TRUE(start_menu()) << report();
   const screen_rgb main = icon_color("vantoro.png"), settings = icon_color("settings.png"),
                    arrow = icon_color("arrow.png");
   // The entries move 2 icon sizes left; the arrow is one icon right of
   // the column's left edge, level with the selected entry.
   const float arrow_x = -2 * icon + screen_left + spacing_h + icon;
   const float arrow_y = screen_top + icon / 2.0f + spacing_v * 3 - icon / 2.0f;
   ASSERT_TRUE(screen_until([&](const std::vector<uint32_t> &p, unsigned w, unsigned h) {
      return shows(p, w, h, category_x(0), screen_top, main) && shows(p, w, h, category_x(1), screen_top, settings) &&
             !shows(p, w, h, arrow_x, arrow_y, arrow);
   })) << "the categories at the start\n"
       << report();

   ASSERT_TRUE(menu_walk_to(&run, "load_content", &level)) << report();
   // GDI draws its icons without their alpha: the others do not fade.
   const bool fades = video_driver != "gdi";
   ASSERT_TRUE(screen_until([&](const std::vector<uint32_t> &p, unsigned w, unsigned h) {
      return shows(p, w, h, arrow_x, arrow_y, arrow) && shows(p, w, h, category_x(0, 2), screen_top, main) &&
             (!fades || !shows(p, w, h, category_x(1, 2), screen_top, settings));
   })) << "the arrow and the current category alone\n"
       << report();

   ASSERT_TRUE(program_keys_send(&run, "keydown Escape")) << report();
   ASSERT_TRUE(program_keys_wait_exit(&run)) << report();
   EXPECT_EQ(program_keys_finish(&run).exit_code, 0u) << report();
}

// The cores folder is the build's test cores, the start directory a
// folder holding game.bin: Load Core loads test_core.dll, then Load
// Content runs game.bin with it, and the menu leaves the screen to the
// core's picture.
TEST_P(xmb_screen_end_to_end, load_core_then_load_content_runs_the_test_core_and_shows_its_picture)
{
   std::string setup = menu_walk_load_setup(&run, dir);
   ASSERT_FALSE(setup.empty());
   ASSERT_TRUE(start_menu(setup, {{"TEST_CORE_LOG", run.log}})) << report();
   ASSERT_TRUE(menu_walk_load_core_and_content(&run, "test_core.dll", "game.bin", "test core", &level)) << report();
   EXPECT_TRUE(menu_walk_content_runs(&run, dir, "game.bin")) << report();
}

INSTANTIATE_TEST_SUITE_P(d3d11, xmb_screen_end_to_end, ::testing::Values("d3d11"),
                         [](const ::testing::TestParamInfo<const char *> &info) { return std::string(info.param); });
// Direct3D 12 is left out: this Wine draws nothing of its menu; Direct3D
// 9's stock program needs a compiler this Wine does not have.
INSTANTIATE_TEST_SUITE_P(drivers, xmb_screen_end_to_end, ::testing::Values("d3d10", "gdi"),
                         [](const ::testing::TestParamInfo<const char *> &info) { return std::string(info.param); });
} // namespace
