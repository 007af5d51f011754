#include "tests/support/test_support.h"
#include "tests/vantoro/program_keys.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

// Under an X server of its own (vantoro.keys_under_a_display): the
// shader-next key applies the first preset of the shader folder through
// the menu's shader manager, the window shows what it draws, and the
// configuration saved at exit names it.
namespace
{
// A slang pass whose fragment stage writes colour from the source's.
std::string pass_source(const std::string &colour)
{
   return "#version 450\n"
          "layout(std140, set = 0, binding = 0) uniform UBO\n"
          "{\n"
          "   mat4 MVP;\n"
          "} global;\n"
          "#pragma stage vertex\n"
          "layout(location = 0) in vec4 Position;\n"
          "layout(location = 1) in vec2 TexCoord;\n"
          "layout(location = 0) out vec2 vTexCoord;\n"
          "void main()\n"
          "{\n"
          "   gl_Position = global.MVP * Position;\n"
          "   vTexCoord = TexCoord;\n"
          "}\n"
          "#pragma stage fragment\n"
          "layout(location = 0) in vec2 vTexCoord;\n"
          "layout(location = 0) out vec4 FragColor;\n"
          "layout(set = 0, binding = 2) uniform sampler2D Source;\n"
          "void main()\n"
          "{\n"
          "   vec4 c = texture(Source, vTexCoord);\n"
          "   FragColor = " +
          colour + ";\n}\n";
}

class shader_keys_end_to_end : public ::testing::Test
{
protected:
   void SetUp() override
   {
      if (const char *why = program_keys_unavailable())
         GTEST_SKIP() << why;
   }

   // The blue at the middle of the window's client area.
   int middle_blue(const std::string &name)
   {
      RECT client = {};
      GetClientRect(run.window, &client);
      POINT at = {client.right / 2, client.bottom / 2};
      ClientToScreen(run.window, &at);
      return test_screen_blue(dir, name, at.x, at.y);
   }

   // Until the middle shows blue, for a few seconds at the most.
   bool middle_becomes(int blue, const std::string &name)
   {
      for (int i = 0; i < 50; i++)
      {
         if (middle_blue(name) == blue)
            return true;
         Sleep(100);
      }
      return false;
   }

   test_scratch_dir dir;
   program_keys_run run;
};
} // namespace

TEST_F(shader_keys_end_to_end, the_next_shader_key_applies_the_first_preset)
{
   std::string shaders = dir.file("shaders");
   ASSERT_TRUE(CreateDirectoryA(shaders.c_str(), nullptr));
   ASSERT_TRUE(test_write_file(shaders + "\\invert.slang", pass_source("vec4(1.0 - c.rgb, 1.0)")));
   ASSERT_TRUE(test_write_file(shaders + "\\copy.slang", pass_source("c")));
   // Sorted by name, the inverting preset comes first.
   std::string invert = shaders + "\\a_invert.slangp";
   ASSERT_TRUE(test_write_file(invert, "shaders = \"1\"\nshader0 = \"invert.slang\"\n"));
   ASSERT_TRUE(test_write_file(shaders + "\\b_copy.slangp", "shaders = \"1\"\nshader0 = \"copy.slang\"\n"));
   // glslang takes both passes' stages as Vulkan GLSL.
   std::string check;
   for (const char *pass : {"invert", "copy"})
      for (const char *stage : {"vert", "frag"})
      {
         std::string split = std::string(pass) + "." + stage;
         std::string keep = std::string(stage) == "vert" ? "vertex" : "fragment";
         // The common head, then only this stage's part.
         check += "awk -v want=" + keep +
                  " '/^#pragma stage/ {seen = 1; on = ($3 == want); next} !seen || on {print}' '" +
                  test_unix_path(shaders + "\\" + pass + ".slang") + "' > '" + test_unix_path(dir.path) + "/" + split +
                  "' && glslangValidator -V -o /dev/null '" + test_unix_path(dir.path) + "/" + split + "' && ";
      }
   check += "true";
   ASSERT_EQ(test_shell_script(dir, "glslang", check), 0) << test_read_file(dir.file("glslang.log"));

   std::string config = dir.file("keys.cfg");
   std::string settings = program_keys_config();
   settings.replace(settings.find("menu_driver = \"null\""), 20, "menu_driver = \"xmb\"");
   settings.replace(settings.find("config_save_on_exit = \"false\""), 29, "config_save_on_exit = \"true\"");
   ASSERT_TRUE(test_write_file(config, settings + "video_shader_dir = \"" + shaders +
                                          "\"\n"
                                          "video_shader_enable = \"true\"\n"
                                          "input_shader_next = \"m\"\n"));
   std::string content = dir.file("game.bin");
   ASSERT_TRUE(test_write_file(content, "content"));
   // The program beside the shader compiler the tests build, as the slang
   // picture tests run it: Wine's own compiler rejects SPIRV-Cross's HLSL.
   std::string program = dir.file("program");
   ASSERT_TRUE(CreateDirectoryA(program.c_str(), nullptr));
   ASSERT_TRUE(CopyFileA(VANTORO_TEST_BINARY_DIR "/vantoro.exe", (program + "\\vantoro.exe").c_str(), FALSE));
   ASSERT_TRUE(CopyFileA(test_core_library_path("d3dcompiler_47.dll").c_str(),
                         (program + "\\d3dcompiler_47.dll").c_str(), FALSE));
   run.exe = program + "\\vantoro.exe";
   ASSERT_TRUE(program_keys_start(&run, {"-v", "-c", config, "-L", test_core_library_path("test_core.dll"), content},
                                  {{"TEST_CORE_BLACK", "1"}, {"WINEDLLOVERRIDES", "d3dcompiler_47=n"}},
                                  dir.file("core.log")))
      << run.error;
   EXPECT_TRUE(middle_becomes(0, "before")) << "the core's black picture";

   ASSERT_TRUE(program_keys_send(&run, "keydown m")) << run.error;
   ASSERT_TRUE(program_keys_send(&run, "keyup m")) << run.error;
   EXPECT_TRUE(middle_becomes(255, "inverted")) << "the inverting preset drawn";

   ASSERT_TRUE(program_keys_send(&run, "keydown Escape")) << run.error;
   EXPECT_TRUE(program_keys_wait_exit(&run)) << run.error;
   program_keys_send(&run, "keyup Escape");
   const program_run_result &result = program_keys_finish(&run);
   EXPECT_EQ(result.exit_code, 0u) << result.err;
   EXPECT_NE(result.err.find("Setting Menu shader: " + invert + ".\n"), std::string::npos) << result.err;

   std::istringstream saved(test_read_file(config));
   std::string line, named;
   while (std::getline(saved, line))
      if (line.rfind("video_shader = ", 0) == 0)
         named = line;
   EXPECT_EQ(named, "video_shader = \"" + invert + "\"") << test_read_file(config);
}
