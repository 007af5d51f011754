/*
 * Loads slang shaders written by the tests themselves into the d3d12 driver, draws frames and
 * checks both the driver's records and, where a pass computes a plain colour, the pixels read
 * back. The fixture keeps a scratch directory for the shader files and wraps the driver's calls:
 * write() makes a file, set() loads it, draw() runs a frame, and wrong() counts the pixels that
 * differ from one colour. Loading a preset only marks targets and history as stale, so a test has
 * to draw before it looks at their sizes or handles. The preset path used by init is global and is
 * cleared in TearDown.
 */
#include "gfx/common/d3d12_common.h"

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

// Slang presets on the d3d12 driver under the display. Wine's Direct3D 12
// here refuses descriptor tables, so a pass samples nothing; what a last
// pass computes from its constant buffers, drawn straight into the back
// buffer, is read back through read_viewport. The rest is read from the
// driver's records: targets, history, feedback and preset changes.

namespace
{

const unsigned core_w = 320, core_h = 240;

// Builds a one-pass shader around a colour expression. Members go into a push-constant block that
// the expression reads as params.name; with no members the block is left out altogether.
// Declarations such as extra samplers come before main().
std::string pass_text(const std::string &color, const std::string &members = "", const std::string &declarations = "")
{
   std::string push = members.empty() ? "" : "layout(push_constant) uniform Push\n{\n" + members + "} params;\n";
   return slang_test_pass(push, declarations + "void main()\n{\n   FragColor = " + color + ";\n}\n");
}

struct d3d12_slang : ::testing::Test
{
   // Logging is switched on because one test looks for the compiler's message in the captured
   // error output.
   void SetUp() override
   {
      video_test_setup();
      video_test_d3d11_settings();
      struct settings *s = config_get_ptr();
      s->bools.video_scale_integer = false;
      strlcpy(s->arrays.menu_driver, "null", sizeof(s->arrays.menu_driver));
      memset(core_environment_hw_render_ptr(), 0, sizeof(struct kelo_hw_render_callback));
      *log_verbosity_flag() = true;
   }

   void TearDown() override
   {
      if (d3d)
         video_d3d12.free(d3d);
      // init reads this global path, so one left behind would load a preset in the next test's
      // driver.
      runloop_set_shader_preset(NULL);
      video_test_teardown();
   }

   // The default window is 640 x 480, twice the core's picture; the target sizes expected below
   // rest on it.
   void start(unsigned width = core_w * 2, unsigned height = core_h * 2)
   {
      struct video_info info = {};
      info.width = width;
      info.height = height;
      info.rgb32 = true;
      info.input_scale = 2;
      const struct input_driver *input = NULL;
      void *input_data = NULL;
      d3d = (struct d3d12_video_state *)video_d3d12.init(&info, &input, &input_data);
      ASSERT_NE(d3d, nullptr);
      frame_info = {};
      frame_info.width = width;
      frame_info.height = height;
   }

   // Files share one directory, so a preset can name its shaders without a path. The full path is
   // returned for set().
   std::string write(const std::string &name, const std::string &text)
   {
      EXPECT_TRUE(test_write_file(dir.file(name), text));
      return dir.file(name);
   }

   bool set(const std::string &path)
   {
      return video_d3d12.set_shader(d3d, VIDEO_SHADER_SLANG, path.c_str());
   }

   void draw(unsigned blue, uint64_t frame_count = 0)
   {
      std::vector<uint32_t> picture(core_w * core_h);
      // Red is the column and green the row, each cut to a byte, so the blue value alone tells one
      // frame from another.
      for (unsigned y = 0; y < core_h; y++)
         for (unsigned x = 0; x < core_w; x++)
            picture[y * core_w + x] = (x & 0xFF) << 16 | (y & 0xFF) << 8 | (blue & 0xFF);
      ASSERT_TRUE(video_d3d12.frame(d3d, picture.data(), core_w, core_h, frame_count, core_w * 4, "", &frame_info));
   }

   // Pixels of the output rectangle whose red, green, blue differ from want.
   unsigned wrong(int r, int g, int b)
   {
      struct video_viewport vp = {};
      video_d3d12.viewport_info(d3d, &vp);
      std::vector<uint8_t> bgr(vp.width * vp.height * 3);
      EXPECT_TRUE(video_d3d12.read_viewport(d3d, bgr.data(), false));
      unsigned count = 0;
      // Bytes are stored blue, green, red. The row order doesn't matter because the whole
      // rectangle is held against a single colour.
      for (size_t i = 0; i < (size_t)vp.width * vp.height; i++)
         count += bgr[i * 3 + 2] != r || bgr[i * 3 + 1] != g || bgr[i * 3] != b;
      return count;
   }

   test_scratch_dir dir;
   struct d3d12_video_state *d3d = NULL;
   struct video_frame_info frame_info;
};

} // namespace

TEST_F(d3d12_slang, set_shader_takes_slang_only_and_a_null_path_removes_the_preset)
{
   start();
   std::string path = write("plain.slang", pass_text("texture(Source, vTexCoord)"));
   // A kind other than slang is refused before a preset is put in place, even though the file
   // itself is good.
   EXPECT_FALSE(video_d3d12.set_shader(d3d, VIDEO_SHADER_GLSL, path.c_str()));
   EXPECT_EQ(d3d->shader_preset, nullptr);
   EXPECT_TRUE(set(path));
   ASSERT_NE(d3d->shader_preset, nullptr);
   EXPECT_NE(d3d->passes[0].pipeline, nullptr);
   EXPECT_NE(d3d->passes[0].pipeline_back_buffer, nullptr) << "the last pass can draw into the back buffer";
   EXPECT_TRUE(d3d->targets_stale);
   EXPECT_TRUE(d3d->history_stale);
   // The table is compared after the preset is removed: the pipelines go, but the descriptor slots
   // are reused by the next preset.
   UINT64 table = d3d->passes[0].texture_table;
   EXPECT_TRUE(video_d3d12.set_shader(d3d, VIDEO_SHADER_SLANG, NULL));
   EXPECT_EQ(d3d->shader_preset, nullptr);
   EXPECT_EQ(d3d->passes[0].pipeline, nullptr);
   EXPECT_EQ(d3d->passes[0].texture_table, table) << "the pass's slots stay the driver's";
   EXPECT_FALSE(set(dir.file("missing.slangp")));
}

// The pass's red is its frame count: a root constant buffer, drawn into
// the back buffer and read back.
TEST_F(d3d12_slang, the_frame_count_with_and_without_a_modulus)
{
   start();
   struct count_case
   {
      uint32_t modulus;
      uint64_t frame;
      uint32_t seen;
   };
   // The modulus applies to the full 64-bit count, before it is cut to 32 bits. 2^32 + 7 is
   // 4294967303, which leaves 3 modulo 100; cutting first would give 7. With modulus 0 there is no
   // division, and cutting leaves 7.
   const count_case cases[] = {
      {0, 250, 250}, {100, 250, 50}, {100, 99, 99}, {100, 100, 0}, {0, (1ull << 32) + 7, 7}, {100, (1ull << 32) + 7, 3},
   };
   std::string pass = pass_text("vec4(float(params.FrameCount & 255u) / 255.0, 0.0, 0.0, 1.0)", "uint FrameCount;\n");
   std::string path = write("count.slang", pass);
   for (const count_case &c : cases)
   {
      SCOPED_TRACE(std::to_string(c.modulus) + " " + std::to_string(c.frame));
      ASSERT_TRUE(set(path));
      // Written after set(), because loading the shader replaces the preset record that holds it.
      d3d->shader_preset->pass[0].frame_count_mod = c.modulus;
      draw(0, c.frame);
      EXPECT_EQ(d3d->passes[0].frame_count, c.seen);
      EXPECT_EQ(d3d->passes[0].target.handle, nullptr) << "straight into the back buffer";
      EXPECT_EQ(wrong((int)(c.seen & 255), 0, 0), 0u);
   }
}

// Pass targets by the scale rules; the output rectangle is 640 x 480. A
// last pass with a target of its own has a pipeline of that target's
// format besides the back buffer's.
TEST_F(d3d12_slang, pass_targets_follow_the_scale_rules)
{
   start();
   struct scale_case
   {
      const char *keys; // of pass 0, the first of two passes
      const char *last; // of pass 1
      unsigned w0, h0;  // pass 0's target
      bool last_has_target;
      unsigned w1, h1;
   };
   // 320 * 0.001 is 0.32 and truncates to 0, so the output's 640 x 480 is used. Half the viewport
   // is 320 x 240. In the fourth row pass 0 doubles the frame to 640 x 480 and the last pass keeps
   // that size; as it equals the output, the last pass needs no target of its own.
   const scale_case cases[] = {
      {"", "", 320, 240, false, 640, 480},                                       // the frame's size, then the output's
      {"scale_type0 = source\nscale0 = 0.001\n", "", 640, 480, false, 640, 480}, // truncated to 0: the output's
      {"scale_type0 = viewport\nscale0 = 0.5\n", "", 320, 240, false, 640, 480},
      {"scale_type0 = source\nscale0 = 2.0\n", "scale_type1 = source\nscale1 = 1.0\n", 640, 480, false, 640, 480},
      {"scale_type0 = absolute\nscale_x0 = 100\nscale_y0 = 50\n", "scale_type1 = viewport\nscale1 = 0.5\n", 100, 50,
       true, 320, 240},
      {"", "scale_type1 = absolute\nscale_x1 = 64\nscale_y1 = 32\nfloat_framebuffer1 = true\n", 320, 240, true, 64, 32},
   };
   write("pass.slang", pass_text("texture(Source, vTexCoord)"));
   for (const scale_case &c : cases)
   {
      SCOPED_TRACE(std::string(c.keys) + "|" + c.last);
      std::string preset = std::string("shaders = 2\nshader0 = pass.slang\nshader1 = pass.slang\nfilter_linear0 = "
                                       "false\nfilter_linear1 = false\n") +
                           c.keys + c.last;
      ASSERT_TRUE(set(write("scale.slangp", preset)));
      draw(5);
      // The frame made the targets and cleared the flag that loading the preset had raised.
      EXPECT_FALSE(d3d->targets_stale);
      EXPECT_EQ(d3d->passes[0].target.desc.Width, c.w0);
      EXPECT_EQ(d3d->passes[0].target.desc.Height, c.h0);
      EXPECT_NE(d3d->passes[0].target.handle, nullptr);
      EXPECT_EQ(d3d->passes[1].target.handle != nullptr, c.last_has_target);
      // The size is recorded even when the last pass has no texture and draws into the back
      // buffer.
      EXPECT_EQ(d3d->passes[1].target.size[0], (float)c.w1);
      EXPECT_EQ(d3d->passes[1].target.size[1], (float)c.h1);
   }
}

// A feedback pass keeps two targets, each with a render-target view of its
// own that goes with it when they swap every frame.
TEST_F(d3d12_slang, feedback_targets_swap_with_their_views)
{
   start();
   // The pass samples its own previous output, which is why it needs a second target and can't
   // draw only into the back buffer.
   std::string pass = pass_text("vec4(texture(PassFeedback0, vTexCoord).r + 1.0 / 255.0, 0.0, 0.0, 1.0)", "",
                                "layout(set = 0, binding = 3) uniform sampler2D PassFeedback0;\n");
   ASSERT_TRUE(set(write("feedback.slang", pass)));
   EXPECT_TRUE(d3d->shader_preset->pass[0].feedback);
   draw(9);
   struct d3d12_pass *p = &d3d->passes[0];
   ASSERT_NE(p->target.handle, nullptr) << "the last pass keeps a target for its feedback";
   ASSERT_NE(p->feedback.handle, nullptr);
   EXPECT_NE(p->target.target_view.ptr, p->feedback.target_view.ptr);
   // Remembered before the next frame: the target drawn now must come back as the feedback,
   // together with its view. A view left behind would send the drawing into the texture that is
   // being sampled.
   ID3D12Resource *drawn = p->target.handle;
   SIZE_T drawn_view = p->target.target_view.ptr;
   draw(9);
   EXPECT_EQ(p->feedback.handle, drawn);
   EXPECT_EQ(p->feedback.target_view.ptr, drawn_view);
}

TEST_F(d3d12_slang, a_history_of_two_moves_records_and_a_failing_preset_frees_it)
{
   start();
   std::string pass = pass_text("vec4(texture(OriginalHistory2, vTexCoord).b, texture(OriginalHistory1, vTexCoord).b, "
                                "0.0, 1.0)",
                                "",
                                "layout(set = 0, binding = 3) uniform sampler2D OriginalHistory1;\n"
                                "layout(set = 0, binding = 4) uniform sampler2D OriginalHistory2;\n");
   ASSERT_TRUE(set(write("history.slang", pass)));
   EXPECT_EQ(d3d->shader_preset->history_size, 2u);
   draw(10);
   draw(20);
   // After two frames record 0 holds blue 20 and record 1 blue 10; record 2 is the oldest. The
   // third frame reuses record 2's texture as record 0 and moves the others up by one, so no
   // texture is made or copied for the history.
   ID3D12Resource *oldest = d3d->frame.texture[2].handle;
   ID3D12Resource *previous = d3d->frame.texture[0].handle;
   draw(30);
   EXPECT_EQ(d3d->frame.texture[0].handle, oldest) << "the oldest record takes the new frame";
   EXPECT_EQ(d3d->frame.texture[1].handle, previous);
   // A history of two needs records 0 to 2: the current frame and two earlier ones.
   EXPECT_EQ(d3d->frame.texture[3].handle, nullptr);

   std::string log;
   {
      test_stderr_capture capture(dir.file("stderr.txt"));
      EXPECT_FALSE(set(write("broken.slang", pass_text("undeclared_name"))));
      // The capture has to be finished before its text is searched.
      log = capture.finish();
   }
   EXPECT_NE(log.find("Failed to compile fragment shader stage."), std::string::npos) << log;
   EXPECT_EQ(d3d->shader_preset, nullptr);
   EXPECT_EQ(d3d->frame.texture[1].handle, nullptr) << "the history went with the old preset";
   // With the preset gone the driver must still draw a frame.
   draw(3);
}

// At start only a preset file is applied; a lone ".slang" waits for
// set_shader.
TEST_F(d3d12_slang, init_applies_a_slang_preset_file_but_not_a_lone_pass)
{
   std::string slang = write("red.slang", pass_text("vec4(1.0, 0.0, 0.0, 1.0)"));
   std::string preset = write("red.slangp", "shaders = 1\nshader0 = red.slang\n");
   struct init_case
   {
      std::string path;
      bool enabled;
      bool applied;
   };
   const init_case cases[] = {
      {slang, true, false},
      {preset, true, true},
      {preset, false, false},
   };
   struct settings *s = config_get_ptr();
   for (const init_case &c : cases)
   {
      SCOPED_TRACE(c.path + (c.enabled ? " on" : " off"));
      s->bools.video_shader_enable = c.enabled;
      // The path and the enable setting are both set before start(), because init reads them.
      runloop_set_shader_preset(c.path.c_str());
      start();
      EXPECT_EQ(d3d->shader_preset != nullptr, c.applied);
      if (c.applied)
      {
         draw(7);
         // The pass ignores the game picture, so a rectangle of pure red shows that the preset was
         // not only loaded but run.
         EXPECT_EQ(wrong(255, 0, 0), 0u);
      }
      // Each case needs a fresh init, so the driver is freed inside the loop and the pointer
      // cleared for TearDown.
      video_d3d12.free(d3d);
      d3d = NULL;
   }
   s->bools.video_shader_enable = true;
   runloop_set_shader_preset(NULL);
   // Starts with shaders enabled but no preset path, so the lone pass can only arrive through
   // set().
   start();
   EXPECT_TRUE(set(slang)) << "set_shader takes it";
}
