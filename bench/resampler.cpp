// Throughput (stereo input frames per second at 44.1 -> 48 kHz, fed in
// chunks of 1024 frames as the audio front does) and signal-to-noise ratio
// on a 1 kHz sine of each resampler and quality. bench/resampler.sh runs it
// beside libsamplerate's converters on the same signal.
#include "audio/audio_resampler.h"
#include "kelora-common/time/perf_counter.h"
#include "tests/audio/tone_analysis.h"

#include <stdio.h>

#include <vector>

static const double in_rate = 44100.0, out_rate = 48000.0;
static const size_t seconds = 10;
static const size_t chunk = 1024;

static double measure(const audio_resampler_driver *drv, unsigned quality, const std::vector<float> &input,
                      double *snr_db)
{
   const double ratio = out_rate / in_rate;
   const size_t frames = input.size() / 2;
   std::vector<float> output((size_t)(frames * ratio + 64) * 2);
   double best = 0;
   size_t produced = 0;
   for (int round = 0; round < 3; round++)
   {
      void *re = drv->init(nullptr, quality, 0, ratio);
      produced = 0;
      uint64_t start = perf_monotonic_usec();
      for (size_t at = 0; at < frames; at += chunk)
      {
         resampler_data data = {input.data() + at * 2, output.data() + produced * 2,
                                frames - at < chunk ? frames - at : chunk, 0, ratio};
         drv->process(re, &data);
         produced += data.output_frames;
      }
      uint64_t usec = perf_monotonic_usec() - start;
      drv->free(re);
      double rate = (double)frames / ((double)usec / 1e6);
      if (rate > best)
         best = rate;
   }
   // Two seconds after the start-up; the fit searches the exact frequency.
   double found = 0;
   *snr_db =
      tone_fit_search(output.data() + 8192 * 2, (size_t)(2 * out_rate), 0, 1000.0, out_rate, 0.01, &found).snr_db;
   return best;
}

int main()
{
   std::vector<float> input(seconds * (size_t)in_rate * 2);
   for (size_t i = 0; i < input.size() / 2; i++)
      input[2 * i] = input[2 * i + 1] = (float)(0.5 * sin(2.0 * TONE_PI * 1000.0 * (double)i / in_rate));

   const struct
   {
      const audio_resampler_driver *drv;
      unsigned quality;
   } cases[] = {
      {&audio_resampler_sinc, 1}, {&audio_resampler_sinc, 2}, {&audio_resampler_sinc, 3},    {&audio_resampler_sinc, 4},
      {&audio_resampler_sinc, 5}, {&audio_resampler_cc, 0},   {&audio_resampler_nearest, 0},
   };
   printf("%-24s %16s %10s\n", "resampler", "frames/s", "SNR dB");
   for (const auto &c : cases)
   {
      double snr = 0;
      double rate = measure(c.drv, c.quality, input, &snr);
      char name[32];
      snprintf(name, sizeof(name), "%s q%u", c.drv->ident, c.quality);
      printf("%-24s %16.0f %10.1f\n", name, rate, snr);
   }
   return 0;
}
