/*
 * Hands scripted draws to a menu display backend, then reads the output back and checks which
 * pixels are lit and in what colour. SetUp starts the backend named by the test parameter, frame
 * runs a lambda with the frame's info, and pixel, lit_count and lit_exactly look at the result
 * afterwards. Quads and read-back pixels count rows from the bottom, while the scissor counts them
 * from the top.
 */
#include "tests/menu/drivers_display/menu_display_fixture.h"

// The same scripted draws on every backend whose picture reads back here
// ("d3d9", "d3d10", "d3d11"), directly and behind the video thread: the
// same pixels within a step of rounding.

namespace
{
using namespace menu_display_fixture_detail;

struct backend_case
{
   const char *ident;
   const struct menu_display_driver *driver;
   bool threaded;
};

// GoogleTest finds this by the argument's type, so it has to stay in the namespace of
// backend_case; failures then show a readable name instead of raw bytes.
void PrintTo(const backend_case &c, std::ostream *os)
{
   *os << c.ident << (c.threaded ? " threaded" : "");
}

class menu_display_picture : public menu_display_fixture, public ::testing::WithParamInterface<backend_case>
{
protected:
   void SetUp() override
   {
      start(GetParam().ident, GetParam().driver, GetParam().threaded);
   }
};

TEST_P(menu_display_picture, a_quad_covers_its_pixel_rectangle_counted_from_the_bottom)
{
   frame([](struct video_frame_info *info) {
      corners red(1, 0, 0, 1);
      draw_quad(info, 40, 30, 50, 20, red.c);
   });
   EXPECT_TRUE(lit_exactly(40, 30, 50, 20));
   expect_near(pixel(60, 40), {255, 0, 0}, 0, "inside");
   // The whole output, to its edges.
   frame([](struct video_frame_info *info) {
      corners white(1, 1, 1, 1);
      draw_quad(info, 0, 0, screen_w, screen_h, white.c);
   });
   EXPECT_EQ(lit_count(), screen_w * screen_h);
}

TEST_P(menu_display_picture, corner_colours_go_bottom_left_bottom_right_top_left_top_right)
{
   frame([](struct video_frame_info *info) {
      const float colors[16] = {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1};
      draw_quad(info, 0, 0, screen_w, screen_h, colors);
   });
   expect_near(pixel(0, 0), {255, 0, 0}, 4, "bottom left");
   expect_near(pixel(screen_w - 1, 0), {0, 255, 0}, 4, "bottom right");
   expect_near(pixel(0, screen_h - 1), {0, 0, 255}, 4, "top left");
   expect_near(pixel(screen_w - 1, screen_h - 1), {255, 255, 255}, 4, "top right");
}

TEST_P(menu_display_picture, half_alpha_over_black_blends_to_half)
{
   frame([](struct video_frame_info *info) {
      backend->blend_begin(info);
      corners half(1, 1, 1, 0.5f);
      draw_quad(info, 0, 0, screen_w, screen_h, half.c);
      backend->blend_end(info);
   });
   expect_near(pixel(10, 10), {0x80, 0x80, 0x80}, 2, "blended");
   // Without blending the colour is written as it is.
   frame([](struct video_frame_info *info) {
      // Blending is switched off explicitly, so the frame does not depend on the state an earlier
      // one left.
      backend->blend_end(info);
      corners half(1, 1, 1, 0.5f);
      draw_quad(info, 0, 0, screen_w, screen_h, half.c);
   });
   expect_near(pixel(10, 10), {255, 255, 255}, 0, "not blended");
}

TEST_P(menu_display_picture, the_scissor_clips_to_its_rectangle_until_it_ends)
{
   frame([](struct video_frame_info *info) {
      corners white(1, 1, 1, 1);
      // 60 x 40 at (100, 50) from the top left.
      backend->scissor_begin(info, 100, 50, 60, 40);
      draw_quad(info, 0, 0, screen_w, screen_h, white.c);
      backend->scissor_end(info);
   });
   // The scissor starts 50 rows down and is 40 high, so its bottom edge lies 90 rows from the top,
   // which is screen_h - 90 counted from the bottom.
   EXPECT_TRUE(lit_exactly(100, screen_h - 90, 60, 40));
   frame([](struct video_frame_info *info) {
      corners white(1, 1, 1, 1);
      backend->scissor_begin(info, 100, 50, 60, 40);
      backend->scissor_end(info);
      // An empty rectangle leaves the scissor as it is.
      backend->scissor_begin(info, 10, 10, 0, 40);
      backend->scissor_begin(info, 10, 10, 40, 0);
      draw_quad(info, 0, 0, screen_w, screen_h, white.c);
   });
   EXPECT_EQ(lit_count(), screen_w * screen_h);
}

TEST_P(menu_display_picture, clear_fills_the_output_with_the_colour)
{
   frame([](struct video_frame_info *info) {
      const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
      backend->clear_color(colour, info);
   });
   // In 8 bits 0.25, 0.5 and 0.75 come to 63.75, 127.5 and 191.25, hence 64, 128 and 191 within
   // one step.
   for (unsigned y : {0u, screen_h / 2, screen_h - 1})
      for (unsigned x : {0u, screen_w / 2, screen_w - 1})
         expect_near(pixel(x, y), {64, 128, 191}, 1, "cleared");
}

TEST_P(menu_display_picture, a_texture_shows_its_texels_and_no_texture_draws_nothing)
{
   static uintptr_t green;
   // Assigned apart from the declaration because a static initialiser runs once per process, and
   // each backend needs its own texture. Being static, it can be used in the lambda without a
   // capture.
   green = solid_texture(4, 4, 0xFF00FF00u);
   frame([](struct video_frame_info *info) {
      corners white(1, 1, 1, 1);
      draw_quad(info, 10, 10, 20, 20, white.c, 1.0f, green);
      // No texture: nothing, on every backend.
      plain_call untextured(100, 100, 50, 50, 0);
      backend->draw(&untextured.call, info);
      // No frame info.
      untextured.call.texture = menu_display_white_texture();
      // The call now has a texture, so only the missing frame info can stop it; a quad drawn at
      // (100, 100) would break lit_exactly below.
      backend->draw(&untextured.call, NULL);
   });
   EXPECT_TRUE(lit_exactly(10, 10, 20, 20));
   expect_near(pixel(20, 20), {0, 255, 0}, 0, "the texel");
}

const backend_case picture_cases[] = {
   {"d3d9", &menu_display_ctx_d3d9, false},   {"d3d10", &menu_display_ctx_d3d10, false},
   {"d3d11", &menu_display_ctx_d3d11, false}, {"d3d9", &menu_display_ctx_d3d9, true},
   {"d3d10", &menu_display_ctx_d3d10, true},  {"d3d11", &menu_display_ctx_d3d11, true},
};

INSTANTIATE_TEST_SUITE_P(backends, menu_display_picture, ::testing::ValuesIn(picture_cases),
                         [](const ::testing::TestParamInfo<backend_case> &info) {
                            // Test names may hold only letters, digits and underscores and must be
                            // unique; the suffix keeps the two runs of one backend apart, as in
                            // d3d11 and d3d11_threaded.
                            return std::string(info.param.ident) + (info.param.threaded ? "_threaded" : "");
                         });
} // namespace
