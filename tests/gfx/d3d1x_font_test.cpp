#include "tests/gfx/d3d1x_test_support.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

#include "config/configuration.h"
#include "core/core_environment.h"
#include "gfx/drivers_font_renderer/bitmap_font_table.h"
#include "gfx/font_driver.h"
#include "gfx/video_front.h"
#include "kelora-common/compat/compat_strl.h"
#include "runloop.h"
#include "tests/gfx/video_test_support.h"

// On-screen messages drawn by the d3d10 and d3d11 drivers through their OSD
// font, read back through the driver.

namespace
{

const char dejavu_sans[] = "Z:/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const unsigned out_w = 320, out_h = 240;

struct rgb
{
   int r, g, b;
   bool operator==(const rgb &o) const
   {
      return r == o.r && g == o.g && b == o.b;
   }
};

std::ostream &operator<<(std::ostream &out, const rgb &c)
{
   return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

template <class api> struct d3d1x_font_test : ::testing::Test
{
   const struct video_driver *driver = d3d1x_test_driver<api>();

   void SetUp() override
   {
      video_test_setup();
      struct settings *s = config_get_ptr();
      video_test_d3d11_settings();
      s->paths.video_font_path[0] = '\0';
      s->floats.video_font_size = 10.0f;
      memset(core_environment_hw_render_ptr(), 0, sizeof(struct kelo_hw_render_callback));
   }

   void TearDown() override
   {
      if (d3d)
         driver->free(d3d);
      video_test_teardown();
   }

   void start(const char *font_path, float font_size)
   {
      struct settings *s = config_get_ptr();
      strlcpy(s->paths.video_font_path, font_path, sizeof(s->paths.video_font_path));
      s->floats.video_font_size = font_size;
      struct video_info info = {};
      info.width = out_w;
      info.height = out_h;
      info.rgb32 = true;
      info.input_scale = 1;
      const struct input_driver *input = NULL;
      void *input_data = NULL;
      d3d = (d3d1x_video_state<api> *)driver->init(&info, &input, &input_data);
      ASSERT_NE(d3d, nullptr);
      driver->poke_interface(d3d, &poke);
      frame_info = {};
      frame_info.width = out_w;
      frame_info.height = out_h;
      frame_info.font_msg_pos_x = 0.25f;
      frame_info.font_msg_pos_y = 0.5f;
      frame_info.font_msg_color_r = 1.0f;
      frame_info.font_msg_color_g = 1.0f;
      frame_info.font_msg_color_b = 0.0f;
   }

   // A black core frame with msg over it.
   void draw(const char *msg)
   {
      std::vector<uint32_t> black(out_w * out_h, 0);
      ASSERT_TRUE(driver->frame(d3d, black.data(), out_w, out_h, 1, out_w * 4, msg, &frame_info));
   }

   // The output through the driver's own read-back (BGR, bottom row
   // first), top row first.
   std::vector<rgb> back_buffer()
   {
      struct video_viewport vp = {};
      driver->viewport_info(d3d, &vp);
      EXPECT_EQ(vp.width, out_w);
      EXPECT_EQ(vp.height, out_h);
      std::vector<uint8_t> bgr(out_w * out_h * 3);
      EXPECT_TRUE(driver->read_viewport(d3d, bgr.data(), false));
      std::vector<rgb> out(out_w * out_h);
      for (unsigned y = 0; y < out_h; y++)
         for (unsigned x = 0; x < out_w; x++)
         {
            const uint8_t *p = &bgr[((out_h - 1 - y) * out_w + x) * 3];
            out[y * out_w + x] = {p[2], p[1], p[0]};
         }
      return out;
   }

   d3d1x_video_state<api> *d3d = NULL;
   const struct video_poke_interface *poke = NULL;
   struct video_frame_info frame_info;
};
TYPED_TEST_SUITE(d3d1x_font_test, d3d1x_test_apis, d3d1x_test_names);

bool bitmap_lit(uint32_t code, unsigned row, unsigned column)
{
   unsigned bit = row * 5 + column;
   return (bitmap_font_table[code][bit / 8] >> (bit % 8)) & 1;
}

// The picture the bitmap font at scale 1 must give: a black screen, the
// shadow 2 pixels left and 2 down in the colour times 0.3, the text over
// it; the pen starts at (x * width, (1 - y) * height) and the glyph's top
// lies 8 rows above it.
std::vector<rgb> expected_bitmap_text(const std::vector<uint32_t> &codes, int pen_x, int pen_y, rgb color, rgb shadow,
                                      int line_height = 10)
{
   std::vector<rgb> out(out_w * out_h, rgb{0, 0, 0});
   for (int pass = 0; pass < 2; pass++)
   {
      int dx = pass == 0 ? -2 : 0, dy = pass == 0 ? 2 : 0;
      int x0 = pen_x, line = 0;
      for (uint32_t code : codes)
      {
         if (code == '\n')
         {
            line++;
            x0 = pen_x;
            continue;
         }
         for (unsigned row = 0; row < 10; row++)
            for (unsigned column = 0; column < 5; column++)
               if (bitmap_lit(code, row, column))
               {
                  int x = x0 + dx + (int)column, y = pen_y + dy + line * line_height - 8 + (int)row;
                  if (x >= 0 && y >= 0 && x < (int)out_w && y < (int)out_h)
                     out[y * out_w + x] = pass == 0 ? shadow : color;
               }
         x0 += 6;
      }
   }
   return out;
}

unsigned differences(const std::vector<rgb> &got, const std::vector<rgb> &want, std::string *first)
{
   unsigned wrong = 0;
   for (unsigned i = 0; i < got.size(); i++)
      if (!(got[i] == want[i]))
      {
         if (!wrong)
         {
            std::ostringstream text;
            text << "at (" << i % out_w << ", " << i / out_w << ") got " << got[i] << " want " << want[i];
            *first = text.str();
         }
         wrong++;
      }
   return wrong;
}

} // namespace

TYPED_TEST(d3d1x_font_test, the_osd_font_is_the_drivers_renderer_over_the_bitmap_font_without_a_file)
{
   if (stb_unicode_font_renderer.get_default_font())
      GTEST_SKIP() << "a default TrueType font exists";
   this->start("", 10.0f);
   struct font_handle *osd = font_driver_get_osd();
   ASSERT_NE(osd, nullptr);
   const std::string renderer = std::string(this->driver->ident) + "font";
   EXPECT_EQ(osd->renderer->ident, renderer);
   EXPECT_EQ(osd->renderer->get_line_metrics(osd->renderer_data), 10);
   EXPECT_EQ(font_driver_get_message_width(NULL, "Hello", 5), 30);
   // '?' stands in for what the font lacks; the length counts bytes.
   EXPECT_EQ(font_driver_get_message_width(NULL, "\u20AC\u20AC", 6), 12);
   EXPECT_EQ(font_driver_get_message_width(NULL, "Hello", 2), 12);

   // A render API without a renderer in this build gives no font.
   EXPECT_EQ(font_driver_init_first(this->d3d, NULL, false, false, 10.0f, RENDER_API_OPENGL), nullptr);
   struct font_handle *own = font_driver_init_first(this->d3d, "", false, false, 20.0f, TypeParam::font_api);
   ASSERT_NE(own, nullptr);
   EXPECT_EQ(own->renderer->ident, renderer);
   EXPECT_EQ(own->size, 20.0f);
   EXPECT_EQ(font_driver_get_message_width(own, "Hello", 5), 60);
   font_driver_free(own);

   // The driver's free frees the OSD font.
   this->driver->free(this->d3d);
   this->d3d = NULL;
   EXPECT_EQ(font_driver_get_osd(), nullptr);
}

TYPED_TEST(d3d1x_font_test, a_message_in_the_bitmap_font_lands_exactly_where_the_atlas_puts_it)
{
   if (stb_unicode_font_renderer.get_default_font())
      GTEST_SKIP() << "a default TrueType font exists";
   this->start("", 10.0f);
   const char *msg = "Hi! g\u20AC";
   this->draw(msg);
   std::vector<rgb> want = expected_bitmap_text({'H', 'i', '!', ' ', 'g', '?'}, 80, 120, {255, 255, 0}, {76, 76, 0});
   std::string first;
   EXPECT_EQ(differences(this->back_buffer(), want, &first), 0u) << first;
}

// Near the end of the sprite ring the shadow no longer fits behind the
// sprites already used: the ring starts again at its beginning, and the
// text still comes out whole.
TYPED_TEST(d3d1x_font_test, the_sprite_ring_starts_again_when_a_line_does_not_fit)
{
   if (stb_unicode_font_renderer.get_default_font())
      GTEST_SKIP() << "a default TrueType font exists";
   this->start("", 10.0f);
   this->d3d->sprites.offset = this->d3d->sprites.capacity - 3;
   this->draw("Hi! g\u20AC");
   EXPECT_EQ(this->d3d->sprites.offset, 12u); // six of shadow, six of text
   std::vector<rgb> want = expected_bitmap_text({'H', 'i', '!', ' ', 'g', '?'}, 80, 120, {255, 255, 0}, {76, 76, 0});
   std::string first;
   EXPECT_EQ(differences(this->back_buffer(), want, &first), 0u) << first;
   // A line longer than the whole ring is not drawn at all.
   std::string long_line(this->d3d->sprites.capacity + 1, 'x');
   this->draw(long_line.c_str());
   EXPECT_EQ(this->d3d->sprites.offset, 12u);
}

TYPED_TEST(d3d1x_font_test, lines_step_down_by_the_line_height_and_placement_follows_the_params)
{
   if (stb_unicode_font_renderer.get_default_font())
      GTEST_SKIP() << "a default TrueType font exists";
   this->start("", 10.0f);
   this->draw("AB\nC\nDE");
   std::string first;
   std::vector<rgb> want =
      expected_bitmap_text({'A', 'B', '\n', 'C', '\n', 'D', 'E'}, 80, 120, {255, 255, 0}, {76, 76, 0});
   EXPECT_EQ(differences(this->back_buffer(), want, &first), 0u) << first;

   // Parameters: red, right-aligned at three quarters across, a shadow
   // one pixel right and up at half alpha over black.
   struct font_params params = {};
   params.x = 0.75f;
   params.y = 0.25f;
   params.scale = 1.0f;
   params.drop_mod = 0.5f;
   params.drop_x = 1;
   params.drop_y = 1;
   params.drop_alpha = 0.5f;
   params.color = 0xFF0000FF;
   params.text_align = 1;
   std::vector<uint32_t> black(out_w * out_h, 0);
   // The text is drawn in the frame's sprite stage: through the statistics.
   this->frame_info.statistics_show = true;
   strlcpy(this->frame_info.stat_text, "XY", sizeof(this->frame_info.stat_text));
   this->frame_info.osd_stat_params = params;
   ASSERT_TRUE(this->driver->frame(this->d3d, black.data(), out_w, out_h, 2, out_w * 4, "", &this->frame_info));
   std::vector<rgb> got = this->back_buffer();
   // Pen at 240 - 12 = 228, 180; the shadow (127 * 0.5 over black) at +1, -1.
   std::vector<rgb> text(out_w * out_h, rgb{0, 0, 0});
   for (int pass = 0; pass < 2; pass++)
      for (unsigned i = 0; i < 2; i++)
         for (unsigned row = 0; row < 10; row++)
            for (unsigned column = 0; column < 5; column++)
               if (bitmap_lit("XY"[i], row, column))
               {
                  int x = 228 + 6 * (int)i + (int)column + (pass == 0 ? 1 : 0);
                  int y = 180 - 8 + (int)row + (pass == 0 ? -1 : 0);
                  text[y * out_w + x] = pass == 0 ? rgb{64, 0, 0} : rgb{255, 0, 0};
               }
   unsigned wrong = 0;
   for (unsigned i = 0; i < got.size(); i++)
   {
      const rgb &g = got[i], &w = text[i];
      // Blending rounds either way: allow one step.
      if (abs(g.r - w.r) > 1 || g.g != w.g || g.b != w.b)
         wrong++;
   }
   EXPECT_EQ(wrong, 0u);
}

TYPED_TEST(d3d1x_font_test, truetype_text_lights_the_rows_of_its_glyphs_and_measures_stbs_advances)
{
   this->start(dejavu_sans, 24.0f);
   struct font_handle *osd = font_driver_get_osd();
   ASSERT_NE(osd, nullptr);

   std::string bytes = test_read_file(dejavu_sans);
   ASSERT_FALSE(bytes.empty());
   stbtt_fontinfo info;
   const unsigned char *data = (const unsigned char *)bytes.data();
   ASSERT_TRUE(stbtt_InitFont(&info, data, stbtt_GetFontOffsetForIndex(data, 0)));
   float scale = stbtt_ScaleForMappingEmToPixels(&info, 24.0f);
   const char *msg = "HIH_";
   int advances = 0;
   for (const char *c = msg; *c; c++)
   {
      int advance = 0, bearing = 0;
      stbtt_GetGlyphHMetrics(&info, stbtt_FindGlyphIndex(&info, *c), &advance, &bearing);
      advances += (int)((float)advance * scale);
   }
   EXPECT_EQ(font_driver_get_message_width(NULL, msg, (unsigned)strlen(msg)), advances);

   this->frame_info.font_msg_color_b = 1.0f; // white
   this->draw(msg);
   std::vector<rgb> got = this->back_buffer();
   // Pen at (80, 120). Lit (text colour) pixels: the capitals reach from
   // the cap height (0.729 em, 17 pixels) down to the baseline row 119;
   // the underscore lies below the baseline; nothing left of the pen or
   // right of its end.
   int top = out_h, bottom = -1, left = out_w, right = -1, below_baseline = 0;
   for (unsigned y = 0; y < out_h; y++)
      for (unsigned x = 0; x < out_w; x++)
      {
         const rgb &c = got[y * out_w + x];
         if (c.r < 200 || c.b < 200)
            continue;
         top = std::min(top, (int)y);
         bottom = std::max(bottom, (int)y);
         left = std::min(left, (int)x);
         right = std::max(right, (int)x);
         if (y >= 120)
            below_baseline++;
      }
   EXPECT_NEAR(top, 120 - 17, 2);
   EXPECT_GE(bottom, 120);
   EXPECT_LE(bottom, 126);
   EXPECT_GT(below_baseline, 0);
   EXPECT_GE(left, 80);
   EXPECT_LE(left, 84);
   EXPECT_LT(right, 80 + advances);
   EXPECT_GT(right, 80 + advances - 6);
   // The rows between the top of the capitals and the baseline are lit
   // at the vertical strokes of 'H': no gap in the text.
   for (int y = top; y < 120; y++)
   {
      bool any = false;
      for (unsigned x = 80; x < 80 + (unsigned)advances; x++)
         any = any || (got[y * out_w + x].r >= 200 && got[y * out_w + x].b >= 200);
      EXPECT_TRUE(any) << "row " << y;
   }
}

// The whole road: a message pushed on the message queue reaches the running
// driver through the video front's frame and is drawn at the configured
// place in the configured colour.
template <class api> struct d3d1x_font_front : ::testing::Test
{
   void SetUp() override
   {
      video_test_setup();
   }
   void TearDown() override
   {
      video_test_teardown();
   }
};
TYPED_TEST_SUITE(d3d1x_font_front, d3d1x_test_apis, d3d1x_test_names);

TYPED_TEST(d3d1x_font_front, a_pushed_message_is_drawn_by_the_running_driver)
{
   if (stb_unicode_font_renderer.get_default_font())
      GTEST_SKIP() << "a default TrueType font exists";
   struct settings *s = config_get_ptr();
   strlcpy(s->arrays.video_driver, d3d1x_test_driver<TypeParam>()->ident, sizeof(s->arrays.video_driver));
   s->floats.video_scale = 1.0f;
   video_test_d3d11_settings();
   s->paths.video_font_path[0] = '\0';
   s->floats.video_font_size = 10.0f;
   s->floats.video_message_pos_x = 0.05f;
   s->floats.video_message_pos_y = 0.05f;
   s->floats.video_msg_color_r = 0.0f;
   s->floats.video_msg_color_g = 1.0f;
   s->floats.video_msg_color_b = 1.0f;
   memset(core_environment_hw_render_ptr(), 0, sizeof(struct kelo_hw_render_callback));
   bool threaded = false;
   ASSERT_TRUE(init_video(&threaded));
   ASSERT_STREQ(video_driver_get_ident(), d3d1x_test_driver<TypeParam>()->ident);
   // As the driver glue does once every driver has started.
   video_driver_set_active(true);

   runloop_msg_queue_push("Saved.", 1, 60, false);
   static uint16_t black[out_h][out_w];
   video_driver_frame(black, out_w, out_h, sizeof(black[0]));

   struct video_viewport vp = {};
   ASSERT_TRUE(video_driver_get_viewport_info(&vp));
   ASSERT_EQ(vp.width, out_w);
   ASSERT_EQ(vp.height, out_h);
   std::vector<uint8_t> bgr(out_w * out_h * 3);
   ASSERT_TRUE(video_driver_read_viewport(bgr.data(), false));
   std::vector<rgb> got(out_w * out_h);
   for (unsigned y = 0; y < out_h; y++)
      for (unsigned x = 0; x < out_w; x++)
      {
         const uint8_t *p = &bgr[((out_h - 1 - y) * out_w + x) * 3];
         got[y * out_w + x] = {p[2], p[1], p[0]};
      }
   // Pen at (0.05 * 320, 0.95 * 240) = (16, 228).
   std::vector<rgb> want = expected_bitmap_text({'S', 'a', 'v', 'e', 'd', '.'}, 16, 228, {0, 255, 255}, {0, 76, 76});
   std::string first;
   EXPECT_EQ(differences(got, want, &first), 0u) << first;
}
