#include "audio/audio_driver.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

#include "audio/audio_front.h"
#include "audio/audio_mixer_stream.h"
#include "config/configuration.h"
#include "core/core.h"
#include "kelora-common/log/log.h"
#include "kelora-common/queues/task_queue.h"
#include "menu/cbs/menu_cbs.h"
#include "menu/cbs/menu_cbs_bind.h"
#include "run/paths.h"
#include "runloop.h"
#include "tasks/task_audio_mixer.h"
#include "tests/audio/tone_analysis.h"

// XAudio2 as Wine provides it, playing into the test run's PulseAudio
// null sink. tests/audio/record_tone.sh records the sink while
// tone_through_the_front (or core_tone_through_the_front) plays and hands
// the recording to audio_recording.tone_is_right.

namespace
{

const double tone_left_hz = 440.0;
const double tone_right_hz = 660.0;
const double tone_amplitude = 10000.0;

struct xaudio_instance
{
   void *data;
   explicit xaudio_instance(unsigned rate, unsigned latency, const char *device = nullptr)
   {
      unsigned new_rate = 0;
      data = audio_xa.init(device, rate, latency, 0, &new_rate);
      EXPECT_EQ(new_rate, 0u);
   }
   ~xaudio_instance()
   {
      if (data)
         audio_xa.free(data);
   }
};

unsigned env_unsigned(const char *name, unsigned fallback)
{
   const char *value = getenv(name);
   return value && *value ? (unsigned)strtoul(value, nullptr, 10) : fallback;
}

} // namespace

// The ring is 16 equal buffers; at most 15 are in flight, so that is the
// room when nothing is queued. Each buffer holds whole stereo frames.
TEST(audio_xaudio, ring_of_whole_frames)
{
   const struct
   {
      unsigned rate, latency;
      unsigned ring, buffer;
   } cases[] = {
      {48000, 4, 3072, 192}, // raised to 8 ms: 384 frames
      {48000, 64, 24576, 1536},
      {44100, 10, 3528, 216}, // 3528 / 16 is 220.5: cut to 27 whole frames
      {22050, 30, 5288, 328}, // 661 frames: 330.5 bytes a buffer
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(std::to_string(c.rate) + " " + std::to_string(c.latency));
      xaudio_instance xa(c.rate, c.latency);
      ASSERT_NE(xa.data, nullptr);
      EXPECT_EQ(audio_xa.buffer_size(xa.data), c.ring);
      EXPECT_EQ(audio_xa.write_avail(xa.data), 15 * c.buffer);
      EXPECT_TRUE(audio_xa.use_float(xa.data));
   }
}

TEST(audio_xaudio, rate_zero_fails)
{
   unsigned new_rate = 0;
   EXPECT_EQ(audio_xa.init(nullptr, 0, 64, 0, &new_rate), nullptr);
}

TEST(audio_xaudio, device_numbers_play_on_the_default_device)
{
   for (const char *device : {"", "0", "x", "0x2"})
   {
      xaudio_instance xa(48000, 64, device);
      EXPECT_NE(xa.data, nullptr) << device;
   }
}

// Non-blocking writes take what fits and then nothing, without waiting;
// a write ending inside a buffer leaves it unsubmitted. Buffers of a
// quarter of a second each make sure the engine finishes none meanwhile.
TEST(audio_xaudio, non_blocking_write_takes_what_fits)
{
   xaudio_instance xa(48000, 4000);
   ASSERT_NE(xa.data, nullptr);
   const unsigned buffer = audio_xa.buffer_size(xa.data) / 16;
   std::vector<float> silence(audio_xa.buffer_size(xa.data) / 4);
   audio_xa.set_nonblock_state(xa.data, true);

   EXPECT_EQ(audio_xa.write(xa.data, silence.data(), buffer / 2), (int64_t)(buffer / 2));
   EXPECT_EQ(audio_xa.write_avail(xa.data), 15 * buffer);
   EXPECT_EQ(audio_xa.write(xa.data, silence.data(), 16 * buffer), (int64_t)(15 * buffer));
   EXPECT_EQ(audio_xa.write_avail(xa.data), 0u);
   DWORD start = GetTickCount();
   EXPECT_EQ(audio_xa.write(xa.data, silence.data(), 8), 0);
   EXPECT_LT(GetTickCount() - start, 200u);

   // Stop and start only mark the state; submitted buffers still play.
   EXPECT_TRUE(audio_xa.alive(xa.data));
   EXPECT_TRUE(audio_xa.stop(xa.data));
   EXPECT_FALSE(audio_xa.alive(xa.data));
   EXPECT_TRUE(audio_xa.start(xa.data, false));
   EXPECT_TRUE(audio_xa.alive(xa.data));
}

// The front on XAudio2 at the output rate VANTORO_TONE_RATE (48000 by
// default) with rate control, sinc and unit gain.
static void xaudio_front_settings(void)
{
   // The driver says when its sound ran out.
   *log_verbosity_flag() = true;
   struct settings *s = config_get_ptr();
   s->bools.audio_enable = true;
   s->bools.audio_sync = true;
   s->bools.audio_rate_control = true;
   s->uints.audio_out_rate = env_unsigned("VANTORO_TONE_RATE", 48000);
   s->uints.audio_latency = env_unsigned("VANTORO_TONE_LATENCY", 256);
   s->uints.audio_resampler_quality = 3;
   s->floats.slowmotion_ratio = 1.0f;
   strcpy(s->arrays.audio_driver, "xaudio");
   strcpy(s->arrays.audio_resampler, "sinc");
   audio_volume_gain = 1.0f;
   config_get_ptr()->bools.audio_mute_enable = false;
   // The blocking writes keep the driver's buffer full, so rate control
   // would lower the ratio for the whole run and raise the pitch by its
   // delta; with no delta it only records the free space.
   config_get_ptr()->floats.audio_rate_control_delta = 0.0f;
}

// Two and a half seconds of a 440 Hz left and 660 Hz right tone at 44.1
// kHz through the front and XAudio2. Blocking writes pace the front in
// real time.
TEST(audio_xaudio, tone_through_the_front)
{
   ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
   xaudio_front_settings();
   audio_driver_state *st = audio_driver_state_get_ptr();
   st->input_rate = 44100.0f;

   ASSERT_TRUE(audio_driver_init_internal(false));
   ASSERT_TRUE(audio_driver_active);
   ASSERT_STREQ(st->driver->ident, "xaudio");
   ASSERT_TRUE(st->rate_control);

   const unsigned frames_per_video_frame = 735;
   const unsigned video_frames = 150;
   std::vector<int16_t> frame(frames_per_video_frame * 2);
   size_t t = 0;
   DWORD start = GetTickCount();
   for (unsigned f = 0; f < video_frames; f++)
   {
      for (unsigned i = 0; i < frames_per_video_frame; i++, t++)
      {
         frame[2 * i] = (int16_t)lround(tone_amplitude * sin(2.0 * TONE_PI * tone_left_hz * (double)t / 44100.0));
         frame[2 * i + 1] = (int16_t)lround(tone_amplitude * sin(2.0 * TONE_PI * tone_right_hz * (double)t / 44100.0));
      }
      ASSERT_EQ(audio_driver_sample_batch(frame.data(), frames_per_video_frame), frames_per_video_frame);
      ASSERT_TRUE(audio_driver_active);
   }
   DWORD elapsed = GetTickCount() - start;
   // 2.5 s of sound less the 256 ms queued at the end cannot be written
   // faster than it plays.
   EXPECT_GE(elapsed, 2000u);

   audio_statistics stats;
   ASSERT_TRUE(audio_driver_compute_buffer_statistics(&stats));
   EXPECT_EQ(stats.samples, (int32_t)video_frames);
   // Blocking writes: the buffer is kept near full.
   EXPECT_GT(stats.average_buffer_saturation, 50.0f);
   config_get_ptr()->floats.audio_rate_control_delta = 0.005f;

   // The driver plays out what is queued before it goes.
   EXPECT_TRUE(audio_driver_deinit());
   runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
}

static bool xaudio_test_core_load_content(void)
{
   static const char data[4] = {1, 2, 3, 4};
   struct kelo_game_info info = {"Z:\\roms\\game.bin", data, sizeof(data), nullptr};
   return core_load_game(nullptr, &info, 1);
}

// The test core started by the core host, its sound through the front on
// XAudio2; and all of it ended again once the queued sound has played.
static void xaudio_core_front_start(void)
{
   ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
   xaudio_front_settings();
   frontend_path_set(FRONTEND_PATH_CORE, (std::string(VANTORO_TEST_BINARY_DIR) + "/tests/test_core.dll").c_str());
   ASSERT_TRUE(core_start(CORE_TYPE_PLAIN, xaudio_test_core_load_content));
   audio_driver_state_get_ptr()->input_rate = (float)runloop_av_info_ptr()->timing.audio_rate;
   ASSERT_TRUE(audio_driver_init_internal(false));
   ASSERT_TRUE(audio_driver_active);
}

static void xaudio_core_front_stop(void)
{
   EXPECT_TRUE(audio_driver_active);
   EXPECT_TRUE(audio_driver_deinit());
   core_stop(NULL);
   config_get_ptr()->floats.audio_rate_control_delta = 0.005f;
   runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
}

// The project's test core, run by the core host for 180 frames: its
// 440 Hz tone at 48 kHz (the same in both channels) goes through the
// core's batch callback into the front. The first frame is followed by a
// pause as long as a program's first picture may take: no sound may be
// lost to it, nor at the end, when the driver goes right after the last
// frame.
TEST(audio_xaudio, core_tone_through_the_front)
{
   xaudio_core_front_start();
   for (int frame = 0; frame < 180; frame++)
   {
      core_api_table_ptr()->run();
      if (frame == 0)
         Sleep(150);
   }
   xaudio_core_front_stop();
}

// A WAV (VANTORO_MIXER_WAV, made by sox) through the mixer over the test
// core's 440 Hz tone, the core run for its frames by the core host, in
// turns of video frames at 60 a second: half a second of the tone alone;
// the WAV added and played once, for a second and a half; added again and
// looped for two and a half seconds; stopped for a second; looped for a
// second, then turned to -6 dB for a second and a half; stopped.
// tests/audio/record_mixer_wav.sh records it for recorded_mixer_wav_is_right.
TEST(audio_xaudio, mixer_wav_over_the_core_tone)
{
   const char *wav = getenv("VANTORO_MIXER_WAV");
   if (!wav || !*wav)
      GTEST_SKIP() << "no WAV given (tests/audio/record_mixer_wav.sh gives one)";
   xaudio_core_front_start();
   task_queue_init(false, nullptr);
   auto frames = [](int count) {
      for (int frame = 0; frame < count; frame++)
      {
         core_api_table_ptr()->run();
         task_queue_check();
      }
   };
   auto sublabel = []() {
      struct menu_entry_callbacks cbs = {};
      EXPECT_EQ(menu_bind_sublabel(&cbs, 490), 0);
      char text[512] = "";
      if (cbs.action_sublabel)
         cbs.action_sublabel(nullptr, 490, 0, "", "", text, sizeof(text));
      return std::string(text);
   };

   frames(30);
   ASSERT_TRUE(task_push_audio_mixer_load_and_play(wav));
   frames(90);
   // Played once, the stream went when it ended.
   EXPECT_EQ(audio_driver_mixer_get_stream_state(0), AUDIO_STREAM_STATE_NONE);
   ASSERT_TRUE(task_push_audio_mixer_load(wav, nullptr, false, false, 0));
   task_queue_wait(nullptr, nullptr);
   EXPECT_EQ(sublabel(), "State : Stopped | Volume: 0.00 dB");
   audio_driver_mixer_play_stream_looped(0);
   frames(150);
   EXPECT_EQ(audio_driver_mixer_get_stream_state(0), AUDIO_STREAM_STATE_PLAYING_LOOPED);
   audio_driver_mixer_stop_stream(0);
   frames(60);
   audio_driver_mixer_play_stream_looped(0);
   frames(60);
   audio_driver_mixer_set_stream_volume(0, -6.0f);
   EXPECT_EQ(sublabel(), "State : Playing (Looped) | Volume: -6.00 dB");
   frames(90);
   audio_driver_mixer_stop_stream(0);
   frames(30);
   task_queue_deinit();
   xaudio_core_front_stop();
}

// The recording of mixer_wav_over_the_core_tone (VANTORO_RECORDING): the
// WAV's 1000 Hz at sox's level (VANTORO_MIXER_LEVEL, within 2 %) for its
// length (VANTORO_MIXER_SECONDS) once; looped for all of its turn; gone
// when stopped; at half the level once turned to -6 dB. The core's tone
// sounds throughout.
TEST(audio_xaudio, recorded_mixer_wav_is_right)
{
   const char *path = getenv("VANTORO_RECORDING");
   const char *level_text = getenv("VANTORO_MIXER_LEVEL");
   const char *seconds_text = getenv("VANTORO_MIXER_SECONDS");
   if (!path || !*path || !level_text || !seconds_text)
      GTEST_SKIP() << "no recording given (tests/audio/record_mixer_wav.sh makes one)";
   const double level = atof(level_text), length = atof(seconds_text);
   std::vector<int16_t> pcm;
   ASSERT_TRUE(tone_read_recording(path, &pcm)) << path;
   const double rate = 48000.0;
   const size_t frames = pcm.size() / 2;

   // The 1000 Hz and 440 Hz levels of every 10 ms, each fitted over the 50
   // ms around it (a whole number of cycles of both).
   const size_t step = 480, span = 2400;
   std::vector<double> wav_level, core_level;
   for (size_t at = 0; at + span <= frames; at += step)
   {
      wav_level.push_back(tone_fit(pcm.data() + at * 2, span, 0, 1000.0, rate).amplitude);
      core_level.push_back(tone_fit(pcm.data() + at * 2, span, 0, 440.0, rate).amplitude);
   }
   // Frames of holes before each frame: Wine's sound stream running dry
   // leaves digital silence of some milliseconds (recorded_tone_is_right
   // looks for it), which the core's tone never holds, and delays what
   // follows by as much.
   std::vector<size_t> hole_frames(frames + 1, 0);
   for (size_t i = 0, zeros = 0; i < frames; i++)
   {
      zeros = pcm[2 * i] == 0 && pcm[2 * i + 1] == 0 ? zeros + 1 : 0;
      hole_frames[i + 1] = hole_frames[i] + (zeros == 8 ? 8 : zeros > 8 ? 1 : 0);
   }
   // Runs of the WAV heard: [first, end) in steps, going on past a hole
   // shorter than 50 ms.
   const size_t hole = (size_t)(0.05 * rate / step);
   std::vector<std::pair<size_t, size_t>> runs;
   for (size_t i = 0; i < wav_level.size(); i++)
   {
      bool on = wav_level[i] > level * 0.25;
      if (on && (runs.empty() || i - runs.back().second > hole))
         runs.push_back({i, i + 1});
      else if (on)
         runs.back().second = i + 1;
   }
   // A run's frames of holes, and its length but for them.
   auto held = [&](const std::pair<size_t, size_t> &r) {
      return hole_frames[std::min((r.second - 1) * step + span, frames)] - hole_frames[r.first * step];
   };
   auto seconds = [&](const std::pair<size_t, size_t> &r) {
      return ((double)(r.second - r.first) * step - (double)held(r)) / rate;
   };
   for (const auto &r : runs)
      printf("the WAV from %.2f s for %.3f s (%.1f ms of it holes)\n", (double)r.first * step / rate, seconds(r),
             (double)held(r) * 1000.0 / rate);
   ASSERT_EQ(runs.size(), 3u) << "played once, looped, looped again: three runs";
   // A fitted window holds the start and end for a part of its span.
   const double edge = (double)span / rate;
   EXPECT_NEAR(seconds(runs[0]), length + edge / 2, 0.03) << "once: the WAV's length";
   EXPECT_NEAR(seconds(runs[1]), 2.5 + edge / 2, 0.1) << "looped past its length until stopped";
   EXPECT_NEAR(seconds(runs[2]), 2.5 + edge / 2, 0.1);
   // Between the runs, nothing of it.
   for (size_t n = 0; n + 1 < runs.size(); n++)
      EXPECT_GT((double)(runs[n + 1].first - runs[n].second) * step / rate, 0.3) << "a stop that did not end it";

   auto median = [](std::vector<double> v) {
      std::sort(v.begin(), v.end());
      return v.empty() ? 0.0 : v[v.size() / 2];
   };
   auto level_in = [&](size_t from, size_t to) {
      return median(std::vector<double>(wav_level.begin() + (long)from, wav_level.begin() + (long)to));
   };
   const size_t trim = (size_t)(0.1 * rate / step);
   double once = level_in(runs[0].first + trim, runs[0].second - trim);
   double looped = level_in(runs[1].first + trim, runs[1].second - trim);
   // The last run: a second at 0 dB, then -6 dB.
   size_t turn = runs[2].first + (size_t)(1.0 * rate / step);
   double before = level_in(runs[2].first + trim, turn - trim);
   double after = level_in(turn + trim, runs[2].second - trim);
   printf("levels: once %.1f, looped %.1f, %.1f then %.1f (sox: %.1f)\n", once, looped, before, after, level);
   EXPECT_NEAR(once, level, level * 0.02);
   EXPECT_NEAR(looped, level, level * 0.02);
   EXPECT_NEAR(before, level, level * 0.02);
   EXPECT_NEAR(after / before, pow(10.0, -6.0 / 20.0), 0.02 * pow(10.0, -6.0 / 20.0));
   // The core's tone all along.
   double core = median(
      std::vector<double>(core_level.begin() + (long)runs[0].first, core_level.begin() + (long)runs.back().second));
   EXPECT_NEAR(core, tone_amplitude, tone_amplitude * 0.05);
}
