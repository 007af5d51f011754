// The XM, S3M and MOD loaders, on the generated fixtures and on copies of
// them with one field changed.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <filesystem>

#include "tests/audio/tracker_test_support.h"

namespace
{

const uint8_t *note_at(const struct module *m, int pattern, int row, int channel)
{
   const module_pattern *p = &m->patterns[pattern];
   return p->data + ((size_t)row * p->num_channels + channel) * MODULE_NOTE_BYTES;
}

void patch(std::string &bytes, size_t at, std::initializer_list<uint8_t> values)
{
   ASSERT_LE(at + values.size(), bytes.size());
   for (uint8_t v : values)
      bytes[at++] = (char)v;
}

unsigned u16le(const std::string &bytes, size_t at)
{
   return (uint8_t)bytes[at] | (uint8_t)bytes[at + 1] << 8;
}

// The single cycle every fixture's first sample holds: round(100 sin) x 256.
int cycle_value(int i)
{
   return (int)lround(100 * sin(2 * 3.14159265358979323846 * i / 64)) * 256;
}

TEST(tracker_module, the_three_formats_load_into_one_model)
{
   const struct
   {
      const char *file;
      int channels, instruments, c2_rate, gain;
      bool linear;
      std::vector<int> panning;
   } cases[] = {
      {"tone_linear.xm", 1, 1, 8363, 64, true, {128}},
      {"tone_amiga.xm", 1, 1, 8363, 64, false, {128}},
      // Settings 0, 8, 1, 9...: left, right, left, right (x 17); master volume 48.
      {"tone.s3m", 8, 1, 8363, 48, false, {51, 204, 51, 204, 51, 204, 51, 204}},
      {"channels_4.mod", 4, 31, 8287, 64, false, {51, 204, 204, 51}},
      {"channels_6chn.mod", 6, 31, 8363, 32, false, {51, 204, 204, 51, 51, 204}},
      {"channels_10ch.mod", 10, 31, 8363, 32, false, {51, 204, 204, 51, 51, 204, 204, 51, 51, 204}},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.file);
      std::string error;
      tracker_module_ptr m = tracker_load(tracker_fixture_bytes(c.file), &error);
      ASSERT_TRUE(m) << error;
      EXPECT_EQ(error, "");
      EXPECT_EQ(m->num_channels, c.channels);
      EXPECT_EQ(m->num_instruments, c.instruments);
      EXPECT_EQ(m->num_patterns, 1);
      EXPECT_EQ(m->sequence_len, 1);
      EXPECT_EQ(m->c2_rate, c.c2_rate);
      EXPECT_EQ(m->gain, c.gain);
      EXPECT_EQ(m->linear_periods, c.linear);
      EXPECT_EQ(std::vector<int>(m->default_panning, m->default_panning + m->num_channels), c.panning);
      // The held note: key 49 of instrument 1 on the first channel.
      EXPECT_EQ(note_at(m.get(), 0, 0, 0)[0], 49);
      EXPECT_EQ(note_at(m.get(), 0, 0, 0)[1], 1);
      // Instrument 0 is silent.
      const module_sample *silent = &m->instruments[0].samples[0];
      EXPECT_EQ(m->instruments[0].num_samples, 1);
      EXPECT_EQ(silent->loop_length, 0);
      EXPECT_EQ(silent->data[0], 0);
      // The cycle, looped whole, with the extra sample repeating its start.
      const module_sample *s = &m->instruments[1].samples[0];
      for (int i : {0, 5, 16, 40, 48, 63})
         EXPECT_EQ(s->data[i], cycle_value(i)) << "sample " << i;
      EXPECT_EQ(s->loop_start, 0);
      EXPECT_EQ(s->loop_length, 64);
      EXPECT_EQ(s->data[64], s->data[0]);
   }
}

TEST(tracker_module, keys_and_tunings_come_from_each_formats_own_numbers)
{
   // MOD periods 428 and 856 are keys 49 and 37.
   EXPECT_EQ(note_at(tracker_load(tracker_fixture_bytes("tone.mod")).get(), 0, 0, 0)[0], 49);
   EXPECT_EQ(note_at(tracker_load(tracker_fixture_bytes("tone_low.mod")).get(), 0, 0, 0)[0], 37);
   // An S3M c2 speed of 11025 Hz is 4.78 semitones above 8363 Hz.
   tracker_module_ptr s3m = tracker_load(tracker_fixture_bytes("tone_c2speed.s3m"));
   ASSERT_TRUE(s3m);
   EXPECT_EQ(s3m->instruments[1].samples[0].relative_note, 4);
   EXPECT_NEAR(s3m->instruments[1].samples[0].fine_tune, 100, 2);
   // The S3M note cut (254) stays 254; the replayer lets the note go.
   tracker_module_ptr cut = tracker_load(tracker_fixture_bytes("note_cut.s3m"));
   ASSERT_TRUE(cut);
   EXPECT_EQ(note_at(cut.get(), 0, 8, 0)[0], 254);
   // S3M effect letters become 0x80 + letter; XM effects keep their numbers.
   tracker_module_ptr slides = tracker_load(tracker_fixture_bytes("volume_slide.s3m"));
   ASSERT_TRUE(slides);
   EXPECT_EQ(note_at(slides.get(), 0, 1, 0)[3], 0x84);
   EXPECT_EQ(note_at(slides.get(), 0, 1, 0)[4], 0x02);
   EXPECT_EQ(note_at(slides.get(), 0, 9, 0)[2], 0x10 + 20); // volume column 20
   tracker_module_ptr xm = tracker_load(tracker_fixture_bytes("pattern_loop.xm"));
   ASSERT_TRUE(xm);
   EXPECT_EQ(note_at(xm.get(), 0, 8, 0)[3], 0x0E);
   EXPECT_EQ(note_at(xm.get(), 0, 8, 0)[4], 0x63);
}

TEST(tracker_module, samples_loops_and_envelopes)
{
   tracker_module_ptr m = tracker_load(tracker_fixture_bytes("pingpong_16bit.xm"));
   ASSERT_TRUE(m);
   // 16-bit, delta-coded: the cycle at 20000.
   const module_sample *wide = &m->instruments[1].samples[0];
   EXPECT_EQ(wide->data[16], 20000);
   EXPECT_EQ(wide->data[48], -20000);
   EXPECT_EQ(wide->loop_length, 64);
   // A ping-pong loop of 32 becomes a forward loop of 64, its second half
   // the first reversed.
   const module_sample *pingpong = &m->instruments[2].samples[0];
   EXPECT_EQ(pingpong->loop_start, 0);
   EXPECT_EQ(pingpong->loop_length, 64);
   for (int i = 0; i < 32; i++)
      EXPECT_EQ(pingpong->data[32 + i], pingpong->data[31 - i]) << i;
   EXPECT_EQ(pingpong->data[64], pingpong->data[0]);

   // A MOD loop of one word (two samples) is no loop: the sample plays once.
   tracker_module_ptr mod = tracker_load(tracker_fixture_bytes("one_word_loop.mod"));
   ASSERT_TRUE(mod);
   EXPECT_EQ(mod->instruments[1].samples[0].loop_start, 64);
   EXPECT_EQ(mod->instruments[1].samples[0].loop_length, 0);

   tracker_module_ptr sustain = tracker_load(tracker_fixture_bytes("envelope_sustain.xm"));
   ASSERT_TRUE(sustain);
   const module_instrument *ins = &sustain->instruments[1];
   EXPECT_TRUE(ins->vol_env.enabled);
   EXPECT_TRUE(ins->vol_env.sustain);
   EXPECT_FALSE(ins->vol_env.looped);
   EXPECT_EQ(ins->vol_env.num_points, 4);
   EXPECT_EQ(ins->vol_env.sustain_tick, 16);
   EXPECT_EQ(ins->vol_env.points_ampl[1], 32);
   EXPECT_EQ(ins->volume_fade_out, 2048);
   EXPECT_FALSE(ins->pan_env.enabled);
   tracker_module_ptr looped = tracker_load(tracker_fixture_bytes("envelope_loop.xm"));
   ASSERT_TRUE(looped);
   EXPECT_TRUE(looped->instruments[1].vol_env.looped);
   EXPECT_EQ(looped->instruments[1].vol_env.loop_start_tick, 6);
   EXPECT_EQ(looped->instruments[1].vol_env.loop_end_tick, 30);
}

TEST(tracker_module, an_s3m_channel_turned_off_is_dropped_and_the_rest_renumbered)
{
   tracker_module_ptr m = tracker_load(tracker_fixture_bytes("dropped_channel.s3m"));
   ASSERT_TRUE(m);
   EXPECT_EQ(m->num_channels, 2);
   // The file's third channel is the model's second.
   EXPECT_EQ(note_at(m.get(), 0, 0, 0)[0], 0);
   EXPECT_EQ(note_at(m.get(), 0, 0, 1)[0], 49);
}

// The header offsets of the fixtures: XM counts at 64..72 and its one
// pattern at 336; the S3M order list at 96; the MOD song length at 950 and
// signature at 1080.
TEST(tracker_module, refusals_each_have_their_message)
{
   std::string s3m = tracker_fixture_bytes("tone.s3m");
   size_t s3m_instrument = u16le(s3m, 97) * 16;
   const struct
   {
      const char *file;
      size_t at;
      std::vector<uint8_t> bytes;
      const char *message;
   } cases[] = {
      {"tone_linear.xm", 58, {0x03, 0x01}, "XM format version must be 0x0104!"},
      {"tone_linear.xm", 336 + 4, {1}, "Unknown pattern packing type!"},
      {"tone.s3m", s3m_instrument + 30, {1}, "Packed samples not supported!"},
      {"tone.mod", 1080, {'A', 'B', 'C', 'D'}, "MOD Format not recognised!"},
      // Nothing to play: no sequence, no pattern, only S3M end markers.
      {"tone_linear.xm", 64, {0, 0}, "Module sequence names no pattern!"},
      {"tone_linear.xm", 70, {0, 0}, "Module sequence names no pattern!"},
      {"tone.s3m", 96, {255}, "Module sequence names no pattern!"},
      {"tone.mod", 950, {0}, "Module sequence names no pattern!"},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(c.at));
      std::string bytes = tracker_fixture_bytes(c.file);
      ASSERT_LE(c.at + c.bytes.size(), bytes.size());
      memcpy(&bytes[c.at], c.bytes.data(), c.bytes.size());
      std::string error;
      EXPECT_FALSE(tracker_load(bytes, &error));
      EXPECT_EQ(error, c.message);
   }
   std::string error;
   EXPECT_FALSE(tracker_load("", &error));
   EXPECT_EQ(error, "MOD Format not recognised!");
   EXPECT_FALSE(tracker_load(std::string(1083, '\0') + "K.", &error)) << "1085 bytes of a MOD with no sequence";
}

TEST(tracker_module, header_counts_are_bounded_and_missing_bytes_read_as_zero)
{
   // Cut after the one pattern, then claim four: the three missing ones
   // load as empty patterns of one row.
   std::string bytes = tracker_fixture_bytes("tone_linear.xm").substr(0, 336 + 9 + 64 * 5);
   patch(bytes, 70, {4, 0});
   tracker_module_ptr m = tracker_load(bytes);
   ASSERT_TRUE(m);
   ASSERT_EQ(m->num_patterns, 4);
   EXPECT_EQ(m->patterns[0].num_rows, 64);
   EXPECT_EQ(note_at(m.get(), 0, 0, 0)[0], 49);
   for (int p = 1; p < 4; p++)
   {
      ASSERT_EQ(m->patterns[p].num_rows, 1);
      EXPECT_EQ(memcmp(m->patterns[p].data, "\0\0\0\0\0", MODULE_NOTE_BYTES), 0);
   }
   // Its instrument is missing too: it plays silence.
   EXPECT_EQ(m->instruments[1].samples[0].loop_start + m->instruments[1].samples[0].loop_length, 0);

   // Counts of 65535 from a file of a few hundred bytes: at most 128
   // channels and 256 of the others.
   patch(bytes, 64, {0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
   m = tracker_load(bytes);
   ASSERT_TRUE(m);
   EXPECT_EQ(m->sequence_len, 256);
   EXPECT_EQ(m->num_channels, 128);
   EXPECT_EQ(m->num_patterns, 256);
   EXPECT_EQ(m->num_instruments, 256);

   // A sample claiming 4 GiB keeps the 64 bytes the file has.
   bytes = tracker_fixture_bytes("tone_linear.xm");
   patch(bytes, 336 + 9 + 64 * 5 + 263, {0xF0, 0xFF, 0xFF, 0xFF});
   m = tracker_load(bytes);
   ASSERT_TRUE(m);
   EXPECT_EQ(m->instruments[1].samples[0].loop_length, 64);
   EXPECT_EQ(m->instruments[1].samples[0].data[16], cycle_value(16));
}

// The fixtures in eight shards, so that the sweep runs in parallel; the
// files are made when the run starts, after the tests are listed.
class tracker_truncation : public ::testing::TestWithParam<int>
{
};

std::vector<std::string> module_fixtures()
{
   std::vector<std::string> names;
   std::error_code error;
   for (const auto &entry : std::filesystem::directory_iterator(tracker_fixture_path(""), error))
      if (entry.path().extension() != ".txt")
         names.push_back(entry.path().filename().string());
   std::sort(names.begin(), names.end());
   return names;
}

// Every fixture cut at every length ends in a module or a message, and
// every module plays a minute without writing past its tick buffer.
TEST_P(tracker_truncation, every_length_loads_or_is_refused_and_plays_a_minute)
{
   const int rate = 8000, shards = 8;
   std::vector<std::string> names = module_fixtures();
   ASSERT_GT(names.size(), 30u);
   tracker_tick_buffer buffer(rate);
   for (size_t n = GetParam(); n < names.size(); n += shards)
   {
      SCOPED_TRACE(names[n]);
      std::string whole = tracker_fixture_bytes(names[n]);
      ASSERT_FALSE(whole.empty());
      int modules = 0;
      for (size_t length = 0; length <= whole.size(); length++)
      {
         std::string error;
         tracker_module_ptr m = tracker_load(whole.substr(0, length), &error);
         if (!m)
         {
            ASSERT_NE(error, "") << "length " << length;
            continue;
         }
         modules++;
         tracker_replay_ptr r(new_replay(m.get(), rate, true));
         ASSERT_TRUE(r);
         for (int frames = 0; frames < 60 * rate;)
            frames += replay_get_audio(r.get(), buffer.values.data());
         ASSERT_TRUE(buffer.guard_intact()) << "length " << length;
      }
      EXPECT_GT(modules, 0);
   }
}

INSTANTIATE_TEST_SUITE_P(shards, tracker_truncation, ::testing::Range(0, 8));

} // namespace
