#include "audio/audio_mixer_stream.h"

#include <gtest/gtest.h>

#include <math.h>

#include <atomic>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/audio/mixer_test_support.h"
#include "tests/audio/threaded_front_support.h"
#include "tests/audio/tracker_test_support.h"

TEST(audio_mixer_stream, the_mixer_takes_tracker_modules_and_wave_files_in_any_case)
{
   const struct
   {
      const char *ext;
      bool supported;
   } cases[] = {
      {"mod", true},  {"S3M", true}, {"Xm", true},    {"wav", true},  {"ogg", false},
      {"mp3", false}, {"", false},   {"wave", false}, {"xmm", false}, {nullptr, false},
   };
   for (const auto &c : cases)
      EXPECT_EQ(audio_driver_mixer_extension_supported(c.ext), c.supported) << (c.ext ? c.ext : "(null)");
}

namespace
{
class audio_mixer_streams : public ::testing::Test
{
protected:
   void SetUp() override
   {
      audio_mixer_init(48000);
   }
   void TearDown() override
   {
      audio_driver_mixer_remove_all_streams();
      audio_mixer_done();
   }

   static std::vector<float> mix(size_t frames)
   {
      std::vector<float> out(frames * 2, 0.0f);
      audio_mixer_mix(out.data(), frames, 0.0f, false);
      return out;
   }
   static std::vector<enum audio_mixer_state> states(void)
   {
      std::vector<enum audio_mixer_state> s;
      for (unsigned i = 0; i < AUDIO_MIXER_MAX_STREAMS; i++)
         s.push_back(audio_driver_mixer_get_stream_state(i));
      return s;
   }

   // 480 frames (10 ms) of a constant level at 48 kHz.
   const std::string short_wav = mixer_test_wav(48000, 1, 16, std::vector<int>(480, 16384));
   const float level = (16384.0f + 32768.0f) / 65535.0f * 2.0f - 1.0f;
};
} // namespace

// User streams fill 0-15, system streams 16-19; a full kind takes no more,
// and a type without a decoder is never added.
TEST_F(audio_mixer_streams, streams_take_the_first_free_slot_of_their_kind)
{
   for (int i = 0; i < AUDIO_MIXER_MAX_USER_STREAMS; i++)
      ASSERT_TRUE(mixer_test_add(short_wav, AUDIO_STREAM_STATE_STOPPED)) << i;
   std::vector<enum audio_mixer_state> before = states();
   EXPECT_FALSE(mixer_test_add(short_wav, AUDIO_STREAM_STATE_STOPPED));
   EXPECT_EQ(states(), before);
   EXPECT_TRUE(mixer_test_add(short_wav, AUDIO_STREAM_STATE_STOPPED, -1, AUDIO_STREAM_TYPE_SYSTEM));
   EXPECT_EQ(audio_driver_mixer_get_stream_state(16), AUDIO_STREAM_STATE_STOPPED);
   EXPECT_STREQ(audio_driver_mixer_get_stream_name(16), "sound.wav");
   EXPECT_EQ(audio_driver_mixer_get_stream_state(17), AUDIO_STREAM_STATE_NONE);

   audio_driver_mixer_remove_all_streams();
   for (enum audio_mixer_type type :
        {AUDIO_MIXER_TYPE_OGG, AUDIO_MIXER_TYPE_FLAC, AUDIO_MIXER_TYPE_MP3, AUDIO_MIXER_TYPE_NONE})
      EXPECT_FALSE(mixer_test_add(short_wav, AUDIO_STREAM_STATE_PLAYING, -1, AUDIO_STREAM_TYPE_USER, type)) << type;
   EXPECT_FALSE(mixer_test_add(short_wav, AUDIO_STREAM_STATE_NONE));
   EXPECT_FALSE(mixer_test_add(short_wav, AUDIO_STREAM_STATE_STOPPED, -1, AUDIO_STREAM_TYPE_NONE));
   EXPECT_FALSE(mixer_test_add(short_wav, AUDIO_STREAM_STATE_STOPPED, AUDIO_MIXER_MAX_STREAMS));
   EXPECT_FALSE(mixer_test_add("not a sound", AUDIO_STREAM_STATE_STOPPED));
   EXPECT_EQ(states(), std::vector<enum audio_mixer_state>(AUDIO_MIXER_MAX_STREAMS, AUDIO_STREAM_STATE_NONE));
}

// A stream played once goes when it ends; looped it goes on until it is
// stopped, which keeps it.
TEST_F(audio_mixer_streams, once_looped_stopped_and_removed)
{
   ASSERT_TRUE(mixer_test_add(short_wav, AUDIO_STREAM_STATE_PLAYING));
   EXPECT_EQ(audio_driver_mixer_get_stream_state(0), AUDIO_STREAM_STATE_PLAYING);
   std::vector<float> out = mix(1000);
   EXPECT_FLOAT_EQ(out[2 * 479], level);
   EXPECT_EQ(out[2 * 480], 0.0f);
   EXPECT_EQ(audio_driver_mixer_get_stream_state(0), AUDIO_STREAM_STATE_NONE);
   EXPECT_EQ(audio_driver_mixer_get_stream_name(0), nullptr);

   ASSERT_TRUE(mixer_test_add(short_wav, AUDIO_STREAM_STATE_STOPPED));
   audio_driver_mixer_play_stream_looped(0);
   EXPECT_EQ(audio_driver_mixer_get_stream_state(0), AUDIO_STREAM_STATE_PLAYING_LOOPED);
   out = mix(2000);
   EXPECT_FLOAT_EQ(out[2 * 1999], level);
   // Playing a playing stream does nothing.
   audio_driver_mixer_play_stream(0);
   EXPECT_EQ(audio_driver_mixer_get_stream_state(0), AUDIO_STREAM_STATE_PLAYING_LOOPED);
   audio_driver_mixer_stop_stream(0);
   EXPECT_EQ(audio_driver_mixer_get_stream_state(0), AUDIO_STREAM_STATE_STOPPED);
   EXPECT_EQ(mix(10)[0], 0.0f);
   audio_driver_mixer_play_stream(0);
   EXPECT_FLOAT_EQ(mix(10)[0], level);

   audio_driver_mixer_remove_stream(0);
   EXPECT_EQ(audio_driver_mixer_get_stream_state(0), AUDIO_STREAM_STATE_NONE);
   EXPECT_EQ(mix(10)[0], 0.0f);
   // Removing an empty slot, or one past the last, does nothing.
   audio_driver_mixer_remove_stream(0);
   audio_driver_mixer_remove_stream(AUDIO_MIXER_MAX_STREAMS);
   audio_driver_mixer_stop_stream(AUDIO_MIXER_MAX_STREAMS);
   EXPECT_EQ(states(), std::vector<enum audio_mixer_state>(AUDIO_MIXER_MAX_STREAMS, AUDIO_STREAM_STATE_NONE));
}

// Eight streams take the eight voices; the ninth gets none and stays
// stopped, and plays once a voice is free.
TEST_F(audio_mixer_streams, the_ninth_stream_gets_no_voice)
{
   for (int i = 0; i < 9; i++)
      ASSERT_TRUE(mixer_test_add(short_wav, AUDIO_STREAM_STATE_PLAYING_LOOPED)) << i;
   for (unsigned i = 0; i < 8; i++)
      EXPECT_EQ(audio_driver_mixer_get_stream_state(i), AUDIO_STREAM_STATE_PLAYING_LOOPED) << i;
   EXPECT_EQ(audio_driver_mixer_get_stream_state(8), AUDIO_STREAM_STATE_STOPPED);
   EXPECT_FLOAT_EQ(mix(1)[0], 1.0f); // eight times the level, clamped
   audio_driver_mixer_stop_stream(2);
   audio_driver_mixer_play_stream_looped(8);
   EXPECT_EQ(audio_driver_mixer_get_stream_state(8), AUDIO_STREAM_STATE_PLAYING_LOOPED);
}

// Slots 3 and 7 stopped, 3 played in sequence: when it ends its slot is
// empty and 7 plays, then 7 goes too.
TEST_F(audio_mixer_streams, sequential_play_moves_on_to_the_next_stopped_slot)
{
   for (int slot : {3, 7})
      ASSERT_TRUE(mixer_test_add(short_wav, AUDIO_STREAM_STATE_STOPPED, slot));
   audio_driver_mixer_play_stream_sequential(3);
   EXPECT_EQ(audio_driver_mixer_get_stream_state(3), AUDIO_STREAM_STATE_PLAYING_SEQUENTIAL);
   EXPECT_EQ(audio_driver_mixer_get_stream_state(7), AUDIO_STREAM_STATE_STOPPED);
   mix(480);
   EXPECT_EQ(audio_driver_mixer_get_stream_state(3), AUDIO_STREAM_STATE_PLAYING_SEQUENTIAL);
   // The next one starts within the mix in which the first one ends.
   EXPECT_FLOAT_EQ(mix(10)[0], level);
   EXPECT_EQ(audio_driver_mixer_get_stream_state(3), AUDIO_STREAM_STATE_NONE);
   EXPECT_EQ(audio_driver_mixer_get_stream_state(7), AUDIO_STREAM_STATE_PLAYING_SEQUENTIAL);
   mix(1000);
   EXPECT_EQ(states(), std::vector<enum audio_mixer_state>(AUDIO_MIXER_MAX_STREAMS, AUDIO_STREAM_STATE_NONE));

   // An index past the last slot changes nothing.
   ASSERT_TRUE(mixer_test_add(short_wav, AUDIO_STREAM_STATE_STOPPED, 19, AUDIO_STREAM_TYPE_SYSTEM));
   std::vector<enum audio_mixer_state> before = states();
   for (unsigned index : {20u, 21u, 1000u, 0xFFFFFFFFu})
      audio_driver_mixer_play_stream_sequential(index);
   EXPECT_EQ(states(), before);
}

// A finished menu sound stays loaded, stopped at 0 dB, and plays again on
// the next confirm; the music loops.
TEST_F(audio_mixer_streams, menu_sounds_stay_loaded_and_the_music_loops)
{
   ASSERT_TRUE(
      mixer_test_add(short_wav, AUDIO_STREAM_STATE_STOPPED, AUDIO_MIXER_MENU_OK_STREAM, AUDIO_STREAM_TYPE_SYSTEM));
   for (int confirm = 0; confirm < 3; confirm++)
   {
      audio_driver_mixer_play_menu_sound(AUDIO_MIXER_MENU_OK_STREAM);
      EXPECT_EQ(audio_driver_mixer_get_stream_state(AUDIO_MIXER_MENU_OK_STREAM), AUDIO_STREAM_STATE_PLAYING);
      EXPECT_FLOAT_EQ(mix(480)[0], level);
      mix(10);
      EXPECT_EQ(audio_driver_mixer_get_stream_state(AUDIO_MIXER_MENU_OK_STREAM), AUDIO_STREAM_STATE_STOPPED);
      EXPECT_EQ(audio_driver_mixer_get_stream_volume(AUDIO_MIXER_MENU_OK_STREAM), 0.0f);
   }

   audio_driver_mixer_play_menu_bgm();
   EXPECT_EQ(audio_driver_mixer_get_stream_state(AUDIO_MIXER_MENU_BGM_STREAM), AUDIO_STREAM_STATE_NONE);
   ASSERT_TRUE(mixer_test_add(tracker_fixture_bytes("menu_bgm.xm"), AUDIO_STREAM_STATE_STOPPED,
                              AUDIO_MIXER_MENU_BGM_STREAM, AUDIO_STREAM_TYPE_SYSTEM, AUDIO_MIXER_TYPE_MOD,
                              AUDIO_MIXER_UNITY_DB, "bgm.xm"));
   audio_driver_mixer_play_menu_bgm();
   EXPECT_EQ(audio_driver_mixer_get_stream_state(AUDIO_MIXER_MENU_BGM_STREAM), AUDIO_STREAM_STATE_PLAYING_LOOPED);
   // The tune is 16 rows of 6 ticks of 960 frames; past twice its length
   // it still plays.
   for (int tick = 0; tick < 2 * 16 * 6 + 10; tick++)
      mix(960);
   double energy = 0;
   for (float v : mix(960))
      energy += v * v;
   EXPECT_GT(energy, 1.0);
   EXPECT_EQ(audio_driver_mixer_get_stream_state(AUDIO_MIXER_MENU_BGM_STREAM), AUDIO_STREAM_STATE_PLAYING_LOOPED);
   audio_driver_mixer_stop_stream(AUDIO_MIXER_MENU_BGM_STREAM);
   EXPECT_EQ(audio_driver_mixer_get_stream_state(AUDIO_MIXER_MENU_BGM_STREAM), AUDIO_STREAM_STATE_STOPPED);
}

// Volumes are decibels: -6 dB plays at 10^(-6/20); a change reaches a
// playing voice at once; a stop puts the stream back to 0 dB.
TEST_F(audio_mixer_streams, volumes_in_decibels)
{
   ASSERT_TRUE(mixer_test_add(short_wav, AUDIO_STREAM_STATE_PLAYING_LOOPED, 5, AUDIO_STREAM_TYPE_USER,
                              AUDIO_MIXER_TYPE_WAV, -6.0f));
   EXPECT_EQ(audio_driver_mixer_get_stream_volume(5), -6.0f);
   EXPECT_NEAR(mix(1)[0], level * 0.501187f, 1e-6);
   audio_driver_mixer_set_stream_volume(5, 6.0f);
   EXPECT_NEAR(mix(1)[0], level * 1.995262f, 1e-6);
   audio_driver_mixer_stop_stream(5);
   EXPECT_EQ(audio_driver_mixer_get_stream_volume(5), AUDIO_MIXER_UNITY_DB);
   // A stopped stream keeps a volume set on it for its next play.
   audio_driver_mixer_set_stream_volume(5, -20.0f);
   audio_driver_mixer_play_stream_looped(5);
   EXPECT_NEAR(mix(1)[0], level * 0.1f, 1e-6);

   // An empty slot reads 0 dB and takes no volume.
   audio_driver_mixer_set_stream_volume(6, -3.0f);
   EXPECT_EQ(audio_driver_mixer_get_stream_volume(6), 0.0f);
   EXPECT_EQ(audio_driver_mixer_get_stream_volume(AUDIO_MIXER_MAX_STREAMS), 0.0f);
}

// A given slot that holds a stream gets the new one in its place: the old
// voice stops and its sound goes.
TEST_F(audio_mixer_streams, a_given_slot_is_loaded_anew)
{
   ASSERT_TRUE(mixer_test_add(short_wav, AUDIO_STREAM_STATE_PLAYING_LOOPED, 17, AUDIO_STREAM_TYPE_SYSTEM,
                              AUDIO_MIXER_TYPE_WAV, 0.0f, "old.wav"));
   const std::string quiet = mixer_test_wav(48000, 1, 16, std::vector<int>(480, -16384));
   ASSERT_TRUE(mixer_test_add(quiet, AUDIO_STREAM_STATE_STOPPED, 17, AUDIO_STREAM_TYPE_SYSTEM, AUDIO_MIXER_TYPE_WAV,
                              0.0f, "new.wav"));
   EXPECT_STREQ(audio_driver_mixer_get_stream_name(17), "new.wav");
   EXPECT_EQ(audio_driver_mixer_get_stream_state(17), AUDIO_STREAM_STATE_STOPPED);
   EXPECT_EQ(mix(1)[0], 0.0f);
   audio_driver_mixer_play_menu_sound(17);
   EXPECT_FLOAT_EQ(mix(1)[0], (-16384.0f + 32768.0f) / 65535.0f * 2.0f - 1.0f);
}

// The audio tests link with the mixer's sound loaders and destroy wrapped
// (tests/CMakeLists.txt): every sound made is counted alive until it is
// destroyed, and a second destroy of one is a failure.
namespace
{
std::mutex sounds_lock;
std::set<audio_mixer_sound *> sounds_alive;
std::atomic<int> sounds_destroyed_twice{0};

void sound_made(audio_mixer_sound *sound)
{
   if (!sound)
      return;
   std::lock_guard<std::mutex> hold(sounds_lock);
   sounds_alive.insert(sound);
}
} // namespace

extern "C" audio_mixer_sound *__real__Z20audio_mixer_load_wavPKvy(const void *buffer, size_t size);
extern "C" audio_mixer_sound *__wrap__Z20audio_mixer_load_wavPKvy(const void *buffer, size_t size)
{
   audio_mixer_sound *sound = __real__Z20audio_mixer_load_wavPKvy(buffer, size);
   sound_made(sound);
   return sound;
}

extern "C" audio_mixer_sound *__real__Z20audio_mixer_load_modPvy(void *buffer, size_t size);
extern "C" audio_mixer_sound *__wrap__Z20audio_mixer_load_modPvy(void *buffer, size_t size)
{
   audio_mixer_sound *sound = __real__Z20audio_mixer_load_modPvy(buffer, size);
   sound_made(sound);
   return sound;
}

extern "C" void __real__Z19audio_mixer_destroyP17audio_mixer_sound(audio_mixer_sound *sound);
extern "C" void __wrap__Z19audio_mixer_destroyP17audio_mixer_sound(audio_mixer_sound *sound)
{
   if (sound)
   {
      std::lock_guard<std::mutex> hold(sounds_lock);
      if (!sounds_alive.erase(sound))
         sounds_destroyed_twice++;
   }
   __real__Z19audio_mixer_destroyP17audio_mixer_sound(sound);
}

// The wrapper's thread mixes (and ends sounds, which frees them there)
// while the main thread adds, plays, stops and removes streams as fast as
// it can, until the wrapper has flushed 500 times and 1000 streams were
// added (a minute at most): nothing breaks, and each sound is destroyed
// once.
TEST(audio_mixer_streams_threaded, streams_change_while_the_wrapper_mixes)
{
   {
      std::lock_guard<std::mutex> hold(sounds_lock);
      sounds_alive.clear();
   }
   sounds_destroyed_twice = 0;
   threaded_front_start_all(8);
   const std::string files[] = {
      mixer_test_wav(48000, 1, 16, std::vector<int>(96, 8000)), // 2 ms
      mixer_test_wav(22050, 2, 8, std::vector<int>(300, 150)),  // resampled
      mixer_test_sine_wav(48000, 2, 700.0, 3000.0, 4800),       // 100 ms
      tracker_fixture_bytes("menu_ok.xm"),
   };
   ASSERT_FALSE(files[3].empty());
   std::mt19937 random(20261228);
   unsigned operations = 0, added = 0;
   const DWORD start = GetTickCount();
   while ((threaded_front.writes.load() < 500 || added < 1000) && GetTickCount() - start < 60000)
   {
      unsigned slot = random() % AUDIO_MIXER_MAX_STREAMS;
      switch (random() % 9)
      {
         case 0:
         case 1:
         {
            unsigned which = random() % 4;
            audio_mixer_stream_params params = {};
            params.slot_selection_type =
               random() % 2 ? AUDIO_MIXER_SLOT_SELECTION_MANUAL : AUDIO_MIXER_SLOT_SELECTION_AUTOMATIC;
            params.slot_selection_idx = slot;
            params.stream_type = slot < 16 ? AUDIO_STREAM_TYPE_USER : AUDIO_STREAM_TYPE_SYSTEM;
            params.type = which == 3 ? AUDIO_MIXER_TYPE_MOD : AUDIO_MIXER_TYPE_WAV;
            params.state = (enum audio_mixer_state)(1 + random() % 4);
            params.basename = "stress";
            params.buf = files[which].data();
            params.bufsize = files[which].size();
            added += audio_driver_mixer_add_stream(&params);
            break;
         }
         case 2:
            audio_driver_mixer_play_stream(slot);
            break;
         case 3:
            audio_driver_mixer_play_stream_looped(slot);
            break;
         case 4:
            audio_driver_mixer_play_stream_sequential(slot);
            break;
         case 5:
            audio_driver_mixer_play_menu_sound(slot);
            break;
         case 6:
            audio_driver_mixer_stop_stream(slot);
            break;
         case 7:
            audio_driver_mixer_remove_stream(slot);
            break;
         default:
            audio_driver_mixer_set_stream_volume(slot, -(float)(random() % 12));
            (void)audio_driver_mixer_get_stream_name(slot);
            break;
      }
      operations++;
   }
   const int writes = threaded_front.writes.load();
   threaded_front_stop_all();
   EXPECT_GE(writes, 500);
   EXPECT_GE(added, 1000u);
   printf("%u operations, %u streams added, %d flushes of the wrapper\n", operations, added, writes);
   EXPECT_EQ(sounds_destroyed_twice.load(), 0);
   std::lock_guard<std::mutex> hold(sounds_lock);
   EXPECT_TRUE(sounds_alive.empty()) << sounds_alive.size() << " sounds never destroyed";
}
