#include "tests/support/http_test_server.h"
#include "tests/support/test_support.h"
#include "tests/vantoro/program_keys.h"
#include "tests/vantoro/program_keys_fixture.h"
#include "tests/vantoro/program_run.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>

// These run under an X server of their own
// (vantoro.netplay_play_under_a_display): a host and a client, both on
// Direct3D 11 and playing the test core, the client reaching the host
// through a relay that delays, re-cuts and now and then holds back what
// it carries (tests/network/netplay_relay.py). Keys are pressed on each
// window in turn with xdotool.
namespace
{
// The CRC each frame ended with, as the core logged it last ("state
// <frame> <crc>"): a frame run again in a replay logs again. Only the
// lines after the first with prefix count (all with an empty prefix).
std::map<unsigned, unsigned> last_states(const std::string &log, const std::string &after, unsigned *repeats)
{
   std::map<unsigned, unsigned> states;
   std::istringstream in(log);
   std::string line;
   bool counting = after.empty();
   *repeats = 0;
   while (std::getline(in, line))
   {
      if (!counting)
      {
         counting = line.rfind(after, 0) == 0;
         continue;
      }
      unsigned frame = 0, crc = 0;
      if (sscanf(line.c_str(), "state %u %x", &frame, &crc) != 2)
         continue;
      if (states.count(frame))
         (*repeats)++;
      states[frame] = crc;
   }
   return states;
}

size_t count_lines(const std::string &log, const std::string &prefix)
{
   size_t count = 0;
   std::istringstream in(log);
   std::string line;
   while (std::getline(in, line))
      count += line.rfind(prefix, 0) == 0;
   return count;
}

// The "input <frame> <mask>" lines of a core's log, on one line.
std::string input_lines(const std::string &log)
{
   std::string lines;
   std::istringstream in(log);
   std::string line;
   while (std::getline(in, line))
      if (line.rfind("input ", 0) == 0)
         lines += line.substr(6) + ", ";
   return lines;
}

class netplay_play_end_to_end : public program_keys_fixture
{
protected:
   std::string config(const std::string &name)
   {
      std::string path = dir.file(name + ".cfg");
      std::string saves = dir.file(name);
      CreateDirectoryA(saves.c_str(), NULL);
      EXPECT_TRUE(test_write_file(path, program_keys_config() +
                                           "pause_nonactive = \"false\"\n"
                                           "savefile_directory = \"" +
                                           saves + "\"\n"));
      return path;
   }
   std::vector<std::string> args(const std::string &name, const std::vector<std::string> &more)
   {
      std::vector<std::string> all = {"-c", config(name), "-v", "-L", test_core_library_path("test_core.dll"), content};
      all.insert(all.end(), more.begin(), more.end());
      return all;
   }
   // Waits for count more frames of on's core (state lines, replays
   // among them).
   bool frames_pass(program_keys_run *on, unsigned count)
   {
      unsigned frame = 0;
      return program_keys_wait_log(on,
                                   [&](const std::string &l) { return sscanf(l.c_str(), "state %u", &frame) == 1; }) &&
             program_keys_wait_log(on, [&](const std::string &l) {
                unsigned now = 0;
                return sscanf(l.c_str(), "state %u", &now) == 1 && now >= frame + count;
             });
   }
   // Holds key down on its window for 8 frames.
   bool press(program_keys_run *on, const std::string &key)
   {
      return program_keys_focus(on) && program_keys_send(on, "keydown " + key) && frames_pass(on, 8) &&
             program_keys_send(on, "keyup " + key);
   }

   // The host, the relay and the client (with more arguments for both, and
   // more environment for the client), until the host's state has started
   // the game on the client; false with error set when any did not start.
   bool start_game(const std::vector<std::string> &more, const std::vector<std::pair<std::string, std::string>> &extra)
   {
      int port = test_http_unused_port();
      std::vector<std::string> host_args = {"--host", "--port", std::to_string(port), "--nick", "A"};
      host_args.insert(host_args.end(), more.begin(), more.end());
      if (!test_write_file(content, "the game") ||
          !program_keys_start(&host, args("host", host_args), env, dir.file("host_core.log")))
         return (error = "host: " + program_keys_report(&host)), false;
      std::string script = test_unix_path(test_fixture_path("../network/netplay_relay.py"));
      if (!relay.start(relay_dir, "import runpy, sys\nsys.argv = ['netplay_relay.py', '" + std::to_string(port) +
                                     "', '40', '60', '7']\nrunpy.run_path('" + script + "', run_name='__main__')\n"))
         return (error = "relay: " + relay.error), false;
      std::vector<std::string> client_args = {"--connect", "127.0.0.1", "--port", std::to_string(relay.port),
                                              "--nick",    "B"};
      client_args.insert(client_args.end(), more.begin(), more.end());
      std::vector<std::pair<std::string, std::string>> client_env = env;
      client_env.insert(client_env.end(), extra.begin(), extra.end());
      if (!program_keys_start(&run, args("client", client_args), client_env, dir.file("client_core.log")))
         return (error = "client: " + report()), false;
      std::string line;
      if (!program_keys_wait_log(
             &run, [](const std::string &l) { return l.rfind("kelo_unserialize", 0) == 0; }, 120000))
         return (error = "no state came: " + report() + relay.log()), false;
      if (!program_keys_wait_log(&run,
                                 [this](const std::string &l) { return sscanf(l.c_str(), "state %u", &loaded) == 1; }))
         return (error = "no frame after the state: " + report()), false;
      return true;
   }
   // Waits until the client has run frames past the first state's frame.
   bool wait_client_frames(unsigned frames)
   {
      return program_keys_wait_log(
         &run,
         [&](const std::string &l) {
            unsigned now = 0;
            return sscanf(l.c_str(), "state %u", &now) == 1 && now >= loaded + frames;
         },
         120000);
   }

   void leave_the_game(const std::string &check, std::string *log, unsigned *same, unsigned *differ);

   std::string content = dir.file("game.bin");
   std::string error;
   unsigned loaded = 0; // the client's frame after the first state
   const std::vector<std::pair<std::string, std::string>> env = {
      {"TEST_CORE_FOLD_PORTS", "1"}, {"TEST_CORE_LOG_FRAMES", "1"}, {"TEST_CORE_LOG_INPUT", "1"}};
   program_keys_run host;
   test_scratch_dir relay_dir;
   test_http_server relay;
};

// Every frame both have confirmed ends with the same state on both; the
// client, whose view of the host's input comes late, rolls back and runs
// frames again.
TEST_F(netplay_play_end_to_end, two_programs_play_in_step_through_a_slow_relay)
{
   ASSERT_TRUE(start_game({}, {})) << error;
   for (int round = 0; round < 3; round++)
   {
      ASSERT_TRUE(press(&host, "x")) << program_keys_report(&host);
      ASSERT_TRUE(press(&run, "z")) << report();
   }
   // The host's press held back on its way: the client runs on with a
   // guess, and replays once the press arrives.
   ASSERT_TRUE(program_keys_focus(&host)) << program_keys_report(&host);
   ASSERT_TRUE(test_write_file(relay_dir.file("hold_down"), ""));
   ASSERT_TRUE(press(&host, "x")) << program_keys_report(&host);
   // Held on long enough for the client to have run past the press
   // however late the relay's jitter has it.
   ASSERT_TRUE(frames_pass(&host, 30)) << program_keys_report(&host);
   ASSERT_TRUE(DeleteFileA(relay_dir.file("hold_down").c_str()));
   // Some frames more, for the last input to be confirmed on both.
   ASSERT_TRUE(press(&host, "x")) << program_keys_report(&host);
   const program_run_result &client = program_keys_finish(&run);
   const program_run_result &server = program_keys_finish(&host);

   std::string client_log = test_read_file(run.log);
   std::string host_log = test_read_file(host.log);
   unsigned client_repeats = 0, host_repeats = 0;
   std::map<unsigned, unsigned> on_client = last_states(client_log, "kelo_unserialize", &client_repeats);
   std::map<unsigned, unsigned> on_host = last_states(host_log, "", &host_repeats);
   ASSERT_FALSE(on_client.empty()) << client.err;
   // The last frames of either may still be guesses: a game runs at most
   // 60 frames ahead of the input it has.
   unsigned last = std::min(on_client.rbegin()->first, on_host.rbegin()->first);
   ASSERT_GT(last, on_client.begin()->first + 200) << "too short a game to judge";
   unsigned compared = 0, differ = 0;
   for (const auto &[frame, crc] : on_client)
   {
      if (frame + 64 > last || !on_host.count(frame))
         continue;
      compared++;
      if (on_host[frame] != crc)
         differ++;
   }
   printf("compared %u frames, %u differ; the client loaded %u states and logged %u frames again\n", compared, differ,
          (unsigned)count_lines(client_log, "kelo_unserialize"), client_repeats);
   EXPECT_GT(compared, 100u);
   EXPECT_EQ(differ, 0u) << "of " << compared << " frames";
   // Each window's keys went to its own program ("x" is the host's 0x100,
   // "z" the client's 1 on port 1, which the core does not log) ...
   EXPECT_NE(input_lines(host_log).find(" 100, "), std::string::npos) << input_lines(host_log);
   EXPECT_EQ(input_lines(host_log).find(" 1, "), std::string::npos) << input_lines(host_log);
   // ... and input crossed: each core's port 0 is the host's player.
   EXPECT_GT(count_lines(host_log, "input "), 0u);
   EXPECT_GT(count_lines(client_log, "input "), 0u) << "the host's keys reach the client's core";
   EXPECT_GT(count_lines(client_log, "kelo_unserialize"), 1u)
      << "rolled back; the host's input: " << input_lines(host_log) << "; the client's: " << input_lines(client_log);
   EXPECT_GT(client_repeats, 0u) << "frames run again";
   EXPECT_NE(server.err.find("[INFO] [netplay] B has joined as player 2\n"), std::string::npos) << server.err;
}
// The client's state leaves the game 150 frames after it joined, when the
// first checks (every 30 frames) have agreed: the client's log, and how
// many of the frames from 300 to 500 after the join (long after the
// change, and confirmed on both) end in the same state on both, and how
// many differ.
void netplay_play_end_to_end::leave_the_game(const std::string &check, std::string *log, unsigned *same,
                                             unsigned *differ)
{
   ASSERT_TRUE(start_game({"--check-frames", check}, {{"TEST_CORE_CHANGE_AFTER_LOAD", "150"}})) << error;
   ASSERT_TRUE(wait_client_frames(600)) << report();
   *log = program_keys_finish(&run).err;
   program_keys_finish(&host);
   unsigned repeats = 0;
   std::map<unsigned, unsigned> on_client = last_states(test_read_file(run.log), "kelo_unserialize", &repeats);
   std::map<unsigned, unsigned> on_host = last_states(test_read_file(host.log), "", &repeats);
   *same = *differ = 0;
   for (unsigned frame = loaded + 300; frame < loaded + 500; frame++)
      if (on_client.count(frame) && on_host.count(frame))
         (on_client[frame] == on_host[frame] ? *same : *differ)++;
}

// With a negative check interval the client says so, and stays apart.
TEST_F(netplay_play_end_to_end, a_client_that_leaves_the_game_is_told)
{
   std::string log;
   unsigned same = 0, differ = 0;
   ASSERT_NO_FATAL_FAILURE(leave_the_game("-30", &log, &same, &differ));
   EXPECT_NE(log.find("[ERROR] Netplay CRCs mismatch!\n"), std::string::npos) << log;
   EXPECT_GT(differ, 150u) << same << " agree";
}

// With a positive one it asks for the host's state, loads it and agrees
// again.
TEST_F(netplay_play_end_to_end, a_client_that_leaves_the_game_is_brought_back)
{
   std::string log;
   unsigned same = 0, differ = 0;
   ASSERT_NO_FATAL_FAILURE(leave_the_game("30", &log, &same, &differ));
   EXPECT_EQ(log.find("Netplay CRCs mismatch!"), std::string::npos) << log;
   EXPECT_EQ(differ, 0u) << same << " agree";
   EXPECT_GT(same, 150u);
}
// What the host sends held back past both stall limits (5 s on the host,
// 10 s on the client): each side says the other has gone, and the
// client's core runs on with the front end's own callbacks.
TEST_F(netplay_play_end_to_end, a_direction_held_too_long_ends_the_game)
{
   ASSERT_TRUE(start_game({}, {})) << error;
   ASSERT_TRUE(frames_pass(&run, 30)) << report();
   ASSERT_TRUE(test_write_file(relay_dir.file("hold_down"), ""));
   ASSERT_TRUE(program_keys_wait_log(
      &run, [](const std::string &l) { return l.rfind("kelo_set_input_state", 0) == 0; }, 60000))
      << "the front end's callbacks back: " << report();
   ASSERT_TRUE(DeleteFileA(relay_dir.file("hold_down").c_str()));
   ASSERT_TRUE(frames_pass(&run, 60)) << "runs on: " << report();
   const program_run_result &client = program_keys_finish(&run);
   const program_run_result &server = program_keys_finish(&host);
   EXPECT_NE(server.err.find("[INFO] [netplay] \"B\" has disconnected\n"), std::string::npos) << server.err;
   EXPECT_NE(client.err.find("[INFO] [netplay] Netplay disconnected\n"), std::string::npos) << client.err;
   EXPECT_EQ(client.err.find("Failed to"), std::string::npos) << client.err;
}
// The client paused by its hotkey (p): the host is told, by name, and
// both play on once the client resumes.
TEST_F(netplay_play_end_to_end, a_pause_on_the_client_is_shown_on_the_host)
{
   ASSERT_TRUE(start_game({}, {})) << error;
   ASSERT_TRUE(frames_pass(&run, 30)) << report();
   ASSERT_TRUE(program_keys_focus(&run)) << report();
   ASSERT_TRUE(program_keys_send(&run, "key p")) << report();
   // The host stalls on the paused peer; the pause holds a while.
   Sleep(2000);
   ASSERT_TRUE(program_keys_send(&run, "key p")) << report();
   ASSERT_TRUE(frames_pass(&run, 60)) << "plays on: " << report();
   ASSERT_TRUE(frames_pass(&host, 60)) << program_keys_report(&host);
   program_keys_finish(&run);
   const program_run_result &server = program_keys_finish(&host);
   EXPECT_NE(server.err.find("[INFO] [netplay] Netplay peer \"B\" paused\n"), std::string::npos) << server.err;
}
// A state saved and then loaded on the host by its hotkeys (F2, F4) goes to
// the client, which takes it up: both go back to the saved frame and end
// every frame after it alike.
TEST_F(netplay_play_end_to_end, a_state_loaded_on_the_host_reaches_the_client)
{
   ASSERT_TRUE(start_game({}, {})) << error;
   ASSERT_TRUE(frames_pass(&run, 30)) << report();
   ASSERT_TRUE(program_keys_focus(&host)) << program_keys_report(&host);
   ASSERT_TRUE(program_keys_send(&host, "key F2")) << program_keys_report(&host);
   ASSERT_TRUE(frames_pass(&host, 150)) << program_keys_report(&host);
   ASSERT_TRUE(program_keys_send(&host, "key F4")) << program_keys_report(&host);
   // Far further back than a replay goes.
   unsigned highest = 0;
   ASSERT_TRUE(program_keys_wait_log(
      &run,
      [&](const std::string &l) {
         unsigned frame = 0;
         if (sscanf(l.c_str(), "state %u", &frame) != 1)
            return false;
         highest = std::max(highest, frame);
         return frame + 100 < highest;
      },
      120000))
      << report();
   ASSERT_TRUE(frames_pass(&run, 200)) << report();
   program_keys_finish(&run);
   program_keys_finish(&host);
   unsigned repeats = 0;
   std::map<unsigned, unsigned> on_client = last_states(test_read_file(run.log), "kelo_unserialize", &repeats);
   std::map<unsigned, unsigned> on_host = last_states(test_read_file(host.log), "", &repeats);
   unsigned last = std::min(on_client.rbegin()->first, on_host.rbegin()->first);
   unsigned compared = 0, differ = 0;
   for (const auto &[frame, crc] : on_client)
      if (frame + 64 <= last && on_host.count(frame))
      {
         compared++;
         differ += on_host[frame] != crc;
      }
   EXPECT_GT(compared, 100u);
   EXPECT_EQ(differ, 0u) << "of " << compared;
}
} // namespace
