/*
 * Checks the lists whose rows come from changing data: value ranges of settings, core options,
 * mixer streams, networks, shaders, cheats, controls, music files and display modes. A test
 * typically reshapes global state, calls fill and compares the returned rows. It then reads ticks
 * and directory indices from info, which keeps the latest request. Many row types are a base
 * number plus an index, so the tests check where such a block of numbers starts and ends. Tests
 * that replace binds or the display server put the old ones back themselves.
 */
#include "menu/menu_displaylist.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "cheat_manager.h"
#include "config/configuration.h"
#include "config/configuration_binds.h"
#include "input/input_binds.h"
#include "input/input_front.h"
#include "menu/menu_driver.h"
#include "menu/menu_shader.h"
#include "gfx/video_driver.h"
#include "gfx/video_front_state.h"
#include "gfx/video_shader_parse.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/lists/file_list.h"
#include "kelora-common/lists/string_list.h"
#include "kelora.h"
#include "menu/cbs/menu_cbs.h"
#include "menu/menu_entries.h"
#include "menu/menu_setting.h"
#include "runloop.h"
#include "tests/menu/menu_cbs_test_support.h"
#include "tests/menu/menu_displaylist_test_support.h"
#include "tests/menu/menu_test_video.h"
#include "tests/support/test_support.h"

namespace
{
using rows = std::vector<displaylist_row>;

// Adds helpers that look at the callbacks and indices behind the rows, which the row comparison
// does not cover. The core options are shut down before the base class is torn down, and that also
// happens after tests that did not start them. gtest builds a new fixture for each test, so the
// scratch directory is new each time.
class displaylist_options_test : public displaylist_test
{
protected:
   void TearDown() override
   {
      runloop_ctl(RUNLOOP_CTL_CORE_OPTIONS_DEINIT, nullptr);
      displaylist_test::TearDown();
   }

   // path says what the list is about, such as a setting's number or "core_option_3", and
   // request_type says which mixer stream is asked for. path is copied because the texts of a
   // request are freed at the start of the next fill.
   rows fill(enum displaylist_type type, const char *path = nullptr, unsigned request_type = 0)
   {
      displaylist_request_free_texts(&info);
      info = request();
      // Each list empties the level first: the rows of the last fill go.
      info.path = path ? strdup(path) : nullptr;
      info.type = request_type;
      EXPECT_TRUE(displaylist_fill(type, &info)) << type;
      return displaylist_rows(info.list);
   }

   // The rows whose callbacks are ticked.
   std::vector<size_t> ticked(void)
   {
      // Reads info.list, so the answer belongs to the latest fill. Rows without callbacks count as
      // not ticked.
      std::vector<size_t> out;
      for (size_t i = 0; i < info.list->size; i++)
      {
         auto *cbs = (struct menu_entry_callbacks *)info.list->entries[i].action_data;
         if (cbs && cbs->checked)
            out.push_back(i);
      }
      return out;
   }

   // The number a row carries beside its text: the value itself in an unsigned range, and the
   // position of the value for a core option.
   std::vector<unsigned> dir_indices(void)
   {
      std::vector<unsigned> out;
      for (size_t i = 0; i < info.list->size; i++)
         out.push_back(info.list->entries[i].dir_index);
      return out;
   }

   // A number setting of the real list, reshaped for the walk.
   struct setting_record *number_setting(const char *name, double min, double max, float step, bool enforce_max)
   {
      // An unknown name fails the test and returns null, so callers have to ASSERT on the result
      // before using it.
      struct setting_record *setting = setting_lookup_by_name(name);
      EXPECT_NE(setting, nullptr) << name;
      if (!setting)
         return nullptr;
      setting->enforce_minrange = true;
      setting->enforce_maxrange = enforce_max;
      setting->min = min;
      setting->max = max;
      setting->step = step;
      // A text handler would turn "2" into something like "2 (Warning)". Without one, the rows
      // show the bare numbers.
      setting->get_string_representation = nullptr;
      return setting;
   }

   std::string enum_path(const struct setting_record *setting)
   {
      // The dropdown lists receive their setting as this number in decimal text, and each row
      // repeats it as its label.
      return std::to_string((int)setting->enum_idx);
   }

   void start_core_options(void)
   {
      ASSERT_TRUE(menu_test_core_options_start(options_file));
   }


   // Must stay declared before options_file, whose initialiser calls dir.file: members are built
   // in the order of their declaration.
   test_scratch_dir dir;
   std::string options_file = dir.file("options.cfg");
};

std::vector<std::string> paths(const rows &list)
{
   std::vector<std::string> out;
   for (const displaylist_row &row : list)
      out.push_back(row.path);
   return out;
}

TEST_F(displaylist_options_test, a_uint_range_lists_each_step_with_the_current_value_ticked)
{
   struct setting_record *setting = number_setting("kelora_log_level", 0, 3, 1, true);
   ASSERT_NE(setting, nullptr);
   // The lines below write through the unsigned_integer member, so the record has to be of the
   // matching type.
   ASSERT_EQ(setting->type, (unsigned)SETTING_UINT);
   *setting->value.unsigned_integer = 2;
   std::string label = enum_path(setting);
   rows list = fill(DL_DROPDOWN, label.c_str());
   EXPECT_EQ(list, (rows{{"0", label, 118}, {"1", label, 118}, {"2", label, 118}, {"3", label, 118}}));
   EXPECT_EQ(dir_indices(), (std::vector<unsigned>{0, 1, 2, 3}));
   EXPECT_EQ(ticked(), (std::vector<size_t>{2}));

   // Only the integer part of each step counts.
   setting->step = 0.5f;
   list = fill(DL_DROPDOWN_SPECIAL, label.c_str());
   EXPECT_EQ(paths(list), (std::vector<std::string>{"0", "0", "1", "1", "2", "2", "3"}));
   EXPECT_EQ(dir_indices(), (std::vector<unsigned>{0, 0, 1, 1, 2, 2, 3}));
   EXPECT_EQ(list[0].type, 123u);
   EXPECT_EQ(ticked(), (std::vector<size_t>{4}));
}

// Uses the record as the settings list built it, with its text handler, where the other range
// tests clear the handler.
TEST_F(displaylist_options_test, the_handler_text_names_each_row_and_the_value_is_kept)
{
   struct setting_record *setting = setting_lookup_by_name("kelora_log_level");
   ASSERT_NE(setting, nullptr);
   ASSERT_NE(setting->get_string_representation, nullptr);
   *setting->value.unsigned_integer = 1;
   std::string label = enum_path(setting);
   rows list = fill(DL_DROPDOWN, label.c_str());
   EXPECT_EQ(paths(list), (std::vector<std::string>{"0 (Debug)", "1 (Info)", "2 (Warning)", "3 (Error)"}));
   EXPECT_EQ(ticked(), (std::vector<size_t>{1}));
   // The handler produced a text for all four values, and the setting must still hold the 1 it had
   // before the fill.
   EXPECT_EQ(*setting->value.unsigned_integer, 1u);
}

TEST_F(displaylist_options_test, long_ranges_stay_whole_up_to_the_cap_and_end_beyond_float_precision)
{
   // Without an enforced maximum the walk goes to 999.
   struct setting_record *setting = number_setting("kelora_log_level", 0, 3, 1, false);
   ASSERT_NE(setting, nullptr);
   std::string label = enum_path(setting);
   // Steps of 1 from 0 to 999 make 1000 rows. The record's maximum of 3 has no effect, because it
   // is not enforced.
   EXPECT_EQ(fill(DL_DROPDOWN, label.c_str()).size(), 1000u);
   // The same for an int: the record stands in as one.
   int32_t number = 7;
   setting->type = SETTING_INT;
   setting->value.integer = &number;
   rows ints = fill(DL_DROPDOWN, label.c_str());
   ASSERT_EQ(ints.size(), 1000u);
   EXPECT_EQ(ints[999], (displaylist_row{"999", label, 117}));
   EXPECT_EQ(ticked(), (std::vector<size_t>{7}));
   // The reshaped record points at the local number and calls itself an int. Rebuilding the
   // settings replaces it, so the pointer in setting must be looked up again before use.
   rebuild_settings();

   // A 32-bit range: 4096 rows around the current value, and the walk
   // ends although a float step stops growing past 2^24.
   setting = number_setting("kelora_log_level", 0, 4294967295.0, 1, true);
   *setting->value.unsigned_integer = 20000000;
   // Half of the 4096 rows lie before the current value, so the window starts at 19997952, ends at
   // 20002047 and has the value at index 2048. The range lies above 2^24, where adding 1 to a
   // float can give back the same float.
   rows list = fill(DL_DROPDOWN, label.c_str());
   ASSERT_EQ(list.size(), 4096u);
   EXPECT_EQ(list.front().path, std::to_string(20000000 - 2048));
   EXPECT_EQ(ticked(), (std::vector<size_t>{2048}));

   // Near the top the window stays inside the range.
   *setting->value.unsigned_integer = 4294967295u;
   // A window centred on the maximum would run past the end of the range. It is moved down
   // instead, starts at 4294963200 and has the current value in its last row.
   list = fill(DL_DROPDOWN, label.c_str());
   ASSERT_EQ(list.size(), 4096u);
   EXPECT_EQ(info.list->entries[4095].dir_index, 4294967295u);
   EXPECT_EQ(ticked(), (std::vector<size_t>{4095}));

   // A maximum below the minimum lists nothing.
   setting = number_setting("kelora_log_level", 5, 3, 1, true);
   EXPECT_TRUE(fill(DL_DROPDOWN, label.c_str()).empty());
}

TEST_F(displaylist_options_test, a_float_ticks_the_step_within_a_hundredth)
{
   // No float setting is listed yet: a uint record stands in as one.
   float value = 0;
   struct setting_record *setting = number_setting("kelora_log_level", 0, 1, 0.1f, true);
   ASSERT_NE(setting, nullptr);
   setting->type = SETTING_FLOAT;
   // The record points at the local value, so each assignment in the loop below changes the
   // setting without another lookup.
   setting->value.fraction = &value;
   std::string label = enum_path(setting);
   // Steps of 0.1 from 0 to 1 make eleven rows. 0.505 is 0.005 away from 0.50 and ticks row 5,
   // while 0.55 is 0.05 away from both neighbours and ticks none. A tolerance is needed since 0.1
   // has no exact binary form and a test for equality could miss a step.
   const struct
   {
      float value;
      std::vector<size_t> ticked;
   } cases[] = {{0.505f, {5}}, {0.55f, {}}, {1.0f, {10}}};
   for (const auto &c : cases)
   {
      value = c.value;
      rows list = fill(DL_DROPDOWN, label.c_str());
      ASSERT_EQ(list.size(), 11u);
      EXPECT_EQ(list[5].path, "0.50");
      EXPECT_EQ(list[5].type, 116u);
      // A float row does not carry its value here: row 5 holds 0, where an unsigned range would
      // hold 5.
      EXPECT_EQ(info.list->entries[5].dir_index, 0u);
      EXPECT_EQ(ticked(), c.ticked) << c.value;
   }
}

// The number in the path is a row number of the options list. While the game-options row stands
// first, the option's index is one less, so row 3 is option 2. With that row off, the number is
// the index itself, so 1 is option 1. The label of each value row holds the option's index.
TEST_F(displaylist_options_test, core_option_values_follow_the_path_index)
{
   start_core_options();
   config_get_ptr()->bools.game_specific_options = true;
   // The game-options row comes first: row 3 is option 2.
   rows list = fill(DL_DROPDOWN, "core_option_3");
   EXPECT_EQ(list, (rows{{"low", "2", 114}, {"high", "2", 114}}));
   EXPECT_EQ(ticked(), (std::vector<size_t>{0}));

   config_get_ptr()->bools.game_specific_options = false;
   list = fill(DL_DROPDOWN, "core_option_1");
   EXPECT_EQ(paths(list), (std::vector<std::string>{"red", "green", "blue"}));
   EXPECT_EQ(dir_indices(), (std::vector<unsigned>{0, 1, 2}));

   // The special list always counts the game-options row.
   list = fill(DL_DROPDOWN_SPECIAL, "core_option_2");
   // Row 2 is option 1 here although the switch is off. By the same count row 0 falls before the
   // first option, and row 4 would be option 3, one past the last.
   EXPECT_EQ(list, (rows{{"red", "1", 119}, {"green", "1", 119}, {"blue", "1", 119}}));

   // Indices outside the options append nothing.
   for (const char *path :
        {"core_option_0", "core_option_4", "core_option_99999999999", "core_option_", "core_option_x"})
      EXPECT_TRUE(fill(DL_DROPDOWN_SPECIAL, path).empty()) << path;
   // With the switch off this list takes the number as it stands, and with three options, 0 to 2,
   // index 3 is already outside.
   EXPECT_TRUE(fill(DL_DROPDOWN, "core_option_3").empty());
}

// Before the core options are started, a placeholder stands in the list. Afterwards the option
// rows count up from 65536 by the option's index. The game-options row has a type outside that
// count, so turning it off takes the list from four rows to three without renumbering the options.
TEST_F(displaylist_options_test, core_options_list_their_descriptions_after_the_game_options_row)
{
   config_get_ptr()->bools.game_specific_options = true;
   EXPECT_EQ(fill(DL_CORE_OPTIONS), (rows{{"No core options available.", "no_core_options_available", 65535}}));
   EXPECT_TRUE(info.push);
   EXPECT_FALSE(info.refresh_indices);

   start_core_options();
   EXPECT_EQ(fill(DL_CORE_OPTIONS), (rows{{"Create game-options file", "game_specific_options_create", 20480},
                                          {"Option A", "", 65536},
                                          {"Option B", "", 65537},
                                          {"Option C", "", 65538}}));
   config_get_ptr()->bools.game_specific_options = false;
   EXPECT_EQ(fill(DL_CORE_OPTIONS).size(), 3u);
}

TEST_F(displaylist_options_test, mixer_streams_and_their_actions)
{
   rows list = fill(DL_AUDIO_MIXER_SETTINGS);
   ASSERT_EQ(list.size(), 16u);
   // The line break at the end of text and label is part of the expected value. The type is 490
   // plus the stream's index, which gives 505 for the sixteenth stream.
   EXPECT_EQ(list[0], (displaylist_row{"Mixer Stream #1 :\n", "audio_mixer_stream_0\n", 490}));
   EXPECT_EQ(list[15], (displaylist_row{"Mixer Stream #16 :\n", "audio_mixer_stream_15\n", 505}));

   // Stream 3's row has type 493; its actions are asked with 20 more.
   list = fill(DL_MIXER_STREAM_ACTIONS, nullptr, 513);
   // 513 is 493 plus 20 and so means stream 3. Each action has its own base, 20 apart: stop 530,
   // remove 550, play 570, looped 590, sequential 610 and volume 630. Adding the stream's index
   // gives the row's type, as in 570 + 3 = 573.
   EXPECT_EQ(list, (rows{{"Play", "mixer_stream_3_action_play", 573},
                         {"Play (Looped)", "mixer_stream_3_action_play_looped", 593},
                         {"Play (Sequential)", "mixer_stream_3_action_play_sequential", 613},
                         {"Stop", "mixer_stream_3_action_stop", 533},
                         {"Remove", "mixer_stream_3_action_remove", 553},
                         {"Volume", "mixer_stream_3_action_volume", 633}}));
   EXPECT_TRUE(info.reset_selection);
   // Valid requests run from 510 for stream 0 to 525 for stream 15. 509 and 526 are the numbers
   // just outside, and 0 is a request without a type.
   for (unsigned type : {509u, 526u, 0u})
      EXPECT_TRUE(fill(DL_MIXER_STREAM_ACTIONS, nullptr, type).empty()) << type;
}

TEST_F(displaylist_options_test, wifi_without_networks_and_the_scan_completion)
{
   strlcpy(config_get_ptr()->arrays.wifi_driver, "null", sizeof(config_get_ptr()->arrays.wifi_driver));
   EXPECT_EQ(fill(DL_WIFI_SETTINGS), (rows{{"No networks found.", "no_networks_found", 0}}));

   auto names = [](std::vector<const char *> texts) {
      struct string_list *list = string_list_new();
      for (const char *text : texts)
         string_list_append(list, text, {});
      return list;
   };
   // Elsewhere in the menu the completion leaves the rows alone.
   menu_wifi_networks_refresh(nullptr, names({"home"}), nullptr, nullptr);
   EXPECT_EQ(displaylist_rows(menu_selection_list()), (rows{{"No networks found.", "no_networks_found", 0}}));

   // Puts the network list on top of the menu stack. Only then does the completion replace the
   // rows, where the same call before this line left them alone.
   menu_list_add_entry(menu_stack_list(), "", "deferred_wifi_settings_list", (msg_enum)0, 0, 0, 0);
   menu_wifi_networks_refresh(nullptr, names({"home", "cafe"}), nullptr, nullptr);
   EXPECT_EQ(displaylist_rows(menu_selection_list()),
             (rows{{"home", "connect_wifi", 147}, {"cafe", "connect_wifi", 147}}));
   // A scan that found no memory for its names empties the list.
   menu_wifi_networks_refresh(nullptr, nullptr, nullptr, nullptr);
   EXPECT_TRUE(displaylist_rows(menu_selection_list()).empty());
}

TEST_F(displaylist_options_test, the_shader_menu_lists_three_rows_per_pass)
{
   menu_shader_setup();
   struct video_shader *shader = menu_shader_get();
   ASSERT_NE(shader, nullptr);
   shader->passes = 2;
   rows list = fill(DL_SHADER_OPTIONS);
   // Eight fixed rows, index 0 to 7, are followed by three for each pass: 8 + 2 * 3 = 14. The
   // three kinds of pass row count from 409, 435 and 461 by the pass number, so pass 1 has 410,
   // 436 and 462.
   ASSERT_EQ(list.size(), 14u);
   EXPECT_EQ(list[0], (displaylist_row{"Apply Changes", "shader_apply_changes", 126}));
   EXPECT_EQ(list[3], (displaylist_row{"Save Core Preset", "null", 126}));
   EXPECT_EQ(list[7], (displaylist_row{"Shader Passes", "video_shader_num_passes", 0}));
   EXPECT_EQ(rows(list.begin() + 8, list.end()), (rows{{"Shader #0", "video_shader_pass", 409},
                                                       {"Shader #0 Filter", "video_shader_filter_pass", 435},
                                                       {"Shader #0 Scale", "video_shader_scale_pass", 461},
                                                       {"Shader #1", "video_shader_pass", 410},
                                                       {"Shader #1 Filter", "video_shader_filter_pass", 436},
                                                       {"Shader #1 Scale", "video_shader_scale_pass", 462}}));
   EXPECT_TRUE(info.push);
   // The menu's shader is shared, so its pass count goes back to 0 once the rows have been
   // checked.
   shader->passes = 0;

   EXPECT_EQ(fill(DL_SHADER_PARAMETERS), (rows{{"No shader parameters.", "no_shader_parameters.", 0}}));
}

// The running shader's parameters, each row bound as a parameter with its
// setting, from 153 for the shader and 281 for the preset.
TEST_F(displaylist_options_test, shader_parameters_are_the_running_shaders)
{
   menu_test_video_install();
   // calloc zeroes the structure, so only the count and the two ids have to be filled in.
   menu_test_running_shader = (struct video_shader *)calloc(1, sizeof(struct video_shader));
   menu_test_running_shader->num_parameters = 2;
   strlcpy(menu_test_running_shader->parameters[0].id, "gamma", sizeof(menu_test_running_shader->parameters[0].id));
   strlcpy(menu_test_running_shader->parameters[1].id, "scanlines", sizeof(menu_test_running_shader->parameters[1].id));
   const struct
   {
      enum displaylist_type type;
      unsigned base;
   } cases[] = {{DL_SHADER_PARAMETERS, 153}, {DL_SHADER_PRESET_PARAMETERS, 281}};
   for (const auto &c : cases)
   {
      // Builds the request by hand because fill has no parameter for a label, and the label given
      // here is expected back in each row.
      displaylist_request_free_texts(&info);
      info = request();
      info.label = strdup("deferred_video_shader_parameters");
      ASSERT_TRUE(displaylist_fill(c.type, &info));
      EXPECT_EQ(displaylist_rows(info.list), (rows{{"gamma", "deferred_video_shader_parameters", c.base},
                                                   {"scanlines", "deferred_video_shader_parameters", c.base + 1}}));
      for (size_t i = 0; i < info.list->size; i++)
      {
         auto *cbs = (struct menu_entry_callbacks *)info.list->entries[i].action_data;
         ASSERT_NE(cbs, nullptr);
         EXPECT_EQ(cbs->enum_idx, MSG_SHADER_PARAMETERS_ENTRY);
         EXPECT_NE(cbs->action_left, nullptr) << c.base + i;
         EXPECT_NE(cbs->action_right, nullptr) << c.base + i;
      }
      EXPECT_TRUE(info.push);
   }
   menu_test_video_remove();
   // With the test video removed no shader is running, and the placeholder takes the place of the
   // parameters again.
   EXPECT_EQ(fill(DL_SHADER_PARAMETERS), (rows{{"No shader parameters.", "no_shader_parameters.", 0}}));
}

TEST_F(displaylist_options_test, cheat_rows_follow_the_actions_and_stop_before_the_next_range)
{
   cheat_manager_alloc(2);
   struct cheat_state *cheats = cheat_manager_get_state();
   // Cheat 0 is left without a description, so its row ends after the colon.
   cheats->cheats[1].desc = strdup("Infinite lives");
   rows list = fill(DL_CHEATS);
   ASSERT_GE(list.size(), 11u);
   EXPECT_EQ(list[0], (displaylist_row{"Start or Continue Cheat Search", "cheat_start_or_cont", 126}));
   // Counted from the end, because the number of action rows above is only checked to be large
   // enough.
   EXPECT_EQ(list[list.size() - 3], (displaylist_row{"Apply Changes", "cheat_apply_changes", 126}));
   EXPECT_EQ(list[list.size() - 2], (displaylist_row{"Cheat #0: ", "", 854}));
   EXPECT_EQ(list[list.size() - 1], (displaylist_row{"Cheat #1: Infinite lives", "", 855}));

   cheat_manager_alloc(6001);
   list = fill(DL_CHEATS);
   // Cheat rows count up from 854, so the last of 6001 cheats would have type 6854. The list ends
   // at 6853, which is cheat 5999, and leaves the last one out.
   EXPECT_EQ(list.back().type, 6853u);
   cheat_manager_state_free();
}

TEST_F(displaylist_options_test, controls_list_the_binds_of_pads_and_keyboards_only)
{
   *input_get_max_users_ptr() = 2;
   auto &devices = config_get_ptr()->uints.input_kelora_device;
   // Devices 1 and 5 give a user 24 rows counted from 6897, and device 3 gives 16 rows counted
   // from 7282. The second user's rows start one full block later, at 6897 + 24 or 7282 + 16, even
   // when the first user has a different kind of device. Devices 0, 2 and 4 give no rows.
   const struct
   {
      unsigned device0, device1;
      unsigned first0, count0, first1, count1;
   } cases[] = {
      {1, 3, 6897, 24, 7282 + 16, 16},
      {5, 1, 6897, 24, 6897 + 24, 24},
      {3, 2, 7282, 16, 0, 0},
      {0, 4, 0, 0, 0, 0},
   };
   for (const auto &c : cases)
   {
      devices[0] = c.device0;
      devices[1] = c.device1;
      std::vector<unsigned> types;
      // The list can hold rows of other kinds, and the lower limit of 6897 keeps those out of the
      // comparison.
      for (const displaylist_row &row : fill(DL_INPUT_REMAPPING))
         if (row.type >= 6897)
            types.push_back(row.type);
      std::vector<unsigned> expected;
      for (unsigned i = 0; i < c.count0; i++)
         expected.push_back(c.first0 + i);
      for (unsigned i = 0; i < c.count1; i++)
         expected.push_back(c.first1 + i);
      EXPECT_EQ(types, expected) << c.device0 << " " << c.device1;
   }
}

// Row 0 of each user, its bind a button, an axis or only an automatic one:
// pads name the bind after its description, keyboards show the description
// alone, and an automatic bind stands alone; kgui without sublabels tags
// each row with its user.
TEST_F(displaylist_options_test, controls_rows_read_the_bind_of_each_user)
{
   *input_get_max_users_ptr() = 2;
   struct settings *settings = config_get_ptr();
   settings->uints.input_kelora_device[0] = 1;
   settings->uints.input_kelora_device[1] = 3;
   settings->uints.input_joypad_map[0] = 0;
   settings->uints.input_joypad_map[1] = 1;
   // The bind tables are global, so the three entries this test changes are copied by value here
   // and written back at its end.
   const struct input_bind saved[2] = {input_config_binds[0][0], input_config_binds[1][0]};
   const struct input_bind saved_auto = input_autoconf_binds[0][0];
   struct input_bind plain = {};
   plain.valid = 1;
   // joykey holds a button number, so the zero left by the empty initialiser would name button 0.
   // "No button" and "no axis" have to be set explicitly.
   plain.mbutton = NO_BTN;
   plain.joykey = NO_BTN;
   plain.joyaxis = AXIS_NONE;
   input_autoconf_binds[0][0] = plain;
   input_config_binds[1][0] = plain;

   // Picks the first pad row of user 1, type 6897, and the first keyboard row of user 2, type 7282
   // + 16. The result has one entry when the second user is not listed.
   auto first_rows = [&](void) {
      std::vector<std::string> out;
      for (const displaylist_row &row : fill(DL_INPUT_REMAPPING))
         if (row.type == 6897 || row.type == 7282 + 16)
            out.push_back(row.path);
      return out;
   };
   input_config_binds[0][0] = plain;
   input_config_binds[0][0].joykey = 5;
   strlcpy(settings->arrays.menu_driver, "kgui", sizeof(settings->arrays.menu_driver));
   settings->bools.menu_show_sublabels = true;
   EXPECT_EQ(first_rows(), (std::vector<std::string>{"B button (down) 5 (N/A)", "B button (down)"}));

   // Starts from the plain bind again, or the button of the step before would still be set beside
   // the axis.
   input_config_binds[0][0] = plain;
   input_config_binds[0][0].joyaxis = AXIS_NEG(1);
   settings->bools.menu_show_sublabels = false;
   EXPECT_EQ(first_rows(), (std::vector<std::string>{"B button (down) -1 (N/A) [User 1]", "B button (down) [User 2]"}));

   input_config_binds[0][0] = plain;
   // The configured bind is empty now and only the automatic one has a button. The row then shows
   // "Auto: 2" without the description. The driver name in the next line also takes away the user
   // tags, although sublabels are still off.
   input_autoconf_binds[0][0].joykey = 2;
   strlcpy(settings->arrays.menu_driver, "null", sizeof(settings->arrays.menu_driver));
   EXPECT_EQ(first_rows(), (std::vector<std::string>{"Auto: 2 (N/A)", "B button (down)"}));

   *input_get_max_users_ptr() = 1;
   // Back to "kgui" with sublabels off, which gave tagged rows above. With a single user the tag
   // is left out.
   strlcpy(settings->arrays.menu_driver, "kgui", sizeof(settings->arrays.menu_driver));
   EXPECT_EQ(first_rows(), (std::vector<std::string>{"Auto: 2 (N/A)"}));

   input_config_binds[0][0] = saved[0];
   input_config_binds[1][0] = saved[1];
   input_autoconf_binds[0][0] = saved_auto;
}

TEST_F(displaylist_options_test, a_music_file_offers_the_mixer_when_it_can_play_it)
{
   // The list takes its file from the browse fields of the menu handle and not from the request,
   // so the test writes them there.
   struct menu_handle *menu = nullptr;
   menu_driver_control(MENU_REQ_GET_HANDLE, &menu);
   ASSERT_NE(menu, nullptr);
   strlcpy(menu->browse_directory, "C:\\music", sizeof(menu->browse_directory));
   strlcpy(menu->browse_file, "song.xm", sizeof(menu->browse_file));
   EXPECT_EQ(fill(DL_MUSIC_ACTIONS),
             (rows{{"Add to mixer", "audio_add_to_mixer_and_collection", 7},
                   {"Add to mixer and play", "audio_add_to_mixer_and_collection_and_play", 7}}));
   EXPECT_TRUE(info.reset_selection);
   // Only the name changes between the two fills, and the test creates neither file.
   strlcpy(menu->browse_file, "song.mp3", sizeof(menu->browse_file));
   EXPECT_EQ(fill(DL_MUSIC_ACTIONS), (rows{{"No items.", "no_items", 124}}));
}

TEST_F(displaylist_options_test, no_display_modes_without_a_display_server)
{
   EXPECT_EQ(fill(DL_DROPDOWN_RESOLUTION), (rows{{"No entries to display.", "no_entries_to_display", 0}}));
}

// Through the Windows display server, the modes of this X display as
// xrandr lists them, the current one ticked; each row keeps its mode's id.
TEST_F(displaylist_options_test, the_display_modes_are_the_x_servers)
{
   struct video_front_state *video = video_front_state_ptr();
   const struct display_server_driver *saved = video->display_server;
   void *saved_instance = video->display_server_instance;
   video->display_server = &dispserv_win32;
   video->display_server_instance = nullptr;
   rows list = fill(DL_DROPDOWN_RESOLUTION);
   // Put back straight after the fill and ahead of the ASSERTs, so a failed check cannot leave the
   // other display server in place.
   video->display_server = saved;
   video->display_server_instance = saved_instance;

   // The modes are compared as sets, so neither their order nor a mode listed twice makes a
   // difference.
   std::set<test_display_mode> ours;
   for (size_t i = 0; i < list.size(); i++)
   {
      unsigned width = 0, height = 0, rate = 0;
      // All three numbers have to be read from a text such as "1920x1080 (60 Hz)". A row in
      // another form fails here and is named in the message.
      EXPECT_EQ(sscanf(list[i].path.c_str(), "%ux%u (%u Hz)", &width, &height, &rate), 3) << list[i].path;
      EXPECT_EQ(list[i].label, std::to_string(i));
      EXPECT_EQ(list[i].type, 113u);
      EXPECT_EQ(info.list->entries[i].dir_index, i);
      ours.insert({width, height, (long)rate});
   }
   std::vector<size_t> current = ticked();
   ASSERT_EQ(current.size(), 1u);
   std::set<test_display_mode> theirs;
   // No real mode has a rate of -1, so a current mode that was not filled in shows up as a
   // mismatch at the end.
   test_display_mode theirs_current{0, 0, -1};
   ASSERT_TRUE(test_xrandr_modes(dir, &theirs, &theirs_current)) << test_read_file(dir.file("xrandr.log"));
   EXPECT_EQ(ours, theirs);
   unsigned width = 0, height = 0, rate = 0;
   sscanf(list[current[0]].path.c_str(), "%ux%u (%u Hz)", &width, &height, &rate);
   EXPECT_EQ((test_display_mode{width, height, (long)rate}), theirs_current) << list[current[0]].path;
}
} // namespace
