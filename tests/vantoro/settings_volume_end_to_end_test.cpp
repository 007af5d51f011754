#include "tests/support/test_support.h"
#include "tests/vantoro/menu_walk.h"
#include "tests/vantoro/program_keys.h"
#include "tests/vantoro/program_keys_fixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

// This runs under an X server of its own, recorded from the run's null
// sink (vantoro.settings_volume_under_a_display,
// tests/vantoro/settings_volume.sh): vantoro.exe with the test core's
// 440 Hz tone of amplitude 10000 on XAudio2, the core running behind the
// kgui menu; six lefts on the volume take it to -6 dB, and the tone
// recorded after them has the amplitude that gain gives.
namespace
{
class settings_volume_end_to_end : public program_keys_fixture
{
};

// The largest left-channel sample of the last second recorded (s16le
// stereo, 48 kHz); 0 before a second is there.
int recent_peak(const char *path)
{
   FILE *file = fopen(path, "rb");
   if (!file)
      return 0;
   const int64_t second = 48000 * 4;
   int peak = 0;
   if (_fseeki64(file, -second, SEEK_END) == 0)
   {
      std::vector<int16_t> pcm(48000 * 2);
      size_t got = fread(pcm.data(), sizeof(int16_t), pcm.size(), file);
      for (size_t i = 0; i + 1 < got; i += 2)
         peak = std::max(peak, abs((int)pcm[i]));
   }
   fclose(file);
   return peak;
}

// Waits until the recent peak stays near want (within 2 %) for two polls
// in a row; the last peak read goes into peak.
bool wait_peak(const char *path, int want, int *peak)
{
   int steady = 0;
   for (int poll = 0; poll < 600 && steady < 2; poll++, Sleep(100))
   {
      *peak = recent_peak(path);
      steady = abs(*peak - want) * 50 <= want ? steady + 1 : 0;
   }
   return steady >= 2;
}
} // namespace

TEST_F(settings_volume_end_to_end, six_lefts_on_the_volume_halve_the_tone)
{
   std::string config = program_keys_menu_config("kgui");
   config.replace(config.find("audio_driver = \"null\""), 21, "audio_driver = \"xaudio\"");
   config += "kgui_show_start_screen = \"false\"\n"
             "menu_pause_kelora = \"false\"\n"
             "audio_volume = \"0.0\"\n";
   std::string config_file = dir.file("volume.cfg");
   std::string content = dir.file("game.bin");
   ASSERT_TRUE(test_write_file(config_file, config) && test_write_file(content, "content"));
   run.dump = dir.file("menu.dump");
   ASSERT_TRUE(program_keys_start(
      &run,
      {"-v", "-c", config_file, "-L", test_core_library_path("test_core.dll"), "--max-frames", "1000000", content},
      {{"VANTORO_MENU_DUMP", run.dump}}, dir.file("core.log")))
      << report();
   const char *recording = getenv("VANTORO_RECORDING");
   ASSERT_TRUE(recording && *recording) << "no recording named (tests/vantoro/settings_volume.sh names one)";
   int peak = 0;
   ASSERT_TRUE(wait_peak(recording, 10000, &peak)) << "the tone at full volume: " << peak;

   ASSERT_TRUE(menu_walk_toggle(&run, true)) << report();
   // The menu opens on the running content's menu: back to the main menu.
   std::string line;
   ASSERT_TRUE(menu_walk_press_until(
      &run, "BackSpace",
      [](const std::string &l) {
         return l.find("\"depth\":1,") != std::string::npos && menu_walk_row_of(l, "settings") >= 0;
      },
      &line))
      << report();
   ASSERT_TRUE(menu_walk_to(&run, "settings", &line)) << report();
   ASSERT_TRUE(menu_walk_shows(
      &run, [](const std::string &l) { return menu_walk_row_of(l, "audio_settings") >= 0; }, &line))
      << report();
   ASSERT_TRUE(menu_walk_to(&run, "audio_settings", &line)) << report();
   ASSERT_TRUE(menu_walk_shows(
      &run, [](const std::string &l) { return menu_walk_row_of(l, "audio_volume") >= 0; }, &line))
      << report();
   ASSERT_TRUE(menu_walk_to(&run, "audio_volume", &line, false)) << report();
   for (int db = -1; db >= -6; db--)
   {
      std::string shown = std::to_string(db) + ".0";
      ASSERT_TRUE(menu_walk_press_until(
         &run, "Left", [&](const std::string &l) { return menu_walk_printed_of(l, "audio_volume") == shown; }, &line))
         << report();
   }
   // 10000 at -6 dB: 10000 * 10^(-6/20).
   EXPECT_TRUE(wait_peak(recording, 5012, &peak)) << "the tone after six lefts: " << peak;
   program_keys_finish(&run);
}
