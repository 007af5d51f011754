#include <math.h>

#include "menu/menu_input.h"
#include "tests/menu/glui_draw_fixture.h"

using namespace glui_draw_fixture;

namespace
{
class glui_layout_test : public glui_menu
{
};

TEST_F(glui_layout_test, sizes_follow_the_pixel_density_or_its_override)
{
   // 1920 x 1080 is a diagonal of 2202.9 pixels: a density of 338.9.
   ASSERT_NEAR(density(), 338.9f, 0.05f);
   ASSERT_EQ(font_sizes.size(), 2u);
   EXPECT_EQ(font_sizes[0], 37.0f);
   EXPECT_EQ(font_sizes[1], 28.0f);
   EXPECT_EQ(glui->icon_size, 112u);
   EXPECT_EQ(glui->tabs_height, 112u);
   EXPECT_EQ(menu_display_get_header_height(), 112u);
   EXPECT_EQ(glui->margin, 37u);
   EXPECT_EQ(glui->shadow_height, 9u);
   EXPECT_EQ(glui->scrollbar_width, 9u);
   // The fonts measure "a" and "t" as one character each.
   EXPECT_EQ(glui->glyph_width, 10u);
   EXPECT_EQ(glui->glyph_width_small, 10u);

   settings->bools.dpi_override_enable = true;
   settings->uints.dpi_override_value = 216;
   font_sizes.clear();
   glui_layout(glui, false);
   EXPECT_EQ(font_sizes, (std::vector<float>{24.0f, 18.0f}));
   EXPECT_EQ(glui->icon_size, 72u);
   EXPECT_EQ(glui->margin, 24u);
   EXPECT_EQ(glui->shadow_height, 6u);
}

TEST_F(glui_layout_test, glyph_widths_stay_above_zero_when_nothing_measures)
{
   struct
   {
      unsigned dpi;
      unsigned wide, small;
   } cases[] = {{216, 18, 13}, {20, 1, 1}, {1, 1, 1}};
   settings->bools.dpi_override_enable = true;
   measured_width = 0;
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.dpi);
      settings->uints.dpi_override_value = c.dpi;
      glui_layout(glui, false);
      EXPECT_EQ(glui->glyph_width, c.wide);
      EXPECT_EQ(glui->glyph_width_small, c.small);
   }
   // A frame at that size divides by both widths.
   sublabel_text = "a sublabel of several words";
   value_text = "a value";
   fill(3);
   frame();
   EXPECT_NE(text_with("Row"), nullptr);
}

TEST_F(glui_layout_test, a_row_is_a_third_of_the_density_plus_a_font_line_per_sublabel_line)
{
   // Usable width 1920 - 2 x 37 = 1846 pixels, 184 small characters a line.
   std::string word(120, 'w');
   sublabel_text = word + " " + word + " " + word;
   fill(3);
   glui_render(glui, false);
   float d = density();
   for (size_t i = 0; i < 3; i++)
   {
      EXPECT_FLOAT_EQ(node(i)->line_height, d / 3 + 3 * 37.0f) << i;
      EXPECT_FLOAT_EQ(node(i)->y, i * (d / 3 + 3 * 37.0f)) << i;
   }
   EXPECT_FLOAT_EQ(glui->content_height, 3 * (d / 3 + 3 * 37.0f));

   sublabel_text.clear();
   glui->need_compute = true;
   glui_render(glui, false);
   EXPECT_FLOAT_EQ(node(1)->line_height, d / 3);
   EXPECT_FLOAT_EQ(glui->content_height, d);
}

// The columns are counted with a narrow letter ("t"); where the font draws
// the words wider, the sublabel wraps again until every line the font
// measures fits the usable width, and the row grows by its lines.
TEST_F(glui_layout_test, a_sublabel_wraps_to_the_width_the_font_measures)
{
   std::string words;
   for (int i = 0; i < 60; i++)
      words += "word ";
   sublabel_text = words;
   fill(1);
   // Half the width the font measures a letter as.
   glui->glyph_width_small = (unsigned)measured_width / 2;
   glui_render(glui, false);
   frame();
   const text *shown = text_with("word word");
   ASSERT_NE(shown, nullptr);
   unsigned lines = 0;
   for (size_t start = 0; start < shown->msg.size(); lines++)
   {
      size_t end = shown->msg.find('\n', start);
      std::string line = shown->msg.substr(start, end == std::string::npos ? std::string::npos : end - start);
      EXPECT_LE(line.size() * (size_t)measured_width, (size_t)(screen_w - 2 * glui->margin)) << line;
      start = end == std::string::npos ? shown->msg.size() : end + 1;
   }
   // 300 characters at 10 pixels in 1846: two lines, not one.
   EXPECT_EQ(lines, 2u);
   EXPECT_FLOAT_EQ(node(0)->line_height, density() / 3 + (float)lines * 37.0f);
}

TEST_F(glui_layout_test, a_row_without_a_node_takes_no_height)
{
   fill(3);
   free(list->entries[1].user_data);
   list->entries[1].user_data = NULL;
   glui_render(glui, false);
   float d = density();
   EXPECT_FLOAT_EQ(node(2)->y, d / 3);
   EXPECT_FLOAT_EQ(glui->content_height, 2 * d / 3);
   menu_state_get_ptr()->selection = 2;
   EXPECT_FLOAT_EQ(glui_get_scroll(glui), 0.0f);
   frame();
   // Row 0 and row 2 are drawn, one row height apart.
   std::vector<float> ys;
   for (const text &t : texts)
      if (t.msg == "Row")
         ys.push_back(t.y);
   ASSERT_EQ(ys.size(), 2u);
   EXPECT_NEAR(ys[1] - ys[0], d / 3, 1.0f);
}

TEST_F(glui_layout_test, the_scroll_offset_stays_inside_the_list)
{
   unsigned header = menu_display_get_header_height();
   float d = density();

   // A short list never scrolls.
   fill(4);
   menu_state_get_ptr()->selection = 3;
   glui->scroll_y = 500.0f;
   glui_render(glui, false);
   EXPECT_EQ(glui->scroll_y, 0.0f);
   EXPECT_EQ(glui_get_scroll(glui), 0.0f);

   // The last row of a long list ends at the top of the tab bar.
   fill(40);
   glui_render(glui, false);
   menu_state_get_ptr()->selection = 39;
   glui->scroll_y = glui_get_scroll(glui);
   EXPECT_NEAR(glui->scroll_y, 39 * (d / 3) - 540.0f, 0.05f);
   glui_render(glui, false);
   float last_bottom = header - glui->scroll_y + node(39)->y + node(39)->line_height;
   EXPECT_NEAR(last_bottom, 1080.0f - glui->tabs_height, 1.0f);

   // Never above the first row.
   glui->scroll_y = -30.0f;
   glui_render(glui, false);
   EXPECT_EQ(glui->scroll_y, 0.0f);

   // An empty level has no content and no offset.
   fill(0);
   glui_render(glui, false);
   EXPECT_EQ(glui->content_height, 0.0f);
   EXPECT_EQ(glui_get_scroll(glui), 0.0f);
}

TEST_F(glui_layout_test, a_selection_change_tweens_the_offset_in_166_ms)
{
   fill(40);
   glui_render(glui, false);
   menu_state_get_ptr()->selection = 20;
   float target = glui_get_scroll(glui);
   ASSERT_GT(target, 0.0f);

   glui_navigation_set(glui, false);
   advance(200);
   EXPECT_EQ(glui->scroll_y, 0.0f);

   glui_navigation_set(glui, true);
   advance(83);
   // In-out quad: half way at half the time.
   EXPECT_NEAR(glui->scroll_y, target / 2, target * 0.02f);
   advance(83);
   EXPECT_FLOAT_EQ(glui->scroll_y, target);

   glui_navigation_clear(glui, false);
   EXPECT_EQ(glui->scroll_y, 0.0f);
   glui_populate_entries(glui, "", "", 0);
   // Populating jumps at once.
   EXPECT_FLOAT_EQ(glui->scroll_y, target);
   EXPECT_TRUE(glui->need_compute);
}

TEST_F(glui_layout_test, a_flick_coasts_at_96_percent_a_render_and_hovers_the_row_under_the_finger)
{
   settings->bools.menu_pointer_enable = true;
   fill(40);
   glui_render(glui, false);
   float accel = 100.0f;
   menu_pointer_state_control(MENU_POINTER_SET_ACCEL, &accel);
   glui->scroll_y = 1000.0f;
   float expected = 1000.0f;
   double step = 100.0;
   for (unsigned i = 0; i < 5; i++)
   {
      glui_render(glui, false);
      expected -= (float)step;
      EXPECT_NEAR(glui->scroll_y, expected, 1e-2) << i;
      step = (float)(step * 0.96);
   }

   float d = density();
   unsigned header = menu_display_get_header_height();
   accel = 0.0f;
   menu_pointer_state_control(MENU_POINTER_SET_ACCEL, &accel);
   glui->scroll_y = 0.0f;
   menu_pointer_state_get_ptr()->y = (int16_t)(header + 2.5f * d / 3);
   glui_render(glui, false);
   EXPECT_EQ(menu_pointer_state_get_ptr()->touch_ptr, 2u);
}
} // namespace
