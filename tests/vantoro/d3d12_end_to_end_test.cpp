#include "tests/support/test_support.h"
#include "tests/vantoro/program_keys.h"
#include "tests/vantoro/program_keys_fixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

// These run under an X server of their own (vantoro.d3d12_under_a_display):
// vantoro.exe on the "d3d12" driver, the window read back from the screen
// and the screenshot from its file. Wine's Direct3D 12 here refuses
// descriptor tables, so nothing sampled shows; a slang pass that draws a
// colour of its own straight into the back buffer does.
namespace
{
// A pass that ignores its source and draws 51, 102, 153.
const char colour_pass[] = "#version 450\n"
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
                           "void main()\n"
                           "{\n"
                           "   FragColor = vec4(0.2, 0.4, 0.6, 1.0);\n"
                           "}\n";

unsigned not_the_colour(const std::vector<uint32_t> &pixels)
{
   unsigned wrong = 0;
   for (uint32_t p : pixels)
      wrong += (p & 0xFFFFFF) != 0x336699;
   return wrong;
}

class d3d12_end_to_end : public program_keys_fixture
{
protected:
   // The test core at twice its size on d3d12, nearest and integer
   // scaling, the colour pass as the preset in force, with the given
   // compiler ("n" the tests', "b" Wine's own) and extra arguments.
   bool start(const std::string &compiler, const std::vector<std::string> &extra = {}, bool threaded = false)
   {
      std::string config = "video_driver = \"d3d12\"\n"
                           "audio_driver = \"null\"\n"
                           "input_driver = \"raw\"\n"
                           "menu_driver = \"null\"\n"
                           "config_save_on_exit = \"false\"\n"
                           "video_font_enable = \"false\"\n"
                           "video_smooth = \"false\"\n"
                           "video_scale_integer = \"true\"\n"
                           "video_scale = \"2.0\"\n"
                           "pause_nonactive = \"false\"\n"
                           "video_shader_enable = \"true\"\n"
                           "video_threaded = \"" +
                           std::string(threaded ? "true" : "false") +
                           "\"\n"
                           "video_shader = \"" +
                           dir.file("colour.slangp") + "\"\n";
      std::string config_file = dir.file("d3d12.cfg");
      std::string content = dir.file("game.bin");
      if (!test_write_file(config_file, config) || !test_write_file(content, "content") ||
          !test_write_file(dir.file("colour.slang"), colour_pass) ||
          !test_write_file(dir.file("colour.slangp"), "shaders = 1\nshader0 = colour.slang\n"))
         return false;
      // The program's own folder, with the tests' compiler beside it (as
      // scripts/run.sh makes it) or, for Wine's own, without.
      std::string folder = dir.file("program");
      std::string built = std::string(VANTORO_TEST_BINARY_DIR);
      bool tests_compiler = compiler == "n";
      if (!CreateDirectoryA(folder.c_str(), NULL) ||
          !CopyFileA((built + "\\vantoro.exe").c_str(), (folder + "\\vantoro.exe").c_str(), FALSE) ||
          (tests_compiler && !CopyFileA((built + "\\tests\\d3dcompiler_47.dll").c_str(),
                                        (folder + "\\d3dcompiler_47.dll").c_str(), FALSE)))
         return false;
      run.exe = folder + "\\vantoro.exe";
      run.menu_bar = !threaded; // no window menu with threaded video
      std::vector<std::string> args = {"-v", "-c", config_file, "-L", test_core_library_path("test_core.dll"), content};
      args.insert(args.end(), extra.begin(), extra.end());
      return program_keys_start(&run, args, {{"WINEDLLOVERRIDES", "d3dcompiler_47=" + compiler}}, dir.file("core.log"));
   }

   // Pixels of the window's client area (640 x 480) not of the pass's
   // colour; the window may still be mapping: a few captures at the most.
   unsigned window_not_the_colour(unsigned *width, unsigned *height)
   {
      unsigned wrong = 1;
      for (int i = 0; i < 20 && wrong; i++)
      {
         std::vector<uint32_t> pixels = program_keys_capture(&run, dir, width, height, true);
         wrong = pixels.empty() ? 1 : not_the_colour(pixels);
         if (wrong)
            Sleep(200);
      }
      return wrong;
   }

   bool has(const std::string &text)
   {
      return run.result.err.find(text) != std::string::npos;
   }
};

} // namespace

TEST_F(d3d12_end_to_end, the_window_shows_what_the_pass_draws_and_the_screenshot_holds_it)
{
   std::string shot = dir.file("shot.png");
   ASSERT_TRUE(start("n", {"--max-frames", "600", "--max-frames-ss", "--max-frames-ss-path", shot})) << report();
   ASSERT_TRUE(program_keys_wait_frame(&run, 30)) << report();
   unsigned width = 0, height = 0;
   EXPECT_EQ(window_not_the_colour(&width, &height), 0u) << report();
   EXPECT_EQ(width, 640u);
   EXPECT_EQ(height, 480u);

   ASSERT_TRUE(program_keys_wait_exit(&run, 180000)) << report();
   program_keys_finish(&run);
   EXPECT_EQ(run.result.exit_code, 0u) << report();
   EXPECT_FALSE(has("[D3D12]: failed to init video driver.")) << report();
   EXPECT_EQ(test_png_blue(dir, shot), std::vector<int>({153})) << "every pixel of the screenshot";
}

// Behind the video thread the driver draws the same.
TEST_F(d3d12_end_to_end, behind_the_video_thread_the_window_shows_the_same)
{
   ASSERT_TRUE(start("n", {}, true)) << report();
   ASSERT_TRUE(program_keys_wait_frame(&run, 30)) << report();
   unsigned width = 0, height = 0;
   EXPECT_EQ(window_not_the_colour(&width, &height), 0u) << report();
   EXPECT_EQ(width, 640u);
   program_keys_finish(&run);
   EXPECT_TRUE(has("[INFO] [Video]: Starting threaded video driver ...\n")) << report();
}

// Wine's own compiler builds no geometry, compute or SPIR-V-made programs:
// sprites become instanced quads, textures keep one level, the preset
// falls back to the stock picture, and the program runs on.
TEST_F(d3d12_end_to_end, with_the_systems_compiler_the_driver_falls_back_and_runs)
{
   ASSERT_TRUE(start("b", {"--max-frames", "60"})) << report();
   ASSERT_TRUE(program_keys_wait_exit(&run, 180000)) << report();
   program_keys_finish(&run);
   EXPECT_EQ(run.result.exit_code, 0u) << report();
   EXPECT_TRUE(has("[WARN] [D3D12]: No geometry shader for sprites, drawing them as instanced quads.\n")) << report();
   EXPECT_TRUE(has("[WARN] [D3D12]: No mipmap program, textures keep one level.\n")) << report();
   EXPECT_FALSE(has("[D3D12]: failed to init video driver.")) << report();
}
