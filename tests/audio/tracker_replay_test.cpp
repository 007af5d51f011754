// The tracker replayer on the generated fixtures: its tables, the song's
// course, and the faults of hostile modules. tracker_replay_reference
// writes what it plays for the comparison with libxmp
// (tests/audio/tracker_reference.py).
#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <utility>

#include "tests/audio/tracker_test_support.h"

namespace
{

using position = std::pair<int, int>;

struct played
{
   tracker_module_ptr module;
   tracker_replay_ptr replay;
};

played play(const std::string &file, int rate = 48000)
{
   played p;
   p.module = tracker_load(tracker_fixture_bytes(file));
   if (p.module)
      p.replay.reset(new_replay(p.module.get(), rate, true));
   return p;
}

// The (position, row) of each row until the song comes back to one it
// played; the answers of replay_tick on the way.
std::vector<position> song_rows(struct replay *r, std::vector<int> *answers = nullptr)
{
   std::vector<position> rows = {{r->seq_pos, r->row}};
   for (int ticks = 0; ticks < 100000; ticks++)
   {
      int answer = replay_tick(r);
      if (answers)
         answers->push_back(answer);
      if (answer >= 1)
         break;
      if (rows.back() != position(r->seq_pos, r->row))
         rows.push_back({r->seq_pos, r->row});
   }
   return rows;
}

TEST(tracker_replay, tick_lengths)
{
   const struct
   {
      const char *file;
      int rate, frames;
   } cases[] = {
      {"tone_linear.xm", 48000, 960},
      {"tone_linear.xm", 44100, 882},
      // A header tempo of 5 plays at 32, the slowest the tick buffer holds.
      {"tempo_low.xm", 48000, 3750},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.file);
      played p = play(c.file, c.rate);
      ASSERT_TRUE(p.replay);
      EXPECT_EQ(replay_calculate_tick_len(p.replay.get()), c.frames);
      EXPECT_LE(c.frames * 4, replay_tick_buffer_len(c.rate));
   }
   EXPECT_EQ(play("tempo_low.xm").module->default_tempo, 32);
}

TEST(tracker_replay, key_49_plays_at_the_reference_rate_in_both_period_modes)
{
   const struct
   {
      const char *file;
      int low, high;
   } cases[] = {
      // exp_2(0) x (8363 >> 4) >> 11.
      {"tone_linear.xm", 8352, 8352},
      {"tone_amiga.xm", 8353, 8373},
      {"tone.s3m", 8353, 8373},
      {"tone.mod", 8277, 8297},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.file);
      played p = play(c.file);
      ASSERT_TRUE(p.replay);
      EXPECT_GE(p.replay->channels[0].freq, c.low);
      EXPECT_LE(p.replay->channels[0].freq, c.high);
   }
}

TEST(tracker_replay, pattern_loop_break_and_jump)
{
   // E60 on row 4 and E63 on row 8: rows 4 to 8 four times.
   played loop = play("pattern_loop.xm");
   ASSERT_TRUE(loop.replay);
   std::vector<position> expected;
   for (int row = 0; row < 4; row++)
      expected.push_back({0, row});
   for (int pass = 0; pass < 4; pass++)
      for (int row = 4; row <= 8; row++)
         expected.push_back({0, row});
   for (int row = 9; row < 16; row++)
      expected.push_back({0, row});
   EXPECT_EQ(song_rows(loop.replay.get()), expected);

   // D12 on row 2: on to row 12 (decimal) of the next entry.
   played pattern_break = play("break.xm");
   ASSERT_TRUE(pattern_break.replay);
   EXPECT_EQ(song_rows(pattern_break.replay.get()),
             (std::vector<position>{{0, 0}, {0, 1}, {0, 2}, {1, 12}, {1, 13}, {1, 14}, {1, 15}}));

   // The last entry jumps back: replay_tick answers 0 until the first row
   // comes round, then 1.
   played jump = play("jump_back.xm");
   ASSERT_TRUE(jump.replay);
   std::vector<int> answers;
   EXPECT_EQ(song_rows(jump.replay.get(), &answers).size(), 8u);
   ASSERT_FALSE(answers.empty());
   EXPECT_EQ(answers.back(), 1);
   EXPECT_EQ(std::count(answers.begin(), answers.end(), 0), (long)answers.size() - 1);
   EXPECT_EQ(position(jump.replay->seq_pos, jump.replay->row), position(0, 0));
   // The start again: the same song.
   replay_seek(jump.replay.get());
   EXPECT_EQ(song_rows(jump.replay.get()).size(), 8u);
}

TEST(tracker_replay, a_low_header_tempo_stays_inside_the_tick_buffer)
{
   played p = play("tempo_low.xm");
   ASSERT_TRUE(p.replay);
   tracker_tick_buffer buffer(48000);
   for (int tick = 0; tick < 30; tick++)
      EXPECT_EQ(replay_get_audio(p.replay.get(), buffer.values.data()), 3750);
   EXPECT_TRUE(buffer.guard_intact());
}

TEST(tracker_replay, envelope_points_on_one_tick_answer_the_later_point)
{
   // Points (5, 64) and (5, 32): before tick 5 the envelope is at 32, half
   // the note's full amplitude of 16384.
   played p = play("envelope_shared_tick.xm");
   ASSERT_TRUE(p.replay);
   EXPECT_EQ(p.replay->channels[0].ampl, 8192);
   tracker_tick_buffer buffer(48000);
   for (int tick = 0; tick < 20; tick++)
      replay_get_audio(p.replay.get(), buffer.values.data());
   EXPECT_EQ(p.replay->channels[0].ampl, 0) << "the envelope ends at 0 on tick 20";
}

TEST(tracker_replay, the_cross_fade_ends_within_the_kept_frames_at_high_rates)
{
   for (int rate : {192000, 384000, 1000000})
   {
      SCOPED_TRACE(rate);
      played p = play("tone_linear.xm", rate);
      ASSERT_TRUE(p.replay);
      tracker_tick_buffer buffer(rate);
      int frames = replay_get_audio(p.replay.get(), buffer.values.data());
      EXPECT_EQ(frames, rate / 50);
      EXPECT_TRUE(buffer.guard_intact());
      // The first tick fades in from silence: by its 64th frame it is all
      // but whole (a rising sine, so the 64th is a little below the 65th).
      int32_t at_63 = buffer.values[2 * 63], at_64 = buffer.values[2 * 64];
      EXPECT_EQ(buffer.values[0], 0);
      EXPECT_GT(at_64, 0);
      EXPECT_GE(at_63, at_64 * 9 / 10);
      EXPECT_LE(at_63, at_64);
   }
}

TEST(tracker_replay, a_sequence_of_missing_patterns_ends_at_once)
{
   // The loader refuses such a module; a replay of one still ends.
   played p = play("tone_linear.xm");
   ASSERT_TRUE(p.module);
   p.module->sequence[0] = 7;
   tracker_replay_ptr r(new_replay(p.module.get(), 48000, true));
   ASSERT_TRUE(r);
   EXPECT_GE(replay_tick(r.get()), 1);
   tracker_tick_buffer buffer(48000);
   EXPECT_EQ(replay_get_audio(r.get(), buffer.values.data()), 960);
   EXPECT_EQ(buffer.values[100], 0);
}

TEST(tracker_replay, a_key_naming_a_missing_sample_plays_silence)
{
   played p = play("key_to_missing_sample.xm");
   ASSERT_TRUE(p.replay);
   EXPECT_EQ(p.replay->channels[0].sample, &p.module->instruments[0].samples[0]);
   tracker_tick_buffer buffer(48000);
   for (int tick = 0; tick < 12; tick++)
   {
      int frames = replay_get_audio(p.replay.get(), buffer.values.data());
      for (int i = 0; i < 2 * frames; i++)
         ASSERT_EQ(buffer.values[i], 0) << "tick " << tick << " value " << i;
   }
}

TEST(tracker_replay, the_s3m_note_cut_lets_the_note_go)
{
   played p = play("note_cut.s3m");
   ASSERT_TRUE(p.replay);
   EXPECT_TRUE(p.replay->channels[0].key_on);
   while (p.replay->row < 8)
      replay_tick(p.replay.get());
   EXPECT_FALSE(p.replay->channels[0].key_on);
   EXPECT_EQ(p.replay->channels[0].ampl, 0);
}

// Writes, for each fixture of the manifest, the song until the replayer
// reports its end: NAME.ticks and NAME.pcm (see tracker_reference.py).
TEST(tracker_replay_reference, every_fixture_rendered)
{
   const char *out = getenv("VANTORO_TRACKER_REFERENCE_DIR");
   if (!out)
      GTEST_SKIP() << "run by the tracker.reference_output test, which names the folder";
   std::istringstream manifest(test_read_file(tracker_fixture_path("manifest.txt")));
   std::string line;
   int fixtures = 0;
   while (std::getline(manifest, line))
   {
      std::string name = line.substr(0, line.find(' '));
      SCOPED_TRACE(name);
      played p = play(name);
      ASSERT_TRUE(p.replay);
      long ticks = 0, frames = 0;
      do
      {
         frames += replay_calculate_tick_len(p.replay.get());
         ticks++;
      } while (replay_tick(p.replay.get()) < 1 && ticks < 1000000);
      replay_seek(p.replay.get());
      std::ostringstream log;
      log << ticks << " " << frames << "\n";
      std::string pcm;
      tracker_tick_buffer buffer(48000);
      for (long t = 0; t < ticks; t++)
      {
         log << p.replay->seq_pos << " " << p.replay->row << " ";
         int n = replay_get_audio(p.replay.get(), buffer.values.data());
         log << n << "\n";
         pcm.append((const char *)buffer.values.data(), (size_t)n * 2 * sizeof(int32_t));
      }
      std::string base = std::string(out) + "/" + name;
      ASSERT_TRUE(test_write_file(base + ".ticks", log.str()));
      ASSERT_TRUE(test_write_file(base + ".pcm", pcm));
      fixtures++;
   }
   EXPECT_GT(fixtures, 20);
}

} // namespace
