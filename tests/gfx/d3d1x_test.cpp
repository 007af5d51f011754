/*
 * Most tests start a driver, draw frames through its function tables and compare pixels with
 * values computed on the CPU; others check the driver's fields, handles or printed text. The
 * fixture runs each typed test once per api and keeps the state, the poke and overlay tables and
 * the width of the last back buffer read, which tests need to index its pixels. Two tests go
 * through the video front instead, and so leave d3d NULL. The last test stands apart: it draws one
 * scene through both drivers and compares the bytes.
 */
#include "tests/gfx/d3d1x_test_support.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <vector>

#include "config/configuration.h"
#include "core/core_environment.h"
#include "frontend/ui_companion_driver.h"
#include "gfx/common/win32_common.h"
#include "gfx/video_front.h"
#include "gfx/video_shader_parse.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/formats/image.h"
#include "kelora-common/time/perf_counter.h"
#include "tests/gfx/video_test_support.h"

// The d3d10 and d3d11 drivers drawn for real under the display, their
// output read back both through read_viewport and straight from the swap
// chain.

namespace
{

const unsigned core_w = 320, core_h = 240;

struct rgb
{
   int r, g, b;
};

template <class api> struct d3d1x_test : ::testing::Test
{
   typedef d3d1x_texture<api> texture;
   const struct video_driver *driver = d3d1x_test_driver<api>();

   void SetUp() override
   {
      video_test_setup();
      struct settings *s = config_get_ptr();
      video_test_d3d11_settings();
      s->bools.video_scale_integer = false;
      // The menu backgrounds are built for this menu driver alone, and one test counts on finding
      // them, so the name has to be set before start.
      strlcpy(s->arrays.menu_driver, "xmb", sizeof(s->arrays.menu_driver));
      memset(core_environment_hw_render_ptr(), 0, sizeof(struct kelo_hw_render_callback));
   }

   void TearDown() override
   {
      if (d3d)
         driver->free(d3d);
      memset(core_environment_hw_render_ptr(), 0, sizeof(struct kelo_hw_render_callback));
      video_test_teardown();
   }

   // Starts the driver and fetches its poke and overlay tables, which the tests use directly.
   // smooth is off so that scaled pixels keep the core's exact values, and rgb32 says whether the
   // core hands over 32-bit or 16-bit pixels.
   void start(unsigned width, unsigned height, bool rgb32 = true)
   {
      struct video_info info = {};
      info.width = width;
      info.height = height;
      info.rgb32 = rgb32;
      info.smooth = false;
      info.input_scale = 2;
      const struct input_driver *input = NULL;
      void *input_data = NULL;
      d3d = (d3d1x_video_state<api> *)driver->init(&info, &input, &input_data);
      ASSERT_NE(d3d, nullptr);
      driver->poke_interface(d3d, &poke);
      driver->overlay_interface(d3d, &overlay);
      frame_info = {};
      frame_info.width = width;
      frame_info.height = height;
   }

   // Tests pass a pitch of 0 for tightly packed rows and NULL pixels to show the last frame again.
   // The message is empty, so a test that needs text calls frame itself.
   void draw(const void *pixels, unsigned width, unsigned height, unsigned pitch)
   {
      ASSERT_TRUE(driver->frame(d3d, pixels, width, height, 1, pitch, "", &frame_info));
   }

   // The whole back buffer as RGB, top row first.
   std::vector<rgb> back_buffer()
   {
      // The CPU cannot map a back buffer, so it is copied to a staging texture first. The copy
      // takes over the buffer's description, because CopyResource needs the same size and a
      // compatible format; only usage, binding, CPU access and misc flags change.
      typename api::texture2d *buffer = NULL;
      EXPECT_TRUE(SUCCEEDED(d3d->swap_chain->GetBuffer(0, __uuidof(typename api::texture2d), (void **)&buffer)));
      D3D11_TEXTURE2D_DESC desc;
      d3d1x_describe(buffer, &desc);
      desc.Usage = D3D11_USAGE_STAGING;
      desc.BindFlags = 0;
      desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
      desc.MiscFlags = 0;
      typename api::texture2d *staging = NULL;
      EXPECT_TRUE(d3d1x_create_texture(d3d->device, &desc, &staging));
      d3d->context->CopyResource(staging, buffer);
      UINT row_pitch = 0;
      const uint8_t *mapped = (const uint8_t *)d3d1x_map(d3d->context, staging, D3D11_MAP_READ, &row_pitch);
      EXPECT_NE(mapped, nullptr);
      std::vector<rgb> out(desc.Width * desc.Height);
      for (unsigned y = 0; y < desc.Height; y++)
         for (unsigned x = 0; x < desc.Width; x++)
         {
            // Mapped rows may be padded, so rows are stepped by row_pitch and not by width * 4.
            // The vector returned has no padding.
            const uint8_t *p = mapped + y * row_pitch + x * 4;
            out[y * desc.Width + x] = {p[0], p[1], p[2]};
         }
      d3d1x_unmap(d3d->context, staging);
      // GetBuffer adds a reference. DXGI refuses to resize a swap chain while references to its
      // buffers are held, so a later resize depends on this release.
      staging->Release();
      buffer->Release();
      back_width = desc.Width;
      return out;
   }

   d3d1x_video_state<api> *d3d = NULL;
   const struct video_poke_interface *poke = NULL;
   const struct video_overlay_interface *overlay = NULL;
   struct video_frame_info frame_info;
   unsigned back_width = 0;
};

// Pixel (x, y) of a BGR read-back (bottom row first) of a width x height rectangle.
rgb bgr_at(const std::vector<uint8_t> &bgr, unsigned width, unsigned height, unsigned x, unsigned y)
{
   // In a 640 x 480 read-back, pixel (0, 0) is in the last stored row: (479 * 640 + 0) * 3 =
   // 919680. The bytes are B, G, R.
   const uint8_t *p = &bgr[((height - 1 - y) * width + x) * 3];
   return {p[2], p[1], p[0]};
}

TYPED_TEST_SUITE(d3d1x_test, d3d1x_test_apis, d3d1x_test_names);

} // namespace

TYPED_TEST(d3d1x_test, at_integer_scale_with_nearest_filtering_every_pixel_is_the_cores)
{
   this->start(core_w * 2, core_h * 2);
   std::vector<uint32_t> picture = video_test_core_picture(7);
   this->draw(picture.data(), core_w, core_h, core_w * 4);

   struct video_viewport vp = {};
   this->driver->viewport_info(this->d3d, &vp);
   EXPECT_EQ(vp.x, 0);
   EXPECT_EQ(vp.y, 0);
   ASSERT_EQ(vp.width, core_w * 2);
   ASSERT_EQ(vp.height, core_h * 2);
   // The fill is not zero, so bytes that read_viewport left untouched would not pass for black.
   std::vector<uint8_t> bgr(vp.width * vp.height * 3, 0x55);
   ASSERT_TRUE(this->driver->read_viewport(this->d3d, bgr.data(), false));
   unsigned wrong = 0;
   for (unsigned y = 0; y < vp.height; y++)
      for (unsigned x = 0; x < vp.width; x++)
      {
         // Each core pixel covers 2 x 2 output pixels: (5, 3) comes from core (2, 1), index 322.
         uint32_t want = picture[(y / 2) * core_w + x / 2];
         rgb got = bgr_at(bgr, vp.width, vp.height, x, y);
         if (got.r != (int)(want >> 16 & 0xFF) || got.g != (int)(want >> 8 & 0xFF) || got.b != (int)(want & 0xFF))
            wrong++;
      }
   EXPECT_EQ(wrong, 0u);
}

TYPED_TEST(d3d1x_test, a_16_bit_core_is_widened_and_a_null_frame_draws_the_last_again)
{
   this->start(core_w, core_h, false);
   std::vector<uint16_t> picture(core_w * core_h);
   // The unsigned product wraps and the cast keeps bits 7 to 22 of it, which spreads the values
   // over all three channels.
   for (unsigned i = 0; i < picture.size(); i++)
      picture[i] = (uint16_t)(i * 2654435761u >> 7);
   this->draw(picture.data(), core_w, core_h, core_w * 2);
   auto *texture = this->d3d->frame.texture[0].handle;
   this->draw(NULL, core_w, core_h, 0);
   this->draw(picture.data(), core_w, core_h, 0);
   // The same size never makes the texture again.
   EXPECT_EQ(this->d3d->frame.texture[0].handle, texture);

   std::vector<rgb> out = this->back_buffer();
   unsigned wrong = 0;
   for (unsigned i = 0; i < picture.size(); i++)
   {
      unsigned v = picture[i], r = v >> 11, g = v >> 5 & 0x3F, b = v & 0x1F;
      // The top bits are repeated below to fill 8 bits. A red of 3 becomes 24, while 3 * 255 / 31
      // rounds to 25, which is why one step of difference is let through.
      rgb want = {(int)(r << 3 | r >> 2), (int)(g << 2 | g >> 4), (int)(b << 3 | b >> 2)};
      const rgb &got = out[(i / core_w) * this->back_width + i % core_w];
      // A device that samples B5G6R5 itself rounds v / 31 instead of
      // replicating bits: at most one step apart.
      if (abs(got.r - want.r) > 1 || abs(got.g - want.g) > 1 || abs(got.b - want.b) > 1)
         wrong++;
   }
   EXPECT_EQ(wrong, 0u);
}

TYPED_TEST(d3d1x_test, with_letterboxing_the_bars_are_where_the_viewport_says)
{
   this->start(800, 480);
   // The driver takes up the ratio through set_aspect_ratio, so the value is set first. At 480
   // high, 4:3 is 640 wide, and the other 160 pixels are split into bars of 80.
   video_driver_set_aspect_ratio_value(4.0f / 3.0f);
   this->poke->set_aspect_ratio(this->d3d, 0);
   std::vector<uint32_t> picture = video_test_core_picture(3);
   this->draw(picture.data(), core_w, core_h, 0);

   struct video_viewport vp = {};
   this->driver->viewport_info(this->d3d, &vp);
   EXPECT_EQ(vp.x, 80);
   EXPECT_EQ(vp.y, 0);
   EXPECT_EQ(vp.width, 640u);
   EXPECT_EQ(vp.height, 480u);
   EXPECT_EQ(vp.full_width, 800u);

   std::vector<rgb> out = this->back_buffer();
   ASSERT_EQ(this->back_width, 800u);
   unsigned bar_wrong = 0, picture_wrong = 0;
   for (unsigned y = 0; y < 480; y++)
      for (unsigned x = 0; x < 800; x++)
      {
         const rgb &got = out[y * 800 + x];
         // The picture spans x from 80 to 719. Within it the bar is taken off before halving:
         // output x = 100 is core column 10.
         if (x < 80 || x >= 720)
            bar_wrong += got.r || got.g || got.b;
         else
         {
            uint32_t want = picture[(y / 2) * core_w + (x - 80) / 2];
            picture_wrong +=
               got.r != (int)(want >> 16 & 0xFF) || got.g != (int)(want >> 8 & 0xFF) || got.b != (int)(want & 0xFF);
         }
      }
   EXPECT_EQ(bar_wrong, 0u);
   EXPECT_EQ(picture_wrong, 0u);

   // read_viewport gives the rectangle alone.
   std::vector<uint8_t> bgr(vp.width * vp.height * 3);
   ASSERT_TRUE(this->driver->read_viewport(this->d3d, bgr.data(), false));
   rgb corner = bgr_at(bgr, vp.width, vp.height, 0, 0);
   EXPECT_EQ(corner.r, 0);
   EXPECT_EQ(corner.g, 0);
   EXPECT_EQ(corner.b, 3);
   rgb last_px = bgr_at(bgr, vp.width, vp.height, 639, 479);
   // Output (639, 479) is core pixel (319, 239); red holds only 8 bits of the column, so it reads
   // 63.
   EXPECT_EQ(last_px.r, 319 & 0xFF);
   EXPECT_EQ(last_px.g, 239);
}

TYPED_TEST(d3d1x_test, the_menu_texture_blends_over_the_game_frame)
{
   struct row
   {
      bool rgb32;
      uint32_t texel; // 0xAARRGGBB for 32-bit, 0xRGBA nibbles for 16-bit
      rgb color;      // the texel's colour in 8 bits
      int alpha;      // and its alpha
   };
   // The 16-bit texel keeps alpha in its lowest nibble. A nibble widens by repeating itself, so 8
   // becomes 0x88 and F becomes 255.
   const row rows[] = {
      {false, 0xF008, {255, 0, 0}, 0x88},
      {true, 0x4000FF80, {0, 255, 128}, 0x40},
   };
   for (const row &r : rows)
   {
      // The driver is started anew for each row. A second menu frame of the same size would keep
      // the first one's texture format, and the 32-bit texel would not be tested in its own.
      this->start(core_w, core_h);
      std::vector<uint32_t> picture = video_test_core_picture(9);
      std::vector<uint32_t> menu32(64 * 48, r.texel);
      std::vector<uint16_t> menu16(64 * 48, (uint16_t)r.texel);
      this->poke->set_texture_frame(this->d3d, r.rgb32 ? (const void *)menu32.data() : (const void *)menu16.data(),
                                    r.rgb32, 64, 48, 1.0f);
      this->poke->set_texture_enable(this->d3d, true, false);
      this->draw(picture.data(), core_w, core_h, 0);

      std::vector<rgb> out = this->back_buffer();
      unsigned wrong = 0;
      for (unsigned y = 0; y < core_h; y += 7)
         for (unsigned x = 0; x < core_w; x += 5)
         {
            uint32_t under = picture[y * core_w + x];
            int dst[3] = {(int)(under >> 16 & 0xFF), (int)(under >> 8 & 0xFF), (int)(under & 0xFF)};
            int src[3] = {r.color.r, r.color.g, r.color.b};
            const rgb &got = out[y * this->back_width + x];
            int got_c[3] = {got.r, got.g, got.b};
            for (int c = 0; c < 3; c++)
            {
               // Plain source-alpha blending: with source 255, alpha 136 and a core value of 100
               // the result is 46580 / 255, about 182.7, so 183. One step either way is left for
               // the GPU's rounding.
               double want = (src[c] * r.alpha + dst[c] * (255.0 - r.alpha)) / 255.0;
               if (abs(got_c[c] - (int)(want + 0.5)) > 1)
                  wrong++;
            }
         }
      EXPECT_EQ(wrong, 0u) << (r.rgb32 ? "32-bit menu" : "16-bit menu");
      this->driver->free(this->d3d);
      this->d3d = NULL;
   }
}

TYPED_TEST(d3d1x_test, an_overlay_blends_with_its_alpha_inside_its_rectangle_only)
{
   this->start(core_w, core_h);
   uint32_t blue[4] = {0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF};
   struct texture_image image = {2, 2, blue, false};
   ASSERT_TRUE(this->overlay->load(this->d3d, &image, 1));
   // The rectangle is given in fractions of the output: 0.25 and 0.5 of 320 x 240 are x from 80 to
   // 239 and y from 60 to 179.
   this->overlay->vertex_geom(this->d3d, 0, 0.25f, 0.25f, 0.5f, 0.5f);
   this->overlay->set_alpha(this->d3d, 0, 0.5f);
   this->overlay->set_alpha(this->d3d, 7, 0.0f); // past the overlays: ignored
   this->overlay->enable(this->d3d, true);
   std::vector<uint32_t> picture = video_test_core_picture(5);
   this->draw(picture.data(), core_w, core_h, 0);

   std::vector<rgb> out = this->back_buffer();
   const int alpha = 127; // (unsigned)(0.5 * 255)
   unsigned wrong = 0;
   // Starting at 2 in steps of 4 keeps samples off the rectangle's edges: x goes 78, 82 around the
   // edge at 80, so rounding at the border cannot decide the result.
   for (unsigned y = 2; y < core_h; y += 4)
      for (unsigned x = 2; x < core_w; x += 4)
      {
         uint32_t under = picture[y * core_w + x];
         int dst[3] = {(int)(under >> 16 & 0xFF), (int)(under >> 8 & 0xFF), (int)(under & 0xFF)};
         bool inside = x >= 80 && x < 240 && y >= 60 && y < 180;
         int src[3] = {0, 0, 255};
         const rgb &got = out[y * this->back_width + x];
         int got_c[3] = {got.r, got.g, got.b};
         for (int c = 0; c < 3; c++)
         {
            double want = inside ? (src[c] * alpha + dst[c] * (255.0 - alpha)) / 255.0 : dst[c];
            if (abs(got_c[c] - (int)(want + 0.5)) > 1)
               wrong++;
         }
      }
   EXPECT_EQ(wrong, 0u);

   // Zero overlays draw nothing and need no buffer.
   ASSERT_TRUE(this->overlay->load(this->d3d, &image, 0));
   EXPECT_EQ(this->d3d->overlays.vbo, nullptr);
   this->draw(picture.data(), core_w, core_h, 0);
   this->overlay->enable(this->d3d, false);
}

TYPED_TEST(d3d1x_test, textures_load_with_their_filter_and_unload)
{
   this->start(core_w, core_h);
   uint32_t pixels[64 * 64];
   for (uint32_t &p : pixels)
      p = 0xFF336699;
   struct texture_image image = {64, 64, pixels, false};
   // The last argument picks the filter: 0 and 3 select different samplers, 3 also gives the
   // texture mip levels, and 5 leaves the sampler null. The handles are pointers carried as
   // integers, so 0 means failure.
   uintptr_t linear = this->poke->load_texture(this->d3d, &image, false, 0);
   uintptr_t mipmapped = this->poke->load_texture(this->d3d, &image, false, 3);
   uintptr_t unfiltered = this->poke->load_texture(this->d3d, &image, false, 5);
   ASSERT_NE(linear, 0u);
   ASSERT_NE(mipmapped, 0u);
   ASSERT_NE(unfiltered, 0u);
   EXPECT_EQ(((typename TestFixture::texture *)linear)->sampler, this->d3d->samplers[1][1]);
   EXPECT_EQ(((typename TestFixture::texture *)mipmapped)->sampler, this->d3d->samplers[2][1]);
   EXPECT_EQ(((typename TestFixture::texture *)mipmapped)->desc.MipLevels, 3u); // 64 / 32 = 2, then 1, then 0
   EXPECT_EQ(((typename TestFixture::texture *)unfiltered)->sampler, nullptr);
   EXPECT_EQ(this->poke->get_flags(this->d3d), 64u);
   this->poke->unload_texture(this->d3d, linear);
   this->poke->unload_texture(this->d3d, mipmapped);
   this->poke->unload_texture(this->d3d, unfiltered);
   this->poke->unload_texture(this->d3d, 0);
}

TYPED_TEST(d3d1x_test, rotation_turns_the_matrix_and_the_picture)
{
   this->start(core_w, core_h);
   this->driver->set_rotation(this->d3d, 1);
   // The unrotated matrix has 2 at index 0, which stretches 0..1 over a clip space 2 wide. A
   // quarter turn moves it to index 1. The turned values are compared with a tolerance because a
   // float cosine of 90 degrees is not exactly 0.
   EXPECT_NEAR(this->d3d->mvp[0], 0.0f, 1e-6f);
   EXPECT_NEAR(this->d3d->mvp[1], 2.0f, 1e-6f);
   EXPECT_NEAR(this->d3d->mvp[2], 0.0f, 1e-6f);
   EXPECT_NEAR(this->d3d->mvp[3], 0.0f, 1e-6f);
   this->driver->set_rotation(this->d3d, 0);
   EXPECT_EQ(this->d3d->mvp[0], 2.0f);
   EXPECT_EQ(this->d3d->mvp[1], 0.0f);
}

TYPED_TEST(d3d1x_test, a_core_asking_for_direct3d_11_gets_the_device)
{
   this->start(core_w, core_h);
   if (!TypeParam::hw_render)
   {
      // Direct3D 10 offers no device to cores.
      EXPECT_EQ(this->poke->get_hw_render_interface, nullptr);
      return;
   }
   const void *iface = NULL;
   EXPECT_FALSE(this->poke->get_hw_render_interface(this->d3d, &iface));
   this->driver->free(this->d3d);
   this->d3d = NULL;

   // The request is written between free and start, so that the new driver finds it while it
   // initialises.
   struct kelo_hw_render_callback *hw = core_environment_hw_render_ptr();
   hw->context_type = KELO_HW_CONTEXT_DIRECTX;
   hw->version_major = 11;
   this->start(core_w, core_h);
   ASSERT_TRUE(this->poke->get_hw_render_interface(this->d3d, &iface));
   const struct kelo_hw_render_interface_d3d11 *record = (const struct kelo_hw_render_interface_d3d11 *)iface;
   EXPECT_EQ(record->interface_type, 3u);
   EXPECT_EQ(record->interface_version, 1u);
   // The record must expose the driver's own objects, since a core has to draw with the same
   // device and context whose back buffer is shown.
   EXPECT_EQ(record->handle, this->d3d);
   EXPECT_EQ((void *)record->device, (void *)this->d3d->device);
   EXPECT_EQ((void *)record->context, (void *)this->d3d->context);
   EXPECT_EQ(record->feature_level, (int)this->d3d->feature_level);
   EXPECT_NE(record->d3d_compile, nullptr);

   // The core draws into the back buffer itself and hands the marker.
   float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
   this->d3d->context->ClearRenderTargetView(this->d3d->back_buffer_view, green);
   this->draw(VIDEO_HW_FRAME_MARKER, core_w, core_h, 0);
}

TYPED_TEST(d3d1x_test, a_resize_reported_by_alive_is_applied_in_the_next_frame)
{
   this->start(core_w, core_h);
   HWND window = win32_window_state_ptr()->main_window;
   ASSERT_NE(window, nullptr);
   // SetWindowPos takes the outer size, so the wanted 400 x 300 client area is first grown by the
   // frame and, if there is one, the menu bar.
   RECT rect = {0, 0, 400, 300};
   AdjustWindowRect(&rect, GetWindowLongW(window, GWL_STYLE), GetMenu(window) != NULL);
   SetWindowPos(window, NULL, 0, 0, rect.right - rect.left, rect.bottom - rect.top, SWP_NOMOVE | SWP_NOZORDER);
   MSG msg;
   while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE))
      DispatchMessageW(&msg);
   // alive only notes the change; the swap chain is resized inside the next frame. That is why the
   // flag is up here and down after the draw.
   ASSERT_TRUE(this->driver->alive(this->d3d));
   ASSERT_TRUE(this->d3d->window_resized);
   // The size is taken from the driver and not assumed to be 400 x 300, because Windows may limit
   // what a window gets.
   this->frame_info.width = this->d3d->vp.full_width;
   this->frame_info.height = this->d3d->vp.full_height;
   std::vector<uint32_t> picture = video_test_core_picture(1);
   this->draw(picture.data(), core_w, core_h, 0);
   EXPECT_FALSE(this->d3d->window_resized);
   EXPECT_EQ(this->d3d->window_viewport.Width, (float)this->frame_info.width);
   EXPECT_EQ(this->d3d->uniforms.output_height, (float)this->frame_info.height);
   // Called for back_width alone, which proves that the swap chain's buffer itself has the new
   // size.
   this->back_buffer();
   EXPECT_EQ(this->back_width, this->frame_info.width);
}

TYPED_TEST(d3d1x_test, the_menu_backgrounds_are_made_for_xmb_alone)
{
   this->start(core_w, core_h);
   for (unsigned slot = D3D1X_SHADER_SNOWFLAKE; slot <= D3D1X_SHADER_RIBBON; slot++)
   {
      EXPECT_NE(this->d3d->shaders[slot].vs, nullptr) << slot;
      EXPECT_NE(this->d3d->shaders[slot].ps, nullptr) << slot;
      EXPECT_NE(this->d3d->shaders[slot].layout, nullptr) << slot;
   }
   this->driver->free(this->d3d);
   this->d3d = NULL;

   // The name only begins like "xmb", so a comparison by prefix would build the backgrounds here
   // and fail the test.
   strlcpy(config_get_ptr()->arrays.menu_driver, "xmb2", sizeof(config_get_ptr()->arrays.menu_driver));
   this->start(core_w, core_h);
   for (unsigned slot = 0; slot < D3D1X_SHADER_STOCK; slot++)
      EXPECT_EQ(this->d3d->shaders[slot].vs, nullptr) << slot;
   EXPECT_NE(this->d3d->shaders[D3D1X_SHADER_STOCK].vs, nullptr);
}

// Through the video front, as the core's video-refresh callback reaches it.
TYPED_TEST(d3d1x_test, the_front_starts_the_driver_by_name_and_shows_the_cores_frames)
{
   struct settings *s = config_get_ptr();
   // The front finds the driver by this name and starts it, so d3d stays NULL and TearDown does
   // not free it directly. The pixel format is also set before init_video.
   strlcpy(s->arrays.video_driver, this->driver->ident, sizeof(s->arrays.video_driver));
   video_driver_set_pixel_format(KELO_PIXEL_FORMAT_XRGB8888);
   bool threaded = false;
   ASSERT_TRUE(init_video(&threaded));
   EXPECT_STREQ(video_driver_get_ident(), this->driver->ident);
   video_driver_set_active(true); // as the driver glue does once all drivers run
   std::vector<uint32_t> picture = video_test_core_picture(42);
   video_driver_frame(picture.data(), core_w, core_h, core_w * 4);

   struct video_viewport vp = {};
   ASSERT_TRUE(video_driver_get_viewport_info(&vp));
   ASSERT_EQ(vp.width, core_w * 3); // "video_scale" 3
   ASSERT_EQ(vp.height, core_h * 3);
   std::vector<uint8_t> bgr(vp.width * vp.height * 3);
   ASSERT_TRUE(video_driver_read_viewport(bgr.data(), false));
   unsigned wrong = 0;
   for (unsigned y = 0; y < vp.height; y++)
      for (unsigned x = 0; x < vp.width; x++)
      {
         uint32_t want = picture[(y / 3) * core_w + x / 3];
         rgb got = bgr_at(bgr, vp.width, vp.height, x, y);
         wrong += got.r != (int)(want >> 16 & 0xFF) || got.g != (int)(want >> 8 & 0xFF) || got.b != (int)(want & 0xFF);
      }
   EXPECT_EQ(wrong, 0u);
}

TYPED_TEST(d3d1x_test, a_menu_frame_of_the_same_size_keeps_its_texture_format_and_is_converted)
{
   this->start(core_w, core_h);
   std::vector<uint16_t> menu16(32 * 32, 0xF00F); // opaque red
   this->poke->set_texture_frame(this->d3d, menu16.data(), false, 32, 32, 1.0f);
   // The format chosen for the 16-bit frame is remembered, because the 32-bit frame of the same
   // size that follows has to be converted to it instead of replacing the texture.
   DXGI_FORMAT format = this->d3d->menu.texture.desc.Format;
   auto *texture = this->d3d->menu.texture.handle;
   std::vector<uint32_t> menu32(32 * 32, 0xFF0000FF); // opaque blue
   this->poke->set_texture_frame(this->d3d, menu32.data(), true, 32, 32, 1.0f);
   EXPECT_EQ(this->d3d->menu.texture.desc.Format, format);
   EXPECT_EQ(this->d3d->menu.texture.handle, texture);
   this->poke->set_texture_enable(this->d3d, true, true);
   // The core's blue is 0, so the 255 read back can come only from the menu, and the opaque menu
   // must hide the core's red and green of 100.
   std::vector<uint32_t> picture = video_test_core_picture(0);
   this->draw(picture.data(), core_w, core_h, 0);
   std::vector<rgb> out = this->back_buffer();
   EXPECT_EQ(out[100 * this->back_width + 100].r, 0);
   EXPECT_EQ(out[100 * this->back_width + 100].g, 0);
   EXPECT_EQ(out[100 * this->back_width + 100].b, 255);
}

// What a shader file's extension means depends on the driver running it.
TYPED_TEST(d3d1x_test, shader_files_are_slang)
{
   struct settings *s = config_get_ptr();
   strlcpy(s->arrays.video_driver, this->driver->ident, sizeof(s->arrays.video_driver));
   video_driver_set_pixel_format(KELO_PIXEL_FORMAT_XRGB8888);
   bool threaded = false;
   ASSERT_TRUE(init_video(&threaded));
   // The text may be a bare extension, one with its dot or a whole path, in upper or lower case.
   // Kind and preset are separate answers: ".glslp" is a preset, but of no kind this driver takes.
   struct row
   {
      const char *text;
      enum video_shader_kind kind;
      bool preset;
   } rows[] = {
      {".slangp", VIDEO_SHADER_SLANG, true},
      {"slang", VIDEO_SHADER_SLANG, false},
      {"C:\\shaders\\crt.SLANGP", VIDEO_SHADER_SLANG, true},
      {"cgp", VIDEO_SHADER_NONE, true},
      {"glsl", VIDEO_SHADER_NONE, false},
      {".glslp", VIDEO_SHADER_NONE, true},
      {"", VIDEO_SHADER_NONE, false},
      {".", VIDEO_SHADER_NONE, false},
      {"txt", VIDEO_SHADER_NONE, false},
   };
   for (const row &r : rows)
   {
      // Starts as the opposite of the answer, so a call that does not write it fails the check.
      bool preset = !r.preset;
      EXPECT_EQ(video_shader_parse_type(r.text, &preset), r.kind) << r.text;
      EXPECT_EQ(preset, r.preset) << r.text;
   }
}

// A pending window title waits for a frame that carries a message; text
// handed over outside the frame's sprite stage goes to standard output.
TYPED_TEST(d3d1x_test, the_title_waits_for_a_message_and_text_outside_a_frame_is_printed)
{
   this->start(core_w, core_h);
   std::vector<uint32_t> picture = video_test_core_picture(2);
   bool *pending = video_driver_title_dirty_ptr();
   *pending = true;
   // This frame carries an empty message, so the flag has to survive it; the frame with "Saved."
   // below clears it.
   this->draw(picture.data(), core_w, core_h, 0);
   EXPECT_TRUE(*pending);
   ASSERT_NE(ui_companion_driver_get_window_ptr(), nullptr);
   ASSERT_TRUE(this->driver->frame(this->d3d, picture.data(), core_w, core_h, 2, 0, "Saved.", &this->frame_info));
   EXPECT_FALSE(*pending);

   ::testing::internal::CaptureStdout();
   this->poke->set_osd_msg(this->d3d, &this->frame_info, "outside", NULL, NULL);
   // stdout may be buffered, so the text is pushed out before the capture is read.
   fflush(stdout);
   EXPECT_EQ(::testing::internal::GetCapturedStdout(), "OSD msg: outside\n");
}

// While performance counting is on, Direct3D 10 counts its frames.
TYPED_TEST(d3d1x_test, direct3d_10_counts_its_frames_while_counting_is_on)
{
   this->start(core_w, core_h);
   std::vector<uint32_t> picture = video_test_core_picture(4);
   *perf_counting_flag() = true;
   for (int i = 0; i < 3; i++)
      this->draw(picture.data(), core_w, core_h, 0);
   *perf_counting_flag() = false;
   const struct perf_counter *frames = NULL;
   // ident may be null, so it is tested before strcmp. If nothing matches, frames stays NULL,
   // which is what Direct3D 11 must give.
   for (uint32_t i = 0; i < perf_frontend_counter_count(); i++)
      if (perf_frontend_counters()[i]->ident && !strcmp(perf_frontend_counters()[i]->ident, "d3d10_gfx_frame"))
         frames = perf_frontend_counters()[i];
   if (TypeParam::font_api != RENDER_API_D3D10)
   {
      EXPECT_EQ(frames, nullptr);
      return;
   }
   ASSERT_NE(frames, nullptr);
   EXPECT_EQ(frames->call_count, 3u);
}

namespace
{
// The output rectangle of one frame with the menu texture, an overlay and
// a message over the core's picture, as BGR rows, through driver api.
template <class api> std::vector<uint8_t> d3d1x_scene(unsigned *width, unsigned *height)
{
   // Works through the driver's tables alone, so the state can stay a void pointer and the same
   // calls run for both apis. An empty result means that init or the read-back failed.
   const struct video_driver *driver = d3d1x_test_driver<api>();
   struct video_info info = {};
   info.width = core_w;
   info.height = core_h;
   info.rgb32 = true;
   info.input_scale = 2;
   const struct input_driver *input = NULL;
   void *input_data = NULL;
   void *d3d = driver->init(&info, &input, &input_data);
   if (!d3d)
      return {};
   const struct video_poke_interface *poke = NULL;
   const struct video_overlay_interface *overlay = NULL;
   driver->poke_interface(d3d, &poke);
   driver->overlay_interface(d3d, &overlay);
   std::vector<uint32_t> menu(64 * 48);
   for (unsigned i = 0; i < menu.size(); i++)
      menu[i] = (i % 64 < 32 ? 0x80FF8000u : 0x40004080u) + (i / 64);
   poke->set_texture_frame(d3d, menu.data(), true, 64, 48, 1.0f);
   poke->set_texture_enable(d3d, true, false);
   uint32_t blue[4] = {0xFF0000FF, 0xFF2000FF, 0xFF0040FF, 0xFF6000FF};
   struct texture_image image = {2, 2, blue, false};
   overlay->load(d3d, &image, 1);
   overlay->vertex_geom(d3d, 0, 0.25f, 0.25f, 0.5f, 0.5f);
   overlay->set_alpha(d3d, 0, 0.5f);
   overlay->enable(d3d, true);
   struct video_frame_info frame_info = {};
   frame_info.width = core_w;
   frame_info.height = core_h;
   frame_info.font_msg_pos_x = 0.1f;
   frame_info.font_msg_pos_y = 0.1f;
   // Blue stays 0 from the empty initialiser, which makes the message yellow, the colour the
   // caller counts.
   frame_info.font_msg_color_r = 1.0f;
   frame_info.font_msg_color_g = 1.0f;
   std::vector<uint32_t> picture = video_test_core_picture(11);
   driver->frame(d3d, picture.data(), core_w, core_h, 1, 0, "Saved. Hi!", &frame_info);
   struct video_viewport vp = {};
   driver->viewport_info(d3d, &vp);
   std::vector<uint8_t> bgr(vp.width * vp.height * 3);
   if (!driver->read_viewport(d3d, bgr.data(), false))
      bgr.clear();
   overlay->enable(d3d, false);
   // Freed before returning, so the second driver starts only after the first is gone.
   driver->free(d3d);
   *width = vp.width;
   *height = vp.height;
   return bgr;
}
} // namespace

// Both drivers draw the same picture from the same calls.
TEST(d3d1x_drivers, direct3d_10_draws_what_direct3d_11_draws)
{
   video_test_setup();
   video_test_d3d11_settings();
   struct settings *s = config_get_ptr();
   s->bools.video_scale_integer = false;
   strlcpy(s->arrays.menu_driver, "null", sizeof(s->arrays.menu_driver));
   memset(core_environment_hw_render_ptr(), 0, sizeof(struct kelo_hw_render_callback));
   unsigned w11 = 0, h11 = 0, w10 = 0, h10 = 0;
   std::vector<uint8_t> d3d11 = d3d1x_scene<d3d11_api>(&w11, &h11);
   std::vector<uint8_t> d3d10 = d3d1x_scene<d3d10_api>(&w10, &h10);
   // The teardown comes before the checks because a failed ASSERT returns at once and would skip
   // it.
   video_test_teardown();
   ASSERT_FALSE(d3d11.empty());
   ASSERT_EQ(w10, w11);
   ASSERT_EQ(h10, h11);
   ASSERT_EQ(d3d10.size(), d3d11.size());
   // wrong counts bytes more than one step apart. lit counts whole pixels: i % 3 == 0 picks the
   // first byte of each, which keeps i + 2 inside the array.
   unsigned wrong = 0, lit = 0;
   for (size_t i = 0; i < d3d11.size(); i++)
   {
      wrong += abs((int)d3d10[i] - (int)d3d11[i]) > 1;
      // The message's yellow (BGR): the text was drawn at all.
      lit += i % 3 == 0 && d3d11[i] == 0 && d3d11[i + 1] == 255 && d3d11[i + 2] == 255;
   }
   EXPECT_EQ(wrong, 0u);
   // If neither driver drew any text the pictures would still agree, so a minimum of yellow pixels
   // is required.
   EXPECT_GT(lit, 20u);
}
