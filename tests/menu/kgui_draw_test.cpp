/*
 * Draws kgui's menu into its frame buffer on the real menu core and checks the pixels or the state
 * left behind. A test fills the list from scene_rows, whose texts reach kgui through two callbacks
 * on the entries, then calls draw and reads the picture back. The kgui_draw_golden scenes are
 * saved as a description and raw pixels for an outside comparison, while the kgui_draw tests check
 * scrolling, redrawing and mouse mapping directly. The kgui_text tests need no menu: they call the
 * layout and drawing functions on plain memory.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <fstream>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "content/playlist.h"
#include "gfx/video_driver.h"
#include "gfx/video_front.h"
#include "gfx/video_front_state.h"
#include "input/input_keyboard.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/lists/file_list.h"
#include "menu/cbs/menu_cbs.h"
#include "menu/drivers/kgui.h"
#include "menu/drivers/kgui_draw.h"
#include "menu/drivers/kgui_text.h"
#include "menu/menu_animation.h"
#include "menu/menu_dialog.h"
#include "menu/menu_display.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "menu/menu_input.h"
#include "tests/input/input_test_driver.h"
#include "tests/menu/kgui_fixture.h"
#include "tests/menu/menu_test_program.h"

namespace
{

// What a scene puts in one row: the menu core hands kgui these texts.
struct scene_row
{
   std::string text;
   std::string label = "row";
   std::string value;
   unsigned spacing = 0;
   std::string sublabel;
};

// The rows of the current scene. The callbacks are plain functions that get no more than a row
// number, so they look their texts up here; this vector and the menu list must have the same rows
// in the same order. fill keeps them in step.
std::vector<scene_row> scene_rows;

// Stands in for an entry's value callback: hands over the value, the spacing given to it and the
// path, with a null path turned into an empty text.
int scene_value(struct file_list *, unsigned *spacing, unsigned, unsigned i, const char *, char *s, size_t len,
                const char *, const char *path, char *path_buf, size_t path_buf_size)
{
   strlcpy(s, scene_rows[i].value.c_str(), len);
   *spacing = scene_rows[i].spacing;
   strlcpy(path_buf, path ? path : "", path_buf_size);
   return 0;
}

// The sublabel goes out raw, with its blanks and line breaks, so tidying it is left to kgui.
int scene_sublabel(struct file_list *, unsigned, unsigned i, const char *, const char *, char *s, size_t len)
{
   strlcpy(s, scene_rows[i].sublabel.c_str(), len);
   return 0;
}

std::string json_text(const std::string &s)
{
   std::string out = "\"";
   for (char c : s)
   {
      if (c == '"' || c == '\\')
         out += '\\', out += c;
      else if ((unsigned char)c < 0x20)
      {
         // The code takes six characters and a terminator, which fits in 8.
         char escaped[8];
         snprintf(escaped, sizeof(escaped), "\\u%04x", (unsigned char)c);
         out += escaped;
      }
      else
         out += c;
   }
   return out + "\"";
}

// kgui on the menu core (kgui_fixture.h) in "Classic Red", the border band
// drawn in 2x2 checks and the background in single ones; what the render
// reads applies at its start.
class kgui_draw : public kgui_fixture::kgui_menu
{
protected:
   // The settings are pinned here so that a picture depends on the scene alone. A test that needs
   // the clock, sublabels or the mouse turns them on itself, after this has run.
   void SetUp() override
   {
      kgui_menu::SetUp();
      ASSERT_NE(kgui_frame_buf.data, nullptr);
      settings->uints.kgui_menu_color_theme = 1;
      settings->bools.kgui_border_filler_enable = true;
      settings->bools.kgui_background_filler_thickness_enable = false;
      settings->bools.kgui_border_filler_thickness_enable = true;
      settings->bools.menu_timedate_enable = false;
      settings->bools.menu_core_enable = false;
      settings->bools.menu_show_sublabels = false;
      settings->bools.menu_mouse_enable = false;
      settings->bools.menu_pointer_enable = false;
      settings->bools.playlist_show_core_name = true;
      list = menu_selection_list();
      ASSERT_NE(list, nullptr);
   }
   // Undoes what a scene may leave in shared state: an open text input, a playlist, the rows and
   // the mouse position. The typed line is freed before its input is closed, and the base class
   // comes last.
   void TearDown() override
   {
      if (menu_line_input_is_open())
      {
         input_keyboard_ctl(KEYBOARD_CTL_LINE_FREE, NULL);
         menu_line_input_close();
      }
      struct menu_state *st = menu_state_get_ptr();
      playlist_free(st->playlist);
      st->playlist = NULL;
      scene_rows.clear();
      input_test.mouse_screen[0] = input_test.mouse_screen[1] = 0;
      kgui_menu::TearDown();
   }
   // Replaces the list with the scene's rows and scrolls to the selection. It clears any earlier
   // scene, so a test may call it repeatedly.
   void fill(const std::vector<scene_row> &rows, size_t selection)
   {
      scene_rows = rows;
      menu_entries_control(ENTRIES_REQ_CLEAR_LIST, list);
      for (const scene_row &row : rows)
      {
         menu_list_add_entry_by_label(list, row.text.c_str(), row.label.c_str(), 0);
         // The entry just added is the last one, so its callbacks are found at size - 1.
         auto *cbs = (struct menu_entry_callbacks *)list->entries[list->size - 1].action_data;
         ASSERT_NE(cbs, nullptr);
         cbs->action_get_value = scene_value;
         cbs->action_label = NULL;
         cbs->action_sublabel = scene_sublabel;
      }
      // Has to be set before kgui_navigation_set, which places the window around it.
      menu_state_get_ptr()->selection = selection;
      kgui_navigation_set(kgui, true);
   }
   void draw(const char *title)
   {
      strlcpy(kgui->menu_title, title, sizeof(kgui->menu_title));
      // Without this a pass in which nothing animates may draw nothing, and the picture would be
      // the previous one.
      kgui->force_redraw = true;
      kgui_render(kgui, false);
   }
   // Copies row by row because the buffer's pitch is in bytes and may be larger than the visible
   // width; the result has no gaps between rows.
   std::vector<uint16_t> picture(void)
   {
      std::vector<uint16_t> pixels(KGUI_WIDTH * KGUI_HEIGHT);
      for (unsigned y = 0; y < KGUI_HEIGHT; y++)
         memcpy(&pixels[y * KGUI_WIDTH], (const uint8_t *)kgui_frame_buf.data + y * kgui_frame_buf.pitch,
                KGUI_WIDTH * 2);
      return pixels;
   }
   size_t first_visible(void)
   {
      size_t first = 0;
      menu_entries_control(ENTRIES_REQ_GET_START, &first);
      return first;
   }

   struct file_list *list = NULL;
};

// Numbers have two digits, so row 7 reads "Entry 07" and the texts of up to 100 rows have the same
// length.
std::vector<scene_row> numbered_rows(unsigned count)
{
   std::vector<scene_row> rows;
   for (unsigned i = 0; i < count; i++)
   {
      char text[32];
      snprintf(text, sizeof(text), "Entry %02u", i);
      rows.push_back({text});
   }
   return rows;
}

// Scenes for tests/menu/kgui_golden.py, which draws each one itself from
// its description and compares: written where VANTORO_KGUI_GOLDEN names a
// folder.
class kgui_draw_golden : public kgui_draw
{
protected:
   void SetUp() override
   {
      // Read before the base SetUp, so a run without a folder is skipped before the menu core
      // starts.
      const char *out = getenv("VANTORO_KGUI_GOLDEN");
      if (!out || !*out)
         GTEST_SKIP() << "run by kgui_draw.golden_check";
      folder = out;
      kgui_draw::SetUp();
   }
   // The picture and what went into it: the rows' texts as the menu core
   // hands them over, the selection, the title and what else is shown.
   void save(const char *name, const char *title, const std::string &extra = "")
   {
      std::string json = "{\"title\": " + json_text(title);
      json += ", \"selection\": " + std::to_string(menu_state_get_ptr()->selection);
      json += std::string(", \"border_filler\": ") + (settings->bools.kgui_border_filler_enable ? "true" : "false");
      json += std::string(", \"background_thick\": ") +
              (settings->bools.kgui_background_filler_thickness_enable ? "true" : "false");
      json +=
         std::string(", \"border_thick\": ") + (settings->bools.kgui_border_filler_thickness_enable ? "true" : "false");
      json += ", \"rows\": [";
      for (size_t i = 0; i < scene_rows.size(); i++)
      {
         const scene_row &row = scene_rows[i];
         json += (i ? ", " : "") + std::string("{\"text\": ") + json_text(row.text) +
                 ", \"label\": " + json_text(row.label) + ", \"value\": " + json_text(row.value) +
                 ", \"spacing\": " + std::to_string(row.spacing) + ", \"sublabel\": " + json_text(row.sublabel) + "}";
      }
      json += "]" + extra + "}";
      std::string base = folder + "/" + name;
      // Binary mode matters for both files: text mode on Windows would put a 0x0D before each
      // 0x0A, which would shift the pixels behind it.
      std::ofstream(base + ".json", std::ios::binary) << json;
      std::vector<uint16_t> pixels = picture();
      std::ofstream raw(base + ".raw", std::ios::binary);
      // Low byte first, whatever the machine's order: 0x1234 is written as 34 12.
      for (uint16_t p : pixels)
         raw.put((char)(p & 0xFF)).put((char)(p >> 8));
      // Fails when the folder doesn't exist, since the stream then never opened.
      ASSERT_TRUE(raw.good());
   }

   std::string folder;
};

TEST_F(kgui_draw_golden, main_list)
{
   fill({{"Load Core"},
         {"Load Content"},
         {"Online Updater"},
         {"Information"},
         {"Configuration File"},
         {"Help"},
         {"Quit"}},
        1);
   draw("Main Menu");
   save("main_list", "Main Menu");
}

TEST_F(kgui_draw_golden, scrolled_list)
{
   settings->bools.kgui_background_filler_thickness_enable = true;
   // Row 20 of 40 puts the window's start at row 12, so there are rows hidden above and below.
   fill(numbered_rows(40), 20);
   draw("Settings");
   save("scrolled_list", "Settings");
}

TEST_F(kgui_draw_golden, playlist_labels)
{
   settings->bools.playlist_show_core_name = false;
   struct menu_state *st = menu_state_get_ptr();
   st->playlist = playlist_init("", 8);
   ASSERT_NE(st->playlist, nullptr);
   // Four labels for the five rows below: the second is empty and the fifth row has no playlist
   // entry at all, so both cases without a label are in the picture.
   const char *labels[] = {"Sky Runner", "", "Cave Story of Old", "Tiles"};
   for (const char *label : labels)
      st->playlist->entries[st->playlist->size++].label = strdup(label);
   // Puts kgui into playlist mode, which the next line confirms; it runs before fill because fill
   // then supplies the rows to be drawn.
   kgui_populate_entries(kgui, "", "deferred_playlist_list", 0);
   ASSERT_TRUE(kgui->is_playlist);
   fill({{"sky.bin"}, {"empty label.bin"}, {"cave.bin"}, {"tiles.bin"}, {"beyond.bin"}}, 2);
   draw("Favourites");
   save("playlist_labels", "Favourites", ", \"playlist\": [\"Sky Runner\", \"\", \"Cave Story of Old\", \"Tiles\"]");
}

TEST_F(kgui_draw_golden, values_with_a_password)
{
   // The accented letter is two bytes but one character, so a column counted in bytes would be
   // off. The password row is recognisable by its label, not its text, and is also the selected
   // one. The last row has a spacing of its own.
   fill({{"Video Driver", "row", "d3d11", 19},
         {"Audio Volume", "row", "0.0 dB", 19},
         {"Caf\xC3\xA9 Caf\xC3\xA9", "row", "ON", 19},
         {"Server Password", "netplay_password", "hunter2", 19},
         {"Nickname", "row", "Player One", 12}},
        3);
   draw("Network");
   save("values_with_a_password", "Network");
}

TEST_F(kgui_draw_golden, footer_sublabel_and_clock)
{
   settings->bools.menu_show_sublabels = true;
   settings->bools.menu_timedate_enable = true;
   std::vector<scene_row> rows = numbered_rows(5);
   // This is the selected row. Its blanks, tab and line breaks at the ends and in the middle show
   // how the footer joins such a text into one line.
   rows[2].sublabel = "  Starts the core. \n\n\t and shows it  ";
   // The minute read before and after the drawing must agree.
   char before[16];
   char after[16];
   // If the minute turns during a drawing, say from 12:59 to 13:00, the picture could show either
   // time, so the scene is filled and drawn again.
   do
   {
      time_t now = time(NULL);
      struct tm local;
      localtime_s(&local, &now);
      strftime(before, sizeof(before), "%H:%M", &local);
      fill(rows, 2);
      draw("History");
      now = time(NULL);
      localtime_s(&local, &now);
      strftime(after, sizeof(after), "%H:%M", &local);
   } while (strcmp(before, after) != 0);
   save("footer_sublabel_and_clock", "History", ", \"sublabel\": true, \"clock\": " + json_text(before));
}

TEST_F(kgui_draw_golden, message_of_three_lines)
{
   fill(numbered_rows(3), 0);
   const char *message = "Ten chars!\nShort\n\nMiddle";
   // The text has to be handed over before draw, which shows it and uses it up. The blank line in
   // it takes no line of the box, hence three lines.
   kgui_render_messagebox(kgui, message);
   draw("Main Menu");
   save("message_of_three_lines", "Main Menu", ", \"message\": " + json_text(message));
   // The box went with that picture, and the next one is drawn without it.
   EXPECT_EQ(kgui->message, nullptr);
   EXPECT_TRUE(kgui->force_redraw);
}

TEST_F(kgui_draw_golden, message_line_of_sixty_characters)
{
   fill(numbered_rows(3), 0);
   // Ten digits, 26 small and 24 capital letters: no character repeats, so the picture shows
   // exactly where the line was cut.
   std::string message = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWX";
   ASSERT_EQ(message.size(), 60u);
   kgui_render_messagebox(kgui, message.c_str());
   draw("Main Menu");
   save("message_line_of_sixty_characters", "Main Menu", ", \"message\": " + json_text(message));
}

TEST_F(kgui_draw_golden, message_of_thirty_lines_clipped)
{
   fill(numbered_rows(3), 0);
   std::string message;
   // Each line ends in a line feed, the last one too. Thirty lines are more than the box can hold.
   for (unsigned i = 1; i <= 30; i++)
      message += "Help line " + std::to_string(i) + "\n";
   kgui_render_messagebox(kgui, message.c_str());
   draw("Help");
   save("message_of_thirty_lines_clipped", "Help", ", \"message\": " + json_text(message));
}

TEST_F(kgui_draw_golden, text_input_of_a_password)
{
   fill(numbered_rows(3), 0);
   struct menu_line_input_request request = {};
   request.title = "Enter Password";
   request.setting = "netplay_password";
   ASSERT_TRUE(menu_line_input_start(&request));
   // Typed as code points, one call per character: 0xE9 is a single one here but two bytes in the
   // UTF-8 text of the description. TearDown closes the input left open.
   for (uint32_t c : {0x73u, 0x33u, 0x63u, 0x72u, 0xE9u, 0x74u}) // "s3cr\u00e9t"
      input_keyboard_line_append(menu_line_input_get_ptr()->line, c);
   draw("Netplay");
   save("text_input_of_a_password", "Netplay",
        ", \"input\": {\"title\": \"Enter Password\", \"typed\": \"s3cr\xC3\xA9t\", \"secret\": true}");
}

TEST_F(kgui_draw_golden, cross_at_an_edge)
{
   settings->bools.menu_mouse_enable = true;
   settings->bools.video_fullscreen = true;
   fill(numbered_rows(3), 0);
   kgui->cursor_shown = true;
   // A cross reaches at least five pixels from its centre, as writes_stay_inside_the_picture
   // checks, so at (317, 2) it would run past column 319 and above row 0 and has to be clipped on
   // two sides.
   input_test.mouse_screen[0] = 317;
   input_test.mouse_screen[1] = 2;
   draw("Main Menu");
   save("cross_at_an_edge", "Main Menu", ", \"cursor\": [317, 2]");
}

// A pattern in which every pixel differs from its neighbours.
uint16_t thumbnail_pixel(unsigned x, unsigned y)
{
   // Four bits each from x, y and their sum, with the lowest four set: (1, 2) gives 0x563F. A
   // picture shifted by one pixel or with its axes swapped therefore doesn't match.
   return (uint16_t)(((x * 5) & 0xF) << 12 | ((y * 3) & 0xF) << 8 | ((x + y) & 0xF) << 4 | 0xF);
}

TEST_F(kgui_draw_golden, thumbnail_view)
{
   fill(numbered_rows(3), 1);
   kgui_thumbnail.width = 200;
   kgui_thumbnail.height = 150;
   for (unsigned y = 0; y < kgui_thumbnail.height; y++)
      for (unsigned x = 0; x < kgui_thumbnail.width; x++)
         kgui_thumbnail.pixels[y * kgui_thumbnail.width + x] = thumbnail_pixel(x, y);
   kgui_thumbnail.loaded = true;
   kgui->thumbnail_view = true;
   kgui->thumbnail_available = true;
   // The handle owns its label, so the old one is freed before the copy replaces it.
   free(kgui->thumbnail_label);
   kgui->thumbnail_label = strdup("Sky Runner (Europe)");
   draw("Favourites");
   // kgui_thumbnail outlives the test, so it is marked empty again. The drawn pixels stay in the
   // frame buffer, and save can still read them.
   kgui_thumbnail.loaded = false;
   kgui->thumbnail_view = false;
   save("thumbnail_view", "Favourites",
        ", \"thumbnail\": {\"width\": 200, \"height\": 150, \"label\": \"Sky Runner (Europe)\"}");
}

TEST_F(kgui_draw, navigation_centres_the_selection)
{
   fill(numbered_rows(40), 0);
   // The window holds 17 rows and starts 8 above the selection: 20 gives 12. Near the ends it
   // stops at the list's edge: 3 gives 0, and 35 would give 27 but stops at 40 - 17 = 23.
   struct
   {
      size_t selection;
      size_t first;
   } cases[] = {{3, 0}, {20, 12}, {35, 23}, {39, 23}};
   for (const auto &c : cases)
   {
      menu_state_get_ptr()->selection = c.selection;
      kgui_navigation_set(kgui, true);
      EXPECT_EQ(first_visible(), c.first) << c.selection;
   }
   // Without scrolling the window stays.
   menu_state_get_ptr()->selection = 3;
   // The selection is now far above the window, which still starts at 23.
   kgui_navigation_set(kgui, false);
   EXPECT_EQ(first_visible(), 23u);
   kgui_navigation_clear(kgui, false);
   EXPECT_EQ(first_visible(), 0u);
}

TEST_F(kgui_draw, window_never_shows_blank_rows)
{
   // Asks for a start and expects the drawing to pull it back to the last one that fills 17 rows:
   // 18 rows allow 1, 40 allow 23, and 17 allow just 0. A start within that range, like 10, is
   // kept.
   struct
   {
      unsigned count;
      size_t first_asked;
      size_t first;
   } cases[] = {{17, 5, 0}, {18, 5, 1}, {40, 30, 23}, {40, 10, 10}};
   for (const auto &c : cases)
   {
      fill(numbered_rows(c.count), 0);
      size_t first = c.first_asked;
      // Set behind the navigation's back, after fill, so that the correction has to come from the
      // drawing.
      menu_entries_control(ENTRIES_REQ_SET_START, &first);
      draw("Main Menu");
      EXPECT_EQ(first_visible(), c.first) << c.count << " " << c.first_asked;
   }
}

TEST_F(kgui_draw, pointer_drag_scrolls_the_window)
{
   settings->bools.menu_pointer_enable = true;
   fill(numbered_rows(40), 0);
   struct menu_pointer_state *pointer = menu_pointer_state_get_ptr();
   menu_pointer_state_control(MENU_POINTER_SET_MOVED, NULL);
   // Up by 22 pixels: the movement is added to scroll_y, which keeps its value between draws.
   pointer->dy = -22;
   draw("Main Menu");
   EXPECT_EQ(first_visible(), 4u);
   EXPECT_FLOAT_EQ(kgui->scroll_y, -22.0f);
   // Dragging back past the top: the offset is put back to 0.
   pointer->dy = 33;
   draw("Main Menu");
   EXPECT_EQ(first_visible(), 1u);
   EXPECT_FLOAT_EQ(kgui->scroll_y, 0.0f);
   // The pointer state is shared, so the drag is ended here, or later tests would go on scrolling.
   menu_pointer_state_control(MENU_POINTER_UNSET_MOVED, NULL);
   pointer->dy = 0;
}

TEST_F(kgui_draw, idle_pass_draws_and_hands_over_nothing)
{
   fill(numbered_rows(5), 0);
   draw("Main Menu");
   menu_driver_kgui.set_texture();
   ASSERT_EQ(kgui_fixture::handed.size(), 1u);
   std::vector<uint16_t> drawn = picture();
   // Both flags off and nothing changed since the last draw: this is what makes the next pass
   // idle.
   menu_animation_active = false;
   menu_ticker_active = false;
   // The wiped buffer is the marker: if the idle pass drew anything, the picture would no longer
   // be all zero.
   memset(kgui_frame_buf.data, 0, (size_t)KGUI_WIDTH * KGUI_HEIGHT * 2);
   kgui_render(kgui, true);
   menu_driver_kgui.set_texture();
   EXPECT_EQ(kgui_fixture::handed.size(), 1u);
   EXPECT_EQ(picture(), std::vector<uint16_t>(KGUI_WIDTH * KGUI_HEIGHT, 0));
   // Anything animating draws again.
   menu_animation_active = true;
   kgui_render(kgui, false);
   menu_driver_kgui.set_texture();
   EXPECT_EQ(kgui_fixture::handed.size(), 2u);
   // The whole picture is back although the buffer had been wiped, so a redraw doesn't rely on
   // what was there before.
   EXPECT_EQ(picture(), drawn);
   EXPECT_EQ(kgui_fixture::handed.back().pixels, drawn);
}

// The screen mouse reports window pixels; hover and the cross want the
// picture's, which fills the video driver's viewport.
TEST_F(kgui_draw, mouse_is_mapped_through_the_viewport)
{
   // The picture sits at (160, 60) in the window, three times as large: 960 by 720 for 320 by 240.
   kgui_fixture::viewport = {160, 60, 960, 720, 1280, 840};
   struct
   {
      int16_t window_x, window_y;
      int x, y;
   } cases[] = {
      {160, 60, 0, 0}, {1119, 779, 319, 239}, {640, 420, 160, 120}, {100, 30, -20, -10}, {1279, 839, 373, 259}};
   for (const auto &c : cases)
   {
      input_test.mouse_screen[0] = c.window_x;
      input_test.mouse_screen[1] = c.window_y;
      int x = 0, y = 0;
      kgui_mouse_position(&x, &y);
      EXPECT_EQ(x, c.x) << c.window_x;
      EXPECT_EQ(y, c.y) << c.window_y;
   }
   // The row under the mouse: picture row 70 is the list's fourth row.
   settings->bools.menu_mouse_enable = true;
   fill(numbered_rows(10), 0);
   input_test.mouse_screen[0] = 400;
   // Window position (400, 270) is (80, 70) in the picture.
   input_test.mouse_screen[1] = (int16_t)(60 + 70 * 3);
   draw("Main Menu");
   EXPECT_EQ(menu_pointer_state_get_ptr()->ptr, 4u);
}

TEST(kgui_text, message_layout)
{
   static struct kgui_message_layout box;
   // The blank line is dropped, leaving three lines. The box is centred with whole numbers: 245 /
   // 2 puts x at 122 and 191 / 2 puts y at 95.
   kgui_message_layout_make(&box, "Ten chars!\nShort\n\nMiddle", 320, 240, 48);
   EXPECT_EQ(box.count, 3u);
   EXPECT_EQ(box.width, 75u);
   EXPECT_EQ(box.height, 49u);
   EXPECT_EQ(box.x, (320 - 75) / 2);
   EXPECT_EQ(box.y, (240 - 49) / 2);

   std::string sixty(60, 'x');
   kgui_message_layout_make(&box, sixty.c_str(), 320, 240, 48);
   ASSERT_EQ(box.count, 1u);
   // Sixty characters exceed the limit of 48, so 45 are kept and three dots fill the rest; the
   // count in chars includes the dots.
   EXPECT_EQ(std::string(box.lines[0]), std::string(45, 'x') + "...");
   EXPECT_EQ(box.chars[0], 48u);

   std::string many;
   for (unsigned i = 1; i <= 30; i++)
      many += "line " + std::to_string(i) + "\n";
   kgui_message_layout_make(&box, many.c_str(), 320, 240, 48);
   // Twenty of the thirty lines fit the height of 240. The last one kept gets dots to show that
   // more followed, and the box still lies within the picture.
   ASSERT_EQ(box.count, 20u);
   EXPECT_EQ(std::string(box.lines[19]), "line 20...");
   EXPECT_LE(box.y + (int)box.height, 240);
   EXPECT_GE(box.y, 0);
}

// Text, fills and crosses partly or wholly outside the picture write
// nothing outside it: the guard band around it stays as it was.
TEST(kgui_text, writes_stay_inside_the_picture)
{
   const unsigned width = 40, height = 30, guard = 16, pitch = width + 2 * guard;
   // The guard value must differ from what is drawn below, 0x1111, 0x2222 and 0xFFFF, or a stray
   // write would go unnoticed.
   std::vector<uint16_t> storage((size_t)pitch * (height + 2 * guard), 0x1234);
   // The picture starts 16 rows down and 16 pixels in. Its pitch counts pixels, 40 + 2 * 16 = 72,
   // unlike the frame buffer's pitch, which is in bytes.
   struct kgui_picture picture = {&storage[(size_t)guard * pitch + guard], width, height, pitch};
   struct kgui_checker checker = {0x1111, 0x2222, false};
   kgui_fill_checker(&picture, -10, -10, 100, 100, &checker);
   // Just columns 35 to 39 and rows 25 to 29 are left after clipping. The huge size checks that
   // the far edge is limited without an overflow.
   kgui_fill_checker(&picture, 35, 25, 1 << 30, 1 << 30, &checker);
   kgui_draw_text(&picture, -7, -4, "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXX", 0xFFFF);
   kgui_draw_text(&picture, 37, 27, "WWW", 0xFFFF);
   // Row 1 << 29 times the pitch of 72 doesn't fit in 32 bits, so such a text must be rejected
   // before an index is worked out from it.
   kgui_draw_text(&picture, -1000000, 1 << 29, "M", 0xFFFF);
   kgui_draw_cross(&picture, 0, 0, 0xFFFF);
   kgui_draw_cross(&picture, 39, 29, 0xFFFF);
   // Here the centre itself is outside, to the left and below.
   kgui_draw_cross(&picture, -3, 33, 0xFFFF);
   for (unsigned y = 0; y < height + 2 * guard; y++)
      for (unsigned x = 0; x < pitch; x++)
      {
         // Storage coordinates: the picture covers columns 16 to 55 and rows 16 to 45.
         bool inside = x >= guard && x < guard + width && y >= guard && y < guard + height;
         if (!inside)
         {
            ASSERT_EQ(storage[(size_t)y * pitch + x], 0x1234) << x << "," << y;
         }
      }
   // The corner's cross arms reach inside.
   EXPECT_EQ(picture.pixels[5 * pitch + 0], 0xFFFF);
   EXPECT_EQ(picture.pixels[0 * pitch + 5], 0xFFFF);
}

} // namespace
