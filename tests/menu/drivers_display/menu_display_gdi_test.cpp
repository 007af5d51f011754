/*
 * Drives the GDI menu backend through a running video driver and checks the pixels it leaves in
 * the memory bitmap. Each test loads textures, passes a script to frame(), which draws one menu
 * frame and reads the bitmap back with rows from the bottom, then compares pixels or whole
 * rectangles. Scripts and tests share the texture through a variable at file scope, so it has to
 * be set before the frame that uses it.
 */
#include "tests/menu/drivers_display/menu_display_fixture.h"

// The GDI backend on the real driver, read back from its memory bitmap:
// textured rectangles blended with their alpha, and nothing else.

namespace
{
using namespace menu_display_fixture_detail;

class menu_display_gdi_test : public menu_display_fixture
{
protected:
   void SetUp() override
   {
      start("gdi", &menu_display_ctx_gdi, threaded);
   }
   // Read by SetUp(), so a derived fixture has to change it before calling this one's.
   bool threaded = false;
};

// frame() takes a plain function pointer, so the lambdas can capture nothing and reach the texture
// here. The fixture unloads the texture at teardown, so an id left by an earlier test is stale and
// each test loads its own.
uintptr_t texture_id;

// A draw of texture_id at a rectangle, y from the bottom.
void draw_texture(struct video_frame_info *info, float x, float y, unsigned w, unsigned h)
{
   corners white(1, 1, 1, 1);
   draw_quad(info, x, y, w, h, white.c, 1.0f, texture_id);
}

TEST_F(menu_display_gdi_test, an_opaque_texture_covers_its_rectangle_counted_from_the_bottom)
{
   // Undoes the choice start() made, so that the search itself has to find the GDI backend for the
   // running driver.
   menu_display_set_driver(NULL);
   ASSERT_TRUE(menu_display_find_driver(false));
   EXPECT_EQ(menu_display_get_driver(), &menu_display_ctx_gdi);
   texture_id = solid_texture(4, 4, 0xFF00FF00u);
   frame([](struct video_frame_info *info) { draw_texture(info, 40, 30, 50, 20); });
   EXPECT_TRUE(lit_exactly(40, 30, 50, 20));
   expect_near(pixel(60, 40), {0, 255, 0}, 0, "the texel");
   // At y 0 it touches the bottom row; the whole output to its edges.
   frame([](struct video_frame_info *info) { draw_texture(info, 0, 0, 10, 10); });
   EXPECT_TRUE(lit_exactly(0, 0, 10, 10));
   frame([](struct video_frame_info *info) { draw_texture(info, 0, 0, screen_w, screen_h); });
   EXPECT_EQ(lit_count(), screen_w * screen_h);
   // The menu's frame starts black: last frame's rectangle is gone.
   frame([](struct video_frame_info *) {});
   EXPECT_EQ(lit_count(), 0u);
}

TEST_F(menu_display_gdi_test, translucent_texels_blend_as_their_alpha_says)
{
   texture_id = solid_texture(4, 4, 0x80FF0000u);
   frame([](struct video_frame_info *info) { draw_texture(info, 10, 10, 20, 20); });
   // Alpha 0x80 is 128 of 255, so red 255 over black gives 128, or 0x80; the tolerance of 1 allows
   // for rounding.
   expect_near(pixel(20, 20), {0x80, 0, 0}, 1, "half red over black");
   // Fully transparent texels leave what is below.
   static uintptr_t clear;
   // White under zero alpha: if the colour were added or copied regardless of alpha, the pixel
   // would turn bright.
   clear = solid_texture(4, 4, 0x00FFFFFFu);
   frame([](struct video_frame_info *info) {
      draw_texture(info, 10, 10, 20, 20);
      corners white(1, 1, 1, 1);
      draw_quad(info, 10, 10, 20, 20, white.c, 1.0f, clear);
   });
   expect_near(pixel(20, 20), {0x80, 0, 0}, 1, "under a transparent texture");
}

TEST_F(menu_display_gdi_test, a_texture_drawn_at_a_new_size_comes_out_at_that_size)
{
   // One texture at three sizes, growing, shrinking and then not square, so a scaled copy kept
   // from an earlier size would light the wrong rectangle.
   texture_id = solid_texture(8, 8, 0xFF0000FFu);
   frame([](struct video_frame_info *info) { draw_texture(info, 0, 0, 64, 64); });
   EXPECT_TRUE(lit_exactly(0, 0, 64, 64));
   frame([](struct video_frame_info *info) { draw_texture(info, 0, 0, 32, 32); });
   EXPECT_TRUE(lit_exactly(0, 0, 32, 32));
   frame([](struct video_frame_info *info) { draw_texture(info, 100, 100, 96, 48); });
   EXPECT_TRUE(lit_exactly(100, 100, 96, 48));
   expect_near(pixel(140, 120), {0, 0, 255}, 0, "the texel");
}

TEST_F(menu_display_gdi_test, the_menu_draws_over_the_last_picture_and_leaves_no_trail)
{
   texture_id = solid_texture(4, 4, 0xFF0000FFu);
   // The core's picture while the menu is away.
   menu_state_get_ptr()->alive = false;
   std::vector<uint32_t> picture(screen_w * screen_h, 0x00406080u);
   // Sent directly, because frame() would send black and then wait for the menu double to draw.
   video_driver_frame(picture.data(), screen_w, screen_h, screen_w * 4);
   menu_state_get_ptr()->alive = true;
   frame([](struct video_frame_info *info) { draw_texture(info, 0, 0, 20, 20); });
   frame([](struct video_frame_info *info) { draw_texture(info, 100, 100, 20, 20); });
   // This pixel was blue in the first menu frame. It must show the core's picture again, neither
   // that blue nor the black that frame() sends.
   expect_near(pixel(10, 10), {0x40, 0x60, 0x80}, 0, "where the frame before drew");
   expect_near(pixel(110, 110), {0, 0, 255}, 0, "this frame's");
   expect_near(pixel(250, 50), {0x40, 0x60, 0x80}, 0, "the picture");
}

TEST_F(menu_display_gdi_test, rectangles_and_textures_too_small_or_off_the_output_draw_nothing)
{
   texture_id = solid_texture(4, 4, 0xFFFFFFFFu);
   static uintptr_t one;
   one = solid_texture(1, 4, 0xFFFFFFFFu);
   frame([](struct video_frame_info *info) {
      // Width 1, height 1, x of -1 and y of -1 in turn, each otherwise drawable.
      draw_texture(info, 10, 10, 1, 20);
      draw_texture(info, 40, 10, 20, 1);
      draw_texture(info, -1, 10, 20, 20);
      draw_texture(info, 100, -1, 20, 20);
      corners white(1, 1, 1, 1);
      // A texture narrower than 2, and the 1 x 1 white texture of
      // untextured draws.
      draw_quad(info, 150, 10, 20, 20, white.c, 1.0f, one);
      draw_quad(info, 200, 10, 20, 20, white.c);
      // No texture at all.
      plain_call untextured(250, 10, 20, 20, 0);
      backend->draw(&untextured.call, info);
      untextured.call.texture = texture_id;
      // The texture is valid now, leaving the null frame info as the reason to draw nothing.
      backend->draw(&untextured.call, NULL);
   });
   EXPECT_EQ(lit_count(), 0u);
}

class menu_display_gdi_threaded : public menu_display_gdi_test
{
protected:
   void SetUp() override
   {
      // Has to come first: the base SetUp() hands the flag to start().
      threaded = true;
      menu_display_gdi_test::SetUp();
   }
};

TEST_F(menu_display_gdi_threaded, behind_the_video_thread_textures_blend_the_same)
{
   texture_id = solid_texture(4, 4, 0x80FF0000u);
   frame([](struct video_frame_info *info) { draw_texture(info, 40, 30, 50, 20); });
   EXPECT_TRUE(lit_exactly(40, 30, 50, 20));
   // The same numbers as without the thread; frame() reads back only once the video thread has
   // counted the frame.
   expect_near(pixel(60, 40), {0x80, 0, 0}, 1, "half red over black");
}
} // namespace
