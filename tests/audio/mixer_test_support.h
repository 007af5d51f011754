#ifndef VANTORO_TESTS_AUDIO_MIXER_TEST_SUPPORT_H
#define VANTORO_TESTS_AUDIO_MIXER_TEST_SUPPORT_H

// WAV files of known samples for the mixer's tests, and streams made of
// them.

#include <math.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "audio/audio_mixer_stream.h"

// A canonical PCM WAV: the 44-byte header, then the samples (8-bit ones
// stored unsigned as given, 16-bit ones little-endian), channels
// interleaved as in samples.
inline std::string mixer_test_wav(uint32_t rate, uint16_t channels, uint16_t bits, const std::vector<int> &samples)
{
   auto u16 = [](uint32_t v) { return std::string{(char)(v & 0xFF), (char)((v >> 8) & 0xFF)}; };
   auto u32 = [&](uint32_t v) { return u16(v & 0xFFFF) + u16(v >> 16); };
   std::string data;
   for (int s : samples)
      data += bits == 8 ? std::string(1, (char)(uint8_t)s) : u16((uint32_t)(uint16_t)(int16_t)s);
   return "RIFF" + u32(36 + (uint32_t)data.size()) + "WAVEfmt " + u32(16) + u16(1) + u16(channels) + u32(rate) +
          u32(rate * channels * bits / 8) + u16(channels * bits / 8u) + u16(bits) + "data" +
          u32((uint32_t)data.size()) + data;
}

// frames of a 16-bit sine of that frequency and amplitude, in every channel.
inline std::string mixer_test_sine_wav(uint32_t rate, uint16_t channels, double hz, double amplitude, size_t frames)
{
   std::vector<int> samples;
   for (size_t i = 0; i < frames; i++)
      for (unsigned c = 0; c < channels; c++)
         samples.push_back((int)lround(amplitude * sin(2.0 * 3.14159265358979323846 * hz * (double)i / rate)));
   return mixer_test_wav(rate, channels, 16, samples);
}

// A stream of file added to slot (or, when slot is negative, the first
// free one of its kind) in the given state.
inline bool mixer_test_add(const std::string &file, enum audio_mixer_state state, int slot = -1,
                           enum audio_mixer_stream_type kind = AUDIO_STREAM_TYPE_USER,
                           enum audio_mixer_type type = AUDIO_MIXER_TYPE_WAV, float db = AUDIO_MIXER_UNITY_DB,
                           const char *name = "sound.wav")
{
   audio_mixer_stream_params params = {};
   params.volume = db;
   params.slot_selection_type = slot < 0 ? AUDIO_MIXER_SLOT_SELECTION_AUTOMATIC : AUDIO_MIXER_SLOT_SELECTION_MANUAL;
   params.slot_selection_idx = slot < 0 ? 0 : (unsigned)slot;
   params.stream_type = kind;
   params.type = type;
   params.state = state;
   params.basename = name;
   params.buf = file.data();
   params.bufsize = file.size();
   return audio_driver_mixer_add_stream(&params);
}

#endif
