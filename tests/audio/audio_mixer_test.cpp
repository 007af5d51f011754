#include "audio/audio_mixer.h"

#include <gtest/gtest.h>

#include <math.h>

#include <string>
#include <vector>

#include "audio/audio_resampler.h"
#include "tests/audio/mixer_test_support.h"
#include "tests/audio/tracker_test_support.h"

namespace
{
// What the voices' stop callbacks heard, in order.
std::vector<std::pair<audio_mixer_sound *, unsigned>> heard;

void record_stop(audio_mixer_sound *sound, unsigned reason)
{
   heard.push_back({sound, reason});
}

unsigned count_reason(unsigned reason)
{
   unsigned n = 0;
   for (const auto &h : heard)
      n += h.second == reason;
   return n;
}

class audio_mixer : public ::testing::Test
{
protected:
   void SetUp() override
   {
      heard.clear();
      audio_mixer_init(48000);
   }
   void TearDown() override
   {
      audio_mixer_done();
      for (audio_mixer_sound *s : sounds)
         audio_mixer_destroy(s);
   }
   audio_mixer_sound *wav(const std::string &file)
   {
      audio_mixer_sound *s = audio_mixer_load_wav(file.data(), file.size());
      if (s)
         sounds.push_back(s);
      return s;
   }
   audio_mixer_sound *mod(const std::string &file)
   {
      void *copy = malloc(file.size());
      memcpy(copy, file.data(), file.size());
      audio_mixer_sound *s = audio_mixer_load_mod(copy, file.size());
      sounds.push_back(s);
      return s;
   }
   // frames mixed into silence.
   static std::vector<float> mix(size_t frames, float override_volume = 0.0f, bool override = false)
   {
      std::vector<float> out(frames * 2, 0.0f);
      audio_mixer_mix(out.data(), frames, override_volume, override);
      return out;
   }

   std::vector<audio_mixer_sound *> sounds;
};
} // namespace

// 8-bit v becomes v / 255 x 2 - 1 and 16-bit v (v + 32768) / 65535 x 2 - 1;
// a mono sample goes to both channels. At the mixer's own rate nothing is
// resampled, and a sound played once ends with its last frame.
TEST_F(audio_mixer, a_wav_becomes_stereo_float)
{
   const struct
   {
      uint16_t channels, bits;
      std::vector<int> samples;
      std::vector<float> expected; // stereo
   } cases[] = {
      {1, 8, {0, 255, 128}, {-1, -1, 1, 1, 128.0f / 255 * 2 - 1, 128.0f / 255 * 2 - 1}},
      {2, 8, {0, 255, 51, 204}, {-1, 1, 51.0f / 255 * 2 - 1, 204.0f / 255 * 2 - 1}},
      {1, 16, {-32768, 32767}, {-1, -1, 1, 1}},
      {2,
       16,
       {0, -1000, 1000, 16384},
       {32768.0f / 65535 * 2 - 1, 31768.0f / 65535 * 2 - 1, 33768.0f / 65535 * 2 - 1, 49152.0f / 65535 * 2 - 1}},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.bits * 10 + c.channels);
      audio_mixer_init(8000);
      heard.clear();
      audio_mixer_sound *s = wav(mixer_test_wav(8000, c.channels, c.bits, c.samples));
      ASSERT_NE(s, nullptr);
      ASSERT_EQ(audio_mixer_sound_frames(s), c.expected.size() / 2);
      ASSERT_NE(audio_mixer_play(s, false, 1.0f, record_stop), nullptr);
      std::vector<float> out = mix(c.expected.size() / 2 + 3);
      for (size_t i = 0; i < c.expected.size(); i++)
         EXPECT_FLOAT_EQ(out[i], c.expected[i]) << i;
      for (size_t i = c.expected.size(); i < out.size(); i++)
         EXPECT_EQ(out[i], 0.0f) << i;
      ASSERT_EQ(heard.size(), 1u);
      EXPECT_EQ(heard[0].second, (unsigned)AUDIO_MIXER_SOUND_FINISHED);
   }
}

TEST_F(audio_mixer, wavs_it_cannot_play_are_refused)
{
   const struct
   {
      const char *what;
      std::string file;
   } cases[] = {
      {"three channels", mixer_test_wav(8000, 3, 16, {1, 2, 3, 4, 5, 6})},
      {"no frame", mixer_test_wav(8000, 1, 16, {})},
      {"a rate of 0", mixer_test_wav(0, 1, 16, {1, 2, 3})},
      {"not a WAV", "RIFF but nothing else"},
   };
   for (const auto &c : cases)
      EXPECT_EQ(wav(c.file), nullptr) << c.what;
}

TEST_F(audio_mixer, a_22050_hz_mono_wav_becomes_stereo_and_2_18_times_longer)
{
   const size_t frames = 22050;
   audio_mixer_sound *s = wav(mixer_test_sine_wav(22050, 1, 441.0, 12000.0, frames));
   ASSERT_NE(s, nullptr);
   EXPECT_NEAR((double)audio_mixer_sound_frames(s) / frames, 48000.0 / 22050.0, 0.001);
   ASSERT_NE(audio_mixer_play(s, false, 1.0f, record_stop), nullptr);
   std::vector<float> out = mix(48000);
   double energy = 0;
   for (size_t i = 0; i < 48000; i++)
   {
      EXPECT_EQ(out[2 * i], out[2 * i + 1]) << i;
      energy += out[2 * i] * out[2 * i];
   }
   EXPECT_GT(energy, 48000 * 0.1 * 0.1);
}

// The resampler is handed the whole sound once, and its output is the
// sound: as long as it reported, but never past the room computed for it
// (frames x 2 x ratio + 4 samples), which at a ratio of 12 it passes.
TEST_F(audio_mixer, a_resampled_wav_is_what_the_resampler_made_within_its_room)
{
   for (unsigned rate : {4000u, 22050u, 44100u})
   {
      SCOPED_TRACE(rate);
      const size_t frames = 1001;
      std::string file = mixer_test_sine_wav(rate, 2, rate / 40.0, 8000.0, frames);
      audio_mixer_sound *s = wav(file);
      ASSERT_NE(s, nullptr);

      // The same conversion by hand, through the same resampler.
      std::vector<float> in(frames * 2), ref(frames * 2 * 16 + 64);
      for (size_t i = 0; i < frames * 2; i++)
      {
         int16_t v = (int16_t)((uint8_t)file[44 + 2 * i] | (uint8_t)file[45 + 2 * i] << 8);
         in[i] = ((float)v + 32768.0f) / 65535.0f * 2.0f - 1.0f;
      }
      const float ratio = 48000.0f / (float)rate;
      void *re = nullptr;
      const audio_resampler_driver *driver = nullptr;
      ASSERT_TRUE(audio_resampler_realloc(&re, &driver, nullptr, RESAMPLER_QUALITY_DONTCARE, ratio));
      resampler_data data = {in.data(), ref.data(), frames, 0, ratio};
      driver->process(re, &data);
      driver->free(re);
      const uint64_t room = ((uint64_t)((double)(frames * 2) * ratio) + 4) / 2;
      const uint64_t expected = std::min<uint64_t>(data.output_frames, room);
      if (rate == 4000)
         EXPECT_GT(data.output_frames, room) << "the resampler no longer passes the room";
      ASSERT_EQ(audio_mixer_sound_frames(s), expected);

      heard.clear();
      ASSERT_NE(audio_mixer_play(s, false, 1.0f, record_stop), nullptr);
      std::vector<float> out = mix(expected + 10);
      for (size_t i = 0; i < expected * 2; i++)
         ASSERT_FLOAT_EQ(out[i], ref[i]) << i;
      EXPECT_EQ(out[expected * 2], 0.0f);
      EXPECT_EQ(heard.size(), 1u);
   }
}

// 100 frames looped through one mix of 1024: ten wraps, each told to the
// callback, and the sound goes on where it left off.
TEST_F(audio_mixer, a_looped_wav_shorter_than_one_mix_wraps_inside_it)
{
   std::vector<int> ramp;
   for (int i = 0; i < 100; i++)
      ramp.push_back(i * 300);
   audio_mixer_init(8000);
   audio_mixer_sound *s = wav(mixer_test_wav(8000, 1, 16, ramp));
   ASSERT_NE(audio_mixer_play(s, true, 0.5f, record_stop), nullptr);
   std::vector<float> out = mix(1024);
   EXPECT_EQ(count_reason(AUDIO_MIXER_SOUND_REPEATED), 10u);
   EXPECT_EQ(heard.size(), 10u);
   for (size_t f = 0; f < 1024; f++)
      ASSERT_FLOAT_EQ(out[2 * f], (((float)ramp[f % 100] + 32768.0f) / 65535.0f * 2.0f - 1.0f) * 0.5f) << f;
   out = mix(77);
   EXPECT_EQ(count_reason(AUDIO_MIXER_SOUND_REPEATED), 11u);
   EXPECT_FLOAT_EQ(out[0], ((ramp[24] + 32768.0f) / 65535.0f * 2.0f - 1.0f) * 0.5f);
}

TEST_F(audio_mixer, eight_voices_play_and_the_ninth_play_gets_none)
{
   audio_mixer_sound *s = wav(mixer_test_sine_wav(48000, 1, 1000.0, 1000.0, 480));
   std::vector<audio_mixer_voice *> voices;
   for (int i = 0; i < AUDIO_MIXER_MAX_VOICES; i++)
   {
      voices.push_back(audio_mixer_play(s, true, 1.0f, record_stop));
      ASSERT_NE(voices.back(), nullptr) << i;
   }
   EXPECT_EQ(audio_mixer_play(s, true, 1.0f, record_stop), nullptr);

   // A stopped voice is free again, and its callback is told so.
   audio_mixer_stop(voices[3]);
   ASSERT_EQ(heard.size(), 1u);
   EXPECT_EQ(heard[0].second, (unsigned)AUDIO_MIXER_SOUND_STOPPED);
   EXPECT_EQ(audio_mixer_play(s, true, 1.0f, record_stop), voices[3]);
}

// The override plays every voice at its volume (the mixer's gain); the sum
// of the voices is clamped to [-1, 1], whatever it was.
TEST_F(audio_mixer, the_override_volume_and_the_clamp)
{
   audio_mixer_sound *s = wav(mixer_test_wav(48000, 1, 16, std::vector<int>(64, 16384)));
   const float one = (16384.0f + 32768.0f) / 65535.0f * 2.0f - 1.0f;
   ASSERT_NE(audio_mixer_play(s, true, 0.25f, record_stop), nullptr);
   ASSERT_NE(audio_mixer_play(s, true, 0.5f, record_stop), nullptr);
   EXPECT_FLOAT_EQ(mix(4)[0], one * 0.75f);
   EXPECT_FLOAT_EQ(mix(4, 0.1f, true)[0], one * 0.2f);
   EXPECT_FLOAT_EQ(mix(4, 0.0f, true)[0], 0.0f);
   EXPECT_FLOAT_EQ(mix(4, 2.0f, true)[0], 1.0f);

   std::vector<float> loud = {3.0f, -3.0f, 0.5f, -1.5f};
   audio_mixer_done();
   audio_mixer_mix(loud.data(), 2, 1.0f, false);
   EXPECT_EQ(loud, (std::vector<float>{1.0f, -1.0f, 0.5f, -1.0f}));
}

// tone_linear.xm is 64 rows at speed 6 and tempo 125: 64 x 6 ticks of 960
// frames at 48 kHz. Played once the voice ends with the song; looped it
// starts over there, and says so.
TEST_F(audio_mixer, a_module_voice_ends_or_starts_over_where_the_song_ends)
{
   const size_t tick = 960, ticks = 64 * 6;
   for (bool repeat : {false, true})
   {
      SCOPED_TRACE(repeat);
      heard.clear();
      audio_mixer_sound *s = mod(tracker_fixture_bytes("tone_linear.xm"));
      ASSERT_EQ(audio_mixer_sound_type(s), AUDIO_MIXER_TYPE_MOD);
      ASSERT_NE(audio_mixer_play(s, repeat, 1.0f, record_stop), nullptr);
      double energy = 0;
      for (size_t t = 0; t < ticks; t++)
      {
         std::vector<float> out = mix(tick);
         for (float v : out)
            energy += v * v;
      }
      EXPECT_TRUE(heard.empty());
      EXPECT_GT(energy, 0.01 * ticks * tick);
      std::vector<float> after = mix(tick);
      ASSERT_EQ(heard.size(), 1u);
      EXPECT_EQ(heard[0].second, repeat ? (unsigned)AUDIO_MIXER_SOUND_REPEATED : (unsigned)AUDIO_MIXER_SOUND_FINISHED);
      double after_energy = 0;
      for (float v : after)
         after_energy += v * v;
      if (repeat)
         EXPECT_GT(after_energy, 0.01 * tick);
      else
         EXPECT_LT(after_energy, 1e-6);
      audio_mixer_done();
   }
}

// A module that does not load, or whose song does not end within hours,
// gets no voice; the voice stays free for the next sound.
TEST_F(audio_mixer, a_module_it_cannot_play_gets_no_voice)
{
   const char *const cases[] = {"", "long_song.xm"};
   for (const char *name : cases)
   {
      SCOPED_TRACE(name);
      std::string bytes = *name ? tracker_fixture_bytes(name) : std::string("Extended Module: but broken");
      ASSERT_FALSE(bytes.empty());
      audio_mixer_sound *s = mod(bytes);
      EXPECT_EQ(audio_mixer_play(s, false, 1.0f, record_stop), nullptr);
   }
   audio_mixer_sound *good = mod(tracker_fixture_bytes("tone_linear.xm"));
   EXPECT_NE(audio_mixer_play(good, false, 1.0f, record_stop), nullptr);
}
