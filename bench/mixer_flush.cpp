// The audio front's flush of 1024 frames at 48000 Hz with the mixer's 8
// voices playing (four looped WAV sounds and four voices of a 32-channel
// tracker module) beside the same flush with no stream, in milliseconds
// per flush, the median of 2000; the flush must take less than the 21.3 ms
// of sound it holds. bench/mixer_flush.sh runs it with the module:
//   bench_mixer_flush.exe MODULE
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <math.h>
#include <string>
#include <vector>

#include "audio/audio_driver.h"
#include "audio/audio_front.h"
#include "audio/audio_mixer_stream.h"
#include "bench/bench_row.h"
#include "config/configuration.h"
#include "kelora-common/time/perf_counter.h"
#include "runloop.h"
#include "tests/audio/mixer_test_support.h"

static const size_t frames = 1024;
static const int flushes = 2000;

static std::string read_file(const char *path)
{
   std::string bytes;
   FILE *f = fopen(path, "rb");
   if (!f)
      return bytes;
   char chunk[65536];
   for (size_t n; (n = fread(chunk, 1, sizeof(chunk), f)) > 0;)
      bytes.append(chunk, n);
   fclose(f);
   return bytes;
}

// Milliseconds of the median flush.
static double measure(const std::vector<int16_t> &input)
{
   std::vector<double> took;
   for (int i = 0; i < flushes; i++)
   {
      uint64_t start = perf_monotonic_usec();
      audio_driver_flush(input.data(), input.size());
      took.push_back((double)(perf_monotonic_usec() - start) / 1000.0);
   }
   std::sort(took.begin(), took.end());
   return took[took.size() / 2];
}

int main(int argc, char **argv)
{
   std::string module = argc > 1 ? read_file(argv[1]) : std::string();
   if (module.empty())
   {
      fprintf(stderr, "usage: bench_mixer_flush.exe MODULE\n");
      return 2;
   }
   runloop_ctl(RUNLOOP_CTL_PREINIT, NULL);
   struct settings *s = config_get_ptr();
   s->bools.audio_enable = true;
   s->bools.audio_sync = true;
   s->bools.audio_rate_control = false;
   s->uints.audio_out_rate = 48000;
   s->uints.audio_resampler_quality = 3;
   s->floats.slowmotion_ratio = 1.0f;
   strcpy(s->arrays.audio_driver, "null");
   strcpy(s->arrays.audio_resampler, "sinc");
   audio_volume_gain = 1.0f;
   audio_driver_state_get_ptr()->input_rate = 48000.0f;
   if (!audio_driver_init_internal(false) || !audio_driver_active)
   {
      fprintf(stderr, "the front did not start\n");
      return 1;
   }

   std::vector<int16_t> input(frames * 2);
   for (size_t i = 0; i < frames; i++)
      input[2 * i] = input[2 * i + 1] = (int16_t)lround(8000.0 * sin(2.0 * 3.14159265358979 * 440.0 * i / 48000.0));

   // Without the mixer first: no stream was ever added.
   measure(input);
   double bare = measure(input);
   // A second each of four sines at 44.1 kHz (resampled when they are
   // added), and the module four times.
   for (double hz : {330.0, 440.0, 550.0, 660.0})
      if (!mixer_test_add(mixer_test_sine_wav(44100, 2, hz, 6000.0, 44100), AUDIO_STREAM_STATE_PLAYING_LOOPED, -1,
                          AUDIO_STREAM_TYPE_USER, AUDIO_MIXER_TYPE_WAV, -12.0f))
         return 1;
   for (int i = 0; i < 4; i++)
      if (!mixer_test_add(module, AUDIO_STREAM_STATE_PLAYING_LOOPED, -1, AUDIO_STREAM_TYPE_USER, AUDIO_MIXER_TYPE_MOD,
                          -12.0f))
         return 1;
   for (unsigned i = 0; i < 8; i++)
      if (audio_driver_mixer_get_stream_state(i) != AUDIO_STREAM_STATE_PLAYING_LOOPED)
      {
         fprintf(stderr, "stream %u does not play\n", i);
         return 1;
      }
   double mixed = measure(input);
   audio_driver_deinit();
   printf("flush of 1024 frames: %.4f ms with 8 voices, %.4f ms without the mixer\n", mixed, bare);
   bench_row("audio flush, 1024 frames at 48 kHz with 8 mixer voices (4 WAV, 4 of a 32-channel XM)", mixed,
             "the same flush without the mixer", bare, "ms", "ours<=21.3");
   return 0;
}
