#include "tests/support/test_support.h"
#include "tests/vantoro/program_keys.h"

#include <gtest/gtest.h>

#include <string>

// These run under an X server of their own (vantoro.keys_under_a_display,
// whose filter takes this fixture too): a copy of the program beside the
// scripted XInput stub, into which the test plugs a pad while it runs.
namespace
{
class autoconfig_keys_end_to_end : public ::testing::Test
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

   // Starts the copy with no pad plugged in and the extra settings.
   bool start(const std::string &settings)
   {
      std::string program = dir.file("program");
      std::string built = std::string(VANTORO_TEST_BINARY_DIR);
      std::string config = dir.file("keys.cfg");
      std::string content = dir.file("game.bin");
      run.exe = program + "\\vantoro.exe";
      return CreateDirectoryA(program.c_str(), NULL) &&
             CopyFileA((built + "\\vantoro.exe").c_str(), run.exe.c_str(), FALSE) &&
             CopyFileA((built + "\\tests\\xinput_stub\\plain\\xinput1_4.dll").c_str(),
                       (program + "\\xinput1_4.dll").c_str(), FALSE) &&
             test_write_file(script(), "") &&
             test_write_file(config, program_keys_config() + "input_joypad_driver = \"xinput\"\n" +
                                        "joypad_autoconfig_dir = \"" + dir.file("autoconfig") + "\"\n" + settings) &&
             test_write_file(content, "content") &&
             program_keys_start(&run, {"-v", "-c", config, "-L", test_core_library_path("test_core.dll"), content},
                                {{"TEST_CORE_LOG_INPUT", "1"},
                                 {"WINEDLLOVERRIDES", "xinput1_4=n"},
                                 {"VANTORO_XINPUT_SCRIPT", script()}},
                                dir.file("core.log"));
   }

   std::string script() const
   {
      return dir.file("pads.txt");
   }

   // Pad 0 plugged in (or changed) with the XInput button mask held.
   bool pad0(unsigned buttons)
   {
      char line[32];
      snprintf(line, sizeof(line), "0 %x\n", buttons);
      return test_write_file(script(), line);
   }

   bool wait_mask(unsigned expected)
   {
      return program_keys_wait_log(&run, [expected](const std::string &line) {
         unsigned mask = 0;
         return program_keys_input_mask(line, &mask) && mask == expected;
      });
   }

   std::string finish()
   {
      program_keys_finish(&run);
      return run.result.err;
   }

   test_scratch_dir dir;
   program_keys_run run;
};

const unsigned xinput_a = 0x1000, xinput_b = 0x2000;
} // namespace

// The built-in profile takes XInput's B (button 1) as the core's A.
TEST_F(autoconfig_keys_end_to_end, a_plugged_pad_gets_the_builtin_profile)
{
   ASSERT_TRUE(start("")) << program_keys_report(&run);
   ASSERT_TRUE(pad0(xinput_b)) << program_keys_report(&run);
   ASSERT_TRUE(wait_mask(0x100)) << program_keys_report(&run);
   ASSERT_TRUE(pad0(0)) << program_keys_report(&run);
   ASSERT_TRUE(wait_mask(0)) << program_keys_report(&run);
   std::string err = finish();
   EXPECT_NE(err.find("[XInput]: Attempting autoconf for \"XInput Controller (User 1)\", user #0"), std::string::npos)
      << err;
   EXPECT_EQ(err.find("[autoconf]: selected configuration"), std::string::npos) << err;
}

TEST_F(autoconfig_keys_end_to_end, a_profile_file_wins_over_the_builtin_one)
{
   std::string profile = dir.file("autoconfig\\xinput\\pad.cfg");
   ASSERT_TRUE(CreateDirectoryA(dir.file("autoconfig").c_str(), NULL));
   ASSERT_TRUE(CreateDirectoryA(dir.file("autoconfig\\xinput").c_str(), NULL));
   ASSERT_TRUE(test_write_file(profile, "input_device = \"XInput Controller (User 1)\"\n"
                                        "input_driver = \"xinput\"\n"
                                        "input_a_btn = \"0\"\n"));
   ASSERT_TRUE(start("")) << program_keys_report(&run);
   ASSERT_TRUE(pad0(xinput_a)) << program_keys_report(&run);
   ASSERT_TRUE(wait_mask(0x100)) << program_keys_report(&run);
   ASSERT_TRUE(pad0(0)) << program_keys_report(&run);
   ASSERT_TRUE(wait_mask(0)) << program_keys_report(&run);
   std::string err = finish();
   EXPECT_NE(err.find("[autoconf]: selected configuration: " + dir.file("autoconfig") + "/xinput/pad.cfg"),
             std::string::npos)
      << err;
}

// Without automatic configuration the pad has no binds: its B held reads
// as nothing, while the keyboard's A still comes and goes.
TEST_F(autoconfig_keys_end_to_end, autodetect_off_leaves_the_pad_unbound)
{
   ASSERT_TRUE(start("input_autodetect_enable = \"false\"\n")) << program_keys_report(&run);
   ASSERT_TRUE(program_keys_send(&run, "keydown x")) << program_keys_report(&run);
   ASSERT_TRUE(wait_mask(0x100)) << program_keys_report(&run);
   ASSERT_TRUE(pad0(xinput_b)) << program_keys_report(&run);
   // Enough frames for the pad to be found and read.
   unsigned frames = 0;
   ASSERT_TRUE(program_keys_wait_log(&run, [&frames](const std::string &line) {
      return line.rfind("kelo_run ", 0) == 0 && ++frames == 60;
   })) << program_keys_report(&run);
   ASSERT_TRUE(program_keys_send(&run, "keyup x")) << program_keys_report(&run);
   ASSERT_TRUE(wait_mask(0)) << program_keys_report(&run);
   std::string err = finish();
   EXPECT_NE(err.find("[XInput]: Attempting autoconf for \"XInput Controller (User 1)\", user #0"), std::string::npos)
      << err;
}
