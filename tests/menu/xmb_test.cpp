/*
 * Checks xmb from its choice as menu driver to its textures, in two fixtures. xmb_test starts the
 * menu core on the null video driver and covers tabs, layout, row placement, fonts, fades,
 * messages and row nodes; several of its tests skip the start and lay out a bare handle on the
 * stack. xmb_assets runs on Direct3D 11 with a copied theme, because only there do icons get
 * texture ids that can be told apart and released. Scale modifiers, item colours and the
 * configuration are global, so the order of starts and loads within a test matters.
 */
#include "menu/drivers/xmb.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "gfx/common/d3d11_common.h"
#include "gfx/video_front.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/formats/image.h"
#include "kelora-common/lists/file_list.h"
#include "kelora-common/log/log.h"
#include "menu/menu_animation.h"
#include "menu/menu_display.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "runloop.h"
#include "tests/gfx/video_test_support.h"
#include "tests/menu/menu_test_program.h"

namespace
{
// Filled by rec_font in load order, one "path size" string for each font. It outlives a test, so a
// test clears it before the loads it wants to see.
std::vector<std::string> fonts_loaded;

// Reports success while handing out a NULL font, so the caller goes on to its next font although
// nothing was opened. The size is cut to a whole number to make the recorded string easy to match.
bool rec_font(struct font_handle **font, void *, const char *path, bool, float size)
{
   fonts_loaded.push_back(std::string(path) + " " + std::to_string((int)size));
   *font = NULL;
   return true;
}

const struct menu_display_driver font_recorder = {
   .font_init_first = rec_font,
   .ident = "recorder",
};

uint64_t fake_now_usec;
uint64_t fake_clock(void)
{
   return fake_now_usec;
}

// The real menu core on the null video driver, with xmb as its driver.
class xmb_test : public ::testing::Test
{
protected:
   void SetUp() override
   {
      prog.start();
      // A start may rewrite this global array of eight, so it is copied before any start and put
      // back in TearDown; otherwise one test's scale factor would reach the next.
      xmb_scale_mods_saved = std::vector<float>(xmb_scale_mods, xmb_scale_mods + 8);
      settings = config_get_ptr();
      strlcpy(settings->arrays.menu_driver, "xmb", sizeof(settings->arrays.menu_driver));
      video_driver_set_size(1920, 1080);
   }
   void TearDown() override
   {
      std::copy(xmb_scale_mods_saved.begin(), xmb_scale_mods_saved.end(), xmb_scale_mods);
      menu_animation_set_clock(NULL);
   }
   // Makes xmb the driver directly, without the search by name, and returns the handle that the
   // core keeps as userdata. Tests that start again send MENU_REQ_DEINIT first and take the new
   // pointer. The check is an EXPECT because gtest's fatal assertions can only stand in functions
   // returning void, so callers that need the handle assert it themselves.
   struct xmb_handle *start(void)
   {
      menu_state_get_ptr()->driver = &menu_driver_xmb;
      EXPECT_TRUE(menu_driver_start(false));
      return (struct xmb_handle *)menu_state_get_ptr()->userdata;
   }
   std::vector<unsigned> tabs(const struct xmb_handle *xmb)
   {
      // last_system_tab is the index of the last tab, not a count, hence the + 1: with the main
      // menu alone it is 0 and the range still holds one tab.
      return std::vector<unsigned>(xmb->system_tabs, xmb->system_tabs + xmb->last_system_tab + 1);
   }

   menu_test_program prog;
   struct settings *settings = NULL;
   std::vector<float> xmb_scale_mods_saved;
};

TEST_F(xmb_test, xmb_is_found_before_null)
{
   EXPECT_EQ(menu_drivers[0], &menu_driver_xmb);
   EXPECT_STREQ(menu_drivers[3]->ident, "null");
   ASSERT_TRUE(find_menu_driver());
   EXPECT_EQ(menu_state_get_ptr()->driver, &menu_driver_xmb);
}

TEST_F(xmb_test, the_system_tabs_follow_the_content_switches_and_kiosk_mode)
{
   bool *switches[] = {&settings->bools.content_show_settings, &settings->bools.content_show_favorites,
                       &settings->bools.content_show_history,  &settings->bools.content_show_images,
                       &settings->bools.content_show_music,    &settings->bools.content_show_netplay,
                       &settings->bools.content_show_add};
   // With every switch off only the main menu is left, the one tab that no switch controls.
   for (bool *b : switches)
      *b = false;
   struct xmb_handle *xmb = start();
   ASSERT_NE(xmb, nullptr);
   EXPECT_EQ(tabs(xmb), std::vector<unsigned>{XMB_SYSTEM_TAB_MAIN});
   EXPECT_EQ(xmb->depth, 1);
   EXPECT_EQ(xmb_list_get_size(xmb, 2), 0u);
   menu_driver_control(MENU_REQ_DEINIT, NULL);

   for (bool *b : switches)
      *b = true;
   xmb = start();
   EXPECT_EQ(tabs(xmb), (std::vector<unsigned>{XMB_SYSTEM_TAB_MAIN, XMB_SYSTEM_TAB_SETTINGS, XMB_SYSTEM_TAB_FAVORITES,
                                               XMB_SYSTEM_TAB_HISTORY, XMB_SYSTEM_TAB_IMAGES, XMB_SYSTEM_TAB_MUSIC,
                                               XMB_SYSTEM_TAB_NETPLAY, XMB_SYSTEM_TAB_ADD}));
   menu_driver_control(MENU_REQ_DEINIT, NULL);

   // The switches stay on from above, so the loss of the settings and add tabs is due to kiosk
   // mode alone.
   settings->bools.kiosk_mode_enable = true;
   xmb = start();
   EXPECT_EQ(tabs(xmb), (std::vector<unsigned>{XMB_SYSTEM_TAB_MAIN, XMB_SYSTEM_TAB_FAVORITES, XMB_SYSTEM_TAB_HISTORY,
                                               XMB_SYSTEM_TAB_IMAGES, XMB_SYSTEM_TAB_MUSIC, XMB_SYSTEM_TAB_NETPLAY}));
   // Every tab has its node, a playlist category past them none yet.
   for (unsigned i = 0; i <= xmb->last_system_tab; i++)
      EXPECT_NE(xmb_category_node(xmb, i), nullptr) << i;
   // The first index past the tabs would be the first playlist. There is none here, so the lookup
   // has to give NULL rather than read beyond the category list.
   EXPECT_EQ(xmb_category_node(xmb, xmb->last_system_tab + 1), nullptr);
   EXPECT_EQ(xmb_category_tab(xmb, xmb->last_system_tab + 1), XMB_SYSTEM_TAB_NONE);
}

TEST_F(xmb_test, scale_factors_below_100_widen_the_modifiers)
{
   // Set to a known value first, so that the check shows that factor 100 writes nothing.
   std::fill(xmb_scale_mods, xmb_scale_mods + 8, 1.0f);
   settings->uints.xmb_scale_factor = 100;
   start();
   for (float m : std::vector<float>(xmb_scale_mods, xmb_scale_mods + 8))
      EXPECT_EQ(m, 1.0f);
   menu_driver_control(MENU_REQ_DEINIT, NULL);

   settings->uints.xmb_scale_factor = 90;
   start();
   // Modifiers 3 and 6 fall in straight lines as the factor grows. Modifier 3 fits 2.416 - 0.014 *
   // factor, giving 1.156 at 90 and 1.03 at 99; modifier 6 fits 3.866 - 0.028 * factor, giving
   // 1.346 and 1.094.
   EXPECT_NEAR(xmb_scale_mods[6], 1.346f, 1e-5);
   EXPECT_NEAR(xmb_scale_mods[3], 1.156f, 1e-5);
   menu_driver_control(MENU_REQ_DEINIT, NULL);

   settings->uints.xmb_scale_factor = 99;
   start();
   EXPECT_NEAR(xmb_scale_mods[3], 1.03f, 1e-5);
   EXPECT_NEAR(xmb_scale_mods[6], 1.094f, 1e-5);
   // The line for this modifier gives 0.993 at 99, and a result below 1 is held at exactly 1, so a
   // smaller factor never narrows it.
   EXPECT_EQ(xmb_scale_mods[5], 1.0f) << "6.933 - 5.94 is below 1";
   float at_99[8];
   // Copied now because the array is global and the next start works on the same eight floats.
   std::copy(xmb_scale_mods, xmb_scale_mods + 8, at_99);
   menu_driver_control(MENU_REQ_DEINIT, NULL);

   // 100 and more keep what was there.
   settings->uints.xmb_scale_factor = 150;
   start();
   EXPECT_TRUE(std::equal(at_99, at_99 + 8, xmb_scale_mods));
   menu_driver_control(MENU_REQ_DEINIT, NULL);

   // A factor under the menu's minimum counts as the minimum: modifier 7
   // stays finite.
   settings->uints.xmb_scale_factor = 0;
   start();
   EXPECT_TRUE(isfinite(xmb_scale_mods[7]));
   // The power is negative, so a factor of 0 would give infinity. With the minimum of 20 the
   // result is about 5.31.
   EXPECT_NEAR(xmb_scale_mods[7], 134.179 * pow(20.0, -1.0778), 1e-4);
}

TEST_F(xmb_test, the_background_grid_survives_the_menu_start)
{
   start();
   const struct video_coord_array *grid = menu_display_coords_array();
   // 64 by 64 points make 63 rows, and each row of the strip takes two vertices for each of its 64
   // columns: 63 * 128 = 8064. The 63 gaps between columns span -1 to 1, which gives the step of 2
   // / 63.
   ASSERT_EQ(grid->coords.vertices, 8064u);
   const float *v = grid->coords.vertex;
   const float step = 2.0f / 63.0f;
   // Vertices are x, y pairs, so vertex i begins at v[2 * i]. Within a row they alternate between
   // its lower and upper line: vertex 0 is at the bottom left, vertex 1 one step above it.
   EXPECT_FLOAT_EQ(v[0], -1.0f);
   EXPECT_FLOAT_EQ(v[1], -1.0f);
   EXPECT_FLOAT_EQ(v[2], -1.0f);
   EXPECT_FLOAT_EQ(v[3], -1.0f + step);
   // The last column of the first row, then the second row from the right.
   EXPECT_FLOAT_EQ(v[2 * 126], 1.0f);
   // The second row starts at the right edge, where the first one ended, so the strip turns back
   // instead of jumping across the screen. Vertex 126 is column 63 of the first row, vertex 128
   // the first of the second row.
   EXPECT_FLOAT_EQ(v[2 * 128], 1.0f);
   EXPECT_FLOAT_EQ(v[2 * 128 + 1], -1.0f + step);
   EXPECT_FLOAT_EQ(v[2 * 8063], 1.0f) << "63 rows: the last runs left to right";
   EXPECT_FLOAT_EQ(v[2 * 8063 + 1], 1.0f);
   // Four floats for each vertex. ASSERT stops at the first wrong one instead of reporting up to
   // 32256 failures.
   for (uint32_t i = 0; i < 4 * 8064; i++)
      ASSERT_EQ(grid->coords.color[i], 0.0f);
}

// One output size with its settings, and the sizes expected from it. s is the overall scale, the
// output width over 1920 in the large layout and over 1280 in the small one, times the factor; the
// checks multiply the unscaled sizes by it.
struct layout_case
{
   unsigned width, height, layout, factor;
   bool large;
   float s;
   float font, title_top, label_top;
   int icon, cursor;
};

TEST_F(xmb_test, the_layout_follows_the_output_size_and_the_setting)
{
   // Font and icon sizes are cut to whole pixels: at 1280 wide, s is 2/3, so the font is 21 (from
   // 21.33) and the icon 85 (from 85.33). label_top is a third of the cut font size, 7. title_top
   // is the whole part of that third plus 60 * s, 7 + 40 = 47. The cursor scales in the large
   // layout only and stays 64 in the small one. Layout 1 asks for large and 2 for small; with 0,
   // 320 by 240 is small while 321 by 241 is already large.
   const layout_case cases[] = {
      {1920, 1080, 0, 100, true, 1.0f, 32, 70, 32.0f / 3.0f, 128, 64},
      {1280, 720, 0, 100, true, 2.0f / 3.0f, 21, 47, 7.0f, 85, 42},
      {320, 240, 0, 100, false, 0.25f, 8, 17, 8.0f / 3.0f, 32, 64},
      {321, 241, 0, 100, true, 321.0f / 1920.0f, 5, 11.03125f, 5.0f / 3.0f, 21, 10},
      {1920, 1080, 2, 100, false, 1.5f, 48, 106, 16.0f, 192, 64},
      {320, 240, 1, 100, true, 1.0f / 6.0f, 5, 11, 5.0f / 3.0f, 21, 10},
      // An unknown layout is automatic, not a handle of zero sizes.
      {1920, 1080, 7, 100, true, 1.0f, 32, 70, 32.0f / 3.0f, 128, 64},
      // A factor below the minimum counts as 20.
      {1920, 1080, 0, 3, true, 0.2f, 6, 14, 2.0f, 25, 12},
   };
   for (const layout_case &c : cases)
   {
      SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " layout " + std::to_string(c.layout) +
                   " factor " + std::to_string(c.factor));
      video_driver_set_size(c.width, c.height);
      settings->uints.xmb_layout = c.layout;
      settings->uints.xmb_scale_factor = c.factor;
      // A zeroed handle without a menu start, so the layout has to cope with a handle that has no
      // lists yet.
      struct xmb_handle xmb = {};
      xmb_apply_layout(&xmb);
      EXPECT_EQ(xmb.large_layout, c.large);
      EXPECT_FLOAT_EQ(xmb.font_size, c.font);
      EXPECT_FLOAT_EQ(xmb.small_font_size, 24.0f * c.s);
      EXPECT_FLOAT_EQ(xmb.title_top, c.title_top);
      EXPECT_FLOAT_EQ(xmb.label_top, c.label_top);
      EXPECT_EQ(xmb.icon_size, c.icon);
      EXPECT_EQ(xmb.cursor_size, c.cursor);
      EXPECT_FLOAT_EQ(xmb.screen_top, 288.0f * c.s);
      EXPECT_FLOAT_EQ(xmb.spacing_horizontal, (c.large ? 200.0f : 250.0f) * c.s);
      EXPECT_FLOAT_EQ(xmb.spacing_vertical, (c.large ? 64.0f : 108.0f) * c.s);
      // The header height goes to the display code rather than the handle, so it is read back from
      // there. The cast cuts it as the layout does, to 85 at s = 2/3.
      EXPECT_EQ(menu_display_get_header_height(), (unsigned)(128.0f * c.s));
   }
}

TEST_F(xmb_test, entries_stand_around_the_selection_by_depth)
{
   struct xmb_handle xmb = {};
   xmb_apply_layout(&xmb);
   // Row 5 is selected and the spacing is 64. At depth 1 the row above stands at -128 and the
   // selected one at 192, a gap of five spacings; at depth 2 the row above comes down to 32. The
   // row below stands at 384 at both depths.
   xmb.depth = 1;
   EXPECT_FLOAT_EQ(xmb_entry_y(&xmb, 4, 5), -2 * 64.0f);
   EXPECT_FLOAT_EQ(xmb_entry_y(&xmb, 5, 5), 3 * 64.0f);
   EXPECT_FLOAT_EQ(xmb_entry_y(&xmb, 6, 5), 6 * 64.0f);
   xmb.depth = 2;
   EXPECT_FLOAT_EQ(xmb_entry_y(&xmb, 4, 5), 0.5f * 64.0f);
   EXPECT_FLOAT_EQ(xmb_entry_y(&xmb, 6, 5), 6 * 64.0f);
}

TEST_F(xmb_test, a_layout_places_the_shown_and_the_previous_entries_again)
{
   struct xmb_handle *xmb = start();
   struct file_list *list = menu_selection_list();
   ASSERT_NE(list, nullptr);
   // Tops the list up to three rows, whatever the start left in it, and gives up if it cannot
   // grow.
   while (list->size < 3 && file_list_grow(list))
      file_list_put_entry(list, list->size, "row", "row", 0, 0, 0);
   menu_state_get_ptr()->selection = 1;
   for (unsigned i = 0; i < list->size; i++)
      xmb_list_insert(xmb, list, "", "", "", i, 0);
   // The previous list is filled by hand, node included, since no navigation has taken place that
   // would have moved rows there.
   file_list_grow(xmb->previous_list);
   file_list_put_entry(xmb->previous_list, 0, "left", "left", 0, 0, 0);
   xmb->previous_list->entries[0].user_data = xmb_node_new();
   xmb->depth = 2;
   xmb->previous_selection = 0;

   video_driver_set_size(1280, 720);
   xmb_apply_layout(xmb);
   // At 1280 by 720 the spacing shrinks to 42.67. The nodes were placed for 1920 by 1080, so
   // values matching it show that the layout placed them again.
   float spacing = 64.0f * 2.0f / 3.0f;
   const struct xmb_node *n0 = (const struct xmb_node *)list->entries[0].user_data;
   const struct xmb_node *n1 = (const struct xmb_node *)list->entries[1].user_data;
   EXPECT_FLOAT_EQ(n0->y, 0.5f * spacing);
   EXPECT_FLOAT_EQ(n0->alpha, 0.85f);
   EXPECT_FLOAT_EQ(n0->zoom, 0.5f);
   EXPECT_FLOAT_EQ(n1->y, 3 * spacing);
   EXPECT_FLOAT_EQ(n1->label_alpha, 1.0f);
   EXPECT_FLOAT_EQ(n1->zoom, 1.0f);
   const struct xmb_node *left = (const struct xmb_node *)xmb->previous_list->entries[0].user_data;
   // Two icon sizes to the left, counted from the cut size of 85, which gives -170. The selected
   // row of the previous list keeps its icon visible while its label is hidden.
   EXPECT_FLOAT_EQ(left->x, -2.0f * 85);
   EXPECT_FLOAT_EQ(left->alpha, 1.0f);
   EXPECT_FLOAT_EQ(left->label_alpha, 0.0f);
   EXPECT_FLOAT_EQ(left->y, 3 * spacing);
}

TEST_F(xmb_test, a_context_reset_loads_both_fonts_at_the_layout_sizes)
{
   struct xmb_handle *xmb = start();
   // Drops whatever was recorded earlier; only the second start, with the recorder in place, may
   // add to the list.
   fonts_loaded.clear();
   menu_display_set_driver(&font_recorder);
   // The checks below go on reading the handle of the first start, so a second start has to keep
   // that handle and only load its resources again.
   menu_driver_start(false);
   ASSERT_EQ(fonts_loaded.size(), 2u);
   EXPECT_NE(fonts_loaded[0].find("font.ttf 32"), std::string::npos) << fonts_loaded[0];
   EXPECT_NE(fonts_loaded[1].find("font.ttf 24"), std::string::npos) << fonts_loaded[1];
   EXPECT_NE(xmb->wallpaper_path, nullptr);
   EXPECT_NE(strstr(xmb->wallpaper_path, "bg.png"), nullptr);
   // Without textures from the null video driver every icon is missing.
   EXPECT_TRUE(xmb->assets_missing);
}

TEST_F(xmb_test, environment_requests_reset_categories_and_move_the_cursor)
{
   struct xmb_handle *xmb = start();
   const struct menu_driver *d = &menu_driver_xmb;
   // Request 2 shows the cursor, 3 hides it and 1 resets the categories. An unknown request
   // answers -1, and so does a missing handle, which has to be tested before the request touches
   // it.
   EXPECT_EQ(d->environ_cb(2, NULL, xmb), 0);
   EXPECT_TRUE(xmb->cursor_visible);
   EXPECT_EQ(d->environ_cb(3, NULL, xmb), 0);
   EXPECT_FALSE(xmb->cursor_visible);
   EXPECT_EQ(d->environ_cb(4, NULL, xmb), -1);
   EXPECT_EQ(d->environ_cb(2, NULL, NULL), -1);

   // A row is planted so that the empty list afterwards is the reset's work. The list object
   // itself has to survive, because its size is read next.
   file_list_grow(xmb->category_list);
   file_list_put_entry(xmb->category_list, 0, "x.lpl", "", 0, 0, 0);
   EXPECT_EQ(d->environ_cb(1, NULL, xmb), 0);
   EXPECT_NE(xmb->category_list, nullptr);
   EXPECT_EQ(xmb->category_list->size, 0u);
   EXPECT_TRUE(menu_driver_control(MENU_REQ_IS_PREVENT_POPULATE, NULL));
}

TEST_F(xmb_test, showing_the_menu_fades_it_in_over_332_ms)
{
   struct xmb_handle *xmb = start();
   fake_now_usec = 1000000;
   menu_animation_set_clock(fake_clock);
   // The clock has to be in place and stepped before the menu is shown, so that the fade starts
   // from the fake time.
   menu_animation_step();
   menu_set_visible(true);
   EXPECT_EQ(xmb->menu_alpha, 0.0f);
   fake_now_usec += 166000;
   menu_animation_step();
   // Half of the 332 ms have passed. A linear fade would stand at 0.5, so a value above it shows
   // that the easing runs faster at the start.
   EXPECT_GT(xmb->menu_alpha, 0.5f);
   EXPECT_LT(xmb->menu_alpha, 1.0f);
   // 166 + 170 = 336 ms, just past the end; the tween has to land on exactly 1 and not overshoot.
   fake_now_usec += 170000;
   menu_animation_step();
   EXPECT_EQ(xmb->menu_alpha, 1.0f);
   EXPECT_EQ(xmb->depth, (int)menu_stack_size());
   menu_set_visible(false);
   // Hiding takes effect at once: no time passes and no step is made between the call and this
   // check.
   EXPECT_EQ(xmb->menu_alpha, 0.0f);
}

TEST_F(xmb_test, a_second_message_replaces_the_first)
{
   struct xmb_handle *xmb = start();
   menu_driver_xmb.render_messagebox(xmb, "first");
   menu_driver_xmb.render_messagebox(xmb, "second");
   ASSERT_NE(xmb->box_message, nullptr);
   EXPECT_STREQ(xmb->box_message, "second");
   // An empty text leaves the standing message alone; it does not clear it.
   menu_driver_xmb.render_messagebox(xmb, "");
   EXPECT_STREQ(xmb->box_message, "second");
   menu_driver_xmb.render_messagebox(NULL, "ignored");
}

TEST_F(xmb_test, thumbnails_keep_the_pictures_aspect)
{
   struct xmb_handle *xmb = start();
   uint32_t pixels[8 * 4] = {};
   // Twice as wide as high, so the height has to come out as half the width. The right, left and
   // savestate pictures each keep sizes of their own.
   struct texture_image image = {8, 4, pixels, false};
   EXPECT_FALSE(xmb_load_image(NULL, &image, MENU_IMAGE_THUMBNAIL));
   EXPECT_FALSE(xmb_load_image(xmb, NULL, MENU_IMAGE_THUMBNAIL));
   ASSERT_TRUE(xmb_load_image(xmb, &image, MENU_IMAGE_THUMBNAIL));
   EXPECT_FLOAT_EQ(xmb->thumbnail_height, xmb->thumbnail_width / 2);
   ASSERT_TRUE(xmb_load_image(xmb, &image, MENU_IMAGE_LEFT_THUMBNAIL));
   EXPECT_FLOAT_EQ(xmb->left_thumbnail_height, xmb->left_thumbnail_width / 2);
   ASSERT_TRUE(xmb_load_image(xmb, &image, MENU_IMAGE_SAVESTATE_THUMBNAIL));
   EXPECT_FLOAT_EQ(xmb->state_thumbnail_height, 230.0f);
   // An unknown picture kind is accepted and passed over, unlike a missing handle or image, which
   // fails.
   EXPECT_TRUE(xmb_load_image(xmb, &image, 9));
}

TEST_F(xmb_test, rows_get_nodes_and_lose_them_with_their_tweens)
{
   struct xmb_handle *xmb = start();
   // A list of the test's own, outside the menu core, so the test controls which rows have nodes
   // and frees the list itself.
   struct file_list list = {};
   for (unsigned i = 0; i < 3; i++)
   {
      file_list_grow(&list);
      file_list_put_entry(&list, i, "row", "row", 0, 0, 0);
      // Only row 1 gets a path. An empty one is stored as NULL, not as an empty string, which the
      // check on row 0 relies on.
      xmb_list_insert(xmb, &list, "row", i == 1 ? "C:\\games\\a.bin" : "", "row", i, 0);
   }
   const struct xmb_node *n1 = (const struct xmb_node *)list.entries[1].user_data;
   ASSERT_NE(n1, nullptr);
   EXPECT_STREQ(n1->fullpath, "C:\\games\\a.bin");
   EXPECT_EQ(((const struct xmb_node *)list.entries[0].user_data)->fullpath, nullptr);

   // list_free takes the row it is called for.
   xmb_list_free(&list, 1, 3);
   EXPECT_EQ(list.entries[1].user_data, nullptr);
   EXPECT_NE(list.entries[0].user_data, nullptr);

   // list_clear stops the list's tweens before freeing the rest.
   fake_now_usec = 1000000;
   menu_animation_set_clock(fake_clock);
   menu_animation_step();
   float subject = 0;
   struct menu_tween_request tween = {};
   tween.easing = EASING_OUT_QUAD;
   // The list's address is the tag by which xmb_list_clear finds the tweens to stop.
   tween.tag = (uintptr_t)&list;
   tween.duration = 166;
   tween.target_value = 1.0f;
   tween.subject = &subject;
   ASSERT_TRUE(menu_tween_push(&tween));
   xmb_list_clear(&list);
   // 200 ms outlast the tween's 166, so a tween still alive would have brought the subject to 1.
   // In use, the subject would be a field of a freed node.
   fake_now_usec += 200000;
   menu_animation_step();
   EXPECT_EQ(subject, 0.0f);
   for (unsigned i = 0; i < 3; i++)
      EXPECT_EQ(list.entries[i].user_data, nullptr);
   xmb->depth = 1;
   file_list_empty(&list);
   // The list struct is on the stack, so only the array is freed here, after its rows have been
   // emptied.
   free(list.entries);
}

TEST_F(xmb_test, list_queries_answer_by_kind)
{
   struct xmb_handle *xmb = start();
   xmb->category_index = 3;
   EXPECT_EQ(xmb_list_get_selection(xmb), 3u);
   EXPECT_EQ(xmb_list_get_selection(NULL), 0u);
   // Kind 0 asks about the menu stack and kind 1 about the categories, of which there are none
   // here. Other numbers without a list behind them answer 0 or NULL.
   EXPECT_EQ(xmb_list_get_size(xmb, 0), menu_stack_size());
   EXPECT_EQ(xmb_list_get_size(xmb, 1), 0u);
   EXPECT_EQ(xmb_list_get_size(NULL, 1), 0u);
   EXPECT_EQ(xmb_list_get_size(xmb, 9), 0u);
   EXPECT_EQ(xmb_list_get_entry(xmb, 0, 0), &menu_stack_list()->entries[0]);
   // An index equal to the size is the first one out of range and has to give NULL.
   EXPECT_EQ(xmb_list_get_entry(xmb, 0, (unsigned)menu_stack_size()), nullptr);
   EXPECT_EQ(xmb_list_get_entry(xmb, 1, 0), nullptr);
   EXPECT_EQ(xmb_list_get_entry(xmb, 5, 0), nullptr);
}

// The generated theme in a folder of the test's own, on the real Direct3D 11
// driver, so that icons are textures.
class xmb_assets : public ::testing::Test
{
protected:
   void SetUp() override
   {
      video_test_setup();
      ASSERT_TRUE(video_test_start_d3d11());
      strlcpy(config_get_ptr()->paths.assets_directory, dir.path.c_str(),
              sizeof(config_get_ptr()->paths.assets_directory));
      copy_theme();
      folder = dir.path + "\\xmb\\monochrome\\png\\";
   }
   // The generated theme, again over what a case removed.
   void copy_theme(void)
   {
      std::string source = std::string(VANTORO_TEST_BINARY_DIR) + "/assets/xmb";
      // Copying the xmb folder into the same place again merges with what is there, so a removed
      // icon comes back and the others are overwritten.
      ASSERT_EQ(
         test_shell_script(dir, "copy", "cp -r '" + test_unix_path(source) + "' '" + test_unix_path(dir.path) + "/'"),
         0);
      // Messages queued up to now are dropped, so that the next one pulled can only come from the
      // load under test.
      runloop_msg_queue_clear();
   }
   void unload(void)
   {
      // Taken by reference, so that the driver is given the address of the array's own element and
      // not of a copy. The handle is zeroed afterwards, and the next load starts from nothing.
      for (uintptr_t &icon : xmb.icons)
         video_driver_texture_unload(&icon);
      xmb = {};
   }
   void TearDown() override
   {
      // Every texture goes before the driver: one left behind keeps the
      // device alive into the process's exit.
      unload();
      menu_display_free_white_texture();
      video_test_teardown();
   }
   void remove_icon(const std::string &name)
   {
      ASSERT_EQ(::remove((folder + name).c_str()), 0) << name;
   }
   // What loading the icons logged.
   std::string load(void)
   {
      bool *verbose = log_verbosity_flag();
      bool was = *verbose;
      *verbose = true;
      // The capture has to begin before the load and end with finish, which returns the text. The
      // verbose flag is raised for the load, so that its messages are written at all, and then put
      // back.
      test_stderr_capture capture(dir.file("log.txt"));
      xmb_load_icons(&xmb, folder.c_str());
      *verbose = was;
      return capture.finish();
   }
   static unsigned count(const std::string &text, const std::string &what)
   {
      unsigned n = 0;
      for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
         n++;
      return n;
   }

   test_scratch_dir dir;
   std::string folder;
   struct xmb_handle xmb = {};
};

TEST_F(xmb_assets, the_generated_theme_loads_every_icon)
{
   // The handle has had no layout, so the values that the tab nodes take over are set by hand.
   xmb.category_active_alpha = 1.0f;
   xmb.category_active_zoom = 1.0f;
   std::string log = load();
   EXPECT_EQ(count(log, "Asset missing"), 0u) << log;
   EXPECT_FALSE(xmb.assets_missing);
   for (unsigned id = 0; id < XMB_TEXTURE_LAST; id++)
      ASSERT_NE(xmb.icons[id], 0u) << xmb_texture_name(id);
   // The tab nodes hold the same ids as the icon array and no textures of their own, which is why
   // unload only goes through the array.
   EXPECT_EQ(xmb.main_node.icon, xmb.icons[XMB_TEXTURE_MAIN_MENU]);
   EXPECT_EQ(xmb.add_node.icon, xmb.icons[XMB_TEXTURE_ADD]);
   EXPECT_EQ(xmb.images_node.icon, xmb.icons[XMB_TEXTURE_IMAGES]);
   // Four floats for each corner, red, green, blue and alpha; index 3 is the first corner's alpha.
   EXPECT_FLOAT_EQ(xmb_item_color[0], 0.95f) << "theme 0 is light grey";
   EXPECT_FLOAT_EQ(xmb_item_color[3], 1.0f);
   // XMB_TEXTURE_LAST is one past the last icon and has to give NULL instead of a read beyond the
   // names.
   EXPECT_EQ(xmb_texture_name(XMB_TEXTURE_LAST), nullptr);
}

// The icon to take away, the theme in force, whether icons get disabled altogether, and whether a
// message also reaches the screen.
struct missing_case
{
   const char *removed;
   unsigned theme;
   bool assets_missing;
   bool message;
};

TEST_F(xmb_assets, a_missing_icon_warns_and_only_the_critical_ones_disable_icons)
{
   // The first four icons only cost a warning in the log. clock.png and arrow.png also disable
   // icons, but without a message on screen. subsetting.png does both, except under theme 7, where
   // it is no longer critical.
   const missing_case cases[] = {
      {"key.png", 0, false, false},      {"key-hover.png", 0, false, false},  {"dialog-slice.png", 0, false, false},
      {"movie.png", 0, false, false},    {"clock.png", 0, true, false},       {"arrow.png", 0, true, false},
      {"subsetting.png", 0, true, true}, {"subsetting.png", 7, false, false},
   };
   for (const missing_case &c : cases)
   {
      SCOPED_TRACE(std::string(c.removed) + " theme " + std::to_string(c.theme));
      config_get_ptr()->uints.xmb_theme = c.theme;
      remove_icon(c.removed);
      std::string log = load();
      // The full path is part of the search, and a count of exactly 1 also catches an icon that is
      // looked up twice.
      EXPECT_EQ(count(log, std::string("[XMB] Asset missing: ") + folder + c.removed), 1u) << log;
      EXPECT_EQ(xmb.assets_missing, c.assets_missing);
      EXPECT_EQ(count(log, "Critical asset missing"), c.assets_missing ? 1u : 0u) << log;
      const char *msg = runloop_msg_queue_pull();
      if (c.message)
         EXPECT_STREQ(msg, "Warning: Missing assets, use the Online Updater if available");
      else
         EXPECT_EQ(msg, nullptr);
      // The textures go and the theme is restored after each case, so that the next one lacks its
      // own icon only.
      unload();
      copy_theme();
   }
}

TEST_F(xmb_assets, inverted_themes_make_icons_black)
{
   for (unsigned theme : {9u, 11u})
   {
      config_get_ptr()->uints.xmb_theme = theme;
      load();
      EXPECT_EQ(xmb_item_color[0], 0.0f);
      // Index 14 is the blue of the fourth corner, so the black reaches the last corner too, while
      // alpha stays at 1.
      EXPECT_EQ(xmb_item_color[4 * 3 + 2], 0.0f);
      EXPECT_EQ(xmb_item_color[3], 1.0f);
      unload();
   }
   config_get_ptr()->uints.xmb_theme = 1;
   load();
   // Theme 1 gives white, which shows that a load sets the colours again and does not leave the
   // earlier black.
   EXPECT_EQ(xmb_item_color[0], 1.0f);
   config_get_ptr()->uints.xmb_theme = 0;
}

TEST_F(xmb_assets, a_playlist_takes_its_own_icons_or_the_defaults)
{
   // A distinct size for each of the playlist's own icons.
   ASSERT_EQ(test_shell_script(dir, "icons",
                               "cd '" + test_unix_path(folder) +
                                  "' && /usr/bin/python3 -c \"from PIL import Image; "
                                  "Image.new('RGBA', (16, 8)).save('Arcade Hits.png'); "
                                  "Image.new('RGBA', (8, 16)).save('Arcade Hits-content.png')\""),
             0);
   // Allocated on the heap because file_list_free at the end releases the list itself and not just
   // its rows.
   xmb.category_list = (struct file_list *)calloc(1, sizeof(struct file_list));
   const char *rows[] = {"C:\\playlists\\Arcade Hits.lpl", "C:\\playlists\\Other.lpl", "C:\\playlists\\notes.txt"};
   for (unsigned i = 0; i < 3; i++)
   {
      file_list_grow(xmb.category_list);
      file_list_put_entry(xmb.category_list, i, rows[i], "", 0, 0, 0);
   }
   // Gives each row a node and looks for icons under the playlist's name without folder and
   // extension: "Arcade Hits.lpl" leads to "Arcade Hits.png" and "Arcade Hits-content.png".
   xmb_reset_categories(&xmb);
   // On Direct3D 11 a texture id is the address of a d3d11_texture, so the size can be read from
   // its description. An id of 0 counts as size 0 and is not followed.
   auto width = [](uintptr_t id) { return id ? ((d3d11_texture *)id)->desc.Width : 0u; };
   auto height = [](uintptr_t id) { return id ? ((d3d11_texture *)id)->desc.Height : 0u; };
   const struct xmb_node *arcade = (const struct xmb_node *)xmb.category_list->entries[0].user_data;
   const struct xmb_node *other = (const struct xmb_node *)xmb.category_list->entries[1].user_data;
   const struct xmb_node *notes = (const struct xmb_node *)xmb.category_list->entries[2].user_data;
   ASSERT_TRUE(arcade && other && notes);
   // The own icon is 16 wide and the own content icon 16 high, while the defaults are 128 wide, so
   // a mix-up of any two shows.
   EXPECT_EQ(width(arcade->icon), 16u);
   EXPECT_EQ(height(arcade->content_icon), 16u);
   EXPECT_EQ(width(other->icon), 128u) << "default.png";
   EXPECT_EQ(width(other->content_icon), 128u) << "default-content.png";
   // A row that is not an .lpl file still gets a node, but no icon.
   EXPECT_EQ(notes->icon, 0u);
   // The ids live only in the nodes, so the textures have to go before the nodes are freed.
   // TearDown does not reach them, as unload covers the icon array alone.
   xmb_unload_category_icons(&xmb);
   EXPECT_EQ(arcade->icon, 0u);
   EXPECT_EQ(other->content_icon, 0u);
   xmb_free_list_nodes(xmb.category_list, false);
   file_list_free(xmb.category_list);
}
} // namespace
