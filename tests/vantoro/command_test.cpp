/*
 * Sends event codes to command_event and checks both the answer and what the event leaves behind:
 * settings, queued messages, log lines and the calls that reached the core. The fixture brings up
 * the run loop with null drivers and names a call log through TEST_CORE_LOG; tests that need a
 * core load test_core.dll with start_test_core and read its calls back with calls(). The answer
 * alone does not tell whether an event did its work, so the effects are checked beside it.
 * Settings, message queue and core belong to the whole process, which is why setup and teardown
 * follow a fixed order.
 */
#include "command.h"

#include "audio/audio_settings.h"
#include "config/configuration.h"
#include "content/content.h"
#include "core/core.h"
#include "gfx/video_front.h"
#include "kelora-common/log/log.h"
#include "menu/menu_driver.h"
#include "network/cheevos/cheevos.h"
#include "rewind.h"
#include "run/runloop_msg.h"
#include "run/paths.h"
#include "runloop.h"
#include "vantoro.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Gives a test a started run loop with default settings and no core loaded.
class command_events : public ::testing::Test
{
protected:
   // The order matters: the defaults are filled in between pre-init and init, and the changes
   // below come last so that the defaults cannot overwrite them.
   void SetUp() override
   {
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
      runloop_settings_defaults();
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_INIT, nullptr));
      *log_verbosity_flag() = true;
      struct settings *s = config_get_ptr();
      // Drivers are chosen by name, so these four strings are what selects the null ones.
      strcpy(s->arrays.video_driver, "null");
      strcpy(s->arrays.audio_driver, "null");
      strcpy(s->arrays.input_driver, "null");
      strcpy(s->arrays.menu_driver, "null");
      // The code table relies on this and on the empty shader directory: they are why the history
      // and shader directory starts answer false there.
      s->bools.history_list_enable = false;
      s->paths.video_shader_dir[0] = '\0';
      s->paths.kelora_directory[0] = '\0';
      call_log = scratch.file("calls.txt");
      // Set before any test loads the core, so that the variable is already there when the library
      // comes in.
      SetEnvironmentVariableA("TEST_CORE_LOG", call_log.c_str());
   }
   void TearDown() override
   {
      // The core goes first, while the settings and the run loop it was started with still exist.
      // The event answers true without a core too, so tests that never loaded one can share this
      // teardown.
      command_event(EVENT_CMD_CORE_DEINIT, nullptr);
      // A null value removes the variable from the environment instead of leaving it empty.
      SetEnvironmentVariableA("TEST_CORE_LOG", nullptr);
      *log_verbosity_flag() = false;
      runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
   }

   // Writes a content file, sets the core and content paths, and only then starts the core, which
   // reads both. A failed assertion in here leaves just this helper, and the calling test goes on.
   void start_test_core()
   {
      std::string rom = scratch.file("game.bin");
      test_write_file(rom, "content");
      frontend_path_set(FRONTEND_PATH_CORE, test_core_library_path("test_core.dll").c_str());
      frontend_path_set(FRONTEND_PATH_CONTENT_NAME, rom.c_str());
      enum core_type type = CORE_TYPE_PLAIN;
      // What the data pointer means depends on the code: here it is the core type. With null data
      // the same event answers false, as the code table shows.
      ASSERT_TRUE(command_event(EVENT_CMD_CORE_INIT, &type));
   }

   // Reads the log file anew on each call and keeps, in order, the lines that start with "kelo_",
   // so the last entry is the latest recorded call. The result is empty when nothing was logged,
   // so callers check for that before using back().
   std::vector<std::string> calls()
   {
      std::vector<std::string> lines;
      std::istringstream in(test_read_file(call_log));
      std::string line;
      while (std::getline(in, line))
         if (line.rfind("kelo_", 0) == 0)
            lines.push_back(line);
      return lines;
   }

   test_scratch_dir scratch;
   std::string call_log;
};

// Every code answers with NULL data and no content, as its action says.
TEST_F(command_events, the_code_table_with_null_data)
{
   // The rows run in order within one fixture, so what one event changes is still there for the
   // next. False does not always mean failure, nor true that something happened: closing content
   // that was never running answers true. EVENT_CMD_COUNT and the bare number 200 are expected to
   // answer true as well.
   const struct
   {
      enum event_command cmd;
      bool result;
   } cases[] = {
      {EVENT_CMD_NONE, false},
      {EVENT_CMD_RESET, false},
      {EVENT_CMD_NOP_2, true},
      {EVENT_CMD_SET_FRAME_LIMIT, true},
      {EVENT_CMD_LOAD_CORE, false}, // no core path
      {EVENT_CMD_LOAD_CORE_INFO, false},
      {EVENT_CMD_CLOSE_CONTENT, true}, // nothing was running
      {EVENT_CMD_LOAD_STATE, false},
      {EVENT_CMD_SAVE_STATE, false},
      {EVENT_CMD_REWIND_DEINIT, true},
      {EVENT_CMD_REWIND_INIT, true},      // "rewind_enable" off
      {EVENT_CMD_AUTOSAVE_DEINIT, false}, // save RAM not in use
      {EVENT_CMD_AUTOSAVE_INIT, false},   // no autosave thread runs
      {EVENT_CMD_AUDIO_STOP, false},      // no audio driver
      {EVENT_CMD_AUDIO_START, false},
      {EVENT_CMD_FPS_TOGGLE, true},
      {EVENT_CMD_RECORD_INIT, false},
      {EVENT_CMD_RECORD_DEINIT, false}, // no recording was running
      {EVENT_CMD_HISTORY_INIT, false},  // "history_list_enable" off
      {EVENT_CMD_HISTORY_DEINIT, true},
      {EVENT_CMD_CORE_INFO_INIT, true},
      {EVENT_CMD_CORE_INFO_DEINIT, true},
      {EVENT_CMD_CORE_INIT, false}, // no core type
      {EVENT_CMD_CORE_DEINIT, true},
      {EVENT_CMD_AUDIO_SET_BLOCKING, true},
      {EVENT_CMD_VIDEO_SET_NONBLOCKING, true},
      {EVENT_CMD_RESTART, false}, // the platform driver has no restart
      {EVENT_CMD_NOP_52, true},
      {EVENT_CMD_RESUME, true},
      {EVENT_CMD_ADD_TO_FAVORITES, true},
      {EVENT_CMD_RESET_CORE_ASSOCIATION, true},
      {EVENT_CMD_PAUSE, true},
      {EVENT_CMD_UNPAUSE, true},
      {EVENT_CMD_CONFIG_DEFAULTS, true},
      {EVENT_CMD_AUDIO_BY_MENU, true},
      {EVENT_CMD_SHADER_DIR_INIT, false}, // no shader directory
      {EVENT_CMD_SHADER_DIR_DEINIT, true},
      {EVENT_CMD_CONTROLLERS_INIT, true},
      {EVENT_CMD_NETWORK_INIT, true},
      {EVENT_CMD_NETWORK_DEINIT, true},
      {EVENT_CMD_NETPLAY_INIT_DEFERRED, false},
      {EVENT_CMD_NETPLAY_DEINIT, true},
      {EVENT_CMD_MAPPER_INIT, true},
      {EVENT_CMD_MAPPER_DEINIT, true},
      {EVENT_CMD_RESIZE_WINDOWED_SCALE, false}, // no window-scale request
      {EVENT_CMD_LOG_FILE_DEINIT, true},
      {EVENT_CMD_DISK_EJECT_TOGGLE, true}, // no disk interface: message 251
      {EVENT_CMD_DISK_NEXT, true},
      {EVENT_CMD_DISK_APPEND_IMAGE, false}, // no path
      {EVENT_CMD_RUMBLE_STOP, true},
      {EVENT_CMD_GAME_FOCUS_TOGGLE, true},
      {EVENT_CMD_PERF_LOG, true},
      {EVENT_CMD_UNLOAD_OVERRIDES, true},
      {EVENT_CMD_RESTORE_REMAPS, true},
      {EVENT_CMD_CLEAR_SHADER_PRESET, true},
      {EVENT_CMD_COUNT, true},
      {(enum event_command)200, true},
   };
   // Uses EXPECT so that one wrong answer does not hide the rest; the code is printed as a number
   // to find its row.
   for (const auto &c : cases)
      EXPECT_EQ(command_event(c.cmd, nullptr), c.result) << (unsigned)c.cmd;

   // No code trips over NULL data, whatever it answers.
   for (unsigned code = 0; code < 130; code++)
      if (code != EVENT_CMD_REINIT && code != EVENT_CMD_REINIT_FROM_TOGGLE && code != EVENT_CMD_REINIT_ALL &&
          code != EVENT_CMD_FULLSCREEN_TOGGLE && code != EVENT_CMD_AUDIO_REINIT)
         command_event((enum event_command)code, nullptr);
}

// Resume leaves the menu, as a content start from it does.
TEST_F(command_events, resume_hides_the_menu)
{
   // The menu is shown and checked first, so the false at the end can only come from the event.
   menu_set_visible(true);
   ASSERT_TRUE(menu_driver_is_alive());
   EXPECT_TRUE(command_event(EVENT_CMD_RESUME, nullptr));
   EXPECT_FALSE(menu_driver_is_alive());
}

TEST_F(command_events, reset_resets_the_core_and_still_answers_false)
{
   start_test_core();
   // Capturing starts after the core is up, so the log holds the lines of the reset and not those
   // of the start.
   test_stderr_capture capture(scratch.file("stderr.txt"));
   // The answer is false although the reset takes place, so the log line, the core's last call and
   // the message are what prove it.
   EXPECT_FALSE(command_event(EVENT_CMD_RESET, nullptr));
   std::string log = capture.finish();
   EXPECT_NE(log.find("[INFO] Reset.\n"), std::string::npos) << log;
   std::vector<std::string> lines = calls();
   ASSERT_FALSE(lines.empty());
   EXPECT_EQ(lines.back(), "kelo_reset");
   EXPECT_STREQ(runloop_msg_queue_pull(), "Reset");
}

// Entering hardcore resets the game and stops rewinding, with its message;
// pausing it lets rewind start again.
TEST_F(command_events, hardcore_resets_the_game_and_takes_rewind_away_until_paused)
{
   start_test_core();
   struct settings *s = config_get_ptr();
   // Both achievement settings are on while hardcore is neither paused nor active, so the toggle
   // below has something to switch on.
   s->bools.rewind_enable = true;
   s->bools.cheevos_enable = true;
   s->bools.cheevos_hardcore_mode_enable = true;
   struct cheevos_locals *cheevos = cheevos_get_state();
   cheevos->hardcore_paused = false;
   cheevos->hardcore_active = false;
   // Rewind has to be started before hardcore is on, because it is refused afterwards.
   ASSERT_TRUE(command_event(EVENT_CMD_REWIND_INIT, nullptr));
   ASSERT_TRUE(rewind_is_inited());
   // Empties the queue, which gives null once nothing is left, so that the messages read later
   // come from the toggle.
   while (runloop_msg_queue_pull())
      ;

   EXPECT_TRUE(command_event(EVENT_CMD_HARDCORE_TOGGLE, nullptr));
   EXPECT_FALSE(rewind_is_inited());
   EXPECT_TRUE(cheevos->hardcore_active);
   std::vector<std::string> lines = calls();
   ASSERT_FALSE(lines.empty());
   EXPECT_EQ(lines.back(), "kelo_reset");
   std::vector<std::string> shown;
   // Drains the queue and drops a text that repeats the one before it: "A", "A", "B" is kept as
   // "A", "B".
   for (const char *text; (text = runloop_msg_queue_pull()) != NULL;)
      if (shown.empty() || shown.back() != text)
         shown.push_back(text);
   // Other messages may be queued along with this one, so its position is not checked.
   EXPECT_NE(
      std::find(shown.begin(), shown.end(), "Achievements Hardcore Mode Enabled, savestate & rewind were disabled."),
      shown.end());
   // Rewind cannot start while hardcore is on.
   EXPECT_FALSE(command_event(EVENT_CMD_REWIND_INIT, nullptr));

   // With the pause flag set, the same event turns hardcore off and starts rewind again by itself;
   // no separate rewind event is sent.
   cheevos->hardcore_paused = true;
   EXPECT_TRUE(command_event(EVENT_CMD_HARDCORE_TOGGLE, nullptr));
   EXPECT_FALSE(cheevos->hardcore_active);
   EXPECT_TRUE(rewind_is_inited());
   // The teardown does not touch these fields, so they are put back here, and rewind is stopped
   // while the core is still loaded.
   cheevos->hardcore_paused = false;
   cheevos->hardcore_active = false;
   s->bools.cheevos_enable = false;
   s->bools.cheevos_hardcore_mode_enable = false;
   command_event(EVENT_CMD_REWIND_DEINIT, nullptr);
}

TEST_F(command_events, controllers_go_to_the_ports_the_core_declared)
{
   start_test_core();
   struct settings *s = config_get_ptr();
   // Device 0 means no device. The array counts from 0 and the log from 1, so index 0 shows up as
   // port 1.
   s->uints.input_kelora_device[0] = 0;
   s->uints.input_kelora_device[1] = 77; // unknown: joypad
   test_stderr_capture capture(scratch.file("stderr.txt"));
   EXPECT_TRUE(command_event(EVENT_CMD_CONTROLLERS_INIT, nullptr));
   std::string log = capture.finish();
   EXPECT_NE(log.find("Disconnecting device from port 1.\n"), std::string::npos) << log;
   EXPECT_NE(log.find("Input device ID 77 is unknown to this kelora implementation. Using KELO_DEVICE_JOYPAD.\n"),
             std::string::npos)
      << log;
}

TEST_F(command_events, state_slots_and_the_volume_steps_keep_their_bounds)
{
   struct settings *s = config_get_ptr();
   // Runs 0, -1, -1, 0, 1: the lowest slot is -1, and a further step down still answers true but
   // changes nothing.
   s->ints.state_slot = 0;
   EXPECT_TRUE(command_event(EVENT_CMD_STATE_SLOT_MINUS, nullptr));
   EXPECT_EQ(s->ints.state_slot, -1);
   EXPECT_TRUE(command_event(EVENT_CMD_STATE_SLOT_MINUS, nullptr));
   EXPECT_EQ(s->ints.state_slot, -1);
   EXPECT_TRUE(command_event(EVENT_CMD_STATE_SLOT_PLUS, nullptr));
   EXPECT_TRUE(command_event(EVENT_CMD_STATE_SLOT_PLUS, nullptr));
   EXPECT_EQ(s->ints.state_slot, 1);
   EXPECT_TRUE(s->modified);

   // Less than one step below the top, so the result has to be cut to 12 dB. The gain is
   // 10^(dB/20), here about 3.98.
   s->floats.audio_volume = 11.8f;
   EXPECT_TRUE(command_event(EVENT_CMD_VOLUME_UP, nullptr));
   EXPECT_FLOAT_EQ(s->floats.audio_volume, 12.0f);
   EXPECT_NEAR(audio_volume_gain, std::pow(10.0f, 12.0f / 20.0f), 1e-5);
   // The same at the lower end: -79.8 is cut to -80 dB, a gain of 10^-4. The allowed error is
   // smaller than above because the value itself is so small.
   s->floats.audio_mixer_volume = -79.8f;
   // Removes the message of the volume step before, which would otherwise be pulled first.
   runloop_msg_queue_clear();
   EXPECT_TRUE(command_event(EVENT_CMD_MIXER_VOLUME_DOWN, nullptr));
   EXPECT_FLOAT_EQ(s->floats.audio_mixer_volume, -80.0f);
   EXPECT_NEAR(audio_mixer_volume_gain, std::pow(10.0f, -4.0f), 1e-9);
   EXPECT_STREQ(runloop_msg_queue_pull(), "Audio volume: -80.0 dB");

   // Compared with the value before the toggle, so the test does not depend on the default.
   bool was = config_get_ptr()->bools.audio_mute_enable;
   EXPECT_TRUE(command_event(EVENT_CMD_AUDIO_MUTE_TOGGLE, nullptr));
   EXPECT_NE(config_get_ptr()->bools.audio_mute_enable, was);
}

TEST_F(command_events, deferred_netplay_needs_a_host_and_a_port)
{
   // The data is host and port joined by "|". Port 0 counts as no port, and nothing before the "|"
   // as no host.
   char no_port[] = "example.org|0";
   char no_host[] = "|55435";
   char both[] = "example.org|1234";
   test_stderr_capture capture(scratch.file("stderr.txt"));
   EXPECT_FALSE(command_event(EVENT_CMD_NETPLAY_INIT_DEFERRED, no_port));
   EXPECT_FALSE(command_event(EVENT_CMD_NETPLAY_INIT_DEFERRED, no_host));
   EXPECT_TRUE(command_event(EVENT_CMD_NETPLAY_INIT_DEFERRED, both));
   std::string log = capture.finish();
   // The text received is logged even for a request that is then refused; the connecting line
   // shows the host and port after the split.
   EXPECT_NE(log.find("[netplay] buf example.org|0\n"), std::string::npos) << log;
   EXPECT_NE(log.find("[netplay] connecting to example.org:1234 (deferred)\n"), std::string::npos) << log;
}

TEST_F(command_events, pause_and_disk_messages)
{
   runloop_msg_queue_clear();
   EXPECT_TRUE(command_event(EVENT_CMD_PAUSE_TOGGLE, nullptr));
   EXPECT_TRUE(runloop_ctl(RUNLOOP_CTL_GET_PAUSED, nullptr));
   EXPECT_STREQ(runloop_msg_queue_pull(), "Paused.");
   EXPECT_TRUE(command_event(EVENT_CMD_PAUSE_TOGGLE, nullptr));
   EXPECT_FALSE(runloop_ctl(RUNLOOP_CTL_GET_PAUSED, nullptr));

   // Clears what the pause events queued, so that the message found below must come from the disk
   // event.
   runloop_msg_queue_clear();
   EXPECT_TRUE(command_event(EVENT_CMD_DISK_NEXT, nullptr));
   EXPECT_NE(runloop_msg_queue_pull(), nullptr);

   // A scale of 0 counts as no request, so the resize event has nothing to do and answers false.
   unsigned zero = 0;
   runloop_ctl(RUNLOOP_CTL_SET_WINDOW_SCALE, &zero);
   EXPECT_FALSE(command_event(EVENT_CMD_RESIZE_WINDOWED_SCALE, nullptr));
}
} // namespace
