/*
 * Writes shader text to a scratch directory, gives its path to the driver, draws a synthetic core
 * picture and compares what comes back with a colour worked out per pixel, once per Direct3D api.
 * The fixture holds the driver state in d3d: start fills it, the helpers that set, draw and read
 * go through it, and TearDown frees it. Colours are matched exactly, so the shaders put out
 * multiples of 1/255. Several tests also look straight into that state for texture handles, stale
 * flags and preset fields.
 */
#include "tests/gfx/d3d1x_test_support.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "config/configuration.h"
#include "core/core_environment.h"
#include "gfx/video_front.h"
#include "gfx/video_shader_parse.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/log/log.h"
#include "run/paths.h"
#include "tests/gfx/slang_test_support.h"
#include "tests/gfx/video_test_support.h"

// Slang presets on the d3d10 and d3d11 drivers drawn for real under the display and
// read back through read_viewport: history, feedback, frame counts, pass
// targets, parameters, the hardware core's slot and preset changes.

namespace
{

// The default window is twice this size each way, so one core pixel covers a 2 x 2 block of the
// output; that is where the x / 2 and y / 2 in the expected colours come from.
const unsigned core_w = 320, core_h = 240;

struct rgb
{
   int r, g, b;
   bool operator==(const rgb &o) const
   {
      return r == o.r && g == o.g && b == o.b;
   }
};

// A pass whose fragment stage ends in `color` (a vec4 expression), with
// push constants `members` and extra declarations (textures).
std::string pass_text(const std::string &color, const std::string &members = "", const std::string &declarations = "",
                      const std::string &parameters = "")
{
   std::string push = members.empty() ? "" : "layout(push_constant) uniform Push\n{\n" + members + "} params;\n";
   return slang_test_pass(push + parameters, declarations + "void main()\n{\n   FragColor = " + color + ";\n}\n");
}

template <class api> struct d3d1x_slang : ::testing::Test
{
   const struct video_driver *driver = d3d1x_test_driver<api>();

   void SetUp() override
   {
      video_test_setup();
      video_test_d3d11_settings();
      struct settings *s = config_get_ptr();
      s->bools.video_scale_integer = false;
      strlcpy(s->arrays.menu_driver, "null", sizeof(s->arrays.menu_driver));
      // The callback record is shared by the whole process. Clearing it before and after each test
      // keeps one test's hardware context request from reaching the next start.
      memset(core_environment_hw_render_ptr(), 0, sizeof(struct kelo_hw_render_callback));
      *log_verbosity_flag() = true;
   }

   // A test that frees the driver itself has to set d3d to NULL, or it would be freed a second
   // time here. The driver goes first, before the callback, the preset and the video state are
   // reset.
   void TearDown() override
   {
      if (d3d)
         driver->free(d3d);
      memset(core_environment_hw_render_ptr(), 0, sizeof(struct kelo_hw_render_callback));
      runloop_set_shader_preset(NULL);
      video_test_teardown();
   }

   // Opens the driver and keeps its state typed, so tests can read its fields. Settings, the
   // hardware callback and the preset in force must be set before the call, because the driver is
   // initialised here.
   void start(unsigned width = core_w * 2, unsigned height = core_h * 2)
   {
      struct video_info info = {};
      info.width = width;
      info.height = height;
      info.rgb32 = true;
      info.input_scale = 2;
      const struct input_driver *input = NULL;
      void *input_data = NULL;
      d3d = (d3d1x_video_state<api> *)driver->init(&info, &input, &input_data);
      ASSERT_NE(d3d, nullptr);
      frame_info = {};
      frame_info.width = width;
      frame_info.height = height;
   }

   // Returns the full path. Presets name their passes by bare file name, which works because they
   // are written to the same directory. gtest's ASSERT macros cannot be used in a function that
   // returns a value, hence the EXPECT.
   std::string write(const std::string &name, const std::string &text)
   {
      EXPECT_TRUE(test_write_file(dir.file(name), text));
      return dir.file(name);
   }

   bool set(const std::string &path)
   {
      return driver->set_shader(d3d, VIDEO_SHADER_SLANG, path.c_str());
   }

   // The core's picture, every pixel (x, y, blue).
   void draw(unsigned blue, uint64_t frame_count = 0, const void *pixels = nullptr)
   {
      // Red and green wrap at 256: with blue 5, pixel (300, 10) is 0x2C0A05, since 300 & 0xFF is
      // 44. The top byte stays 0.
      std::vector<uint32_t> picture(core_w * core_h);
      for (unsigned y = 0; y < core_h; y++)
         for (unsigned x = 0; x < core_w; x++)
            picture[y * core_w + x] = (x & 0xFF) << 16 | (y & 0xFF) << 8 | (blue & 0xFF);
      ASSERT_TRUE(driver->frame(d3d, pixels ? pixels : picture.data(), core_w, core_h, frame_count, core_w * 4, "",
                                &frame_info));
   }

   // The output rectangle as the screenshot sees it, top row first.
   std::vector<rgb> picture(unsigned *width = nullptr)
   {
      struct video_viewport vp = {};
      driver->viewport_info(d3d, &vp);
      std::vector<uint8_t> bgr(vp.width * vp.height * 3);
      EXPECT_TRUE(driver->read_viewport(d3d, bgr.data(), false));
      std::vector<rgb> out(vp.width * vp.height);
      for (unsigned y = 0; y < vp.height; y++)
         for (unsigned x = 0; x < vp.width; x++)
         {
            // read_viewport gives BGR with the bottom row first. At 480 rows, output row 0 is read
            // from stored row 479, and byte 2 of each triple is red.
            const uint8_t *p = &bgr[((vp.height - 1 - y) * vp.width + x) * 3];
            out[y * vp.width + x] = {p[2], p[1], p[0]};
         }
      if (width)
         *width = vp.width;
      return out;
   }

   // How many pixels differ from the colour want(x, y).
   template <typename function> unsigned wrong(const function &want)
   {
      // picture sets the width, which then turns the flat index into coordinates: at 640 wide, i =
      // 1285 is x = 5, y = 2.
      unsigned width = 0;
      std::vector<rgb> got = picture(&width);
      unsigned count = 0;
      for (size_t i = 0; i < got.size(); i++)
         if (!(got[i] == want((unsigned)(i % width), (unsigned)(i / width))))
            count++;
      return count;
   }

   test_scratch_dir dir;
   d3d1x_video_state<api> *d3d = NULL;
   struct video_frame_info frame_info;
};

TYPED_TEST_SUITE(d3d1x_slang, d3d1x_test_apis, d3d1x_test_names);

TYPED_TEST(d3d1x_slang, set_shader_takes_slang_only_and_a_null_path_removes_the_preset)
{
   this->start();
   std::string path = this->write("plain.slang", pass_text("texture(Source, vTexCoord)"));
   EXPECT_FALSE(this->driver->set_shader(this->d3d, VIDEO_SHADER_GLSL, path.c_str()));
   EXPECT_EQ(this->d3d->shader_preset, nullptr);
   EXPECT_TRUE(this->set(path));
   ASSERT_NE(this->d3d->shader_preset, nullptr);
   // Nothing has been drawn yet: loading only marks the pass targets and the history as out of
   // date. The next frame makes the targets, as pass_targets_follow_the_scale_rules checks.
   EXPECT_TRUE(this->d3d->targets_stale);
   EXPECT_TRUE(this->d3d->history_stale);
   EXPECT_TRUE(this->driver->set_shader(this->d3d, VIDEO_SHADER_SLANG, NULL));
   EXPECT_EQ(this->d3d->shader_preset, nullptr);
   EXPECT_EQ(this->d3d->passes[0].shader.ps, nullptr);
   EXPECT_FALSE(this->set(this->dir.file("missing.slangp")));
}

// The pass shows the blue of the frames two and one before and of the
// current one: after three frames with a history of 2, texture 1 holds the
// previous frame and texture 2 the one before it.
TYPED_TEST(d3d1x_slang, a_history_of_two_after_three_frames)
{
   this->start();
   std::string pass = pass_text("vec4(texture(OriginalHistory2, vTexCoord).b, texture(OriginalHistory1, vTexCoord).b, "
                                "texture(Original, vTexCoord).b, 1.0)",
                                "",
                                "layout(set = 0, binding = 3) uniform sampler2D OriginalHistory1;\n"
                                "layout(set = 0, binding = 4) uniform sampler2D OriginalHistory2;\n"
                                "layout(set = 0, binding = 5) uniform sampler2D Original;\n");
   ASSERT_TRUE(this->set(this->write("history.slang", pass)));
   // A bare .slang file has no preset keys, so the size can only come from the OriginalHistory
   // samplers the shader declares.
   EXPECT_EQ(this->d3d->shader_preset->history_size, 2u);
   this->draw(10);
   this->draw(20);
   // After frames 10 and 20 the slots hold 20, 10 and the oldest record. The third draw moves that
   // record to slot 0 and shifts the others, leaving 30, 20, 10, so no texture is made for the new
   // frame.
   auto *oldest = this->d3d->frame.texture[2].handle;
   this->draw(30);
   EXPECT_EQ(this->d3d->frame.texture[0].handle, oldest) << "the oldest record takes the new frame";
   EXPECT_EQ(this->wrong([](unsigned, unsigned) { return rgb{10, 20, 30}; }), 0u);
   EXPECT_EQ(this->d3d->frame.texture[3].handle, nullptr);
}

TYPED_TEST(d3d1x_slang, the_frame_count_with_and_without_a_modulus)
{
   this->start();
   struct count_case
   {
      uint32_t modulus;
      uint64_t frame;
      uint32_t seen;
   };
   // The modulus is taken from the full 64-bit count before it is cut to 32 bits: 4294967303 % 100
   // is 3, while cutting first would give 7. A modulus of 0 means none, and only the cut applies.
   const count_case cases[] = {
      {0, 250, 250},
      {100, 250, 50},
      {100, 99, 99},
      {100, 100, 0},
      {0, (1ull << 32) + 7, 7}, // the low 32 bits
      {100, (1ull << 32) + 7, 3},
   };
   std::string pass = pass_text("vec4(float(params.FrameCount & 255u) / 255.0, 0.0, 0.0, 1.0)", "uint FrameCount;\n");
   std::string path = this->write("count.slang", pass);
   for (const count_case &c : cases)
   {
      SCOPED_TRACE(std::to_string(c.modulus) + " " + std::to_string(c.frame));
      ASSERT_TRUE(this->set(path));
      // The modulus is written into the loaded preset, so this has to follow set, which loads a
      // new one for each case.
      this->d3d->shader_preset->pass[0].frame_count_mod = c.modulus;
      this->draw(0, c.frame);
      EXPECT_EQ(this->d3d->passes[0].frame_count, c.seen);
      EXPECT_EQ(this->wrong([&](unsigned, unsigned) { return rgb{(int)(c.seen & 255), 0, 0}; }), 0u);
   }
}

// Pass targets by the scale rules; the output rectangle is 640 x 480.
TYPED_TEST(d3d1x_slang, pass_targets_follow_the_scale_rules)
{
   this->start();
   struct scale_case
   {
      const char *keys; // of pass 0, the first of two passes
      const char *last; // of pass 1
      unsigned w0, h0;  // pass 0's target
      bool last_has_target;
      unsigned w1, h1;
   };
   // Source scales count from the pass's input: 320 x 240 for pass 0 and pass 0's target for pass
   // 1. In the fourth case pass 0 becomes 640 x 480 and pass 1 at 1.0 stays there, which equals
   // the output, so pass 1 needs no target. In the second, 320 * 0.001 is 0.32, cut to 0.
   const scale_case cases[] = {
      {"", "", 320, 240, false, 640, 480},                                       // the frame's size, then the output's
      {"scale_type0 = source\nscale0 = 0.001\n", "", 640, 480, false, 640, 480}, // truncated to 0: the output's
      {"scale_type0 = viewport\nscale0 = 0.5\n", "", 320, 240, false, 640, 480},
      {"scale_type0 = source\nscale0 = 2.0\n", "scale_type1 = source\nscale1 = 1.0\n", 640, 480, false, 640, 480},
      {"scale_type0 = absolute\nscale_x0 = 100\nscale_y0 = 50\n", "scale_type1 = viewport\nscale1 = 0.5\n", 100, 50,
       true, 320, 240},
      {"", "scale_type1 = absolute\nscale_x1 = 64\nscale_y1 = 32\n", 320, 240, true, 64, 32},
   };
   this->write("pass.slang", pass_text("texture(Source, vTexCoord)"));
   for (const scale_case &c : cases)
   {
      SCOPED_TRACE(std::string(c.keys) + "|" + c.last);
      std::string preset = std::string("shaders = 2\nshader0 = pass.slang\nshader1 = pass.slang\nfilter_linear0 = "
                                       "false\nfilter_linear1 = false\n") +
                           c.keys + c.last;
      ASSERT_TRUE(this->set(this->write("scale.slangp", preset)));
      this->draw(5);
      EXPECT_FALSE(this->d3d->targets_stale);
      EXPECT_EQ(this->d3d->passes[0].target.desc.Width, c.w0);
      EXPECT_EQ(this->d3d->passes[0].target.desc.Height, c.h0);
      EXPECT_NE(this->d3d->passes[0].target.handle, nullptr);
      // A last pass of the output's size draws without a target of its own, so its handle is null,
      // yet its size fields are still filled in.
      EXPECT_EQ(this->d3d->passes[1].target.handle != nullptr, c.last_has_target);
      EXPECT_EQ(this->d3d->passes[1].target.size[0], (float)c.w1);
      EXPECT_EQ(this->d3d->passes[1].target.size[1], (float)c.h1);
   }
}

// Each frame adds 1 to what the pass drew the frame before; the first
// frame reads a fresh texture, which is black. The last pass, at the
// output's size, keeps a target of its own for its feedback.
TYPED_TEST(d3d1x_slang, a_feedback_pass_accumulates_from_black)
{
   this->start();
   std::string pass =
      pass_text("vec4(texture(PassFeedback0, vTexCoord).r + 1.0 / 255.0, texture(Source, vTexCoord).gb, 1.0)", "",
                "layout(set = 0, binding = 3) uniform sampler2D PassFeedback0;\n");
   ASSERT_TRUE(this->set(this->write("feedback.slang", pass)));
   EXPECT_TRUE(this->d3d->shader_preset->pass[0].feedback);
   for (unsigned i = 0; i < 5; i++)
      this->draw(9);
   EXPECT_NE(this->d3d->passes[0].target.handle, nullptr);
   EXPECT_NE(this->d3d->passes[0].feedback.handle, nullptr);
   // Red runs 1, 2, 3, 4, 5 over the five draws. Green is the core's row, two output rows to each.
   EXPECT_EQ(this->wrong([](unsigned, unsigned y) { return rgb{5, (int)((y / 2) & 255), 9}; }), 0u);
}

// The menu changes a value through get_current_shader; the next frame's
// constant buffer has it.
TYPED_TEST(d3d1x_slang, a_changed_parameter_reaches_the_next_frame)
{
   this->start();
   std::string pass = pass_text("vec4(params.Level, 0.0, 0.0, 1.0)", "float Level;\n", "",
                                "#pragma parameter Level \"Level\" 0.2 0.0 1.0 0.01\n");
   ASSERT_TRUE(this->set(this->write("level.slang", pass)));
   this->draw(0);
   EXPECT_EQ(this->wrong([](unsigned, unsigned) { return rgb{51, 0, 0}; }), 0u);
   const struct video_poke_interface *poke = NULL;
   this->driver->poke_interface(this->d3d, &poke);
   struct video_shader *shader = poke->get_current_shader(this->d3d);
   // It has to be the driver's own preset, not a copy: the test writes current in place and calls
   // nothing else before the next draw.
   ASSERT_EQ(shader, this->d3d->shader_preset);
   ASSERT_EQ(shader->num_parameters, 1u);
   shader->parameters[0].current = 0.8f;
   this->draw(0);
   EXPECT_EQ(this->wrong([](unsigned, unsigned) { return rgb{204, 0, 0}; }), 0u);
}

// "FragCoord" is the pixel's position in the back buffer.
TYPED_TEST(d3d1x_slang, frag_coord_is_the_pixel_position)
{
   this->start();
   // Pixel centres lie at .5, which floor takes off. The subtraction is a modulo of 256, to fit a
   // channel: x = 300.5 gives 300, then 44, put out as 44 / 255.
   std::string pass =
      slang_test_source(slang_test_declarations, slang_test_vertex,
                        "layout(location = 1) in vec4 FragCoord;\n"
                        "layout(location = 0) out vec4 FragColor;\n"
                        "void main()\n{\n"
                        "   vec2 at = floor(FragCoord.xy);\n"
                        "   FragColor = vec4((at - 256.0 * floor(at / 256.0)) / 255.0, 0.0, 1.0);\n}\n");
   ASSERT_TRUE(this->set(this->write("fragcoord.slang", pass)));
   this->draw(0);
   EXPECT_EQ(this->wrong([](unsigned x, unsigned y) { return rgb{(int)(x & 255), (int)(y & 255), 0}; }), 0u);
}

// A core drawing through the device leaves its picture at slot 0, which
// the first pass samples as Source.
TYPED_TEST(d3d1x_slang, the_first_pass_of_a_hardware_core_keeps_slot_0)
{
   struct kelo_hw_render_callback *hw = core_environment_hw_render_ptr();
   hw->context_type = KELO_HW_CONTEXT_DIRECTX;
   hw->version_major = 11;
   this->start();
   if (!TypeParam::hw_render)
   {
      // Direct3D 10 offers no device to cores.
      EXPECT_FALSE(this->d3d->hw.active);
      return;
   }
   ASSERT_TRUE(this->d3d->hw.active);
   std::string pass = slang_test_source("layout(push_constant) uniform Push { mat4 MVP; } params;\n",
                                        "layout(location = 0) in vec4 Position;\n"
                                        "layout(location = 1) in vec2 TexCoord;\n"
                                        "layout(location = 0) out vec2 vTexCoord;\n"
                                        "void main() { gl_Position = params.MVP * Position; vTexCoord = TexCoord; }\n",
                                        "layout(location = 0) in vec2 vTexCoord;\n"
                                        "layout(location = 0) out vec4 FragColor;\n"
                                        "layout(set = 0, binding = 0) uniform sampler2D Source;\n"
                                        "void main() { FragColor = texture(Source, vTexCoord); }\n");
   ASSERT_TRUE(this->set(this->write("hw.slang", pass)));

   d3d1x_texture<TypeParam> core = {};
   core.desc.Width = 4;
   core.desc.Height = 4;
   core.desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
   ASSERT_TRUE(d3d1x_texture_init(this->d3d->device, &core));
   std::vector<uint32_t> pixels(16, 0xFF3060A0u); // bytes A0 60 30 FF: R, G, B, A
   d3d1x_texture_upload(this->d3d->context, 4, 4, 0, DXGI_FORMAT_R8G8B8A8_UNORM, pixels.data(), &core);
   // Does what a core does before it hands over a frame. The view has to live until the draw is
   // done, so core is released only at the end.
   this->d3d->context->PSSetShaderResources(0, 1, &core.view);
   // The marker goes where the pixels would. The texture is one flat colour, so its 4 x 4 size and
   // the filter cannot change the result.
   this->draw(0, 0, VIDEO_HW_FRAME_MARKER);
   EXPECT_EQ(this->wrong([](unsigned, unsigned) { return rgb{0xA0, 0x60, 0x30}; }), 0u);
   d3d1x_texture_release(&core);
}

TYPED_TEST(d3d1x_slang, a_new_preset_that_fails_still_frees_the_old_one)
{
   this->start();
   std::string history = pass_text("texture(OriginalHistory1, vTexCoord)", "",
                                   "layout(set = 0, binding = 3) uniform sampler2D OriginalHistory1;\n");
   ASSERT_TRUE(this->set(this->write("history.slang", history)));
   this->draw(1);
   this->draw(2);
   ASSERT_NE(this->d3d->frame.texture[1].handle, nullptr);
   ASSERT_NE(this->d3d->passes[0].shader.ps, nullptr);

   std::string log;
   {
      test_stderr_capture capture(this->dir.file("stderr.txt"));
      // The expression parses and fails only when the fragment stage is compiled, so the old
      // preset is dropped although no new one takes its place.
      EXPECT_FALSE(this->set(this->write("broken.slang", pass_text("undeclared_name"))));
      log = capture.finish();
   }
   EXPECT_NE(log.find("Failed to compile fragment shader stage."), std::string::npos) << log;
   EXPECT_EQ(this->d3d->shader_preset, nullptr);
   EXPECT_EQ(this->d3d->passes[0].shader.ps, nullptr);
   EXPECT_EQ(this->d3d->frame.texture[1].handle, nullptr) << "the history went with the old preset";
   EXPECT_FALSE(this->d3d->targets_stale);
   this->draw(3);
   EXPECT_EQ(this->wrong([](unsigned x, unsigned y) {
      return rgb{(int)((x / 2) & 255), (int)((y / 2) & 255), 3};
   }),
             0u)
      << "the stock picture";
}

// At start the driver applies the preset in force when it is a slang one.
TYPED_TEST(d3d1x_slang, init_applies_the_slang_preset_in_force)
{
   // Inverting makes the two outcomes easy to tell apart: output pixel (20, 10) is (10, 5, 7) in
   // the stock picture and (245, 250, 248) with the preset.
   std::string slang = this->write("invert.slang", pass_text("vec4(1.0 - texture(Source, vTexCoord).rgb, 1.0)"));
   std::string preset = this->write("invert.slangp", "shaders = 1\nshader0 = invert.slang\n");
   std::string other = this->write("other.glslp", "shaders = 1\nshader0 = invert.glsl\n");
   struct init_case
   {
      std::string path;
      bool enabled;
      bool applied;
   };
   const init_case cases[] = {
      {slang, true, true},
      {preset, true, true},
      {preset, false, false},
      {other, true, false},
   };
   struct settings *s = config_get_ptr();
   for (const init_case &c : cases)
   {
      SCOPED_TRACE(c.path + (c.enabled ? " on" : " off"));
      s->bools.video_shader_enable = c.enabled;
      // Both the switch and the path take effect while the driver starts, so they are set before
      // start in each case.
      runloop_set_shader_preset(c.path.c_str());
      this->start();
      EXPECT_EQ(this->d3d->shader_preset != nullptr, c.applied);
      this->draw(7);
      EXPECT_EQ(this->wrong([&](unsigned x, unsigned y) {
         rgb stock = {(int)((x / 2) & 255), (int)((y / 2) & 255), 7};
         return c.applied ? rgb{255 - stock.r, 255 - stock.g, 255 - stock.b} : stock;
      }),
                0u);
      this->driver->free(this->d3d);
      this->d3d = NULL;
   }
}

} // namespace
