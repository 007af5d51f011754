#include "movie.h"

#include "command.h"
#include "config/configuration.h"
#include "core/core.h"
#include "kelora-common/log/log.h"
#include "kelora-common/queues/task_queue.h"
#include "run/paths.h"
#include "runloop.h"
#include "tasks/task_save.h"
#include "tests/support/test_support.h"
#include "vantoro.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
std::string le16(uint16_t v)
{
   return std::string{(char)(v & 0xFF), (char)(v >> 8)};
}

std::string le32(uint32_t v)
{
   return le16((uint16_t)v) + le16((uint16_t)(v >> 16));
}

// The test core's state: "TCST", its frame count and the sum of the pad
// masks it read.
std::string core_state(uint32_t frame, uint32_t sum = 0)
{
   return "TCST" + le32(frame) + le32(sum);
}

// The 16 pad values the test core reads in a frame, pressing one button.
std::string frame_values(unsigned button)
{
   std::string out;
   for (unsigned id = 0; id < 16; id++)
      out += le16(id == button ? 1 : 0);
   return out;
}

std::vector<std::string> lines_starting(const std::string &path, const std::string &start)
{
   std::vector<std::string> out;
   std::istringstream in(test_read_file(path));
   std::string line;
   while (std::getline(in, line))
      if (line.rfind(start, 0) == 0)
         out.push_back(line);
   return out;
}

void no_messages(struct task_record *, const char *, unsigned, unsigned, bool)
{
}

bool start_core(void *)
{
   enum core_type type = CORE_TYPE_PLAIN;
   return command_event(EVENT_CMD_CORE_INIT, &type);
}

const char game_data[] = "the game's content";

// The test core started in this process on a content file, with the
// movie the command line's requests ask for, as the program's start does.
class movie_run : public ::testing::Test
{
protected:
   void SetUp() override
   {
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
      runloop_settings_defaults();
      *log_verbosity_flag() = true;
      runloop_msg_queue_init();
      task_queue_init(false, no_messages);
      core_log = dir.file("core.log");
      SetEnvironmentVariableA("TEST_CORE_LOG", core_log.c_str());
      SetEnvironmentVariableA("TEST_CORE_LOG_INPUT", "1");
      frontend_path_set(FRONTEND_PATH_CORE, test_core_library_path("test_core.dll").c_str());
      content = dir.file("game.bin");
      ASSERT_TRUE(test_write_file(content, game_data));
      *movie_request_ptr() = {};
   }
   void TearDown() override
   {
      stop();
      *movie_request_ptr() = {};
      task_queue_deinit();
      runloop_msg_queue_deinit();
      SetEnvironmentVariableA("TEST_CORE_LOG", nullptr);
      SetEnvironmentVariableA("TEST_CORE_LOG_INPUT", nullptr);
      SetEnvironmentVariableA("TEST_CORE_NO_GAME", nullptr);
      *log_verbosity_flag() = false;
      runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
   }

   // Starts the core (on the content unless without_content) under the
   // start-up's fatal guard; the log of the start.
   std::string start(bool with_content = true)
   {
      test_stderr_capture capture(dir.file("stderr.txt"));
      if (with_content)
         frontend_path_set(FRONTEND_PATH_CONTENT_NAME, content.c_str());
      else
         frontend_path_clear(FRONTEND_PATH_CONTENT);
      runloop_set_error_on_init(true);
      started = runloop_fatal_guard(start_core, nullptr);
      runloop_set_error_on_init(false);
      return capture.finish();
   }

   void stop()
   {
      command_event(EVENT_CMD_MOVIE_DEINIT, nullptr);
      command_event(EVENT_CMD_CORE_DEINIT, nullptr);
      DeleteFileA(core_log.c_str());
   }

   std::string play(const std::string &name, const std::string &bytes)
   {
      std::string path = dir.file(name);
      EXPECT_TRUE(test_write_file(path, bytes));
      strcpy(movie_request_ptr()->movie_path, path.c_str());
      movie_ctl(MOVIE_CTL_SET_PLAYBACK, nullptr);
      movie_ctl(MOVIE_CTL_UNSET_RECORD, nullptr);
      return path;
   }

   // One frame of the main loop around the core.
   void frame()
   {
      movie_ring_store_position();
      core_api_table_ptr()->run();
      movie_ring_advance();
   }

   test_scratch_dir dir;
   std::string core_log;
   std::string content;
   bool started = false;
};
} // namespace

// What a playback makes of each header: warnings go on, a file that is no
// movie (or cannot hold what it says) stops the start.
TEST_F(movie_run, the_header_decides_what_plays_back)
{
   const uint32_t crc = test_crc32(game_data);
   const struct
   {
      const char *name;
      std::string bytes;
      bool content;
      bool plays;
      const char *logged;     // in the start's log, or NULL
      const char *not_logged; // absent from it, or NULL
      const char *unserialized;
      const char *first_input; // the core's line for the movie's first frame
   } cases[] = {
      {"BSV1 with the content's CRC and the core's state", "BSV1" + le32(0) + le32(crc) + le32(12) + core_state(40),
       true, true, "Starting movie playback.", "CRC32 checksum mismatch", "kelo_unserialize 12", "input 40 8"},
      {"the magic in the other byte order", "1VSB" + le32(0) + le32(crc) + le32(12) + core_state(40), true, true,
       "Starting movie playback.", "CRC32 checksum mismatch", "kelo_unserialize 12", "input 40 8"},
      {"another content's CRC: a warning only", "BSV1" + le32(0) + le32(crc + 1) + le32(12) + core_state(40), true,
       true, "[WARN] CRC32 checksum mismatch", nullptr, "kelo_unserialize 12", "input 40 8"},
      {"a header CRC of 0 against a known content CRC", "BSV1" + le32(0) + le32(0) + le32(12) + core_state(40), true,
       true, "[WARN] CRC32 checksum mismatch", nullptr, "kelo_unserialize 12", "input 40 8"},
      {"no content, so no CRC to compare", "BSV1" + le32(0) + le32(0x1234) + le32(12) + core_state(40), false, true,
       "Starting movie playback.", "CRC32 checksum mismatch", "kelo_unserialize 12", "input 40 8"},
      {"no state: the values start at 16", "BSV1" + le32(0) + le32(crc) + le32(0), true, true,
       "Starting movie playback.", "Input replay movie format", nullptr, "input 0 8"},
      {"a state of another serialiser's size is not loaded",
       "BSV1" + le32(0) + le32(crc) + le32(8) + std::string("TCST") + le32(40), true, true,
       "[WARN] Input replay movie format seems to have a different serializer version.", nullptr, nullptr, "input 0 8"},
      {"not a BSV file", "BSV2" + le32(0) + le32(crc) + le32(0), true, false,
       "[ERROR] Input replay movie file is not a valid BSV1 file.\n", nullptr, nullptr, nullptr},
      {"an empty file", "", true, false, "[ERROR] Input replay movie file is not a valid BSV1 file.\n", nullptr,
       nullptr, nullptr},
      {"a state larger than the rest of the file", "BSV1" + le32(0) + le32(crc) + le32(1000) + core_state(40), true,
       false, "[ERROR] Could not read state from movie.\n", nullptr, nullptr, nullptr},
      {"a state size near 4 GiB", "BSV1" + le32(0) + le32(crc) + le32(0xFFFFFFF0u), true, false,
       "[ERROR] Could not read state from movie.\n", nullptr, nullptr, nullptr},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.name);
      if (!c.content)
         SetEnvironmentVariableA("TEST_CORE_NO_GAME", "1");
      std::string path = play("case.bsv", c.bytes + (c.plays ? frame_values(3) : ""));
      std::string log = start(c.content);
      SetEnvironmentVariableA("TEST_CORE_NO_GAME", nullptr);
      EXPECT_EQ(started, c.plays) << log;
      EXPECT_EQ(movie_ctl(MOVIE_CTL_IS_ACTIVE, nullptr), c.plays);
      if (c.logged)
      {
         EXPECT_NE(log.find(c.logged), std::string::npos) << log;
      }
      if (c.not_logged)
      {
         EXPECT_EQ(log.find(c.not_logged), std::string::npos) << log;
      }
      std::vector<std::string> restored = lines_starting(core_log, "kelo_unserialize");
      EXPECT_EQ(restored, c.unserialized ? std::vector<std::string>{c.unserialized} : std::vector<std::string>{});
      if (c.plays)
      {
         frame();
         EXPECT_EQ(lines_starting(core_log, "input "), std::vector<std::string>{c.first_input});
         EXPECT_FALSE(movie_request_ptr()->end_reached);
      }
      else
      {
         EXPECT_NE(log.find("[ERROR] Failed to load movie file: \"" + path + "\".\n"), std::string::npos) << log;
         EXPECT_STREQ(runloop_fatal_error_text(), "event_init_movie()");
      }
      stop();
   }
   DeleteFileA(dir.file("case.bsv").c_str());
   std::string log = start();
   EXPECT_FALSE(started);
   EXPECT_NE(log.find("Could not open BSV file for playback, path : \"" + dir.file("case.bsv") + "\""),
             std::string::npos);
}

// A movie that Python's struct wrote: the core runs from the state in it
// and reads its values frame by frame; the frame cut short ends it.
TEST_F(movie_run, a_movie_written_by_python_plays_back_its_values_to_its_end)
{
   std::string path = dir.file("python.bsv");
   ASSERT_EQ(test_shell_script(dir, "write",
                               "/usr/bin/python3 '" + test_unix_path(test_fixture_path("../vantoro/bsv_file.py")) +
                                  "' write '" + test_unix_path(path) + "' '" + test_unix_path(content) + "' 100 20 5"),
             0);
   play("python.bsv", test_read_file(path));
   std::string log = start();
   ASSERT_TRUE(started) << log;
   EXPECT_EQ(log.find("CRC32 checksum mismatch"), std::string::npos) << log;
   for (unsigned f = 0; f < 20; f++)
      frame();
   EXPECT_FALSE(movie_request_ptr()->end_reached);
   std::vector<std::string> expected;
   for (unsigned f = 0; f < 20; f++)
   {
      char line[64];
      snprintf(line, sizeof(line), "input %u %x", 100 + f, 1u << (f % 16));
      expected.push_back(line);
   }
   EXPECT_EQ(lines_starting(core_log, "input "), expected);

   // Two values and a lone byte: the third query finds the end; the rest
   // of the frame reads the (idle) pad.
   frame();
   EXPECT_TRUE(movie_request_ptr()->end_reached);
   expected.push_back("input 120 3");
   EXPECT_EQ(lines_starting(core_log, "input "), expected);
   frame();
   expected.push_back("input 121 0");
   EXPECT_EQ(lines_starting(core_log, "input "), expected);
}

// Rewind steps the movie back with the core: the first step replays the
// frame just run, each further one the frame before it.
TEST_F(movie_run, steps_back_go_one_frame_then_two_frames_a_step)
{
   std::string values;
   for (uint16_t v = 0; v < 40; v++)
      values += le16(v);
   ASSERT_TRUE(test_write_file(dir.file("steps.bsv"), "BSV1" + le32(0) + le32(0) + le32(0) + values));
   ASSERT_TRUE(movie_open(dir.file("steps.bsv").c_str(), false));
   // A frame that reads one value.
   auto read_frame = [] {
      movie_ring_store_position();
      int16_t value = -1;
      EXPECT_TRUE(movie_read_value(&value));
      movie_ring_advance();
      return value;
   };
   std::vector<int16_t> read;
   for (int f = 0; f < 10; f++)
      read.push_back(read_frame());
   for (int step = 0; step < 3; step++)
   {
      movie_ctl(MOVIE_CTL_FRAME_BACK, nullptr);
      read.push_back(read_frame());
   }
   for (int f = 0; f < 3; f++)
      read.push_back(read_frame());
   EXPECT_EQ(read, (std::vector<int16_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 8, 7, 8, 9, 10}));

   // Back past the first frame: the playback starts over.
   for (int step = 0; step < 12; step++)
   {
      movie_ctl(MOVIE_CTL_FRAME_BACK, nullptr);
      read_frame();
   }
   movie_ctl(MOVIE_CTL_FRAME_BACK, nullptr);
   EXPECT_EQ(read_frame(), 0);
}

// A recording stepped back keeps the values of the frames run again and
// ends with them; stepped back to its start, its state is taken again.
TEST_F(movie_run, a_rewound_recording_ends_at_its_kept_timeline)
{
   std::string log = start();
   ASSERT_TRUE(started) << log;
   for (int f = 0; f < 5; f++)
      frame();
   std::string path = dir.file("rec.bsv");
   ASSERT_TRUE(movie_open(path.c_str(), true));
   auto write_frame = [](int16_t value) {
      movie_ring_store_position();
      movie_ctl(MOVIE_CTL_WRITE, &value);
      movie_ring_advance();
   };
   for (int16_t v = 100; v < 110; v++)
      write_frame(v);
   for (int16_t v = 200; v < 203; v++)
   {
      movie_ctl(MOVIE_CTL_FRAME_BACK, nullptr);
      write_frame(v);
   }
   write_frame(300);
   command_event(EVENT_CMD_MOVIE_DEINIT, nullptr);

   std::string bytes = test_read_file(path);
   std::string expected_values;
   for (int16_t v : {100, 101, 102, 103, 104, 105, 106, 202, 300})
      expected_values += le16((uint16_t)v);
   EXPECT_EQ(bytes, "BSV1" + le32(0) + le32(test_crc32(game_data)) + le32(12) + core_state(5) + expected_values);

   // Rewound to its first frame, into a state rewind kept from before the
   // recording began, it starts from there.
   ASSERT_TRUE(movie_open(path.c_str(), true));
   write_frame(1);
   std::string rewound = core_state(9);
   ASSERT_TRUE(core_api_table_ptr()->unserialize(rewound.data(), rewound.size()));
   movie_ctl(MOVIE_CTL_FRAME_BACK, nullptr);
   write_frame(2);
   command_event(EVENT_CMD_MOVIE_DEINIT, nullptr);
   EXPECT_EQ(test_read_file(path), "BSV1" + le32(0) + le32(test_crc32(game_data)) + le32(12) + core_state(9) + le16(2));
}

// While a movie plays back or records, a state load would tear its
// timeline: the event refuses it and loads nothing.
TEST_F(movie_run, a_state_load_is_refused_while_a_movie_runs)
{
   std::string log = start();
   ASSERT_TRUE(started) << log;
   ASSERT_TRUE(command_event(EVENT_CMD_SAVE_STATE, nullptr));
   state_tasks_finish();
   ASSERT_TRUE(movie_open(dir.file("rec.bsv").c_str(), true));
   EXPECT_FALSE(command_event(EVENT_CMD_LOAD_STATE, nullptr));
   command_event(EVENT_CMD_MOVIE_DEINIT, nullptr);
   ASSERT_TRUE(movie_open(dir.file("rec.bsv").c_str(), false));
   EXPECT_FALSE(command_event(EVENT_CMD_LOAD_STATE, nullptr));
   state_tasks_finish();
   EXPECT_TRUE(lines_starting(core_log, "kelo_unserialize").size() == 1) << "the movie's own state only";

   command_event(EVENT_CMD_MOVIE_DEINIT, nullptr);
   EXPECT_TRUE(command_event(EVENT_CMD_LOAD_STATE, nullptr));
   state_tasks_finish();
   EXPECT_EQ(lines_starting(core_log, "kelo_unserialize").size(), 2u);
}

namespace
{
// A core whose state is 4 bytes that it may fail to give.
bool serialize_fails;
size_t fake_serialize_size(void)
{
   return 4;
}
bool fake_serialize(void *data, size_t size)
{
   memset(data, 7, size);
   return !serialize_fails;
}

class movie_hotkey : public ::testing::Test
{
protected:
   void SetUp() override
   {
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
      runloop_settings_defaults();
      *log_verbosity_flag() = true;
      runloop_msg_queue_init();
      *movie_request_ptr() = {};
      struct core_api_table *core = core_api_table_ptr();
      *core = {};
      core->serialize_size = fake_serialize_size;
      core->serialize = fake_serialize;
      serialize_fails = false;
      strcpy(frontend_movie_base_name(), dir.file("game.srm").c_str());
   }
   void TearDown() override
   {
      command_event(EVENT_CMD_MOVIE_DEINIT, nullptr);
      *movie_request_ptr() = {};
      *core_api_table_ptr() = {};
      frontend_movie_base_name()[0] = '\0';
      runloop_msg_queue_deinit();
      *log_verbosity_flag() = false;
      runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
   }

   // One press of the movie record hotkey; what it logged.
   // What one press logs of the movie: the same key asks the recording
   // front to start or stop, whose lines are left out.
   std::string press()
   {
      test_stderr_capture capture(dir.file("stderr.txt"));
      movie_record_toggle_hotkey();
      std::istringstream lines(capture.finish());
      std::string movie;
      for (std::string line; std::getline(lines, line);)
         if (line.find("[recording]") == std::string::npos)
            movie += line + "\n";
      return movie;
   }

   test_scratch_dir dir;
};
} // namespace

// The hotkey records to the base name with the slot above 0, and its
// next press stops the recording.
TEST_F(movie_hotkey, records_under_the_state_slots_name_and_stops)
{
   const struct
   {
      int slot;
      const char *file;
   } cases[] = {{0, "game.srm.bsv"}, {-1, "game.srm.bsv"}, {2, "game.srm2.bsv"}};
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.slot);
      config_get_ptr()->ints.state_slot = c.slot;
      config_get_ptr()->uints.rewind_granularity = 5;
      std::string path = dir.file(c.file);
      std::string log = press();
      EXPECT_NE(log.find("[INFO] Starting movie record to \"" + path + "\".\n"), std::string::npos) << log;
      EXPECT_TRUE(movie_ctl(MOVIE_CTL_IS_ACTIVE, nullptr));
      EXPECT_EQ(config_get_ptr()->uints.rewind_granularity, 1u);
      EXPECT_TRUE(config_get_ptr()->modified);
      log = press();
      EXPECT_NE(log.find("[INFO] Stopping movie record.\n"), std::string::npos) << log;
      EXPECT_FALSE(movie_ctl(MOVIE_CTL_IS_ACTIVE, nullptr));
      EXPECT_EQ(test_read_file(path), "BSV1" + le32(0) + le32(0) + le32(4) + std::string(4, '\7'));
      DeleteFileA(path.c_str());
   }
}

// A core that cannot give its state starts no recording, and the file
// already at the path stays as it was.
TEST_F(movie_hotkey, a_state_the_core_cannot_give_starts_no_recording)
{
   std::string path = dir.file("game.srm.bsv");
   ASSERT_TRUE(test_write_file(path, "an older movie"));
   serialize_fails = true;
   std::string log = press();
   EXPECT_NE(log.find("[ERROR] Failed to start movie record.\n"), std::string::npos) << log;
   EXPECT_FALSE(movie_ctl(MOVIE_CTL_IS_ACTIVE, nullptr));
   EXPECT_EQ(test_read_file(path), "an older movie");

   // The same through the command line's request.
   strcpy(movie_request_ptr()->movie_path, path.c_str());
   movie_ctl(MOVIE_CTL_SET_RECORD, nullptr);
   test_stderr_capture capture(dir.file("stderr.txt"));
   EXPECT_FALSE(command_event(EVENT_CMD_MOVIE_INIT, nullptr));
   log = capture.finish();
   EXPECT_NE(log.find("[ERROR] Failed to start movie record..\n"), std::string::npos) << log;
   EXPECT_FALSE(movie_ctl(MOVIE_CTL_IS_ACTIVE, nullptr));
   EXPECT_EQ(test_read_file(path), "an older movie");
}

// A playback is ended by the hotkey only once it has reached its end.
TEST_F(movie_hotkey, ends_a_playback_only_at_its_end)
{
   std::string path = dir.file("play.bsv");
   ASSERT_TRUE(test_write_file(path, "BSV1" + le32(0) + le32(0) + le32(0) + le16(1)));
   strcpy(movie_request_ptr()->movie_path, path.c_str());
   movie_ctl(MOVIE_CTL_SET_PLAYBACK, nullptr);
   ASSERT_TRUE(command_event(EVENT_CMD_MOVIE_INIT, nullptr));
   ASSERT_TRUE(movie_request_ptr()->playback_active);
   EXPECT_EQ(press(), "");
   EXPECT_TRUE(movie_ctl(MOVIE_CTL_IS_ACTIVE, nullptr));

   movie_ctl(MOVIE_CTL_SET_END, nullptr);
   EXPECT_EQ(press(), "[INFO] Input replay movie playback ended.\n");
   EXPECT_FALSE(movie_ctl(MOVIE_CTL_IS_ACTIVE, nullptr));
   EXPECT_FALSE(movie_request_ptr()->end_reached);
   EXPECT_FALSE(movie_request_ptr()->playback_active);
}

TEST(movie_ctl_codes, out_of_range_codes_answer_false)
{
   EXPECT_FALSE(movie_ctl(MOVIE_CTL_NONE, nullptr));
   EXPECT_FALSE(movie_ctl((enum movie_ctl_state)12, nullptr));
   EXPECT_TRUE(movie_ctl(MOVIE_CTL_UNSET_END, nullptr));
   EXPECT_TRUE(movie_ctl(MOVIE_CTL_FRAME_BACK, nullptr)) << "no movie: nothing to step back, still true";
}
