#include "tests/support/test_support.h"
#include "tests/vantoro/menu_walk.h"
#include "tests/vantoro/program_keys.h"
#include "tests/vantoro/program_keys_fixture.h"
#include "tests/vantoro/screen_colour.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "gfx/drivers_font_renderer/bitmap_font_table.h"

// Under an X server of its own (vantoro.titles_under_a_display): the
// software-drawn menu's title strip and rows read back from the screen,
// glyph by glyph, as the user sees them.
namespace
{
// kgui's picture and where it writes: the title centred on the top band,
// list rows from a ninth of the height down, 6 pixels a character.
enum
{
   PICTURE_WIDTH = 320,
   PICTURE_HEIGHT = 240,
   BORDER = PICTURE_WIDTH / 21,
   CHARS_PER_LINE = (PICTURE_WIDTH - 2 * BORDER) / 6,
   LIST_TOP = PICTURE_HEIGHT / 9,
   ROW_HEIGHT = 11,
   ADVANCE = 6
};

// Theme colours (RGBA4444 on screen: every nibble doubled) far apart, so a
// pixel tells text from background.
const char theme[] = "kgui_entry_normal_color = \"0xFFFFFFFF\"\n"
                     "kgui_entry_hover_color = \"0xFF00FF00\"\n"
                     "kgui_title_color = \"0xFFFF362B\"\n"
                     "kgui_bg_dark_color = \"0xFF202020\"\n"
                     "kgui_bg_light_color = \"0xFF404040\"\n"
                     "kgui_border_dark_color = \"0xFF202020\"\n"
                     "kgui_border_light_color = \"0xFF404040\"\n";
const uint32_t title_rgb = 0xFF3322, normal_rgb = 0xFFFFFF, hover_rgb = 0x00FF00;

// The password only this run's configuration knows.
const char password[] = "Qx7Vb2Kp";

// kgui's picture, brought down from the window's client area.
struct picture
{
   std::vector<uint32_t> rgb; // PICTURE_WIDTH x PICTURE_HEIGHT, 0xRRGGBB
   bool is(int x, int y, uint32_t colour) const
   {
      if (x < 0 || y < 0 || x >= PICTURE_WIDTH || y >= PICTURE_HEIGHT || rgb.empty())
         return false;
      uint32_t p = rgb[(size_t)y * PICTURE_WIDTH + x];
      for (int shift = 0; shift < 24; shift += 8)
         if (abs((int)(p >> shift & 0xFF) - (int)(colour >> shift & 0xFF)) > 2)
            return false;
      return true;
   }
};

bool glyph_bit(unsigned char c, unsigned row, unsigned column)
{
   unsigned bit = row * BITMAP_FONT_GLYPH_WIDTH + column;
   return bitmap_font_table[c][bit / 8] & (1u << (bit % 8));
}

// The character drawn in colour at (x, y), '?' when no glyph matches
// (glyphs without a set bit read as a blank).
char glyph_at(const picture &pic, int x, int y, uint32_t colour)
{
   for (int c = ' '; c < 127; c++)
   {
      bool same = true;
      for (unsigned row = 0; row < BITMAP_FONT_GLYPH_HEIGHT && same; row++)
         for (unsigned column = 0; column < BITMAP_FONT_GLYPH_WIDTH && same; column++)
            same = glyph_bit((unsigned char)c, row, column) == pic.is(x + (int)column, y + (int)row, colour);
      if (same)
         return (char)c;
   }
   return '?';
}

// A list row as text, its trailing blanks dropped.
std::string row_text(const picture &pic, unsigned row, uint32_t colour)
{
   std::string text;
   for (int i = 0; i < CHARS_PER_LINE + 10; i++)
      text += glyph_at(pic, BORDER + ADVANCE * i, LIST_TOP + ROW_HEIGHT * (int)row, colour);
   text.erase(text.find_last_not_of(' ') + 1);
   return text;
}

class menu_titles_end_to_end : public program_keys_fixture
{
protected:
   bool start(void)
   {
      std::string theme_file = dir.file("theme.cfg");
      std::string config = program_keys_menu_config("kgui");
      config += "kgui_menu_color_theme = \"0\"\n"
                "kgui_menu_theme_preset = \"" +
                theme_file +
                "\"\n"
                "kgui_background_filler_thickness_enable = \"false\"\n"
                "kgui_border_filler_thickness_enable = \"false\"\n"
                "menu_linear_filter = \"false\"\n"
                "menu_show_advanced_settings = \"true\"\n"
                "kgui_show_start_screen = \"false\"\n"
                "video_scale = \"2.0\"\n"
                "netplay_password = \"" +
                std::string(password) + "\"\n";
      std::string config_file = dir.file("titles.cfg");
      if (!test_write_file(theme_file, theme) || !test_write_file(config_file, config))
         return false;
      return program_keys_start_without_content(&run, {"-v", "-c", config_file}, {}, dir.file("menu.dump"));
   }

   // The level in line, or a later one, is labelled label.
   bool shows_level(const std::string &label, std::string *line)
   {
      std::string want = "\"label\":\"" + label + "\"";
      return menu_walk_shows(
         &run, [&](const std::string &l) { return l.find(want) < l.find("\"rows\":["); }, line);
   }

   // The window's client area read from the screen and brought down to
   // kgui's picture by taking the middle of each upscaled pixel.
   picture capture(void)
   {
      picture pic;
      unsigned width = 0, height = 0;
      std::vector<uint32_t> area = program_keys_capture(&run, dir, &width, &height);
      if (width >= PICTURE_WIDTH && height >= PICTURE_HEIGHT)
         for (unsigned y = 0; y < PICTURE_HEIGHT; y++)
            for (unsigned x = 0; x < PICTURE_WIDTH; x++)
               pic.rgb.push_back(screen_colour_of_picture(area, width, height, x, y) & 0xFFFFFF);
      return pic;
   }

   // The title strip (the band of the title's glyphs, all the picture
   // wide) against title drawn in the bitmap font where kgui centres it:
   // the pixels that differ, -1 without a picture.
   static int title_strip_difference(const picture &pic, const std::string &title)
   {
      if (pic.rgb.empty())
         return -1;
      int x0 = BORDER + 3 * (CHARS_PER_LINE - (int)title.size());
      int differ = 0;
      for (int y = 0; y < BITMAP_FONT_GLYPH_HEIGHT; y++)
         for (int x = 0; x < PICTURE_WIDTH; x++)
         {
            int i = x - x0;
            bool want = i >= 0 && i < ADVANCE * (int)title.size() && i % ADVANCE < BITMAP_FONT_GLYPH_WIDTH &&
                        glyph_bit((unsigned char)title[i / ADVANCE], y, i % ADVANCE);
            if (want != pic.is(x, BORDER + y, title_rgb))
               differ++;
         }
      return differ;
   }

   // Captures until the title strip shows title (the menu draws a level a
   // frame or two after the dump names it).
   picture capture_title(const std::string &title, int *differ)
   {
      picture pic;
      for (int attempt = 0; attempt < 40; attempt++)
      {
         pic = capture();
         *differ = title_strip_difference(pic, title);
         if (*differ == 0)
            break;
         Sleep(250);
      }
      return pic;
   }

   // The dump's lines without their rows, for a failure's message.
   std::string dump_tail(void)
   {
      std::string dump = test_read_file(run.dump), out;
      for (size_t start = 0, end; start < dump.size(); start = end + 1)
      {
         end = dump.find('\n', start);
         if (end == std::string::npos)
            end = dump.size();
         std::string line = dump.substr(start, end - start);
         out += line.substr(0, line.find(",\"rows\":[")) + "\n";
      }
      return out.size() > 8000 ? out.substr(out.size() - 8000) : out;
   }
};

TEST_F(menu_titles_end_to_end, levels_show_their_titles_and_the_netplay_password_only_masked)
{
   ASSERT_TRUE(start()) << run.error;
   std::string line;
   ASSERT_TRUE(shows_level("main_menu", &line)) << run.error;

   ASSERT_TRUE(menu_walk_to(&run, "settings", &line)) << run.error;
   ASSERT_TRUE(shows_level("settings", &line)) << run.error << "\n" << dump_tail();
   int differ = 0;
   capture_title("SETTINGS", &differ);
   EXPECT_EQ(differ, 0) << "the Settings title strip";

   ASSERT_TRUE(menu_walk_to(&run, "network_settings", &line)) << run.error;
   ASSERT_TRUE(shows_level("deferred_network_settings_list", &line)) << run.error << "\n" << dump_tail();
   picture pic = capture_title("NETWORK", &differ);
   EXPECT_EQ(differ, 0) << "the Network title strip";

   // No row shows the password, nor does the dump; the password's row
   // shows the mask in its value column.
   EXPECT_GE(menu_walk_row_of(line, "netplay_password"), 0) << line;
   std::vector<std::string> rows;
   bool masked = false;
   for (unsigned row = 0; row < 19; row++)
   {
      rows.push_back(row_text(pic, row, normal_rgb) + "|" + row_text(pic, row, hover_rgb));
      EXPECT_EQ(rows.back().find(password), std::string::npos) << rows.back();
      if (rows.back().find("Server Password ") != std::string::npos)
         masked = rows.back().find(" ********|") != std::string::npos || rows.back().ends_with(" ********");
   }
   EXPECT_TRUE(masked) << testing::PrintToString(rows);
   EXPECT_EQ(line.find(password), std::string::npos);

   const program_run_result &result = program_keys_finish(&run);
   EXPECT_EQ(result.out.find(password), std::string::npos);
   EXPECT_EQ(result.err.find(password), std::string::npos);
   EXPECT_EQ(test_read_file(run.dump).find(password), std::string::npos);
}
} // namespace
