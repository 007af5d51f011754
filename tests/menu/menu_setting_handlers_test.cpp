/*
 * Calls the setting handlers directly on small records made by hand, without building the menu's
 * list, and checks what they write and which commands they send. The helper record fills in the
 * label, its number and the two common handlers; a test then points value at a local variable or a
 * settings member, adds whatever else the handler reads, such as index_offset, size or a command,
 * and makes the call. Many results land in state shared by the whole process, such as the binds,
 * the log flag, the core's geometry and the port types, so SetUp and TearDown reset it around each
 * test.
 */
#include "menu/menu_setting_handlers.h"

#include <string.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/audio_front.h"
#include "audio/midi_driver.h"
#include "command.h"
#include "config/configuration.h"
#include "core/core.h"
#include "gfx/video_front.h"
#include "input/input_binds.h"
#include "kelora-common/lists/string_list.h"
#include "kelora-common/log/log.h"
#include "kelora-common/queues/task_queue.h"
#include "kelora.h"
#include "menu/menu_keybind.h"
#include "menu/menu_setting.h"
#include "runloop.h"
#include "string_list_special.h"
#include "tests/menu/menu_test_events.h"
#include "tests/support/test_support.h"
#include "vantoro.h"

// The handlers particular settings carry: what a change sets off, and
// how the values without a plain range step.
namespace
{
class menu_setting_handlers_test : public ::testing::Test
{
protected:
   void SetUp() override
   {
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
      runloop_settings_defaults();
      settings = config_get_ptr();
      input_config_reset();
   }
   void TearDown() override
   {
      // Device names and binds set by one test would otherwise be seen by the next, for instance
      // by the pad index test, which expects to start with no pad connected.
      input_config_reset();
      runloop_av_info_ptr()->geometry = {};
      // A test may have pointed port_types at an array on its own stack, which is gone by now, so
      // the pointer must not outlive the test.
      runloop_system_info_ptr()->port_types = {};
      midi_driver_free();
      *log_verbosity_flag() = false;
      // Clears the override marks that the verbosity and netplay checks leave behind.
      runloop_override_setting_free_all();
      runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
   }

   // A record of the setting named by label, as the list makes it.
   struct setting_record record(const char *label, enum setting_type type)
   {
      // Everything not set below stays zero: no value pointer, no flags, no command and user 0. A
      // test has to supply whatever its handler needs of these.
      struct setting_record r = {};
      r.type = type;
      r.enum_idx = msg_label_enum(label);
      // Only the pointer is stored, so the label has to outlive the record; the tests pass string
      // literals.
      r.name = label;
      r.change_handler = setting_change_common;
      r.read_handler = setting_read_common;
      return r;
   }

   struct settings *settings = nullptr;
};

TEST_F(menu_setting_handlers_test, rate_control_switches_off_below_its_smallest_delta)
{
   struct setting_record r = record("audio_rate_control_delta", SETTING_FLOAT);
   float *delta = audio_driver_get_rate_control_delta_ptr();
   r.value.fraction = delta;

   *delta = 0.0004f;
   // The switch starts on, so finding it off afterwards shows that the handler turned it off. A
   // delta of 0.0004 lies under the limit and is also set to exactly 0.
   settings->bools.audio_rate_control = true;
   settings->modified = false;
   setting_change_common(&r);
   EXPECT_FALSE(settings->bools.audio_rate_control);
   EXPECT_EQ(*delta, 0.0f);
   EXPECT_TRUE(settings->modified);

   *delta = 0.0005f;
   // The limit itself is enough: 0.0005 is kept as it is and turns the switch on again, although
   // nothing else has touched it since it went off.
   setting_change_common(&r);
   EXPECT_TRUE(settings->bools.audio_rate_control);
   EXPECT_EQ(*delta, 0.0005f);

   // The read before a lookup hands the record out applies the same rule.
   *delta = 0.0001f;
   setting_read_common(&r);
   EXPECT_FALSE(settings->bools.audio_rate_control);
   EXPECT_EQ(*delta, 0.0f);
}

TEST_F(menu_setting_handlers_test, a_window_scale_is_rounded_and_windowed_restarts_the_drivers_in_place_of_its_command)
{
   menu_test_events events;
   // 2.5 is rounded up to 3 and, in the second half, 1.4 is rounded down to 1, both in the
   // variable that the record points at.
   float scale = 2.5f;
   struct setting_record r = record("video_scale", SETTING_FLOAT);
   r.value.fraction = &scale;
   r.cmd_trigger_idx = EVENT_CMD_VIDEO_APPLY_STATE;
   // The record's own command is marked to run, so a list holding only the reinit shows that the
   // reinit replaced it and was not sent beside it.
   r.cmd_trigger_triggered = true;

   settings->bools.video_fullscreen = false;
   setting_change_common(&r);
   EXPECT_EQ(scale, 3.0f);
   EXPECT_EQ(events.codes(), std::vector<unsigned>{EVENT_CMD_REINIT});

   // Without this the reinit of the first half would still be in the list and the next comparison
   // would fail.
   events.clear();
   settings->bools.video_fullscreen = true;
   scale = 1.4f;
   setting_change_common(&r);
   EXPECT_EQ(scale, 1.0f);
   EXPECT_EQ(events.codes(), std::vector<unsigned>{EVENT_CMD_VIDEO_APPLY_STATE}) << "fullscreen: its own command";
}

TEST_F(menu_setting_handlers_test, the_command_runs_when_marked_or_automatic_and_a_one_shot_switch_turns_off)
{
   menu_test_events events;
   bool on = true;
   struct setting_record r = record("rewind_enable", SETTING_BOOL);
   r.value.boolean = &on;
   r.cmd_trigger_idx = EVENT_CMD_REWIND_TOGGLE;
   // The record names a command, but that alone does not send it: either the automatic flag or the
   // mark has to be there as well.
   setting_change_common(&r);
   EXPECT_TRUE(events.codes().empty()) << "neither marked nor automatic";
   r.flags = SETTING_FLAG_AUTO_COMMAND;
   setting_change_common(&r);
   EXPECT_EQ(events.codes(), std::vector<unsigned>{EVENT_CMD_REWIND_TOGGLE});

   events.clear();
   // This replaces the automatic flag, so the command that follows can come only from the mark.
   r.flags = SETTING_FLAG_ONE_SHOT;
   r.cmd_trigger_triggered = true;
   setting_change_common(&r);
   EXPECT_FALSE(on);
   EXPECT_EQ(events.codes(), std::vector<unsigned>{EVENT_CMD_REWIND_TOGGLE});
   EXPECT_TRUE(r.cmd_trigger_triggered) << "the list clears the mark, not the handler";
}

TEST_F(menu_setting_handlers_test, threaded_video_switches_the_task_queue_form)
{
   bool threaded = true;
   struct setting_record r = record("video_threaded", SETTING_BOOL);
   r.value.boolean = &threaded;
   *task_queue_threaded_flag() = false;
   // The queue's flag was put to the opposite value first, so the handler has to copy the new one
   // over; the second call checks the way back.
   setting_change_common(&r);
   EXPECT_TRUE(*task_queue_threaded_flag());
   threaded = false;
   setting_change_common(&r);
   EXPECT_FALSE(*task_queue_threaded_flag());
}

TEST_F(menu_setting_handlers_test, verbosity_applies_at_once_and_clears_its_command_line_mark)
{
   struct setting_record r = record("log_verbosity", SETTING_BOOL);
   // The record edits the log flag itself, so writing the flag and then calling the handler stands
   // for a change made in the menu.
   r.value.boolean = log_verbosity_flag();
   runloop_override_setting_set(OVERRIDE_VERBOSITY, nullptr);
   ASSERT_TRUE(runloop_override_setting_is_set(OVERRIDE_VERBOSITY));
   *log_verbosity_flag() = true;
   setting_change_common(&r);
   EXPECT_TRUE(*log_verbosity_flag());
   EXPECT_FALSE(runloop_override_setting_is_set(OVERRIDE_VERBOSITY));
   *log_verbosity_flag() = false;
   setting_change_common(&r);
   EXPECT_FALSE(*log_verbosity_flag());

   // The netplay settings set their marks instead.
   struct setting_record mode = record("netplay_stateless_mode", SETTING_BOOL);
   // This record has no value pointer, so the handler has to set the mark from the label alone.
   setting_change_common(&mode);
   EXPECT_TRUE(runloop_override_setting_is_set(OVERRIDE_NETPLAY_STATELESS_MODE));
}

TEST_F(menu_setting_handlers_test, viewport_sizes_move_by_the_cores_base_under_integer_scaling_and_stay_without_one)
{
   struct setting_record r = record("video_viewport_custom_width", SETTING_UINT);
   r.value.unsigned_integer = &settings->custom_viewport.width;
   // A fixed height gives the aspect ratio check below a known result: 960 by 240 is 4.
   settings->custom_viewport.height = 240;
   settings->bools.video_scale_integer = true;

   runloop_av_info_ptr()->geometry.base_w = 320;
   // A step is one base width: 700 - 320 = 380 and 700 + 320 = 1020, without rounding to a
   // multiple. At 320 a step left would reach 0, and at 1 it would go below, so both stay.
   struct
   {
      int (*handler)(struct setting_record *, bool);
      uint32_t from, to;
   } steps[] = {
      {setting_left_viewport_width, 700, 380},
      {setting_right_viewport_width, 700, 1020},
      {setting_left_viewport_width, 320, 320}, // not larger than the base
      {setting_left_viewport_width, 1, 1},
   };
   for (const auto &step : steps)
   {
      settings->custom_viewport.width = step.from;
      EXPECT_EQ(step.handler(&r, false), 0);
      EXPECT_EQ(settings->custom_viewport.width, step.to) << step.from;
   }
   settings->custom_viewport.width = 700;
   // Start rounds up to a whole multiple of the base: 700 is a little over two times 320, so it
   // becomes three times, 960. The custom aspect ratio is worked out again along with it.
   EXPECT_EQ(setting_start_viewport_width(&r), 0);
   EXPECT_EQ(settings->custom_viewport.width, 960u);
   EXPECT_FLOAT_EQ(video_aspect_ratio_table()[ASPECT_RATIO_CUSTOM].value, 960.0f / 240.0f);

   // Before a core has given its size, the size stays where it is.
   runloop_av_info_ptr()->geometry.base_w = 0;
   // With a base of 0 there is no step to take and no multiple to round to. The handlers still
   // return 0, so this counts as nothing to do and not as a failure.
   for (auto handler : {setting_left_viewport_width, setting_right_viewport_width})
   {
      settings->custom_viewport.width = 700;
      EXPECT_EQ(handler(&r, false), 0);
      EXPECT_EQ(settings->custom_viewport.width, 700u);
   }
   EXPECT_EQ(setting_start_viewport_width(&r), 0);
   EXPECT_EQ(settings->custom_viewport.width, 700u);
   bool on = true;
   struct setting_record integer = record("video_scale_integer", SETTING_BOOL);
   integer.value.boolean = &on;
   // The corner starts away from 0 to show that switching integer scaling on moves it to 0 even
   // when the width cannot be aligned.
   settings->custom_viewport.x = 5;
   setting_change_common(&integer);
   EXPECT_EQ(settings->custom_viewport.width, 700u);
   EXPECT_EQ(settings->custom_viewport.x, 0u);

   // Integer scaling switched on aligns the size to the base.
   runloop_av_info_ptr()->geometry.base_w = 320;
   // The same call as before, now with a base of 320, takes the width from 700 to 960.
   setting_change_common(&integer);
   EXPECT_EQ(settings->custom_viewport.width, 960u);

   // Without integer scaling the size moves by one.
   settings->bools.video_scale_integer = false;
   settings->custom_viewport.width = 700;
   setting_right_viewport_width(&r, false);
   EXPECT_EQ(settings->custom_viewport.width, 701u);
}

TEST_F(menu_setting_handlers_test, the_cycles_of_fixed_choices)
{
   // 3840 is the last choice and 0 the first, so these two steps cross the ends of the cycle in
   // both directions. From 1 the next choice is 1920.
   uint32_t super = 3840;
   struct setting_record crt = record("crt_switch_resolution_super", SETTING_UINT);
   crt.value.unsigned_integer = &super;
   setting_right_crt_super(&crt, false);
   EXPECT_EQ(super, 0u);
   setting_left_crt_super(&crt, false);
   EXPECT_EQ(super, 3840u);
   super = 1;
   setting_right_crt_super(&crt, false);
   EXPECT_EQ(super, 1920u);
   super = 1000;
   setting_right_crt_super(&crt, false);
   setting_left_crt_super(&crt, false);
   EXPECT_EQ(super, 1000u) << "a value outside the cycle is left";

   char server[255];
   struct setting_record relay = record("netplay_mitm_server", SETTING_STRING);
   relay.value.string = server;
   // A string record carries the size of its buffer next to the pointer, since the pointer alone
   // does not tell the room there is.
   relay.size = sizeof(server);
   // The list runs from nyc to montreal and wraps at both ends. A name that is not in it goes to
   // the first entry on a step right and to the last on a step left.
   struct
   {
      int (*handler)(struct setting_record *, bool);
      const char *from, *to;
   } relays[] = {
      {setting_left_relay_server, "nyc", "montreal"},       {setting_right_relay_server, "montreal", "nyc"},
      {setting_right_relay_server, "nyc", "madrid"},        {setting_right_relay_server, "elsewhere", "nyc"},
      {setting_left_relay_server, "elsewhere", "montreal"},
   };
   for (const auto &step : relays)
   {
      strcpy(server, step.from);
      EXPECT_EQ(step.handler(&relay, false), 0);
      EXPECT_STREQ(server, step.to) << step.from;
   }

   // Player 3 has the entry at index 2. The mode runs from 0 to 2 and wraps, so left from 0 gives
   // 2 and right from 2 gives 0.
   settings->uints.input_analog_dpad_mode[2] = 0;
   struct setting_record dpad = record("input_player3_analog_dpad_mode", SETTING_UINT);
   dpad.value.unsigned_integer = &settings->uints.input_analog_dpad_mode[2];
   setting_left_analog_dpad_mode(&dpad, false);
   EXPECT_EQ(settings->uints.input_analog_dpad_mode[2], 2u);
   setting_right_analog_dpad_mode(&dpad, false);
   EXPECT_EQ(settings->uints.input_analog_dpad_mode[2], 0u);
}

TEST_F(menu_setting_handlers_test, a_pad_index_reaches_one_past_the_connected_pads)
{
   struct setting_record r = record("input_player1_joypad_index", SETTING_UINT);
   // The record has no value pointer: the pad and mouse handlers find their entry in the settings
   // by index_offset.
   r.index_offset = 0;
   settings->uints.input_joypad_map[0] = 0;
   EXPECT_EQ(setting_left_joypad_index(&r, false), -1) << "no pad connected";
   input_config_set_device_name(0, "Pad");
   input_config_set_device_name(1, "Pad");
   // With two pads the indexes 0 and 1 are taken and 2 is the one past them. The third step right
   // finds nothing further and stays at 2.
   std::vector<uint32_t> seen = {settings->uints.input_joypad_map[0]};
   for (int i = 0; i < 3; i++)
   {
      EXPECT_EQ(setting_right_joypad_index(&r, false), 0);
      seen.push_back(settings->uints.input_joypad_map[0]);
   }
   EXPECT_EQ(seen, (std::vector<uint32_t>{0, 1, 2, 2}));
   setting_left_joypad_index(&r, false);
   EXPECT_EQ(settings->uints.input_joypad_map[0], 1u);
   settings->uints.input_joypad_map[0] = 9;
   setting_left_joypad_index(&r, false);
   EXPECT_EQ(settings->uints.input_joypad_map[0], 1u) << "past the pads: the last pad";

   // Start gives a user the pad of the same number, here 3 for the entry at index 3, even though
   // only two pads are connected.
   r.index_offset = 3;
   EXPECT_EQ(setting_start_joypad_index(&r), 0);
   EXPECT_EQ(settings->uints.input_joypad_map[3], 3u);

   // The mouse index has no upper end and stops at 0.
   settings->uints.input_mouse_index[3] = 0;
   setting_left_mouse_index(&r, false);
   EXPECT_EQ(settings->uints.input_mouse_index[3], 0u);
   // Twenty steps go far beyond the two connected pads, and each one has to count.
   for (int i = 0; i < 20; i++)
      setting_right_mouse_index(&r, false);
   EXPECT_EQ(settings->uints.input_mouse_index[3], 20u);
}

TEST_F(menu_setting_handlers_test, device_types_offer_the_analog_pad_while_the_core_describes_no_controllers)
{
   unsigned types[128];
   // No core has described its ports yet, so the first, a middle and a high port get the same
   // three choices: 0, 1 and 5.
   for (unsigned port : {0u, 5u, 15u})
   {
      ASSERT_EQ(setting_port_device_types(types, 128, port), 3u);
      EXPECT_EQ(std::vector<unsigned>(types, types + 3), (std::vector<unsigned>{0, 1, 5}));
   }

   // The list starts with 0 and 1, and a described type already in it is not added again. Pad and
   // None repeat those two, so four described types give four choices, 0, 1, 2 and 513, and the 5
   // offered before is gone.
   const struct kelo_controller_type port0[] = {{"Pad", 1}, {"Mouse", 2}, {"Special", 513}, {"None", 0}};
   struct kelo_controller_info info[2] = {{port0, 4}, {NULL, 0}};
   runloop_system_info_ptr()->port_types = {info, 2};
   ASSERT_EQ(setting_port_device_types(types, 128, 0), 4u);
   EXPECT_EQ(std::vector<unsigned>(types, types + 4), (std::vector<unsigned>{0, 1, 2, 513}));
   EXPECT_EQ(setting_port_device_types(types, 128, 1), 2u) << "a port without types";
   EXPECT_EQ(setting_port_device_types(types, 128, 7), 2u) << "a port without an entry";
   // Port 0 has four choices but there is room for three, so the list is cut short and the count
   // tells how many were written.
   EXPECT_EQ(setting_port_device_types(types, 3, 0), 3u) << "bounded by the room";

   // Right and left step through the port's choices and around.
   struct setting_record r = record("input_kelora_device_p1", SETTING_UINT);
   r.index_offset = 0;
   r.value.unsigned_integer = &settings->uints.input_kelora_device[0];
   r.default_value.unsigned_integer = 1;
   // 513 is the last of the four choices, so right wraps to 0 and left returns to 513.
   settings->uints.input_kelora_device[0] = 513;
   setting_right_device_type(&r, false);
   EXPECT_EQ(settings->uints.input_kelora_device[0], 0u);
   // The new type has to reach the port as well as the settings, which is why both are checked
   // after a step and after start.
   EXPECT_EQ(port_device_last[0], 0);
   setting_left_device_type(&r, false);
   EXPECT_EQ(settings->uints.input_kelora_device[0], 513u);
   EXPECT_EQ(setting_start_device_type(&r), 0);
   EXPECT_EQ(settings->uints.input_kelora_device[0], 1u);
   EXPECT_EQ(port_device_last[0], 1);
}

TEST_F(menu_setting_handlers_test, midi_device_changes_are_logged_and_a_refused_one_changes_nothing)
{
   // Both directions begin as "Off", so an input or output found enabled below was enabled by a
   // change.
   strcpy(settings->arrays.midi_input, "Off");
   strcpy(settings->arrays.midi_output, "Off");
   ASSERT_TRUE(midi_driver_init());
   *log_verbosity_flag() = true;
   struct setting_record r = record("midi_input", SETTING_STRING);
   r.value.string = settings->arrays.midi_input;
   r.size = sizeof(settings->arrays.midi_input);
   struct setting_record out = record("midi_output", SETTING_STRING);
   out.value.string = settings->arrays.midi_output;
   out.size = sizeof(settings->arrays.midi_output);

   test_scratch_dir dir;
   // The capture begins after the driver has been started, so that only lines from the changes
   // below fall into the exact comparison.
   test_stderr_capture capture(dir.file("midi.txt"));
   strcpy(settings->arrays.midi_input, "Null");
   setting_change_common(&r);
   bool input_on = midi_driver_input_enabled();
   // No device has this name. The change fails and is logged as an error, and the input opened
   // before stays enabled.
   strcpy(settings->arrays.midi_input, "Gone");
   setting_change_common(&r);
   bool still_on = midi_driver_input_enabled();
   strcpy(settings->arrays.midi_input, "Off");
   setting_change_common(&r);
   bool input_off = !midi_driver_input_enabled();
   strcpy(settings->arrays.midi_output, "Null");
   setting_change_common(&out);
   bool output_on = midi_driver_output_enabled();
   std::string log = capture.finish();

   EXPECT_TRUE(input_on);
   EXPECT_TRUE(still_on);
   EXPECT_TRUE(input_off);
   EXPECT_TRUE(output_on);
   EXPECT_EQ(log, "[INFO] [MIDI]: Input device changed to \"Null\".\n"
                  "[ERROR] [MIDI]: Failed to change input device to \"Gone\".\n"
                  "[INFO] [MIDI]: Input disabled.\n"
                  "[INFO] [MIDI]: Output device changed to \"Null\".\n");

   // The devices cycle "Off" and "Null"; the ends wrap only on request.
   EXPECT_EQ(setting_right_midi_input(&r, false), 0);
   EXPECT_STREQ(settings->arrays.midi_input, "Null");
   EXPECT_EQ(setting_right_midi_input(&r, false), -1);
   // Here the second argument asks for wrap-around; without it a step past either end returns -1,
   // as the calls before and after show.
   EXPECT_EQ(setting_right_midi_input(&r, true), 0);
   EXPECT_STREQ(settings->arrays.midi_input, "Off");
   EXPECT_EQ(setting_left_midi_input(&r, false), -1);
   strcpy(settings->arrays.midi_input, "Gone");
   EXPECT_EQ(setting_left_midi_input(&r, true), -1) << "not in the list";
   // From a name that is not in the list a step right still works and lands on the first entry,
   // while the step left just above is refused.
   EXPECT_EQ(setting_right_midi_input(&r, false), 0);
   EXPECT_STREQ(settings->arrays.midi_input, "Off");

   midi_driver_free();
   EXPECT_EQ(setting_right_midi_output(&out, true), -1) << "no MIDI driver";
}

TEST_F(menu_setting_handlers_test, audio_devices_cycle_around_the_drivers_list)
{
   char device[64] = "b";
   struct setting_record r = record("audio_device", SETTING_STRING);
   r.value.string = device;
   r.size = sizeof(device);
   EXPECT_EQ(setting_right_audio_device(&r, false), -1) << "no device list";

   struct string_list *list = string_split("a|b|c", "|");
   ASSERT_NE(list, nullptr);
   // The test lends its own list to the driver's state and remains its owner.
   audio_driver_state_get_ptr()->device_list = list;
   // The cycle wraps although the second argument is false. A device that is not in the list, x,
   // moves to the first entry on a step right and to the last on a step left.
   struct
   {
      int (*handler)(struct setting_record *, bool);
      const char *from, *to;
   } steps[] = {
      {setting_right_audio_device, "b", "c"}, {setting_right_audio_device, "c", "a"},
      {setting_right_audio_device, "x", "a"}, {setting_left_audio_device, "b", "a"},
      {setting_left_audio_device, "a", "c"},  {setting_left_audio_device, "x", "c"},
   };
   for (const auto &step : steps)
   {
      strcpy(device, step.from);
      EXPECT_EQ(step.handler(&r, false), 0);
      EXPECT_STREQ(device, step.to) << step.from;
   }
   // The shared state has to let go of the list before it is freed, or it would keep a pointer to
   // released memory.
   audio_driver_state_get_ptr()->device_list = nullptr;
   string_list_free(list);
}

TEST_F(menu_setting_handlers_test, driver_choices_follow_the_class_registry)
{
   char *joined = string_list_special_joined(SPECIAL_LIST_MENU_DRIVERS);
   ASSERT_NE(joined, nullptr);
   struct string_list *idents = string_split(joined, "|");
   // The joined string belongs to the caller. It can be freed at once because the split list holds
   // its own copies.
   free(joined);
   ASSERT_NE(idents, nullptr);
   // With fewer than two drivers there would be no second entry to step to, and the checks below
   // could not tell a step from standing still.
   ASSERT_GE(idents->size, 2u);
   unsigned last = idents->size - 1;

   char ident[32];
   struct setting_record r = record("menu_driver", SETTING_STRING_OPTIONS);
   r.value.string = ident;
   r.size = sizeof(ident);
   // With no change handler, a step only writes the new name and sets nothing else off.
   r.change_handler = nullptr;
   strcpy(ident, idents->elems[0].data);
   EXPECT_EQ(setting_right_driver(&r, false), 0);
   EXPECT_STREQ(ident, idents->elems[1].data);
   settings->bools.menu_navigation_wraparound_enable = false;
   strcpy(ident, idents->elems[0].data);
   setting_left_driver(&r, false);
   EXPECT_STREQ(ident, idents->elems[0].data) << "no wrap-around: the first stays";
   // For this handler the menu's setting decides on wrap-around: the second argument is false
   // throughout, yet the step left from the first entry now reaches the last.
   settings->bools.menu_navigation_wraparound_enable = true;
   setting_left_driver(&r, false);
   EXPECT_STREQ(ident, idents->elems[last].data);
   setting_right_driver(&r, false);
   EXPECT_STREQ(ident, idents->elems[0].data);
   string_list_free(idents);
}

TEST_F(menu_setting_handlers_test, the_overlay_and_achievement_handlers_send_their_commands)
{
   menu_test_events events;
   struct setting_record r = record("input_overlay_enable", SETTING_BOOL);
   // Between the two calls only this switch changes: hiding the overlay in the menu takes it down,
   // and showing it there brings it up again.
   settings->bools.input_overlay_hide_in_menu = true;
   setting_change_overlay(&r);
   settings->bools.input_overlay_hide_in_menu = false;
   setting_change_overlay(&r);
   EXPECT_EQ(events.codes(), (std::vector<unsigned>{EVENT_CMD_OVERLAY_DEINIT, EVENT_CMD_OVERLAY_INIT}));

   events.clear();
   settings->bools.cheevos_enable = true;
   settings->bools.cheevos_hardcore_mode_enable = false;
   // Achievements alone send nothing; the commands come only once hardcore mode is on as well.
   setting_change_achievements(&r);
   EXPECT_TRUE(events.codes().empty());
   settings->bools.cheevos_hardcore_mode_enable = true;
   setting_change_achievements(&r);
   // The hardcore toggle (which itself resets the game when hardcore
   // begins), then the reset.
   EXPECT_EQ(events.codes(), (std::vector<unsigned>{EVENT_CMD_HARDCORE_TOGGLE, EVENT_CMD_RESET}));
}

TEST_F(menu_setting_handlers_test, the_local_stream_address_follows_the_port)
{
   settings->uints.streaming_mode = 2;
   settings->uints.video_stream_port = 56400;
   struct setting_record r = record("udp_stream_port", SETTING_UINT);
   setting_change_streaming(&r);
   EXPECT_STREQ(settings->paths.video_stream_url, "udp://127.0.0.1:56400");
   // A service without its key keeps the address.
   settings->uints.streaming_mode = 1;
   settings->arrays.youtube_stream_key[0] = '\0';
   setting_change_streaming(&r);
   EXPECT_STREQ(settings->paths.video_stream_url, "udp://127.0.0.1:56400");
}

TEST_F(menu_setting_handlers_test, default_binds_reset_the_users_pad_binds)
{
   struct setting_record r = record("input_player2_bind_defaults", SETTING_ACTION);
   // An offset of 1 stands for the second user, so the changes go to the second row of
   // input_config_binds.
   r.index_offset = 1;
   struct input_bind *b = &input_config_binds[1][3];
   // The bind is changed in all three parts first, so that the comparisons with the defaults
   // cannot succeed by chance.
   b->key = 0;
   b->joykey = 7;
   b->joyaxis = 0;
   struct input_bind *hotkey = &input_config_binds[1][40];
   hotkey->joykey = 9;
   menu_keybind_get_ptr()->begin = 0;
   menu_keybind_get_ptr()->last = 0;
   EXPECT_EQ(setting_ok_bind_defaults(&r, false), 0);
   // The range runs from 650 to 673 with both ends included, which makes 24 binds.
   EXPECT_EQ(menu_keybind_get_ptr()->begin, 650u);
   EXPECT_EQ(menu_keybind_get_ptr()->last, 673u);
   EXPECT_EQ(b->key, input_config_default_key(1, 3));
   EXPECT_EQ(b->joykey, NO_BTN);
   EXPECT_EQ(b->joyaxis, AXIS_NONE);
   EXPECT_EQ(hotkey->joykey, 9) << "only the 24 pad binds";
   // 16 is past the last user and must be refused with -1.
   r.index_offset = 16;
   EXPECT_EQ(setting_ok_bind_defaults(&r, false), -1);
}

TEST_F(menu_setting_handlers_test, the_polled_rate_refuses_while_the_display_reports_none)
{
   struct setting_record r = record("video_refresh_rate_polled", SETTING_FLOAT);
   EXPECT_EQ(setting_ok_refresh_rate_polled(&r, false), -1);
   // The measured rate marks the command even without a measurement.
   struct setting_record rate = record("video_refresh_rate_auto", SETTING_FLOAT);
   rate.cmd_trigger_idx = EVENT_CMD_VIDEO_SET_BLOCKING;
   // The handler only sets the mark; setting_change_common is what sends a marked command.
   EXPECT_EQ(setting_ok_refresh_rate_auto(&rate, false), 0);
   EXPECT_TRUE(rate.cmd_trigger_triggered);
}

TEST_F(menu_setting_handlers_test, every_handler_refuses_a_missing_record)
{
   // The loop needs functions of one signature, so the ok, left and right handlers can share it,
   // while the start handlers, which take no second argument, have a loop of their own.
   for (auto handler :
        {setting_ok_dropdown, setting_ok_refresh_rate_auto, setting_ok_bind_all, setting_ok_bind_defaults,
         setting_ok_save_autoconfig, setting_left_driver, setting_right_audio_device, setting_left_midi_input,
         setting_right_relay_server, setting_left_crt_super, setting_right_device_type, setting_left_joypad_index,
         setting_right_mouse_index, setting_left_viewport_height})
      EXPECT_EQ(handler(nullptr, false), -1);
   for (auto start : {setting_start_viewport_width, setting_start_clear_uint, setting_start_device_type,
                      setting_start_joypad_index, setting_start_refresh_rate_auto, setting_start_directory_default})
      EXPECT_EQ(start(nullptr), -1);
   // These two return nothing, so the check is simply that the calls come back.
   setting_change_common(nullptr);
   setting_read_common(nullptr);
}
} // namespace
