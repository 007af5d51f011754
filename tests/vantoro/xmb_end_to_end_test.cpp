#include "tests/support/test_support.h"
#include "tests/vantoro/program_keys.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <string>

// These run under an X server of their own (vantoro.keys_under_a_display):
// vantoro.exe with the default menu driver and the theme the build drew,
// the menu shown and hidden by its key while the core runs.
namespace
{
class xmb_keys_end_to_end : public ::testing::Test
{
protected:
   void SetUp() override
   {
      if (const char *why = program_keys_unavailable())
         GTEST_SKIP() << why;
      std::string source = std::string(VANTORO_TEST_BINARY_DIR) + "/assets/xmb";
      ASSERT_EQ(
         test_shell_script(dir, "copy", "cp -r '" + test_unix_path(source) + "' '" + test_unix_path(dir.path) + "/'"),
         0);
   }

   void TearDown() override
   {
      if (run.thread.joinable())
         program_keys_finish(&run);
   }

   bool start(void)
   {
      std::string config = program_keys_config();
      config.replace(config.find("menu_driver = \"null\""), strlen("menu_driver = \"null\""), "menu_driver = \"xmb\"");
      config += "assets_directory = \"" + dir.path + "\"\n";
      std::string config_file = dir.file("xmb.cfg");
      std::string content = dir.file("game.bin");
      if (!test_write_file(config_file, config) || !test_write_file(content, "content"))
         return false;
      run.dump = dir.file("menu.dump");
      return program_keys_start(
         &run,
         {"-v", "-c", config_file, "-L", test_core_library_path("test_core.dll"), "--max-frames", "1000000", content},
         {{"VANTORO_MENU_DUMP", run.dump}}, dir.file("core.log"));
   }

   // F1 held for some passes of the main loop (the core may be paused
   // while the menu shows) and let go, then the dump's line of the menu
   // shown or hidden.
   bool toggle(bool shown)
   {
      const char *line = shown ? "{\"event\":\"shown\"}" : "{\"event\":\"hidden\"}";
      if (!program_keys_send(&run, "keydown F1"))
         return false;
      Sleep(200);
      return program_keys_send(&run, "keyup F1") && program_keys_wait_dump(
                                                       &run, [&](const std::string &l) { return l == line; }, 20000);
   }

   const program_run_result &quit(void)
   {
      program_keys_send(&run, "keydown Escape");
      program_keys_wait_exit(&run);
      program_keys_send(&run, "keyup Escape");
      return program_keys_finish(&run);
   }

   static unsigned count(const std::string &text, const std::string &what)
   {
      unsigned n = 0;
      for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
         n++;
      return n;
   }

   test_scratch_dir dir;
   program_keys_run run;
};

TEST_F(xmb_keys_end_to_end, the_menu_shows_and_hides_on_its_key_over_the_running_core)
{
   ASSERT_TRUE(start()) << run.error;
   for (unsigned i = 0; i < 10; i++)
      ASSERT_TRUE(toggle(i % 2 == 0)) << "press " << i + 1 << ": " << run.error;
   // The core still runs with the menu hidden again.
   ASSERT_TRUE(program_keys_wait_log(&run, [](const std::string &l) { return l.rfind("kelo_run", 0) == 0; }))
      << run.error;
   const program_run_result &result = quit();
   EXPECT_EQ(result.exit_code, 0u) << result.err;
   EXPECT_NE(result.err.find("Found menu display driver: \"d3d11\""), std::string::npos) << result.err;
   EXPECT_EQ(count(result.err, "Asset missing"), 0u) << result.err;
   EXPECT_EQ(count(result.err, "Critical asset"), 0u) << result.err;
}

TEST_F(xmb_keys_end_to_end, one_missing_icon_gives_exactly_its_warning)
{
   ASSERT_TRUE(DeleteFileA((dir.path + "\\xmb\\monochrome\\png\\movie.png").c_str()));
   ASSERT_TRUE(start()) << run.error;
   ASSERT_TRUE(toggle(true)) << run.error;
   ASSERT_TRUE(toggle(false)) << run.error;
   const program_run_result &result = quit();
   EXPECT_EQ(result.exit_code, 0u) << result.err;
   EXPECT_EQ(count(result.err, "Asset missing"), 1u) << result.err;
   EXPECT_EQ(count(result.err, "[XMB] Asset missing: " + dir.path + "\\xmb\\monochrome\\png\\movie.png"), 1u)
      << result.err;
   EXPECT_EQ(count(result.err, "Critical asset"), 0u) << result.err;
}
} // namespace
