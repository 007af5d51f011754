/*
 * Draws xmb's entry list with recorded backends and compares the texts, icons and positions that
 * come out with what the rows were given. A test describes its rows to rows(), which stores them
 * in rows_shown and hooks three callbacks onto the entries; the list code then asks these for its
 * texts, by row index. draw() empties the recorded quads and texts and draws once, so rows() has
 * to run first and the checks see one draw. The icon tests towards the end mostly call
 * xmb_entry_icon directly, with a label enum, a type and a checked flag, and name the expected
 * icon by its file.
 */
#include "menu/drivers/xmb_entries.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kelora-common/compat/compat_strl.h"
#include "menu/cbs/menu_cbs.h"
#include "menu/drivers/xmb.h"
#include "menu/menu_animation.h"
#include "menu/menu_setting.h"
#include "messages/msg_hash.h"
#include "tests/menu/xmb_record_fixture.h"

namespace
{
using xmb_record::quad;
using xmb_record::quads;
using xmb_record::texts;

// Turns a texture's file name back into its id by searching xmb_texture_name, so that the tables
// below can name icons by file. A linear search is enough for a test.
unsigned texture_id(const char *file)
{
   for (unsigned id = 0; id < XMB_TEXTURE_LAST; id++)
      if (strcmp(xmb_texture_name(id), file) == 0)
         return id;
   // ADD_FAILURE and not an ASSERT, which cannot be used in a function that returns a value. The
   // test goes on with id 0, itself a valid id, so the file name logged here is what points at the
   // misspelt entry.
   ADD_FAILURE() << file;
   return 0;
}

// What the rows of a test show, by row index.
struct shown
{
   // shown_value hands out value and path together, shown_label the rich label and shown_sublabel
   // the sublabel. An empty string is passed on as an empty text.
   std::string value, path, rich_label, sublabel;
};
// Stands outside the fixture because the callbacks are plain functions that get no pointer to the
// test. They index it without a bounds check, so it needs at least as many elements as the list
// has rows.
std::vector<shown> rows_shown;

// Fills two buffers in one call: the value goes to s and the path to path_buf, each cut to its own
// size by strlcpy. The path must be written here, as the other two callbacks have no buffer for
// it.
int shown_value(struct file_list *, unsigned *, unsigned, unsigned i, const char *, char *s, size_t len, const char *,
                const char *, char *path_buf, size_t path_buf_size)
{
   strlcpy(s, rows_shown[i].value.c_str(), len);
   strlcpy(path_buf, rows_shown[i].path.c_str(), path_buf_size);
   return 0;
}

int shown_label(struct file_list *, unsigned, unsigned i, const char *, const char *, char *s, size_t len)
{
   strlcpy(s, rows_shown[i].rich_label.c_str(), len);
   return 0;
}

int shown_sublabel(struct file_list *, unsigned, unsigned i, const char *, const char *, char *s, size_t len)
{
   strlcpy(s, rows_shown[i].sublabel.c_str(), len);
   return 0;
}

size_t characters(const std::string &s)
{
   return (size_t)std::count_if(s.begin(), s.end(), [](char c) { return ((unsigned char)c & 0xc0) != 0x80; });
}

class xmb_entries : public xmb_record::xmb_drawn
{
protected:
   // rows of the given label, type and shown texts.
   void rows(const std::vector<shown> &texts_of_rows, const char *label = "row", unsigned type = 0)
   {
      // Starts from an empty list, so that entry i of the list and rows_shown[i] are the same row.
      fill(0);
      rows_shown = texts_of_rows;
      for (size_t i = 0; i < texts_of_rows.size(); i++)
      {
         // The entries get the same path, "row", and no label enum. What differs between rows can
         // thus come only from the callbacks set below, and a test that needs an enum sets it
         // afterwards.
         menu_list_add_entry(list, "row", label, MSG_UNKNOWN, type, 0, 0);
         struct menu_entry_callbacks *cbs = callbacks(i);
         cbs->action_get_value = shown_value;
         cbs->action_label = shown_label;
         cbs->action_sublabel = shown_sublabel;
      }
      xmb_update_selection(xmb, false);
   }
   // Gives the entry's own callback record, not a copy, so a test can change a row after rows(),
   // as the drop-down test does with checked. The pointer is of no use after the next rows(),
   // which rebuilds the list.
   struct menu_entry_callbacks *callbacks(size_t i)
   {
      return (struct menu_entry_callbacks *)list->entries[i].action_data;
   }
   void draw(void)
   {
      // Without this a second draw in the same test would add to the first one's quads and texts,
      // and checks such as quads.empty() or an exact count would fail.
      clear();
      xmb_draw_list(&info, xmb, list, menu_state_get_ptr()->selection, xmb->category_index, info.width, info.height);
   }
   bool drawn(uintptr_t texture) const
   {
      std::vector<uintptr_t> t = textures();
      return std::find(t.begin(), t.end(), texture) != t.end();
   }
   // The x at which row i's label starts. The value column starts setting_left further right,
   // which is how the tests below derive it.
   float label_x(size_t i)
   {
      return node(i)->x + xmb->screen_left + xmb->spacing_horizontal + xmb->label_left;
   }
};

// ON and Enabled turn into icon 41, OFF and Disabled into icon 42. When those icons are not
// loaded, the word itself is drawn. "(CORE)", "(DIR)", "..." and an empty value leave the column
// blank, and an ordinary value such as "12" is drawn as it is.
TEST_F(xmb_entries, a_value_shows_as_a_switch_icon_as_its_text_or_not_at_all)
{
   struct
   {
      const char *value;
      bool icons_loaded;
      const char *text; // drawn in the value column, NULL for none
      int switch_icon;  // -1 for none
   } cases[] = {
      {"ON", true, NULL, 41},      {"ON", false, "ON", -1},      {"OFF", true, NULL, 42},    {"OFF", false, "OFF", -1},
      {"Enabled", true, NULL, 41}, {"Disabled", true, NULL, 42}, {"(CORE)", true, NULL, -1}, {"...", true, NULL, -1},
      {"(DIR)", true, NULL, -1},   {"", true, NULL, -1},         {"12", true, "12", -1},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(std::string("value \"") + c.value + "\"" + (c.icons_loaded ? "" : " without the switch icons"));
      rows({{c.value, "Label", "", ""}});
      // An id of 0 stands for an icon that is not loaded. Both slots are set for each case, so a
      // case without icons does not affect the one after it.
      xmb->icons[41] = c.icons_loaded ? icon(41) : 0;
      xmb->icons[42] = c.icons_loaded ? icon(42) : 0;
      draw();
      ASSERT_NE(find_text("Label"), nullptr);
      // The label is one text and a visible value the second. The sublabel is empty and adds none,
      // so a blank value column or a switch leaves a count of 1.
      size_t expected_texts = c.text ? 2 : 1;
      EXPECT_EQ(texts.size(), expected_texts);
      if (c.text)
      {
         const xmb_record::text *value = find_text(c.text);
         ASSERT_NE(value, nullptr);
         EXPECT_NEAR(value->x, label_x(0) + xmb->setting_left, 0.01);
         // The value stands at the same height as a label that has no sublabel below it, label_top
         // under the row's y.
         EXPECT_NEAR(value->y, xmb->screen_top + node(0)->y + xmb->label_top, 0.01);
      }
      EXPECT_EQ(drawn(icon(41)), c.switch_icon == 41);
      EXPECT_EQ(drawn(icon(42)), c.switch_icon == 42);
      if (c.switch_icon >= 0)
      {
         // Right of the value column's start, on the entry's line.
         const quad &q = quads.back();
         // The row's own icon is a quad too; the switch is drawn after it and is therefore the
         // last one.
         EXPECT_EQ(q.texture, icon((unsigned)c.switch_icon));
         float half = (float)xmb->icon_size / 2.0f;
         EXPECT_NEAR(q.x, node(0)->x + xmb->screen_left + xmb->spacing_horizontal + half + xmb->setting_left, 0.01);
         // Node positions run down from the top of the screen, a quad's y runs up from the bottom,
         // hence the subtraction from the height. The row's own icon has the same y, so the two
         // stand level.
         EXPECT_NEAR(q.y, (float)info.height - (xmb->screen_top + half + node(0)->y), 0.01);
      }
   }
}

TEST_F(xmb_entries, a_secret_settings_value_is_drawn_masked)
{
   // The last argument is the entry's label, the identifier of the setting. "Netplay Password" is
   // just the text shown for it.
   rows({{"hunter2", "Netplay Password", "", ""}}, "netplay_password");
   draw();
   EXPECT_EQ(find_text("hunter2"), nullptr);
   // The first check alone would also pass with an empty value column, so the mask itself has to
   // be found as well.
   EXPECT_NE(find_text(SETTING_SECRET_TEXT), nullptr);
}

// Of a label of 100 letters, 70 characters are drawn when it stands alone, 35 beside a value and
// 40 beside a thumbnail or on a 320 x 240 screen. The count is that of the whole drawn string, so
// dots that end a cut label are part of it.
TEST_F(xmb_entries, the_label_narrows_beside_a_value_or_a_picture)
{
   std::string long_label(100, 'a');
   // The setting is the same for the four cases. The second still expects 70, so it is the texture
   // set below, and not the setting, that narrows the label.
   settings->uints.menu_thumbnails = 1;
   struct
   {
      const char *value;
      bool thumbnail;
      bool compact;
      size_t width;
   } cases[] = {
      {"12", false, false, 35},
      {"", false, false, 70},
      {"", true, false, 40},
      {"", false, true, 40},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(std::to_string(c.width));
      // The size is set in both branches because the cases share one fixture and would otherwise
      // keep the size of the case before.
      if (c.compact)
         resize(320, 240);
      else
         resize(1920, 1080);
      // The second row: the selected one would scroll instead.
      rows({{"", "first", "", ""}, {c.value, long_label, "", ""}});
      xmb->thumbnail_texture = c.thumbnail ? 77 : 0;
      draw();
      const xmb_record::text *label = nullptr;
      // The label was cut, so it is found by its start. rfind with position 0 can match only at
      // the beginning, which makes it a prefix test; the other row's "first" does not match.
      for (const auto &t : texts)
         if (t.text.rfind("aaa", 0) == 0)
            label = &t;
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(characters(label->text), c.width);
   }
   xmb->thumbnail_texture = 0;
}

// A font that measures 12 pixels a one-byte character and 24 any other
// (as a CJK character takes two Latin ones).
int measured_width(void *, const char *msg, unsigned length, float scale)
{
   int width = 0;
   for (unsigned i = 0; i < length && msg[i]; i++)
      if (((unsigned char)msg[i] & 0xc0) != 0x80)
         width += (unsigned char)msg[i] < 0x80 ? 12 : 24;
   return (int)((float)width * scale);
}
const struct font_renderer measuring_font = {.ident = "measuring", .get_message_width = measured_width};

// At 960x720 and 1280x720 a long label, Latin or CJK, selected (it
// scrolls) or not (it is cut with "..."), ends before its value's text or
// switch as the font measures it, whatever its count of characters; the
// value ends on the screen.
TEST_F(xmb_entries, a_label_ends_before_its_value_as_the_font_measures_it)
{
   // The font belongs to the fixture; its renderer is swapped for this test and set to NULL again
   // at the end.
   xmb->font->renderer = &measuring_font;
   // Both labels measure 720 pixels, 60 x 12 and 30 x 24, though one has 60 characters and the
   // other 30. A limit that counts characters would treat them differently; one that measures
   // would not.
   std::string latin(60, 'a'), cjk;
   for (int i = 0; i < 30; i++)
      cjk += "\u6f22";
   // 40 x 12 = 480 pixels, long enough for the check on the screen's right edge to matter.
   const std::string long_value(40, 'v');
   const unsigned sizes[][2] = {{960, 720}, {1280, 720}};
   for (const auto &size : sizes)
      for (const std::string &label : {latin, cjk})
         for (const std::string &value : {std::string("12"), std::string("ON"), long_value})
            for (size_t row : {(size_t)0, (size_t)1})
               for (uint64_t tick : {(uint64_t)0, (uint64_t)7})
               {
                  SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]) + " row " + std::to_string(row) +
                               " value " + value + " tick " + std::to_string(tick) + " label " + label.substr(0, 6));
                  resize(size[0], size[1]);
                  // The scroll position follows this counter, so it is set before drawing: 0 gives
                  // the label at rest, 7 a later step of the scroll.
                  menu_ticker_index = tick;
                  // Both rows get the value and a short label, and the next line gives one of them
                  // the long label. Row 0 is the selected one and scrolls, row 1 is cut.
                  rows({{value, "x", "", ""}, {value, "x", "", ""}});
                  // Can be set after rows() because the callbacks read rows_shown when the list is
                  // drawn.
                  rows_shown[row].rich_label = label;
                  draw();
                  const xmb_record::text *drawn_label = nullptr;
                  // A scrolled label may have lost its start, so its end is accepted too. Three
                  // bytes are three Latin letters or exactly one of the CJK characters, so neither
                  // piece splits a character.
                  for (const auto &t : texts)
                     if (t.text.find(label.substr(0, 3)) != std::string::npos ||
                         t.text.find(label.substr(label.size() - 3)) != std::string::npos)
                        drawn_label = &t;
                  ASSERT_NE(drawn_label, nullptr);
                  float end = drawn_label->x + (float)measured_width(NULL, drawn_label->text.c_str(),
                                                                     (unsigned)drawn_label->text.size(), 1.0f);
                  // The limit for a value drawn as text is the start of its column. For "ON" it is
                  // replaced below by the left edge of the switch.
                  float value_x = label_x(row) + xmb->setting_left;
                  if (value == "ON")
                  {
                     const quad *icon_quad = nullptr;
                     // Both rows show "ON", so icon 41 is drawn twice. The y, the same as in the
                     // switch test above, picks the quad of the row with the long label.
                     for (const quad &q : quads)
                        if (q.texture == icon(41) &&
                            fabsf(q.y - ((float)info.height -
                                         (xmb->screen_top + xmb->icon_size / 2.0f + node(row)->y))) < 0.5f)
                           icon_quad = &q;
                     ASSERT_NE(icon_quad, nullptr);
                     value_x = icon_quad->x;
                  }
                  EXPECT_LT(end, value_x) << drawn_label->text;
                  if (value == long_value)
                  {
                     // The long value is drawn in both rows as well; the one on the label's line
                     // is the one to measure.
                     const xmb_record::text *drawn_value = nullptr;
                     for (const auto &t : texts)
                        if (t.text.rfind("vvv", 0) == 0 && fabsf(t.y - drawn_label->y) < 0.5f)
                           drawn_value = &t;
                     ASSERT_NE(drawn_value, nullptr);
                     EXPECT_LE(drawn_value->x + (float)measured_width(NULL, drawn_value->text.c_str(),
                                                                      (unsigned)drawn_value->text.size(), 1.0f),
                               (float)size[0]);
                  }
               }
   // The counter is a global that outlives the fixture, and the last round leaves it at 7. Later
   // tests would start in the middle of a scroll.
   menu_ticker_index = 0;
   xmb->font->renderer = NULL;
}

// Both sides must pass their bound: 321 x 240 and 320 x 241 each pass one and show no sublabel,
// 321 x 241 is the first size here that does.
TEST_F(xmb_entries, the_sublabel_shows_from_321_by_241_and_lifts_the_label)
{
   struct
   {
      unsigned width, height;
      bool sublabel;
   } cases[] = {{320, 240, false}, {321, 240, false}, {320, 241, false}, {321, 241, true}, {1920, 1080, true}};
   for (const auto &c : cases)
   {
      SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
      resize(c.width, c.height);
      rows({{"", "Label", "", "What it does"}});
      draw();
      const xmb_record::text *sublabel = find_text("What it does");
      const xmb_record::text *label = find_text("Label");
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(sublabel != nullptr, c.sublabel);
      float top = xmb->screen_top + node(0)->y;
      // Alone, the label stands label_top below the row's y; with a sublabel it stands as far
      // above it, a lift of twice label_top. The sublabel is then 4.5 times label_top below the
      // label.
      EXPECT_NEAR(label->y, top + (c.sublabel ? -xmb->label_top : xmb->label_top), 0.01);
      if (sublabel)
      {
         EXPECT_NEAR(sublabel->y, top + 3.5f * xmb->label_top, 0.01);
         EXPECT_NEAR(sublabel->x, label_x(0), 0.01);
         EXPECT_EQ(sublabel->font, (void *)xmb->small_font);
         EXPECT_EQ(label->font, (void *)xmb->font);
      }
   }
}

TEST_F(xmb_entries, a_long_sublabel_is_wrapped_at_fifty_characters)
{
   // 20 times five characters makes 100, twice the limit, so at least one line break is needed.
   std::string words;
   for (int i = 0; i < 20; i++)
      words += "word ";
   rows({{"", "Label", "", words}});
   draw();
   const xmb_record::text *label = find_text("Label");
   ASSERT_NE(label, nullptr);
   // Records that a broken text was seen at all. Without it the test would pass if nothing was
   // wrapped, because the loop below would have nothing to check.
   bool wrapped = false;
   for (const auto &t : texts)
      if (t.text.find('\n') != std::string::npos)
      {
         wrapped = true;
         size_t start = 0;
         while (start < t.text.size())
         {
            // Walks the lines by hand. The last line has no newline and ends with the text; start
            // then goes past the size and the loop stops.
            size_t end = t.text.find('\n', start);
            if (end == std::string::npos)
               end = t.text.size();
            EXPECT_LE(end - start, 50u);
            start = end + 1;
         }
      }
   EXPECT_TRUE(wrapped);
}

TEST_F(xmb_entries, a_playlist_entry_without_a_rich_label_shows_its_file_name)
{
   // Type 8 is a playlist entry. The first row has no rich label, so its path is shown without the
   // folder and the extension, with "(Europe)" kept. The second has one, which wins over the path.
   rows({{"", "C:/games/Super Game (Europe).zip", "", ""}, {"", "C:/games/other.bin", "Other Game", ""}}, "row", 8);
   draw();
   EXPECT_NE(find_text("Super Game (Europe)"), nullptr);
   EXPECT_NE(find_text("Other Game"), nullptr);
   EXPECT_EQ(find_text("C:/games/Super Game (Europe).zip"), nullptr);
}

TEST_F(xmb_entries, drop_down_items_show_an_icon_only_when_checked)
{
   // 123 is the end of the range: 124, tested below, keeps its icon when it is not checked.
   for (unsigned type : {112u, 117u, 123u})
   {
      SCOPED_TRACE(type);
      rows({{"", "Choice", "", ""}}, "row", type);
      draw();
      EXPECT_TRUE(quads.empty());
      EXPECT_NE(find_text("Choice"), nullptr);
      // Changes the row in place and draws again without rows(), which would build a fresh entry.
      callbacks(0)->checked = true;
      draw();
      EXPECT_EQ(textures(), std::vector<uintptr_t>{icon(texture_id("menu_check.png"))});
   }
   // Outside the range an unchecked item keeps its icon.
   rows({{"", "Other", "", ""}}, "row", 124);
   draw();
   EXPECT_EQ(textures(), std::vector<uintptr_t>{icon(texture_id("subsetting.png"))});
}

TEST_F(xmb_entries, the_icon_is_placed_and_scaled_by_its_node)
{
   rows({{"", "first", "", ""}, {"", "second", "", ""}});
   draw();
   ASSERT_EQ(quads.size(), 2u);
   float half = (float)xmb->icon_size / 2.0f;
   for (size_t i = 0; i < 2; i++)
   {
      // The quad's x is its left edge, so half an icon is taken off to centre it on the node's x
      // after the screen offset and the horizontal spacing.
      EXPECT_NEAR(quads[i].x, node(i)->x + xmb->screen_left + xmb->spacing_horizontal - half, 0.01) << i;
      EXPECT_NEAR(quads[i].y, (float)info.height - (xmb->screen_top + node(i)->y + half), 0.01) << i;
      EXPECT_EQ(quads[i].width, (unsigned)xmb->icon_size) << i;
   }
   // A faded node draws at its alpha; the menu's alpha caps it.
   xmb->menu_alpha = 0.5f;
   // The smaller of the two alphas is used. The first row comes out at exactly 0.5, the menu's
   // cap; the second keeps its own alpha if that is lower.
   draw();
   EXPECT_FLOAT_EQ(quads[0].alpha, 0.5f);
   EXPECT_FLOAT_EQ(quads[1].alpha, std::min(0.5f, node(1)->alpha));
   // With the assets missing, the labels stay and no icon is drawn.
   xmb->menu_alpha = 1.0f;
   // The menu's alpha goes back to 1 first, so that the missing icons are the effect of this flag
   // and not of a fade.
   xmb->assets_missing = true;
   draw();
   EXPECT_TRUE(quads.empty());
   EXPECT_NE(find_text("second"), nullptr);
}

TEST_F(xmb_entries, the_level_being_left_stops_once_its_selection_fades_out)
{
   rows({{"", "first", "", ""}, {"", "second", "", ""}});
   // Both bounds are included, so 0 to 1 copies the two rows.
   xmb_copy_rows(list, xmb->previous_list, 0, 1);
   // The node of the copy, not of the shown list. Changing its alpha fades the previous level
   // alone.
   struct xmb_node *selected = (struct xmb_node *)xmb->previous_list->entries[0].user_data;
   struct
   {
      float alpha;
      bool drawn;
   } cases[] = {{1.0f, true}, {2.0f / 255.0f, true}, {0.9f / 255.0f, false}, {0.0f, false}};
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.alpha);
      selected->alpha = c.alpha;
      clear();
      // Called directly because draw() passes the shown list and the current selection. Here the
      // selection is row 0, whose alpha decides for the whole level.
      xmb_draw_list(&info, xmb, xmb->previous_list, 0, 0, info.width, info.height);
      // Looks at the second row, whose own alpha is never changed: it disappears because the
      // selected row has faded. 2/255 still draws, 0.9/255 does not.
      EXPECT_EQ(find_text("second") != nullptr, c.drawn);
   }
}

TEST_F(xmb_entries, an_icon_is_chosen_by_label_identifier)
{
   struct
   {
      const char *label;
      const char *icon;
   } cases[] = {
      {"goto_video", "movie.png"},
      {"7_input_binds_list", "Kelora - Pad.png"},
      {"input_settings", "Kelora - Pad.png"},
      {"parent_directory", "undo.png"},
      {"quick_menu_override_options", "menu_override.png"},
      {"recording_settings", "menu_record.png"},
      {"delete_entry", "close.png"},
      {"quick_menu_show_start_streaming", "menu_stream.png"},
      {"core_options", "core-options.png"},
      {"goto_favorites", "favorites-content.png"},
      {"goto_music", "music.png"},
      {"thumbnails_updater_list", "image.png"},
      {"favorites_add_playlist", "add-favorite.png"},
      {"user_interface_settings", "menu_ui.png"},
      {"online_updater", "menu_updater.png"},
      {"network_information", "menu_network.png"},
      {"user_settings", "menu_user.png"},
      {"scan_directory", "folder.png"},
      {"privacy_settings", "menu_privacy.png"},
      {"help_controls", "menu_help.png"},
      {"database_manager_list", "database.png"},
      {"restart_content", "reload.png"},
      {"quick_menu", "menu_quickmenu.png"},
      {"core_cheat_options", "core-cheat-options.png"},
      {"shader_options", "core-shader-options.png"},
      {"onscreen_overlay_settings", "menu_overlay.png"},
      {"information_list", "menu_info.png"},
      {"fastforward_ratio", "menu_frameskip.png"},
      {"start_core", "run.png"},
      {"menu_netplay_enable_client", "menu_room.png"},
      {"savestate", "savestate.png"},
      {"loadstate", "loadstate.png"},
      {"configurations", "loadstate.png"},
      {"quit_vantoro", "menu_exit.png"},
      {"cheat_add_new_top", "menu_add.png"},
      {"savestate_auto_index", "menu_apply_cog.png"},
      {"cheat_apply_after_toggle", "menu_apply_toggle.png"},
      {"save_current_config", "menu_saving.png"},
      {"resume_content", "resume.png"},
      {"load_core", "core.png"},
      {"shutdown", "menu_shutdown.png"},
      {"core_disk_options", "core-disk-options.png"},
      {"achievement_list", "achievement-list.png"},
      {"core_input_remapping_options", "core-input-remapping-options.png"},
      {"cursor_manager_list", "cursor.png"},
      {"driver_settings", "menu_drivers.png"},
      {"video_settings", "menu_video.png"},
      {"audio_settings", "menu_audio.png"},
      {"audio_mixer_settings", "menu_mixer.png"},
      {"latency_settings", "menu_latency.png"},
      {"logging_settings", "menu_log.png"},
      {"rewind_settings", "menu_rewind.png"},
      {"playlist_settings", "menu_playlist.png"},
      {"onscreen_display_settings", "menu_osd.png"},
      {"onscreen_notifications_settings", "menu_notifications.png"},
      {"shader_apply_changes", "menu_check.png"},
      {"select_from_collection", "zip.png"},
      {"rename_entry", "rename.png"},
      {"take_screenshot", "screenshot.png"},
      {"load_content", "file.png"},
      {"update_ostrel", "vantoro.png"},
      {"kelo_achievements_settings", "menu_achievements.png"},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.label);
      msg_enum label = msg_label_enum(c.label);
      // A misspelt identifier would give 0 and fall back to the icon of type 2, a folder. Stopping
      // here names the label instead.
      ASSERT_NE(label, 0u);
      // The label wins over the type.
      EXPECT_EQ(xmb_entry_icon(xmb, NULL, label, 2, false), icon(texture_id(c.icon)));
   }
   // These are given by enum value and not looked up from a label string.
   struct
   {
      msg_enum label;
      const char *icon;
   } numbered[] = {
      {MSG_POWER_MANAGEMENT_SETTINGS, "menu_power.png"},   {MSG_SHOW_WIMP, "menu_ui.png"},
      {MSG_DISK_INDEX, "core-disk-options.png"},           {MSG_SHADER_PRESET_SAVE_CORE, "core.png"},
      {MSG_SHADER_PRESET_SAVE_GAME, "menu_quickmenu.png"}, {MSG_SHADER_PRESET_SAVE_PARENT, "folder.png"},
   };
   for (const auto &c : numbered)
      EXPECT_EQ(xmb_entry_icon(xmb, NULL, c.label, 0, false), icon(texture_id(c.icon))) << c.label;
   // A drawn row takes its icon by its label enum too.
   rows({{"", "Load Core", "", ""}});
   // rows() adds its entries without a label enum, so it is set by hand before drawing.
   callbacks(0)->enum_idx = msg_label_enum("load_core");
   draw();
   EXPECT_EQ(textures(), std::vector<uintptr_t>{icon(texture_id("core.png"))});
}

// The label is unknown and no node is given, which leaves the type and the checked flag to decide.
// A type without an icon of its own gets subsetting.png, or menu_check.png when it is checked, as
// 6854 shows.
TEST_F(xmb_entries, an_icon_is_chosen_by_entry_type)
{
   struct
   {
      unsigned type;
      bool checked;
      const char *icon;
   } cases[] = {
      {2, false, "folder.png"},
      {98, false, "core.png"},
      {127, false, "run.png"},
      {134, false, "core-shader-options.png"},
      {19, false, "zip.png"},
      {22, false, "image.png"},
      {30, false, "database.png"},
      {152, false, "core-infos.png"},
      {33, false, "cursor.png"},
      {40, false, "movie.png"},
      {41, false, "music.png"},
      {138, false, "close.png"},
      {129, false, "core-options.png"},
      {130, false, "core-input-remapping-options.png"},
      {131, false, "core-cheat-options.png"},
      {133, false, "core-disk-options.png"},
      {135, false, "savestate.png"},
      {136, false, "loadstate.png"},
      {137, false, "screenshot.png"},
      {139, false, "reload.png"},
      {142, false, "setting.png"},
      {145, false, "menu_pause.png"},
      {146, false, "resume.png"},
      {147, false, "wifi.png"},
      {148, false, "menu_room.png"},
      {149, false, "menu_room_lan.png"},
      {150, false, "menu_room_relay.png"},
      {1, false, "file.png"},
      {20, false, "file.png"},
      // A playlist entry (type 8) has no icon of its own.
      {8, false, "subsetting.png"},
      {126, false, "setting.png"},
      {126, true, "menu_check.png"},
      {999, false, "subsetting.png"},
      // Input descriptors: the first block, the second, the last ones.
      {6861, false, "input_BTN-D.png"},
      {6862, false, "input_BTN-L.png"},
      {6875, false, "input_STCK-P.png"},
      {6884, false, "input_STCK-U.png"},
      {6897, false, "input_BTN-D.png"},
      {6920, false, "input_STCK-U.png"},
      {7281, false, "input_BTN-D.png"},
      {7282, false, "subsetting.png"},
      {6855, false, "input_ADC.png"},
      {6856, false, "Kelora - Pad.png"},
      {6857, false, "input_BIND_ALL.png"},
      {6858, false, "reload.png"},
      {6859, false, "menu_saving.png"},
      {6860, false, "input_MOUSE.png"},
      {6896, false, "input_TURBO.png"},
      {6854, false, "subsetting.png"},
      {6854, true, "menu_check.png"},
      // Achievements: no badge is loaded, and none exists past 256.
      {0x40000, false, "menu_achievements.png"},
      {0x40000 + 255, false, "menu_achievements.png"},
      {0x40000 + 256, false, "menu_achievements.png"},
      {0x7ffff, false, "menu_achievements.png"},
      {0x80000, false, "subsetting.png"},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(std::to_string(c.type) + (c.checked ? " checked" : ""));
      EXPECT_EQ(xmb_entry_icon(xmb, NULL, MSG_UNKNOWN, c.type, c.checked), icon(texture_id(c.icon)));
   }
   // After 6896 the input types come in blocks of 24, and this checks the last type of each later
   // block. k runs from 0 to 14, giving 6944 up to 7280; the next block would end at 7304, past
   // the limit. 7281 itself starts a block and is in the table above.
   for (unsigned k = 0; 6921 + 24 * k + 23 <= 7281; k++)
      EXPECT_EQ(xmb_entry_icon(xmb, NULL, MSG_UNKNOWN, 6921 + 24 * k + 23, false), icon(texture_id("input_STCK-U.png")))
         << k;
   // The eleven types between the end of the first block, 6884, and 6896 share one icon.
   for (unsigned type = 6885; type <= 6895; type++)
      EXPECT_EQ(xmb_entry_icon(xmb, NULL, MSG_UNKNOWN, type, false), icon(texture_id("input_LGUN.png"))) << type;
}

TEST_F(xmb_entries, a_content_entry_shows_its_playlists_icon_or_its_tabs)
{
   // The other members are zero, so the icon set on the next line is what the node has to offer.
   // Any number unlike a real icon's id would do.
   struct xmb_node playlist = {};
   playlist.content_icon = 4242;
   EXPECT_EQ(xmb_entry_icon(xmb, &playlist, MSG_UNKNOWN, 32, false), 4242u);
   struct
   {
      unsigned tab;
      const char *icon;
   } tabs[] = {{XMB_SYSTEM_TAB_FAVORITES, "favorites-content.png"},
               {XMB_SYSTEM_TAB_MUSIC, "music.png"},
               {XMB_SYSTEM_TAB_IMAGES, "image.png"},
               {XMB_SYSTEM_TAB_HISTORY, "file.png"}};
   for (const auto &t : tabs)
   {
      SCOPED_TRACE(t.icon);
      // Without a node the icon comes from the tab the user is on. The tab is put at position 1,
      // made the last one and selected, so that the category index leads to it.
      xmb->system_tabs[1] = (uint8_t)t.tab;
      xmb->last_system_tab = 1;
      xmb->category_index = 1;
      EXPECT_EQ(xmb_entry_icon(xmb, NULL, MSG_UNKNOWN, 32, false), icon(texture_id(t.icon)));
   }
   xmb->category_index = 0;
}

} // namespace
