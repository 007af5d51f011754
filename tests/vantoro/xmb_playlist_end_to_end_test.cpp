#include "tests/support/test_support.h"
#include "tests/vantoro/menu_walk.h"
#include "tests/vantoro/program_keys.h"
#include "tests/vantoro/program_keys_fixture.h"
#include "tests/vantoro/screen_colour.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// Runs under an X server of its own (vantoro.xmb_playlist_under_a_display):
// vantoro.exe with the default menu driver, a playlist category beside the
// main menu and a snapshot picture for its first entry.
namespace
{
// The picture's one colour, apart from every colour the theme's icons and
// gradient use.
constexpr screen_rgb snap = {40, 200, 120};

class xmb_playlist_end_to_end : public program_keys_fixture
{
protected:
   xmb_playlist_end_to_end() : program_keys_fixture("xmb")
   {
   }

   // The large layout at 640 x 480 and the factor 100 (s = 640 / 1920).
   static constexpr float s = 640 * 100 * 5.208333333333333e-06f;
   static constexpr int icon = (int)(128 * s);
   static constexpr float screen_top = 288 * s, screen_left = 336 * s, spacing_h = 200 * s;

   // The rectangle beside the entries where the right thumbnail stands:
   // scaled to the thumbnail width, then fitted to the room between the
   // entries' column and the right margin, its top one icon below the
   // categories.
   static void snap_rectangle(float picture_w, float picture_h, float *left, float *top, float *w, float *h)
   {
      float gap = 4 * spacing_h - (float)(icon / 4);
      float right = 640.0f - (float)(icon / 6);
      float room = right - screen_left - spacing_h - gap;
      *w = 1024 * s;
      *h = *w * picture_h / picture_w;
      if (*w > room)
      {
         *h *= room / *w;
         *w = room;
      }
      if (screen_top + icon + *h >= 0.96f * 480)
      {
         float k = (0.96f * 480 - screen_top - icon) / *h;
         *w *= k;
         *h *= k;
      }
      *left = right - room + (room - *w) / 2;
      *top = screen_top + icon;
   }

   // The share of the pixels of the rectangle that hold the picture's
   // colour.
   static float snap_share(const std::vector<uint32_t> &pixels, int x0, int y0, int x1, int y1)
   {
      unsigned hits = 0, all = 0;
      for (int y = y0; y < y1; y++)
         for (int x = x0; x < x1; x++)
         {
            all++;
            hits += screen_colour_near(pixels[(size_t)y * 640 + x], snap, 12);
         }
      return all ? (float)hits / all : 0;
   }

   // Reads the screen back until check holds for it (the tweens and the
   // picture's load take their time); false after ten seconds.
   bool screen_until(const std::function<bool(const std::vector<uint32_t> &)> &check)
   {
      return screen_colour_until(&run, dir, [&](const std::vector<uint32_t> &pixels, unsigned width, unsigned height) {
         return width == 640 && height == 480 && check(pixels);
      });
   }
};

// Right from the main menu opens the playlist's category; its selected
// entry's snapshot, found by the playlist's name and the entry's label,
// fills the rectangle beside the entries, and only there.
TEST_F(xmb_playlist_end_to_end, the_selected_entrys_snapshot_fills_its_place_beside_the_entries)
{
   const int picture_w = 64, picture_h = 48;
   std::string playlists = dir.file("playlists"), thumbnails = dir.file("thumbnails");
   // The folders do not exist yet, so their Unix names come from the
   // scratch folder's.
   const std::string unix_snaps = test_unix_path(dir.path) + "/thumbnails/Vantoro Test/Named_Snaps";
   const std::string colour =
      "rgb(" + std::to_string(snap.r) + "," + std::to_string(snap.g) + "," + std::to_string(snap.b) + ")";
   ASSERT_EQ(test_shell_script(dir, "snap",
                               "mkdir -p '" + test_unix_path(dir.path) + "/playlists' '" + unix_snaps +
                                  "' && convert -size " + std::to_string(picture_w) + "x" + std::to_string(picture_h) +
                                  " 'xc:" + colour + "' 'PNG24:" + unix_snaps + "/Green Game.png'"),
             0);
   ASSERT_TRUE(test_write_file(playlists + "\\Vantoro Test.lpl",
                               "{\n  \"version\": \"1.0\",\n  \"items\": [\n"
                               "    {\"path\": \"Z:/nowhere/green.bin\", \"label\": \"Green Game\", "
                               "\"core_path\": \"DETECT\", \"core_name\": \"DETECT\", \"crc32\": \"00000000|crc\", "
                               "\"db_name\": \"Vantoro Test.lpl\"},\n"
                               "    {\"path\": \"Z:/nowhere/other.bin\", \"label\": \"Other Game\", "
                               "\"core_path\": \"DETECT\", \"core_name\": \"DETECT\", \"crc32\": \"00000000|crc\", "
                               "\"db_name\": \"Vantoro Test.lpl\"}\n  ]\n}\n"));

   // The other tabs off, so the playlist's category is the next one.
   std::string config = program_keys_menu_config("xmb");
   config += "assets_directory = \"" + dir.path + "\"\nmenu_shader_pipeline = \"0\"\nvideo_scale = \"2.0\"\n" +
             "playlist_directory = \"" + playlists + "\"\nthumbnails_directory = \"" + thumbnails + "\"\n" +
             "menu_thumbnails = \"1\"\nmenu_left_thumbnails = \"0\"\nxmb_vertical_thumbnails = \"false\"\n"
             "content_show_settings = \"false\"\ncontent_show_history = \"false\"\n"
             "content_show_favorites = \"false\"\ncontent_show_images = \"false\"\n"
             "content_show_music = \"false\"\ncontent_show_netplay = \"false\"\ncontent_show_add = \"false\"\n";
   ASSERT_TRUE(test_write_file(dir.file("xmb.cfg"), config));
   run.dump = dir.file("menu.dump");
   ASSERT_TRUE(program_keys_start_without_content(&run, {"-c", dir.file("xmb.cfg"), "-v"}, {}, run.dump)) << report();
   std::string level;
   ASSERT_TRUE(menu_walk_wait_level(
      &run, [](const std::string &l) { return l.find("\"label\":\"main_menu\"") != std::string::npos; }, &level))
      << report();

   float left = 0, top = 0, w = 0, h = 0;
   snap_rectangle(picture_w, picture_h, &left, &top, &w, &h);
   // Inside, a margin of the edges' blending spared; outside, a band of
   // the same size round it.
   const int x0 = (int)left + 3, y0 = (int)top + 3, x1 = (int)(left + w) - 3, y1 = (int)(top + h) - 3;
   ASSERT_TRUE(x0 > 8 && y0 > 8 && x1 < 632 && y1 < 472 && x1 - x0 > 40 && y1 - y0 > 40)
      << left << " " << top << " " << w << " " << h;
   ASSERT_TRUE(screen_until([&](const std::vector<uint32_t> &p) { return snap_share(p, x0, y0, x1, y1) == 0; }))
      << "no picture on the main menu\n"
      << report();

   ASSERT_TRUE(menu_walk_press_until(
      &run, "Right", [](const std::string &l) { return menu_walk_row_with_path(l, "Green Game") == 0; }, &level))
      << report();
   ASSERT_EQ(menu_walk_row_with_path(level, "Other Game"), 1) << level;
   float inside = 0, above = 1, below = 1, before = 1, after = 1;
   bool shown = screen_until([&](const std::vector<uint32_t> &p) {
      inside = snap_share(p, x0, y0, x1, y1);
      above = snap_share(p, x0, y0 - 10, x1, y0 - 6);
      below = snap_share(p, x0, y1 + 6, x1, y1 + 10);
      before = snap_share(p, x0 - 10, y0, x0 - 6, y1);
      after = snap_share(p, x1 + 6, y0, x1 + 10, y1);
      return inside >= 0.98f && above == 0 && below == 0 && before == 0 && after == 0;
   });
   EXPECT_TRUE(shown) << "inside " << inside << ", above " << above << ", below " << below << ", left " << before
                      << ", right " << after << "\n"
                      << report();

   ASSERT_TRUE(program_keys_send(&run, "keydown Escape")) << report();
   ASSERT_TRUE(program_keys_wait_exit(&run)) << report();
   EXPECT_EQ(program_keys_finish(&run).exit_code, 0u) << report();
}
} // namespace
