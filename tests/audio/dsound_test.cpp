#include "audio/audio_driver.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <math.h>
#include <stdint.h>
#include <string>
#include <vector>

#include "kelora-common/log/log.h"
#include "tests/audio/tone_analysis.h"

// DirectSound as Wine provides it, playing into the test run's PulseAudio
// null sink (whose devices Wine lists as "Primary Sound Driver",
// "PulseAudio" and the sink). tests/audio/record_tone.sh records the sink
// while tone_then_silence plays.

namespace
{

struct dsound_instance
{
   void *data;
   std::string log;
   dsound_instance(unsigned rate, unsigned latency, const char *device = nullptr)
   {
      unsigned new_rate = 0;
      *log_verbosity_flag() = true;
      testing::internal::CaptureStderr();
      data = audio_dsound.init(device, rate, latency, 0, &new_rate);
      log = testing::internal::GetCapturedStderr();
      *log_verbosity_flag() = false;
      EXPECT_EQ(new_rate, 0u);
   }
   ~dsound_instance()
   {
      if (data)
         audio_dsound.free(data);
   }
   bool logged(const std::string &line) const
   {
      return log.find(line) != std::string::npos;
   }
};

// Stereo 16-bit frames of 440 Hz left and 660 Hz right at amplitude 10000.
std::vector<int16_t> two_tones(size_t frames, unsigned rate)
{
   std::vector<int16_t> pcm(frames * 2);
   for (size_t i = 0; i < frames; i++)
   {
      pcm[2 * i] = (int16_t)lround(10000.0 * sin(2.0 * TONE_PI * 440.0 * (double)i / rate));
      pcm[2 * i + 1] = (int16_t)lround(10000.0 * sin(2.0 * TONE_PI * 660.0 * (double)i / rate));
   }
   return pcm;
}

} // namespace

// The looping buffer holds whole 256-byte pieces, at least four; the front
// steers by the 4096-byte FIFO before it and writes 16-bit samples.
TEST(audio_dsound, buffer_sizes_and_their_log_lines)
{
   const struct
   {
      unsigned rate, latency;
      unsigned bytes, reported_ms;
   } cases[] = {
      {48000, 64, 12288, 64},
      {22050, 8, 1024, 11},   // 705 bytes, 512 in whole pieces, raised to the least
      {44100, 64, 11264, 63}, // 11289 bytes, cut to 44 pieces
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.latency) + " ms");
      dsound_instance ds(c.rate, c.latency);
      ASSERT_NE(ds.data, nullptr) << ds.log;
      EXPECT_TRUE(ds.logged("[INFO] [DirectSound]: Setting buffer size of " + std::to_string(c.bytes) + " bytes\n"))
         << ds.log;
      EXPECT_TRUE(ds.logged("[INFO] [DirectSound]: Latency = " + std::to_string(c.reported_ms) + " ms\n")) << ds.log;
      EXPECT_EQ(audio_dsound.buffer_size(ds.data), 4096u);
      EXPECT_EQ(audio_dsound.write_avail(ds.data), 4096u);
      EXPECT_FALSE(audio_dsound.use_float(ds.data));
      EXPECT_TRUE(audio_dsound.alive(ds.data));
   }
}

// The devices are listed by number; the text chooses one by number in any
// of C's bases, and a number past the list, or no number, plays on the
// primary device.
TEST(audio_dsound, device_text_chooses_by_number)
{
   dsound_instance listed(48000, 64);
   ASSERT_NE(listed.data, nullptr) << listed.log;
   EXPECT_TRUE(listed.logged("[INFO] DirectSound devices:\n[INFO] \t0: Primary Sound Driver\n[INFO] \t1: "))
      << listed.log;
   for (const char *device : {"", "0", "1", "2", "0x2", "02", "99", "x"})
   {
      dsound_instance ds(48000, 64, device);
      EXPECT_NE(ds.data, nullptr) << device << ds.log;
      EXPECT_FALSE(ds.logged("Error occurred in init")) << device << ds.log;
   }
}

// The buffer's size and latency are reckoned per second of sound.
TEST(audio_dsound, rate_zero_fails_with_its_error_line)
{
   dsound_instance ds(0, 64);
   EXPECT_EQ(ds.data, nullptr);
   EXPECT_TRUE(ds.logged("[ERROR] [DirectSound] Error occurred in init.\n")) << ds.log;
}

// Non-blocking, a write takes what the FIFO has room for and answers that
// count; a blocking one waits for the writer thread to make room. Once
// stop has ended the writer, writes answer -1 until start.
TEST(audio_dsound, writes_wait_for_room_until_stopped)
{
   dsound_instance ds(48000, 64);
   ASSERT_NE(ds.data, nullptr) << ds.log;
   std::vector<int16_t> pcm = two_tones(4800, 48000);
   const size_t bytes = pcm.size() * sizeof(int16_t);

   audio_dsound.set_nonblock_state(ds.data, true);
   int64_t taken = audio_dsound.write(ds.data, pcm.data(), bytes);
   EXPECT_GT(taken, 0);
   EXPECT_LE(taken, 4096);
   EXPECT_EQ(audio_dsound.write(ds.data, pcm.data(), 0), 0);

   // A tenth of a second more than the FIFO holds: the writer moves it on
   // as the buffer plays.
   audio_dsound.set_nonblock_state(ds.data, false);
   EXPECT_EQ(audio_dsound.write(ds.data, pcm.data(), bytes), (int64_t)bytes);

   EXPECT_TRUE(audio_dsound.stop(ds.data));
   EXPECT_FALSE(audio_dsound.alive(ds.data));
   EXPECT_EQ(audio_dsound.write(ds.data, pcm.data(), bytes), -1);
   EXPECT_TRUE(audio_dsound.start(ds.data, false));
   EXPECT_TRUE(audio_dsound.alive(ds.data));
   EXPECT_EQ(audio_dsound.write(ds.data, pcm.data(), 1024), 1024);
}

// Two seconds of 440 Hz left and 660 Hz right, then a second in which
// nothing is written while the driver runs on: what the recording hears
// after the tone is silence, not the looping buffer played again.
TEST(audio_dsound, tone_then_silence)
{
   dsound_instance ds(48000, 64);
   ASSERT_NE(ds.data, nullptr) << ds.log;
   std::vector<int16_t> pcm = two_tones(2 * 48000, 48000);
   const size_t piece = 800 * 2; // samples of a sixtieth of a second
   for (size_t at = 0; at < pcm.size(); at += piece)
      ASSERT_EQ(audio_dsound.write(ds.data, pcm.data() + at, piece * sizeof(int16_t)),
                (int64_t)(piece * sizeof(int16_t)));
   Sleep(1000);
}
