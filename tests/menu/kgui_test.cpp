/*
 * Drives kgui through its menu driver table and checks what reaches the video side.
 * kgui_mark_redraw, or a render that finds something changed, makes the picture dirty; set_texture
 * then hands it over at a size taken from the settings and the viewport, and clears the flag, so a
 * second call hands nothing. The tests read hand-overs from the shared list handed and the picture
 * from the global kgui_frame_buf, which init makes and free releases. Counting hand-overs needs
 * the list empty beforehand.
 */
#include "menu/drivers/kgui.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include "gfx/video_front.h"
#include "menu/menu_entries.h"
#include "tests/menu/kgui_fixture.h"
#include "tests/menu/menu_test_alloc.h"

using kgui_fixture::handed;
using kgui_fixture::kgui_menu;
using kgui_fixture::viewport;

namespace
{
// A source pixel that names its own place: column in bits 0 to 8, row
// (mod 128) in bits 9 to 15.
uint16_t place(unsigned x, unsigned y)
{
   // Nine bits hold columns up to 511, more than the 320 in use, but seven bits end at row 127, so
   // rows 128 apart look the same. place(5, 130) is 5 | 2 << 9, which is 0x405.
   return (uint16_t)(x | (y & 0x7F) << 9);
}

void fill_with_places(void)
{
   // pitch counts bytes and a pixel takes two, so the row step is 640 / 2 = 320 pixels, not the
   // 400 the storage is sized with.
   size_t stride = kgui_frame_buf.pitch / 2;
   for (unsigned y = 0; y < KGUI_HEIGHT; y++)
      for (unsigned x = 0; x < KGUI_WIDTH; x++)
         kgui_frame_buf.data[y * stride + x] = place(x, y);
}
} // namespace

TEST_F(kgui_menu, init_makes_the_framebuffer_and_the_display_size_and_free_releases_it)
{
   ASSERT_NE(kgui_frame_buf.data, nullptr);
   EXPECT_EQ(kgui_frame_buf.width, 320u);
   EXPECT_EQ(kgui_frame_buf.height, 240u);
   EXPECT_EQ(kgui_frame_buf.pitch, 640u);
   // The storage is 400 x 244 pixels, zeroed, the strip rows included.
   for (size_t i = 0; i < (size_t)KGUI_FB_WIDTH * KGUI_FB_HEIGHT; i++)
      ASSERT_EQ(kgui_frame_buf.data[i], 0) << i;
   unsigned w = 0, h = 0;
   menu_display_get_fb_size(&w, &h);
   EXPECT_EQ(w, 320u);
   EXPECT_EQ(h, 240u);
   EXPECT_EQ(menu_display_get_header_height(), 22u);
   size_t start = 99;
   menu_entries_control(ENTRIES_REQ_GET_START, &start);
   EXPECT_EQ(start, 0u);
   EXPECT_TRUE(kgui->background_dirty);
   EXPECT_FALSE(kgui->thumbnail_view);
   EXPECT_EQ(kgui->last_width, 320u);
   EXPECT_EQ(kgui->last_height, 240u);
   EXPECT_EQ(kgui->theme, 4u);

   menu_driver_kgui.free(kgui);
   EXPECT_EQ(kgui_frame_buf.data, nullptr);
   EXPECT_EQ(kgui->thumbnail_system, nullptr);
   // Nothing is handed over without a framebuffer.
   kgui_mark_redraw();
   menu_driver_kgui.set_texture();
   EXPECT_TRUE(handed.empty());
}

TEST_F(kgui_menu, a_failed_allocation_in_init_releases_what_it_made)
{
   // The fixture's own framebuffer goes first; otherwise the null check in the loop would see that
   // one and not what the failed init left.
   menu_driver_kgui.free(kgui);
   const size_t sizes[] = {sizeof(struct menu_handle), sizeof(struct kgui_handle),
                           (size_t)KGUI_FB_WIDTH * KGUI_FB_HEIGHT * 2};
   for (size_t size : sizes)
   {
      // Refuses the allocation of exactly this size, for the framebuffer 400 * 244 * 2 = 195200
      // bytes. live() at 0 then shows that the blocks init had already made were given back.
      menu_test_alloc_scope alloc(size);
      void *data = NULL;
      EXPECT_EQ(menu_driver_kgui.init(&data, false), nullptr) << size;
      EXPECT_EQ(alloc.failures(), 1u) << size;
      EXPECT_EQ(alloc.live(), 0u) << size;
      EXPECT_EQ(kgui_frame_buf.data, nullptr);
   }
}

TEST_F(kgui_menu, set_texture_hands_a_redrawn_picture_over_once_at_its_upscale)
{
   // Level 0 keeps 320 x 240, and so do levels 1 and 2 while the viewport is no larger than that.
   // Past it in either direction, levels from 2 up are the factor itself, and level 1 takes
   // viewport / picture + 1 per axis: 1280 / 320 + 1 = 5 and 720 / 240 + 1 = 4 give 1600 x 960.
   const struct
   {
      unsigned level;
      unsigned vp_width;
      unsigned vp_height;
      unsigned width;
      unsigned height;
   } cases[] = {
      {0, 1280, 720, 320, 240}, {1, 1280, 720, 1600, 960}, {1, 320, 240, 320, 240},
      {1, 200, 100, 320, 240},  {1, 321, 240, 640, 480},   {2, 320, 241, 640, 480},
      {2, 320, 240, 320, 240},  {3, 640, 480, 960, 720},   {9, 1920, 1080, 2880, 2160},
   };
   for (const auto &c : cases)
   {
      handed.clear();
      settings->uints.kgui_internal_upscale_level = c.level;
      viewport.width = c.vp_width;
      viewport.height = c.vp_height;
      kgui_mark_redraw();
      menu_driver_kgui.set_texture();
      ASSERT_EQ(handed.size(), 1u) << c.level << " " << c.vp_width;
      EXPECT_EQ(handed[0].width, c.width) << c.level << " " << c.vp_width;
      EXPECT_EQ(handed[0].height, c.height) << c.level << " " << c.vp_width;
      EXPECT_FALSE(handed[0].rgb32);
      EXPECT_EQ(handed[0].alpha, 1.0f);
      EXPECT_FALSE(menu_display_get_framebuffer_dirty_flag());
      // Nothing changed since: nothing more is handed.
      menu_driver_kgui.set_texture();
      EXPECT_EQ(handed.size(), 1u);
   }
}

TEST_F(kgui_menu, the_upscale_takes_the_nearest_pixel_of_the_picture)
{
   fill_with_places();
   viewport.width = 1280;
   viewport.height = 720;
   for (unsigned level : {2u, 1u})
   {
      handed.clear();
      settings->uints.kgui_internal_upscale_level = level;
      kgui_mark_redraw();
      menu_driver_kgui.set_texture();
      ASSERT_EQ(handed.size(), 1u);
      const auto &out = handed[0];
      double fx = out.width / 320.0, fy = out.height / 240.0;
      for (unsigned j = 0; j < out.height; j++)
         for (unsigned i = 0; i < out.width; i++)
         {
            uint16_t p = out.pixels[(size_t)j * out.width + i];
            unsigned x = p & 0x1FF, y_low = p >> 9;
            // Within one source pixel of the exact place, never past it.
            double exact_x = i / fx, exact_y = j / fy;
            // At five times, output column 10 belongs to source column 2, and 1 is accepted as
            // well because a truncated step may fall just short; 0 and 3 fail. The 1e-9 covers
            // rounding in the double division.
            ASSERT_LE(x, exact_x + 1e-9) << i << "," << j;
            ASSERT_GT(x + 1.0, exact_x - 1.0) << i << "," << j;
            unsigned y = (unsigned)exact_y;
            ASSERT_TRUE(y_low == (y & 0x7F) || (y > 0 && y_low == ((y - 1) & 0x7F))) << i << "," << j;
            if (level == 2)
            {
               // Doubling needs no slack: output column 7 must be source column 3.
               ASSERT_EQ(p, place(i / 2, j / 2)) << i << "," << j;
            }
         }
   }
}

TEST_F(kgui_menu, an_upscale_buffer_that_cannot_be_had_drops_the_level_to_none)
{
   settings->uints.kgui_internal_upscale_level = 1;
   viewport.width = 1280;
   viewport.height = 720;
   {
      menu_test_alloc_scope alloc((size_t)1600 * 960 * 2);
      kgui_mark_redraw();
      menu_driver_kgui.set_texture();
      EXPECT_EQ(alloc.failures(), 1u);
   }
   ASSERT_EQ(handed.size(), 1u);
   EXPECT_EQ(handed[0].width, 320u);
   EXPECT_EQ(handed[0].height, 240u);
   // The level is written back to the settings, so later passes stay at 320 x 240 and do not ask
   // for the buffer again.
   EXPECT_EQ(settings->uints.kgui_internal_upscale_level, 0u);
}

TEST_F(kgui_menu, the_upscale_buffer_is_kept_between_passes_and_released_when_the_menu_hides)
{
   settings->uints.kgui_internal_upscale_level = 2;
   viewport.width = 1280;
   viewport.height = 720;
   kgui_mark_redraw();
   menu_driver_kgui.set_texture();
   // Swapping the video callback sends the second picture to a counter, so handed keeps its one
   // entry and the recording of pictures stays out of the allocation scope below.
   kgui_fixture::counted = 0;
   poke.set_texture_frame = kgui_fixture::count_texture_frame;
   {
      menu_test_alloc_scope alloc;
      kgui_mark_redraw();
      menu_driver_kgui.set_texture();
      EXPECT_EQ(alloc.live(), 0u);
      EXPECT_EQ(alloc.last_request(), 0u);
      menu_driver_kgui.toggle(kgui, false);
      // The block freed here came from the first set_texture, before the scope opened, which is
      // why it counts as foreign.
      EXPECT_EQ(alloc.foreign_frees(), 1u);
   }
   EXPECT_EQ(handed.size(), 1u);
   EXPECT_EQ(kgui_fixture::counted, 1u);
}

TEST_F(kgui_menu, the_aspect_lock_shows_the_menu_at_4_3_and_the_game_at_its_own)
{
   settings->bools.menu_kgui_lock_aspect = true;
   settings->uints.aspect_ratio_index = 1; // "16:9"
   video_driver_set_aspect_ratio();
   menu_driver_kgui.toggle(kgui, true);
   EXPECT_NEAR(video_driver_get_aspect_ratio(), 4.0 / 3.0, 1e-3);
   // The lock changes the ratio in force and leaves the chosen index alone, so hiding the menu can
   // return to 16:9 from it.
   EXPECT_EQ(settings->uints.aspect_ratio_index, 1u);
   menu_driver_kgui.toggle(kgui, false);
   EXPECT_NEAR(video_driver_get_aspect_ratio(), 16.0 / 9.0, 1e-3);

   settings->bools.menu_kgui_lock_aspect = false;
   menu_driver_kgui.toggle(kgui, true);
   EXPECT_NEAR(video_driver_get_aspect_ratio(), 16.0 / 9.0, 1e-3);
}

TEST_F(kgui_menu, cursor_codes_show_and_hide_the_cross_and_a_hidden_cross_is_drawn_away)
{
   EXPECT_EQ(menu_driver_kgui.environ_cb(2, NULL, kgui), -1);
   EXPECT_TRUE(kgui->cursor_shown);
   EXPECT_TRUE(menu_display_get_framebuffer_dirty_flag());

   // The picture drawn in the pass of code 3 is not handed over...
   kgui->force_redraw = false;
   // Dropping the dirty flag holds back the picture that still has the cross, and a redraw is left
   // for the next render. force_redraw was cleared first, so that redraw is code 3's doing.
   EXPECT_EQ(menu_driver_kgui.environ_cb(3, NULL, kgui), -1);
   EXPECT_FALSE(kgui->cursor_shown);
   EXPECT_FALSE(menu_display_get_framebuffer_dirty_flag());
   menu_driver_kgui.set_texture();
   EXPECT_TRUE(handed.empty());
   // ...but the next render draws one without the cross.
   menu_driver_kgui.render(kgui, true);
   menu_driver_kgui.set_texture();
   EXPECT_EQ(handed.size(), 1u);

   // Code 3 while no cross is shown (it comes every frame the mouse is
   // still) forces nothing.
   kgui->force_redraw = false;
   EXPECT_EQ(menu_driver_kgui.environ_cb(3, NULL, kgui), -1);
   EXPECT_FALSE(kgui->force_redraw);
   EXPECT_EQ(menu_driver_kgui.environ_cb(1, NULL, kgui), -1);
   EXPECT_FALSE(kgui->cursor_shown);
   EXPECT_EQ(menu_driver_kgui.environ_cb(2, NULL, NULL), -1);
}

TEST_F(kgui_menu, an_idle_pass_hands_nothing_over)
{
   // A first picture, as the menu core's redraw asks for one.
   kgui->force_redraw = true;
   menu_driver_kgui.render(kgui, false);
   menu_driver_kgui.set_texture();
   ASSERT_EQ(handed.size(), 1u);
   for (int pass = 0; pass < 3; pass++)
   {
      menu_driver_kgui.render(kgui, true);
      menu_driver_kgui.set_texture();
   }
   EXPECT_EQ(handed.size(), 1u);
}

TEST_F(kgui_menu, settings_changes_apply_at_the_next_render_and_never_in_the_video_frame)
{
   menu_driver_kgui.render(kgui, false);
   menu_driver_kgui.set_texture();
   handed.clear();

   settings->uints.kgui_menu_color_theme = 1;
   settings->bools.kgui_background_filler_thickness_enable = !kgui->bg_thickness;
   // The video frame must leave kgui's own copies alone: theme 4 and its hover colour stay until
   // render compares them with the settings.
   menu_draw_frame(NULL);
   EXPECT_EQ(kgui->theme, 4u);
   EXPECT_EQ(kgui->colors.hover, 0x6F6F);

   menu_driver_kgui.render(kgui, true);
   EXPECT_EQ(kgui->theme, 1u);
   EXPECT_EQ(kgui->colors.hover, 0xF32F);
   EXPECT_EQ(kgui->bg_thickness, settings->bools.kgui_background_filler_thickness_enable);
   menu_driver_kgui.set_texture();
   EXPECT_EQ(handed.size(), 1u);
}
