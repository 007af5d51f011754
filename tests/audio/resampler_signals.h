#ifndef VANTORO_TESTS_AUDIO_RESAMPLER_SIGNALS_H
#define VANTORO_TESTS_AUDIO_RESAMPLER_SIGNALS_H

// The signals the resampler tests feed our resamplers and, through
// tests/audio/libsamplerate_reference.cc, libsamplerate's, so that both
// are measured on the same input in the same chunks.

#include <math.h>
#include <stddef.h>

#include <vector>

#include "tests/audio/tone_analysis.h"

// Input frames of each signal, and the chunk the audio front hands over.
static const size_t resampler_signal_frames = 48000;
static const size_t resampler_signal_chunk = 512;
// The conversions the quality test makes: input rate, output rate.
static const double resampler_signal_rates[][2] = {{44100, 48000}, {48000, 44100}, {32000, 48000}};

// Interleaved stereo: left sine at freq_l, right at freq_r.
static inline std::vector<float> resampler_signal_tones(double rate, double freq_l, double freq_r,
                                                        double amplitude = 0.5, size_t frames = resampler_signal_frames)
{
   std::vector<float> out(frames * 2);
   for (size_t i = 0; i < frames; i++)
   {
      out[2 * i] = (float)(amplitude * sin(2.0 * TONE_PI * freq_l * (double)i / rate));
      out[2 * i + 1] = (float)(amplitude * sin(2.0 * TONE_PI * freq_r * (double)i / rate));
   }
   return out;
}

#endif
