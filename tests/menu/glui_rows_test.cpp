/*
 * Checks what a frame draws for the rows of a list: icons, switches, labels and values. A test
 * sets the value text, fills the list, changes nodes or paths where needed and then runs a frame,
 * after which it searches the recorded texts and textures. The order matters, since filling makes
 * the nodes that a test goes on to change. Widths are checked both in characters and as the font
 * measures them, because the two differ for text beyond ASCII.
 */
#include "kelora-common/encodings/utf.h"
#include "messages/msg_hash.h"
#include "tests/menu/glui_draw_fixture.h"

using namespace glui_draw_fixture;

namespace
{
class glui_rows_test : public glui_menu
{
protected:
   void TearDown() override
   {
      *msg_language_ptr() = MSG_LANGUAGE_ENGLISH;
      glui_menu::TearDown();
   }
   // The top of an icon of row 0 from the top-left corner, as drawn.
   float icon_top(const drawn &d)
   {
      // Drawn positions count up from the bottom of the screen. On a screen 1080 high, an icon 100
      // high at y 900 has its top at 1080 - 900 - 100 = 80.
      return (float)screen_h - d.y - (float)d.height;
   }
};

TEST_F(glui_rows_test, file_type_values_show_their_icon_and_no_text)
{
   struct
   {
      const char *value;
      int own_icon; // -1: the row has none
      int drawn_icon;
      bool printed;
   } cases[] = {
      {"(DIR)", GLUI_TEXTURE_FOLDER, GLUI_TEXTURE_FOLDER, false},
      {"(FILE)", GLUI_TEXTURE_FILE, GLUI_TEXTURE_FILE, false},
      {"(IMAGE)", -1, GLUI_TEXTURE_IMAGE, false},
      {"(COMP)", -1, GLUI_TEXTURE_ARCHIVE, false},
      {"(CORE)", -1, -1, false},
      {"...", -1, -1, false},
      {"4:3", -1, -1, true},
   };
   float d = density();
   unsigned header = menu_display_get_header_height();
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.value);
      value_text = c.value;
      fill(1);
      node(0)->has_icon = c.own_icon >= 0;
      node(0)->icon = c.own_icon;
      frame();
      EXPECT_EQ(text_with(c.value) != nullptr, c.printed);
      if (c.printed)
      {
         EXPECT_EQ(text_with(c.value)->align, 1u);
         // The value is aligned to the right, so x is where its text ends, one margin in from the
         // screen's edge.
         EXPECT_FLOAT_EQ(text_with(c.value)->x, (float)(screen_w - glui->margin));
      }
      ASSERT_NE(text_with("Row"), nullptr);
      if (c.drawn_icon < 0)
      {
         EXPECT_FLOAT_EQ(text_with("Row")->x, (float)glui->margin);
         continue;
      }
      std::vector<drawn> icon = draws_of(1000 + c.drawn_icon);
      ASSERT_EQ(icon.size(), 1u);
      EXPECT_EQ(icon[0].x, 0.0f);
      // The icon is centred on the row: a row is a third of the density high, so its middle is at
      // d / 6, and half the icon's size goes above that.
      EXPECT_NEAR(icon_top(icon[0]), header + d / 6 - glui->icon_size / 2, 1e-3);
      expect_rgba(icon[0].color, 0x21 / 255.0f, 0x96 / 255.0f, 0xF3 / 255.0f, 1.0f, "icon");
      // The label moves right of the icon.
      EXPECT_FLOAT_EQ(text_with("Row")->x, (float)(glui->margin + glui->icon_size));
   }
   // An icon whose texture is not loaded is no icon.
   value_text = "(DIR)";
   fill(1);
   node(0)->has_icon = true;
   node(0)->icon = GLUI_TEXTURE_FOLDER;
   // A texture of 0 stands for one that did not load. The node still claims its icon, but the
   // label must not leave room for it.
   glui->textures[GLUI_TEXTURE_FOLDER] = 0;
   frame();
   EXPECT_FLOAT_EQ(text_with("Row")->x, (float)glui->margin);
}

TEST_F(glui_rows_test, switches_in_the_accent_when_on_and_white_when_off)
{
   // The words are matched exactly: "On" is neither "ON" nor "enabled", so it is printed like any
   // other value.
   struct
   {
      const char *value;
      int texture;
      bool on;
   } cases[] = {{"ON", GLUI_TEXTURE_SWITCH_ON, true},
                {"enabled", GLUI_TEXTURE_SWITCH_ON, true},
                {"OFF", GLUI_TEXTURE_SWITCH_OFF, false},
                {"disabled", GLUI_TEXTURE_SWITCH_OFF, false},
                {"On", -1, false}};
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.value);
      value_text = c.value;
      fill(1);
      frame();
      std::vector<drawn> on = draws_of(1000 + GLUI_TEXTURE_SWITCH_ON);
      std::vector<drawn> off = draws_of(1000 + GLUI_TEXTURE_SWITCH_OFF);
      if (c.texture < 0)
      {
         EXPECT_TRUE(on.empty() && off.empty());
         EXPECT_NE(text_with(c.value), nullptr);
         continue;
      }
      EXPECT_EQ(text_with(c.value), nullptr);
      std::vector<drawn> &shown = c.on ? on : off;
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_TRUE((c.on ? off : on).empty());
      // A switch stands where the value's text would end, with its right side one margin in from
      // the edge.
      EXPECT_EQ(shown[0].x, (float)(screen_w - glui->margin - glui->icon_size));
      if (c.on)
         expect_rgba(shown[0].color, 0x21 / 255.0f, 0x96 / 255.0f, 0xF3 / 255.0f, 1.0f, "on");
      else
         expect_rgba(shown[0].color, 1, 1, 1, 1, "off");
   }

   // Without "on.png" an enabled switch prints its value; "off.png" stays.
   glui->textures[GLUI_TEXTURE_SWITCH_ON] = 0;
   value_text = "ON";
   fill(1);
   frame();
   EXPECT_NE(text_with("ON"), nullptr);

   // The user's language's words for on and off count.
   *msg_language_ptr() = MSG_LANGUAGE_GERMAN;
   std::string off = msg_text_get(MSG_OFF);
   // If the German word were "OFF", the checks below would pass without the translation being
   // looked up.
   ASSERT_NE(off, "OFF");
   value_text = off;
   fill(1);
   frame();
   EXPECT_EQ(draws_of(1000 + GLUI_TEXTURE_SWITCH_OFF).size(), 1u);
   EXPECT_EQ(text_with(off), nullptr);
}

TEST_F(glui_rows_test, a_long_value_keeps_half_the_width_and_the_label_the_rest_less_two)
{
   // 1846 usable pixels of 10-pixel characters: at most 92 for the value,
   // and 184 - 92 - 2 = 90 for the label.
   std::string label(300, 'L');
   value_text = std::string(300, 'v');
   fill(2, "row");
   for (size_t i = 0; i < 2; i++)
   {
      // The list owns its paths, so they are swapped by freeing the old one and handing over a
      // copy from strdup.
      free(list->entries[i].path);
      list->entries[i].path = strdup(label.c_str());
   }
   frame();
   std::vector<const text *> labels, values;
   for (const text &t : texts)
   {
      if (t.msg.find("LLL") != std::string::npos)
         labels.push_back(&t);
      if (t.msg.find("vvv") != std::string::npos)
         values.push_back(&t);
   }
   ASSERT_EQ(labels.size(), 2u);
   ASSERT_EQ(values.size(), 2u);
   for (size_t i = 0; i < 2; i++)
   {
      // Counted in characters, not bytes. The selected row is cut to the same length as the other,
      // though just the second one is checked for its ending.
      EXPECT_EQ(utf8_length(labels[i]->msg.c_str()), 90u) << i;
      EXPECT_EQ(utf8_length(values[i]->msg.c_str()), 92u) << i;
   }
   // Unselected fields end in "...".
   EXPECT_EQ(labels[1]->msg.substr(labels[1]->msg.size() - 3), "...");
}

// At 960x720 and 1280x720, beside an icon or not, a long label ends before
// its value's text or its switch as the font measures it, also where the
// font measures a character of three bytes as three (the fixture's font
// measures bytes, ten pixels each): the width in characters alone would
// let it run into the value.
TEST_F(glui_rows_test, a_label_ends_before_its_value_or_switch_as_the_font_measures_it)
{
   // The second label has 100 characters of three bytes, so the font measures 3000 pixels where a
   // count of characters would give 1000.
   std::string latin(200, 'L'), cjk;
   for (int i = 0; i < 100; i++)
      cjk += "\u6f22";
   const unsigned sizes[][2] = {{960, 720}, {1280, 720}};
   for (const auto &size : sizes)
      for (const std::string &label : {latin, cjk})
         for (const char *value : {"12", "ON", "A value of forty characters, give or take"})
            for (bool with_icon : {false, true})
            {
               SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]) + " value " + value +
                            (with_icon ? " with an icon" : "") + " label " + label.substr(0, 3));
               set_size(size[0], size[1]);
               // The size has changed, so the layout is worked out again before margin and
               // icon_size are used below.
               glui_layout(glui, false);
               value_text = value;
               fill(2);
               for (size_t i = 0; i < 2; i++)
               {
                  free(list->entries[i].path);
                  list->entries[i].path = strdup(label.c_str());
                  node(i)->has_icon = with_icon;
                  node(i)->icon = GLUI_TEXTURE_SETTINGS;
               }
               frame();
               std::vector<const text *> labels;
               // Looks for the first three bytes, since the end of the label may be cut off. For
               // the second label that is one whole character.
               for (const text &t : texts)
                  if (t.msg.find(label.substr(0, 3)) != std::string::npos)
                     labels.push_back(&t);
               ASSERT_EQ(labels.size(), 2u);
               // The left edge of a switch. For a text value it is replaced by the end of the text
               // less its measured width: "12" starts 20 pixels before x.
               float value_left = (float)(screen_w - glui->margin - glui->icon_size);
               if (std::string(value) != "ON")
               {
                  // Two characters are enough to find the value, and still do so if a long one has
                  // been shortened.
                  const text *shown = text_with(std::string(value).substr(0, 2));
                  ASSERT_NE(shown, nullptr);
                  value_left = shown->x - (float)(shown->msg.size() * (size_t)measured_width);
               }
               for (const text *t : labels)
                  EXPECT_LT(t->x + (float)(t->msg.size() * (size_t)measured_width), value_left) << t->msg;
            }
}

TEST_F(glui_rows_test, secret_settings_show_one_star_a_byte)
{
   struct
   {
      const char *label;
      // The row's label decides, not its value: "hello" turns into five stars under a password's
      // label and stays readable under the nickname's.
      const char *shown;
   } cases[] = {{"cheevos_password", "*****"},
                {"netplay_password", "*****"},
                {"netplay_spectate_password", "*****"},
                {"netplay_nickname", "hello"}};
   value_text = "hello";
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.label);
      fill(1, c.label);
      frame();
      EXPECT_NE(text_with(c.shown), nullptr);
      if (strcmp(c.shown, "hello"))
      {
         EXPECT_EQ(text_with("hello"), nullptr);
      }
   }
}

TEST_F(glui_rows_test, the_walk_draws_rows_partly_above_and_stops_below_the_screen)
{
   fill(40);
   // Places the rows, so that the y of each node can be used for the count below.
   glui_render(glui, false);
   float d = density();
   // Row 3 starts above the list area and ends inside it.
   glui->scroll_y = 3.5f * d / 3 + menu_display_get_header_height();
   frame();
   unsigned drawn_rows = 0;
   for (const text &t : texts)
      drawn_rows += t.msg == "Row";
   // Rows 3 to the first one that starts below 1080 pixels.
   unsigned first = 3;
   unsigned last = 0;
   for (unsigned i = 0; i < 40; i++)
      if (menu_display_get_header_height() - glui->scroll_y + node(i)->y <= 1080.0f)
         last = i;
   // Both ends count, hence the 1: rows 3 to 12, for example, would be ten.
   EXPECT_EQ(drawn_rows, last - first + 1);
}
} // namespace
