// The peer of bench_resampler.exe: libsamplerate's converters on the same
// signal, in the same chunks, measured the same way. A native Linux
// program (the library is Debian's), built and run by bench/resampler.sh.
#include <samplerate.h>
#include <stdio.h>
#include <time.h>

#include <vector>

#include "tests/audio/tone_analysis.h"

// Each converter takes the whole sine three times, through a new state each time; the fastest pass
// gives the speed and the last pass's output the signal-to-noise ratio.
static const double in_rate = 44100.0, out_rate = 48000.0;
static const size_t seconds = 10;
static const long chunk = 1024;

static double now_seconds()
{
   struct timespec ts;
   clock_gettime(CLOCK_MONOTONIC, &ts);
   return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

int main()
{
   std::vector<float> input(seconds * (size_t)in_rate * 2);
   for (size_t i = 0; i < input.size() / 2; i++)
      input[2 * i] = input[2 * i + 1] = (float)(0.5 * sin(2.0 * TONE_PI * 1000.0 * (double)i / in_rate));
   const double ratio = out_rate / in_rate;
   const long frames = (long)(input.size() / 2);
   // 441000 input frames become about 480000; the 4096 more are headroom.
   std::vector<float> output((size_t)(frames * ratio + 4096) * 2);

   const struct
   {
      int type;
      const char *name;
   } converters[] = {
      {SRC_SINC_FASTEST, "SINC_FASTEST"},           {SRC_SINC_MEDIUM_QUALITY, "SINC_MEDIUM_QUALITY"},
      {SRC_SINC_BEST_QUALITY, "SINC_BEST_QUALITY"}, {SRC_LINEAR, "LINEAR"},
      {SRC_ZERO_ORDER_HOLD, "ZERO_ORDER_HOLD"},
   };
   printf("%-24s %16s %10s\n", "libsamplerate", "frames/s", "SNR dB");
   for (const auto &c : converters)
   {
      double best = 0;
      long produced = 0;
      for (int round = 0; round < 3; round++)
      {
         int error = 0;
         SRC_STATE *state = src_new(c.type, 2, &error);
         if (!state)
         {
            fprintf(stderr, "%s: %s\n", c.name, src_strerror(error));
            return 1;
         }
         produced = 0;
         double start = now_seconds();
         // There is no fixed step: the converter may take fewer frames than offered, so the
         // position moves by what it reports as used.
         for (long at = 0; at < frames;)
         {
            // Zeroing leaves end_of_input at 0, so the tail held inside the converter is not
            // flushed; the fit below does not reach that far.
            SRC_DATA data = {};
            data.data_in = input.data() + at * 2;
            // The last chunk is short: 441000 frames are 430 chunks of 1024 and 680 left over.
            data.input_frames = frames - at < chunk ? frames - at : chunk;
            data.data_out = output.data() + produced * 2;
            // The room left is counted in stereo frames, hence the halved sample count.
            data.output_frames = (long)(output.size() / 2) - produced;
            data.src_ratio = ratio;
            if (src_process(state, &data) != 0)
               return 1;
            at += data.input_frames_used;
            produced += data.output_frames_gen;
         }
         double rate = (double)frames / (now_seconds() - start);
         if (rate > best)
            best = rate;
         src_delete(state);
      }
      // Skips 8192 frames of start-up, then fits 96000 frames, two seconds at the output rate.
      double found = 0;
      double snr =
         tone_fit_search(output.data() + 8192 * 2, (size_t)(2 * out_rate), 0, 1000.0, out_rate, 0.01, &found).snr_db;
      printf("%-24s %16.0f %10.1f\n", c.name, best, snr);
   }
   return 0;
}
