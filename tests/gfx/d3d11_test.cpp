/*
 * Drives the d3d11 video driver through its function tables and compares the pixels it produces
 * with pictures computed on the CPU. The fixture prepares the settings, start() makes the driver
 * and fetches its poke and overlay tables, draw() hands over one frame, and the result comes back
 * as a copy of the back buffer or through read_viewport. The tests share global settings and the
 * core's hardware-render record, so these are set before the driver is made and put back in order
 * afterwards. A test that frees the driver itself must clear the fixture's pointer. Two tests go
 * through the video front instead and leave that pointer null.
 */
#include "gfx/common/d3d11_common.h"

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
#include "tests/gfx/video_test_support.h"

// The d3d11 driver drawn for real under the display, its output read back
// both through read_viewport and straight from the swap chain.

namespace
{

const unsigned core_w = 320, core_h = 240;

struct rgb
{
   int r, g, b;
};

struct d3d11_test : ::testing::Test
{
   // Integer scaling is off so that the aspect ratio alone decides the rectangle in the letterbox
   // test. The hardware-render record is global and is zeroed here and again in TearDown, so a
   // request for a Direct3D context made by one test can't reach the next.
   void SetUp() override
   {
      video_test_setup();
      struct settings *s = config_get_ptr();
      video_test_d3d11_settings();
      s->bools.video_scale_integer = false;
      strlcpy(s->arrays.menu_driver, "xmb", sizeof(s->arrays.menu_driver));
      memset(core_environment_hw_render_ptr(), 0, sizeof(struct kelo_hw_render_callback));
   }

   void TearDown() override
   {
      // Null when start was never called, or when the test has already freed the driver and
      // cleared the pointer; both must skip the second free.
      if (d3d)
         video_d3d11.free(d3d);
      memset(core_environment_hw_render_ptr(), 0, sizeof(struct kelo_hw_render_callback));
      video_test_teardown();
   }

   // Overwrites d3d, so a driver from an earlier call has to be freed first. With rgb32 false the
   // core's frames are 16-bit RGB565. A failed assertion here returns from this helper only, not
   // from the test that called it.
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
      d3d = (struct d3d11_video_state *)video_d3d11.init(&info, &input, &input_data);
      ASSERT_NE(d3d, nullptr);
      video_d3d11.poke_interface(d3d, &poke);
      video_d3d11.overlay_interface(d3d, &overlay);
      // The frame size told to the driver starts as the window size; a test that resizes the
      // window has to update it before its next draw.
      frame_info = {};
      frame_info.width = width;
      frame_info.height = height;
   }

   void draw(const void *pixels, unsigned width, unsigned height, unsigned pitch)
   {
      ASSERT_TRUE(video_d3d11.frame(d3d, pixels, width, height, 1, pitch, "", &frame_info));
   }

   // The whole back buffer as RGB, top row first.
   std::vector<rgb> back_buffer()
   {
      // GetBuffer adds a reference, which is released below: the swap chain can't resize its
      // buffers while outside references to them remain.
      ID3D11Texture2D *buffer = NULL;
      EXPECT_TRUE(SUCCEEDED(d3d->swap_chain->GetBuffer(0, __uuidof(ID3D11Texture2D), (void **)&buffer)));
      D3D11_TEXTURE2D_DESC desc;
      buffer->GetDesc(&desc);
      // The CPU can't map the back buffer itself, so its description is turned into that of a
      // staging texture. A staging texture may have no bind flags, and CopyResource needs the same
      // size and a compatible format, which the copied description keeps.
      desc.Usage = D3D11_USAGE_STAGING;
      desc.BindFlags = 0;
      desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
      desc.MiscFlags = 0;
      ID3D11Texture2D *staging = NULL;
      EXPECT_TRUE(SUCCEEDED(d3d->device->CreateTexture2D(&desc, NULL, &staging)));
      d3d->context->CopyResource(staging, buffer);
      D3D11_MAPPED_SUBRESOURCE mapped;
      EXPECT_TRUE(SUCCEEDED(d3d->context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped)));
      std::vector<rgb> out(desc.Width * desc.Height);
      for (unsigned y = 0; y < desc.Height; y++)
         for (unsigned x = 0; x < desc.Width; x++)
         {
            // Rows in mapped memory may be padded, so the step between them is RowPitch and not
            // width * 4. The bytes of a pixel are read as red, green, blue, and the fourth is
            // skipped.
            const uint8_t *p = (const uint8_t *)mapped.pData + y * mapped.RowPitch + x * 4;
            out[y * desc.Width + x] = {p[0], p[1], p[2]};
         }
      d3d->context->Unmap(staging, 0);
      staging->Release();
      buffer->Release();
      // Callers need the width to index the returned pixels, so it is only right after a call to
      // back_buffer().
      back_width = desc.Width;
      return out;
   }

   struct d3d11_video_state *d3d = NULL;
   const struct video_poke_interface *poke = NULL;
   const struct video_overlay_interface *overlay = NULL;
   struct video_frame_info frame_info;
   unsigned back_width = 0;
};

// Pixel (x, y) of a BGR read-back (bottom row first) of a width x height rectangle.
rgb bgr_at(const std::vector<uint8_t> &bgr, unsigned width, unsigned height, unsigned x, unsigned y)
{
   // In a 640 x 480 read-back, pixel (0, 0) is at byte 479 * 640 * 3 = 919680, the start of the
   // last stored row.
   const uint8_t *p = &bgr[((height - 1 - y) * width + x) * 3];
   return {p[2], p[1], p[0]};
}

} // namespace

TEST_F(d3d11_test, at_integer_scale_with_nearest_filtering_every_pixel_is_the_cores)
{
   start(core_w * 2, core_h * 2);
   std::vector<uint32_t> picture = video_test_core_picture(7);
   draw(picture.data(), core_w, core_h, core_w * 4);

   struct video_viewport vp = {};
   video_d3d11.viewport_info(d3d, &vp);
   EXPECT_EQ(vp.x, 0);
   EXPECT_EQ(vp.y, 0);
   ASSERT_EQ(vp.width, core_w * 2);
   ASSERT_EQ(vp.height, core_h * 2);
   // Filled with 0x55 so that a read-back which leaves bytes unwritten shows up as wrong pixels.
   std::vector<uint8_t> bgr(vp.width * vp.height * 3, 0x55);
   ASSERT_TRUE(video_d3d11.read_viewport(d3d, bgr.data(), false));
   // Mismatches are counted and checked once, so a bad picture gives one failure instead of up to
   // 307200.
   unsigned wrong = 0;
   for (unsigned y = 0; y < vp.height; y++)
      for (unsigned x = 0; x < vp.width; x++)
      {
         // Each core pixel covers a 2 x 2 block: output pixels (6, 4) to (7, 5) all show core
         // pixel (3, 2).
         uint32_t want = picture[(y / 2) * core_w + x / 2];
         rgb got = bgr_at(bgr, vp.width, vp.height, x, y);
         if (got.r != (int)(want >> 16 & 0xFF) || got.g != (int)(want >> 8 & 0xFF) || got.b != (int)(want & 0xFF))
            wrong++;
      }
   EXPECT_EQ(wrong, 0u);
}

TEST_F(d3d11_test, a_16_bit_core_is_widened_and_a_null_frame_draws_the_last_again)
{
   start(core_w, core_h, false);
   std::vector<uint16_t> picture(core_w * core_h);
   // The multiplication wraps at 32 bits and scatters the index, so neighbouring pixels differ
   // widely and the colour channels take many values.
   for (unsigned i = 0; i < picture.size(); i++)
      picture[i] = (uint16_t)(i * 2654435761u >> 7);
   draw(picture.data(), core_w, core_h, core_w * 2);
   ID3D11Texture2D *texture = d3d->frame.texture[0].handle;
   // A null frame brings no pixels, so the driver has to keep the last picture in its own texture.
   draw(NULL, core_w, core_h, 0);
   draw(picture.data(), core_w, core_h, 0);
   // The same size never makes the texture again.
   EXPECT_EQ(d3d->frame.texture[0].handle, texture);

   std::vector<rgb> out = back_buffer();
   unsigned wrong = 0;
   for (unsigned i = 0; i < picture.size(); i++)
   {
      // Widening repeats the high bits in the low ones: a 5-bit 3 becomes 24 | 0 = 24, while
      // rounding 3 * 255 / 31 = 24.7 gives 25. That is the one step the check below allows.
      unsigned v = picture[i], r = v >> 11, g = v >> 5 & 0x3F, b = v & 0x1F;
      rgb want = {(int)(r << 3 | r >> 2), (int)(g << 2 | g >> 4), (int)(b << 3 | b >> 2)};
      const rgb &got = out[(i / core_w) * back_width + i % core_w];
      // A device that samples B5G6R5 itself rounds v / 31 instead of
      // replicating bits: at most one step apart.
      if (abs(got.r - want.r) > 1 || abs(got.g - want.g) > 1 || abs(got.b - want.b) > 1)
         wrong++;
   }
   EXPECT_EQ(wrong, 0u);
}

TEST_F(d3d11_test, with_letterboxing_the_bars_are_where_the_viewport_says)
{
   start(800, 480);
   // At 4:3 a height of 480 gives a width of 640; the 160 columns left over are split into bars of
   // 80, so the picture covers columns 80 to 719.
   video_driver_set_aspect_ratio_value(4.0f / 3.0f);
   poke->set_aspect_ratio(d3d, 0);
   std::vector<uint32_t> picture = video_test_core_picture(3);
   // A pitch of 0 stands for rows without padding, here 320 * 4 bytes, as the pixel comparison
   // below confirms.
   draw(picture.data(), core_w, core_h, 0);

   struct video_viewport vp = {};
   video_d3d11.viewport_info(d3d, &vp);
   EXPECT_EQ(vp.x, 80);
   EXPECT_EQ(vp.y, 0);
   EXPECT_EQ(vp.width, 640u);
   EXPECT_EQ(vp.height, 480u);
   EXPECT_EQ(vp.full_width, 800u);

   std::vector<rgb> out = back_buffer();
   ASSERT_EQ(back_width, 800u);
   unsigned bar_wrong = 0, picture_wrong = 0;
   for (unsigned y = 0; y < 480; y++)
      for (unsigned x = 0; x < 800; x++)
      {
         const rgb &got = out[y * 800 + x];
         if (x < 80 || x >= 720)
            bar_wrong += got.r || got.g || got.b;
         else
         {
            // The bar's width comes off before halving: x 80 and 81 show core column 0, and x 719
            // shows column 319.
            uint32_t want = picture[(y / 2) * core_w + (x - 80) / 2];
            picture_wrong +=
               got.r != (int)(want >> 16 & 0xFF) || got.g != (int)(want >> 8 & 0xFF) || got.b != (int)(want & 0xFF);
         }
      }
   EXPECT_EQ(bar_wrong, 0u);
   EXPECT_EQ(picture_wrong, 0u);

   // read_viewport gives the rectangle alone.
   std::vector<uint8_t> bgr(vp.width * vp.height * 3);
   ASSERT_TRUE(video_d3d11.read_viewport(d3d, bgr.data(), false));
   // The test picture has the column in red and the row in green, each cut to a byte, and the
   // given number, 3, in blue. Output pixel (639, 479) comes from core pixel (319, 239), so its
   // red is 319 - 256 = 63. Bars included by mistake would make the first corner black, with blue
   // 0.
   rgb corner = bgr_at(bgr, vp.width, vp.height, 0, 0);
   EXPECT_EQ(corner.r, 0);
   EXPECT_EQ(corner.g, 0);
   EXPECT_EQ(corner.b, 3);
   rgb last_px = bgr_at(bgr, vp.width, vp.height, 639, 479);
   EXPECT_EQ(last_px.r, 319 & 0xFF);
   EXPECT_EQ(last_px.g, 239);
}

TEST_F(d3d11_test, the_menu_texture_blends_over_the_game_frame)
{
   struct row
   {
      bool rgb32;
      uint32_t texel; // 0xAARRGGBB for 32-bit, 0xRGBA nibbles for 16-bit
      rgb color;      // the texel's colour in 8 bits
      int alpha;      // and its alpha
   };
   // A nibble n widens to n * 17: 0xF008 is red 15 * 17 = 255 with alpha 8 * 17 = 136, or 0x88. In
   // 0x4000FF80 the alpha byte comes first.
   const row rows[] = {
      {false, 0xF008, {255, 0, 0}, 0x88},
      {true, 0x4000FF80, {0, 255, 128}, 0x40},
   };
   for (const row &r : rows)
   {
      start(core_w, core_h);
      std::vector<uint32_t> picture = video_test_core_picture(9);
      // The whole menu is one colour, so its scaling from 64 x 48 to the window can't affect the
      // expected values.
      std::vector<uint32_t> menu32(64 * 48, r.texel);
      std::vector<uint16_t> menu16(64 * 48, (uint16_t)r.texel);
      poke->set_texture_frame(d3d, r.rgb32 ? (const void *)menu32.data() : (const void *)menu16.data(), r.rgb32, 64, 48,
                              1.0f);
      poke->set_texture_enable(d3d, true, false);
      draw(picture.data(), core_w, core_h, 0);

      std::vector<rgb> out = back_buffer();
      unsigned wrong = 0;
      // Steps of 7 and 5 take a sample of the picture instead of all its pixels.
      for (unsigned y = 0; y < core_h; y += 7)
         for (unsigned x = 0; x < core_w; x += 5)
         {
            uint32_t under = picture[y * core_w + x];
            int dst[3] = {(int)(under >> 16 & 0xFF), (int)(under >> 8 & 0xFF), (int)(under & 0xFF)};
            int src[3] = {r.color.r, r.color.g, r.color.b};
            const rgb &got = out[y * back_width + x];
            int got_c[3] = {got.r, got.g, got.b};
            for (int c = 0; c < 3; c++)
            {
               // Ordinary source-over blending. Menu red 255 at alpha 136 over a game red of 100
               // gives (255 * 136 + 100 * 119) / 255 = 182.7, so 183; one step either way is
               // allowed for the device's rounding.
               double want = (src[c] * r.alpha + dst[c] * (255.0 - r.alpha)) / 255.0;
               if (abs(got_c[c] - (int)(want + 0.5)) > 1)
                  wrong++;
            }
         }
      EXPECT_EQ(wrong, 0u) << (r.rgb32 ? "32-bit menu" : "16-bit menu");
      // The next row starts a driver of its own, so this one is freed here, and the pointer is
      // cleared so that TearDown doesn't free it again.
      video_d3d11.free(d3d);
      d3d = NULL;
   }
}

TEST_F(d3d11_test, an_overlay_blends_with_its_alpha_inside_its_rectangle_only)
{
   start(core_w, core_h);
   uint32_t blue[4] = {0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF};
   struct texture_image image = {2, 2, blue, false};
   ASSERT_TRUE(overlay->load(d3d, &image, 1));
   // The rectangle is given as fractions of the output: x from 0.25 * 320 = 80 to 240, y from 0.25
   // * 240 = 60 to 180.
   overlay->vertex_geom(d3d, 0, 0.25f, 0.25f, 0.5f, 0.5f);
   overlay->set_alpha(d3d, 0, 0.5f);
   overlay->set_alpha(d3d, 7, 0.0f); // past the overlays: ignored
   overlay->enable(d3d, true);
   std::vector<uint32_t> picture = video_test_core_picture(5);
   draw(picture.data(), core_w, core_h, 0);

   std::vector<rgb> out = back_buffer();
   const int alpha = 127; // (unsigned)(0.5 * 255)
   unsigned wrong = 0;
   // Starting at 2 with steps of 4, the samples miss the rectangle's edges: the columns around its
   // left side are 78 and 82, and the rows around its top are 58 and 62.
   for (unsigned y = 2; y < core_h; y += 4)
      for (unsigned x = 2; x < core_w; x += 4)
      {
         uint32_t under = picture[y * core_w + x];
         int dst[3] = {(int)(under >> 16 & 0xFF), (int)(under >> 8 & 0xFF), (int)(under & 0xFF)};
         bool inside = x >= 80 && x < 240 && y >= 60 && y < 180;
         int src[3] = {0, 0, 255};
         const rgb &got = out[y * back_width + x];
         int got_c[3] = {got.r, got.g, got.b};
         for (int c = 0; c < 3; c++)
         {
            // Inside, a picture blue of 5 becomes (255 * 127 + 5 * 128) / 255 = 129.5, so 130;
            // outside, the game pixel must be unchanged.
            double want = inside ? (src[c] * alpha + dst[c] * (255.0 - alpha)) / 255.0 : dst[c];
            if (abs(got_c[c] - (int)(want + 0.5)) > 1)
               wrong++;
         }
      }
   EXPECT_EQ(wrong, 0u);

   // Zero overlays draw nothing and need no buffer.
   ASSERT_TRUE(overlay->load(d3d, &image, 0));
   // Loading zero overlays also drops the vertex buffer of the earlier load, and the draw that
   // follows has to cope with that while overlays are still enabled.
   EXPECT_EQ(d3d->overlays.vbo, nullptr);
   draw(picture.data(), core_w, core_h, 0);
   overlay->enable(d3d, false);
}

TEST_F(d3d11_test, textures_load_with_their_filter_and_unload)
{
   start(core_w, core_h);
   uint32_t pixels[64 * 64];
   for (uint32_t &p : pixels)
      p = 0xFF336699;
   struct texture_image image = {64, 64, pixels, false};
   uintptr_t linear = poke->load_texture(d3d, &image, false, 0);
   uintptr_t mipmapped = poke->load_texture(d3d, &image, false, 3);
   uintptr_t unfiltered = poke->load_texture(d3d, &image, false, 5);
   ASSERT_NE(linear, 0u);
   ASSERT_NE(mipmapped, 0u);
   ASSERT_NE(unfiltered, 0u);
   // The integer handle is the address of the driver's own d3d11_texture, so the cast lets the
   // test look at the sampler that the filter number picked.
   EXPECT_EQ(((struct d3d11_texture *)linear)->sampler, d3d->samplers[1][1]);
   EXPECT_EQ(((struct d3d11_texture *)mipmapped)->sampler, d3d->samplers[2][1]);
   EXPECT_EQ(((struct d3d11_texture *)mipmapped)->desc.MipLevels, 3u); // 64 / 32 = 2, then 1, then 0
   // Filter 5 still loads the texture but picks no sampler.
   EXPECT_EQ(((struct d3d11_texture *)unfiltered)->sampler, nullptr);
   EXPECT_EQ(poke->get_flags(d3d), 64u);
   poke->unload_texture(d3d, linear);
   poke->unload_texture(d3d, mipmapped);
   poke->unload_texture(d3d, unfiltered);
   // Handle 0 stands for no texture and has to be accepted.
   poke->unload_texture(d3d, 0);
}

TEST_F(d3d11_test, rotation_turns_the_matrix_and_the_picture)
{
   start(core_w, core_h);
   video_d3d11.set_rotation(d3d, 1);
   // A quarter turn moves the factor 2 from mvp[0] to mvp[1], as 2 * cos 90 = 0 and 2 * sin 90 =
   // 2. The cosine of a rounded pi / 2 isn't exactly zero, hence the tolerance; without rotation
   // the values are exact.
   EXPECT_NEAR(d3d->mvp[0], 0.0f, 1e-6f);
   EXPECT_NEAR(d3d->mvp[1], 2.0f, 1e-6f);
   EXPECT_NEAR(d3d->mvp[2], 0.0f, 1e-6f);
   EXPECT_NEAR(d3d->mvp[3], 0.0f, 1e-6f);
   video_d3d11.set_rotation(d3d, 0);
   EXPECT_EQ(d3d->mvp[0], 2.0f);
   EXPECT_EQ(d3d->mvp[1], 0.0f);
}

TEST_F(d3d11_test, a_core_asking_for_direct3d_11_gets_the_device)
{
   start(core_w, core_h);
   const void *iface = NULL;
   // With the record zeroed by SetUp no core has asked for Direct3D, so the query must refuse.
   EXPECT_FALSE(poke->get_hw_render_interface(d3d, &iface));
   video_d3d11.free(d3d);
   d3d = NULL;

   // The request is written while no driver exists, so that it is in place both when the driver is
   // made and when the interface is queried.
   struct kelo_hw_render_callback *hw = core_environment_hw_render_ptr();
   hw->context_type = KELO_HW_CONTEXT_DIRECTX;
   hw->version_major = 11;
   start(core_w, core_h);
   ASSERT_TRUE(poke->get_hw_render_interface(d3d, &iface));
   const struct kelo_hw_render_interface_d3d11 *record = (const struct kelo_hw_render_interface_d3d11 *)iface;
   EXPECT_EQ(record->interface_type, 3u);
   EXPECT_EQ(record->interface_version, 1u);
   EXPECT_EQ(record->handle, d3d);
   EXPECT_EQ((void *)record->device, (void *)d3d->device);
   EXPECT_EQ((void *)record->context, (void *)d3d->context);
   EXPECT_EQ(record->feature_level, (int)d3d->feature_level);
   EXPECT_NE(record->d3d_compile, nullptr);

   // The core draws into the back buffer itself and hands the marker.
   float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
   d3d->context->ClearRenderTargetView(d3d->back_buffer_view, green);
   // The marker takes the place of a pixel pointer, so the driver mustn't read it as a picture.
   // Only the success of the frame is checked here.
   draw(VIDEO_HW_FRAME_MARKER, core_w, core_h, 0);
}

TEST_F(d3d11_test, a_resize_reported_by_alive_is_applied_in_the_next_frame)
{
   start(core_w, core_h);
   HWND window = win32_window_state_ptr()->main_window;
   ASSERT_NE(window, nullptr);
   RECT rect = {0, 0, 400, 300};
   // SetWindowPos takes the outer size, so the wanted 400 x 300 client area is widened by the
   // frame first. The call moves left and top below zero, which is why the size is taken as
   // differences.
   AdjustWindowRect(&rect, GetWindowLongW(window, GWL_STYLE), GetMenu(window) != NULL);
   SetWindowPos(window, NULL, 0, 0, rect.right - rect.left, rect.bottom - rect.top, SWP_NOMOVE | SWP_NOZORDER);
   MSG msg;
   // Window messages are delivered here so that the window procedure has seen the new size before
   // alive is asked.
   while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE))
      DispatchMessageW(&msg);
   // alive only records the new size and raises the flag; the buffers change in the next frame,
   // which clears the flag again.
   ASSERT_TRUE(video_d3d11.alive(d3d));
   ASSERT_TRUE(d3d->window_resized);
   frame_info.width = d3d->vp.full_width;
   frame_info.height = d3d->vp.full_height;
   std::vector<uint32_t> picture = video_test_core_picture(1);
   draw(picture.data(), core_w, core_h, 0);
   EXPECT_FALSE(d3d->window_resized);
   EXPECT_EQ(d3d->window_viewport.Width, (float)frame_info.width);
   EXPECT_EQ(d3d->uniforms.output_height, (float)frame_info.height);
   // Called for the width it stores; the pixels aren't used.
   back_buffer();
   EXPECT_EQ(back_width, frame_info.width);
}

TEST_F(d3d11_test, the_menu_backgrounds_are_made_for_xmb_alone)
{
   start(core_w, core_h);
   for (unsigned slot = D3D11_SHADER_SNOWFLAKE; slot <= D3D11_SHADER_RIBBON; slot++)
   {
      EXPECT_NE(d3d->shaders[slot].vs, nullptr) << slot;
      EXPECT_NE(d3d->shaders[slot].ps, nullptr) << slot;
      EXPECT_NE(d3d->shaders[slot].layout, nullptr) << slot;
   }
   video_d3d11.free(d3d);
   d3d = NULL;

   strlcpy(config_get_ptr()->arrays.menu_driver, "xmb2", sizeof(config_get_ptr()->arrays.menu_driver));
   start(core_w, core_h);
   // "xmb2" begins with "xmb" but is another name, so the slots before the stock shader must stay
   // empty: the names have to be compared whole.
   for (unsigned slot = 0; slot < D3D11_SHADER_STOCK; slot++)
      EXPECT_EQ(d3d->shaders[slot].vs, nullptr) << slot;
   EXPECT_NE(d3d->shaders[D3D11_SHADER_STOCK].vs, nullptr);
}

// Through the video front, as the core's video-refresh callback reaches it.
TEST_F(d3d11_test, the_front_starts_the_driver_by_name_and_shows_the_cores_frames)
{
   struct settings *s = config_get_ptr();
   strlcpy(s->arrays.video_driver, "d3d11", sizeof(s->arrays.video_driver));
   // The pixel format is set before init_video so that it is known when the driver is made. The
   // front owns that driver: d3d stays null, and TearDown leaves the freeing to
   // video_test_teardown.
   video_driver_set_pixel_format(KELO_PIXEL_FORMAT_XRGB8888);
   bool threaded = false;
   ASSERT_TRUE(init_video(&threaded));
   EXPECT_STREQ(video_driver_get_ident(), "d3d11");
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

TEST_F(d3d11_test, a_menu_frame_of_the_same_size_keeps_its_texture_format_and_is_converted)
{
   start(core_w, core_h);
   std::vector<uint16_t> menu16(32 * 32, 0xF00F); // opaque red
   // The first upload fixes a 16-bit texture of 32 x 32. The second has the same size but 32-bit
   // pixels, so it has to be converted into the existing texture instead of replacing it.
   poke->set_texture_frame(d3d, menu16.data(), false, 32, 32, 1.0f);
   DXGI_FORMAT format = d3d->menu.texture.desc.Format;
   ID3D11Texture2D *texture = d3d->menu.texture.handle;
   std::vector<uint32_t> menu32(32 * 32, 0xFF0000FF); // opaque blue
   poke->set_texture_frame(d3d, menu32.data(), true, 32, 32, 1.0f);
   EXPECT_EQ(d3d->menu.texture.desc.Format, format);
   EXPECT_EQ(d3d->menu.texture.handle, texture);
   poke->set_texture_enable(d3d, true, true);
   std::vector<uint32_t> picture = video_test_core_picture(0);
   draw(picture.data(), core_w, core_h, 0);
   std::vector<rgb> out = back_buffer();
   // The game pixel here is red 100, green 100, blue 0, so pure blue can only come from the menu.
   // Blue 0xFF becomes nibble 15 and widens back to 255, so the check can be exact.
   EXPECT_EQ(out[100 * back_width + 100].r, 0);
   EXPECT_EQ(out[100 * back_width + 100].g, 0);
   EXPECT_EQ(out[100 * back_width + 100].b, 255);
}

// What a shader file's extension means depends on the driver running it.
TEST_F(d3d11_test, shader_files_are_slang_under_direct3d_11)
{
   struct settings *s = config_get_ptr();
   strlcpy(s->arrays.video_driver, "d3d11", sizeof(s->arrays.video_driver));
   video_driver_set_pixel_format(KELO_PIXEL_FORMAT_XRGB8888);
   bool threaded = false;
   // The driver has to be running before the parser is asked, since the same extension can mean
   // another kind under another driver.
   ASSERT_TRUE(init_video(&threaded));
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
      // Starts as the opposite of the expected value, so a parser that leaves it unset fails. The
      // flag follows the extension even where the kind is refused: "cgp" is no shader kind here
      // but still a preset.
      bool preset = !r.preset;
      EXPECT_EQ(video_shader_parse_type(r.text, &preset), r.kind) << r.text;
      EXPECT_EQ(preset, r.preset) << r.text;
   }
}
