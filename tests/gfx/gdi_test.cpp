/*
 * Starts the GDI video driver for a 320x240 core picture and checks what its frame, texture,
 * message and metric calls leave behind. Each test begins with start(), which opens the driver and
 * fills gdi, poke and frame_info; draw() then pushes one picture, and bitmap() reads the memory
 * bitmap back for comparison with known pixels. frame_info lives on between draws, so a test
 * changes the menu or message state by setting its fields before the next call. For the text
 * tests, box_of() reduces a picture to the bounds of chosen pixels.
 */
#include "gfx/common/gdi_common.h"

#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <vector>

#include "config/configuration.h"
#include "gfx/common/win32_common.h"
#include "gfx/drivers_context/gdi_ctx.h"
#include "gfx/font_driver.h"
#include "gfx/video_front.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/formats/image.h"
#include "tests/gfx/video_test_support.h"

// The "gdi" driver and context drawn for real under the display; what
// they drew is read back from the driver's memory bitmap, which the window
// procedure copies onto the window.

namespace
{

const unsigned core_w = 320, core_h = 240;

struct gdi_test : ::testing::Test
{
   void SetUp() override
   {
      video_test_setup();
      video_test_d3d11_settings();
      struct settings *s = config_get_ptr();
      // Written last, so that neither setup call above can replace the context name.
      strlcpy(s->arrays.video_context_driver, "gdi", sizeof(s->arrays.video_context_driver));
   }

   void TearDown() override
   {
      // gdi is still NULL when a test ended before the driver opened. The driver goes before the
      // shared teardown, the reverse of the setup order.
      if (gdi)
         video_gdi.free(gdi);
      video_test_teardown();
   }

   void start(bool rgb32 = true)
   {
      // Zeroed first, so every field not named below reaches init() as 0 or false. rgb32 decides
      // how draw()'s pixels are read: four bytes each when true, RGB565 when false.
      struct video_info info = {};
      info.width = core_w;
      info.height = core_h;
      info.rgb32 = rgb32;
      info.font_enable = true;
      info.input_scale = 1;
      const struct input_driver *input = NULL;
      void *input_data = NULL;
      gdi = (struct gdi_video *)video_gdi.init(&info, &input, &input_data);
      ASSERT_NE(gdi, nullptr);
      video_gdi.poke_interface(gdi, &poke);
      frame_info = {};
      frame_info.width = core_w;
      frame_info.height = core_h;
   }

   // The default pitch is in bytes and fits 32-bit pixels, 320 * 4 = 1280; a caller with 16-bit
   // pixels has to pass its own.
   void draw(const void *pixels, unsigned width = core_w, unsigned height = core_h, unsigned pitch = core_w * 4,
             const char *msg = "")
   {
      ASSERT_TRUE(video_gdi.frame(gdi, pixels, width, height, 1, pitch, msg, &frame_info));
   }

   // The memory bitmap as 0x00RRGGBB, top row first.
   std::vector<uint32_t> bitmap()
   {
      std::vector<uint32_t> out;
      if (!gdi->bitmap)
         return out;
      out.resize((size_t)gdi->bitmap_width * gdi->bitmap_height);
      BITMAPINFO info = {};
      info.bmiHeader.biSize = sizeof(info.bmiHeader);
      info.bmiHeader.biWidth = (LONG)gdi->bitmap_width;
      // A negative height asks GDI for the top row first; a positive one would give the rows
      // bottom up and turn every comparison upside down.
      info.bmiHeader.biHeight = -(LONG)gdi->bitmap_height;
      info.bmiHeader.biPlanes = 1;
      info.bmiHeader.biBitCount = 32;
      info.bmiHeader.biCompression = BI_RGB;
      // GetDIBits returns the number of rows it copied, so anything but the full height is a
      // failure. EXPECT is used because ASSERT cannot stand in a function that returns a value.
      EXPECT_EQ(GetDIBits(gdi->memory_dc, gdi->bitmap, 0, gdi->bitmap_height, out.data(), &info, DIB_RGB_COLORS),
                (int)gdi->bitmap_height);
      // The fourth byte of a 32-bit BI_RGB pixel carries no colour, so it is cleared before pixels
      // are compared.
      for (uint32_t &p : out)
         p &= 0xFFFFFF;
      return out;
   }

   struct gdi_video *gdi = NULL;
   const struct video_poke_interface *poke = NULL;
   // Not initialised until start() fills it.
   struct video_frame_info frame_info;
};

} // namespace

TEST_F(gdi_test, the_core_frame_lands_pixel_for_pixel_and_the_4x4_frame_or_null_leaves_it)
{
   start();
   std::vector<uint32_t> picture = video_test_core_picture(7);
   draw(picture.data());
   ASSERT_EQ(gdi->bitmap_width, core_w);
   ASSERT_EQ(gdi->bitmap_height, core_h);
   EXPECT_EQ(bitmap(), picture);

   // The frame shown before content, and a frame shown again.
   const uint16_t dummy[4 * 4] = {};
   // Four 16-bit pixels make a pitch of 8 bytes. Were this black frame drawn, the bitmap would
   // lose the picture and shrink to 4x4.
   draw(dummy, 4, 4, 8);
   EXPECT_EQ(bitmap(), picture);
   draw(NULL);
   EXPECT_EQ(bitmap(), picture);
   EXPECT_EQ(gdi->bitmap_width, core_w);

   // The window procedure stretches the bitmap over the client area.
   const struct win32_window_state *window = win32_window_state_ptr();
   EXPECT_EQ(gdi->screen_width, window->client_width);
   EXPECT_EQ(gdi->screen_height, window->client_height);
}

TEST_F(gdi_test, sixteen_bit_core_frames_are_rgb565)
{
   start(false);
   std::vector<uint16_t> picture(core_w * core_h);
   // Red, green, blue and white at full strength. The channels have 5, 6 and 5 bits, and a full
   // one must widen to 0xFF: 0xF800 has red 31 of 31 and comes back as 0xFF0000.
   const uint16_t colours[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
   for (size_t i = 0; i < picture.size(); i++)
      picture[i] = colours[i % 4];
   draw(picture.data(), core_w, core_h, core_w * 2);
   std::vector<uint32_t> shown = bitmap();
   ASSERT_EQ(shown.size(), picture.size());
   EXPECT_EQ(shown[0], 0xFF0000u);
   EXPECT_EQ(shown[1], 0x00FF00u);
   EXPECT_EQ(shown[2], 0x0000FFu);
   EXPECT_EQ(shown[3], 0xFFFFFFu);
}

// The menu's frame has four bits a channel (alpha in the low nibble, left
// out); GDI widens each nibble times 17. Shown without a frame of its own
// the menu leaves the last picture.
TEST_F(gdi_test, the_menu_frame_is_drawn_while_the_menu_is_shown_nibble_for_nibble)
{
   start();
   std::vector<uint32_t> picture = video_test_core_picture(3);
   draw(picture.data());
   frame_info.menu_is_alive = true;
   draw(picture.data());
   EXPECT_EQ(bitmap(), picture) << "no menu frame yet";

   // 0x5A3F holds red 5, green 10, blue 3 and alpha 15. Times 17 that is 85, 170 and 51, or
   // 0x55AA33. Pixel 1 differs from the rest so that a swapped channel or a shifted column shows.
   std::vector<uint16_t> menu(64 * 48, 0x5A3F);
   menu[1] = 0xF00F;
   poke->set_texture_frame(gdi, menu.data(), false, 64, 48, 1.0f);
   draw(picture.data());
   // The bitmap takes the menu's size, not the core's, so bitmap() returns 64 * 48 pixels here.
   // The last of them shows that the bottom row was drawn too.
   ASSERT_EQ(gdi->bitmap_width, 64u);
   std::vector<uint32_t> shown = bitmap();
   EXPECT_EQ(shown[0], 0x55AA33u);
   EXPECT_EQ(shown[1], 0xFF0000u);
   EXPECT_EQ(shown.back(), 0x55AA33u);

   frame_info.menu_is_alive = false;
   draw(picture.data());
   EXPECT_EQ(bitmap(), picture);
}

TEST_F(gdi_test, textures_are_refused_above_2048_and_nothing_is_read_back)
{
   start();
   // One buffer sized for the wider image serves both, since 2048 * 16 pixels fit into 2049 * 16.
   std::vector<uint32_t> pixels(2049 * 16, 0xFF102030);
   struct texture_image wide = {2049, 16, pixels.data(), false};
   struct texture_image fits = {2048, 16, pixels.data(), false};
   // An id of 0 means refused; 2048 is the largest width accepted, 2049 the first turned away.
   EXPECT_EQ(poke->load_texture(gdi, &wide, false, 0), 0u);
   uintptr_t id = poke->load_texture(gdi, &fits, false, 0);
   EXPECT_NE(id, 0u);
   poke->unload_texture(gdi, id);

   std::vector<uint8_t> bgr(core_w * core_h * 3, 0xEE);
   EXPECT_FALSE(video_gdi.read_viewport(gdi, bgr.data(), false));
}

namespace
{
// The box around the pixels that pass keep, as {left, top, right, bottom}
// (right and bottom past the last); all 0 when none does.
template <typename predicate> RECT box_of(const std::vector<uint32_t> &pixels, predicate keep)
{
   // Starts inside out, so the first kept pixel sets all four edges: one at (10, 20) gives {10,
   // 20, 11, 21}. Needs at least core_w * core_h pixels in rows of core_w.
   RECT box = {(LONG)core_w, (LONG)core_h, 0, 0};
   for (unsigned y = 0; y < core_h; y++)
      for (unsigned x = 0; x < core_w; x++)
         if (keep(pixels[y * core_w + x]))
         {
            box.left = std::min(box.left, (LONG)x);
            box.top = std::min(box.top, (LONG)y);
            box.right = std::max(box.right, (LONG)x + 1);
            box.bottom = std::max(box.bottom, (LONG)y + 1);
         }
   // A kept pixel makes right at least 1, so 0 here means that none was found.
   return box.right ? box : RECT{0, 0, 0, 0};
}
} // namespace

// Text goes into the bitmap as the UTF-16 text it is (exactly what GDI
// draws for the same wide text), in its colour, its shadow beside it by
// the drop offsets in pixels (drop y counting upwards).
TEST_F(gdi_test, text_is_drawn_as_utf16_in_its_colour_with_the_shadow_beside_it)
{
   start();
   std::vector<uint32_t> black(core_w * core_h, 0);
   // A frame has to come first: it gives the bitmap its 320x240 size and a black ground on which
   // every lit pixel belongs to the text or its shadow.
   draw(black.data());
   struct font_params params = {};
   params.x = 0.25f;
   params.y = 0.5f;
   params.scale = 1.0f;
   params.color = 0xFFFF00FF;
   // 120 to the right and 60 down, far enough that the shadow stays clear of the short text and
   // can be measured by itself.
   params.drop_x = 120;
   params.drop_y = -60;
   params.drop_mod = 0.5f;
   params.drop_alpha = 1.0f;
   poke->set_osd_msg(gdi, &frame_info, "\xC3\x84\xC3\x96 z", &params, NULL);
   std::vector<uint32_t> shown = bitmap();

   HDC dc = CreateCompatibleDC(gdi->window_dc);
   HBITMAP reference = CreateCompatibleBitmap(gdi->window_dc, core_w, core_h);
   HGDIOBJ previous = SelectObject(dc, reference);
   RECT all = {0, 0, (LONG)core_w, (LONG)core_h};
   FillRect(dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
   // A new device context fills the cell behind each letter with white; transparent mode leaves
   // the letters alone on black.
   SetBkMode(dc, TRANSPARENT);
   SetTextColor(dc, RGB(255, 255, 0));
   SIZE extent = {};
   GetTextExtentPoint32W(dc, L"\u00C4\u00D6 z", 4, &extent);
   // The text's lower edge sits on the given position: x is 320 * 0.25 = 80, and the top is 120
   // less the text height.
   TextOutW(dc, (int)(core_w * 0.25f), (int)(core_h * 0.5f) - extent.cy, L"\u00C4\u00D6 z", 4);
   // GDI wants the bitmap out of the device context before its pixels are read with GetDIBits, and
   // before it is deleted.
   SelectObject(dc, previous);
   // The reference is lent to the driver's struct so that bitmap() reads it the same way; both
   // have the same size. The driver's own handles must be back before the reference is deleted and
   // the driver is freed.
   struct gdi_video ours = *gdi;
   gdi->bitmap = reference;
   gdi->memory_dc = dc;
   std::vector<uint32_t> expected = bitmap();
   gdi->bitmap = ours.bitmap;
   gdi->memory_dc = ours.memory_dc;
   DeleteObject(reference);
   DeleteDC(dc);

   auto drawn = [](uint32_t p) { return p != 0; };
   RECT text = box_of(expected, drawn);
   ASSERT_GT(text.right, 0) << "GDI drew nothing";
   std::vector<uint32_t> outside(shown);
   bool yellow = false;
   for (unsigned y = (unsigned)text.top; y < (unsigned)text.bottom; y++)
      for (unsigned x = (unsigned)text.left; x < (unsigned)text.right; x++)
      {
         ASSERT_EQ(shown[y * core_w + x], expected[y * core_w + x]) << x << "," << y;
         yellow |= shown[y * core_w + x] == 0xFFFF00u;
         // Blacking out the text's box leaves the shadow as the one thing lit in this copy.
         outside[y * core_w + x] = 0;
      }
   EXPECT_TRUE(yellow);
   RECT shadow = box_of(outside, drawn);
   EXPECT_EQ(shadow.left - text.left, 120);
   EXPECT_EQ(shadow.top - text.top, 60);
   EXPECT_EQ(shadow.right - shadow.left, text.right - text.left);
   EXPECT_EQ(shadow.bottom - shadow.top, text.bottom - text.top);
   // Half of 255 is 127.5, cut to 127 or 0x7F, in red and green alike.
   EXPECT_NE(std::find(outside.begin(), outside.end(), 0x7F7F00u), outside.end()) << "half the colour";
}

// A message of the frame lights pixels of the message colour.
TEST_F(gdi_test, the_frames_message_is_drawn_in_the_message_colour)
{
   start();
   std::vector<uint32_t> black(core_w * core_h, 0);
   frame_info.font_msg_pos_x = 0.05f;
   frame_info.font_msg_pos_y = 0.05f;
   frame_info.font_msg_color_r = 0.0f;
   frame_info.font_msg_color_g = 1.0f;
   frame_info.font_msg_color_b = 1.0f;
   draw(black.data(), core_w, core_h, core_w * 4, "Message");
   std::vector<uint32_t> shown = bitmap();
   // An exact colour match leaves out edge pixels of other shades and any shadow. A vertical
   // position of 0.05 counts from the bottom, so the text must lie in the lower half.
   RECT text = box_of(shown, [](uint32_t p) { return p == 0x00FFFFu; });
   ASSERT_GT(text.right, 0);
   EXPECT_GE(text.top, (LONG)(core_h / 2)) << "near the bottom";
   EXPECT_LT(text.left, (LONG)(core_w / 4)) << "near the left";
}

TEST_F(gdi_test, the_font_renderer_measures_nothing_and_has_no_glyphs)
{
   start();
   struct font_handle *osd = font_driver_get_osd();
   ASSERT_NE(osd, nullptr);
   EXPECT_STREQ(osd->renderer->ident, "gdi font");
   EXPECT_EQ(font_driver_get_message_width(osd, "wide text", 9), 0);
   EXPECT_EQ(osd->renderer->get_glyph(osd->renderer_data, 'A'), nullptr);
}

// Wine's screen is 1280 pixels over 339 mm: 95 dots per inch; a screen
// without a width in millimetres has no density.
TEST_F(gdi_test, the_context_reports_the_screens_size_and_density)
{
   start();
   const struct video_context_driver *ctx = video_context_driver_get(NULL);
   ASSERT_STREQ(ctx->ident, "gdi");
   EXPECT_EQ(video_driver_get_api(), RENDER_API_GDI);
   float value = 0.0f;
   ASSERT_TRUE(ctx->get_metrics(gdi->context_instance, DISPLAY_METRIC_MM_WIDTH, &value));
   EXPECT_EQ(value, 339.0f);
   ASSERT_TRUE(ctx->get_metrics(gdi->context_instance, DISPLAY_METRIC_DPI, &value));
   // 1280 * 25.4 / 339 is 95.9, so the fraction is dropped, not rounded.
   EXPECT_EQ(value, 95.0f);
   EXPECT_FALSE(ctx->get_metrics(gdi->context_instance, 4, &value));

   // Called with plain numbers, the function can be checked for screens the display does not have:
   // 1920 * 25.4 / 508 is exactly 96.
   EXPECT_TRUE(gdi_ctx_metric(DISPLAY_METRIC_DPI, 1920, 508, 286, &value));
   EXPECT_EQ(value, 96.0f);
   EXPECT_FALSE(gdi_ctx_metric(DISPLAY_METRIC_DPI, 1280, 0, 0, &value));
   // The value was 96 before the call, so a failed query still writes 0.
   EXPECT_EQ(value, 0.0f);
   // A size of 0 mm is a valid answer when asked for directly; it is only the density that cannot
   // be worked out from it.
   EXPECT_TRUE(gdi_ctx_metric(DISPLAY_METRIC_MM_HEIGHT, 1280, 0, 0, &value));
   EXPECT_EQ(value, 0.0f);
}
