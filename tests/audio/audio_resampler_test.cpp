#include "audio/audio_resampler.h"

#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>

#include "tests/audio/resampler_signals.h"
#include "tests/support/test_support.h"
#include "tests/audio/tone_analysis.h"

namespace
{

// Runs input through a new instance in chunks of chunk frames, as the
// audio front does.
std::vector<float> resample(const char *ident, unsigned quality, double ratio, const std::vector<float> &input,
                            size_t chunk = 512)
{
   void *re = nullptr;
   const audio_resampler_driver *drv = nullptr;
   EXPECT_TRUE(audio_resampler_realloc(&re, &drv, ident, quality, ratio));
   if (!re)
      return {};
   std::vector<float> out;
   std::vector<float> block((size_t)(chunk * ratio + 16) * 2);
   for (size_t at = 0; at < input.size() / 2; at += chunk)
   {
      resampler_data data;
      data.data_in = input.data() + at * 2;
      data.data_out = block.data();
      data.input_frames = std::min(chunk, input.size() / 2 - at);
      data.output_frames = 0;
      data.ratio = ratio;
      drv->process(re, &data);
      out.insert(out.end(), block.begin(), block.begin() + (ptrdiff_t)data.output_frames * 2);
   }
   drv->free(re);
   return out;
}

struct resampler_case
{
   const char *ident;
   unsigned quality;
   double min_snr_db; // a 1 kHz / 1.5 kHz pair at 44.1 -> 48 kHz and back
   // libsamplerate's converter measured beside it on the same input, and
   // how far below that one's signal-to-noise ratio ours may stay (less
   // than 0: how far above it must be).
   const char *peer;
   double below_peer_db;
   double min_rejection_db; // a 30 kHz tone at 96 -> 48 kHz, against its own level
};

// libsamplerate's output for the same signal (tests/audio/libsamplerate_reference.cc).
std::vector<float> peer_output(const char *peer, const double rate[2])
{
   std::string bytes = test_read_file(std::string(VANTORO_TEST_BINARY_DIR) + "/fixtures/libsamplerate/" + peer + "_" +
                                      std::to_string((int)rate[0]) + "_" + std::to_string((int)rate[1]) + ".f32");
   std::vector<float> out(bytes.size() / sizeof(float));
   memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
   return out;
}

// The signal-to-noise ratio of each channel's tone: everything that is
// not the sine is noise, a shift of the whole signal included.
struct channel_snr
{
   double left, right;
};

channel_snr snr_of(const std::vector<float> &out, double rate, double *freq_l = nullptr, double *freq_r = nullptr,
                   tone_fit_result *left = nullptr, tone_fit_result *right = nullptr)
{
   // The filter's delay and start-up lie in the first frames.
   const size_t skip = 2048;
   const float *tail = out.data() + skip * 2;
   const size_t frames = out.size() / 2 > skip ? out.size() / 2 - skip : 0;
   double found_l = 0, found_r = 0;
   tone_fit_result l = tone_fit_search(tail, frames, 0, 1000, rate, 0.05, &found_l);
   tone_fit_result r = tone_fit_search(tail, frames, 1, 1500, rate, 0.05, &found_r);
   if (freq_l)
      *freq_l = found_l, *freq_r = found_r, *left = l, *right = r;
   return {l.snr_db, r.snr_db};
}

std::string case_name(const testing::TestParamInfo<resampler_case> &info)
{
   return std::string(info.param.ident) + "_q" + std::to_string(info.param.quality);
}

class resampler_signal : public testing::TestWithParam<resampler_case>
{
};

} // namespace

// A sine keeps its frequency and level through every resampler, the
// channels stay apart and in order, and the tone leaves no more noise and
// aliasing than the quality allows, measured beside libsamplerate's
// converter of that quality on the same input.
TEST_P(resampler_signal, keeps_frequency_level_and_channels)
{
   const resampler_case &c = GetParam();
   for (const auto &rate : resampler_signal_rates)
   {
      SCOPED_TRACE(std::to_string((int)rate[0]) + " -> " + std::to_string((int)rate[1]));
      const double ratio = rate[1] / rate[0];
      std::vector<float> out =
         resample(c.ident, c.quality, ratio, resampler_signal_tones(rate[0], 1000, 1500), resampler_signal_chunk);
      ASSERT_NEAR((double)out.size() / 2, resampler_signal_frames * ratio, resampler_signal_frames * ratio * 0.01 + 8);
      const size_t skip = 2048;
      const float *tail = out.data() + skip * 2;
      const size_t frames = out.size() / 2 - skip;
      EXPECT_NEAR(tone_zero_crossing_frequency(tail, frames, 0, rate[1]), 1000.0, 0.5);
      EXPECT_NEAR(tone_zero_crossing_frequency(tail, frames, 1, rate[1]), 1500.0, 0.5);

      double freq_l = 0, freq_r = 0;
      tone_fit_result left, right;
      channel_snr ours = snr_of(out, rate[1], &freq_l, &freq_r, &left, &right);
      EXPECT_NEAR(freq_l, 1000.0, 0.01);
      EXPECT_NEAR(freq_r, 1500.0, 0.01);
      EXPECT_NEAR(left.amplitude, 0.5, 0.5 * 0.02);
      EXPECT_NEAR(right.amplitude, 0.5, 0.5 * 0.02);
      EXPECT_GE(ours.left, c.min_snr_db);
      EXPECT_GE(ours.right, c.min_snr_db);

      std::vector<float> peer_out = peer_output(c.peer, rate);
      ASSERT_FALSE(peer_out.empty()) << "no output of libsamplerate's " << c.peer;
      channel_snr peer = snr_of(peer_out, rate[1]);
      printf("%s q%u %d -> %d: %.1f / %.1f dB, libsamplerate %s %.1f / %.1f dB\n", c.ident, c.quality, (int)rate[0],
             (int)rate[1], ours.left, ours.right, c.peer, peer.left, peer.right);
      EXPECT_GE(ours.left, peer.left - c.below_peer_db) << "beside " << c.peer;
      EXPECT_GE(ours.right, peer.right - c.below_peer_db) << "beside " << c.peer;
   }
}

TEST_P(resampler_signal, rejects_tones_above_the_output_band)
{
   const resampler_case &c = GetParam();
   std::vector<float> out = resample(c.ident, c.quality, 0.5, resampler_signal_tones(96000, 30000, 30000));
   const size_t skip = 2048;
   double rms = tone_rms(out.data() + skip * 2, out.size() / 2 - skip, 0);
   double rejection = 20.0 * log10(0.5 / sqrt(2.0) / std::max(rms, 1e-12));
   EXPECT_GE(rejection, c.min_rejection_db);
}

INSTANTIATE_TEST_SUITE_P(audio_resampler, resampler_signal,
                         testing::Values(resampler_case{"sinc", 1, 38, "LINEAR", 20, 10},
                                         resampler_case{"sinc", 2, 48, "LINEAR", 10, 25},
                                         // The default beats linear interpolation.
                                         resampler_case{"sinc", 3, 60, "LINEAR", -2, 55},
                                         resampler_case{"sinc", 4, 110, "SINC_FASTEST", 3, 105},
                                         resampler_case{"sinc", 5, 125, "SINC_MEDIUM_QUALITY", 13, 120},
                                         resampler_case{"CC", 0, 50, "LINEAR", 7, 8},
                                         // Repetition filters nothing: the tone aliases at full level,
                                         // exactly as libsamplerate's own repetition does.
                                         resampler_case{"nearest", 0, 18, "ZERO_ORDER_HOLD", 1, -1}),
                         case_name);

TEST(audio_resampler, realloc_picks_by_name_and_falls_back_to_sinc)
{
   const struct
   {
      const char *ident;
      const char *expected; // NULL: init fails
   } cases[] = {
      {"sinc", "sinc"}, {"cc", "CC"}, {"NEAREST", "nearest"}, {"no such", "sinc"}, {nullptr, "sinc"}, {"null", nullptr},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.ident ? c.ident : "(null)");
      void *re = nullptr;
      const audio_resampler_driver *drv = nullptr;
      EXPECT_EQ(audio_resampler_realloc(&re, &drv, c.ident, RESAMPLER_QUALITY_NORMAL, 1.0), c.expected != nullptr);
      if (!c.expected)
      {
         EXPECT_EQ(re, nullptr);
         EXPECT_EQ(drv, nullptr);
         continue;
      }
      ASSERT_NE(drv, nullptr);
      EXPECT_STREQ(drv->ident, c.expected);
      // A second realloc frees the first instance through its driver.
      EXPECT_TRUE(audio_resampler_realloc(&re, &drv, "nearest", 0, 1.0));
      drv->free(re);
   }
}

TEST(audio_resampler, sinc_refuses_unknown_qualities_and_bad_ratios)
{
   EXPECT_EQ(audio_resampler_sinc.init(nullptr, 6, 0, 1.0), nullptr);
   EXPECT_EQ(audio_resampler_sinc.init(nullptr, 100, 0, 1.0), nullptr);
   EXPECT_EQ(audio_resampler_sinc.init(nullptr, 3, 0, 0.0), nullptr);
   EXPECT_EQ(audio_resampler_sinc.init(nullptr, 3, 0, NAN), nullptr);
}

// An empty chunk emits nothing and leaves the state as it was: the run
// with empty chunks between the real ones gives the same samples.
TEST(audio_resampler, empty_chunks_change_nothing)
{
   std::vector<float> input = resampler_signal_tones(44100, 440, 660, 0.5, 4096);
   for (const audio_resampler_driver *drv : {&audio_resampler_sinc, &audio_resampler_cc, &audio_resampler_nearest})
   {
      SCOPED_TRACE(drv->ident);
      const double ratio = 48000.0 / 44100.0;
      std::vector<float> plain = resample(drv->ident, 3, ratio, input, 1024);
      void *re = drv->init(nullptr, 3, 0, ratio);
      ASSERT_NE(re, nullptr);
      std::vector<float> out, block(4096 * 2);
      for (size_t at = 0; at < 4096; at += 1024)
      {
         resampler_data empty = {input.data(), block.data(), 0, 99, ratio};
         drv->process(re, &empty);
         EXPECT_EQ(empty.output_frames, 0u);
         resampler_data data = {input.data() + at * 2, block.data(), 1024, 0, ratio};
         drv->process(re, &data);
         out.insert(out.end(), block.begin(), block.begin() + (ptrdiff_t)data.output_frames * 2);
      }
      drv->free(re);
      EXPECT_EQ(out, plain);
   }
}

TEST(audio_resampler, nearest_at_ratio_two_repeats_each_frame_after_two)
{
   void *re = audio_resampler_nearest.init(nullptr, 0, 0, 2.0);
   ASSERT_NE(re, nullptr);
   const float in[] = {1, -1, 2, -2, 3, -3, 4, -4, 5, -5};
   float out[32];
   resampler_data data = {in, out, 5, 0, 2.0};
   audio_resampler_nearest.process(re, &data);
   const float expected[] = {3, -3, 3, -3, 4, -4, 4, -4, 5, -5, 5, -5};
   ASSERT_EQ(data.output_frames, 6u);
   for (size_t i = 0; i < 12; i++)
      EXPECT_EQ(out[i], expected[i]) << i;
   audio_resampler_nearest.free(re);
}

// The choice between the CC up- and downsampler is made once: an instance
// made at 0.74 goes on downsampling at 0.76, exactly as one made at 0.70
// does, and unlike one made at 0.80.
TEST(audio_resampler, cc_keeps_its_direction)
{
   std::vector<float> input = resampler_signal_tones(48000, 440, 660, 0.5, 2048);
   std::vector<float> made_074 = resample("CC", 0, 0.74, input), made_070 = resample("CC", 0, 0.70, input),
                      made_080 = resample("CC", 0, 0.80, input);
   auto at_076 = [&](double made) {
      void *re = audio_resampler_cc.init(nullptr, 0, 0, made);
      std::vector<float> out(2048 * 2);
      resampler_data data = {input.data(), out.data(), 2048, 0, 0.76};
      audio_resampler_cc.process(re, &data);
      audio_resampler_cc.free(re);
      out.resize(data.output_frames * 2);
      return out;
   };
   EXPECT_EQ(at_076(0.74), at_076(0.70));
   EXPECT_NE(at_076(0.74), at_076(0.80));
}
