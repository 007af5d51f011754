/*
 * Checks the text that setting printers write into a caller's buffer for a given value. The
 * fixture builds a zeroed record on the stack, points it at a local value and returns what the
 * printer left in an emptied buffer, so a printer that writes nothing shows up as an empty string.
 * Some printers also read shared state: the language, the core's geometry, the frame times, the
 * configured pads and devices, and the binds. Tests set that state before printing, and the
 * teardown or the test's own last lines put it back.
 */
#include "menu/menu_setting_print.h"

#include <string.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/configuration.h"
#include "gfx/video_front_state.h"
#include "input/input_binds.h"
#include "kelora.h"
#include "menu/menu_animation.h"
#include "menu/menu_setting.h"
#include "messages/msg_ids.h"
#include "runloop.h"

// The value texts of settings, as the menu shows them right of their
// names.
namespace
{
class menu_setting_print_test : public ::testing::Test
{
protected:
   // The printers reach the configuration and the runloop's records through global pointers, so
   // the runloop is prepared first. A failed assertion here makes the framework skip the test
   // body.
   void SetUp() override
   {
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
      // Pad names and binds are global too. Resetting them on both sides of a test keeps a pad
      // named in one test from showing up as connected in the next.
      input_config_reset();
   }
   void TearDown() override
   {
      input_config_reset();
      // The shared records are put back while the runloop still exists; its destruction comes
      // last.
      runloop_av_info_ptr()->geometry = {};
      video_driver_monitor_reset();
      // The measured refresh rate leaves the animation flag set, and the null record test expects
      // to find it clear.
      menu_animation_control(MENU_ANIMATION_CTL_CLEAR_ACTIVE);
      runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
   }

   // The printer's text for a record whose value is number.
   std::string print(setting_print_t printer, uint32_t number, uint32_t index_offset = 0)
   {
      // The record holds a pointer, not the number, so the number needs a variable that lives
      // until the printer has returned.
      uint32_t value = number;
      struct setting_record r = {};
      r.value.unsigned_integer = &value;
      r.index_offset = index_offset;
      return run(printer, &r);
   }
   // Signed settings are read through the integer pointer of the record, so -1 stays -1 and is not
   // seen as 4294967295.
   std::string print_int(setting_print_t printer, int32_t number)
   {
      int32_t value = number;
      struct setting_record r = {};
      r.value.integer = &value;
      return run(printer, &r);
   }
   // Shared by both helpers above and by the tests that fill in a record themselves. The text is
   // copied into the returned string, so it outlives the local buffer.
   std::string run(setting_print_t printer, struct setting_record *r)
   {
      // The callers empty the buffer: what a printer leaves is its text.
      char s[256] = "";
      printer(r, s, sizeof(s));
      return s;
   }
};

// One printer, one value and the text expected for it. An empty expected text means the printer
// must leave the buffer as it got it.
struct name_row
{
   setting_print_t printer;
   uint32_t value;
   const char *expected;
};

// Most lists are pinned at their last name and at the value after it: poll type 2 gives Late and 3
// gives nothing. Adding a name to such a list therefore breaks a row here. A few printers answer
// larger values with a name: the analog mode gives Left Analog for 4 as it does for 1, and the two
// share printers give None for 7 and for 4.
TEST_F(menu_setting_print_test, name_printers_take_the_name_at_the_value_and_nothing_past_their_list)
{
   // The stream quality names do not start at 0. Values 8 and 11 give Custom and High, while 7 and
   // 12 on either side, and 0, give nothing.
   const name_row rows[] = {
      {setting_print_streaming_mode, 0, "Twitch"},
      {setting_print_streaming_mode, 3, "Custom"},
      {setting_print_streaming_mode, 4, ""},
      {setting_print_stream_quality, 0, ""},
      {setting_print_stream_quality, 7, ""},
      {setting_print_stream_quality, 8, "Custom"},
      {setting_print_stream_quality, 11, "High"},
      {setting_print_stream_quality, 12, ""},
      {setting_print_record_quality, 0, "Custom"},
      {setting_print_record_quality, 5, "WebM Fast"},
      {setting_print_record_quality, 7, "GIF"},
      {setting_print_record_quality, 8, ""},
      {setting_print_thumbnails, 0, "OFF"},
      {setting_print_thumbnails, 1, "Screenshots"},
      {setting_print_thumbnails, 2, "Title Screens"},
      {setting_print_thumbnails, 3, "Boxarts"},
      {setting_print_thumbnails, 4, ""},
      {setting_print_timedate_style, 0, "YYYY-MM-DD HH:MM:SS"},
      {setting_print_timedate_style, 5, "DD/MM HH:MM"},
      {setting_print_timedate_style, 7, "HH:MM:SS (AM/PM)"},
      {setting_print_timedate_style, 8, ""},
      {setting_print_kgui_color_theme, 0, "Custom"},
      {setting_print_kgui_color_theme, 1, "Classic Red"},
      {setting_print_kgui_color_theme, 15, "Lagoon"},
      {setting_print_kgui_color_theme, 32, "Anti-Zenburn"},
      {setting_print_kgui_color_theme, 33, ""},
      {setting_print_kgui_downscaler, 0, "Nearest Neighbour (Fast)"},
      {setting_print_kgui_downscaler, 2, "Sinc/Lanczos3 (Slow)"},
      {setting_print_kgui_downscaler, 3, ""},
      {setting_print_kgui_upscale, 0, "None"},
      {setting_print_kgui_upscale, 1, "Auto"},
      {setting_print_kgui_upscale, 2, "x2"},
      {setting_print_kgui_upscale, 9, "x9"},
      {setting_print_kgui_upscale, 10, ""},
      {setting_print_ticker_type, 0, "Bounce Left/Right"},
      {setting_print_ticker_type, 1, "Scroll Left"},
      {setting_print_ticker_type, 2, ""},
      // The icon themes in the order the configuration stores.
      {setting_print_xmb_icon_theme, 0, "Monochrome"},
      {setting_print_xmb_icon_theme, 1, "FlatUI"},
      {setting_print_xmb_icon_theme, 2, "Reactive"},
      {setting_print_xmb_icon_theme, 3, "Pixel"},
      {setting_print_xmb_icon_theme, 4, "NeoActive"},
      {setting_print_xmb_icon_theme, 5, "Systematic"},
      {setting_print_xmb_icon_theme, 6, "Dot-Art"},
      {setting_print_xmb_icon_theme, 7, "Custom"},
      {setting_print_xmb_icon_theme, 8, "Zadezadevir"},
      {setting_print_xmb_icon_theme, 9, "Monochrome Inverted"},
      {setting_print_xmb_icon_theme, 10, "Automatic"},
      {setting_print_xmb_icon_theme, 11, "Automatic Inverted"},
      {setting_print_xmb_icon_theme, 12, ""},
      {setting_print_xmb_layout, 0, "Auto"},
      {setting_print_xmb_layout, 2, "Handheld"},
      {setting_print_xmb_layout, 3, ""},
      {setting_print_glui_color_theme, 0, "Blue"},
      {setting_print_glui_color_theme, 1, "Blue Grey"},
      {setting_print_glui_color_theme, 2, "Dark Blue"},
      {setting_print_glui_color_theme, 3, "Green"},
      {setting_print_glui_color_theme, 4, "Red"},
      {setting_print_glui_color_theme, 5, "Yellow"},
      {setting_print_glui_color_theme, 6, "Shield"},
      {setting_print_glui_color_theme, 7, ""},
      {setting_print_xmb_color_theme, 0, "Legacy Red"},
      {setting_print_xmb_color_theme, 6, "Undersea"},
      {setting_print_xmb_color_theme, 11, "Morning Blue"},
      {setting_print_xmb_color_theme, 12, ""},
      {setting_print_xmb_shader_pipeline, 0, "OFF"},
      {setting_print_xmb_shader_pipeline, 1, "Ribbon (simplified)"},
      {setting_print_xmb_shader_pipeline, 6, "Snowflake"},
      {setting_print_xmb_shader_pipeline, 7, ""},
      {setting_print_rotation, 0, "Normal"},
      {setting_print_rotation, 3, "270 deg"},
      {setting_print_rotation, 4, ""},
      {setting_print_crt_switchres, 0, "OFF"},
      {setting_print_crt_switchres, 1, "15 KHz"},
      {setting_print_crt_switchres, 2, "31 KHz"},
      {setting_print_crt_switchres, 3, ""},
      {setting_print_resampler_quality, 0, "Don't care"},
      {setting_print_resampler_quality, 1, "Lowest"},
      {setting_print_resampler_quality, 3, "Normal"},
      {setting_print_resampler_quality, 5, "Highest"},
      {setting_print_resampler_quality, 6, ""},
      {setting_print_analog_dpad_mode, 0, "None"},
      {setting_print_analog_dpad_mode, 1, "Left Analog"},
      {setting_print_analog_dpad_mode, 2, "Right Analog"},
      {setting_print_analog_dpad_mode, 4, "Left Analog"},
      {setting_print_menu_toggle_combo, 0, "None"},
      {setting_print_menu_toggle_combo, 1, "Down + L1 + R1 + Y"},
      {setting_print_menu_toggle_combo, 6, "L + R"},
      {setting_print_menu_toggle_combo, 7, "Hold Start (2 seconds)"},
      {setting_print_menu_toggle_combo, 8, "Down + Select"},
      {setting_print_menu_toggle_combo, 9, ""},
      {setting_print_share_digital, 0, "None"},
      {setting_print_share_digital, 1, "No preference"},
      {setting_print_share_digital, 2, "Share"},
      {setting_print_share_digital, 3, "Grapple"},
      {setting_print_share_digital, 4, "Vote"},
      {setting_print_share_digital, 7, "None"},
      {setting_print_share_analog, 0, "None"},
      {setting_print_share_analog, 2, "Max"},
      {setting_print_share_analog, 3, "Average"},
      {setting_print_share_analog, 4, "None"},
      {setting_print_poll_type, 0, "Early"},
      {setting_print_poll_type, 1, "Normal"},
      {setting_print_poll_type, 2, "Late"},
      {setting_print_poll_type, 3, ""},
      {setting_print_log_level, 0, "0 (Debug)"},
      {setting_print_log_level, 3, "3 (Error)"},
      {setting_print_log_level, 4, ""},
      {setting_print_language, 0, "English"},
      {setting_print_language, 7, "Portuguese (Brazil)"},
      {setting_print_language, 17, "Greek"},
      {setting_print_language, 18, ""},
      {setting_print_aspect_ratio, 0, "4:3"},
      {setting_print_aspect_ratio, 1, "16:9"},
      {setting_print_aspect_ratio, 23, "Custom"},
      {setting_print_aspect_ratio, 24, ""},
   };
   // A mismatch does not stop the loop, so one run reports every wrong row. The value is added to
   // the message because the compared expression reads the same for each of them.
   for (const name_row &row : rows)
      EXPECT_EQ(print(row.printer, row.value), row.expected) << "value " << row.value;
}

// The language changes between prints with nothing rebuilt, so a name has to be looked up when it
// is printed. The last line sets English back, and since the checks are EXPECT ones a mismatch
// does not skip it.
TEST_F(menu_setting_print_test, catalogue_names_follow_the_users_language)
{
   *msg_language_ptr() = MSG_LANGUAGE_GERMAN;
   // The same value gives Screenshots in the English table above.
   EXPECT_EQ(print(setting_print_thumbnails, 1), "Bildschirmfotos");
   EXPECT_EQ(print(setting_print_language, 4), "Deutsch");
   // Literal names are the same in every language.
   EXPECT_EQ(print(setting_print_xmb_layout, 1), "Console");
   EXPECT_EQ(print(setting_print_rotation, 1), "90 deg");
   *msg_language_ptr() = MSG_LANGUAGE_ENGLISH;
}

// A special value may replace the number, as NATIVE does for 0, or stand beside it, as in "-1
// (Auto)". The neighbouring ordinary values are checked too, so that a label cannot spread to
// them.
TEST_F(menu_setting_print_test, numbers_with_special_values)
{
   EXPECT_EQ(print_int(setting_print_state_slot, -1), "-1 (Auto)");
   EXPECT_EQ(print_int(setting_print_state_slot, 0), "0");
   EXPECT_EQ(print_int(setting_print_state_slot, 7), "7");
   // This buffer length has two special values: -16 stands for automatic and 0 for off. It has to
   // be read as signed for the first to be recognised.
   EXPECT_EQ(print_int(setting_print_wasapi_buffer, -16), "Auto");
   EXPECT_EQ(print_int(setting_print_wasapi_buffer, 0), "0 (Off)");
   EXPECT_EQ(print_int(setting_print_wasapi_buffer, 256), "256");
   EXPECT_EQ(print(setting_print_monitor_index, 0), "0 (Auto)");
   EXPECT_EQ(print(setting_print_monitor_index, 2), "2");
   EXPECT_EQ(print(setting_print_crt_super, 0), "NATIVE");
   EXPECT_EQ(print(setting_print_crt_super, 1), "DYNAMIC");
   EXPECT_EQ(print(setting_print_crt_super, 3840), "3840");
   // Zero switches the autosave off, so it shows as OFF and not as "0 seconds".
   EXPECT_EQ(print(setting_print_autosave_interval, 0), "OFF");
   EXPECT_EQ(print(setting_print_autosave_interval, 10), "10 seconds");

   // The fraction is scaled to 255 and cut, not rounded: 0.5 * 255 = 127.5 shows as 127.
   for (const auto &row : {std::make_pair(1.0f, "255"), std::make_pair(0.5f, "127"), std::make_pair(0.0f, "0")})
   {
      float value = row.first;
      struct setting_record r = {};
      r.value.fraction = &value;
      EXPECT_EQ(run(setting_print_color_byte, &r), row.second);
   }

   // A state slot's text is cut to the buffer, as every printer's is.
   int32_t slot = -1;
   struct setting_record r = {};
   r.value.integer = &slot;
   // Five bytes hold four characters and the terminator, so "-1 (Auto)" ends after the bracket.
   // The buffer starts uninitialised, which means the terminator must come from the printer.
   char s[5];
   setting_print_state_slot(&r, s, sizeof(s));
   EXPECT_STREQ(s, "-1 (");
}

// The multiple appears only when the division leaves no remainder. 640 / 320 is exactly 2, while
// 641 leaves 1 and shows as a bare number.
TEST_F(menu_setting_print_test, viewport_sizes_show_their_multiple_of_the_cores_size)
{
   // This points at the live geometry, so a change made through it counts from the next print on.
   struct kelo_game_geometry *geometry = &runloop_av_info_ptr()->geometry;
   geometry->base_w = 320;
   geometry->base_h = 240;
   EXPECT_EQ(print(setting_print_viewport_width, 640), "640 (2x)");
   EXPECT_EQ(print(setting_print_viewport_width, 641), "641");
   EXPECT_EQ(print(setting_print_viewport_height, 720), "720 (3x)");
   // As a width, 640 is twice 320; as a height, 640 / 240 leaves 160. The bare number shows that
   // the height printer divides by the height and not by the width.
   EXPECT_EQ(print(setting_print_viewport_height, 640), "640");
   // Before a core has given its size there is nothing to divide by.
   geometry->base_w = 0;
   geometry->base_h = 0;
   // With a base size of 0 the printer must skip the division, because an integer division by zero
   // would end the program.
   EXPECT_EQ(print(setting_print_viewport_width, 640), "640");
   EXPECT_EQ(print(setting_print_viewport_height, 480), "480");
}

// The automatic printer takes its numbers from the video front's frame times and not from the
// record, whose value pointer is null here. The record itself still has to exist, as the last test
// shows.
TEST_F(menu_setting_print_test, the_measured_refresh_rate_needs_two_samples_and_keeps_the_menu_redrawing)
{
   struct setting_record r = {};
   EXPECT_EQ(run(setting_print_refresh_rate_polled, &r), "0.000 Hz") << "no driver rate";
   struct video_front_state *video = video_front_state_ptr();
   // Clearing the flag here lets the checks in the loop speak for the automatic printer alone.
   menu_animation_control(MENU_ANIMATION_CTL_CLEAR_ACTIVE);
   for (uint64_t count : {0u, 1u})
   {
      video->frame_time_count = count;
      // The sample slot holds a believable time even when the count is 0, so a printer that
      // ignored the count would show a rate in place of N/A.
      video->frame_time_samples[0] = 20000;
      EXPECT_EQ(run(setting_print_refresh_rate_auto, &r), "N/A") << count;
      EXPECT_FALSE(menu_animation_active);
   }
   // The times alternate between 22000 and 18000 microseconds. Their mean is 20000, and 1000000 /
   // 20000 gives 50 Hz. The squared differences add up to 16000000; divided by 3, one less than
   // the count, the root is about 2309, which is 11.5% of the mean. Dividing by 4 would give
   // 10.0%.
   for (int i = 0; i < 4; i++)
      video->frame_time_samples[i] = i % 2 ? 18000 : 22000;
   video->frame_time_count = 4;
   EXPECT_EQ(run(setting_print_refresh_rate_auto, &r), "50.000 Hz (11.5% dev, 4 samples)");
   // A measured rate goes on changing while it is on screen, so printing one marks the menu as
   // animated. The N/A case above must not do that.
   EXPECT_TRUE(menu_animation_active);
}

// The record's index offset picks the user, and the configuration maps that user to a pad. The
// record's own value stays 0 throughout and has no part in the text.
TEST_F(menu_setting_print_test, pad_indices_name_the_connected_pads)
{
   struct settings *settings = config_get_ptr();
   // Users 0 to 2 start on the pads of the same number, so the offsets below can be read as pad
   // numbers until the map changes.
   settings->uints.input_joypad_map[0] = 0;
   settings->uints.input_joypad_map[1] = 1;
   settings->uints.input_joypad_map[2] = 2;
   EXPECT_EQ(print(setting_print_joypad_index, 0, 0), "Disabled") << "no pad";

   input_config_set_device_name(0, "Pad");
   EXPECT_EQ(print(setting_print_joypad_index, 0, 0), "Pad");
   // Two pads now share a device name, so a number is added to tell them apart: pad 0 shows #1 and
   // pad 1 shows #2. With a single such pad the name stood alone.
   input_config_set_device_name(1, "Pad");
   input_config_set_device_display_name(1, "Shown Pad");
   EXPECT_EQ(print(setting_print_joypad_index, 0, 0), "Pad (#1)");
   // The number is there although the shown names differ, so pads are compared by device name and
   // not by display name.
   EXPECT_EQ(print(setting_print_joypad_index, 0, 1), "Shown Pad (#2)") << "the display name first";
   EXPECT_EQ(print(setting_print_joypad_index, 0, 2), "Disabled") << "past the pads connected";
   // A gap ends the run of connected pads.
   input_config_set_device_name(3, "Far");
   // User 2 moves to pad 3, which has a name, but pad 2 has none. The count of connected pads
   // stops at 2, so pad 3 lies past it.
   settings->uints.input_joypad_map[2] = 3;
   EXPECT_EQ(print(setting_print_joypad_index, 0, 2), "Disabled");
   // An offset of 16 writes nothing at all, unlike a valid user without a pad, who gets Disabled.
   EXPECT_EQ(print(setting_print_joypad_index, 0, 16), "") << "no such user";
}

// The index offset selects both the configured device and the port whose types are searched. A
// name published for the port wins; the fixed names serve when it has none.
TEST_F(menu_setting_print_test, device_types_take_the_cores_names_else_the_fixed_ones)
{
   struct settings *settings = config_get_ptr();
   // No port types are published yet, so only the fixed names can answer. 257 is Unknown although
   // its low byte is 1, the number of KeloPad: the whole number has to match.
   const struct
   {
      unsigned device;
      const char *expected;
   } fixed[] = {{0, "None"}, {1, "KeloPad"}, {5, "KeloPad w/ Analog"}, {3, "Unknown"}, {257, "Unknown"}};
   for (const auto &row : fixed)
   {
      settings->uints.input_kelora_device[1] = row.device;
      EXPECT_EQ(print(setting_print_device_type, 0, 1), row.expected) << row.device;
   }

   static const struct kelo_controller_type types[] = {{"Gamepad", 1}, {"Light Gun", 260}, {"", 5}};
   // Port 0 publishes nothing and port 1 publishes three types, so one table serves both the found
   // and the missing case.
   struct kelo_controller_info ports[2] = {{nullptr, 0}, {types, 3}};
   struct system_record *system = runloop_system_info_ptr();
   system->port_types.data = ports;
   system->port_types.size = 2;
   settings->uints.input_kelora_device[1] = 260;
   EXPECT_EQ(print(setting_print_device_type, 0, 1), "Light Gun");
   settings->uints.input_kelora_device[1] = 1;
   // Device 1 was KeloPad a moment ago; the core's own name now takes its place.
   EXPECT_EQ(print(setting_print_device_type, 0, 1), "Gamepad");
   settings->uints.input_kelora_device[1] = 5;
   EXPECT_EQ(print(setting_print_device_type, 0, 1), "KeloPad w/ Analog") << "an empty name is no name";
   settings->uints.input_kelora_device[0] = 260;
   EXPECT_EQ(print(setting_print_device_type, 0, 0), "Unknown") << "port 0 published no types";
   // The port table lives on this function's stack, so the system record must let go of it before
   // the test returns.
   system->port_types.data = nullptr;
   system->port_types.size = 0;
}

// The first three texts show the operand in decimal and then in unpadded capital hex: 255 is FF
// and 16 is 10. The comparisons with the previous value leave the operand out, so the 9 passed to
// them appears nowhere.
TEST_F(menu_setting_print_test, search_texts_and_the_memory_browser)
{
   EXPECT_EQ(print(setting_print_search_exact, 255), "Equal to 255 (FF)");
   EXPECT_EQ(print(setting_print_search_eqplus, 16), "Equal to Before+16 (10)");
   EXPECT_EQ(print(setting_print_search_eqminus, 1), "Equal to Before-1 (1)");
   EXPECT_EQ(print(setting_print_search_lt, 9), "Less Than Before");
   EXPECT_EQ(print(setting_print_search_gt, 9), "Greater Than Before");
   EXPECT_EQ(print(setting_print_search_lte, 9), "Less Than or Equal To Before");
   EXPECT_EQ(print(setting_print_search_gte, 9), "Greater Than or Equal To Before");
   EXPECT_EQ(print(setting_print_search_eq, 9), "Equal to Before");
   EXPECT_EQ(print(setting_print_search_neq, 9), "Not Equal to Before");
   // No search runs: nothing was read at the address.
   EXPECT_EQ(print(setting_print_browse_memory, 0x100), "Prev: 0 Curr: 0");
}

// A fixed number of stars keeps the length hidden: passwords of 1 and of 40 characters look alike.
TEST_F(menu_setting_print_test, a_password_shows_as_eight_stars_whatever_its_length)
{
   for (const char *password : {"x", "0123456789012345678901234567890123456789"})
   {
      char value[64];
      strcpy(value, password);
      struct setting_record r = {};
      r.value.string = value;
      EXPECT_EQ(run(setting_print_password, &r), "********") << strlen(password);
   }
   // An empty password shows as nothing, so the menu still tells a missing password from a set
   // one.
   char empty[4] = "";
   struct setting_record r = {};
   r.value.string = empty;
   EXPECT_EQ(run(setting_print_password, &r), "");
}

TEST_F(menu_setting_print_test, the_generic_printers)
{
   // The largest 32-bit number would come out as -1 if it were formatted as signed.
   EXPECT_EQ(print(setting_print_uint, 4294967295u), "4294967295");
   // This printer pads the hex part to eight digits, which the search texts do not.
   EXPECT_EQ(print(setting_print_uint_hex, 255), "255 (000000FF)");
   // 20971520 / 1048576 is exactly 20. One byte less than a megabyte gives 0, so the division cuts
   // and does not round.
   EXPECT_EQ(print(setting_print_megabytes, 20971520), "20");
   EXPECT_EQ(print(setting_print_megabytes, 1048575), "0");
   EXPECT_EQ(print(setting_print_enum_text, 3, MSG_LANGUAGE_NAME_FIRST), "Spanish") << "value plus the base";
   EXPECT_EQ(print_int(setting_print_int, -42), "-42");
   EXPECT_EQ(print(setting_print_ellipsis, 0), "...");

   float fraction = 1.5f;
   struct setting_record f = {};
   f.value.fraction = &fraction;
   // The record brings its own number format, so the count of decimals belongs to the setting and
   // not to the printer.
   f.rounding_fraction = "%.3f";
   EXPECT_EQ(run(setting_print_float, &f), "1.500");

   bool flag = true;
   struct setting_record b = {};
   b.value.boolean = &flag;
   b.on_label = "ON";
   b.off_label = "OFF";
   EXPECT_EQ(run(setting_print_bool, &b), "ON");
   flag = false;
   EXPECT_EQ(run(setting_print_bool, &b), "OFF");

   // The path printer drops both the folder and the extension. The other two show the same text in
   // full.
   char path[64] = "C:\\games\\snes\\Some Game.sfc";
   struct setting_record p = {};
   p.value.string = path;
   EXPECT_EQ(run(setting_print_path, &p), "Some Game");
   EXPECT_EQ(run(setting_print_dir, &p), path);
   EXPECT_EQ(run(setting_print_string, &p), path);
   // The record points at this array, so shortening it here changes what the next prints see. Only
   // the directory printer then falls back to the text for an empty path; the string printer
   // leaves it unused.
   path[0] = '\0';
   p.empty_path = "<Content dir>";
   EXPECT_EQ(run(setting_print_dir, &p), "<Content dir>");
   EXPECT_EQ(run(setting_print_string, &p), "");
}

TEST_F(menu_setting_print_test, a_bind_shows_with_the_bind_of_its_users_pad)
{
   struct settings *settings = config_get_ptr();
   // A copy is printed, so clearing its key leaves the live bind of user 2 alone.
   struct input_bind bind = input_config_binds[1][0];
   bind.key = 0;
   struct setting_record r = {};
   r.value.keybind = &bind;
   r.index_offset = 1;
   // Pad 16 is past the last one that has a profile, and with no key either the text is only
   // dashes.
   settings->uints.input_joypad_map[1] = 16;
   EXPECT_EQ(run(setting_print_bind, &r), "---") << "no pad above 15";

   // User 2 plays on pad 3, whose profile binds this id to button 4.
   struct input_bind *profile = &input_autoconf_binds[3][bind.id];
   // The profile is global, so the entry is kept and written back at the end.
   struct input_bind kept = *profile;
   profile->joykey = 4;
   // Without an axis, the button is the only pad control left in the profile entry.
   profile->joyaxis = AXIS_NONE;
   settings->uints.input_joypad_map[1] = 3;
   std::string with_pad = run(setting_print_bind, &r);
   // Searching backwards from position 0 can only match at the start, so this is a prefix test.
   // The button's own text after it is left open.
   EXPECT_EQ(with_pad.rfind("Auto: ", 0), 0u) << with_pad;
   *profile = kept;
}

// A null record must leave the buffer untouched, which differs from writing an empty text: that
// would wipe the old content. The list is kept by hand, so a new printer has to be added to it.
TEST_F(menu_setting_print_test, without_a_record_nothing_is_written)
{
   const setting_print_t printers[] = {
      setting_print_streaming_mode,
      setting_print_stream_quality,
      setting_print_record_quality,
      setting_print_thumbnails,
      setting_print_timedate_style,
      setting_print_kgui_color_theme,
      setting_print_kgui_downscaler,
      setting_print_kgui_upscale,
      setting_print_ticker_type,
      setting_print_xmb_icon_theme,
      setting_print_xmb_layout,
      setting_print_glui_color_theme,
      setting_print_xmb_color_theme,
      setting_print_xmb_shader_pipeline,
      setting_print_rotation,
      setting_print_crt_switchres,
      setting_print_resampler_quality,
      setting_print_analog_dpad_mode,
      setting_print_menu_toggle_combo,
      setting_print_share_digital,
      setting_print_share_analog,
      setting_print_poll_type,
      setting_print_log_level,
      setting_print_language,
      setting_print_aspect_ratio,
      setting_print_state_slot,
      setting_print_monitor_index,
      setting_print_wasapi_buffer,
      setting_print_crt_super,
      setting_print_autosave_interval,
      setting_print_color_byte,
      setting_print_viewport_width,
      setting_print_viewport_height,
      setting_print_refresh_rate_polled,
      setting_print_refresh_rate_auto,
      setting_print_joypad_index,
      setting_print_device_type,
      setting_print_search_exact,
      setting_print_search_eqplus,
      setting_print_search_eqminus,
      setting_print_search_lt,
      setting_print_search_gt,
      setting_print_search_lte,
      setting_print_search_gte,
      setting_print_search_eq,
      setting_print_search_neq,
      setting_print_browse_memory,
      setting_print_password,
      setting_print_uint,
      setting_print_uint_hex,
      setting_print_megabytes,
      setting_print_enum_text,
      setting_print_int,
      setting_print_float,
      setting_print_bool,
      setting_print_path,
      setting_print_dir,
      setting_print_string,
      setting_print_bind,
      setting_print_ellipsis,
   };
   for (setting_print_t printer : printers)
   {
      // The old text makes a stray write visible, even one of a lone terminator.
      char s[8] = "kept";
      printer(nullptr, s, sizeof(s));
      EXPECT_STREQ(s, "kept");
   }
   // The automatic refresh rate printer must not ask for a redraw either when it has no record to
   // print.
   EXPECT_FALSE(menu_animation_active);
}
} // namespace
