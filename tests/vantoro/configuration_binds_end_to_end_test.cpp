#include "tests/support/test_support.h"
#include "tests/vantoro/program_keys.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <stdlib.h>
#include <string>

// Under a display of its own (vantoro.keys_under_a_display): a bind read
// from the configuration file takes a key that has no default bind, and
// the save at exit writes every bind back in its written form. A copy of
// the saved file goes to VANTORO_SAVED_BINDS_DIR, when set, for
// check_saved_binds.py.
TEST(binds_keys_end_to_end, a_bind_from_the_file_reaches_the_core_and_all_binds_are_saved)
{
   if (const char *why = program_keys_unavailable())
      GTEST_SKIP() << why;
   test_scratch_dir dir;
   std::string config = dir.file("binds.cfg");
   ASSERT_TRUE(
      test_write_file(config, "input_player1_b = \"g\"\nconfig_save_on_exit = \"true\"\n" + program_keys_config()));
   std::string content = dir.file("game.bin");
   ASSERT_TRUE(test_write_file(content, "content"));
   program_keys_run run;
   ASSERT_TRUE(program_keys_start(&run, {"-c", config, "-L", test_core_library_path("test_core.dll"), content},
                                  {{"TEST_CORE_LOG_INPUT", "1"}}, dir.file("core.log")))
      << run.error << run.result.err;
   auto wait_exact = [&run](unsigned expected) {
      return program_keys_wait_log(&run, [expected](const std::string &line) {
         unsigned mask = 0;
         return program_keys_input_mask(line, &mask) && mask == expected;
      });
   };
   ASSERT_TRUE(program_keys_send(&run, "keydown g")) << run.error;
   EXPECT_TRUE(wait_exact(0x1)) << "g is B now\n" << test_read_file(dir.file("core.log"));
   ASSERT_TRUE(program_keys_send(&run, "keyup g"));
   EXPECT_TRUE(wait_exact(0));
   // z, B's default key, is bound to nothing any more.
   ASSERT_TRUE(program_keys_send(&run, "keydown z keydown x"));
   EXPECT_TRUE(wait_exact(0x100)) << test_read_file(dir.file("core.log"));
   ASSERT_TRUE(program_keys_send(&run, "keyup z keyup x"));
   EXPECT_TRUE(wait_exact(0));
   const program_run_result &result = program_keys_finish(&run);
   EXPECT_EQ(result.exit_code, 0u) << result.err;

   std::string saved = test_read_file(config);
   EXPECT_NE(saved.find("input_player1_b = \"g\""), std::string::npos) << saved;
   EXPECT_NE(saved.find("input_player16_turbo_mbtn = \"nul\""), std::string::npos);
   if (const char *out = getenv("VANTORO_SAVED_BINDS_DIR"))
   {
      CreateDirectoryA(out, NULL);
      EXPECT_TRUE(test_write_file(std::string(out) + "\\binds.cfg", saved));
   }
}
