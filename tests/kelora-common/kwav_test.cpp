/*
 * Checks wav_parse on files made by sox, on damaged or unsupported headers, and on headers built
 * in memory by wav_header. Each result sits in a wav_result, which frees the samples when it goes
 * out of scope. The cases pin the accepted layout to a 44-byte header directly followed by 8-bit
 * or 16-bit data, and the frame count to whole frames.
 */
#include "kelora-common/formats/wav/kwav.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "tests/kelora-common/tool_fixtures.h"

namespace
{
// A canonical header before data: the fields as the file stores them.
std::string wav_header(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t data_size)
{
   // WAV fields are little-endian, so the low byte comes first. The braces build a string of
   // exactly two bytes, zero bytes included.
   auto u16 = [](uint16_t v) { return std::string{(char)(v & 0xFF), (char)(v >> 8)}; };
   auto u32 = [&](uint32_t v) { return u16((uint16_t)(v & 0xFFFF)) + u16((uint16_t)(v >> 16)); };
   // The RIFF size leaves out its own 8 bytes, hence 36 + data_size for a header of 44. For stereo
   // 16-bit at 48000 the byte rate is 192000 and the frame size 4.
   return "RIFF" + u32(36 + data_size) + "WAVEfmt " + u32(16) + u16(1) + u16(channels) + u32(rate) +
          u32(rate * channels * bits / 8) + u16((uint16_t)(channels * bits / 8)) + u16(bits) + "data" + u32(data_size);
}

struct wav_result
{
   int status;
   wav_data data;
   // Runs after refused input too, so wav_parse must set samples on every path. Copying a
   // wav_result would free the same block twice, which is why parse takes a pointer.
   ~wav_result()
   {
      free(data.samples);
   }
};

void parse(wav_result *r, const std::string &bytes)
{
   r->status = wav_parse(&r->data, bytes.data(), bytes.size());
}
} // namespace

// What sox wrote, read sample for sample as sox itself reads it back.
TEST(wav_parse, sox_files_give_the_samples_sox_reads)
{
   const struct
   {
      const char *name;
      uint32_t channels, rate, bits;
   } cases[] = {
      {"mono8", 1, 22050, 8},
      {"stereo8", 2, 11025, 8},
      {"mono16", 1, 44100, 16},
      {"stereo16", 2, 48000, 16},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.name);
      std::string file = test_read_file(tool_fixture_path(std::string("wav/") + c.name + ".wav"));
      std::string raw = test_read_file(tool_fixture_path(std::string("wav/") + c.name + ".raw"));
      uint64_t frames = std::stoull(test_read_file(tool_fixture_path(std::string("wav/") + c.name + ".frames")));
      ASSERT_FALSE(file.empty());
      ASSERT_FALSE(raw.empty());
      wav_result r;
      parse(&r, file);
      ASSERT_EQ(r.status, 1);
      EXPECT_EQ(r.data.num_channels, c.channels);
      EXPECT_EQ(r.data.sample_rate, c.rate);
      EXPECT_EQ(r.data.bits_per_sample, c.bits);
      EXPECT_EQ(r.data.num_samples, frames);
      // ASSERT, because the memcmp below reads raw.size() bytes from both blocks.
      ASSERT_EQ(r.data.subchunk2_size, raw.size());
      EXPECT_EQ(memcmp(r.data.samples, raw.data(), raw.size()), 0);
   }
}

TEST(wav_parse, anything_but_the_canonical_header_of_8_or_16_bits_is_refused)
{
   const std::string stereo16 = test_read_file(tool_fixture_path("wav/stereo16.wav"));
   ASSERT_FALSE(stereo16.empty());
   // Overwrites bytes in place without changing the length, so each case differs from a good file
   // in one field only.
   auto with = [&](size_t at, const std::string &bytes) {
      std::string changed = stereo16;
      changed.replace(at, bytes.size(), bytes);
      return changed;
   };
   // The offsets are those of the fixed header: fmt size at 16, format at 20, channels at 22, bits
   // at 34 and the data tag at 36. Dropping the last byte of the file makes the stated data size
   // one more than what is there.
   const struct
   {
      const char *what;
      std::string bytes;
   } cases[] = {
      {"24-bit (sox's extended fmt chunk)", test_read_file(tool_fixture_path("wav/pcm24.wav"))},
      {"float", test_read_file(tool_fixture_path("wav/float32.wav"))},
      {"a LIST chunk before data", test_read_file(tool_fixture_path("wav/list_first.wav"))},
      {"43 bytes", stereo16.substr(0, 43)},
      {"no RIFF", with(0, "RIFX")},
      {"no WAVE", with(8, "AVI ")},
      {"no fmt", with(12, "fmt_")},
      {"an 18-byte fmt", with(16, std::string("\x12\0", 2))},
      {"format 3", with(20, std::string("\3\0", 2))},
      {"no data tag", with(36, "fact")},
      {"12 bits", with(34, std::string("\x0C\0", 2))},
      {"no channel", with(22, std::string("\0\0", 2))},
      {"data past the end", stereo16.substr(0, stereo16.size() - 1)},
      {"empty", ""},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.what);
      wav_result r;
      parse(&r, c.bytes);
      EXPECT_EQ(r.status, -1);
      EXPECT_EQ(r.data.samples, nullptr);
   }
   wav_data out;
   EXPECT_EQ(wav_parse(&out, nullptr, 100), -1);
}

TEST(wav_parse, frames_are_data_bytes_over_the_frame_size)
{
   // Frames are data_size * 8 / (channels * bits), rounded down: 3 bytes of mono 16-bit give 24 /
   // 16 = 1, and 7 bytes of three 8-bit channels give 56 / 24 = 2.
   const struct
   {
      uint16_t channels, bits;
      uint32_t data_size;
      uint64_t frames;
   } cases[] = {
      {2, 16, 4000, 1000}, // the stereo 16-bit file of 4000 bytes
      {1, 8, 0, 0},        // header only: a file of no frames
      {1, 16, 3, 1},       // a stray byte is no frame
      {3, 8, 7, 2},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.data_size);
      wav_result r;
      parse(&r, wav_header(c.channels, 8000, c.bits, c.data_size) + std::string(c.data_size, '\x55'));
      ASSERT_EQ(r.status, 1);
      EXPECT_EQ(r.data.num_samples, c.frames);
      // Holds for the case with no data as well: samples is null only on refusal.
      EXPECT_NE(r.data.samples, nullptr);
   }
}

// From 512 MiB of data the count's product passes 32 bits.
TEST(wav_parse, the_frame_count_of_more_than_512_mib_of_data_is_whole)
{
   // Times 8 bits this is 4294967320, which would wrap to 24 in 32 bits and give 3 frames.
   const uint32_t size = (512u << 20) + 3;
   std::string header = wav_header(1, 8000, 8, size);
   // The buffer is filled in place, as joining strings would need a second copy of over 512 MiB.
   std::vector<char> bytes(header.size() + size);
   memcpy(bytes.data(), header.data(), header.size());
   wav_result r;
   r.status = wav_parse(&r.data, bytes.data(), bytes.size());
   ASSERT_EQ(r.status, 1);
   EXPECT_EQ(r.data.num_samples, (uint64_t)size);
}
