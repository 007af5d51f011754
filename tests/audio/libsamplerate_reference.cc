// libsamplerate's converters on the resampler tests' own signals, written
// for those tests to measure beside our resamplers. A native Linux program
// (the library is Debian's), built and run by the suite before them:
//   libsamplerate_reference OUT_DIR
// writes OUT_DIR/<converter>_<in rate>_<out rate>.f32 (interleaved stereo
// float) for the 1 kHz / 1.5 kHz pair, and <converter>_96000_48000_band.f32
// for the 30 kHz tone above the output band.
#include <samplerate.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "tests/audio/resampler_signals.h"

static bool convert(int type, double ratio, const std::vector<float> &input, const std::string &path)
{
   int error = 0;
   SRC_STATE *state = src_new(type, 2, &error);
   if (!state)
   {
      fprintf(stderr, "libsamplerate_reference: %s\n", src_strerror(error));
      return false;
   }
   // In the tests' chunks, as the audio front feeds a resampler.
   const long frames = (long)(input.size() / 2);
   std::vector<float> output((size_t)(frames * ratio + 4096) * 2);
   long produced = 0;
   for (long at = 0; at < frames;)
   {
      SRC_DATA data = {};
      data.data_in = input.data() + at * 2;
      data.input_frames = frames - at < (long)resampler_signal_chunk ? frames - at : (long)resampler_signal_chunk;
      data.data_out = output.data() + produced * 2;
      data.output_frames = (long)(output.size() / 2) - produced;
      data.src_ratio = ratio;
      if ((error = src_process(state, &data)) != 0)
      {
         fprintf(stderr, "libsamplerate_reference: %s\n", src_strerror(error));
         src_delete(state);
         return false;
      }
      at += data.input_frames_used;
      produced += data.output_frames_gen;
   }
   src_delete(state);
   FILE *file = fopen(path.c_str(), "wb");
   bool ok = file && fwrite(output.data(), sizeof(float), (size_t)produced * 2, file) == (size_t)produced * 2;
   if (file)
      ok = fclose(file) == 0 && ok;
   if (!ok)
      fprintf(stderr, "libsamplerate_reference: cannot write %s\n", path.c_str());
   return ok;
}

int main(int argc, char **argv)
{
   if (argc != 2)
   {
      fprintf(stderr, "usage: libsamplerate_reference OUT_DIR\n");
      return 2;
   }
   const std::string dir = argv[1];
   const struct
   {
      int type;
      const char *name;
   } converters[] = {
      {SRC_SINC_BEST_QUALITY, "SINC_BEST_QUALITY"}, {SRC_SINC_MEDIUM_QUALITY, "SINC_MEDIUM_QUALITY"},
      {SRC_SINC_FASTEST, "SINC_FASTEST"},           {SRC_LINEAR, "LINEAR"},
      {SRC_ZERO_ORDER_HOLD, "ZERO_ORDER_HOLD"},
   };
   for (const auto &c : converters)
   {
      for (const auto &rates : resampler_signal_rates)
      {
         std::vector<float> input = resampler_signal_tones(rates[0], 1000, 1500);
         std::string name =
            std::string(c.name) + "_" + std::to_string((int)rates[0]) + "_" + std::to_string((int)rates[1]) + ".f32";
         if (!convert(c.type, rates[1] / rates[0], input, dir + "/" + name))
            return 1;
      }
      if (!convert(c.type, 0.5, resampler_signal_tones(96000, 30000, 30000),
                   dir + "/" + c.name + "_96000_48000_band.f32"))
         return 1;
   }
   return 0;
}
