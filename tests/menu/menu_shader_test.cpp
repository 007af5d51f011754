#include "menu/menu_shader.h"

#include "configuration.h"
#include "gfx/video_front_state.h"
#include "gfx/video_shader_parse.h"
#include "kelora-common/compat/compat_strl.h"
#include "menu/menu_entries.h"
#include "paths.h"
#include "runloop.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <string>

// The menu's working copy, with a video driver double that takes or
// refuses every preset and remembers what it was given.
namespace
{
bool driver_takes = true;
std::string driver_path = "(none)";

bool double_set_shader(void *, enum video_shader_kind, const char *path)
{
   driver_path = path ? path : "(null)";
   return driver_takes;
}

const struct video_driver video_double = {
   .set_shader = double_set_shader,
   .ident = "d3d11", // slang files are what it runs
};

class menu_shader : public ::testing::Test
{
protected:
   void SetUp() override
   {
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
      config_set_defaults();
      s = config_get_ptr();
      video_front_state_ptr()->driver = &video_double;
      driver_takes = true;
      ASSERT_TRUE(test_write_file(dir.file("crt.slang"), "#version 450\n"
                                                         "#pragma parameter curve \"Curvature\" 0.5 0.0 1.0 0.1\n"));
      preset = dir.file("crt.slangp");
      ASSERT_TRUE(test_write_file(preset, "shaders = 1\nshader0 = crt.slang\nparameters = curve\ncurve = 0.25\n"));
   }
   void TearDown() override
   {
      menu_shader_free();
      video_front_state_ptr()->driver = NULL;
      runloop_set_shader_preset(NULL);
      runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
   }

   test_scratch_dir dir;
   struct settings *s = nullptr;
   std::string preset;
};
} // namespace

TEST_F(menu_shader, an_applied_preset_fills_the_working_copy)
{
   struct video_shader *shader = (struct video_shader *)calloc(1, sizeof(struct video_shader));
   bool refresh = false;
   menu_entries_control(ENTRIES_REQ_UNSET_REFRESH, &refresh);
   EXPECT_TRUE(menu_shader_apply_preset(shader, VIDEO_SHADER_SLANG, preset.c_str()));
   EXPECT_EQ(driver_path, preset);
   EXPECT_EQ(std::string(s->paths.video_shader), preset);
   EXPECT_TRUE(s->bools.video_shader_enable);
   EXPECT_TRUE(s->modified);
   ASSERT_EQ(shader->passes, 1u);
   EXPECT_EQ(std::string(shader->pass[0].source), dir.file("crt.slang")) << "made absolute against the preset";
   ASSERT_EQ(shader->num_parameters, 1u);
   EXPECT_FLOAT_EQ(shader->parameters[0].current, 0.25f) << "the value saved in the preset";
   EXPECT_TRUE(menu_entries_control(ENTRIES_REQ_NEEDS_REFRESH, nullptr));

   // No path: the driver drops its shader, the copy is not touched.
   EXPECT_FALSE(menu_shader_apply_preset(shader, VIDEO_SHADER_SLANG, NULL));
   EXPECT_EQ(s->paths.video_shader[0], '\0');
   EXPECT_TRUE(s->bools.video_shader_enable);
   EXPECT_EQ(shader->passes, 1u);

   driver_takes = false;
   EXPECT_FALSE(menu_shader_apply_preset(shader, VIDEO_SHADER_SLANG, preset.c_str()));
   EXPECT_FALSE(s->bools.video_shader_enable) << "a refused preset turns shaders off";
   free(shader);
}

TEST_F(menu_shader, the_setup_takes_the_preset_in_force)
{
   EXPECT_EQ(menu_shader_get(), nullptr);
   s->bools.video_shader_enable = false;
   strlcpy(s->paths.video_shader, preset.c_str(), sizeof(s->paths.video_shader));
   EXPECT_FALSE(menu_shader_setup());
   ASSERT_NE(menu_shader_get(), nullptr);
   EXPECT_EQ(menu_shader_get()->passes, 0u) << "shaders off: an empty copy";

   s->bools.video_shader_enable = true;
   EXPECT_TRUE(menu_shader_setup());
   EXPECT_EQ(menu_shader_get()->passes, 1u);
   EXPECT_EQ(menu_shader_get()->num_parameters, 1u);

   // The run's preset goes before "video_shader"; a single slang source is
   // one pass and nothing is read.
   runloop_set_shader_preset(dir.file("crt.slang").c_str());
   EXPECT_TRUE(menu_shader_setup());
   EXPECT_EQ(menu_shader_get()->passes, 1u);
   EXPECT_EQ(std::string(menu_shader_get()->pass[0].source), dir.file("crt.slang"));
   EXPECT_EQ(menu_shader_get()->num_parameters, 0u);
}

TEST_F(menu_shader, the_setup_falls_back_on_the_menu_presets)
{
   s->bools.video_shader_enable = true;
   strlcpy(s->paths.video_shader, dir.file("plain.glsl").c_str(), sizeof(s->paths.video_shader));
   s->paths.video_shader_dir[0] = '\0';
   strlcpy(s->paths.system_directory, dir.path.c_str(), sizeof(s->paths.system_directory));
   ASSERT_TRUE(test_write_file(dir.file("menu.cgp"), "shaders = 2\nshader0 = a.cg\nshader1 = b.cg\n"));
   ASSERT_TRUE(test_write_file(dir.file("menu.slangp"), "shaders = 1\nshader0 = crt.slang\n"));
   EXPECT_TRUE(menu_shader_setup());
   EXPECT_EQ(menu_shader_get()->passes, 2u) << "menu.cgp comes before menu.slangp";

   ASSERT_TRUE(test_write_file(dir.file("menu.cgp"), "shaders = 0\n"));
   EXPECT_TRUE(menu_shader_setup());
   EXPECT_EQ(menu_shader_get()->passes, 0u) << "a preset that does not read leaves the copy empty";
}
