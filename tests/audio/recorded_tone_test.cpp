#include <gtest/gtest.h>

#include <algorithm>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <vector>

#include "tests/audio/tone_analysis.h"

// What tests/audio/record_tone.sh recorded from the null sink, judged.

namespace
{

const double tone_left_hz = 440.0;
const double tone_right_hz = 660.0;
const double tone_amplitude = 10000.0;
// The recording's rate, as record_tone.sh asks the sink's monitor for it.
const double recording_rate = 48000.0;
// The most a driver may go on playing after the last sound it was given:
// a buffer of 64 ms and the FIFO before it, with room to spare.
const double longest_tail_seconds = 0.1;

unsigned env_unsigned(const char *name, unsigned fallback)
{
   const char *value = getenv(name);
   return value && *value ? (unsigned)strtoul(value, nullptr, 10) : fallback;
}

} // namespace

// The recording named by VANTORO_RECORDING (s16le stereo at 48 kHz): the
// left channel carries 440 Hz and the right 660 Hz, both at amplitude
// 10000; with VANTORO_TONE_SOURCE "core" or "program" (vantoro.exe on
// XAudio2) both carry the test core's 440 Hz. VANTORO_TONE_SECONDS, when
// given, is how long the tone was played: what sounded, less its gaps, is
// that long, and (from "silence", whose feed stops) not much longer.
// VANTORO_TONE_WINE_DRY and VANTORO_TONE_DRIVER_DRY say how often the
// player's run reported Wine's stream to the sound server running dry
// ("Underflow") and the driver's sound running out: a gap is Wine's own
// only when Wine reported one and the driver none, and is then shown, not
// failed.
TEST(audio_recording, tone_is_right)
{
   const unsigned wine_dry = env_unsigned("VANTORO_TONE_WINE_DRY", 0);
   const unsigned driver_dry = env_unsigned("VANTORO_TONE_DRIVER_DRY", 0);
   EXPECT_EQ(driver_dry, 0u) << "the driver's sound ran out";
   const bool gaps_are_wines = wine_dry > 0 && driver_dry == 0;
   const char *source = getenv("VANTORO_TONE_SOURCE");
   const bool from_program = source && strcmp(source, "program") == 0;
   const bool from_core = from_program || (source && strcmp(source, "core") == 0);
   const bool feed_stops = source && strcmp(source, "silence") == 0;
   const char *played = getenv("VANTORO_TONE_SECONDS");
   const char *path = getenv("VANTORO_RECORDING");
   if (!path || !*path)
      GTEST_SKIP() << "no recording given (tests/audio/record_tone.sh makes one)";
   std::vector<int16_t> pcm;
   ASSERT_TRUE(tone_read_recording(path, &pcm)) << path;
   const double rate = recording_rate;
   const size_t frames = pcm.size() / 2;

   tone_span span = tone_loud_span(pcm.data(), frames, 0);
   ASSERT_TRUE(span.found && span.first < span.last) << "the recording is silent";

   // Once the tone has started nothing of it is lost, up to its end: the
   // program plays out what its last frames made before it quits.
   std::vector<tone_gap> gaps = tone_gaps(pcm.data(), span, 0, (size_t)(0.003 * rate));
   size_t quiet = 0;
   for (const tone_gap &gap : gaps)
   {
      const double ms = (double)gap.length * 1000.0 / rate, at = (double)(gap.start - span.first) / rate;
      if (gaps_are_wines)
         printf("a gap of %.1f ms at %.3f s into the tone: Wine's (its stream ran dry %u times)\n", ms, at, wine_dry);
      else
         ADD_FAILURE() << "a gap of " << ms << " ms at " << at << " s into the tone";
      quiet += gap.length;
   }
   size_t first = span.first, last = span.last;

   const double sounded = (double)(last - first) / rate, held = (double)(last - first - quiet) / rate;
   printf("the tone sounded for %.3f s, %.3f s of it held\n", sounded, held);
   if (played && *played)
   {
      // vantoro.exe's rate control may shorten it by its delta (0.5 %).
      EXPECT_GE(held, atof(played) * 0.99) << "of " << played << " s of tone";
      if (feed_stops)
      {
         EXPECT_LE(sounded, atof(played) + longest_tail_seconds) << "sound went on after the last that was played";
      }
   }

   // The edges hold the start-up and the cut of the voice.
   first += (size_t)(0.25 * rate);
   last -= (size_t)(0.25 * rate);
   ASSERT_GT(last, first + (size_t)rate) << "less than a second of tone";
   const int16_t *tone = pcm.data() + first * 2;
   const size_t count = last - first;

   // Judged window by window (a tenth of a second each): a gap breaks the
   // phase of one window, not the verdict.
   const size_t window = (size_t)(rate / 10);
   const struct
   {
      unsigned channel;
      double freq;
   } channels[] = {{0, tone_left_hz}, {1, from_core ? tone_left_hz : tone_right_hz}};
   for (const auto &c : channels)
   {
      SCOPED_TRACE(c.channel);
      std::vector<double> freqs, amplitudes;
      unsigned clean = 0, windows = 0;
      for (size_t at = 0; at + window <= count; at += window, windows++)
      {
         const int16_t *part = tone + at * 2;
         double rough = tone_zero_crossing_frequency(part, window, c.channel, rate);
         double fine = 0;
         tone_fit_result fit = tone_fit_search(part, window, c.channel, rough, rate, 1.0, &fine);
         if (fit.snr_db < 30.0)
            continue;
         clean++;
         freqs.push_back(fine);
         amplitudes.push_back(fit.amplitude);
      }
      // A gap of Wine's breaks the windows it falls in, even one too short
      // to count as a gap: each of its reports may break two.
      const unsigned broken = gaps_are_wines ? 2 * std::max((unsigned)gaps.size(), wine_dry) : 0;
      ASSERT_GE(clean + broken, windows) << clean << " of " << windows << " windows hold a clean tone";
      std::sort(freqs.begin(), freqs.end());
      std::sort(amplitudes.begin(), amplitudes.end());
      double freq = freqs[freqs.size() / 2], amplitude = amplitudes[amplitudes.size() / 2];
      // Rate control moves the pitch by up to its delta.
      EXPECT_NEAR(freq, c.freq, from_program ? 1.0 + c.freq * 0.005 : 1.0);
      EXPECT_NEAR(amplitude, tone_amplitude, tone_amplitude * 0.01);
      printf("channel %u: %.3f Hz, amplitude %.0f (medians of %u clean windows of %u)\n", c.channel, freq, amplitude,
             clean, windows);
   }
}
