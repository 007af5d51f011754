/*
 * Draws single frames of glui and checks the recorded draws, clears and texts: theme colours,
 * wallpaper, tab bar, back arrow, title, scroll bar and message box. Tests fill the list, set
 * fields of the handle or the settings, draw, and look up what they expect by place, texture id or
 * text. Draws count y from the bottom and texts from the top, so fill_at turns top-left places
 * around. Expected sizes rest on the fixture's layout at 1920 x 1080 unless a test lays out again.
 */
#include "menu/menu_dialog.h"
#include "runloop.h"
#include "tests/menu/glui_draw_fixture.h"

using namespace glui_draw_fixture;

namespace
{
class glui_frame_test : public glui_menu
{
protected:
   // The flat fill at (x, y) from the top-left corner, of w x h.
   const drawn *fill_at(int x, int y, unsigned w, unsigned h)
   {
      // The place is flipped to the bottom-based y of the draws: a header 112 high at the top of
      // 1080 rows is sought at 968. The subtraction is signed, so a fill reaching below the screen
      // does not wrap. The result points into draws and is invalid after the next frame.
      for (const drawn &d : draws)
         if (d.texture == menu_display_white_texture() && d.x == (float)x &&
             d.y == (float)((int)screen_h - y - (int)h) && d.width == w && d.height == h)
            return &d;
      return nullptr;
   }
};

struct theme_case
{
   unsigned theme;
   uint32_t header, accent, highlight, tab_bar; // 0xRRGGBB
   float highlight_alpha;
   float clear[3];
   // Unlike the six-digit colours above, these have eight digits and are compared as they stand
   // with the colour passed along with the text.
   uint32_t entry_text, title_text, sublabel_text;
};

void expect_hex(const drawn *d, uint32_t hex, float alpha, const char *what)
{
   // A fill that was not found fails here by name, before it is read. Each byte is scaled to 0..1:
   // 0x2196F3 gives about 0.129, 0.588 and 0.953.
   ASSERT_NE(d, nullptr) << what;
   expect_rgba(d->color, (hex >> 16 & 0xff) / 255.0f, (hex >> 8 & 0xff) / 255.0f, (hex & 0xff) / 255.0f, alpha, what);
}

TEST_F(glui_frame_test, each_theme_colours_header_selection_tabs_background_and_texts)
{
   // Dark Blue's greys and the near-white as the hex values nearest them.
   const theme_case cases[] = {
      {0, 0x2196F3, 0x2196F3, 0xE3F2FD, 0xFFFFFF, 1.0f, {1, 1, 1}, 0x000000DE, 0xFFFFFFFF, 0x888888FF},
      {1, 0x607D8B, 0x607D8B, 0xCFD8DC, 0xFFFFFF, 0.9f, {1, 1, 1}, 0x000000DE, 0xFFFFFFFF, 0x888888FF},
      {2, 0x38474F, 0x38474F, 0xC7C7C7, 0x212121, 0.9f, {0.13f, 0.13f, 0.13f}, 0xFFFFFFFF, 0xFFFFFFFF, 0x888888FF},
      {3, 0x4CAF50, 0x4CAF50, 0xC8E6C9, 0xFFFFFF, 0.9f, {1, 1, 1}, 0x000000DE, 0xFFFFFFFF, 0x888888FF},
      {4, 0xF44336, 0xF44336, 0xFFEBEE, 0xFFFFFF, 0.9f, {1, 1, 1}, 0x000000DE, 0xFFFFFFFF, 0x888888FF},
      {5, 0xFFEB3B, 0xFFEB3B, 0xFFF9C4, 0xFFFFFF, 0.9f, {1, 1, 1}, 0x000000DE, 0x0000008A, 0x888888FF},
      {6,
       0x282F37,
       0xFAFAFA,
       0x77B900,
       0x202427,
       0.9f,
       {0x20 / 255.0f, 0x24 / 255.0f, 0x27 / 255.0f},
       0xFFFFFFFF,
       0xFFFFFFFF,
       0xFFFFFFFF},
      // Unknown themes draw as the first.
      {7, 0x2196F3, 0x2196F3, 0xE3F2FD, 0xFFFFFF, 1.0f, {1, 1, 1}, 0x000000DE, 0xFFFFFFFF, 0x888888FF},
      {1000, 0x2196F3, 0x2196F3, 0xE3F2FD, 0xFFFFFF, 1.0f, {1, 1, 1}, 0x000000DE, 0xFFFFFFFF, 0x888888FF},
   };
   sublabel_text = "about the row";
   fill(3);
   strlcpy(glui->title, "Level", sizeof(glui->title));
   unsigned header = menu_display_get_header_height();
   unsigned tabs = glui->icon_size;
   for (const theme_case &c : cases)
   {
      SCOPED_TRACE(c.theme);
      frame(c.theme);
      // The greys of Dark Blue are given as floats: allow their rounding.
      expect_hex(fill_at(0, 0, screen_w, header), c.header, 1.0f, "header");
      // fill leaves row 0 selected, so the highlight lies directly under the header with that
      // row's height.
      expect_hex(fill_at(0, (int)header, screen_w, (unsigned)node(0)->line_height), c.highlight, c.highlight_alpha,
                 "highlight");
      expect_hex(fill_at(0, (int)(screen_h - tabs), screen_w, tabs), c.tab_bar, 1.0f, "tab bar");
      // The marker stands at the first tab, a third of the width by a sixteenth of the header: 640
      // x 7 at the bottom edge for a header of 112.
      expect_hex(fill_at(0, (int)(screen_h - header / 16), screen_w / 3, header / 16), c.accent, 1.0f, "marker");
      ASSERT_EQ(clears.size(), 1u);
      EXPECT_NEAR(clears[0][0], c.clear[0], 1e-3);
      EXPECT_NEAR(clears[0][1], c.clear[1], 1e-3);
      EXPECT_NEAR(clears[0][2], c.clear[2], 1e-3);
      EXPECT_FLOAT_EQ(clears[0][3], 0.75f);
      ASSERT_NE(text_with("Row"), nullptr);
      EXPECT_EQ(text_with("Row")->color, c.entry_text);
      ASSERT_NE(text_with("Level"), nullptr);
      EXPECT_EQ(text_with("Level")->color, c.title_text);
      ASSERT_NE(text_with("about the row"), nullptr);
      EXPECT_EQ(text_with("about the row")->color, c.sublabel_text);
   }
}

TEST_F(glui_frame_test, the_first_theme_highlights_at_three_quarters_over_a_wallpaper_or_content)
{
   fill(3);
   unsigned header = menu_display_get_header_height();
   glui->wallpaper_texture = 77;
   frame(0);
   ASSERT_EQ(draws_of(77).size(), 1u);
   // The wallpaper is tinted near-white at the wallpaper's opacity.
   expect_rgba(draws_of(77)[0].color, 0.98f, 0.98f, 0.98f, 0.3f, "wallpaper");
   expect_hex(fill_at(0, (int)header, screen_w, (unsigned)node(0)->line_height), 0xE3F2FD, 0.75f, "highlight");

   glui->wallpaper_texture = 0;
   frame(0);
   EXPECT_TRUE(draws_of(77).empty());
   expect_hex(fill_at(0, (int)header, screen_w, (unsigned)node(0)->line_height), 0xE3F2FD, 1.0f, "highlight");
}

TEST_F(glui_frame_test, the_tab_bar_shows_only_at_the_top_level_and_the_back_arrow_below_it)
{
   fill(3);
   ASSERT_EQ(menu_stack_size(), 1u);
   frame();
   for (unsigned i = 0; i < 3; i++)
      EXPECT_EQ(draws_of(1000 + GLUI_TEXTURE_TAB_MAIN + i).size(), 1u) << i;
   EXPECT_TRUE(draws_of(1000 + GLUI_TEXTURE_BACK).empty());
   EXPECT_EQ(glui->tabs_height, glui->icon_size);
   // The title is found by the bracket of its core part, as the rows hold none.
   ASSERT_NE(text_with("("), nullptr);
   EXPECT_FLOAT_EQ(text_with("(")->x, (float)glui->margin);

   menu_list_add_entry(menu_stack_list(), "", "deeper", MSG_UNKNOWN, 0, 0, 0);
   ASSERT_EQ(menu_stack_size(), 2u);
   frame();
   for (unsigned i = 0; i < 3; i++)
      EXPECT_TRUE(draws_of(1000 + GLUI_TEXTURE_TAB_MAIN + i).empty()) << i;
   std::vector<drawn> back = draws_of(1000 + GLUI_TEXTURE_BACK);
   ASSERT_EQ(back.size(), 1u);
   EXPECT_EQ(back[0].x, 0.0f);
   // The arrow sits in the top left corner; its lower edge is one icon below the top, 1080 - 112 =
   // 968 from the bottom.
   EXPECT_EQ(back[0].y, (float)(screen_h - glui->icon_size));
   expect_rgba(back[0].color, 1, 1, 1, 1, "back arrow");
   // The list now reaches the bottom of the screen, the title follows the arrow.
   EXPECT_EQ(glui->tabs_height, 0u);
   ASSERT_NE(text_with("("), nullptr);
   EXPECT_FLOAT_EQ(text_with("(")->x, (float)glui->icon_size);
}

TEST_F(glui_frame_test, three_tabs_share_a_width_of_1000)
{
   set_size(1000, 800);
   glui_layout(glui, false);
   fill(2);
   glui->tab_selection = 1;
   frame();
   unsigned icon = glui->icon_size;
   for (unsigned i = 0; i < 3; i++)
   {
      std::vector<drawn> tab = draws_of(1000 + GLUI_TEXTURE_TAB_MAIN + i);
      ASSERT_EQ(tab.size(), 1u) << i;
      // 1000 / 3 is 333 in whole pixels, and each icon is centred in its tab: the centres are at
      // 166.5, 499.5 and 832.5.
      EXPECT_FLOAT_EQ(tab[0].x, (float)(333 * (i + 0.5) - icon / 2)) << i;
      EXPECT_EQ(tab[0].y, 0.0f) << i;
      if (i == 1)
         expect_rgba(tab[0].color, 0x21 / 255.0f, 0x96 / 255.0f, 0xF3 / 255.0f, 1.0f, "selected tab");
      else
         expect_rgba(tab[0].color, 0.78f, 0.78f, 0.78f, 0.9f, "other tab");
   }
   unsigned header = menu_display_get_header_height();
   EXPECT_NE(fill_at(333, (int)(800 - header / 16), 333, header / 16), nullptr);
}

TEST_F(glui_frame_test, the_title_names_the_core_or_no_core)
{
   fill(1);
   strlcpy(glui->title, "Main Menu", sizeof(glui->title));
   settings->bools.menu_core_enable = false;
   frame();
   ASSERT_NE(text_with("Main Menu"), nullptr);
   EXPECT_EQ(text_with("Main Menu")->msg, "Main Menu");

   settings->bools.menu_core_enable = true;
   frame();
   ASSERT_NE(text_with("Main Menu"), nullptr);
   // rfind from position 0 matches only at the start, so whatever follows "(No Core" is left open.
   EXPECT_EQ(text_with("Main Menu")->msg.rfind("Main Menu (No Core", 0), 0u) << text_with("Main Menu")->msg;

   // A window too narrow for its margins still prints the whole title.
   set_size(60, 400);
   frame();
   ASSERT_NE(text_with("Main Menu"), nullptr);
   EXPECT_EQ(text_with("Main Menu")->msg.rfind("Main Menu (No Core", 0), 0u);
}

TEST_F(glui_frame_test, a_list_as_high_as_its_area_gets_a_scroll_bar)
{
   fill(3);
   glui_render(glui, false);
   unsigned header = menu_display_get_header_height();
   unsigned sw = glui->scrollbar_width;
   // The list area is what header and tab bar leave: 1080 - 112 - 112 = 856.
   float visible = (float)(screen_h - glui->icon_size - header);
   struct
   {
      float content;
      bool bar;
   } cases[] = {{visible - 1, false}, {visible, true}, {2 * visible, true}};
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.content);
      // The height is put in by hand and glui_frame called directly, because the render step
      // inside frame could work it out again.
      glui->content_height = c.content;
      draws.clear();
      struct video_frame_info info = frame_info();
      glui->tabs_height = glui->icon_size;
      glui_frame(glui, &info);
      // The bar takes the visible share of the area less a gap of one bar width at both ends:
      // content of 1712 gives 856 * 856 / 1712 - 18 = 410.
      unsigned bar = (unsigned)(visible * visible / c.content - 2 * sw);
      const drawn *found = fill_at((int)(screen_w - 2 * sw), (int)(header + sw), sw, bar);
      EXPECT_EQ(found != nullptr, c.bar);
      if (found)
         expect_rgba(found->color, 0.78f, 0.78f, 0.78f, 0.9f, "bar");
   }
   // No rows and no list area: no bar, and nothing divides by 0.
   set_size(300, 200);
   // Header and tab bar need 224 pixels together, more than the 200 there are.
   glui->content_height = 0.0f;
   draws.clear();
   struct video_frame_info info = frame_info();
   glui_frame(glui, &info);
   for (const drawn &d : draws)
      EXPECT_FALSE(d.x == (float)(300 - 2 * sw) && d.width == sw);
}

TEST_F(glui_frame_test, a_message_box_shows_centred_for_one_frame_and_rises_over_the_keyboard)
{
   fill(2);
   // The size glui_layout asks for its larger font at 1920 x 1080. Texts below sit a third of it
   // under their line's centre: 540 + 12.33 = 552.33.
   unsigned font = 37;
   menu_driver_glui.render_messagebox(glui, "Hello box");
   frame();
   const text *box = text_with("Hello box");
   ASSERT_NE(box, nullptr);
   EXPECT_FLOAT_EQ(box->y, 540.0f + font / 3.0f);
   EXPECT_FLOAT_EQ(box->x, 960.0f - 9 * 10 / 2.0f);
   frame();
   EXPECT_EQ(text_with("Hello box"), nullptr);

   // Two lines stand half a line above and below the centre.
   menu_driver_glui.render_messagebox(glui, "one\ntwo");
   frame();
   // 37 * 1.2 cut to whole pixels is 44, so the two lines centre on 518 and 562.
   int line = (int)(font * 1.2);
   ASSERT_NE(text_with("one"), nullptr);
   ASSERT_NE(text_with("two"), nullptr);
   EXPECT_FLOAT_EQ(text_with("one")->y, (float)(540 - line / 2) + font / 3.0f);
   EXPECT_FLOAT_EQ(text_with("two")->y, (float)(540 - line / 2 + line) + font / 3.0f);

   struct menu_line_input_state *input = menu_line_input_get_ptr();
   input->open = true;
   struct menu_osk_state *osk = menu_osk_get_ptr();
   memcpy(osk->grid, menu_osk_page_keys(1), sizeof(osk->grid));
   strlcpy(input->title, "Enter name", sizeof(input->title));
   menu_driver_glui.render_messagebox(glui, "Hello box");
   frame();
   // Closed before the checks: a failing ASSERT returns from the test at once and would leave the
   // shared input open.
   input->open = false;
   ASSERT_NE(text_with("Enter name"), nullptr);
   // With the keyboard open both texts centre on a quarter of the height, 1080 / 4 = 270.
   EXPECT_FLOAT_EQ(text_with("Enter name")->y, 270.0f + font / 3.0f);
   ASSERT_NE(text_with("Hello box"), nullptr);
   EXPECT_FLOAT_EQ(text_with("Hello box")->y, 270.0f + font / 3.0f);
}
} // namespace
