#include "audio/audio_mixer_stream.h"

#include <gtest/gtest.h>

TEST(audio_mixer_stream, the_mixer_takes_tracker_modules_and_wave_files_in_any_case)
{
   const struct
   {
      const char *ext;
      bool supported;
   } cases[] = {
      {"mod", true},  {"S3M", true}, {"Xm", true},    {"wav", true},  {"ogg", false},
      {"mp3", false}, {"", false},   {"wave", false}, {"xmm", false}, {nullptr, false},
   };
   for (const auto &c : cases)
      EXPECT_EQ(audio_driver_mixer_extension_supported(c.ext), c.supported) << (c.ext ? c.ext : "(null)");
}
