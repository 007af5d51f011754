#ifndef VANTORO_TESTS_AUDIO_TONE_ANALYSIS_H
#define VANTORO_TESTS_AUDIO_TONE_ANALYSIS_H

// Measuring a sine in interleaved stereo: its frequency from the zero
// crossings, its amplitude and the signal-to-noise ratio from a least
// squares fit at a known frequency, and the gaps in a recording of it.
// Shared by the audio tests and the benchmarks.

#include <math.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <vector>

#define TONE_PI 3.14159265358979323846

struct tone_fit_result
{
   double amplitude;
   double snr_db; // fitted sine against everything else
};

// Frequency in Hz from the upward zero crossings of one channel, each
// placed between its two samples by linear interpolation; 0 when there
// are fewer than two.
template <typename T> double tone_zero_crossing_frequency(const T *frames, size_t count, unsigned channel, double rate)
{
   double first = -1.0, last = -1.0;
   size_t crossings = 0;
   for (size_t i = 1; i < count; i++)
   {
      double a = (double)frames[(i - 1) * 2 + channel];
      double b = (double)frames[i * 2 + channel];
      if (a < 0.0 && b >= 0.0)
      {
         double t = (double)(i - 1) + a / (a - b);
         if (first < 0.0)
            first = t;
         last = t;
         crossings++;
      }
   }
   if (crossings < 2)
      return 0.0;
   return (double)(crossings - 1) * rate / (last - first);
}

// Fits a sin + b cos and an offset at freq to one channel; the signal is
// the sine alone.
template <typename T>
tone_fit_result tone_fit(const T *frames, size_t count, unsigned channel, double freq, double rate)
{
   const double w = 2.0 * TONE_PI * freq / rate;
   // Normal equations of the three-term fit.
   double ss = 0, sc = 0, cc = 0, s1 = 0, c1 = 0, n = 0, xs = 0, xc = 0, x1 = 0;
   for (size_t i = 0; i < count; i++)
   {
      double s = sin(w * (double)i), c = cos(w * (double)i), x = (double)frames[i * 2 + channel];
      ss += s * s, sc += s * c, cc += c * c, s1 += s, c1 += c, n += 1;
      xs += x * s, xc += x * c, x1 += x;
   }
   // Solve [ss sc s1; sc cc c1; s1 c1 n] [a b d] = [xs xc x1] by Cramer's rule.
   double m[3][3] = {{ss, sc, s1}, {sc, cc, c1}, {s1, c1, n}};
   double v[3] = {xs, xc, x1};
   auto det3 = [](double q[3][3]) {
      return q[0][0] * (q[1][1] * q[2][2] - q[1][2] * q[2][1]) - q[0][1] * (q[1][0] * q[2][2] - q[1][2] * q[2][0]) +
             q[0][2] * (q[1][0] * q[2][1] - q[1][1] * q[2][0]);
   };
   double det = det3(m), coef[3];
   for (int k = 0; k < 3; k++)
   {
      double q[3][3];
      for (int r = 0; r < 3; r++)
         for (int col = 0; col < 3; col++)
            q[r][col] = col == k ? v[r] : m[r][col];
      coef[k] = det3(q) / det;
   }
   double signal = 0, noise = 0;
   for (size_t i = 0; i < count; i++)
   {
      double fit = coef[0] * sin(w * (double)i) + coef[1] * cos(w * (double)i);
      // The offset is fitted, so that it does not bend the sine, and
      // counted as noise: a shift of the whole signal is an error too.
      double res = (double)frames[i * 2 + channel] - fit;
      signal += fit * fit;
      noise += res * res;
   }
   tone_fit_result result;
   result.amplitude = sqrt(coef[0] * coef[0] + coef[1] * coef[1]);
   result.snr_db = noise > 0 ? 10.0 * log10(signal / noise) : 300.0;
   return result;
}

// tone_fit at the frequency near freq (within search Hz) that leaves the
// least residual: a resampler's ratio is quantised, so its output tone may
// sit a few millionths away from the nominal frequency, which a fit at the
// nominal one would count as noise. The frequency found goes to *found.
template <typename T>
tone_fit_result tone_fit_search(const T *frames, size_t count, unsigned channel, double freq, double rate,
                                double search, double *found)
{
   const double golden = 0.6180339887498949;
   double lo = freq - search, hi = freq + search;
   double a = hi - golden * (hi - lo), b = lo + golden * (hi - lo);
   tone_fit_result fa = tone_fit(frames, count, channel, a, rate), fb = tone_fit(frames, count, channel, b, rate);
   for (int i = 0; i < 40; i++)
   {
      if (fa.snr_db > fb.snr_db)
      {
         hi = b, b = a, fb = fa;
         a = hi - golden * (hi - lo);
         fa = tone_fit(frames, count, channel, a, rate);
      }
      else
      {
         lo = a, a = b, fa = fb;
         b = lo + golden * (hi - lo);
         fb = tone_fit(frames, count, channel, b, rate);
      }
   }
   *found = fa.snr_db > fb.snr_db ? a : b;
   return fa.snr_db > fb.snr_db ? fa : fb;
}

// Root mean square of one channel.
template <typename T> double tone_rms(const T *frames, size_t count, unsigned channel)
{
   double sum = 0;
   for (size_t i = 0; i < count; i++)
      sum += (double)frames[i * 2 + channel] * (double)frames[i * 2 + channel];
   return count ? sqrt(sum / (double)count) : 0.0;
}

// A recording of interleaved signed 16-bit samples, whole; false when the
// file cannot be read.
static inline bool tone_read_recording(const char *path, std::vector<int16_t> *pcm)
{
   FILE *file = fopen(path, "rb");
   if (!file)
      return false;
   int16_t block[4096];
   size_t got;
   while ((got = fread(block, sizeof(int16_t), 4096, file)) > 0)
      pcm->insert(pcm->end(), block, block + got);
   fclose(file);
   return true;
}

// A recording of a tone at amplitude 10000 (a tenth of it is "quiet",
// a fifth "loud"): from its first loud sample of one channel to its last.
struct tone_span
{
   size_t first, last;
   bool found;
};

template <typename T> tone_span tone_loud_span(const T *frames, size_t count, unsigned channel)
{
   tone_span span = {count, 0, false};
   for (size_t i = 0; i < count; i++)
      if (abs((int)frames[i * 2 + channel]) > 2000)
      {
         if (!span.found)
            span.first = i;
         span.last = i;
         span.found = true;
      }
   return span;
}

// Stretches of the span that stay quiet for more than longest frames: near
// zero a sine at this level is quiet for a few samples only. Start and
// length in frames.
struct tone_gap
{
   size_t start, length;
};

template <typename T> std::vector<tone_gap> tone_gaps(const T *frames, tone_span span, unsigned channel, size_t longest)
{
   std::vector<tone_gap> gaps;
   size_t quiet = 0;
   for (size_t i = span.first; span.found && i <= span.last + 1; i++)
   {
      if (i <= span.last && abs((int)frames[i * 2 + channel]) < 1000)
      {
         quiet++;
         continue;
      }
      if (quiet > longest)
         gaps.push_back({i - quiet, quiet});
      quiet = 0;
   }
   return gaps;
}

#endif
