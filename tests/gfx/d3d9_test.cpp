/*
 * Drives the Direct3D 9 video driver through its driver, poke and overlay interfaces and checks
 * the pixels it reads back. The fixture prepares the settings, start creates the driver and its
 * window, draw submits one core frame, and read_back with wrong_pixels compares the viewport with
 * the picture handed in. Settings that the driver takes up at init, such as the font size, are
 * changed before start, while message fields go into frame_info after it. The preset test needs no
 * device and looks only at parsed passes, and the last test goes through the video front instead
 * of start, so that the threaded wrapper is in use.
 */
#include "gfx/common/d3d9_common.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "config/configuration.h"
#include "gfx/common/win32_common.h"
#include "gfx/font_driver.h"
#include "gfx/video_front.h"
#include "gfx/video_shader_parse.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/formats/image.h"
#include "tests/gfx/video_test_support.h"

// The d3d9 driver drawn for real under the display (with the test HLSL
// compiler, through D3DX) and read back through read_viewport.

namespace
{

// wrong_pixels uses core_w as the row length of the picture, and draw derives its default pitch
// from it, so a picture of another width needs its own arguments and cannot go through
// wrong_pixels.
const unsigned core_w = 320, core_h = 240;

// Channels run from 0 to 255. The type stays an aggregate so that expected colours can be written
// as rgb{5, 0, 0}, and EXPECT_EQ needs the operator== below.
struct rgb
{
   int r, g, b;
   bool operator==(const rgb &o) const
   {
      return r == o.r && g == o.g && b == o.b;
   }
};

rgb rgb_of(uint32_t pixel)
{
   // The top byte is dropped: 0xFF2040C0 gives 0x20, 0x40, 0xC0.
   return {(int)(pixel >> 16 & 0xFF), (int)(pixel >> 8 & 0xFF), (int)(pixel & 0xFF)};
}

// Pixel (x, y) of a BGR read-back (bottom row first) of a width x height rectangle.
rgb bgr_at(const std::vector<uint8_t> &bgr, unsigned width, unsigned height, unsigned x, unsigned y)
{
   // Rows are packed without padding. In a 320 x 240 rectangle, pixel (10, 20) lies in stored row
   // 219, at byte (219 * 320 + 10) * 3 = 210270. The caller must keep y below height, as the
   // unsigned subtraction would wrap otherwise.
   const uint8_t *p = &bgr[((height - 1 - y) * width + x) * 3];
   return {p[2], p[1], p[0]};
}

// The vertex half common to each program cg_pass builds: it transforms the position and hands the
// texture coordinate on unchanged.
const char cg_vertex[] = "void main_vertex(float4 position : POSITION, float2 texCoord : TEXCOORD0,\n"
                         "   uniform float4x4 modelViewProj, out float4 oPosition : POSITION,\n"
                         "   out float2 oTex : TEXCOORD0)\n"
                         "{\n   oPosition = mul(modelViewProj, position);\n   oTex = texCoord;\n}\n";

// The arguments are pasted straight after the decal parameter, so a non-empty string has to begin
// with a comma. The body is a single expression, since it is placed between "return" and the
// semicolon.
std::string cg_pass(const std::string &arguments, const std::string &body)
{
   return std::string(cg_vertex) +
          "struct input { float2 video_size; float2 texture_size; float2 output_size; float frame_count; };\n"
          "float4 main_fragment(float2 tex : TEXCOORD0, uniform sampler2D decal : TEXUNIT0" +
          arguments + ") : COLOR\n{\n   return " + body + ";\n}\n";
}

struct d3d9_test : ::testing::Test
{
   void SetUp() override
   {
      // The test environment is set up first and the helper's settings applied next, so that the
      // overrides below have the last word. With smoothing off, a scaled pixel keeps the exact
      // colour of its source, which the pixel comparisons depend on.
      video_test_setup();
      struct settings *s = config_get_ptr();
      video_test_d3d11_settings();
      s->bools.video_scale_integer = false;
      s->bools.video_smooth = false;
      strlcpy(s->arrays.menu_driver, "null", sizeof(s->arrays.menu_driver));
   }

   void TearDown() override
   {
      // The pointer is still NULL in a test that never calls start. The driver is freed before the
      // environment it runs in is torn down.
      if (d3d)
         video_d3d9.free(d3d);
      video_test_teardown();
   }

   // Creates the driver with a width x height output and fetches its interface tables. It also
   // clears frame_info, so a test has to set message position and colour after this call.
   void start(unsigned width, unsigned height, bool rgb32 = true)
   {
      struct video_info info = {};
      info.width = width;
      info.height = height;
      info.rgb32 = rgb32;
      info.input_scale = 2;
      info.force_aspect = false;
      // Init wants somewhere to put an input driver; the tests have no use for the result.
      const struct input_driver *input = NULL;
      void *input_data = NULL;
      d3d = (struct d3d9_video_state *)video_d3d9.init(&info, &input, &input_data);
      ASSERT_NE(d3d, nullptr);
      video_d3d9.poke_interface(d3d, &poke);
      video_d3d9.overlay_interface(d3d, &overlay);
      frame_info = {};
      frame_info.width = width;
      frame_info.height = height;
   }

   // The pitch is in bytes: the default of 1280 fits 32-bit pixels, while a 16-bit core passes
   // core_w * 2. The constant 1 is the same for each frame, so the frame counts checked in the
   // tests come from the shader chain and not from this argument.
   bool draw(const void *pixels, unsigned width = core_w, unsigned height = core_h, unsigned pitch = core_w * 4,
             const char *msg = "")
   {
      return video_d3d9.frame(d3d, pixels, width, height, 1, pitch, msg, &frame_info);
   }

   struct video_viewport viewport()
   {
      struct video_viewport vp = {};
      video_d3d9.viewport_info(d3d, &vp);
      return vp;
   }

   // Sizes the buffer from the viewport as it is at the time of the call, so draw first if the
   // viewport is about to change. The 0x55 fill keeps bytes that were never written from passing
   // for black. A failed read is reported with EXPECT_TRUE because ASSERT_TRUE cannot be used in a
   // function that returns a value.
   std::vector<uint8_t> read_back()
   {
      struct video_viewport vp = viewport();
      std::vector<uint8_t> bgr((size_t)vp.width * vp.height * 3, 0x55);
      EXPECT_TRUE(video_d3d9.read_viewport(d3d, bgr.data(), false));
      return bgr;
   }

   // Pixels of the viewport that are not the core's picture scaled by scale.
   unsigned wrong_pixels(const std::vector<uint32_t> &picture, unsigned scale)
   {
      // Integer division maps each viewport pixel to its source: at scale 2, pixel (5, 3) is
      // compared with picture[1 * 320 + 2]. The viewport must not exceed the picture times scale,
      // or the index runs past the picture. An empty viewport would also count 0, so a test that
      // relies on its size checks that separately.
      struct video_viewport vp = viewport();
      std::vector<uint8_t> bgr = read_back();
      unsigned wrong = 0;
      for (unsigned y = 0; y < vp.height; y++)
         for (unsigned x = 0; x < vp.width; x++)
            wrong += !(bgr_at(bgr, vp.width, vp.height, x, y) == rgb_of(picture[(y / scale) * core_w + x / scale]));
      return wrong;
   }

   bool use_shader(enum video_shader_kind kind, const std::string &path)
   {
      return video_d3d9.set_shader(d3d, kind, path.c_str());
   }

   // Set by start and freed by TearDown; the two interface pointers below are filled in by the
   // driver at the same time.
   struct d3d9_video_state *d3d = NULL;
   const struct video_poke_interface *poke = NULL;
   const struct video_overlay_interface *overlay = NULL;
   struct video_frame_info frame_info;
   test_scratch_dir dir;
};

} // namespace

// Each row is written to a scratch file and parsed, then the last pass is checked to be scaled to
// the viewport at 1.0, whichever way the preset got there.
TEST(d3d9_preset, the_last_pass_reaches_the_viewport)
{
   test_scratch_dir dir;
   // All 26 passes ask for twice their source, the last one included. The expected count stays 26,
   // so no stock pass is appended and the last pass's own scale gives way to the viewport.
   std::string many = "shaders = 26\n";
   for (unsigned i = 0; i < 26; i++)
      many += "shader" + std::to_string(i) + " = p.cg\nscale_type" + std::to_string(i) + " = source\nscale" +
              std::to_string(i) + " = 2.0\n";
   struct row
   {
      const char *name;
      const char *file;
      std::string text;
      // The count after processing, including an appended stock pass: the scaled preset names one
      // shader and ends with two.
      unsigned passes;
      bool last_is_stock;
   } rows[] = {
      {"a scaled last pass gets a stock pass", "scaled.cgp",
       "shaders = 1\nshader0 = p.cg\nscale_type0 = absolute\n"
       "scale0 = 100\n",
       2, true},
      {"an unscaled last pass is scaled itself", "plain.cgp", "shaders = 2\nshader0 = p.cg\nshader1 = p.cg\n", 2,
       false},
      {"26 passes: the last is forced", "many.cgp", many, 26, false},
      {"a .cg file is one pass", "lone.cg", "", 1, false},
   };
   // One structure serves every row and the calls after the loop without being cleared in between,
   // so each call has to replace what the preset before it left.
   struct video_shader *shader = (struct video_shader *)calloc(1, sizeof(*shader));
   for (const row &r : rows)
   {
      std::string path = dir.file(r.file);
      ASSERT_TRUE(test_write_file(path, r.text));
      ASSERT_TRUE(d3d9_process_shader(path.c_str(), shader)) << r.name;
      ASSERT_EQ(shader->passes, r.passes) << r.name;
      // A stock pass is recognised by its empty source name.
      const struct video_shader_pass *last = &shader->pass[shader->passes - 1];
      EXPECT_EQ(last->source[0] == 0, r.last_is_stock) << r.name;
      EXPECT_TRUE(last->fbo.valid) << r.name;
      EXPECT_EQ(last->fbo.type_x, VIDEO_SCALE_VIEWPORT) << r.name;
      EXPECT_EQ(last->fbo.type_y, VIDEO_SCALE_VIEWPORT) << r.name;
      EXPECT_EQ(last->fbo.scale_x, 1.0f) << r.name;
      if (!strcmp(r.file, "lone.cg"))
      {
         // A lone .cg file has no preset to name its shader, so the path itself becomes the
         // source. The file can be empty because nothing is compiled here.
         EXPECT_EQ(std::string(shader->pass[0].source), path);
      }
   }
   // Earlier passes without a scale of their own follow their source.
   ASSERT_TRUE(d3d9_process_shader(dir.file("plain.cgp").c_str(), shader));
   EXPECT_TRUE(shader->pass[0].fbo.type_x == VIDEO_SCALE_SOURCE && shader->pass[0].fbo.scale_x == 1.0f);
   // A scaled first pass keeps its own scale.
   EXPECT_TRUE(d3d9_process_shader(dir.file("scaled.cgp").c_str(), shader));
   // The stock pass appended behind it takes over the viewport scaling, which leaves the absolute
   // 100 untouched.
   EXPECT_EQ(shader->pass[0].fbo.type_x, VIDEO_SCALE_ABSOLUTE);
   EXPECT_EQ(shader->pass[0].fbo.abs_x, 100u);

   // Without a path, one stock pass; an unreadable preset fails.
   ASSERT_TRUE(d3d9_process_shader(NULL, shader));
   EXPECT_EQ(shader->passes, 1u);
   EXPECT_EQ(shader->pass[0].source[0], 0);
   EXPECT_FALSE(d3d9_process_shader(dir.file("missing.cgp").c_str(), shader));
   free(shader);
}

TEST_F(d3d9_test, at_integer_scale_with_nearest_filtering_every_pixel_is_the_cores)
{
   // The window is exactly twice the core's size, so each core pixel covers a 2 x 2 block even
   // though the integer scale setting is off.
   start(core_w * 2, core_h * 2);
   std::vector<uint32_t> picture = video_test_core_picture(7);
   ASSERT_TRUE(draw(picture.data()));
   struct video_viewport vp = viewport();
   EXPECT_EQ(vp.x, 0);
   EXPECT_EQ(vp.y, 0);
   ASSERT_EQ(vp.width, core_w * 2);
   ASSERT_EQ(vp.height, core_h * 2);
   EXPECT_EQ(wrong_pixels(picture, 2), 0u);
}

TEST_F(d3d9_test, a_16_bit_core_and_a_null_frame)
{
   start(core_w, core_h, false);
   std::vector<uint16_t> picture(core_w * core_h);
   // The left 160 columns are red and the rest green, so the samples at x = 10 and x = 300 lie
   // well inside one colour each. Full 5-bit and 6-bit channels have to come out as 255.
   for (unsigned i = 0; i < picture.size(); i++)
      picture[i] = (uint16_t)(i % core_w < 160 ? 0xF800 : 0x07E0); // red, then green
   ASSERT_TRUE(draw(picture.data(), core_w, core_h, core_w * 2));
   std::vector<uint8_t> bgr = read_back();
   EXPECT_EQ(bgr_at(bgr, core_w, core_h, 10, 10), (rgb{255, 0, 0}));
   EXPECT_EQ(bgr_at(bgr, core_w, core_h, 300, 200), (rgb{0, 255, 0}));

   // Nothing is drawn for a null frame, and it is no failure.
   unsigned index = d3d9_hlsl_history_index(d3d->chain_data);
   // The history index moves on with each drawn frame, so an unchanged index shows that the chain
   // did not run.
   EXPECT_TRUE(draw(NULL));
   EXPECT_EQ(d3d9_hlsl_history_index(d3d->chain_data), index);
}

TEST_F(d3d9_test, a_letterboxed_read_back_holds_exactly_the_viewports_rows)
{
   start(640, 600);
   // The ratio value is set before the driver is told to apply it. At 4:3, a width of 640 gives a
   // height of 480; the 120 rows left of 600 are split evenly, which puts the viewport at y = 60.
   video_driver_set_aspect_ratio_value(4.0f / 3.0f);
   poke->set_aspect_ratio(d3d, 0);
   std::vector<uint32_t> picture = video_test_core_picture(3);
   ASSERT_TRUE(draw(picture.data()));
   struct video_viewport vp = viewport();
   EXPECT_EQ(vp.x, 0);
   EXPECT_EQ(vp.y, 60);
   ASSERT_EQ(vp.width, 640u);
   ASSERT_EQ(vp.height, 480u);
   EXPECT_EQ(vp.full_height, 600u);
   // The first row handed over is the picture's bottom one, the last its top.
   EXPECT_EQ(wrong_pixels(picture, 2), 0u);
}

TEST_F(d3d9_test, nine_frames_use_history_entries_0_to_7_and_then_0)
{
   start(core_w, core_h);
   std::vector<uint32_t> picture = video_test_core_picture(1);
   std::vector<unsigned> seen;
   for (unsigned i = 0; i < 9; i++)
   {
      // Read before the draw, so it is the entry this frame is about to use. The ninth frame finds
      // 0 again, while the frame count goes on to 9.
      seen.push_back(d3d9_hlsl_history_index(d3d->chain_data));
      ASSERT_TRUE(draw(picture.data()));
   }
   EXPECT_EQ(seen, (std::vector<unsigned>{0, 1, 2, 3, 4, 5, 6, 7, 0}));
   EXPECT_EQ(d3d9_hlsl_frame_count(d3d->chain_data), 9u);
}

TEST_F(d3d9_test, minimised_with_a_restore_pending_frames_are_skipped)
{
   start(core_w, core_h);
   std::vector<uint32_t> picture = video_test_core_picture(1);
   ASSERT_TRUE(draw(picture.data()));
   HWND window = win32_window_state_ptr()->main_window;
   ShowWindow(window, SW_MINIMIZE);
   // Without a window that is really minimised, the checks below would prove nothing.
   ASSERT_TRUE(IsIconic(window));
   // Set by hand to put the driver in the state it has after losing its device.
   d3d->restore_pending = true;
   uint64_t frames = d3d9_hlsl_frame_count(d3d->chain_data);
   EXPECT_TRUE(draw(picture.data()));
   EXPECT_TRUE(d3d->restore_pending);
   EXPECT_EQ(d3d9_hlsl_frame_count(d3d->chain_data), frames);

   // Shown again, the device is restored and the frame drawn.
   ShowWindow(window, SW_RESTORE);
   EXPECT_TRUE(draw(picture.data()));
   EXPECT_FALSE(d3d->restore_pending);
   // One frame had been counted before the restore, so a count of 1 and not 2 shows that counting
   // started again from zero.
   EXPECT_EQ(d3d9_hlsl_frame_count(d3d->chain_data), 1u);
}

TEST_F(d3d9_test, shader_kinds_and_a_pass_that_counts_frames)
{
   start(core_w, core_h);
   // frame_count modulo 100 in red: 5 at frame 105.
   ASSERT_TRUE(test_write_file(dir.file("count.cg"),
                               cg_pass(", uniform input IN", "float4(IN.frame_count / 255.0, 0.0, 0.0, 1.0)")));
   ASSERT_TRUE(test_write_file(dir.file("count.cgp"),
                               "shaders = 1\nshader0 = count.cg\nframe_count_mod0 = 100\nfilter_linear0 = false\n"));
   ASSERT_TRUE(use_shader(VIDEO_SHADER_CG, dir.file("count.cgp")));
   std::vector<uint32_t> picture = video_test_core_picture(1);
   // This draws 106 frames, counted from 0, so the last one has count 105. Modulo 100 that is 5,
   // and 5 / 255 is read back as red 5; without the modulo it would be 105.
   for (unsigned i = 0; i <= 105; i++)
      ASSERT_TRUE(draw(picture.data()));
   EXPECT_EQ(bgr_at(read_back(), core_w, core_h, 5, 5), (rgb{5, 0, 0}));

   // GLSL is not for this driver: the stock pass shows the frame as it is.
   EXPECT_TRUE(use_shader(VIDEO_SHADER_GLSL, dir.file("count.cgp")));
   // The call succeeds, yet no path is kept, so the driver does not report a preset it is not
   // showing.
   EXPECT_EQ(d3d->shader_path, nullptr);
   ASSERT_EQ(d3d->shader->passes, 1u);
   EXPECT_EQ(d3d->shader->pass[0].source[0], 0);
   ASSERT_TRUE(draw(picture.data()));
   EXPECT_EQ(wrong_pixels(picture, 1), 0u);

   // A preset that does not load keeps the shader there was.
   ASSERT_TRUE(use_shader(VIDEO_SHADER_CG, dir.file("count.cgp")));
   EXPECT_FALSE(use_shader(VIDEO_SHADER_CG, dir.file("missing.cgp")));
   EXPECT_STREQ(d3d->shader_path, dir.file("count.cgp").c_str());
   // The modulo comes from count.cgp, so the parsed passes have survived the failed load as well
   // as the path.
   EXPECT_EQ(d3d->shader->pass[0].frame_count_mod, 100u);
}

// Follows the texture that feeds the last pass, from the creation of the chain to a change of
// viewport. Its format is chosen in one way when the chain is built and in another when the
// texture is sized again.
TEST_F(d3d9_test, a_float_last_pass_makes_the_resized_targets_float)
{
   start(core_w * 2, core_h * 2);
   ASSERT_TRUE(test_write_file(dir.file("copy.cg"), cg_pass("", "tex2D(decal, tex)")));
   // The middle pass follows the viewport, so that its output (and the
   // last pass's input) is sized again once the viewport is known.
   ASSERT_TRUE(test_write_file(dir.file("float.cgp"), "shaders = 3\n"
                                                      "shader0 = copy.cg\nscale_type0 = source\nscale0 = 1.0\n"
                                                      "shader1 = copy.cg\nscale_type1 = viewport\nscale1 = 0.5\n"
                                                      "shader2 = copy.cg\nfloat_framebuffer2 = true\n"));
   ASSERT_TRUE(use_shader(VIDEO_SHADER_CG, dir.file("float.cgp")));
   ASSERT_EQ(d3d9_hlsl_pass_count(d3d->chain_data), 3u);
   D3DSURFACE_DESC desc;
   // add_pass takes each target's format from the pass that renders into it.
   ASSERT_TRUE(d3d9_hlsl_pass_texture_desc(d3d->chain_data, 2, &desc));
   EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);

   std::vector<uint32_t> picture = video_test_core_picture(9);
   ASSERT_TRUE(draw(picture.data()));
   ASSERT_TRUE(d3d9_hlsl_pass_texture_desc(d3d->chain_data, 2, &desc));
   EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
   EXPECT_EQ(desc.Width, 512u); // half the 640-pixel viewport, to a power of two
   // Half of 480 is 240, rounded up to 256.
   EXPECT_EQ(desc.Height, 256u);

   // A square viewport (480 x 480) sizes the last pass's input again.
   // What the video front does for the configured ratio, then the driver.
   config_get_ptr()->floats.video_aspect_ratio = 1.0f;
   video_driver_set_viewport_config();
   video_driver_set_aspect_ratio_value(video_aspect_ratio_table()[ASPECT_RATIO_CONFIG].value);
   poke->set_aspect_ratio(d3d, ASPECT_RATIO_CONFIG);
   ASSERT_TRUE(draw(picture.data()));
   EXPECT_EQ(viewport().width, 480u);
   ASSERT_TRUE(d3d9_hlsl_pass_texture_desc(d3d->chain_data, 2, &desc));
   // Half of 480 is 240, so the width drops from 512 to 256 and the texture is made again. This
   // time the format follows the last pass, which asks for a float framebuffer.
   EXPECT_EQ(desc.Format, D3DFMT_A32B32G32R32F);
   EXPECT_EQ(desc.Width, 256u);
   EXPECT_EQ(desc.Height, 256u);
   // The first target kept its size and so its format.
   ASSERT_TRUE(d3d9_hlsl_pass_texture_desc(d3d->chain_data, 1, &desc));
   EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
}

TEST_F(d3d9_test, the_menu_texture_covers_the_frame_and_overlays_check_their_index)
{
   start(core_w, core_h);
   // The pixels are opaque, so nothing of the core's picture may show through at the places
   // checked below.
   std::vector<uint32_t> menu(64 * 32, 0xFF2040C0u);
   poke->set_texture_frame(d3d, menu.data(), true, 64, 32, 1.0f);
   poke->set_texture_enable(d3d, true, false);
   std::vector<uint32_t> picture = video_test_core_picture(2);
   ASSERT_TRUE(draw(picture.data()));
   std::vector<uint8_t> bgr = read_back();
   // The quad has no half-pixel shift: column 0 lies on its edge.
   EXPECT_EQ(bgr_at(bgr, core_w, core_h, 1, 0), (rgb{0x20, 0x40, 0xC0}));
   EXPECT_EQ(bgr_at(bgr, core_w, core_h, 319, 239), (rgb{0x20, 0x40, 0xC0}));

   // 16-bit menu pixels are widened nibble by nibble.
   std::vector<uint16_t> menu16(64 * 32, 0x3C9F); // r 3, g 12, b 9, a 15
   // The menu is still enabled from before. A nibble is repeated to fill a byte: 3 becomes 0x33,
   // 12 becomes 0xCC and 9 becomes 0x99.
   poke->set_texture_frame(d3d, menu16.data(), false, 64, 32, 1.0f);
   ASSERT_TRUE(draw(picture.data()));
   EXPECT_EQ(bgr_at(read_back(), core_w, core_h, 100, 100), (rgb{0x33, 0xCC, 0x99}));
   poke->set_texture_enable(d3d, false, false);

   struct texture_image image = {};
   std::vector<uint32_t> pixels(4, 0xFFFFFFFFu);
   image.width = image.height = 2;
   image.pixels = pixels.data();
   ASSERT_TRUE(overlay->load(d3d, &image, 1));
   overlay->vertex_geom(d3d, 0, 0.0f, 0.0f, 1.0f, 1.0f);
   // The rectangle is given from the top left and stored with y pointing up: y becomes 1 - 0 = 1
   // and the height turns negative.
   EXPECT_EQ(d3d->overlays[0].vert_rect.x, 0.0f);
   EXPECT_EQ(d3d->overlays[0].vert_rect.y, 1.0f);
   EXPECT_EQ(d3d->overlays[0].vert_rect.w, 1.0f);
   EXPECT_EQ(d3d->overlays[0].vert_rect.h, -1.0f);
   // An index past the count is ignored.
   overlay->vertex_geom(d3d, 1, 0.5f, 0.5f, 0.5f, 0.5f);
   overlay->set_alpha(d3d, 7, 1.0f);
   EXPECT_EQ(d3d->overlays_count, 1u);
   struct texture_image empty = {};
   // An image without size or pixels is refused.
   EXPECT_FALSE(overlay->load(d3d, &empty, 1));
}

TEST_F(d3d9_test, textures_load_with_their_filter_and_unload)
{
   start(core_w, core_h);
   std::vector<uint32_t> pixels(8 * 8, 0xFF00FF00u);
   struct texture_image image = {8, 8, pixels.data(), true};
   // Filters 0 and 1 are expected to have no mipmaps, 2 and 3 to have them generated.
   for (unsigned filter = 0; filter < 4; filter++)
   {
      uintptr_t id = poke->load_texture(d3d, &image, false, filter);
      ASSERT_NE(id, 0u) << filter;
      // The id is the texture pointer itself, which is what lets the test ask Direct3D for its
      // description.
      IDirect3DTexture9 *texture = (IDirect3DTexture9 *)id;
      D3DSURFACE_DESC desc;
      ASSERT_TRUE(SUCCEEDED(texture->GetLevelDesc(0, &desc)));
      EXPECT_EQ(desc.Width, 8u);
      EXPECT_EQ((desc.Usage & D3DUSAGE_AUTOGENMIPMAP) != 0, filter >= 2) << filter;
      poke->unload_texture(d3d, id);
   }
   // Asked for the video thread without one: nothing is made.
   EXPECT_EQ(poke->load_texture(d3d, &image, true, 0), 0u);
}

TEST_F(d3d9_test, a_message_lights_its_colour_inside_its_rectangle)
{
   // Set before start, because the font is made while the driver starts up.
   config_get_ptr()->floats.video_font_size = 24.0f;
   start(core_w * 2, core_h * 2);
   ASSERT_NE(font_driver_get_osd(), nullptr);
   EXPECT_STREQ(font_driver_get_osd()->renderer->ident, "d3dxfont");
   frame_info.font_msg_pos_x = 0.25f;
   frame_info.font_msg_pos_y = 0.5f;
   frame_info.font_msg_color_r = 1.0f;
   frame_info.font_msg_color_g = 1.0f;
   frame_info.font_msg_color_b = 0.0f;
   // On a black picture, yellow pixels can come from the message alone.
   std::vector<uint32_t> black(core_w * core_h, 0);
   ASSERT_TRUE(draw(black.data(), core_w, core_h, core_w * 4, "WWW"));
   struct video_viewport vp = viewport();
   std::vector<uint8_t> bgr = read_back();
   unsigned lit = 0, outside = 0;
   for (unsigned y = 0; y < vp.height; y++)
      for (unsigned x = 0; x < vp.width; x++)
      {
         rgb p = bgr_at(bgr, vp.width, vp.height, x, y);
         // The thresholds leave room for blended edges, which are darker than the full colour and
         // are not counted.
         if (p.r > 200 && p.g > 200 && p.b < 60)
         {
            // The message starts at 0.25 * 640 = 160 and 0.5 * 480 = 240. A line is 24 * 1.2 =
            // 28.8 pixels high, so rows 212 to 268 are allowed.
            lit++;
            // Left from x, its top a line's ascent above y (from the bottom).
            outside += x < 160 || y < 240 - 24 * 1.2 || y > 240 + 24 * 1.2;
         }
      }
   // Makes sure text was drawn at all; otherwise the check for stray pixels would pass on an empty
   // screen.
   EXPECT_GT(lit, 50u);
   EXPECT_EQ(outside, 0u);
}

TEST_F(d3d9_test, a_message_measures_as_gdi_measures_its_utf16_text)
{
   config_get_ptr()->floats.video_font_size = 20.0f;
   start(core_w, core_h);
   // Each accented letter takes two bytes in UTF-8, so the text is 11 bytes long but 8 UTF-16
   // units.
   const char *msg = "Caf\xC3\xA9 \xC3\xA9t\xC3\xA9";
   int width = font_driver_get_message_width(NULL, msg, (unsigned)strlen(msg));

   // The same font made again, measured by GDI in its own device context.
   D3DXFONT_DESCA desc = {};
   // These fields have to match the driver's own font, or the two widths could not be compared.
   desc.Height = 24; // the size and a fifth
   desc.Weight = FW_NORMAL;
   desc.MipLevels = 1;
   desc.CharSet = DEFAULT_CHARSET;
   desc.OutputPrecision = OUT_TT_PRECIS;
   strlcpy(desc.FaceName, "Verdana", sizeof(desc.FaceName));
   ID3DXFont *font = NULL;
   ASSERT_TRUE(SUCCEEDED(d3d9_library_get()->create_font_indirect(d3d->device, &desc, &font)));
   SIZE size = {};
   EXPECT_TRUE(GetTextExtentPoint32W(font->GetDC(), L"Caf\u00e9 \u00e9t\u00e9", 8, &size));
   SIZE cut = {};
   EXPECT_TRUE(GetTextExtentPoint32W(font->GetDC(), L"Caf\u00e9 \u00e9t", 7, &cut));
   // The device context belongs to the font, so both measurements are taken before the release.
   font->Release();
   EXPECT_GT(width, 0);
   // Ten bytes end between the two bytes of the last letter, so the expected width is that of the
   // first 7 characters.
   EXPECT_EQ(width, size.cx);
   // A cut inside the last character measures the text before it.
   EXPECT_EQ(font_driver_get_message_width(NULL, msg, (unsigned)strlen(msg) - 1), cut.cx);
}

// Behind the threaded wrapper the device is the video thread's: a texture
// asked for on the main thread is made there, and the frames show.
TEST_F(d3d9_test, behind_the_wrapper_textures_are_made_on_the_video_thread)
{
   // This test leaves d3d at NULL and has the video front create the driver, so TearDown has no
   // driver of its own to free.
   struct settings *s = config_get_ptr();
   strlcpy(s->arrays.video_driver, "d3d9", sizeof(s->arrays.video_driver));
   s->floats.video_scale = 1.0f;
   video_driver_set_pixel_format(KELO_PIXEL_FORMAT_XRGB8888);
   *video_driver_threaded_setting_ptr() = true;
   bool threaded = false;
   bool started = init_video(&threaded);
   *video_driver_threaded_setting_ptr() = false;
   // Checked only after the threaded setting is back to false, so a failure here does not leave it
   // switched on for later tests.
   ASSERT_TRUE(started);
   ASSERT_TRUE(threaded);
   EXPECT_STREQ(video_driver_get_ident(), "d3d9");
   video_driver_set_active(true);

   std::vector<uint32_t> pixels(4 * 4, 0xFF336699u);
   struct texture_image image = {4, 4, pixels.data(), true};
   uintptr_t id = 0;
   ASSERT_TRUE(video_driver_texture_load(&image, 0, &id));
   D3DSURFACE_DESC desc;
   // The description is read on the main thread from a texture that was made on the video thread.
   ASSERT_TRUE(SUCCEEDED(((IDirect3DTexture9 *)id)->GetLevelDesc(0, &desc)));
   EXPECT_EQ(desc.Width, 4u);
   EXPECT_TRUE(video_driver_texture_unload(&id));

   std::vector<uint32_t> picture = video_test_core_picture(5);
   video_driver_frame(picture.data(), core_w, core_h, core_w * 4);
   struct video_viewport vp = {};
   ASSERT_TRUE(video_driver_get_viewport_info(&vp));
   ASSERT_EQ(vp.width, core_w);
   std::vector<uint8_t> bgr(vp.width * vp.height * 3);
   // The frame is handed over and drawn on the video thread.
   bool shown = false;
   // Polls up to 600 times, 50 ms apart, so it gives up after about 30 seconds of waiting.
   for (int attempt = 0; attempt < 600 && !shown; attempt++)
   {
      Sleep(50);
      // The read comes first because it fills the buffer that bgr_at looks into; a failed read
      // counts as not shown yet. Picture 5 is expected to hold 10, 20, 5 at column 10, row 20.
      shown =
         video_driver_read_viewport(bgr.data(), false) && bgr_at(bgr, vp.width, vp.height, 10, 20) == rgb{10, 20, 5};
   }
   EXPECT_TRUE(shown);
}
