/*
 * Exercises the d3d12 video driver through its function tables and compares the results with
 * values worked out by hand. The slot and level tests call the helper functions directly and need
 * no device. The other tests share a fixture: SetUp prepares the settings, start creates the
 * driver and fetches its poke and overlay tables, draw submits a frame, and read copies a texture
 * back to the CPU. Settings must be in place before start, because init reads them, and the driver
 * must be freed before video_test_teardown. Several tests also look straight into the driver's
 * state, so they depend on its field layout as well as on its interface.
 */
#include "gfx/common/d3d12_common.h"

#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "config/configuration.h"
#include "core/core_environment.h"
#include "gfx/common/win32_common.h"
#include "gfx/video_front.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/formats/image.h"
#include "tests/gfx/video_test_support.h"

// The d3d12 driver drawn for real under the display (Wine's Direct3D 12
// over Vulkan), its output read back through read_viewport and straight
// from its resources; the slot allocator and the level counts alone.

namespace
{

// The test pictures are laid out with core_w texels to a row, so a frame cut from their corner
// still passes core_w * 4 as its pitch.
const unsigned core_w = 320, core_h = 240;

struct rgba
{
   int r, g, b, a;
};

// A heap's slot map without a device: slot i is at 1000 + 32 i.
struct slot_heap
{
   // The start address is not 0, so the handle of slot 0 (1000) can be told from the null handle
   // that means no slot was free.
   explicit slot_heap(unsigned slots)
   {
      pool.desc.NumDescriptors = slots;
      pool.cpu_start.ptr = 1000;
      pool.increment = 32;
      // The zeroed map means that every slot starts free.
      pool.slot_map = (uint8_t *)calloc(slots, 1);
   }
   ~slot_heap()
   {
      free(pool.slot_map);
   }
   // Turns the handle back into a slot number: 1064 gives (1064 - 1000) / 32 = 2. A null handle
   // becomes -1.
   int take()
   {
      D3D12_CPU_DESCRIPTOR_HANDLE h = d3d12_heap_alloc_slot(&pool);
      return h.ptr ? (int)((h.ptr - 1000) / 32) : -1;
   }
   // The slot is not checked against the heap's size, so a test can build a handle past the end:
   // in a heap of 4, slot 9 is at 1288 while the last slot is at 1096.
   void give(unsigned slot)
   {
      d3d12_heap_free_slot(&pool, {1000 + (SIZE_T)slot * 32});
   }
   // The initializer runs before the constructor's body, so the fields that the constructor does
   // not set are zero.
   struct d3d12_descriptor_pool pool = {};
};

TEST(d3d12_slots, the_lowest_free_slot_is_taken_and_a_full_heap_refuses)
{
   slot_heap heap(4);
   EXPECT_EQ(heap.take(), 0);
   EXPECT_EQ(heap.take(), 1);
   EXPECT_EQ(heap.take(), 2);
   EXPECT_EQ(heap.take(), 3);
   EXPECT_EQ(heap.take(), -1) << "full";
   // Freed out of order: the lower comes back first, then the other.
   heap.give(2);
   heap.give(1);
   EXPECT_EQ(heap.take(), 1);
   EXPECT_EQ(heap.take(), 2);
   EXPECT_EQ(heap.take(), -1);
   // A handle outside the heap changes nothing.
   heap.give(9);
   EXPECT_EQ(heap.take(), -1);
}

TEST(d3d12_slots, levels_follow_the_size_when_more_are_asked_than_it_allows)
{
   // The smaller side decides, and it is halved for as long as the result is 16 or more: 4096
   // reaches 16 after eight halvings, which makes 9 levels. A side of 1 << 20 would allow 17 and
   // is held at 12. The requested number is an upper limit, and 0 still gives the one level that a
   // texture must have.
   struct row
   {
      unsigned width, height, requested, levels;
   } rows[] = {
      {256, 256, 65535, 5}, // 256 down to 16
      {31, 200, 65535, 1},  // 31 / 32 is 0
      {64, 64, 65535, 3},   // 64, 32, 16: the smallest keeps 16 or more
      {4096, 4096, 65535, 9},
      {256, 256, 0, 1},
      {256, 256, 1, 1},
      {256, 256, 3, 3},              // as many as asked where the size allows them
      {1 << 20, 1 << 20, 65535, 12}, // never past the views a texture has
   };
   for (const row &r : rows)
      EXPECT_EQ(d3d12_mip_levels(r.width, r.height, r.requested), r.levels)
         << r.width << "x" << r.height << " asking " << r.requested;
}

// The driver is not created in SetUp, so each test picks its own size and pixel format through
// start, and must call it before using d3d, poke or overlay.
struct d3d12_test : ::testing::Test
{
   void SetUp() override
   {
      video_test_setup();
      video_test_d3d11_settings();
      struct settings *s = config_get_ptr();
      s->bools.video_scale_integer = false;
      // The menu driver's name decides at init which pipelines are built, so it has to be set
      // before start.
      strlcpy(s->arrays.menu_driver, "xmb", sizeof(s->arrays.menu_driver));
      // This structure lives outside the fixture and would otherwise carry its contents from one
      // test into the next driver's init.
      memset(core_environment_hw_render_ptr(), 0, sizeof(struct kelo_hw_render_callback));
   }

   void TearDown() override
   {
      // d3d is NULL when init failed or when a test has freed the driver itself; a test that does
      // so must clear the pointer, or the driver would be freed twice here.
      if (d3d)
         video_d3d12.free(d3d);
      video_test_teardown();
   }

   // Can be called again in the same test once the earlier driver is freed. frame_info is reset
   // each time, so message positions set for one driver do not reach the next. With rgb32 false
   // the core's pixels are 16 bits wide.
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
      d3d = (struct d3d12_video_state *)video_d3d12.init(&info, &input, &input_data);
      ASSERT_NE(d3d, nullptr);
      video_d3d12.poke_interface(d3d, &poke);
      video_d3d12.overlay_interface(d3d, &overlay);
      frame_info = {};
      frame_info.width = width;
      frame_info.height = height;
   }

   // The message is empty, so no on-screen text is added; a test that wants text calls frame
   // itself.
   void draw(const void *pixels, unsigned width, unsigned height, unsigned pitch)
   {
      ASSERT_TRUE(video_d3d12.frame(d3d, pixels, width, height, 1, pitch, "", &frame_info));
   }

   // One level of a texture (in PIXEL_SHADER_RESOURCE) or a back buffer
   // (in PRESENT), four bytes a texel in its format's order, top row first.
   std::vector<uint8_t> read(ID3D12Resource *resource, unsigned level, D3D12_RESOURCE_STATES state, unsigned *width,
                             unsigned *height)
   {
      D3D12_PLACED_SUBRESOURCE_FOOTPRINT footprint;
      ID3D12Resource *buffer = d3d12_read_back(d3d, resource, level, state, &footprint);
      EXPECT_NE(buffer, nullptr);
      if (!buffer)
         return {};
      *width = footprint.Footprint.Width;
      *height = footprint.Footprint.Height;
      // The result is packed at width * 4 bytes a row whatever the format, so callers can index it
      // without knowing the pitch of the buffer. It starts zeroed and stays so if the map fails.
      std::vector<uint8_t> out((size_t)*width * *height * 4);
      uint8_t *mapped = NULL;
      // The range tells Map which bytes the CPU is going to read; it runs from the start of the
      // buffer to the end of the last row.
      D3D12_RANGE range = {0, (SIZE_T)(footprint.Offset + (UINT64)footprint.Footprint.RowPitch * *height)};
      EXPECT_TRUE(SUCCEEDED(buffer->Map(0, &range, (void **)&mapped)));
      // A row holds width texels of 4 bytes, or of 2 for B5G6R5 (the rest
      // of its 4 width bytes left 0).
      size_t row_bytes = (size_t)*width * (footprint.Footprint.Format == DXGI_FORMAT_B5G6R5_UNORM ? 2 : 4);
      // Rows are copied one at a time because Direct3D 12 aligns the pitch of a placed footprint
      // to 256 bytes: a row of 100 texels holds 400 bytes but takes up 512.
      for (unsigned y = 0; mapped && y < *height; y++)
         memcpy(&out[(size_t)y * *width * 4], mapped + footprint.Offset + (size_t)y * footprint.Footprint.RowPitch,
                row_bytes);
      // An empty range tells Unmap that the CPU wrote nothing.
      D3D12_RANGE none = {0, 0};
      buffer->Unmap(0, &none);
      // The read-back buffer belongs to the caller of d3d12_read_back, so it is released once its
      // bytes are copied out.
      buffer->Release();
      return out;
   }

   struct d3d12_video_state *d3d = NULL;
   const struct video_poke_interface *poke = NULL;
   const struct video_overlay_interface *overlay = NULL;
   struct video_frame_info frame_info;
};

// Pixel (x, y) of a BGR read-back (bottom row first) of a width x height rectangle.
rgba bgr_at(const std::vector<uint8_t> &bgr, unsigned width, unsigned height, unsigned x, unsigned y)
{
   // The rows are tightly packed and run upwards: in a 640 x 480 rectangle the top left pixel is
   // in row 479, at byte 479 * 640 * 3 = 919680. The bytes are swapped here from BGR to RGB.
   const uint8_t *p = &bgr[((height - 1 - y) * width + x) * 3];
   return {p[2], p[1], p[0], 255};
}

} // namespace

// What vkd3d 1.6 under Wine 8 does here: copies and clears are exact, but
// every descriptor table is refused ("Invalid heap for base descriptor"),
// so nothing sampled shows. These tests read the resources themselves.
TEST_F(d3d12_test, the_cores_frame_reaches_its_texture_and_only_a_new_size_remakes_it)
{
   // The window is twice the core's size, so a texture of 320 x 240 shows that the size comes from
   // the frame and not from the window.
   start(core_w * 2, core_h * 2);
   std::vector<uint32_t> picture = video_test_core_picture(7);
   draw(picture.data(), core_w, core_h, core_w * 4);
   struct d3d12_texture *frame = &d3d->frame.texture[0];
   ID3D12Resource *handle = frame->handle;
   D3D12_CPU_DESCRIPTOR_HANDLE view = frame->cpu_descriptors[0];
   EXPECT_FALSE(frame->dirty);
   unsigned w = 0, h = 0;
   std::vector<uint8_t> texels = read(handle, 0, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, &w, &h);
   ASSERT_EQ(w, core_w);
   ASSERT_EQ(h, core_h);
   unsigned wrong = 0;
   // Three bytes of the texel are compared with the whole 32-bit pixel, so the picture's top byte
   // has to be 0; the texel's fourth byte is left out.
   for (unsigned i = 0; i < core_w * core_h; i++)
      wrong += (uint32_t)(texels[i * 4] | texels[i * 4 + 1] << 8 | texels[i * 4 + 2] << 16) != picture[i];
   EXPECT_EQ(wrong, 0u) << "BGRX texels";

   // A duplicate (no pixels, or no size) and the same size keep the texture.
   draw(NULL, core_w, core_h, 0);
   draw(picture.data(), 0, 0, 0);
   draw(picture.data(), core_w, core_h, 0);
   EXPECT_EQ(frame->handle, handle);
   EXPECT_EQ(frame->cpu_descriptors[0].ptr, view.ptr) << "the same view slot";
   // A smaller frame with the pitch of the full picture takes its top left 100 x 60 corner. The
   // last texel is therefore the picture's (99, 59), and in the read-back, now packed 100 to a
   // row, it is texel 59 * 100 + 99 = 5999.
   draw(picture.data(), 100, 60, core_w * 4);
   EXPECT_EQ(frame->desc.Width, 100u);
   EXPECT_EQ(frame->desc.Height, 60u);
   EXPECT_EQ(frame->cpu_descriptors[0].ptr, view.ptr) << "the old slot given back and taken again";
   texels = read(frame->handle, 0, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, &w, &h);
   EXPECT_EQ(texels[(59 * 100 + 99) * 4 + 2], 99) << "red of the last texel is its x";
   EXPECT_EQ(texels[(59 * 100 + 99) * 4 + 1], 59) << "green its y";
}

// Where the device has no B5G6R5 texture (Wine's has none) the frame
// takes a format of the fallback list and the pixels are widened into it.
TEST_F(d3d12_test, a_16_bit_core_is_widened_into_the_texture_format_the_device_has)
{
   start(core_w, core_h, false);
   std::vector<uint16_t> picture(core_w * core_h);
   // The unsigned product wraps and the cast keeps 16 bits of it, which spreads the values over
   // all three channels: i = 1 gives 28403, that is red 13, green 55 and blue 19.
   for (unsigned i = 0; i < picture.size(); i++)
      picture[i] = (uint16_t)(i * 2654435761u >> 7);
   draw(picture.data(), core_w, core_h, core_w * 2);
   struct d3d12_texture *frame = &d3d->frame.texture[0];
   ASSERT_NE(frame->handle, nullptr);
   unsigned w = 0, h = 0;
   std::vector<uint8_t> texels = read(frame->handle, 0, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, &w, &h);
   unsigned wrong = 0;
   if (frame->desc.Format == DXGI_FORMAT_B5G6R5_UNORM) // kept as it is
   {
      // read keeps rows of w * 4 bytes even for 2-byte texels, so the row and the column need
      // different strides: with w = 320, texel 321 is at 1 * 1280 + 1 * 2 = 1282.
      for (unsigned i = 0; i < picture.size(); i++)
         wrong += (uint16_t)(texels[(i / w) * w * 4 + (i % w) * 2] | texels[(i / w) * w * 4 + (i % w) * 2 + 1] << 8) !=
                  picture[i];
      EXPECT_EQ(wrong, 0u);
      return;
   }
   // Both formats keep blue, green and red in the first three bytes, so one check serves either;
   // the fourth byte differs in meaning and is not compared.
   ASSERT_TRUE(frame->desc.Format == DXGI_FORMAT_B8G8R8X8_UNORM || frame->desc.Format == DXGI_FORMAT_B8G8R8A8_UNORM)
      << frame->desc.Format;
   for (unsigned i = 0; i < picture.size(); i++)
   {
      // Widening repeats a channel's top bits in its low ones, so that full scale stays full: 31
      // becomes 248 | 7 = 255. The pixel 28403 (13, 55, 19) must come out as red 107, green 223
      // and blue 156.
      unsigned v = picture[i], r = v >> 11, g = v >> 5 & 0x3F, b = v & 0x1F;
      const uint8_t *t = &texels[i * 4];
      wrong += t[2] != (r << 3 | r >> 2) || t[1] != (g << 2 | g >> 4) || t[0] != (b << 3 | b >> 2);
   }
   EXPECT_EQ(wrong, 0u);
}

// The back buffer cleared in two colours by the test: read_viewport gives
// the output rectangle alone, as BGR, bottom row first.
TEST_F(d3d12_test, read_viewport_converts_the_output_rectangle_bottom_row_first)
{
   // The window is wider than 4:3, so the picture gets bars at the sides: 480 rows need 640
   // columns, and (800 - 640) / 2 leaves 80 on the left. A read-back that ignored the offset would
   // pick up the wrong columns.
   start(800, 480);
   video_driver_set_aspect_ratio_value(4.0f / 3.0f);
   poke->set_aspect_ratio(d3d, 0);
   std::vector<uint32_t> picture = video_test_core_picture(3);
   draw(picture.data(), core_w, core_h, 0);
   struct video_viewport vp = {};
   video_d3d12.viewport_info(d3d, &vp);
   ASSERT_EQ(vp.x, 80);
   ASSERT_EQ(vp.width, 640u);
   ASSERT_EQ(vp.height, 480u);

   // A command allocator may not be reset while the GPU still runs commands recorded in it, so the
   // frame just drawn has to finish first.
   d3d12_fence_wait(d3d);
   ID3D12GraphicsCommandList *list = d3d->queue.command_list;
   unsigned index = d3d->chain.back_buffer_index;
   d3d->queue.allocator->Reset();
   list->Reset(d3d->queue.allocator, NULL);
   // ClearRenderTargetView needs the buffer in the RENDER_TARGET state, and the frame left it in
   // PRESENT.
   d3d12_resource_transition(list, d3d->chain.render_targets[index], D3D12_RESOURCE_STATE_PRESENT,
                             D3D12_RESOURCE_STATE_RENDER_TARGET);
   const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f}, yellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};
   list->ClearRenderTargetView(d3d->chain.rtv_handles[index], blue, 0, NULL);
   // The rectangle is in back buffer coordinates and leaves out its right and bottom edges: x 80
   // to 89 and y 0 to 4, which are x 0 to 9 and y 0 to 4 of the viewport.
   D3D12_RECT top_left = {80, 0, 80 + 10, 5}; // the rectangle's first 10 x 5 pixels
   list->ClearRenderTargetView(d3d->chain.rtv_handles[index], yellow, 1, &top_left);
   // The buffer goes back to the state it was found in, because the driver's next transition names
   // PRESENT as the state before.
   d3d12_resource_transition(list, d3d->chain.render_targets[index], D3D12_RESOURCE_STATE_RENDER_TARGET,
                             D3D12_RESOURCE_STATE_PRESENT);
   list->Close();
   ID3D12CommandList *lists[] = {list};
   d3d->queue.command_queue->ExecuteCommandLists(1, lists);
   // Advancing the driver's own fence counter makes a later wait for its latest value cover these
   // commands too.
   d3d->queue.command_queue->Signal(d3d->queue.fence, ++d3d->queue.fence_value);

   // The filler is neither 0 nor 255, the two values expected below, so a byte that read_viewport
   // does not write counts as wrong.
   std::vector<uint8_t> bgr(vp.width * vp.height * 3, 0x55);
   ASSERT_TRUE(video_d3d12.read_viewport(d3d, bgr.data(), false));
   unsigned wrong = 0;
   for (unsigned y = 0; y < vp.height; y++)
      for (unsigned x = 0; x < vp.width; x++)
      {
         rgba got = bgr_at(bgr, vp.width, vp.height, x, y);
         bool corner = x < 10 && y < 5;
         wrong += got.r != (corner ? 255 : 0) || got.g != (corner ? 255 : 0) || got.b != (corner ? 0 : 255);
      }
   EXPECT_EQ(wrong, 0u);
}

TEST_F(d3d12_test, a_resize_reported_by_alive_is_applied_in_the_next_frame)
{
   start(core_w, core_h);
   HWND window = win32_window_state_ptr()->main_window;
   ASSERT_NE(window, nullptr);
   RECT rect = {0, 0, 400, 300};
   // Grows the wanted client area of 400 x 300 by the borders of the window. The left and top
   // edges may become negative, so the outer size is taken as a difference.
   AdjustWindowRect(&rect, GetWindowLongW(window, GWL_STYLE), GetMenu(window) != NULL);
   SetWindowPos(window, NULL, 0, 0, rect.right - rect.left, rect.bottom - rect.top, SWP_NOMOVE | SWP_NOZORDER);
   MSG msg;
   // Handles the messages that the size change left in the queue, so the window procedure has seen
   // them before alive is asked.
   while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE))
      DispatchMessageW(&msg);
   ASSERT_TRUE(video_d3d12.alive(d3d));
   ASSERT_TRUE(d3d->window_resized);
   EXPECT_EQ(d3d->chain.render_targets[0]->GetDesc().Width, core_w) << "not before the frame";
   // The expected size is the one that the driver itself took from the window, not a fixed 400 x
   // 300, so the checks hold even if the window was given another size.
   frame_info.width = d3d->vp.full_width;
   frame_info.height = d3d->vp.full_height;
   std::vector<uint32_t> picture = video_test_core_picture(1);
   draw(picture.data(), core_w, core_h, 0);
   EXPECT_FALSE(d3d->window_resized);
   // Each buffer of the chain is checked, since the frame drawn above used only one of them.
   for (ID3D12Resource *buffer : d3d->chain.render_targets)
   {
      EXPECT_EQ(buffer->GetDesc().Width, frame_info.width);
      EXPECT_EQ(buffer->GetDesc().Height, frame_info.height);
   }
   EXPECT_EQ(d3d->chain.viewport.Width, (float)frame_info.width);
   EXPECT_EQ(d3d->chain.scissor.bottom, (LONG)frame_info.height);
   EXPECT_EQ(d3d->uniforms.output_height, (float)frame_info.height);
   // One more frame has to succeed after the resize, this time with no resize pending.
   draw(picture.data(), core_w, core_h, 0);
}

TEST_F(d3d12_test, textures_take_their_sampler_and_levels_and_a_full_heap_refuses_the_next)
{
   start(core_w, core_h);
   std::vector<uint32_t> pixels(256 * 256, 0xFF336699);
   struct texture_image image = {256, 256, pixels.data(), false};
   // load_texture returns the address of the driver's texture as an integer, with 0 for failure,
   // which is why the values are cast back to d3d12_texture below. The last argument picks the
   // filter: 0 and 2 share a sampler and differ in their levels, and 5 gets no sampler.
   uintptr_t linear = poke->load_texture(d3d, &image, false, 0);
   uintptr_t mipmapped = poke->load_texture(d3d, &image, false, 2);
   uintptr_t unfiltered = poke->load_texture(d3d, &image, false, 5);
   ASSERT_NE(linear, 0u);
   ASSERT_NE(mipmapped, 0u);
   ASSERT_NE(unfiltered, 0u);
   const struct d3d12_texture *t = (const struct d3d12_texture *)linear;
   const struct d3d12_texture *m = (const struct d3d12_texture *)mipmapped;
   EXPECT_EQ(t->sampler, d3d->samplers[1][1]);
   EXPECT_EQ(m->sampler, d3d->samplers[1][1]);
   EXPECT_EQ(((const struct d3d12_texture *)unfiltered)->sampler, 0u);
   EXPECT_TRUE(t->dirty) << "uploaded by whoever draws it first";
   EXPECT_EQ(t->desc.MipLevels, 1u);
   EXPECT_EQ(t->cpu_descriptors[1].ptr, 0u);
   // Five levels with an unordered view each past the first where the
   // device can write the format from the mipmap program; else one.
   bool levels = m->desc.Flags & D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS;
   EXPECT_EQ(m->desc.MipLevels, levels ? 5u : 1u);
   // Starts at 1 because view 0 belongs to the first level, which a texture has in either case.
   // With the levels made, 256 x 256 has five of them (256 down to 16), so views 1 to 4 are set
   // and the later ones stay null.
   for (unsigned i = 1; i < D3D12_MAX_MIP_LEVELS; i++)
      EXPECT_EQ(m->cpu_descriptors[i].ptr != 0, levels && i < 5) << i;
   EXPECT_EQ(poke->get_flags(d3d), 64u);
   poke->unload_texture(d3d, mipmapped);
   poke->unload_texture(d3d, unfiltered);
   // 0 is what a refused load returns, so unloading it has to be harmless.
   poke->unload_texture(d3d, 0);

   // Filled to the end, the heap refuses the next texture; one given back
   // is taken again.
   struct texture_image small = {4, 4, pixels.data(), false};
   std::vector<uintptr_t> loaded;
   // The texture behind linear still holds a slot, so fewer than D3D12_SRV_SLOTS loads can succeed
   // and the loop has to leave through the break.
   for (unsigned i = 0; i < D3D12_SRV_SLOTS; i++)
   {
      uintptr_t id = poke->load_texture(d3d, &small, false, 1);
      if (!id)
         break;
      loaded.push_back(id);
   }
   ASSERT_FALSE(loaded.empty());
   EXPECT_LT(loaded.size(), (size_t)D3D12_SRV_SLOTS) << "the heap never filled";
   EXPECT_EQ(poke->load_texture(d3d, &small, false, 1), 0u);
   // The handle is copied before the unload, after which the texture must not be read. In a full
   // heap the slot given back is the only free one, so the next texture has to land on it.
   D3D12_CPU_DESCRIPTOR_HANDLE freed = ((const struct d3d12_texture *)loaded[3])->cpu_descriptors[0];
   poke->unload_texture(d3d, loaded[3]);
   loaded[3] = poke->load_texture(d3d, &small, false, 1);
   ASSERT_NE(loaded[3], 0u);
   EXPECT_EQ(((const struct d3d12_texture *)loaded[3])->cpu_descriptors[0].ptr, freed.ptr);
   for (uintptr_t id : loaded)
      poke->unload_texture(d3d, id);
   poke->unload_texture(d3d, linear);
}

TEST_F(d3d12_test, the_menu_frame_carries_its_opacity_and_keeps_its_format_at_the_same_size)
{
   start(core_w, core_h);
   std::vector<uint16_t> menu16(32 * 32, 0xF00F); // opaque red
   poke->set_texture_frame(d3d, menu16.data(), false, 32, 32, 0.5f);
   struct d3d12_texture *menu = &d3d->menu.texture;
   ASSERT_NE(menu->handle, nullptr);
   DXGI_FORMAT format = menu->desc.Format;
   ID3D12Resource *handle = menu->handle;
   std::vector<uint32_t> menu32(32 * 32, 0xFF0000FF); // opaque blue
   // The size is the same but the pixels are now 32 bits wide: the texture made for the 16-bit
   // picture must be used again and only marked for upload.
   poke->set_texture_frame(d3d, menu32.data(), true, 32, 32, 0.5f);
   EXPECT_EQ(menu->desc.Format, format);
   EXPECT_EQ(menu->handle, handle);
   EXPECT_TRUE(menu->dirty);

   struct d3d12_quad_vertex quad[4];
   D3D12_RANGE range = {0, sizeof(quad)};
   void *mapped = NULL;
   ASSERT_TRUE(SUCCEEDED(d3d->menu.vbo->Map(0, &range, &mapped)));
   // The vertices are copied out because the mapped pointer is not valid after Unmap.
   memcpy(quad, mapped, sizeof(quad));
   D3D12_RANGE none = {0, 0};
   d3d->menu.vbo->Unmap(0, &none);
   for (const struct d3d12_quad_vertex &v : quad)
      EXPECT_EQ(v.color[3], 0.5f);

   poke->set_texture_enable(d3d, true, true);
   std::vector<uint32_t> picture = video_test_core_picture(0);
   draw(picture.data(), core_w, core_h, 0);
   EXPECT_FALSE(menu->dirty) << "the frame recorded its upload";
   unsigned w = 0, h = 0;
   std::vector<uint8_t> texels = read(menu->handle, 0, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, &w, &h);
   // The byte order read below depends on this format, which was chosen when the 16-bit picture
   // came in.
   ASSERT_EQ(format, DXGI_FORMAT_B8G8R8A8_UNORM);
   // 0xFF0000FF is stored with its lowest byte first, so blue comes first in memory and alpha
   // last.
   EXPECT_EQ(texels[0], 255); // blue
   EXPECT_EQ(texels[1], 0);
   EXPECT_EQ(texels[2], 0);
   EXPECT_EQ(texels[3], 255);
}

TEST_F(d3d12_test, text_is_drawn_only_inside_the_frame_one_sprite_a_character_and_its_shadow)
{
   start(core_w, core_h);
   std::vector<uint32_t> picture = video_test_core_picture(0);
   poke->set_osd_msg(d3d, &frame_info, "outside", NULL, NULL);
   // sprites.offset moves on by one for each sprite used, so 0 shows that a message given outside
   // a frame used none.
   EXPECT_EQ(d3d->sprites.offset, 0u);
   frame_info.font_msg_pos_x = 0.05f;
   frame_info.font_msg_pos_y = 0.05f;
   ASSERT_TRUE(video_d3d12.frame(d3d, picture.data(), core_w, core_h, 1, 0, "Hi", &frame_info));
   EXPECT_EQ(d3d->sprites.offset, 4u) << "two characters, each with its shadow";
}

TEST_F(d3d12_test, rotation_turns_the_matrix)
{
   start(core_w, core_h);
   video_d3d12.set_rotation(d3d, 1);
   // The first two entries are twice the cosine and the sine of the angle: a quarter turn gives 0
   // and 2, no turn gives 2 and 0. The cosine of a quarter turn is not exactly 0 in floating
   // point, hence the tolerance here and the exact comparison further down.
   EXPECT_NEAR(d3d->mvp[0], 0.0f, 1e-6f);
   EXPECT_NEAR(d3d->mvp[1], 2.0f, 1e-6f);
   EXPECT_NEAR(d3d->mvp[2], 0.0f, 1e-6f);
   EXPECT_NEAR(d3d->mvp[3], 0.0f, 1e-6f);
   video_d3d12.set_rotation(d3d, 0);
   EXPECT_EQ(d3d->mvp[0], 2.0f);
   EXPECT_EQ(d3d->mvp[1], 0.0f);
}

TEST_F(d3d12_test, the_menu_backgrounds_are_made_for_xmb_alone)
{
   start(core_w, core_h);
   for (unsigned slot = 19; slot <= 24; slot++)
      EXPECT_NE(d3d->pipelines[slot], nullptr) << slot;
   EXPECT_NE(d3d->sprites.pipeline_glyph, nullptr);
   EXPECT_NE(d3d->mipmap_pipeline, nullptr) << "the tests' compiler builds the compute program";
   // The first driver has to go before start creates another, and the cleared pointer keeps
   // TearDown from freeing it again should that start fail.
   video_d3d12.free(d3d);
   d3d = NULL;

   // The name begins with "xmb", so a comparison of the first three letters alone would still
   // build the backgrounds.
   strlcpy(config_get_ptr()->arrays.menu_driver, "xmb2", sizeof(config_get_ptr()->arrays.menu_driver));
   start(core_w, core_h);
   for (unsigned slot = 0; slot < D3D12_SHADER_STOCK; slot++)
      EXPECT_EQ(d3d->pipelines[slot], nullptr) << slot;
   EXPECT_NE(d3d->pipelines[D3D12_SHADER_STOCK], nullptr);
}

TEST_F(d3d12_test, overlays_keep_one_sprite_each_and_ignore_an_index_past_them)
{
   start(core_w, core_h);
   uint32_t blue[4] = {0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF};
   struct texture_image images[2] = {{2, 2, blue, false}, {2, 2, blue, false}};
   ASSERT_TRUE(overlay->load(d3d, images, 2));
   // Only sprite 1 is changed, so sprite 0 shows what load sets by itself: full size and opaque
   // white.
   overlay->vertex_geom(d3d, 1, 0.25f, 0.25f, 0.5f, 0.5f);
   overlay->tex_geom(d3d, 1, 0.0f, 0.5f, 1.0f, 0.5f);
   overlay->set_alpha(d3d, 1, 0.5f);
   overlay->set_alpha(d3d, 7, 0.0f); // past the overlays: ignored
   // With two overlays, 2 is the first index past the end, the case that a check off by one would
   // let through.
   overlay->vertex_geom(d3d, 2, 0.0f, 0.0f, 0.0f, 0.0f);
   struct d3d_sprite sprites[2];
   D3D12_RANGE range = {0, sizeof(sprites)};
   void *mapped = NULL;
   ASSERT_TRUE(SUCCEEDED(d3d->overlays.vbo->Map(0, &range, &mapped)));
   memcpy(sprites, mapped, sizeof(sprites));
   D3D12_RANGE none = {0, 0};
   d3d->overlays.vbo->Unmap(0, &none);
   EXPECT_EQ(sprites[0].pos[2], 1.0f);
   EXPECT_EQ(sprites[0].colors[0], 0xFFFFFFFFu);
   EXPECT_EQ(sprites[1].pos[0], 0.25f);
   EXPECT_EQ(sprites[1].pos[3], 0.5f);
   EXPECT_EQ(sprites[1].coords[1], 0.5f);
   for (uint32_t corner : sprites[1].colors)
      EXPECT_EQ(corner, 0x7FFFFFFFu); // (unsigned)(0.5 * 255) in the alpha byte
   overlay->enable(d3d, true);
   std::vector<uint32_t> picture = video_test_core_picture(5);
   draw(picture.data(), core_w, core_h, 0);
   EXPECT_FALSE(d3d->overlays.textures[0].dirty);

   // Zero overlays draw nothing and need no buffer.
   ASSERT_TRUE(overlay->load(d3d, images, 0));
   EXPECT_EQ(d3d->overlays.vbo, nullptr);
   // The overlays are still enabled here, so the frame has to cope with a count of 0 and a null
   // vertex buffer.
   draw(picture.data(), core_w, core_h, 0);
   overlay->enable(d3d, false);
}
