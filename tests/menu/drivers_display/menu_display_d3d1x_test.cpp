#include "tests/menu/drivers_display/menu_display_fixture.h"

#include "gfx/common/d3d10_common.h"
#include "gfx/common/d3d11_common.h"
#include "gfx/drivers_font_renderer/bitmap_font_table.h"
#include "gfx/font_driver.h"

// What the Direct3D 10 and 11 backends do alike beyond the shared picture:
// the sprite ring, draws they cannot make, the font and the menu
// backgrounds, on the real drivers.

namespace
{
using namespace menu_display_fixture_detail;

template <class api> struct family;
template <> struct family<d3d10_api>
{
   static constexpr const char *ident = "d3d10";
   static const struct menu_display_driver *driver()
   {
      return &menu_display_ctx_d3d10;
   }
};
template <> struct family<d3d11_api>
{
   static constexpr const char *ident = "d3d11";
   static const struct menu_display_driver *driver()
   {
      return &menu_display_ctx_d3d11;
   }
};

template <class api> class menu_display_d3d1x_test : public menu_display_fixture
{
protected:
   void SetUp() override
   {
      start(family<api>::ident, family<api>::driver());
   }
   d3d1x_video_state<api> *driver_state(void)
   {
      return (d3d1x_video_state<api> *)video_driver_get_ptr(false);
   }
};

typedef ::testing::Types<d3d10_api, d3d11_api> apis;
struct api_names
{
   template <class api> static std::string GetName(int)
   {
      return family<api>::ident;
   }
};
TYPED_TEST_SUITE(menu_display_d3d1x_test, apis, api_names);

TYPED_TEST(menu_display_d3d1x_test, a_scale_factor_of_0_draws_at_1_and_a_half_halves_about_the_centre)
{
   this->frame([](struct video_frame_info *info) {
      corners red(1, 0, 0, 1);
      draw_quad(info, 40, 30, 50, 20, red.c, 0.0f);
   });
   EXPECT_TRUE(this->lit_exactly(40, 30, 50, 20));
   this->frame([](struct video_frame_info *info) {
      corners red(1, 0, 0, 1);
      draw_quad(info, 100, 100, 40, 20, red.c, 0.5f);
   });
   EXPECT_TRUE(this->lit_exactly(110, 105, 20, 10));
}

// The ring made small: a frame of more sprites than it holds wraps twice.
const unsigned ring_capacity = 16;
const unsigned ring_sprites = 40;

TYPED_TEST(menu_display_d3d1x_test, a_frame_that_wraps_the_sprite_ring_loses_no_sprite)
{
   auto *d3d = this->driver_state();
   d3d->sprites.capacity = ring_capacity;
   d3d->sprites.offset = 0;
   this->frame([](struct video_frame_info *info) {
      // 40 squares of 16 x 16 in rows of 10, each a colour of its own.
      for (unsigned i = 0; i < ring_sprites; i++)
      {
         corners colour((float)(i + 1) / ring_sprites, (float)(i % 5) / 4, 1.0f, 1.0f);
         draw_quad(info, (float)(i % 10) * 32, (float)(i / 10) * 32, 16, 16, colour.c);
      }
   });
   unsigned wrong = 0;
   for (unsigned i = 0; i < ring_sprites; i++)
   {
      rgb p = this->pixel((i % 10) * 32 + 8, (i / 10) * 32 + 8);
      int r = (int)((float)(i + 1) / ring_sprites * 255.0f);
      int g = (int)((float)(i % 5) / 4 * 255.0f);
      if (abs(p.r - r) > 1 || abs(p.g - g) > 1 || p.b != 255)
      {
         wrong++;
         ADD_FAILURE() << "sprite " << i << ": " << p.r << " " << p.g << " " << p.b;
      }
   }
   EXPECT_EQ(wrong, 0u);
   EXPECT_EQ(d3d->sprites.offset, ring_sprites % ring_capacity);

   // A vertex list that does not fit at the end starts the ring again.
   d3d->sprites.offset = ring_capacity - 1;
   this->frame([](struct video_frame_info *info) {
      // The right half of the bottom half, in units of the output.
      const float vertex[8] = {0.5f, 0.0f, 1.0f, 0.0f, 0.5f, 0.5f, 1.0f, 0.5f};
      const float tex[8] = {0, 1, 1, 1, 0, 0, 1, 0};
      corners green(0, 1, 0, 1);
      struct video_coords coords = {vertex, green.c, tex, tex, 4, {}};
      struct menu_display_draw_call call = {};
      call.texture = menu_display_white_texture();
      call.coords = &coords;
      backend->draw(&call, info);
   });
   EXPECT_EQ(d3d->sprites.offset, 4u);
   EXPECT_TRUE(this->lit_exactly(screen_w / 2, 0, screen_w / 2, screen_h / 2));
   expect_near(this->pixel(screen_w * 3 / 4, screen_h / 4), {0, 255, 0}, 0, "the list's colour");
   d3d->sprites.capacity = D3D1X_SPRITE_CAPACITY;
}

TYPED_TEST(menu_display_d3d1x_test, draws_it_cannot_make_draw_nothing)
{
   auto *d3d = this->driver_state();
   this->frame([](struct video_frame_info *info) {
      plain_call untextured(0, 0, screen_w, screen_h, 0);
      struct menu_display_draw_call &call = untextured.call;
      // No texture.
      backend->draw(&call, info);
      // More vertices than the whole ring holds.
      const float vertex[2 * 5000] = {};
      struct video_coords big = {vertex, vertex, vertex, vertex, 5000, {}};
      call.texture = menu_display_white_texture();
      call.coords = &big;
      backend->draw(&call, info);
      // No frame info, or outside the frame's sprite stage.
      call.coords = &untextured.coords;
      backend->draw(&call, NULL);
   });
   EXPECT_EQ(this->lit_count(), 0u);
   unsigned offset = d3d->sprites.offset;
   struct video_frame_info info = {};
   info.userdata = d3d;
   corners white(1, 1, 1, 1);
   draw_quad(&info, 0, 0, 10, 10, white.c);
   EXPECT_EQ(d3d->sprites.offset, offset) << "the sprite stage is over";

   // A ring the CPU cannot map: the draw is skipped, the ring stays.
   auto *ring = d3d->sprites.vbo;
   decltype(ring) fixed = NULL;
   ASSERT_TRUE(d3d1x_buffer_create(d3d->device, 56 * 16, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, NULL, &fixed));
   d3d->sprites.vbo = fixed;
   this->frame([](struct video_frame_info *info) {
      corners white(1, 1, 1, 1);
      draw_quad(info, 0, 0, screen_w, screen_h, white.c);
   });
   d3d->sprites.vbo = ring;
   fixed->Release();
   EXPECT_EQ(d3d->sprites.offset, offset);
   EXPECT_EQ(this->lit_count(), 0u);
}

TYPED_TEST(menu_display_d3d1x_test, the_menu_font_comes_from_the_drivers_renderer)
{
   struct font_handle *font = NULL;
   ASSERT_TRUE(backend->font_init_first(&font, this->driver_state(), "", false, 20.0f));
   ASSERT_NE(font, nullptr);
   EXPECT_EQ(font->size, 20.0f);
   font_driver_free(font);
   struct font_handle *kept = (struct font_handle *)&kept;
   EXPECT_FALSE(backend->font_init_first(&kept, NULL, "", false, 20.0f));
   EXPECT_EQ(kept, (struct font_handle *)&kept);
}

// The font a scripted frame draws with.
struct font_handle *script_font;

// Text drawn while the menu has blending off (glui draws so) comes out as
// its glyphs, not as filled cells, and the menu's blending stays off: the
// half transparent quad after it is written as it is.
TYPED_TEST(menu_display_d3d1x_test, text_drawn_with_blending_off_shows_its_glyphs_and_leaves_blending_off)
{
   if (stb_unicode_font_renderer.get_default_font())
      GTEST_SKIP() << "a default TrueType font exists";
   // The bitmap font at scale 1.
   ASSERT_TRUE(backend->font_init_first(&script_font, this->driver_state(), "", false, 10.0f));
   this->frame([](struct video_frame_info *info) {
      backend->blend_end(info);
      menu_display_render_text(script_font, "Hi", screen_w, screen_h, 100.0f, 100.0f, 0xFFFFFFFF, MENU_TEXT_ALIGN_LEFT,
                               false, 0.0f);
      corners red(1, 0, 0, 0.5f);
      draw_quad(info, 0, 0, 4, 4, red.c);
   });
   font_driver_free(script_font);
   script_font = NULL;
   unsigned ink = 0;
   for (unsigned char code : {'H', 'i'})
      for (unsigned bit = 0; bit < BITMAP_FONT_GLYPH_WIDTH * BITMAP_FONT_GLYPH_HEIGHT; bit++)
         ink += bitmap_font_table[code][bit / 8] >> (bit % 8) & 1;
   EXPECT_EQ(this->lit_count(), ink + 16) << "the glyphs' cells filled";
   expect_near(this->pixel(1, 1), {255, 0, 0}, 0, "not blended");
}

// A background as xmb draws it over no wallpaper: the backdrop's draw
// without a texture, prepared (which puts the white texture on it).
unsigned background_id;

void draw_background(struct video_frame_info *info)
{
   plain_call backdrop(0, 0, screen_w, screen_h, 0);
   struct menu_display_draw_call &call = backdrop.call;
   menu_display_draw_prepare(&call, info, true, 1.0f);
   call.pipeline_id = background_id;
   backend->draw_pipeline(&call, info);
   backend->draw(&call, info);
   // The sprite stage is as it was: a sprite still lands where it should.
   corners red(1, 0, 0, 1);
   draw_quad(info, 0, 0, 4, 4, red.c);
}

template <class api> class menu_display_d3d1x_backgrounds : public menu_display_d3d1x_test<api>
{
protected:
   void SetUp() override
   {
      this->with_backgrounds = true;
      menu_display_d3d1x_test<api>::SetUp();
      make_ribbon();
   }
};
TYPED_TEST_SUITE(menu_display_d3d1x_backgrounds, apis, api_names);

TYPED_TEST(menu_display_d3d1x_backgrounds, the_ribbons_and_the_snow_draw_over_no_wallpaper)
{
   auto *d3d = this->driver_state();
   for (unsigned id : {D3D1X_SHADER_RIBBON, D3D1X_SHADER_RIBBON_SIMPLE, D3D1X_SHADER_SNOW, D3D1X_SHADER_SNOW_SIMPLE})
   {
      SCOPED_TRACE(id);
      ASSERT_NE(d3d->shaders[id].vs, nullptr) << "the test compiler makes every background";
      background_id = id;
      float time = d3d->uniforms.time;
      // The snow moves in: some frames before the flakes are on screen.
      unsigned lit_pixels = 0;
      for (unsigned i = 0; i < 30 && lit_pixels < 50; i++)
      {
         this->frame(draw_background);
         lit_pixels = this->lit_count() - 16;
      }
      EXPECT_GE(lit_pixels, 50u);
      EXPECT_GT(d3d->uniforms.time, time) << "the time moves on with every background drawn";
      expect_near(this->pixel(1, 1), {255, 0, 0}, 0, "the sprite after it");
   }
   // The ribbon's mesh is uploaded once and kept.
   ASSERT_NE(d3d->background_vbo, nullptr);
   auto *made = d3d->background_vbo;
   background_id = D3D1X_SHADER_RIBBON;
   float time = d3d->uniforms.time;
   this->frame(draw_background);
   EXPECT_EQ(d3d->background_vbo, made);
   EXPECT_NEAR(d3d->uniforms.time - time, 0.01f, 1e-4f);
   EXPECT_EQ(d3d1x_buffer_size(made), 8064u * 8u);
}

TYPED_TEST(menu_display_d3d1x_test, a_background_the_driver_could_not_make_draws_nothing)
{
   make_ribbon();
   auto *d3d = this->driver_state();
   for (unsigned id : {D3D1X_SHADER_RIBBON, D3D1X_SHADER_SNOW})
   {
      ASSERT_EQ(d3d->shaders[id].vs, nullptr) << "made only for xmb";
      background_id = id;
      this->frame(draw_background);
      EXPECT_TRUE(this->lit_exactly(0, 0, 4, 4)) << id;
   }
   EXPECT_EQ(d3d->background_vbo, nullptr);
}
} // namespace
