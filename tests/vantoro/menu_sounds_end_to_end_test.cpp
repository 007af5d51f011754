#include "tests/support/test_support.h"
#include "tests/vantoro/menu_walk.h"
#include "tests/vantoro/program_keys.h"
#include "tests/vantoro/program_keys_fixture.h"
#include "tests/vantoro/sink_recording.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>

// This runs under an X server of its own, recorded from the run's null
// sink (vantoro.menu_sounds_under_a_display, tests/vantoro/menu_sounds.sh):
// vantoro.exe without content in the kgui menu on XAudio2, with the menu's
// ok and cancel sounds in the assets' sounds folder. Three times Load
// Content is entered with Return and left with the cancel key, each key
// once the recording shows the sound before it played out; the recording
// must hold the ok sound and the cancel sound, in turn, three times each.
namespace
{
class menu_sounds_end_to_end : public program_keys_fixture
{
};

bool is_main_menu(const std::string &l)
{
   return l.find("\"label\":\"main_menu\"") != std::string::npos && menu_walk_row_of(l, "load_content") >= 0;
}

bool is_load_content(const std::string &l)
{
   return l.find("\"label\":\"load_content\"") != std::string::npos ||
          l.find("\"label\":\"deferred_load_content_list\"") != std::string::npos;
}

// Waits until what the recording gained since from holds a sound and after
// it half a second of silence: the sound has played out, however slowly the
// menu draws (a starved stream leaves holes far shorter). False when no
// sound ends within a minute.
bool recording_wait_sound_played(const char *path, uint64_t from)
{
   const size_t quiet_frames = 24000;
   std::vector<int16_t> pcm;
   for (int poll = 0; poll < 1200; poll++, Sleep(50))
   {
      pcm = sink_recording_since(path, from);
      size_t frames = pcm.size() / 2, last = frames;
      for (size_t i = 0; i < frames; i++)
         if (abs(pcm[2 * i]) > 300)
            last = i;
      if (last < frames && frames - last > quiet_frames)
         return true;
   }
   return false;
}
} // namespace

TEST_F(menu_sounds_end_to_end, each_return_plays_ok_and_the_cancel_key_cancel)
{
   const std::string sounds = dir.file("assets") + "\\sounds";
   ASSERT_TRUE(CreateDirectoryA(dir.file("assets").c_str(), NULL));
   ASSERT_TRUE(CreateDirectoryA(sounds.c_str(), NULL));
   for (const char *name : {"ok", "cancel"})
   {
      std::string module =
         test_read_file(std::string(VANTORO_TEST_BINARY_DIR) + "/fixtures/modules/menu_" + name + ".xm");
      ASSERT_FALSE(module.empty()) << name;
      ASSERT_TRUE(test_write_file(sounds + "\\" + name + ".xm", module));
   }
   std::string config = program_keys_menu_config("kgui");
   config.replace(config.find("audio_driver = \"null\""), 21, "audio_driver = \"xaudio\"");
   config += "kgui_show_start_screen = \"false\"\n"
             "audio_enable_menu = \"true\"\n"
             "audio_enable_menu_ok = \"true\"\n"
             "audio_enable_menu_cancel = \"true\"\n"
             "assets_directory = \"" +
             dir.file("assets") + "\"\n";
   std::string config_file = dir.file("menu.cfg");
   ASSERT_TRUE(test_write_file(config_file, config));
   ASSERT_TRUE(program_keys_start_without_content(&run, {"-v", "-c", config_file}, {}, dir.file("menu.jsonl")))
      << report();
   const char *recording = getenv("VANTORO_RECORDING");
   ASSERT_TRUE(recording && *recording) << "no recording named (tests/vantoro/menu_sounds.sh names one)";
   std::string line;
   ASSERT_TRUE(menu_walk_wait_level(&run, is_main_menu, &line)) << report();
   // The sounds load in the background from the start, in a few frames.
   Sleep(1000);
   for (int round = 0; round < 3; round++)
   {
      SCOPED_TRACE(round);
      // Each sound has played out before the next key, also where the menu
      // draws fewer frames than it should (its silence, and the sounds with
      // it, then come slower than they play).
      uint64_t from = sink_recording_size(recording);
      ASSERT_TRUE(menu_walk_to(&run, "load_content", &line)) << report();
      ASSERT_TRUE(menu_walk_shows(&run, is_load_content, &line)) << report();
      ASSERT_TRUE(recording_wait_sound_played(recording, from)) << "no ok sound ended";
      from = sink_recording_size(recording);
      ASSERT_TRUE(menu_walk_press_until(&run, "BackSpace", is_main_menu, &line)) << report();
      ASSERT_TRUE(recording_wait_sound_played(recording, from)) << "no cancel sound ended";
   }
   program_keys_finish(&run);
   EXPECT_EQ(run.result.exit_code, 0u) << run.result.err;
}
