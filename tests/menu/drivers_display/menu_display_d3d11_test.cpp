#include "menu/menu_display.h"

#include <string.h>

#include <gtest/gtest.h>

#include <vector>

#include "config/configuration.h"
#include "gfx/common/d3d11_common.h"
#include "gfx/drivers_font_renderer/bitmap_font_table.h"
#include "gfx/font_driver.h"
#include "gfx/video_front.h"
#include "kelora-common/compat/compat_strl.h"
#include "menu/menu_driver.h"
#include "tests/gfx/video_test_support.h"

// Draw calls scripted into the real Direct3D 11 driver's frame, through
// the "d3d11" backend, and the window read back.

namespace
{
const unsigned screen_w = 320, screen_h = 240;

// What the menu double draws in the next frame.
void (*script)(struct video_frame_info *info);

void script_frame(void *, struct video_frame_info *info)
{
   if (script)
      script(info);
}

const struct menu_driver script_menu = {
   .frame = script_frame,
   .ident = "script",
};

struct rgb
{
   int r, g, b;
};

const struct menu_display_driver *backend = &menu_display_ctx_d3d11;

d3d11_video_state *driver_state(void)
{
   return (d3d11_video_state *)video_driver_get_ptr(false);
}

// Four corners of one colour.
struct corners
{
   float c[16];
   corners(float r, float g, float b, float a)
   {
      for (unsigned i = 0; i < 4; i++)
      {
         c[i * 4 + 0] = r;
         c[i * 4 + 1] = g;
         c[i * 4 + 2] = b;
         c[i * 4 + 3] = a;
      }
   }
};

// A quad of the white texture, y from the bottom.
void draw_quad(struct video_frame_info *info, float x, float y, unsigned w, unsigned h, const float *colors,
               float scale = 1.0f)
{
   struct video_coords coords = {};
   coords.color = colors;
   coords.vertices = 4;
   struct menu_display_draw_call call = {};
   call.x = x;
   call.y = y;
   call.width = w;
   call.height = h;
   call.texture = menu_display_white_texture();
   call.coords = &coords;
   call.scale_factor = scale;
   backend->draw(&call, info);
}

// A draw of the whole output with these coordinates, no texture yet.
struct menu_display_draw_call full_screen_call(struct video_coords *coords)
{
   struct menu_display_draw_call call = {};
   call.width = screen_w;
   call.height = screen_h;
   call.coords = coords;
   return call;
}

class menu_display_d3d11_test : public ::testing::Test
{
protected:
   void SetUp() override
   {
      video_test_setup();
      // The background programs are made only for the xmb menu.
      struct settings *s = config_get_ptr();
      strlcpy(s->arrays.menu_driver, with_backgrounds ? "xmb" : "null", sizeof(s->arrays.menu_driver));
      ASSERT_TRUE(video_test_start_d3d11());
      video_driver_set_texture_enable(true, false);
      menu_display_set_driver(backend);
      menu_display_make_white_texture();
      ASSERT_NE(menu_display_white_texture(), 0u);
      struct menu_state *st = menu_state_get_ptr();
      st->driver = &script_menu;
      st->alive = true;
   }
   void TearDown() override
   {
      script = NULL;
      uintptr_t white = menu_display_white_texture();
      video_driver_texture_unload(&white);
      menu_display_coords_free();
      menu_display_deinit();
      *menu_state_get_ptr() = {};
      video_test_teardown();
   }
   // One frame of black with the script drawn over it, read back.
   void frame(void (*draw)(struct video_frame_info *))
   {
      script = draw;
      std::vector<uint32_t> black(screen_w * screen_h, 0);
      video_driver_frame(black.data(), screen_w, screen_h, screen_w * 4);
      struct video_viewport vp = {};
      video_driver_get_viewport_info(&vp);
      ASSERT_EQ(vp.width, screen_w);
      ASSERT_EQ(vp.height, screen_h);
      bgr.assign(screen_w * screen_h * 3, 0);
      ASSERT_TRUE(video_driver_read_viewport(bgr.data(), false));
   }
   // x from the left, y from the bottom.
   rgb pixel(unsigned x, unsigned y) const
   {
      const uint8_t *p = &bgr[(y * screen_w + x) * 3];
      return {p[2], p[1], p[0]};
   }
   bool lit(unsigned x, unsigned y) const
   {
      rgb p = pixel(x, y);
      return p.r || p.g || p.b;
   }
   // The pixels lit, and whether they are exactly the rectangle given.
   unsigned lit_count(void) const
   {
      unsigned count = 0;
      for (unsigned y = 0; y < screen_h; y++)
         for (unsigned x = 0; x < screen_w; x++)
            count += lit(x, y);
      return count;
   }
   bool lit_exactly(unsigned x0, unsigned y0, unsigned w, unsigned h) const
   {
      for (unsigned y = 0; y < screen_h; y++)
         for (unsigned x = 0; x < screen_w; x++)
         {
            bool inside = x >= x0 && x < x0 + w && y >= y0 && y < y0 + h;
            if (lit(x, y) != inside)
            {
               ADD_FAILURE() << "pixel " << x << ", " << y << (inside ? " dark" : " lit");
               return false;
            }
         }
      return true;
   }
   bool with_backgrounds = false;
   std::vector<uint8_t> bgr;
};

void expect_near(rgb got, rgb want, int tolerance, const char *what)
{
   EXPECT_NEAR(got.r, want.r, tolerance) << what;
   EXPECT_NEAR(got.g, want.g, tolerance) << what;
   EXPECT_NEAR(got.b, want.b, tolerance) << what;
}

TEST_F(menu_display_d3d11_test, a_quad_covers_its_pixel_rectangle_counted_from_the_bottom)
{
   frame([](struct video_frame_info *info) {
      corners red(1, 0, 0, 1);
      draw_quad(info, 40, 30, 50, 20, red.c);
   });
   EXPECT_TRUE(lit_exactly(40, 30, 50, 20));
   expect_near(pixel(60, 40), {255, 0, 0}, 0, "inside");
   // A scale factor of 0 draws at scale 1; 0.5 halves the quad about its
   // centre.
   frame([](struct video_frame_info *info) {
      corners red(1, 0, 0, 1);
      draw_quad(info, 40, 30, 50, 20, red.c, 0.0f);
   });
   EXPECT_TRUE(lit_exactly(40, 30, 50, 20));
   frame([](struct video_frame_info *info) {
      corners red(1, 0, 0, 1);
      draw_quad(info, 100, 100, 40, 20, red.c, 0.5f);
   });
   EXPECT_TRUE(lit_exactly(110, 105, 20, 10));
}

TEST_F(menu_display_d3d11_test, corner_colours_go_bottom_left_bottom_right_top_left_top_right)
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

TEST_F(menu_display_d3d11_test, half_alpha_over_black_blends_to_half)
{
   frame([](struct video_frame_info *info) {
      backend->blend_begin(info);
      corners half(1, 1, 1, 0.5f);
      draw_quad(info, 0, 0, screen_w, screen_h, half.c);
      backend->blend_end(info);
   });
   expect_near(pixel(10, 10), {0x80, 0x80, 0x80}, 1, "blended");
   // Without blending the colour is written as it is.
   frame([](struct video_frame_info *info) {
      backend->blend_end(info);
      corners half(1, 1, 1, 0.5f);
      draw_quad(info, 0, 0, screen_w, screen_h, half.c);
   });
   expect_near(pixel(10, 10), {255, 255, 255}, 0, "not blended");
}

TEST_F(menu_display_d3d11_test, the_scissor_clips_to_its_rectangle_until_it_ends)
{
   frame([](struct video_frame_info *info) {
      corners white(1, 1, 1, 1);
      // 60 x 40 at (100, 50) from the top left.
      backend->scissor_begin(info, 100, 50, 60, 40);
      draw_quad(info, 0, 0, screen_w, screen_h, white.c);
   });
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

TEST_F(menu_display_d3d11_test, clear_fills_the_output_with_the_colour)
{
   frame([](struct video_frame_info *info) {
      const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
      backend->clear_color(colour, info);
   });
   for (unsigned y : {0u, screen_h / 2, screen_h - 1})
      for (unsigned x : {0u, screen_w / 2, screen_w - 1})
         expect_near(pixel(x, y), {64, 128, 191}, 1, "cleared");
}

// The ring made small: a frame of more sprites than it holds wraps twice.
const unsigned ring_capacity = 16;
const unsigned ring_sprites = 40;

TEST_F(menu_display_d3d11_test, a_frame_that_wraps_the_sprite_ring_loses_no_sprite)
{
   d3d11_video_state *d3d = driver_state();
   d3d->sprites.capacity = ring_capacity;
   d3d->sprites.offset = 0;
   frame([](struct video_frame_info *info) {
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
      rgb p = pixel((i % 10) * 32 + 8, (i / 10) * 32 + 8);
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
   frame([](struct video_frame_info *info) {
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
   EXPECT_TRUE(lit_exactly(screen_w / 2, 0, screen_w / 2, screen_h / 2));
   expect_near(pixel(screen_w * 3 / 4, screen_h / 4), {0, 255, 0}, 0, "the list's colour");
   d3d->sprites.capacity = D3D1X_SPRITE_CAPACITY;
}

TEST_F(menu_display_d3d11_test, draws_it_cannot_make_draw_nothing)
{
   d3d11_video_state *d3d = driver_state();
   frame([](struct video_frame_info *info) {
      corners white(1, 1, 1, 1);
      struct video_coords coords = {};
      coords.color = white.c;
      coords.vertices = 4;
      struct menu_display_draw_call call = full_screen_call(&coords);
      // No texture.
      backend->draw(&call, info);
      // More vertices than the whole ring holds.
      const float vertex[2 * 5000] = {};
      struct video_coords big = {vertex, vertex, vertex, vertex, 5000, {}};
      call.texture = menu_display_white_texture();
      call.coords = &big;
      backend->draw(&call, info);
      // No frame info, or outside the frame's sprite stage.
      call.coords = &coords;
      backend->draw(&call, NULL);
   });
   EXPECT_EQ(lit_count(), 0u);
   unsigned offset = d3d->sprites.offset;
   struct video_frame_info info = {};
   info.userdata = d3d;
   corners white(1, 1, 1, 1);
   draw_quad(&info, 0, 0, 10, 10, white.c);
   EXPECT_EQ(d3d->sprites.offset, offset) << "the sprite stage is over";

   // A ring the CPU cannot map: the draw is skipped, the ring stays.
   ID3D11Buffer *ring = d3d->sprites.vbo;
   ID3D11Buffer *fixed = NULL;
   ASSERT_TRUE(d3d1x_buffer_create(d3d->device, 56 * 16, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, NULL, &fixed));
   d3d->sprites.vbo = fixed;
   frame([](struct video_frame_info *info) {
      corners white(1, 1, 1, 1);
      draw_quad(info, 0, 0, screen_w, screen_h, white.c);
   });
   d3d->sprites.vbo = ring;
   fixed->Release();
   EXPECT_EQ(d3d->sprites.offset, offset);
   EXPECT_EQ(lit_count(), 0u);
}

TEST_F(menu_display_d3d11_test, the_menu_font_comes_from_the_drivers_renderer)
{
   struct font_handle *font = NULL;
   ASSERT_TRUE(backend->font_init_first(&font, driver_state(), "", false, 20.0f));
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
TEST_F(menu_display_d3d11_test, text_drawn_with_blending_off_shows_its_glyphs_and_leaves_blending_off)
{
   if (stb_unicode_font_renderer.get_default_font())
      GTEST_SKIP() << "a default TrueType font exists";
   // The bitmap font at scale 1.
   ASSERT_TRUE(backend->font_init_first(&script_font, driver_state(), "", false, 10.0f));
   frame([](struct video_frame_info *info) {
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
   EXPECT_EQ(lit_count(), ink + 16) << "the glyphs' cells filled";
   expect_near(pixel(1, 1), {255, 0, 0}, 0, "not blended");
}

// The ribbon mesh as xmb makes it: 63 rows of 64 columns, serpentine.
void make_ribbon(void)
{
   std::vector<float> vertex;
   for (unsigned r = 0; r < 63; r++)
      for (unsigned c = 0; c < 64; c++)
      {
         unsigned k = r % 2 ? 63 - c : c;
         float x = 2.0f * k / 63 - 1;
         vertex.insert(vertex.end(), {x, 2.0f * r / 63 - 1, x, 2.0f * (r + 1) / 63 - 1});
      }
   std::vector<float> zeros(vertex.size() * 2, 0.0f);
   struct video_coords mesh = {
      vertex.data(), zeros.data(), zeros.data(), zeros.data(), (uint32_t)(vertex.size() / 2), {}};
   video_coord_array_append(menu_display_coords_array(), &mesh, mesh.vertices);
}

// A background as xmb draws it over no wallpaper: the backdrop's draw
// without a texture, prepared (which puts the white texture on it).
unsigned background_id;

void draw_background(struct video_frame_info *info)
{
   corners white(1, 1, 1, 1);
   struct video_coords coords = {};
   coords.color = white.c;
   coords.vertices = 4;
   struct menu_display_draw_call call = full_screen_call(&coords);
   menu_display_draw_prepare(&call, info, true, 1.0f);
   call.pipeline_id = background_id;
   backend->draw_pipeline(&call, info);
   backend->draw(&call, info);
   // The sprite stage is as it was: a sprite still lands where it should.
   corners red(1, 0, 0, 1);
   draw_quad(info, 0, 0, 4, 4, red.c);
}

class menu_display_d3d11_backgrounds : public menu_display_d3d11_test
{
protected:
   void SetUp() override
   {
      with_backgrounds = true;
      menu_display_d3d11_test::SetUp();
      make_ribbon();
   }
};

TEST_F(menu_display_d3d11_backgrounds, the_ribbons_and_the_snow_draw_over_no_wallpaper)
{
   d3d11_video_state *d3d = driver_state();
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
         frame(draw_background);
         lit_pixels = lit_count() - 16;
      }
      EXPECT_GE(lit_pixels, 50u);
      EXPECT_GT(d3d->uniforms.time, time) << "the time moves on with every background drawn";
      expect_near(pixel(1, 1), {255, 0, 0}, 0, "the sprite after it");
   }
   // The ribbon's mesh is uploaded once and kept.
   ASSERT_NE(d3d->background_vbo, nullptr);
   ID3D11Buffer *made = d3d->background_vbo;
   background_id = D3D1X_SHADER_RIBBON;
   float time = d3d->uniforms.time;
   frame(draw_background);
   EXPECT_EQ(d3d->background_vbo, made);
   EXPECT_NEAR(d3d->uniforms.time - time, 0.01f, 1e-4f);
   D3D11_BUFFER_DESC desc;
   made->GetDesc(&desc);
   EXPECT_EQ(desc.ByteWidth, 8064u * 8u);
}

TEST_F(menu_display_d3d11_test, a_background_the_driver_could_not_make_draws_nothing)
{
   make_ribbon();
   d3d11_video_state *d3d = driver_state();
   for (unsigned id : {D3D1X_SHADER_RIBBON, D3D1X_SHADER_SNOW})
   {
      ASSERT_EQ(d3d->shaders[id].vs, nullptr) << "made only for xmb";
      background_id = id;
      frame(draw_background);
      EXPECT_TRUE(lit_exactly(0, 0, 4, 4)) << id;
   }
   EXPECT_EQ(d3d->background_vbo, nullptr);
}
} // namespace
