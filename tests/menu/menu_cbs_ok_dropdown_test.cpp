#include "menu/cbs/menu_cbs_ok.h"

#include <locale.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command.h"
#include "config/configuration.h"
#include "core/core_option_manager.h"
#include "gfx/video_driver.h"
#include "gfx/video_front.h"
#include "gfx/video_front_state.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/lists/file_list.h"
#include "kelora.h"
#include "menu/menu_entries.h"
#include "menu/menu_setting.h"
#include "messages/msg_hash.h"
#include "runloop.h"
#include "tests/menu/menu_cbs_test_support.h"
#include "tests/menu/menu_test_events.h"
#include "tests/support/test_support.h"

namespace
{
using choice = int (*)(const char *, const char *, unsigned, size_t, size_t);

class menu_cbs_ok_dropdown_test : public menu_cbs_test
{
protected:
   void TearDown() override
   {
      runloop_ctl(RUNLOOP_CTL_CORE_OPTIONS_DEINIT, nullptr);
      menu_cbs_test::TearDown();
   }

   // A drop-down level opened, its rows (path, dir index) in order.
   void open(const std::string &label, const std::vector<std::pair<std::string, unsigned>> &rows)
   {
      menu_entries_control(ENTRIES_REQ_CLEAR_LIST, menu_selection_list());
      enter("deferred_dropdown_box_list");
      for (const auto &row : rows)
         menu_list_add_entry(menu_selection_list(), row.first.c_str(), label.c_str(), (msg_enum)0, 118, row.second, 0);
   }

   // Chooses row idx of the drop-down; whether it closed.
   bool choose(choice callback, const std::string &label, size_t idx, int *result)
   {
      size_t depth = menu_stack_list()->size;
      const struct file_list_entry &row = menu_selection_list()->entries[idx];
      *result = callback(row.path, label.c_str(), row.type, idx, 0);
      return menu_stack_list()->size == depth - 1;
   }

   std::string enum_of(const char *name)
   {
      struct setting_record *setting = setting_lookup_by_name(name);
      EXPECT_NE(setting, nullptr) << name;
      return setting ? std::to_string((int)setting->enum_idx) : "";
   }

   void start_core_options(void)
   {
      ASSERT_TRUE(menu_test_core_options_start(options_file));
   }


   struct core_option_manager *options(void)
   {
      struct core_option_manager *manager = nullptr;
      runloop_ctl(RUNLOOP_CTL_GET_CORE_OPTIONS, &manager);
      return manager;
   }

   test_scratch_dir dir;
   std::string options_file = dir.file("options.cfg");
};

// The value chosen is the row's dir index taken modulo the value count (a
// row's position in the list is not the value's); an option number read
// from the label past the options chooses nothing and keeps the drop-down.
TEST_F(menu_cbs_ok_dropdown_test, a_core_option_takes_the_rows_value_index)
{
   int result = 0;
   open("1", {{"green", 1}});
   EXPECT_FALSE(choose(action_ok_push_dropdown_setting_core_options_item, "1", 0, &result));
   EXPECT_EQ(result, -1);

   start_core_options();
   const struct
   {
      choice callback;
      const char *label;
      unsigned dir_index;
      size_t option;
      size_t index;
   } cases[] = {
      {action_ok_push_dropdown_setting_core_options_item, "1", 2, 1, 2},
      {action_ok_push_dropdown_setting_core_options_item, "1", 3, 1, 0},
      {action_ok_push_dropdown_setting_core_options_item_special, "2", 1, 2, 1},
      {action_ok_push_dropdown_setting_core_options_item_special, "0", 5, 0, 1},
   };
   for (const auto &c : cases)
   {
      options()->updated = false;
      open(c.label, {{"a value", c.dir_index}});
      EXPECT_TRUE(choose(c.callback, c.label, 0, &result)) << c.label << " " << c.dir_index;
      EXPECT_EQ(result, 0);
      EXPECT_EQ(options()->opts[c.option].index, c.index) << c.label << " " << c.dir_index;
      EXPECT_TRUE(options()->updated);
   }

   for (const char *label : {"3", "-1", "", "x"})
   {
      options()->updated = false;
      open(label, {{"a value", 0}});
      EXPECT_FALSE(choose(action_ok_push_dropdown_setting_core_options_item, label, 0, &result)) << label;
      EXPECT_EQ(result, -1) << label;
      EXPECT_FALSE(options()->updated) << label;
   }
}

// Integer rows hold the value itself: written as it is, no offset added;
// the change goes through the setting's handler, which sends its command.
TEST_F(menu_cbs_ok_dropdown_test, integer_rows_write_the_value_they_hold)
{
   struct settings *settings = config_get_ptr();
   int result = 0;
   std::string slot = enum_of("state_slot");
   settings->ints.state_slot = 4;
   open(slot, {{"Auto", (unsigned)-1}, {"0", 0}, {"1", 1}});
   EXPECT_TRUE(choose(action_ok_push_dropdown_setting_int_item, slot, 0, &result));
   EXPECT_EQ(settings->ints.state_slot, -1);

   // A walk in steps of 2: the third row holds 4.
   open(slot, {{"0", 0}, {"2", 2}, {"4", 4}});
   EXPECT_TRUE(choose(action_ok_push_dropdown_setting_int_item_special, slot, 2, &result));
   EXPECT_EQ(settings->ints.state_slot, 4);

   menu_test_events events;
   std::string interval = enum_of("autosave_interval");
   settings->uints.autosave_interval = 0;
   open(interval, {{"Off", 0}, {"10 seconds", 10}, {"20 seconds", 20}});
   EXPECT_TRUE(choose(action_ok_push_dropdown_setting_uint_item, interval, 2, &result));
   EXPECT_EQ(result, 0);
   EXPECT_EQ(settings->uints.autosave_interval, 20u);
   EXPECT_EQ(events.codes(), (std::vector<unsigned>{EVENT_CMD_AUTOSAVE_INIT}));

   // The special list reads a path that holds a number, else the row.
   open(interval, {{"30", 1}, {"", 40}});
   EXPECT_TRUE(choose(action_ok_push_dropdown_setting_uint_item_special, interval, 0, &result));
   EXPECT_EQ(settings->uints.autosave_interval, 30u);
   open(interval, {{"30", 1}, {"", 40}});
   EXPECT_TRUE(choose(action_ok_push_dropdown_setting_uint_item_special, interval, 1, &result));
   EXPECT_EQ(settings->uints.autosave_interval, 40u);

   // A label naming no setting, or one of another kind, changes nothing.
   for (const std::string &label : {std::string("0"), std::string("nothing"), slot})
   {
      open(label, {{"7", 7}});
      EXPECT_FALSE(choose(action_ok_push_dropdown_setting_uint_item, label, 0, &result)) << label;
      EXPECT_EQ(result, -1);
   }
   EXPECT_EQ(settings->ints.state_slot, 4);
}

// A string takes the row's text, cut to the setting's size.
TEST_F(menu_cbs_ok_dropdown_test, a_string_is_cut_to_its_settings_size)
{
   struct settings *settings = config_get_ptr();
   struct setting_record *setting = setting_lookup_by_name("wifi_driver");
   ASSERT_NE(setting, nullptr);
   ASSERT_EQ(setting->size, 32u);
   std::string label = enum_of("wifi_driver");
   int result = 0;
   std::string long_name(40, 'w');
   open(label, {{"null", 0}, {long_name, 1}});
   EXPECT_TRUE(choose(action_ok_push_dropdown_setting_string_options_item, label, 1, &result));
   EXPECT_EQ(std::string(settings->arrays.wifi_driver), std::string(31, 'w'));
   open(label, {{"null", 0}, {long_name, 1}});
   EXPECT_TRUE(choose(action_ok_push_dropdown_setting_string_options_item_special, label, 0, &result));
   EXPECT_EQ(std::string(settings->arrays.wifi_driver), "null");
}

// A float is read as the list wrote it whatever the user's language or the
// process's locale (a decimal comma in German).
TEST_F(menu_cbs_ok_dropdown_test, a_float_reads_the_same_in_every_language_and_locale)
{
   // No float setting is listed yet: a uint record stands in as one.
   struct setting_record *setting = setting_lookup_by_name("autosave_interval");
   ASSERT_NE(setting, nullptr);
   float value = 0.0f;
   setting->type = SETTING_FLOAT;
   setting->value.fraction = &value;
   setting->change_handler = nullptr;
   std::string label = std::to_string((int)setting->enum_idx);
   int result = 0;

   uint32_t language = *msg_language_ptr();
   *msg_language_ptr() = MSG_LANGUAGE_GERMAN;
   open(label, {{"1.25", 0}});
   EXPECT_TRUE(choose(action_ok_push_dropdown_setting_float_item, label, 0, &result));
   EXPECT_FLOAT_EQ(value, 1.25f);
   *msg_language_ptr() = language;

   std::string before = setlocale(LC_ALL, nullptr);
   ASSERT_NE(setlocale(LC_ALL, "de_DE"), nullptr);
   // The locale took: the C library reads a decimal comma now.
   EXPECT_DOUBLE_EQ(strtod("0,5", nullptr), 0.5);
   value = 0.0f;
   open(label, {{"1.25", 0}, {"none", 0}});
   EXPECT_TRUE(choose(action_ok_push_dropdown_setting_float_item_special, label, 0, &result));
   setlocale(LC_ALL, before.c_str());
   EXPECT_FLOAT_EQ(value, 1.25f);

   // A row that is no number leaves the value.
   open(label, {{"1.25", 0}, {"none", 0}});
   EXPECT_TRUE(choose(action_ok_push_dropdown_setting_float_item, label, 1, &result));
   EXPECT_FLOAT_EQ(value, 1.25f);
}

// The display-mode text cut into its three numbers, each read in the base
// its prefix names.
TEST_F(menu_cbs_ok_dropdown_test, a_display_mode_text_gives_its_numbers)
{
   const struct
   {
      const char *path;
      unsigned width, height, refresh;
   } cases[] = {
      {"1920x1080 (60 Hz)", 1920, 1080, 60}, {"640x480", 640, 480, 0},  {"", 0, 0, 0},
      {"640x0x1E0 (0x3C Hz)", 640, 480, 60}, {"0640x480", 416, 480, 0},
   };
   for (const auto &c : cases)
   {
      unsigned width = 1, height = 1, refresh = 1;
      menu_resolution_parse(c.path, &width, &height, &refresh);
      EXPECT_EQ(width, c.width) << c.path;
      EXPECT_EQ(height, c.height) << c.path;
      EXPECT_EQ(refresh, c.refresh) << c.path;
   }
}

struct recorded_mode
{
   unsigned width, height;
   int int_hz;
   float hz;
};
std::vector<recorded_mode> recorded_modes;
bool recorded_answer;

bool record_resolution(void *, unsigned width, unsigned height, int int_hz, float hz, int, int, int)
{
   recorded_modes.push_back({width, height, int_hz, hz});
   return recorded_answer;
}

// The mode goes to the display server; only when it took are the refresh
// rate and the full-screen size kept, and the menu left (-1).
TEST_F(menu_cbs_ok_dropdown_test, a_display_mode_is_set_through_the_display_server)
{
   struct settings *settings = config_get_ptr();
   struct video_front_state *video = video_front_state_ptr();
   const struct display_server_driver *saved = video->display_server;
   struct display_server_driver recorder = {};
   recorder.set_resolution = record_resolution;
   recorder.ident = "recorder";
   settings->uints.video_fullscreen_x = 0;
   settings->uints.video_fullscreen_y = 0;
   settings->floats.video_refresh_rate = 50.0f;

   video->display_server = &dispserv_null;
   EXPECT_EQ(action_ok_push_dropdown_item_resolution("1920x1080 (60 Hz)", "0", 113, 0, 0), 0);
   EXPECT_EQ(settings->uints.video_fullscreen_x, 0u);

   video->display_server = &recorder;
   recorded_modes.clear();
   recorded_answer = false;
   EXPECT_EQ(action_ok_push_dropdown_item_resolution("1920x1080 (60 Hz)", "0", 113, 0, 0), 0);
   EXPECT_EQ(settings->uints.video_fullscreen_x, 0u);
   EXPECT_FLOAT_EQ(settings->floats.video_refresh_rate, 50.0f);

   recorded_answer = true;
   EXPECT_EQ(action_ok_push_dropdown_item_resolution("1280x720 (75 Hz)", "1", 113, 1, 0), -1);
   video->display_server = saved;
   ASSERT_EQ(recorded_modes.size(), 2u);
   EXPECT_EQ(recorded_modes[0].width, 1920u);
   EXPECT_EQ(recorded_modes[1].width, 1280u);
   EXPECT_EQ(recorded_modes[1].height, 720u);
   EXPECT_EQ(recorded_modes[1].int_hz, 75);
   EXPECT_FLOAT_EQ(recorded_modes[1].hz, 75.0f);
   EXPECT_EQ(settings->uints.video_fullscreen_x, 1280u);
   EXPECT_EQ(settings->uints.video_fullscreen_y, 720u);
   EXPECT_FLOAT_EQ(settings->floats.video_refresh_rate, 75.0f);
}
} // namespace
