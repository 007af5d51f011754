#include "tests/support/test_support.h"
#include "tests/vantoro/program_keys.h"

#include <gtest/gtest.h>

#include <string>

// These run under an X server of their own (vantoro.keys_under_a_display,
// whose filter takes this fixture too): a game remap in the remap folder
// changes what the keys the user presses mean to the test core.
namespace
{
class remap_keys_end_to_end : public ::testing::Test
{
protected:
   void SetUp() override
   {
      if (const char *why = program_keys_unavailable())
         GTEST_SKIP() << why;
   }

   void TearDown() override
   {
      if (!run.thread.joinable())
         return;
      const program_run_result &result = program_keys_finish(&run);
      EXPECT_EQ(result.exit_code, 0u) << program_keys_report(&run);
   }

   // Starts the program on game.bin with rmp as the game's remap file in
   // "<input_remapping_directory>/<library name>/".
   bool start(const std::string &rmp)
   {
      std::string remaps = dir.file("remaps");
      std::string config = dir.file("keys.cfg");
      std::string content = dir.file("game.bin");
      return CreateDirectoryA(remaps.c_str(), NULL) && CreateDirectoryA((remaps + "\\test core").c_str(), NULL) &&
             test_write_file(remaps + "\\test core\\game.rmp", rmp) &&
             test_write_file(config, program_keys_config() + "input_remapping_directory = \"" + remaps + "\"\n") &&
             test_write_file(content, "content") &&
             program_keys_start(&run, {"-v", "-c", config, "-L", test_core_library_path("test_core.dll"), content},
                                {{"TEST_CORE_LOG_INPUT", "1"}, {"TEST_CORE_KEYBOARD", "1"}}, dir.file("core.log"));
   }

   bool wait_mask(unsigned expected)
   {
      return program_keys_wait_log(&run, [expected](const std::string &line) {
         unsigned mask = 0;
         return program_keys_input_mask(line, &mask) && mask == expected;
      });
   }

   bool wait_line(const std::string &text)
   {
      return program_keys_wait_log(&run, [&text](const std::string &line) { return line == text; });
   }

   test_scratch_dir dir;
   program_keys_run run;
};
} // namespace

// x (A's key) reads as B; z (B's key) reads as nothing at all.
TEST_F(remap_keys_end_to_end, a_game_remap_moves_and_drops_buttons)
{
   ASSERT_TRUE(start("input_player1_btn_a = 0\ninput_player1_btn_b = -1\n")) << program_keys_report(&run);
   ASSERT_TRUE(program_keys_send(&run, "keydown x")) << program_keys_report(&run);
   ASSERT_TRUE(wait_mask(0x1)) << program_keys_report(&run);
   ASSERT_TRUE(program_keys_send(&run, "keydown z")) << program_keys_report(&run);
   ASSERT_TRUE(program_keys_send(&run, "keyup x")) << program_keys_report(&run);
   // Were z still B, the mask would stay at B.
   ASSERT_TRUE(wait_mask(0)) << program_keys_report(&run);
   ASSERT_TRUE(program_keys_send(&run, "keyup z")) << program_keys_report(&run);
   program_keys_finish(&run);
   std::string game = dir.file("remaps\\test core\\game.rmp");
   EXPECT_NE(run.result.err.find("Remaps: game-specific remap found at " + game), std::string::npos) << run.result.err;
}

// A keyboard-type user's A types return.
TEST_F(remap_keys_end_to_end, a_keyboard_user_types_the_remapped_key)
{
   ASSERT_TRUE(start("input_kelora_device_p1 = 3\ninput_player1_key_a = 13\n")) << program_keys_report(&run);
   ASSERT_TRUE(program_keys_send(&run, "keydown x")) << program_keys_report(&run);
   ASSERT_TRUE(wait_line("key 1 13")) << program_keys_report(&run);
   ASSERT_TRUE(program_keys_send(&run, "keyup x")) << program_keys_report(&run);
   ASSERT_TRUE(wait_line("key 0 13")) << program_keys_report(&run);
}
