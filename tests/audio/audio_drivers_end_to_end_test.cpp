#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/vantoro/program_run.h"

// vantoro.exe playing the test core's tones, 440 Hz left and 660 Hz right,
// through a sound driver. tests/audio/record_tone.sh records the null sink
// while program_tone plays, as the environment says:
//   VANTORO_TONE_DRIVER   the "audio_driver" ("dsound", "wasapi")
//   VANTORO_TONE_CALLBACK 1: the core makes its sound in an audio callback,
//                         and the front runs the driver behind the
//                         "audio-thread" wrapper
//   VANTORO_TONE_SETTINGS "wasapi": run VANTORO_TONE_RUN (from 1) takes
//                         its settings from the row of wasapi_rows
//   VANTORO_TONE_FRAMES   frames to run (default 180: three seconds)

namespace
{

std::string env_text(const char *name)
{
   const char *value = getenv(name);
   return value ? value : "";
}

// The settings WASAPI's sound is checked under: every output rate, format
// and intermediate buffer in shared mode; exclusive mode, which Wine
// refuses, falls back to shared; no device plays 0 Hz, so that falls back
// to the first preferred rate, which the front then resamples to.
struct wasapi_row
{
   const char *rate;
   bool use_float;
   int buffer_length;
   bool exclusive;
};

std::vector<wasapi_row> wasapi_rows(void)
{
   std::vector<wasapi_row> rows;
   for (const char *rate : {"32000", "44100", "48000"})
      for (bool use_float : {false, true})
         for (int length : {0, -16, 512})
            rows.push_back({rate, use_float, length, false});
   rows.push_back({"48000", false, -16, true});
   rows.push_back({"44100", true, 512, true});
   rows.push_back({"0", false, -16, false});
   return rows;
}

std::string setting(const std::string &key, const std::string &value)
{
   return key + " = \"" + value + "\"\n";
}

// The text between "(" and ")" of the first line that begins with head,
// searched from the end when last is set; empty when there is none.
std::string logged_parentheses(const std::string &log, const std::string &head, bool last)
{
   size_t at = last ? log.rfind(head) : log.find(head);
   if (at == std::string::npos)
      return "";
   size_t open = at + head.size(), close = log.find(')', open);
   return close == std::string::npos ? "" : log.substr(open, close - open);
}

} // namespace

TEST(audio_drivers_end_to_end, program_tone)
{
   const std::string driver = env_text("VANTORO_TONE_DRIVER");
   if (driver.empty())
      GTEST_SKIP() << "no driver given (tests/audio/record_tone.sh gives one)";
   const bool callback = env_text("VANTORO_TONE_CALLBACK") == "1";
   const std::string frames = env_text("VANTORO_TONE_FRAMES").empty() ? "180" : env_text("VANTORO_TONE_FRAMES");

   // With no picture to wait for, the program runs at the pace of its
   // blocking writes alone, which keep the driver's buffer full: rate
   // control would lower the ratio by its delta for the whole run and raise
   // the pitch with it. The core's audio callback paces only the wrapper's
   // thread: the frame limiter keeps the frames at the core's rate.
   std::string config = setting("video_driver", "null") + setting("audio_driver", driver) +
                        setting("input_driver", "null") + setting("menu_driver", "null") +
                        setting("config_save_on_exit", "false") + setting("video_refresh_rate", "60") +
                        setting("audio_rate_control_delta", "0") + setting("fastforward_ratio", callback ? "1" : "0");
   wasapi_row row = {"48000", false, -16, true};
   const bool table = env_text("VANTORO_TONE_SETTINGS") == "wasapi";
   if (table)
   {
      std::vector<wasapi_row> rows = wasapi_rows();
      unsigned run = (unsigned)atoi(env_text("VANTORO_TONE_RUN").c_str());
      ASSERT_GE(run, 1u);
      row = rows[(run - 1) % rows.size()];
      config += setting("audio_out_rate", row.rate) +
                setting("audio_wasapi_float_format", row.use_float ? "true" : "false") +
                setting("audio_wasapi_sh_buffer_length", std::to_string(row.buffer_length)) +
                setting("audio_wasapi_exclusive_mode", row.exclusive ? "true" : "false");
   }

   test_scratch_dir dir;
   ASSERT_TRUE(test_write_file(dir.file("tone.cfg"), config));
   ASSERT_TRUE(test_write_file(dir.file("game.bin"), "content"));
   std::vector<std::pair<std::string, std::string>> env = {{"TEST_CORE_RIGHT_HZ", "660"},
                                                           {"TEST_CORE_AUDIO_CALLBACK", callback ? "1" : "0"}};
   program_run_result run = program_run({"-c", dir.file("tone.cfg"), "-L", test_core_library_path("test_core.dll"),
                                         "--max-frames", frames, "-v", dir.file("game.bin")},
                                        env);
   ASSERT_TRUE(run.started);
   EXPECT_EQ(run.exit_code, 0u) << run.err;
   const std::string &log = run.err;
   EXPECT_EQ(log.find("Failed to initialize audio driver"), std::string::npos) << log;
   EXPECT_EQ(log.find("Will continue without audio"), std::string::npos) << log;
   EXPECT_EQ(log.find("the device takes no sound"), std::string::npos) << log;
   EXPECT_EQ(log.find("[Audio]: Starting threaded audio driver ...") != std::string::npos, callback) << log;
   // The driver's own count of its sound running out, for record_tone.sh.
   for (size_t at = log.find("The sound ran out"); at != std::string::npos; at = log.find("The sound ran out", at + 1))
   {
      size_t begin = log.rfind('\n', at) + 1, end = log.find('\n', at);
      printf("%s\n", log.substr(begin, end - begin).c_str());
   }

   if (driver != "wasapi")
      return;
   // The line names what plays: the mode, format and rate of the last try,
   // the one that succeeded.
   const std::string opened = logged_parentheses(log, "[WASAPI]: Client initialized (", false);
   const std::string tried = logged_parentheses(log, "[WASAPI]: Initializing client (", true);
   ASSERT_FALSE(opened.empty()) << log;
   if (table)
      printf("asked: %s Hz, %s, buffer length %d, %s\n", row.rate, row.use_float ? "float" : "pcm", row.buffer_length,
             row.exclusive ? "exclusive" : "shared");
   printf("client initialized (%s)\n", opened.c_str());
   ASSERT_FALSE(tried.empty()) << log;
   EXPECT_EQ(opened.substr(0, opened.rfind(',')), tried.substr(0, tried.rfind(','))) << log;
   if (table && std::string(row.rate) == "0")
   {
      EXPECT_EQ(opened.find(", 0Hz"), std::string::npos) << opened;
   }
}
