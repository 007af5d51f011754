/*
 * Runs the audio front against a driver double and checks what arrives there. The fixture prepares
 * the run loop and settings, start_recording starts the front on the null driver and then swaps in
 * the double, and the samples a test pushes go through conversion, filter chain, resampler and
 * mixer into the global recorder. The null driver must be back in place before the front is shut
 * down. The threaded tests use the wrapper's own thread instead and read the counters kept by
 * their support code.
 */
#include "audio/audio_front.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>
#include <vector>

#include "audio/audio_driver.h"
#include "audio/audio_mixer_stream.h"
#include "command.h"
#include "config/configuration.h"
#include "kelora-common/log/log.h"
#include "kelora.h"
#include "runloop.h"
#include "tests/audio/mixer_test_support.h"
#include "tests/audio/threaded_front_support.h"
#include "tests/support/test_support.h"

namespace
{

// A driver double that keeps what it is given.
struct recording_driver
{
   // Says which of the two vectors a write is added to; it must agree with the front's own
   // use_float, or the bytes are read as the wrong type.
   bool use_float = true;
   std::vector<float> floats;
   std::vector<int16_t> shorts;
   unsigned writes = 0;
   int64_t answer = 0; // 0: the size given
   // The free space in bytes the double reports, which rate control reads.
   unsigned avail = 0;
   // -1 until the front first sets the mode, then 0 or 1.
   int nonblock = -1;
};

// Global because the driver functions ignore their handle. Assigning a fresh value forgets the
// writes and answers of an earlier case.
recording_driver recorder;

// The size is in bytes, so it is divided by 4 for floats and by 2 for 16-bit samples: 64 stereo
// frames of float are 512 bytes and add 128 values. A nonzero answer is returned in place of the
// size, which lets a test play a failing driver.
int64_t recording_write(void *, const void *buffer, size_t size)
{
   recorder.writes++;
   if (recorder.use_float)
      recorder.floats.insert(recorder.floats.end(), (const float *)buffer, (const float *)buffer + size / 4);
   else
      recorder.shorts.insert(recorder.shorts.end(), (const int16_t *)buffer, (const int16_t *)buffer + size / 2);
   return recorder.answer ? recorder.answer : (int64_t)size;
}

unsigned recording_write_avail(void *)
{
   return recorder.avail;
}

void recording_set_nonblock_state(void *, bool nonblock)
{
   recorder.nonblock = nonblock;
}

bool recording_alive(void *)
{
   return true;
}

// Has no init, free, start or stop. That is why the front is started and ended with the null
// driver, and why the start and stop test can expect a refusal.
const audio_driver recording_table = {
   .write = recording_write,
   .alive = recording_alive,
   .set_nonblock_state = recording_set_nonblock_state,
   .ident = "recording",
   .write_avail = recording_write_avail,
};

// Gives each test a fresh run loop, known settings and an empty recorder. Tests change settings
// before start_recording, since the ratio, the buffers and the filter chain are worked out at the
// start.
class audio_front : public ::testing::Test
{
protected:
   void SetUp() override
   {
      // Comes first: the settings and the front's state are used right after it.
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
      settings = config_get_ptr();
      settings->bools.audio_enable = true;
      settings->bools.audio_sync = true;
      settings->bools.audio_rate_control = false;
      settings->uints.audio_out_rate = 48000;
      settings->uints.audio_latency = 64;
      settings->uints.audio_resampler_quality = 3;
      settings->floats.slowmotion_ratio = 3.0f;
      strcpy(settings->arrays.audio_driver, "null");
      // The nearest resampler repeats input values unchanged, so recorded output can be compared
      // with the input exactly.
      strcpy(settings->arrays.audio_resampler, "nearest");
      recorder = recording_driver();
      config_get_ptr()->bools.audio_mute_enable = false;
      audio_volume_gain = 1.0f;
      config_get_ptr()->floats.audio_rate_control_delta = 0.005f;
      st = audio_driver_state_get_ptr();
      // Equal to the output rate, so the ratio is 1 unless a test changes it.
      st->input_rate = 48000.0f;
      st->suspended = false;
   }
   void TearDown() override
   {
      // The double has no free: put the null driver back first.
      st->driver = &audio_null;
      audio_driver_deinit();
      // A global outside the settings, reset here so that a test which stopped early does not slow
      // the next one.
      runloop_slowmotion = false;
      runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
   }
   // Starts the front and puts the double in the null driver's place.
   void start_recording(bool use_float = true)
   {
      // A failed ASSERT leaves only this helper, not the test that called it.
      ASSERT_TRUE(audio_driver_init_internal(false));
      ASSERT_TRUE(audio_driver_active);
      recorder.use_float = use_float;
      st->driver = &recording_table;
      // The front picks its output format by this flag, so setting it to false makes the null
      // driver's float setup deliver 16-bit samples.
      st->use_float = use_float;
   }

   struct settings *settings = nullptr;
   struct audio_driver_state *st = nullptr;
};

// Each frame has its own value, and the right channel is the left one negated, so lost, shifted or
// swapped samples show: frame 3 is 24 and -24. Frame indexes up to 4095 stay within 16 bits, as
// 4095 * 8 is 32760.
std::vector<int16_t> ramp(size_t frames)
{
   std::vector<int16_t> v(frames * 2);
   for (size_t i = 0; i < frames; i++)
   {
      v[2 * i] = (int16_t)(i * 8);
      v[2 * i + 1] = (int16_t) - (int16_t)(i * 8);
   }
   return v;
}

} // namespace

TEST_F(audio_front, null_driver_takes_float_at_the_rate_ratio)
{
   st->input_rate = 32000.0f;
   ASSERT_TRUE(audio_driver_init_internal(false));
   EXPECT_TRUE(audio_driver_active);
   EXPECT_EQ(st->driver, &audio_null);
   EXPECT_TRUE(st->use_float);
   // 48000 out over 32000 in.
   EXPECT_DOUBLE_EQ(st->source_ratio_original, 1.5);
   EXPECT_DOUBLE_EQ(st->source_ratio_current, 1.5);
   EXPECT_EQ(st->chunk_size, (size_t)AUDIO_CHUNK_SIZE_BLOCKING);
   // The 3 is the fixture's slow motion ratio: the buffer is sized for the longest output slow
   // motion can ask for.
   EXPECT_EQ(st->output_samples_conv_capacity, (size_t)(3 * 65536));
}

TEST_F(audio_front, invalid_input_rate_falls_back_to_the_output_rate)
{
   st->input_rate = 0.0f;
   *log_verbosity_flag() = true;
   testing::internal::CaptureStderr();
   ASSERT_TRUE(audio_driver_init_internal(false));
   std::string log = testing::internal::GetCapturedStderr();
   *log_verbosity_flag() = false;
   EXPECT_NE(log.find("[WARN] Input rate is invalid (0.000 Hz). Using output rate (48000 Hz).\n"), std::string::npos)
      << log;
   // The replaced rate is stored, not just used for the ratio, so later readers see 48000 as well.
   EXPECT_EQ(st->input_rate, 48000.0f);
   EXPECT_DOUBLE_EQ(st->source_ratio_original, 1.0);
}

// With audio disabled the start reports false, yet the conversion and rewind buffers are there.
// The shutdown also reports false and must free them all the same.
TEST_F(audio_front, disabled_audio_keeps_only_the_sixteen_bit_buffers)
{
   settings->bools.audio_enable = false;
   EXPECT_FALSE(audio_driver_init_internal(false));
   EXPECT_FALSE(audio_driver_active);
   EXPECT_NE(st->output_samples_conv_buf, nullptr);
   EXPECT_NE(st->rewind_buf, nullptr);
   EXPECT_EQ(st->input_data, nullptr);
   EXPECT_FALSE(audio_driver_deinit());
   EXPECT_EQ(st->output_samples_conv_buf, nullptr);
}

// Unlike disabled audio, a resampler that cannot be used still lets the start succeed; only the
// active flag tells that there is no sound.
TEST_F(audio_front, null_resampler_runs_without_audio)
{
   strcpy(settings->arrays.audio_resampler, "null");
   EXPECT_TRUE(audio_driver_init_internal(false));
   EXPECT_FALSE(audio_driver_active);
}

// 48000 over 3000 is a ratio of 16, which the front does not play. It must still report the whole
// batch as taken, so that the core carries on.
TEST_F(audio_front, output_rate_of_sixteen_times_the_input_runs_silent)
{
   st->input_rate = 3000.0f;
   EXPECT_TRUE(audio_driver_init_internal(false));
   EXPECT_FALSE(audio_driver_active);
   std::vector<int16_t> samples = ramp(1024);
   EXPECT_EQ(audio_driver_sample_batch(samples.data(), 1024), 1024u);
}

// Gain, mute and both output formats: nearest at ratio 1 repeats the
// input exactly (after its two-frame start), so the values can be checked.
TEST_F(audio_front, samples_reach_the_driver_with_the_gain)
{
   struct
   {
      bool use_float;
      bool mute;
      float gain;
   } cases[] = {
      {true, false, 1.0f}, {true, false, 0.5f}, {true, true, 1.0f}, {false, false, 1.0f}, {false, true, 0.5f}};
   std::vector<int16_t> samples = ramp(1000);
   for (const auto &c : cases)
   {
      SCOPED_TRACE(std::to_string(c.use_float) + " " + std::to_string(c.mute) + " " + std::to_string(c.gain));
      start_recording(c.use_float);
      config_get_ptr()->bools.audio_mute_enable = c.mute;
      audio_volume_gain = c.gain;
      EXPECT_EQ(audio_driver_sample_batch(samples.data(), 1000), 1000u);
      // Mute wins over whatever gain is set.
      const float expected_gain = c.mute ? 0.0f : c.gain;
      size_t got = c.use_float ? recorder.floats.size() : recorder.shorts.size();
      // 1000 frames less the resampler's two-frame start, two values each.
      ASSERT_EQ(got, 998u * 2);
      // Muted output still reaches the driver, as silence.
      EXPECT_EQ(recorder.writes, 1u);
      for (size_t i = 0; i < got; i++)
      {
         // The offset of 4 skips those two stereo frames: the first value recorded is the left
         // sample of frame 2, which is 16, or 8 at a gain of 0.5.
         double want = samples[i + 4] * expected_gain;
         double have = c.use_float ? recorder.floats[i] * 32768.0 : recorder.shorts[i];
         // The 16-bit path may be off by one from rounding; the float path has only float error.
         ASSERT_NEAR(have, want, c.use_float ? 1e-3 : 1.0) << i;
      }
      // Each case starts the front anew, so the previous one has to be ended first, with the null
      // driver in place.
      st->driver = &audio_null;
      audio_driver_deinit();
      recorder = recording_driver();
   }
}

// The return value tells the caller that only 1024 of the 3000 frames were used. They arrive as
// 1022, after the resampler's start.
TEST_F(audio_front, batches_are_cut_at_1024_frames)
{
   start_recording();
   std::vector<int16_t> samples = ramp(3000);
   EXPECT_EQ(audio_driver_sample_batch(samples.data(), 3000), 1024u);
   EXPECT_EQ(recorder.floats.size(), 1022u * 2);
}

TEST_F(audio_front, single_samples_flush_at_the_chunk_size)
{
   // In blocking mode a chunk is 256 stereo frames: 255 calls only fill the staging buffer, and
   // the 256th writes it out and empties it.
   start_recording();
   for (int i = 0; i < 255; i++)
      audio_driver_sample((int16_t)i, (int16_t)-i);
   EXPECT_EQ(recorder.writes, 0u);
   audio_driver_sample(255, -255);
   EXPECT_EQ(recorder.writes, 1u);
   EXPECT_EQ(st->data_ptr, 0u);
   // The channels keep their order through the staging.
   EXPECT_FLOAT_EQ(recorder.floats[0] * 32768.0f, 2.0f);
   // The first two frames are lost to the resampler's start, so the first recorded frame is the
   // one pushed as 2 and -2.
   EXPECT_FLOAT_EQ(recorder.floats[1] * 32768.0f, -2.0f);

   audio_driver_set_nonblocking_state(true);
   EXPECT_EQ(recorder.nonblock, 1);
   EXPECT_EQ(st->chunk_size, (size_t)AUDIO_CHUNK_SIZE_NONBLOCKING);
   // The non-blocking chunk is 1024 frames, so 1023 calls add no write and one more does.
   for (int i = 0; i < 1023; i++)
      audio_driver_sample(1, 1);
   EXPECT_EQ(recorder.writes, 1u);
   audio_driver_sample(1, 1);
   EXPECT_EQ(recorder.writes, 2u);

   // Without audio sync the driver stays non-blocking; the chunk follows
   // the argument.
   settings->bools.audio_sync = false;
   audio_driver_set_nonblocking_state(false);
   EXPECT_EQ(recorder.nonblock, 1);
   EXPECT_EQ(st->chunk_size, (size_t)AUDIO_CHUNK_SIZE_BLOCKING);
}

// The chunk size is already chosen at the start, not only when the blocking state is changed
// later.
TEST_F(audio_front, audio_sync_off_starts_with_the_large_chunk)
{
   settings->bools.audio_sync = false;
   ASSERT_TRUE(audio_driver_init_internal(false));
   EXPECT_EQ(st->chunk_size, (size_t)AUDIO_CHUNK_SIZE_NONBLOCKING);
}

// The batch is reported as taken so the core does not wait, and single samples are not staged
// either; otherwise old sound would come out after the suspension.
TEST_F(audio_front, suspended_front_drops_samples_but_takes_batches)
{
   start_recording();
   st->suspended = true;
   std::vector<int16_t> samples = ramp(600);
   EXPECT_EQ(audio_driver_sample_batch(samples.data(), 600), 600u);
   for (int i = 0; i < 600; i++)
      audio_driver_sample(1, 1);
   EXPECT_EQ(recorder.writes, 0u);
   EXPECT_EQ(st->data_ptr, 0u);
}

// The pause is set in the run loop, not in the front's state as the suspension is, so the front
// has to ask there before it writes.
TEST_F(audio_front, paused_front_writes_nothing)
{
   start_recording();
   bool paused = true;
   runloop_ctl(RUNLOOP_CTL_SET_PAUSED, &paused);
   std::vector<int16_t> samples = ramp(600);
   audio_driver_sample_batch(samples.data(), 600);
   paused = false;
   runloop_ctl(RUNLOOP_CTL_SET_PAUSED, &paused);
   EXPECT_EQ(recorder.writes, 0u);
}

TEST_F(audio_front, failed_write_stops_audio)
{
   start_recording();
   // A negative answer is a driver error. The first batch reaches the driver and switches audio
   // off, and the second must not, so the count stays at 1.
   recorder.answer = -1;
   std::vector<int16_t> samples = ramp(600);
   audio_driver_sample_batch(samples.data(), 600);
   EXPECT_FALSE(audio_driver_active);
   audio_driver_sample_batch(samples.data(), 600);
   EXPECT_EQ(recorder.writes, 1u);
}

// Rate control steers the ratio by the driver's free space against half
// its buffer, and keeps every answer for the statistics.
TEST_F(audio_front, rate_control_follows_the_free_space)
{
   start_recording();
   // Set after the start, because the fixture turns rate control off and the double's buffer size
   // is not known to the front.
   st->rate_control = true;
   st->buffer_size = 8192;
   config_get_ptr()->floats.audio_rate_control_delta = 0.01f;
   std::vector<int16_t> samples = ramp(64);
   // The factor is 1 + delta * (avail - half) / half with half at 4096. For 6144 free bytes that
   // is 1 + 0.01 * 0.5 = 1.005; an empty buffer gives the full 1.01 and a full one 0.99.
   const struct
   {
      unsigned avail;
      double factor;
   } cases[] = {{4096, 1.0}, {8192, 1.01}, {0, 0.99}, {6144, 1.005}};
   for (const auto &c : cases)
   {
      recorder.avail = c.avail;
      audio_driver_sample_batch(samples.data(), 64);
      EXPECT_NEAR(st->source_ratio_current, c.factor, 1e-6) << c.avail;
   }
   EXPECT_EQ(st->free_samples_count, 4u);
   EXPECT_EQ(st->free_samples_buf[1], 8192);

   // A delta that would turn the ratio negative leaves it as it was.
   config_get_ptr()->floats.audio_rate_control_delta = 1.5f;
   // With nothing free the factor would be 1 - 1.5 = -0.5. The ratio keeps the 1.005 of the last
   // case, but the answer is still counted.
   recorder.avail = 0;
   audio_driver_sample_batch(samples.data(), 64);
   EXPECT_NEAR(st->source_ratio_current, 1.005, 1e-6);
   EXPECT_EQ(st->free_samples_count, 5u);
}

TEST_F(audio_front, buffer_statistics)
{
   start_recording();
   st->rate_control = true;
   st->buffer_size = 8192;
   std::vector<int16_t> samples = ramp(16);
   audio_statistics stats;
   // A byte pattern that no real result has, so the comparison below shows any field written by a
   // refused call.
   memset(&stats, 0x55, sizeof(stats));
   audio_statistics untouched = stats;

   recorder.avail = 4096;
   // Two answers are too few for figures; the call must refuse and leave the struct alone.
   for (int i = 0; i < 2; i++)
      audio_driver_sample_batch(samples.data(), 16);
   EXPECT_FALSE(audio_driver_compute_buffer_statistics(&stats));
   EXPECT_EQ(memcmp(&stats, &untouched, sizeof(stats)), 0);
   EXPECT_FALSE(audio_driver_compute_buffer_statistics(nullptr));

   // Ten answers in all, each with 4096 of 8192 bytes free: half full, with no deviation and none
   // near either end.
   for (int i = 0; i < 8; i++)
      audio_driver_sample_batch(samples.data(), 16);
   ASSERT_TRUE(audio_driver_compute_buffer_statistics(&stats));
   EXPECT_FLOAT_EQ(stats.average_buffer_saturation, 50.0f);
   EXPECT_FLOAT_EQ(stats.std_deviation_percentage, 0.0f);
   EXPECT_FLOAT_EQ(stats.close_to_underrun, 0.0f);
   EXPECT_FLOAT_EQ(stats.close_to_blocking, 0.0f);
   EXPECT_EQ(stats.samples, 10);

   // Entries 1..10: five nearly empty buffers (all free), five full ones.
   st->free_samples_count = 11;
   // Odd entries are all free and even ones full. Entry 0 is not counted, which leaves 1, 3, 5, 7,
   // 9 against 2, 4, 6, 8, 10.
   for (int i = 0; i < 11; i++)
      st->free_samples_buf[i] = i % 2 ? 8192 : 0;
   ASSERT_TRUE(audio_driver_compute_buffer_statistics(&stats));
   EXPECT_FLOAT_EQ(stats.average_buffer_saturation, 50.0f);
   // The mean is 4096 and each of the ten entries is 4096 away from it. Divided by 9, one less
   // than the entries, this gives about 52.7 percent of the buffer.
   EXPECT_NEAR(stats.std_deviation_percentage, sqrt(10.0 * 4096 * 4096 / 9) / 8192 * 100, 1e-3);
   EXPECT_FLOAT_EQ(stats.close_to_underrun, 50.0f);
   EXPECT_FLOAT_EQ(stats.close_to_blocking, 50.0f);

   // A buffer size of 0 gives no figures rather than a division by zero.
   st->buffer_size = 0;
   EXPECT_FALSE(audio_driver_compute_buffer_statistics(&stats));
}

// Slow motion multiplies the ratio; a ratio below 1 (or none) is taken as
// 1, so the buffers never shrink below one unit.
TEST_F(audio_front, slow_motion_ratio_has_a_floor)
{
   for (float ratio : {0.0f, 0.25f, 2.0f})
   {
      SCOPED_TRACE(ratio);
      // Set before the start, which sizes the buffer by it: 65536 values for 0 and 0.25, 131072
      // for 2.
      settings->floats.slowmotion_ratio = ratio;
      start_recording();
      EXPECT_EQ(st->output_samples_conv_capacity, (size_t)(std::max(ratio, 1.0f) * 65536));
      runloop_slowmotion = true;
      std::vector<int16_t> samples = ramp(1024);
      audio_driver_sample_batch(samples.data(), 1024);
      // At 2 the 1024 frames become about 2048; below 1 they stay about 1024. The tolerance of 4
      // frames covers the resampler's start.
      EXPECT_NEAR((double)recorder.floats.size() / 2, 1024 * std::max(ratio, 1.0f), 4.0);
      runloop_slowmotion = false;
      st->driver = &audio_null;
      audio_driver_deinit();
      recorder = recording_driver();
   }
}

TEST_F(audio_front, silence_fills_one_video_frame)
{
   start_recording();
   struct kelo_system_av_info *av = runloop_av_info_ptr();
   // One video frame lasts 48000 / 60 = 800 audio frames. At 10 frames a second it is 4800, more
   // than one batch takes, and all of it must still come out. A rate of 0 on either side means no
   // silence at all.
   const struct
   {
      double fps;
      double rate;
      size_t frames; // nearest's two-frame start eats two
   } cases[] = {{60.0, 48000.0, 800 - 2}, {0.0, 48000.0, 0}, {60.0, 0.0, 0}, {10.0, 48000.0, 4800 - 2}};
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.fps);
      av->timing.frame_rate = c.fps;
      av->timing.audio_rate = c.rate;
      recorder.floats.clear();
      strcpy(settings->arrays.audio_resampler, "nearest");
      // The front is restarted for each case, because the two lost frames occur only when the
      // resampler is fresh.
      st->driver = &audio_null;
      audio_driver_deinit();
      start_recording();
      audio_driver_sample_silence();
      EXPECT_EQ(recorder.floats.size(), c.frames * 2);
      for (float v : recorder.floats)
         ASSERT_EQ(v, 0.0f);
   }
   // The core's timing is not part of what SetUp prepares, so it is put back here.
   av->timing.frame_rate = 0;
   av->timing.audio_rate = 0;
}

TEST_F(audio_front, rewind_callbacks_fill_backwards)
{
   start_recording();
   // The rewind buffer fills from its end towards its start, so an empty one has its position at
   // the full size.
   st->rewind_ptr = st->rewind_size;
   audio_driver_sample_rewind(10, 20);
   const int16_t batch[] = {1, 2, 3, 4};
   EXPECT_EQ(audio_driver_sample_batch_rewind(batch, 2), 2u);
   // One single frame and a batch of two are three stereo frames, or six values. Played from the
   // position upwards, the frame given last comes first, which turns the time around.
   EXPECT_EQ(st->rewind_ptr, st->rewind_size - 6);
   const int16_t *tail = st->rewind_buf + st->rewind_ptr;
   // Each stereo frame keeps its left and right.
   const int16_t expected[] = {3, 4, 1, 2, 10, 20};
   for (int i = 0; i < 6; i++)
      EXPECT_EQ(tail[i], expected[i]) << i;
   // A full buffer takes nothing more.
   st->rewind_ptr = 1;
   audio_driver_sample_rewind(5, 6);
   // One free place is less than a stereo frame, so neither half is stored.
   EXPECT_EQ(st->rewind_ptr, 1u);
}

TEST_F(audio_front, start_and_stop_need_a_driver)
{
   start_recording();
   // The double has neither start nor stop.
   EXPECT_FALSE(audio_driver_stop());
   EXPECT_FALSE(audio_driver_start(false));
   // The refused start also leaves the front inactive.
   EXPECT_FALSE(audio_driver_active);
   st->driver = &audio_null;
   EXPECT_TRUE(audio_driver_start(false));
   EXPECT_TRUE(audio_driver_stop());
}

TEST_F(audio_front, unknown_driver_name_takes_the_first)
{
   strcpy(settings->arrays.audio_driver, "no such");
   *log_verbosity_flag() = true;
   testing::internal::CaptureStderr();
   EXPECT_TRUE(audio_driver_find());
   std::string log = testing::internal::GetCapturedStderr();
   *log_verbosity_flag() = false;
   EXPECT_EQ(st->driver, audio_drivers[0]);
   EXPECT_EQ(log, "[ERROR] Couldn't find any audio driver named \"no such\"\n"
                  "[INFO] Available audio drivers are:\n"
                  "[INFO] \txaudio\n"
                  "[INFO] \tdsound\n"
                  "[INFO] \twasapi\n"
                  "[INFO] \tnull\n"
                  "[WARN] Going to default to first audio driver...\n");
   // Names are compared without regard to case, so this finds the null driver and not the first
   // one.
   strcpy(settings->arrays.audio_driver, "NULL");
   EXPECT_TRUE(audio_driver_find());
   EXPECT_EQ(st->driver, &audio_null);
}

TEST_F(audio_front, volume_and_flag_accessors)
{
   audio_driver_set_volume_db(AUDIO_VOLUME_MAIN, -6.0f);
   // A gain is 10 to the power of dB / 20: -6 dB gives about 0.501 and 20 dB gives 10.
   EXPECT_NEAR(audio_volume_gain, pow(10.0, -0.3), 1e-6);
   audio_driver_set_volume_db(AUDIO_VOLUME_MIXER, 20.0f);
   EXPECT_NEAR(audio_mixer_volume_gain, 10.0, 1e-5);
   // 6 names no volume, so the call must leave the main gain at its -6 dB.
   audio_driver_set_volume_db(6, 0.0f);
   EXPECT_NEAR(audio_volume_gain, pow(10.0, -0.3), 1e-6);
   EXPECT_EQ(audio_driver_get_bool_ptr(AUDIO_BOOL_MUTE), &config_get_ptr()->bools.audio_mute_enable);
   EXPECT_EQ(audio_driver_get_bool_ptr(2), nullptr);
   EXPECT_EQ(audio_driver_get_rate_control_delta_ptr(), &config_get_ptr()->floats.audio_rate_control_delta);
   EXPECT_STREQ(audio_driver_list_options(), "xaudio|dsound|wasapi|null");
}

// The mixer's voices go on top of the resampled sound, at their own
// volume, or all at the mixer's gain while it is not unity or the mixer
// is muted.
TEST_F(audio_front, the_mixer_adds_its_voices_to_every_flush)
{
   const std::string wav = mixer_test_wav(48000, 1, 16, std::vector<int>(64, 16384));
   // Maps the 16-bit range from -32768 to 32767 onto -1 to 1. For 16384 this is about 0.50002, not
   // exactly 0.5.
   const float level = (16384.0f + 32768.0f) / 65535.0f * 2.0f - 1.0f;
   // The core's part is silent, so everything recorded comes from the mixer.
   const std::vector<int16_t> silence(200 * 2, 0);
   // The third row shows that the mixer's gain replaces the stream's own: with both at -6 dB the
   // level falls by 6 dB, not 12. The fifth row stays just below full scale, at about 0.998, so no
   // clipping hides the gain.
   const struct
   {
      float stream_db, mixer_db;
      bool mute;
      float expected;
   } cases[] = {
      {0, 0, false, level},          {-6, 0, false, level * 0.501187f}, {-6, -6, false, level * 0.501187f},
      {0, -20, false, level * 0.1f}, {0, 6, false, level * 1.995262f},  {0, 0, true, 0.0f},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(testing::Message() << c.stream_db << " " << c.mixer_db << " " << c.mute);
      start_recording();
      // No stream yet: the mixer is not asked.
      audio_driver_flush(silence.data(), silence.size());
      ASSERT_FALSE(recorder.floats.empty());
      EXPECT_EQ(recorder.floats.back(), 0.0f);

      // Looped, because 64 samples end well before the 200 frames of one flush.
      ASSERT_TRUE(mixer_test_add(wav, AUDIO_STREAM_STATE_PLAYING_LOOPED, -1, AUDIO_STREAM_TYPE_USER,
                                 AUDIO_MIXER_TYPE_WAV, c.stream_db));
      audio_driver_set_volume_db(AUDIO_VOLUME_MIXER, c.mixer_db);
      config_get_ptr()->bools.audio_mixer_mute_enable = c.mute;
      // Drops the silent flush made before the stream existed.
      recorder.floats.clear();
      audio_driver_flush(silence.data(), silence.size());
      ASSERT_FALSE(recorder.floats.empty());
      for (float v : recorder.floats)
         ASSERT_NEAR(v, c.expected, 1e-6);

      // The streams go with the front.
      st->driver = &audio_null;
      audio_driver_deinit();
      // Shutting the front down must also clear the mixer's slots, or the next case would hear two
      // voices.
      EXPECT_EQ(audio_driver_mixer_get_stream_state(0), AUDIO_STREAM_STATE_NONE);
      recorder = recording_driver();
   }
   // SetUp does not reset the mixer's mute and volume, so the test puts them back for those that
   // follow.
   config_get_ptr()->bools.audio_mixer_mute_enable = false;
   audio_driver_set_volume_db(AUDIO_VOLUME_MIXER, 0.0f);
}

// With a core's audio callback the wrapper's thread flushes, and the menu
// (with "audio_enable_menu") pushes no silence beside it: one flusher at a
// time, and the menu's sounds in the wrapper's flushes.
TEST(audio_front_threaded, one_flusher_with_the_wrapper_and_the_menu)
{
   threaded_front_start_all(1);
   const std::string wav = mixer_test_wav(48000, 1, 16, std::vector<int>(480, 16384));
   ASSERT_TRUE(mixer_test_add(wav, AUDIO_STREAM_STATE_STOPPED, AUDIO_MIXER_MENU_BGM_STREAM, AUDIO_STREAM_TYPE_SYSTEM));
   audio_driver_mixer_play_menu_bgm();

   // Menu frames, each with its silence, until the wrapper has flushed the
   // given number of times (a minute at most).
   auto menu_frames_until = [](int writes) {
      const DWORD start = GetTickCount();
      // The time limit turns a wrapper that has stopped into a failed expectation below instead of
      // a test that never ends.
      while (threaded_front.writes.load() < writes && GetTickCount() - start < 60000)
      {
         // Called on the main thread while the wrapper plays. If this silence reached the driver
         // it would be counted in main_thread_writes and might overlap a write of the wrapper.
         audio_driver_sample_silence();
         Sleep(16);
      }
   };
   // The wrapper flushed from its start, before the music played: the
   // level counts from a write whose sound was mixed after the start (the
   // one after the next, the next one's may have been mixed before).
   menu_frames_until(threaded_front.writes.load() + 2);
   {
      // The wrapper's thread may add to these sums at the same time, so both are reset together
      // under its lock.
      std::lock_guard<std::mutex> hold(threaded_front.lock);
      threaded_front.left_sum = 0;
      threaded_front.frames = 0;
   }
   const int counted_from = threaded_front.writes.load();
   menu_frames_until(counted_from + 20);
   // Stopped before the sums are read below without the lock.
   threaded_front_stop_all();
   EXPECT_GE(threaded_front.writes.load(), counted_from + 20);
   EXPECT_EQ(threaded_front.main_thread_writes.load(), 0);
   EXPECT_EQ(threaded_front.overlaps.load(), 0);
   // The core's tone has no offset; the music's constant level is it.
   const float level = (16384.0f + 32768.0f) / 65535.0f * 2.0f - 1.0f;
   // The tone swings evenly around zero and averages out, so the mean of the left channel is the
   // music's level, about 0.5. Music missing from the flushes would give about 0.
   EXPECT_NEAR(threaded_front.left_sum / (double)threaded_front.frames, level, 0.01);
}

namespace
{

// A filter file in a scratch folder with copies of the named plug-ins
// beside it (the front loads every library there).
std::string dsp_folder(const test_scratch_dir &folder, const std::vector<std::string> &plugins, const char *config)
{
   // EXPECT is used throughout because a function that returns a value cannot use ASSERT; a
   // missing library is reported and the test goes on.
   for (const std::string &name : plugins)
   {
      std::string library = test_read_file(test_core_library_path("dsp_plugins/" + name + "/" + name + ".dll"));
      EXPECT_FALSE(library.empty()) << name;
      EXPECT_TRUE(test_write_file(folder.file(name + ".dll"), library));
   }
   const std::string path = folder.file("chain.dsp");
   EXPECT_TRUE(test_write_file(path, config));
   return path;
}

// Frames of 8000 left and -4000 right, which any resampler keeps.
std::vector<int16_t> steady(size_t frames)
{
   // A constant signal keeps its value at any ratio, and the unequal channels show a swap or a
   // wrong gain.
   std::vector<int16_t> v(frames * 2);
   for (size_t i = 0; i < frames; i++)
   {
      v[2 * i] = 8000;
      v[2 * i + 1] = -4000;
   }
   return v;
}

} // namespace

TEST_F(audio_front, dsp_chain_runs_on_the_converted_samples)
{
   test_scratch_dir folder;
   std::string path =
      dsp_folder(folder, {"dsp_gain", "dsp_swap"}, "filters = 2\nfilter0 = gain\nfilter0_gain = 0.5\nfilter1 = swap\n");
   // Set before the start, which reads the filter file and builds the chain.
   strcpy(settings->paths.audio_dsp_plugin, path.c_str());
   st->input_rate = 24000.0f;
   start_recording();
   ASSERT_NE(st->dsp, nullptr);
   std::vector<int16_t> in = steady(256);
   // 256 frames at 24000 Hz become about 512 at 48000 Hz.
   audio_driver_flush(in.data(), in.size());
   // Resampled to twice the frames after the chain.
   ASSERT_GE(recorder.floats.size(), 2 * 500u);
   for (size_t i = 0; i < recorder.floats.size() / 2; i++)
   {
      SCOPED_TRACE(i);
      // The filters run in the order of the file and work on left and right together: the left
      // output is the right input -4000 halved, -2000 / 32768, and the right output is 4000 /
      // 32768.
      EXPECT_FLOAT_EQ(recorder.floats[2 * i], 0.5f * -4000 / 32768.0f);
      EXPECT_FLOAT_EQ(recorder.floats[2 * i + 1], 0.5f * 8000 / 32768.0f);
   }
}

TEST_F(audio_front, dsp_chain_that_fails_is_logged_and_the_sound_goes_on)
{
   // Three ways to get no chain: a filter that the library beside the file does not offer,
   // libraries that give no usable filter, and a count far beyond the filters described.
   const struct
   {
      const char *config;
      std::vector<std::string> plugins;
   } cases[] = {
      {"filters = 1\nfilter0 = echo\n", {"dsp_gain"}},
      {"filters = 1\nfilter0 = future\n", {"dsp_api2", "dsp_no_entry"}},
      {"filters = 1000000\nfilter0 = gain\n", {"dsp_gain"}},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.config);
      test_scratch_dir folder;
      std::string path = dsp_folder(folder, c.plugins, c.config);
      strcpy(settings->paths.audio_dsp_plugin, path.c_str());
      recorder = recording_driver();
      *log_verbosity_flag() = true;
      testing::internal::CaptureStderr();
      start_recording();
      std::string log = testing::internal::GetCapturedStderr();
      *log_verbosity_flag() = false;
      EXPECT_NE(log.find("[ERROR] [DSP]: Failed to initialize DSP filter \"" + path + "\".\n"), std::string::npos)
         << log;
      // A failed chain is dropped as a whole and audio starts regardless.
      EXPECT_EQ(st->dsp, nullptr);
      std::vector<int16_t> in = steady(64);
      audio_driver_flush(in.data(), in.size());
      // Guards the index below. Value 10 is the left sample of a frame well past the resampler's
      // start, and it must arrive unchanged.
      ASSERT_GT(recorder.floats.size(), 20u);
      EXPECT_FLOAT_EQ(recorder.floats[10], in[10] / 32768.0f);
      st->driver = &audio_null;
      audio_driver_deinit();
   }
}

TEST_F(audio_front, dsp_output_beyond_the_buffers_is_cut_to_what_fits)
{
   test_scratch_dir folder;
   // 2048 frames in, 131072 out: more than the output buffer holds at
   // ratio 2.
   std::string path = dsp_folder(folder, {"dsp_stretch"}, "filters = 1\nfilter0 = stretch\nfilter0_factor = 64\n");
   strcpy(settings->paths.audio_dsp_plugin, path.c_str());
   // A ratio of 1 gives the smallest output buffer, 65536 values, so the stretched sound is sure
   // to exceed it.
   settings->floats.slowmotion_ratio = 1.0f;
   st->input_rate = 24000.0f;
   start_recording();
   ASSERT_NE(st->dsp, nullptr);
   std::vector<int16_t> in = ramp(2048);
   audio_driver_flush(in.data(), in.size());
   ASSERT_GT(recorder.writes, 0u);
   // No write may be larger than the buffer, and the next check wants each one filled to within 64
   // values of it on average, so the sound is cut at the limit and not thrown away.
   EXPECT_LE(recorder.floats.size(), recorder.writes * st->output_samples_conv_capacity);
   EXPECT_GT(recorder.floats.size(), recorder.writes * (st->output_samples_conv_capacity - 64));
}

TEST_F(audio_front, dsp_chain_is_made_again_with_the_driver_and_by_its_events)
{
   test_scratch_dir folder;
   std::string path = dsp_folder(folder, {"dsp_gain"}, "filters = 1\nfilter0 = gain\nfilter0_gain = 0.5\n");
   strcpy(settings->paths.audio_dsp_plugin, path.c_str());
   start_recording();
   ASSERT_NE(st->dsp, nullptr);
   // Ending the driver frees the chain with it.
   st->driver = &audio_null;
   audio_driver_deinit();
   EXPECT_EQ(st->dsp, nullptr);

   // A changed file is read again when the driver is.
   ASSERT_TRUE(test_write_file(path, "filters = 1\nfilter0 = gain\nfilter0_gain = 0.25\n"));
   start_recording();
   ASSERT_NE(st->dsp, nullptr);
   std::vector<int16_t> in = steady(64);
   audio_driver_flush(in.data(), in.size());
   ASSERT_GT(recorder.floats.size(), 20u);
   // 0.25 and not 0.5: the file was read again, nothing was kept from the first start.
   EXPECT_FLOAT_EQ(recorder.floats[10], 0.25f * in[10] / 32768.0f);

   // Removes only the chain. The driver plays on, and the next flush comes through at its original
   // level.
   EXPECT_TRUE(command_event(EVENT_CMD_DSP_FILTER_DEINIT, nullptr));
   EXPECT_EQ(st->dsp, nullptr);
   recorder.floats.clear();
   audio_driver_flush(in.data(), in.size());
   EXPECT_FLOAT_EQ(recorder.floats[10], in[10] / 32768.0f);

   ASSERT_TRUE(test_write_file(path, "filters = 1\nfilter0 = gain\nfilter0_gain = 2\n"));
   // Builds the chain from the file as it is now, while the driver keeps running; the gain of 2
   // shows that the new text was read.
   EXPECT_TRUE(command_event(EVENT_CMD_DSP_FILTER_INIT, nullptr));
   ASSERT_NE(st->dsp, nullptr);
   recorder.floats.clear();
   audio_driver_flush(in.data(), in.size());
   EXPECT_FLOAT_EQ(recorder.floats[10], 2.0f * in[10] / 32768.0f);

   // The audio driver made again makes the chain again.
   ASSERT_TRUE(test_write_file(path, "filters = 1\nfilter0 = gain\nfilter0_gain = 0.5\n"));
   // The reinit event ends the current driver, and the double has no free, so the null driver
   // takes its place until the front is up again.
   st->driver = &audio_null;
   EXPECT_TRUE(command_event(EVENT_CMD_AUDIO_REINIT, nullptr));
   ASSERT_NE(st->dsp, nullptr);
   // The reinit started the null driver, which takes float as the recorder still expects.
   st->driver = &recording_table;
   recorder.floats.clear();
   audio_driver_flush(in.data(), in.size());
   ASSERT_GT(recorder.floats.size(), 20u);
   EXPECT_FLOAT_EQ(recorder.floats[10], 0.5f * in[10] / 32768.0f);
}

// The wrapper's thread flushes through the chain: making and freeing it
// holds that thread and lets it go again.
TEST(audio_front_threaded, dsp_chain_changes_while_the_wrapper_plays)
{
   test_scratch_dir folder;
   std::string path = dsp_folder(folder, {"dsp_gain"}, "filters = 1\nfilter0 = gain\nfilter0_gain = 0.5\n");
   threaded_front_start_all(4);
   // Set after the start, so the wrapper begins without a chain and the first event of the loop
   // creates it.
   strcpy(config_get_ptr()->paths.audio_dsp_plugin, path.c_str());
   for (int i = 0; i < 40; i++)
   {
      const int before = threaded_front.writes.load();
      // Even rounds build the chain and odd ones free it, each time from the main thread while the
      // wrapper is flushing.
      EXPECT_TRUE(command_event(i % 2 ? EVENT_CMD_DSP_FILTER_DEINIT : EVENT_CMD_DSP_FILTER_INIT, nullptr));
      EXPECT_EQ(audio_driver_state_get_ptr()->dsp != nullptr, i % 2 == 0);
      // Played on after each change (a minute at most).
      const DWORD start = GetTickCount();
      // If a change left the wrapper's thread held, the count would stop here; the limit ends the
      // wait and the total below then falls short.
      while (threaded_front.writes.load() < before + 2 && GetTickCount() - start < 60000)
         Sleep(1);
   }
   const int writes = threaded_front.writes.load();
   threaded_front_stop_all();
   // 40 rounds with at least 2 more writes each.
   EXPECT_GE(writes, 80);
   // No two writes were in the driver at the same time during any of the changes.
   EXPECT_EQ(threaded_front.overlaps.load(), 0);
}
