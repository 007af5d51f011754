/*
 * Presses left and right on rows that hold a value and checks what changed: settings, button and
 * key remaps, cheats, shader parameters and passes, core options, playlist cores and the video
 * mode. A press adds a row of the wanted type or label, selects it and calls the callback the
 * binder chose, so binding and stepping are tested together. Most values live in global state such
 * as the configuration, the cheat manager or the system info, which tests write directly
 * beforehand and the fixture cleans up. Requests to the video driver and the event system are
 * recorded and compared as lists.
 */
#include <stdlib.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cheat_manager.h"
#include "command.h"
#include "config/configuration.h"
#include "core/core_info.h"
#include "core/core_option_manager.h"
#include "gfx/video_front_state.h"
#include "gfx/video_shader_parse.h"
#include "input/input_key_descriptors.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/lists/file_list.h"
#include "kelora.h"
#include "menu/cbs/menu_cbs_bind.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "menu/menu_setting.h"
#include "menu/menu_shader.h"
#include "run/paths.h"
#include "runloop.h"
#include "messages/msg_ids.h"
#include "tests/menu/menu_cbs_test_support.h"
#include "tests/menu/menu_test_events.h"
#include "tests/menu/menu_test_video.h"
#include "tests/support/test_support.h"

namespace
{
// Writes to the log shared by the video test support, so one list shows both which slot was called
// and in what order.
void double_output_prev(void *)
{
   menu_test_video_calls.push_back("prev");
}

void double_output_next(void *)
{
   menu_test_video_calls.push_back("next");
}

// A shader of two passes with two parameters.
struct video_shader *test_shader(void)
{
   // Zeroed memory from calloc, which the caller has to free unless it hands the shader on. Fields
   // not set below, such as the further passes and parameters, are therefore 0.
   struct video_shader *shader = (struct video_shader *)calloc(1, sizeof(struct video_shader));
   shader->passes = 2;
   shader->pass[0].filter = VIDEO_FILTER_LINEAR;
   shader->pass[0].fbo.scale_x = shader->pass[0].fbo.scale_y = 2;
   shader->pass[0].fbo.valid = true;
   shader->num_parameters = 2;
   // The values sit close to their limits on purpose. "curve" starts at 1.0 with steps of 0.1 but
   // ends at 1.05, and "glow" starts at 0.05, less than one step above its minimum of 0, so one
   // press is enough to be cut off.
   shader->parameters[0] = {"curve", "Curve", 1.0f, 0.0f, 1.0f, 1.05f, 0.1f, 0};
   shader->parameters[1] = {"glow", "Glow", 0.05f, 0.0f, 0.5f, 1.0f, 0.1f, 0};
   return shader;
}

// Opens the "settings" list for each test, because under a tab list many of these rows would bind
// to the tab move instead of their own step.
class menu_cbs_left_right_values_test : public menu_cbs_test
{
protected:
   void SetUp() override
   {
      menu_cbs_test::SetUp();
      s = config_get_ptr();
      menu_test_video_install();
      enter("settings");
   }
   void TearDown() override
   {
      // Shaders, cheats, cores and options are held outside the fixture and would otherwise still
      // be there for the next test.
      menu_shader_free();
      cheat_manager_state_free();
      // The count of presses on the delete row is reset by hand, as a test may end with a deletion
      // half counted.
      cheat_manager_get_state()->delete_all_presses = 0;
      core_info_deinit_list();
      runloop_ctl(RUNLOOP_CTL_CORE_OPTIONS_DEINIT, nullptr);
      frontend_path_clear(FRONTEND_PATH_CONFIG);
      // These pointers sit in the global system info. Left in place, they would look like button
      // descriptions of a core to whatever test comes next.
      for (auto &user : runloop_system_info_ptr()->button_labels)
         for (const char *&label : user)
            label = nullptr;
      menu_test_video_remove();
      menu_cbs_test::TearDown();
   }
   // Appends a row, selects it and runs its left or right callback with
   // wraparound as given; the ident it ran is left in ident.
   int press(bool right, unsigned type, const char *label_enum = nullptr, const char *label = "row",
             bool wraparound = false)
   {
      struct menu_entry_callbacks *cbs = add(label, label_enum ? msg_label_enum(label_enum) : 0, type);
      EXPECT_NE(cbs, nullptr);
      // EXPECT_NE only records the failure, so this keeps the null callbacks from being used. The
      // value -2 differs from the 0 and -1 that the tests expect from callbacks.
      if (!cbs)
         return -2;
      // The new row is last. Selecting it also lets a later run() act on the row of the latest
      // press.
      menu_state_get_ptr()->selection = menu_selection_count() - 1;
      ident = right ? cbs->action_right_ident : cbs->action_left_ident;
      return right ? cbs->action_right(type, label, wraparound) : cbs->action_left(type, label, wraparound);
   }
   // Runs menu action on the selected row as the menu does.
   int run(enum menu_action_code action)
   {
      struct menu_entry_view entry = {};
      size_t selection = menu_state_get_ptr()->selection;
      // The view is filled for the current selection and has to be released after the action has
      // run.
      menu_entry_fill(&entry, selection, NULL, false);
      int ret = menu_entry_run_action(&entry, selection, action);
      menu_entry_release(&entry);
      return ret;
   }
   // Returns nothing because ASSERT_NE can only be used in a void function. A failure leaves this
   // helper but does not stop the calling test.
   void select_setting(const char *name)
   {
      ASSERT_NE(add(name, msg_label_enum(name)), nullptr);
      menu_state_get_ptr()->selection = menu_selection_count() - 1;
   }
   struct settings *s = nullptr;
   std::string ident;
   test_scratch_dir dir;
};

TEST_F(menu_cbs_left_right_values_test, left_and_right_step_the_value_of_a_setting_row)
{
   s->bools.menu_navigation_wraparound_enable = false;
   s->bools.block_sram_overwrite = false;
   select_setting("block_sram_overwrite");
   EXPECT_EQ(run(MENU_ACT_RIGHT), 0);
   EXPECT_TRUE(s->bools.block_sram_overwrite);
   EXPECT_EQ(run(MENU_ACT_LEFT), 0);
   EXPECT_FALSE(s->bools.block_sram_overwrite);

   // A number steps within its range; wraparound goes round the ends.
   const struct
   {
      bool wrap;
      unsigned from;
      enum menu_action_code action;
      unsigned expected;
   } rows[] = {
      {false, 1, MENU_ACT_RIGHT, 2}, {false, 1, MENU_ACT_LEFT, 0}, {false, 3, MENU_ACT_RIGHT, 3},
      {false, 0, MENU_ACT_LEFT, 0},  {true, 3, MENU_ACT_RIGHT, 0}, {true, 0, MENU_ACT_LEFT, 3},
   };
   select_setting("kelora_log_level");
   for (const auto &row : rows)
   {
      SCOPED_TRACE(std::to_string(row.from) + (row.action == MENU_ACT_RIGHT ? " right" : " left") +
                   (row.wrap ? " wrapping" : ""));
      // The row stays selected for the whole table. Only the setting and the wraparound flag
      // change, and both are read when the press runs.
      s->bools.menu_navigation_wraparound_enable = row.wrap;
      s->uints.kelora_log_level = row.from;
      EXPECT_EQ(run(row.action), 0);
      EXPECT_EQ(s->uints.kelora_log_level, row.expected);
   }

   // A row that is no setting ignores the press.
   ASSERT_NE(add("row"), nullptr);
   menu_state_get_ptr()->selection = menu_selection_count() - 1;
   EXPECT_EQ(run(MENU_ACT_RIGHT), 0);
   EXPECT_EQ(run(MENU_ACT_LEFT), 0);
   // An index far past the end of the list must be as harmless as a row without a setting.
   menu_state_get_ptr()->selection = 999;
   EXPECT_EQ(run(MENU_ACT_RIGHT), 0);
}

TEST_F(menu_cbs_left_right_values_test, a_core_button_remap_walks_the_described_buttons_through_unmapped)
{
   // Index 2 is the third user. Only the buttons 0, 8, 34 and 35 have a text, so the walk is 0, 8,
   // 34, 35, then 1024 for unmapped, and back to 0.
   auto &labels = runloop_system_info_ptr()->button_labels[2];
   labels[0] = "B";
   labels[1] = "";
   labels[8] = "A";
   labels[34] = "Right stick X";
   labels[35] = "Right stick Y";
   const struct
   {
      uint32_t from;
      bool right;
      uint32_t expected;
   } rows[] = {
      {0, false, 1024}, {35, true, 1024},    {1024, true, 0}, {0, true, 8}, // 1 is described with an empty text
      {8, false, 0},    {1024, false, 34},   {34, true, 35},  {9, true, 34},
      {2000, true, 0},  {2000, false, 1999}, // an id past the buttons steps on once
   };
   // Each user takes 24 types from 6897 on, so this is 6897 + 48 + 5 = 6950: user 2, button 5, the
   // element the loop writes and reads.
   const unsigned type = 6897 + 2 * 24 + 5;
   for (const auto &row : rows)
   {
      SCOPED_TRACE(std::to_string(row.from) + (row.right ? " right" : " left"));
      s->uints.input_remap_ids[2][5] = row.from;
      EXPECT_EQ(press(row.right, type), 0);
      EXPECT_EQ(s->uints.input_remap_ids[2][5], row.expected);
   }

   // A core that describes nothing: every walk ends at unmapped.
   labels[0] = labels[8] = labels[34] = labels[35] = nullptr;
   s->uints.input_remap_ids[2][5] = 1024;
   EXPECT_EQ(press(true, type), 0);
   EXPECT_EQ(s->uints.input_remap_ids[2][5], 1024u);
   EXPECT_EQ(press(false, type), 0);
   EXPECT_EQ(s->uints.input_remap_ids[2][5], 1024u);

   // The last type of the range would be a 17th user: nothing is written.
   std::vector<uint32_t> before(&s->uints.input_remap_ids[0][0], &s->uints.input_remap_ids[0][0] + 16 * 36);
   // 7281 - 6897 is 384, or 16 * 24, which gives user index 16, one past the last.
   EXPECT_EQ(press(true, 7281), 0);
   std::vector<uint32_t> after(&s->uints.input_remap_ids[0][0], &s->uints.input_remap_ids[0][0] + 16 * 36);
   EXPECT_EQ(before, after);
}

TEST_F(menu_cbs_left_right_values_test, a_keyboard_remap_steps_through_the_keys_round_the_ends)
{
   // The expected steps depend on the order of the key table, so its two ends are checked first.
   // Going round leads from the last key, code 323, to 0 and back.
   EXPECT_EQ(input_key_descriptors[0].code, 0u);
   EXPECT_EQ(std::string(input_key_descriptors[0].name), "Unmapped");
   EXPECT_EQ(std::string(input_key_descriptors[INPUT_KEY_DESCRIPTOR_COUNT - 1].name), "OEM-102");
   // A step goes to the neighbour in the table and not to the next number: 0 leads to 8 and 127 to
   // 256. The unknown code 5000 is treated as if it stood at the last key, so right gives 0 and
   // left gives 322.
   const struct
   {
      uint32_t from;
      bool right;
      uint32_t expected;
   } rows[] = {
      {323, true, 0},   {0, false, 323},   {0, true, 8},    {8, false, 0},      {97, true, 98},
      {127, true, 256}, {256, false, 127}, {5000, true, 0}, {5000, false, 322}, // a code no key carries stands last
   };
   // Here a user takes 16 types, so 7282 + 240 + 15 = 7537 is the last key of the last user.
   const unsigned type = 7282 + 15 * 16 + 15;
   for (const auto &row : rows)
   {
      SCOPED_TRACE(std::to_string(row.from) + (row.right ? " right" : " left"));
      s->uints.input_keymapper_ids[15][15] = row.from;
      EXPECT_EQ(press(row.right, type), 0);
      EXPECT_EQ(s->uints.input_keymapper_ids[15][15], row.expected);
   }

   // Types past the 16th user are in the range but stand for no user.
   std::vector<uint32_t> before(&s->uints.input_keymapper_ids[0][0], &s->uints.input_keymapper_ids[0][0] + 16 * 36);
   // 7282 + 256 is the first type with user index 16. The type 9474 below lies 2192 past the
   // start, which would be user 137.
   EXPECT_EQ(press(true, 7282 + 16 * 16), 0);
   EXPECT_EQ(press(false, 9474), 0);
   std::vector<uint32_t> after(&s->uints.input_keymapper_ids[0][0], &s->uints.input_keymapper_ids[0][0] + 16 * 36);
   EXPECT_EQ(before, after);
}

TEST_F(menu_cbs_left_right_values_test, a_cheat_row_toggles_its_cheat_and_the_counts_grow_and_shrink)
{
   // The queue has to exist before the deletion further down, whose message is read from it.
   runloop_msg_queue_init();
   EXPECT_EQ(press(true, 854), 0) << "no cheats";
   // Type 854 is the first cheat, so with two cheats 855 is the second and 856 lies past the list.
   cheat_manager_alloc(2);
   struct cheat_state *state = cheat_manager_get_state();
   EXPECT_EQ(press(true, 855), 0);
   EXPECT_TRUE(state->cheats[1].enable);
   EXPECT_EQ(press(false, 855), 0);
   EXPECT_FALSE(state->cheats[1].enable);
   EXPECT_EQ(press(true, 856), 0) << "past the list";
   EXPECT_FALSE(state->cheats[0].enable);
   // Select takes the right step.
   EXPECT_EQ(run(MENU_ACT_SELECT), 0);
   EXPECT_FALSE(state->cheats[0].enable);
   // One row up is the last row added for type 855, whose cheat was just switched off. Select must
   // switch it on again.
   menu_state_get_ptr()->selection = menu_selection_count() - 2;
   EXPECT_EQ(run(MENU_ACT_SELECT), 0);
   EXPECT_TRUE(state->cheats[1].enable);

   bool nonblocking = false;
   // Clears the refresh request first, so the check below can only see the one this press made.
   menu_entries_control(ENTRIES_REQ_UNSET_REFRESH, &nonblocking);
   EXPECT_EQ(press(true, 0, "cheat_num_passes"), 0);
   EXPECT_EQ(cheat_manager_get_size(), 3u);
   EXPECT_TRUE(menu_entries_control(ENTRIES_REQ_NEEDS_REFRESH, nullptr));
   // The three cheats go one by one, and a press at 0 stays at 0 instead of going below it.
   for (unsigned expected : {2u, 1u, 0u, 0u})
   {
      EXPECT_EQ(press(false, 0, "cheat_num_passes"), 0);
      EXPECT_EQ(cheat_manager_get_size(), expected);
   }

   // Delete all: four presses keep the cheats, the fifth deletes them.
   cheat_manager_alloc(3);
   // Messages from the steps above are taken out, so an empty queue after four presses really
   // means that nothing was announced.
   while (runloop_msg_queue_pull())
      ;
   for (int i = 0; i < 4; i++)
   {
      EXPECT_EQ(press(true, 126, "cheat_delete_all"), 0);
      EXPECT_EQ(ident, "action_right_cheat_delete_all");
   }
   EXPECT_EQ(cheat_manager_get_size(), 3u);
   EXPECT_EQ(runloop_msg_queue_pull(), nullptr);
   EXPECT_EQ(press(true, 126, "cheat_delete_all"), 0);
   EXPECT_EQ(cheat_manager_get_size(), 0u);
   const char *message = runloop_msg_queue_pull();
   EXPECT_EQ(std::string(message ? message : "(none)"), "All cheats deleted.");
   // The count starts again.
   cheat_manager_alloc(1);
   // One press after the deletion must not delete again, which it would if the count had stayed at
   // its limit.
   EXPECT_EQ(press(true, 126, "cheat_delete_all"), 0);
   EXPECT_EQ(cheat_manager_get_size(), 1u);
   runloop_msg_queue_deinit();
}

TEST_F(menu_cbs_left_right_values_test, a_shader_parameter_steps_within_its_range_on_both_copies)
{
   EXPECT_EQ(press(true, 153), -1) << "no shaders";
   // The false result does not mean that there is no menu shader; the check on the pointer below
   // makes sure of one.
   ASSERT_FALSE(menu_shader_setup());
   struct video_shader *menu = menu_shader_get();
   ASSERT_NE(menu, nullptr);
   // The menu shader is filled by value and the source freed. The running shader comes from a
   // second call, so the two share no memory and a step has to be written to each.
   struct video_shader *source = test_shader();
   *menu = *source;
   free(source);
   EXPECT_EQ(press(true, 153), -1) << "no running shader";
   menu_test_running_shader = test_shader();

   // 1.0 + 0.1 is cut to 1.05, stays there on the next press and goes down to 0.95. For the second
   // parameter 0.05 - 0.1 is cut to 0, and a step up gives 0.1.
   const struct
   {
      unsigned type;
      bool right;
      float expected;
   } rows[] = {
      {153, true, 1.05f}, {153, true, 1.05f}, {153, false, 0.95f}, {281 + 1, false, 0.0f}, {282, true, 0.1f},
   };
   for (const auto &row : rows)
   {
      SCOPED_TRACE(std::to_string(row.type) + (row.right ? " right" : " left"));
      // Two type ranges, from 153 and from 281, reach the same parameters: 282 is parameter 1,
      // just as 154 would be.
      unsigned i = row.type >= 281 ? row.type - 281 : row.type - 153;
      EXPECT_EQ(press(row.right, row.type), 0);
      EXPECT_FLOAT_EQ(menu_test_running_shader->parameters[i].current, row.expected);
      EXPECT_FLOAT_EQ(menu->parameters[i].current, row.expected);
   }
   // With two parameters, index 2 is the first unused one. The odd value 9 would change if the
   // press stepped it anyway.
   menu_test_running_shader->parameters[2].current = 9.0f;
   EXPECT_EQ(press(true, 155), 0) << "past the parameters";
   EXPECT_FLOAT_EQ(menu_test_running_shader->parameters[2].current, 9.0f);
}

TEST_F(menu_cbs_left_right_values_test, the_menu_shaders_passes_scales_and_filters_go_round)
{
   EXPECT_EQ(press(true, 461, "video_shader_scale_pass"), -1) << "no menu shader";
   EXPECT_EQ(press(true, 435, "video_shader_filter_pass"), -1);
   EXPECT_EQ(press(true, 0, "video_shader_num_passes"), -1);
   ASSERT_FALSE(menu_shader_setup());
   struct video_shader *menu = menu_shader_get();
   struct video_shader *source = test_shader();
   *menu = *source;
   free(source);

   // From 2 the scale goes through 3, 4 and 5 to 0, so it has six values. A scale of 0 must also
   // clear the valid flag, and any other sets it.
   const struct
   {
      bool right;
      unsigned scale;
   } scales[] = {{true, 3}, {true, 4}, {true, 5}, {true, 0}, {true, 1}, {false, 0}, {false, 5}};
   for (const auto &row : scales)
   {
      EXPECT_EQ(press(row.right, 461, "video_shader_scale_pass"), 0);
      EXPECT_EQ(menu->pass[0].fbo.scale_x, (float)row.scale);
      EXPECT_EQ(menu->pass[0].fbo.scale_y, (float)row.scale);
      EXPECT_EQ(menu->pass[0].fbo.valid, row.scale != 0) << row.scale;
   }
   // Starting from linear, right leads to nearest and then to unspecified, and left takes the same
   // way back.
   const struct
   {
      bool right;
      enum video_shader_filter filter;
   } filters[] = {{true, VIDEO_FILTER_NEAREST},
                  {true, VIDEO_FILTER_UNSPEC},
                  {false, VIDEO_FILTER_NEAREST},
                  {false, VIDEO_FILTER_LINEAR}};
   for (const auto &row : filters)
   {
      EXPECT_EQ(press(row.right, 435, "video_shader_filter_pass"), 0);
      EXPECT_EQ(menu->pass[0].filter, row.filter);
   }
   // Type 435 is pass 0, so 437 is pass 2, which a shader of two passes does not use.
   EXPECT_EQ(press(true, 437, "video_shader_filter_pass"), 0) << "past the passes";
   EXPECT_EQ(menu->pass[2].filter, VIDEO_FILTER_UNSPEC);

   // The pass count stays within 0 to 26 and the list is rebuilt each time.
   menu->passes = 25;
   bool nonblocking = false;
   for (unsigned expected : {26u, 26u})
   {
      menu_entries_control(ENTRIES_REQ_UNSET_REFRESH, &nonblocking);
      EXPECT_EQ(press(true, 0, "video_shader_num_passes"), 0);
      EXPECT_EQ(menu->passes, expected);
      EXPECT_TRUE(menu_entries_control(ENTRIES_REQ_NEEDS_REFRESH, nullptr));
   }
   menu->passes = 1;
   EXPECT_EQ(press(false, 0, "video_shader_num_passes"), 0);
   EXPECT_EQ(press(false, 0, "video_shader_num_passes"), 0);
   EXPECT_EQ(menu->passes, 0u);
}

TEST_F(menu_cbs_left_right_values_test, the_default_filter_row_and_the_watch_row)
{
   // The row steps the smoothing setting, whose change starts the video
   // driver again (recorded here, not run).
   s->bools.video_smooth = false;
   // Bound without the list, because this row is recognised by its enum alone and has an empty
   // label.
   struct menu_entry_callbacks cbs = {};
   cbs.enum_idx = MSG_VIDEO_SHADER_DEFAULT_FILTER;
   ASSERT_EQ(menu_bind_right(&cbs, "", 0, "settings", 0), 0);
   ASSERT_EQ(menu_bind_left(&cbs, "", 0, "settings", 0), 0);
   {
      // Must be alive during both presses, as it catches the restart events. Its block ends before
      // the watch row is tested.
      menu_test_events events;
      EXPECT_EQ(cbs.action_right(0, "", false), 0);
      EXPECT_TRUE(s->bools.video_smooth);
      EXPECT_EQ(cbs.action_left(0, "", false), 0);
      EXPECT_FALSE(s->bools.video_smooth);
      // One restart for each change of the setting: one for switching it on, one for switching it
      // off.
      EXPECT_EQ(events.codes(), (std::vector<unsigned>{EVENT_CMD_REINIT, EVENT_CMD_REINIT}));
   }

   s->bools.video_shader_watch_files = false;
   EXPECT_EQ(press(true, 0, "video_shader_watch_files"), 0);
   EXPECT_TRUE(s->bools.video_shader_watch_files);
   EXPECT_EQ(press(false, 0, "video_shader_watch_files"), 0);
   EXPECT_FALSE(s->bools.video_shader_watch_files);
}

TEST_F(menu_cbs_left_right_values_test, core_options_always_go_round_and_disks_ask_for_the_next_image)
{
   frontend_path_set(FRONTEND_PATH_CONFIG, dir.file("vantoro.cfg").c_str());
   // The text before the semicolon is the description and the values follow, split by bars. A pair
   // of null pointers ends the list.
   static const struct kelo_variable declared[] = {
      {"test_region", "Region; ntsc|pal"},
      {"test_speed", "Speed; normal|fast|slow"},
      {nullptr, nullptr},
   };
   ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_CORE_OPTIONS_INIT, (void *)declared));
   struct core_option_manager *options = nullptr;
   ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_GET_CORE_OPTIONS, &options));
   // The second option has three values, so right goes 1, 2, 0. The presses pass wraparound as
   // false, and the option still goes round.
   const struct
   {
      bool right;
      size_t expected;
   } rows[] = {{true, 1}, {true, 2}, {true, 0}, {false, 2}, {false, 1}};
   for (const auto &row : rows)
   {
      EXPECT_EQ(press(row.right, 65536 + 1), 0);
      EXPECT_EQ(options->opts[1].index, row.expected);
   }
   // The neighbouring option must not have moved along.
   EXPECT_EQ(options->opts[0].index, 0u);
   EXPECT_EQ(press(true, 65536 + 5), 0) << "past the options";

   // Created only now, so the recorded list holds nothing but the two disk requests.
   menu_test_events events;
   EXPECT_EQ(press(true, 487), 0);
   EXPECT_EQ(press(false, 487), 0);
   EXPECT_EQ(events.codes(), (std::vector<unsigned>{EVENT_CMD_DISK_NEXT, EVENT_CMD_DISK_PREV}));
}

TEST_F(menu_cbs_left_right_values_test, a_playlist_steps_to_the_core_beside_its_own)
{
   // The two settings are parallel lists split by semicolons: the core of a playlist stands at the
   // same position as its name. B is second, so only "y.dll" belongs to it.
   strlcpy(s->arrays.playlist_names, "A.lpl;B.lpl", sizeof(s->arrays.playlist_names));
   strlcpy(s->arrays.playlist_cores, "x.dll;y.dll", sizeof(s->arrays.playlist_cores));
   // Stepping needs the list of installed cores to find a neighbour, and none has been loaded yet.
   EXPECT_EQ(press(true, 131072, nullptr, "D:\\p\\B.lpl"), -1) << "no core information list";

   for (const char *core : {"a_core.dll", "b_core.dll", "c_core.dll"})
      ASSERT_TRUE(test_write_file(dir.file(core), "MZ"));
   ASSERT_TRUE(core_info_init_list(dir.path.c_str(), dir.path.c_str(), "dll", false));
   struct core_info_list *cores = nullptr;
   core_info_get_list(&cores);
   ASSERT_EQ(cores->count, 3u);
   // Paths are taken from the loaded list, because the neighbour of a core is decided by the order
   // there and not by the order in which the files were written.
   std::vector<std::string> paths;
   for (size_t i = 0; i < cores->count; i++)
      paths.push_back(cores->list[i].path);

   // Without wraparound the index is held at 0 and 2. "DETECT" counts as the first core, so a step
   // to the right gives index 1.
   const struct
   {
      int from; // the core index B holds, -1 for "DETECT"
      bool right, wrap;
      size_t expected;
   } rows[] = {
      {0, true, false, 1},  {1, true, false, 2}, {2, true, false, 2},  {2, true, true, 0},
      {0, false, false, 0}, {0, false, true, 2}, {2, false, false, 1}, {-1, true, false, 1},
   };
   for (const auto &row : rows)
   {
      SCOPED_TRACE(std::to_string(row.from) + (row.right ? " right" : " left") + (row.wrap ? " wrapping" : ""));
      std::string cores_text = "x.dll;" + (row.from < 0 ? std::string("DETECT") : paths[row.from]);
      strlcpy(s->arrays.playlist_cores, cores_text.c_str(), sizeof(s->arrays.playlist_cores));
      EXPECT_EQ(press(row.right, 131073, nullptr, "D:\\p\\B.lpl", row.wrap), 0);
      // The part for A has to come through unchanged while the part for B is replaced.
      EXPECT_EQ(std::string(s->arrays.playlist_cores), "x.dll;" + paths[row.expected]);
   }

   // Select steps it as right does, always wrapping round.
   std::string last = "x.dll;" + paths[2];
   strlcpy(s->arrays.playlist_cores, last.c_str(), sizeof(s->arrays.playlist_cores));
   struct menu_entry_callbacks *cbs = add("D:\\p\\B.lpl", 0, 131073);
   ASSERT_NE(cbs, nullptr);
   // The test starts from the last core without passing a wraparound flag, and the step has to
   // come out at the first one.
   EXPECT_EQ(cbs->action_select("", "D:\\p\\B.lpl", 131073, menu_selection_count() - 1), 0);
   EXPECT_EQ(std::string(s->arrays.playlist_cores), "x.dll;" + paths[0]);

   // A name past the cores listed, or no name listed: the cores stay.
   const char *const unchanged[][2] = {{"A.lpl;B.lpl", "x.dll"}, {"A.lpl", "x.dll;y.dll"}};
   for (const auto &row : unchanged)
   {
      strlcpy(s->arrays.playlist_names, row[0], sizeof(s->arrays.playlist_names));
      strlcpy(s->arrays.playlist_cores, row[1], sizeof(s->arrays.playlist_cores));
      EXPECT_EQ(press(true, 131073, nullptr, "D:\\p\\B.lpl"), 0);
      EXPECT_EQ(std::string(s->arrays.playlist_cores), row[1]);
   }
}

TEST_F(menu_cbs_left_right_values_test, the_resolution_row_asks_the_driver_then_the_context_for_another_mode)
{
   EXPECT_EQ(press(true, 0, "screen_resolution"), 0) << "no slot: nothing";
   EXPECT_TRUE(menu_test_video_calls.empty());
   menu_test_poke.get_video_output_prev = double_output_prev;
   menu_test_poke.get_video_output_next = double_output_next;
   EXPECT_EQ(press(true, 0, "screen_resolution"), 0);
   EXPECT_EQ(press(false, 0, "screen_resolution"), 0);
   EXPECT_EQ(menu_test_video_calls, (std::vector<std::string>{"next", "prev"}));

   menu_test_video_calls.clear();
   // With the driver's slots empty again, the request has to fall through to the video context.
   menu_test_poke.get_video_output_prev = nullptr;
   menu_test_poke.get_video_output_next = nullptr;
   // The context is global and not reset by the fixture's own code, so it is saved by value and
   // put back right after the press.
   struct video_context_driver saved = video_front_state_ptr()->context;
   video_front_state_ptr()->context.get_video_output_next = double_output_next;
   EXPECT_EQ(press(true, 0, "screen_resolution"), 0);
   video_front_state_ptr()->context = saved;
   EXPECT_EQ(menu_test_video_calls, std::vector<std::string>{"next"});
}

TEST_F(menu_cbs_left_right_values_test, a_mixer_volume_row_steps_the_user_streams)
{
   // These types must all bind to the volume step and return 0. The volume itself is not read
   // here.
   for (unsigned type : {630u, 645u, 646u, 649u})
      for (bool right : {false, true})
      {
         EXPECT_EQ(press(right, type), 0);
         EXPECT_EQ(ident, right ? "audio_mixer_stream_volume_right" : "audio_mixer_stream_volume_left");
      }
}
} // namespace
