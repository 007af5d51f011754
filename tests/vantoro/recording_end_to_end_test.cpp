#include "tests/support/test_support.h"
#include "tests/vantoro/program_keys.h"
#include "tests/vantoro/program_keys_fixture.h"
#include "tests/vantoro/program_run.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>

#include <string>

// The whole program asked to record: every check and the choice of the
// output run, the one record driver ("null") refuses, and the core runs on.
namespace
{
unsigned count_of(const std::string &text, const std::string &what)
{
   unsigned count = 0;
   for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
      count++;
   return count;
}

struct recording_end_to_end : ::testing::TestWithParam<bool>
{
   test_scratch_dir dir;
};
} // namespace

// "--record" and "--size" on Direct3D 11: the core's timing, the file and
// the sizes are logged, the start fails, no file is left, and all 120
// frames run. With "video_gpu_record" the viewport is recorded instead.
TEST_P(recording_end_to_end, a_recording_from_the_command_line_is_logged_and_refused)
{
   const bool gpu = GetParam();
   std::string config = dir.file("rec.cfg");
   ASSERT_TRUE(test_write_file(config, std::string("video_driver = \"d3d11\"\n"
                                                   "audio_driver = \"null\"\n"
                                                   "input_driver = \"null\"\n"
                                                   "menu_driver = \"null\"\n"
                                                   "config_save_on_exit = \"false\"\n"
                                                   "pause_nonactive = \"false\"\n"
                                                   "video_gpu_record = \"") +
                                          (gpu ? "true" : "false") + "\"\n"));
   std::string content = dir.file("game.bin");
   ASSERT_TRUE(test_write_file(content, "content"));
   std::string out = dir.file("out.mkv");
   std::string core_log = dir.file("core.log");
   program_run_result run = program_run({"-v", "-c", config, "-L", test_core_library_path("test_core.dll"), content,
                                         "--max-frames", "120", "--record", out, "--size", "640x480"},
                                        {{"TEST_CORE_LOG", core_log}});
   ASSERT_EQ(run.exit_code, 0u) << run.err;
   const std::string &log = run.err;
   EXPECT_NE(log.find("[recording] Custom timing given: FPS: 60.0000, Sample rate: 48000.0000\n"), std::string::npos)
      << log;
   if (gpu)
   {
      unsigned width = 0, height = 0;
      size_t at = log.find("[recording] Detected viewport of ");
      ASSERT_NE(at, std::string::npos) << log;
      ASSERT_EQ(sscanf(log.c_str() + at, "[recording] Detected viewport of %u x %u", &width, &height), 2);
      EXPECT_GT(width, 0u);
      EXPECT_GT(height, 0u);
      auto pow2 = [](unsigned v) {
         unsigned p = 1;
         while (p < v)
            p <<= 1;
         return p;
      };
      std::string sizes = std::to_string(width) + "x" + std::to_string(height) +
                          ". (FB size: " + std::to_string(pow2(width)) + "x" + std::to_string(pow2(height)) +
                          " pix_fmt: 1)\n";
      EXPECT_NE(log.find("[recording] Recording to " + out + " @ " + sizes), std::string::npos) << log;
   }
   else
      EXPECT_NE(log.find("[recording] Recording to " + out + " @ 640x480. (FB size: 320x240 pix_fmt: 2)\n"),
                std::string::npos)
         << log;
   EXPECT_EQ(count_of(log, "[recording] Failed to start recording.\n"), 1u) << log;
   EXPECT_EQ(GetFileAttributesA(out.c_str()), INVALID_FILE_ATTRIBUTES);
   EXPECT_EQ(count_of(test_read_file(core_log), "kelo_run "), 120u);
}

INSTANTIATE_TEST_SUITE_P(plain_and_gpu, recording_end_to_end, ::testing::Bool());

namespace
{
class recording_keys_end_to_end : public program_keys_fixture
{
protected:
   // Until the core has run count more frames, by its log: the main loop
   // has polled the keys meanwhile.
   bool frames_pass(unsigned count)
   {
      unsigned until = count_of(test_read_file(run.log), "kelo_run ") + count;
      for (int waited = 0; waited < 3000; waited++)
      {
         if (count_of(test_read_file(run.log), "kelo_run ") >= until)
            return true;
         Sleep(20);
      }
      return false;
   }
};
} // namespace

// The streaming hotkey, bound in the file, starts a stream to the second
// service with the key read from the file: refused by "null", and the key
// stands neither in the log nor in the file saved at exit.
TEST_F(recording_keys_end_to_end, the_stream_hotkey_starts_a_stream_and_keeps_the_key_secret)
{
   const std::string key = "Yt-StreamKey-0815";
   std::string config = dir.file("stream.cfg");
   ASSERT_TRUE(test_write_file(config, program_keys_menu_config("null", true) +
                                          // "k" is frame advance by default.
                                          "input_frame_advance = \"nul\"\n" + "input_streaming_toggle = \"k\"\n" +
                                          "streaming_mode = \"1\"\n" + "youtube_stream_key = \"" + key + "\"\n"));
   std::string content = dir.file("game.bin");
   ASSERT_TRUE(test_write_file(content, "content"));
   ASSERT_TRUE(program_keys_start(
      &run, {"-v", "-c", config, "-L", test_core_library_path("test_core.dll"), "--max-frames", "1000000", content}, {},
      dir.file("core.log")))
      << report();

   ASSERT_TRUE(program_keys_send(&run, "keydown k")) << report();
   ASSERT_TRUE(frames_pass(3)) << report();
   ASSERT_TRUE(program_keys_send(&run, "keyup k")) << report();
   ASSERT_TRUE(frames_pass(3)) << report();
   ASSERT_TRUE(program_keys_send(&run, "keydown Escape")) << report();
   EXPECT_TRUE(program_keys_wait_exit(&run, 60000));
   program_keys_send(&run, "keyup Escape");
   const program_run_result &result = program_keys_finish(&run);
   ASSERT_EQ(result.exit_code, 0u) << result.err;
   const std::string &log = result.err;
   EXPECT_NE(log.find("[recording] Recording to rtmp://a.rtmp.youtube.com/live2/(hidden) @ 320x240."),
             std::string::npos)
      << log;
   EXPECT_EQ(count_of(log, "[recording] Failed to start recording.\n"), 1u) << log;
   EXPECT_EQ(log.find(key), std::string::npos) << log;

   std::string saved = test_read_file(config);
   EXPECT_NE(saved.find("youtube_stream_key = \"dpapi:"), std::string::npos) << saved;
   EXPECT_NE(saved.find("input_streaming_toggle = \"k\""), std::string::npos) << saved;
   EXPECT_EQ(saved.find(key), std::string::npos) << saved;
}
