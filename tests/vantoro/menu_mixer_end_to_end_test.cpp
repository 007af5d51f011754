#include "tests/audio/tone_analysis.h"
#include "tests/support/test_support.h"
#include "tests/vantoro/menu_walk.h"
#include "tests/vantoro/program_keys.h"
#include "tests/vantoro/program_keys_fixture.h"
#include "tests/vantoro/sink_recording.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <math.h>
#include <stdlib.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

// This runs under an X server of its own, recorded from the run's null
// sink (vantoro.menu_mixer_under_a_display, tests/vantoro/menu_mixer.sh):
// vantoro.exe without content in the kgui menu on XAudio2. A module that
// holds a 440 Hz tone is added to the mixer and played from the file
// browser; the recording must hold the tone, then silence once the
// stream's Stop is chosen, and Remove empties the stream's slot.
namespace
{
class menu_mixer_end_to_end : public program_keys_fixture
{
protected:
   // Return once on the row labelled label: an action that opens no level.
   bool act(const std::string &label, std::string *line)
   {
      return menu_walk_into(&run, label, line, false) && menu_walk_press(&run, "Return");
   }
};

const size_t half_second = 24000;

// The last half second of what the recording gained since from, once it
// answers check; empty when none does within a minute.
std::vector<int16_t> recording_wait_tail(const char *path, uint64_t from,
                                         const std::function<bool(const int16_t *tail)> &check)
{
   for (int poll = 0; poll < 1200; poll++, Sleep(50))
   {
      std::vector<int16_t> pcm = sink_recording_since(path, from);
      size_t frames = pcm.size() / 2;
      if (frames < half_second)
         continue;
      std::vector<int16_t> tail(pcm.end() - 2 * half_second, pcm.end());
      if (check(tail.data()))
         return tail;
   }
   return {};
}

// The stretches (start, length in frames) of the left channel between
// holes, each at least 50 ms long: a hole is more than 16 samples near
// zero, where the mix ran dry while the loaded machine drew the menu
// slowly (a tone this loud is near zero for a sample or two).
std::vector<std::pair<size_t, size_t>> tone_stretches(const int16_t *tail)
{
   std::vector<std::pair<size_t, size_t>> stretches;
   size_t start = 0, quiet = 0;
   for (size_t i = 0; i <= half_second; i++)
   {
      bool hole = i == half_second || (abs(tail[2 * i]) < 200 && ++quiet > 16);
      if (i < half_second && abs(tail[2 * i]) >= 200)
         quiet = 0;
      if (!hole)
         continue;
      size_t end = i == half_second ? i : i - quiet + 1;
      if (end > start && end - start >= 2400)
         stretches.push_back({start, end - start});
      start = i + 1;
   }
   return stretches;
}

// Half of the last half second is tone.
bool heard(const int16_t *tail)
{
   size_t frames = 0;
   for (const auto &stretch : tone_stretches(tail))
      frames += stretch.second;
   return frames >= half_second / 2;
}

bool silent(const int16_t *tail)
{
   for (size_t i = 0; i < 2 * half_second; i++)
      if (abs(tail[i]) > 300)
         return false;
   return true;
}

// The value text of the row labelled label in a level's line.
std::string value_of(const std::string &line, const std::string &label)
{
   size_t at = line.find("\"label\":\"" + label + "\"", line.find("\"rows\":["));
   if (at == std::string::npos)
      return "(no row)";
   at = line.find("\"value\":", at);
   if (at == std::string::npos || line.compare(at + 8, 1, "\"") != 0)
      return "(no value)";
   return line.substr(at + 9, line.find('"', at + 9) - at - 9);
}
} // namespace

TEST_F(menu_mixer_end_to_end, a_held_tone_added_and_played_is_heard_until_stopped_and_removed)
{
   const char *recording = getenv("VANTORO_RECORDING");
   ASSERT_TRUE(recording && *recording) << "no recording named (tests/vantoro/menu_mixer.sh names one)";
   std::string content = dir.file("music");
   ASSERT_TRUE(CreateDirectoryA(content.c_str(), NULL));
   // The file browser offers the mixer for the tracker formats (a WAV is
   // no music file to it): the fixtures' held A-5.
   std::string module = test_read_file(std::string(VANTORO_TEST_BINARY_DIR) + "/fixtures/modules/tone_a5_held.xm");
   ASSERT_FALSE(module.empty());
   ASSERT_TRUE(test_write_file(content + "\\tone.xm", module));

   std::string config = program_keys_menu_config("kgui");
   config.replace(config.find("audio_driver = \"null\""), 21, "audio_driver = \"xaudio\"");
   config += "kgui_show_start_screen = \"false\"\naudio_enable_menu = \"true\"\n"
             "menu_navigation_browser_filter_supported_extensions_enable = \"false\"\nkgui_browser_directory = \"" +
             content + "\"\n";
   std::string config_file = dir.file("menu.cfg");
   ASSERT_TRUE(test_write_file(config_file, config));
   ASSERT_TRUE(program_keys_start_without_content(&run, {"-c", config_file}, {}, dir.file("menu.jsonl"))) << report();

   std::string line;
   ASSERT_TRUE(menu_walk_wait_level(
      &run,
      [](const std::string &l) {
         return l.find("\"depth\":1,") != std::string::npos && menu_walk_row_of(l, "load_content") >= 0;
      },
      &line))
      << report();
   ASSERT_TRUE(menu_walk_into(&run, "load_content", &line)) << report();
   ASSERT_TRUE(menu_walk_into(&run, "favorites", &line)) << report();
   ASSERT_TRUE(menu_walk_shows(
      &run, [](const std::string &l) { return menu_walk_row_with_path(l, "tone.xm") >= 0; }, &line))
      << report();
   ASSERT_TRUE(menu_walk_to_row(&run, (size_t)menu_walk_row_with_path(line, "tone.xm"), &line)) << report();
   uint64_t from = sink_recording_size(recording);
   ASSERT_TRUE(act("audio_add_to_mixer_and_collection_and_play", &line)) << report();
   std::vector<int16_t> tail = recording_wait_tail(recording, from, heard);
   ASSERT_FALSE(tail.empty()) << "no tone heard\n" << report();
   for (const auto &stretch : tone_stretches(tail.data()))
      EXPECT_NEAR(tone_zero_crossing_frequency(tail.data() + 2 * stretch.first, stretch.second, 0, 48000.0),
                  8363.0 * pow(2.0, 21.0 / 12) / 64, 1.0)
         << "frames " << stretch.first << " to " << stretch.first + stretch.second;

   // The stream's own actions, from the audio settings.
   ASSERT_TRUE(menu_walk_back_to_main_menu(&run, &line)) << report();
   ASSERT_TRUE(menu_walk_into(&run, "settings", &line)) << report();
   ASSERT_TRUE(menu_walk_into(&run, "audio_settings", &line)) << report();
   ASSERT_TRUE(menu_walk_into(&run, "audio_mixer_settings", &line)) << report();
   const std::string stream = "audio_mixer_stream_0\\u000a";
   ASSERT_TRUE(menu_walk_shows(
      &run, [&](const std::string &l) { return menu_walk_row_of(l, stream) >= 0; }, &line))
      << report();
   EXPECT_EQ(value_of(line, stream), "tone.xm") << line;
   ASSERT_TRUE(menu_walk_to(&run, stream, &line)) << report();
   from = sink_recording_size(recording);
   ASSERT_TRUE(act("mixer_stream_0_action_stop", &line)) << report();
   EXPECT_FALSE(recording_wait_tail(recording, from, silent).empty()) << "the tone did not stop\n" << report();

   ASSERT_TRUE(act("mixer_stream_0_action_remove", &line)) << report();
   ASSERT_TRUE(menu_walk_press(&run, "BackSpace")) << report();
   ASSERT_TRUE(menu_walk_wait_level(
      &run, [&](const std::string &l) { return menu_walk_row_of(l, stream) >= 0; }, &line, 20000))
      << report();
   EXPECT_EQ(value_of(line, stream), "N/A") << line;
   ASSERT_TRUE(program_keys_send(&run, "keydown Escape") && program_keys_wait_exit(&run)) << report();
   EXPECT_EQ(program_keys_finish(&run).exit_code, 0u) << report();
}
