#include "tests/support/test_support.h"
#include "tests/vantoro/program_keys.h"
#include "tests/vantoro/program_run.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

// These run under an X server of their own
// (vantoro.movies_and_cheats_under_a_display): keys sent with xdotool are
// recorded into an input movie by the running program; a second run plays
// the movie back without keys, and the test core, which logs its pad mask
// whenever it changes, must read the same.
namespace
{
// What the core read on each frame it ran, the last run of a frame
// counting (the frames a rewind ran again replace the ones before), and
// the last frame it ran.
struct frame_masks
{
   std::map<unsigned, unsigned> masks;
   unsigned last = 0;
   unsigned runs = 0;
};

frame_masks read_frame_masks(const std::string &log)
{
   frame_masks out;
   std::istringstream in(log);
   std::string line;
   unsigned mask = 0, frame = 0;
   bool running = false;
   while (std::getline(in, line))
   {
      unsigned found = 0, logged = 0;
      if (sscanf(line.c_str(), "kelo_run %u", &found) == 1)
      {
         if (running)
            out.masks[frame] = mask;
         frame = out.last = found;
         running = true;
         out.runs++;
      }
      else if (program_keys_input_mask(line, &logged))
         mask = logged;
   }
   if (running)
      out.masks[frame] = mask;
   return out;
}

// The masks of frames 0 to last.
std::vector<unsigned> timeline(const frame_masks &run, unsigned last)
{
   std::vector<unsigned> out;
   for (unsigned f = 0; f <= last; f++)
      out.push_back(run.masks.count(f) ? run.masks.at(f) : 0xFFFFFFFF);
   return out;
}

class movie_end_to_end : public ::testing::Test
{
protected:
   void SetUp() override
   {
      if (const char *why = program_keys_unavailable())
         GTEST_SKIP() << why;
      content = dir.file("game.bin");
      ASSERT_TRUE(test_write_file(content, "the content of a game, for its CRC"));
      movie = dir.file("m.bsv");
   }

   void TearDown() override
   {
      if (run.thread.joinable())
         program_keys_finish(&run);
   }

   // Paced at the core's 60 frames a second, so that keys held for a
   // moment span several frames.
   std::string config(const std::string &more = "")
   {
      std::string path = dir.file("keys.cfg");
      EXPECT_TRUE(test_write_file(path, program_keys_config() + "fastforward_ratio = \"1.0\"\n" + more));
      return path;
   }

   std::vector<std::string> args(const std::string &cfg, const std::vector<std::string> &more)
   {
      std::vector<std::string> out = {"-c", cfg, "-L", test_core_library_path("test_core.dll"), content};
      out.insert(out.end(), more.begin(), more.end());
      return out;
   }

   bool reach_frame(unsigned frame)
   {
      return program_keys_wait_frame(&run, frame);
   }

   bool wait_mask(unsigned expected, unsigned *frame = nullptr)
   {
      std::string line;
      if (!program_keys_wait_log(
             &run,
             [expected](const std::string &l) {
                unsigned mask = 0;
                return program_keys_input_mask(l, &mask) && mask == expected;
             },
             60000, &line))
         return false;
      if (frame)
         sscanf(line.c_str(), "input %u", frame);
      return true;
   }

   // Holds key until the core reads mask, keeps it some frames, lets go.
   bool press(const std::string &key, unsigned mask, unsigned frames = 10)
   {
      unsigned at = 0;
      return program_keys_send(&run, "keydown " + key) && wait_mask(mask, &at) && reach_frame(at + frames) &&
             program_keys_send(&run, "keyup " + key) && wait_mask(0);
   }

   void quit(void)
   {
      ASSERT_TRUE(program_keys_send(&run, "keydown Escape")) << run.error;
      EXPECT_TRUE(program_keys_wait_exit(&run)) << run.error;
      program_keys_send(&run, "keyup Escape");
      EXPECT_EQ(program_keys_finish(&run).exit_code, 0u) << run.result.err;
   }

   // The movie's header and size as Python's struct and zlib read them.
   std::map<std::string, std::string> python_header(void)
   {
      std::string report = dir.file("header.txt");
      std::map<std::string, std::string> out;
      if (test_shell_script(dir, "header",
                            "/usr/bin/python3 '" + test_unix_path(test_fixture_path("../vantoro/bsv_file.py")) +
                               "' read '" + test_unix_path(movie) + "' '" + test_unix_path(content) + "' '" +
                               test_unix_path(report) + "'") != 0)
         return out;
      std::istringstream in(test_read_file(report));
      std::string key, value;
      while (in >> key >> value)
         out[key] = value;
      return out;
   }

   // A playback without keys, to the movie's end or to max_frames; its
   // result, the core's log in log.
   program_run_result play(const std::string &cfg, const std::vector<std::string> &more, const std::string &log,
                           const std::vector<std::pair<std::string, std::string>> &env = {})
   {
      std::vector<std::pair<std::string, std::string>> all = env;
      all.emplace_back("TEST_CORE_LOG", log);
      all.emplace_back("TEST_CORE_LOG_INPUT", "1");
      std::vector<std::string> words = {"--bsvplay", movie};
      words.insert(words.end(), more.begin(), more.end());
      // A playback that never ends is ended, and fails the test.
      ULONGLONG deadline = GetTickCount64() + 120000;
      return program_run(args(cfg, words), all, "", [deadline](void *process, unsigned long) {
         if (GetTickCount64() > deadline)
            TerminateProcess((HANDLE)process, 99);
      });
   }

   test_scratch_dir dir;
   program_keys_run run;
   std::string content;
   std::string movie;
};
} // namespace

// Keys recorded from the keyboard come back on the same frames from the
// movie alone; the playback quits at the movie's end.
TEST_F(movie_end_to_end, recorded_keys_play_back_on_the_same_frames)
{
   std::string cfg = config();
   ASSERT_TRUE(program_keys_start(&run, args(cfg, {"--bsvrecord", movie}), {{"TEST_CORE_LOG_INPUT", "1"}},
                                  dir.file("record.log")))
      << run.error;
   ASSERT_TRUE(reach_frame(20)) << run.error;
   ASSERT_TRUE(press("z", 0x1)) << run.error;
   ASSERT_TRUE(press("x", 0x100)) << run.error;
   ASSERT_TRUE(program_keys_send(&run, "keydown a keydown Down")) << run.error;
   ASSERT_TRUE(wait_mask(0x22)) << run.error;
   ASSERT_TRUE(program_keys_send(&run, "keyup a keyup Down")) << run.error;
   ASSERT_TRUE(wait_mask(0)) << run.error;
   quit();

   frame_masks recorded = read_frame_masks(test_read_file(run.log));
   std::map<std::string, std::string> header = python_header();
   EXPECT_EQ(header["magic"], "BSV1");
   EXPECT_EQ(header["reserved"], "0");
   EXPECT_EQ(header["crc"], "1") << "zlib.crc32 of the content";
   EXPECT_EQ(header["state_size"], "12");
   EXPECT_EQ(header["values"], std::to_string(16 * recorded.runs)) << "16 queries a frame, every one kept";

   std::string log = dir.file("play.log");
   program_run_result played = play(cfg, {"--eof-exit"}, log);
   EXPECT_EQ(played.exit_code, 0u) << played.err;
   frame_masks replayed = read_frame_masks(test_read_file(log));
   EXPECT_EQ(replayed.last, recorded.last + 1) << "the frame that found the end is the last";
   EXPECT_EQ(timeline(replayed, recorded.last), timeline(recorded, recorded.last));
   std::string lines_recorded, lines_played;
   for (const std::string *text : {&run.log, &log})
   {
      std::istringstream in(test_read_file(*text));
      std::string line;
      unsigned mask;
      while (std::getline(in, line))
         if (program_keys_input_mask(line, &mask))
            (text == &log ? lines_played : lines_recorded) += line + "\n";
   }
   EXPECT_EQ(lines_played, lines_recorded);
   EXPECT_NE(lines_recorded.find(" 22\n"), std::string::npos);
}

// A recording that stops at --max-frames and its playback to the same
// frame end on the same picture, whose top row shows the sum of the pad
// masks the core read.
TEST_F(movie_end_to_end, the_same_frame_count_gives_the_same_picture)
{
   std::string cfg = config();
   const std::string frames = "600";
   std::string recorded_picture = dir.file("recorded.png");
   ASSERT_TRUE(program_keys_start(&run,
                                  args(cfg, {"--bsvrecord", movie, "--max-frames", frames, "--max-frames-ss",
                                             "--max-frames-ss-path", recorded_picture}),
                                  {{"TEST_CORE_LOG_INPUT", "1"}, {"TEST_CORE_RAM_ROW", "1"}}, dir.file("record.log")))
      << run.error;
   ASSERT_TRUE(press("z", 0x1, 30)) << run.error;
   ASSERT_TRUE(press("Return", 0x8, 5)) << run.error;
   ASSERT_TRUE(program_keys_wait_exit(&run, 120000)) << run.error;
   EXPECT_EQ(program_keys_finish(&run).exit_code, 0u) << run.result.err;

   std::string played_picture = dir.file("played.png");
   program_run_result played =
      play(cfg, {"--max-frames", frames, "--max-frames-ss", "--max-frames-ss-path", played_picture},
           dir.file("play.log"), {{"TEST_CORE_RAM_ROW", "1"}});
   EXPECT_EQ(played.exit_code, 0u) << played.err;
   std::string recorded_bytes = test_read_file(recorded_picture);
   ASSERT_FALSE(recorded_bytes.empty());
   EXPECT_TRUE(test_read_file(played_picture) == recorded_bytes) << "the two pictures differ";
   // The sum's low bytes (cells 16 and 17 of the top row): 30 or more
   // frames of button 0 and 5 or more of button 3. The picture is the
   // output's size, from the PNG header.
   ASSERT_GE(recorded_bytes.size(), 24u);
   auto be32 = [&](size_t at) {
      return (unsigned)(unsigned char)recorded_bytes[at] << 24 | (unsigned)(unsigned char)recorded_bytes[at + 1] << 16 |
             (unsigned)(unsigned char)recorded_bytes[at + 2] << 8 | (unsigned)(unsigned char)recorded_bytes[at + 3];
   };
   unsigned width = be32(16), height = be32(20);
   auto cell = [&](unsigned c) {
      return test_png_blue(dir, played_picture, (c * 16 + 8) * width / 320, 8 * height / 240);
   };
   std::vector<int> low = cell(16), high = cell(17);
   ASSERT_EQ(low.size(), 1u);
   ASSERT_EQ(high.size(), 1u);
   EXPECT_GE(low[0] + 256 * high[0], 30 + 5 * 8);
}

// Holding the rewind key while recording steps the movie back with the
// core: the playback reads the timeline that was kept, never the
// abandoned one, and ends where the kept one ends.
TEST_F(movie_end_to_end, a_recording_rewound_plays_back_its_kept_timeline)
{
   std::string cfg = config("rewind_enable = \"true\"\n");
   ASSERT_TRUE(program_keys_start(&run, args(cfg, {"--bsvrecord", movie}), {{"TEST_CORE_LOG_INPUT", "1"}},
                                  dir.file("record.log")))
      << run.error;
   ASSERT_TRUE(reach_frame(20)) << run.error;
   ASSERT_TRUE(press("z", 0x1)) << run.error;
   // Pressed, then abandoned by the rewind below.
   unsigned abandoned = 0;
   ASSERT_TRUE(program_keys_send(&run, "keydown a") && wait_mask(0x2, &abandoned)) << run.error;
   ASSERT_TRUE(reach_frame(abandoned + 10) && program_keys_send(&run, "keyup a") && wait_mask(0)) << run.error;
   ASSERT_TRUE(reach_frame(abandoned + 60)) << run.error;
   // Held until the core runs a frame from before the press again.
   ASSERT_TRUE(program_keys_send(&run, "keydown r")) << run.error;
   ASSERT_TRUE(program_keys_wait_log(&run, [abandoned](const std::string &line) {
      unsigned found = 0;
      return sscanf(line.c_str(), "kelo_run %u", &found) == 1 && found + 10 < abandoned;
   })) << run.error;
   ASSERT_TRUE(program_keys_send(&run, "keyup r")) << run.error;
   ASSERT_TRUE(press("s", 0x200, 5)) << run.error;
   quit();

   frame_masks recorded = read_frame_masks(test_read_file(run.log));
   ASSERT_LT(recorded.last, abandoned + 60) << "the kept timeline ends before the abandoned one";
   std::vector<unsigned> kept = timeline(recorded, recorded.last);
   std::string log = dir.file("play.log");
   program_run_result played = play(cfg, {"--eof-exit"}, log);
   EXPECT_EQ(played.exit_code, 0u) << played.err;
   frame_masks replayed = read_frame_masks(test_read_file(log));
   EXPECT_EQ(replayed.last, recorded.last + 1) << "the playback ends with the kept timeline";
   EXPECT_EQ(timeline(replayed, recorded.last), kept);
   bool saw_z = false, saw_s = false;
   for (const auto &[frame, mask] : replayed.masks)
   {
      EXPECT_NE(mask, 0x2u) << "frame " << frame << " of the abandoned timeline";
      saw_z = saw_z || mask == 0x1;
      saw_s = saw_s || mask == 0x200;
   }
   EXPECT_TRUE(saw_z && saw_s);
}
