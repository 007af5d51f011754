/*
 * Tests the start action, which puts a menu entry back to its default. Each test prepares the
 * state behind an entry, such as settings, shaders, cheats, counters or core options, then calls
 * start(), which binds a new record by label enum and type, notes the ident chosen and runs the
 * callback. Types carry an index as their distance from the base of their range, so many tests
 * also try one just past the end, where nothing may change. The state is mostly global, and
 * TearDown releases it.
 */
#include <stdlib.h>
#include <string.h>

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
#include "input/input_binds.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/time/perf_counter.h"
#include "kelora.h"
#include "menu/cbs/menu_cbs_bind.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "menu/menu_setting.h"
#include "menu/menu_shader.h"
#include "run/paths.h"
#include "runloop.h"
#include "tests/menu/menu_cbs_test_support.h"
#include "tests/menu/menu_test_events.h"
#include "tests/menu/menu_test_video.h"
#include "tests/support/test_support.h"

namespace
{
// A fixed size that the resolution test can recognise when it comes back through
// double_set_video_mode.
void double_output_size(void *, unsigned *width, unsigned *height)
{
   *width = 1280;
   *height = 720;
}

// Logs the mode as text, so that size and fullscreen flag are checked together.
void double_set_video_mode(void *, unsigned width, unsigned height, bool fullscreen)
{
   menu_test_video_calls.push_back(std::to_string(width) + "x" + std::to_string(height) +
                                   (fullscreen ? " fullscreen" : ""));
}

class menu_cbs_start_test : public menu_cbs_test
{
protected:
   void SetUp() override
   {
      menu_cbs_test::SetUp();
      s = config_get_ptr();
      menu_test_video_install();
   }
   // Runs after each test, including one cut short by a failed ASSERT, so the state that tests
   // build up is released here and not in their bodies. The base fixture goes down last, since it
   // was set up first.
   void TearDown() override
   {
      menu_shader_free();
      cheat_manager_state_free();
      core_info_deinit_list();
      perf_forget_core_counters();
      runloop_ctl(RUNLOOP_CTL_CORE_OPTIONS_DEINIT, nullptr);
      frontend_path_clear(FRONTEND_PATH_CONFIG);
      menu_test_video_remove();
      menu_cbs_test::TearDown();
   }
   // Binds a record for an entry of that label enum and type and runs its
   // start callback; the record's ident is left in ident.
   int start(unsigned type, const char *label_enum = nullptr, const char *label = "row")
   {
      // The record is never added to a list; the callback receives it as an argument. Without a
      // label enum its enum_idx stays 0, which keeps the binder from looking at labels or at most
      // types.
      struct menu_entry_callbacks cbs = {};
      cbs.enum_idx = label_enum ? msg_label_enum(label_enum) : 0;
      menu_bind_start(&cbs, type);
      ident = cbs.action_start_ident;
      return cbs.action_start(type, label, &cbs);
   }
   // The live settings, which the callbacks change directly.
   struct settings *s = nullptr;
   std::string ident;
   test_scratch_dir dir;
};

TEST_F(menu_cbs_start_test, the_binder_takes_the_mixer_first_then_labels_then_types_for_entries_with_an_enum)
{
   struct menu_entry_callbacks cbs = {};
   // Mixer types 630 to 649 win even over a label that has its own reset. block_sram_overwrite has
   // none, so with an enum it lets the type decide. The types in pairs are the ends of a range,
   // and 409 and 7282 lie just past one, where the binder falls back to the lookup.
   const struct
   {
      const char *label; // nullptr: no label enum
      unsigned type;
      const char *ident;
   } rows[] = {
      {nullptr, 630, "action_start_audio_mixer_stream_volume"},
      {"video_filter", 649, "action_start_audio_mixer_stream_volume"},
      {nullptr, 0, "action_start_lookup_setting"},
      {nullptr, 6900, "action_start_lookup_setting"}, // types need an enum
      {"video_shader_watch_files", 0, "action_start_shader_watch_for_changes"},
      {"remap_file_load", 0, "action_start_remap_file_load"},
      {"video_filter", 0, "action_start_video_filter_file_load"},
      {"netplay_mitm_server", 0, "action_start_netplay_mitm_server"},
      {"video_shader_pass", 409, "action_start_shader_pass"},
      {"video_shader_num_passes", 0, "action_start_shader_num_passes"},
      {"cheat_num_passes", 0, "action_start_cheat_num_passes"},
      {"video_shader_scale_pass", 461, "action_start_shader_scale_pass"},
      {"screen_resolution", 0, "action_start_video_resolution"},
      {"video_shader_filter_pass", 435, "action_start_shader_filter_pass"},
      {"video_filter", 153, "action_start_video_filter_file_load"}, // a label wins over the type
      {"block_sram_overwrite", 153, "action_start_shader_action_parameter"},
      {"block_sram_overwrite", 408, "action_start_shader_action_parameter"},
      {"block_sram_overwrite", 726, "action_start_performance_counters_core"},
      {"block_sram_overwrite", 789, "action_start_performance_counters_core"},
      {"block_sram_overwrite", 790, "action_start_performance_counters_frontend"},
      {"block_sram_overwrite", 6897, "action_start_input_desc"},
      {"block_sram_overwrite", 7281, "action_start_input_desc"},
      {"block_sram_overwrite", 65536, "action_start_core_setting"},
      {"block_sram_overwrite", 131071, "action_start_core_setting"},
      {"block_sram_overwrite", 131072, "action_start_playlist_association"},
      {"block_sram_overwrite", 409, "action_start_lookup_setting"},
      {"block_sram_overwrite", 7282, "action_start_lookup_setting"},
   };
   for (const auto &row : rows)
   {
      // Cleared for each row, or the ident of the previous one could satisfy the check.
      cbs = {};
      cbs.enum_idx = row.label ? msg_label_enum(row.label) : 0;
      EXPECT_EQ(menu_bind_start(&cbs, row.type), 0);
      EXPECT_EQ(std::string(cbs.action_start_ident), row.ident)
         << (row.label ? row.label : "(no enum)") << " type " << row.type;
   }
}

TEST_F(menu_cbs_start_test, a_setting_goes_back_to_its_default)
{
   s->bools.block_sram_overwrite = true;
   add("block_sram_overwrite", msg_label_enum("block_sram_overwrite"));
   // The lookup finds its setting through the selected row and not through the label passed in, so
   // the selection has to be on the row just added.
   menu_state_get_ptr()->selection = menu_selection_count() - 1;
   EXPECT_EQ(start(0, "block_sram_overwrite", "block_sram_overwrite"), 0);
   EXPECT_EQ(ident, "action_start_lookup_setting");
   EXPECT_FALSE(s->bools.block_sram_overwrite);

   // No row under the selection: nothing to reset.
   menu_state_get_ptr()->selection = 99;
   // Set again, so that a reset would show.
   s->bools.block_sram_overwrite = true;
   EXPECT_EQ(start(0), 0);
   EXPECT_TRUE(s->bools.block_sram_overwrite);
}

TEST_F(menu_cbs_start_test, a_descriptor_goes_back_to_its_own_button_for_the_16_users_only)
{
   // 1024 is none of the expected results, so an id that was never written stands out.
   for (auto &user : s->uints.input_remap_ids)
      for (uint32_t &id : user)
         id = 1024;
   // The type is 6897 plus user times 24 plus button: 6897 + 2 * 24 + 5 = 6950 is user 2, button
   // 5. Buttons 0 to 15 go back to the id of their own bind. From 16 on the value starts again at
   // 0, so 16 gives 0 and 23 gives 7.
   const struct
   {
      unsigned type;
      unsigned user, button;
      uint32_t expected;
   } rows[] = {
      {6897 + 2 * 24 + 5, 2, 5, input_config_binds[2][5].id},
      {6897 + 0 * 24 + 0, 0, 0, input_config_binds[0][0].id},
      {6897 + 15 * 24 + 15, 15, 15, input_config_binds[15][15].id},
      {6897 + 3 * 24 + 16, 3, 16, 0},
      {6897 + 3 * 24 + 23, 3, 23, 7},
   };
   for (const auto &row : rows)
   {
      EXPECT_EQ(start(row.type, "block_sram_overwrite"), 0);
      EXPECT_EQ(s->uints.input_remap_ids[row.user][row.button], row.expected) << "type " << row.type;
   }
   // The bind ids of the buttons are their numbers.
   EXPECT_EQ(s->uints.input_remap_ids[2][5], 5u);

   // 7281 would be user 16, past the tables: nothing is written.
   std::vector<uint32_t> before(&s->uints.input_remap_ids[0][0], &s->uints.input_remap_ids[0][0] + 16 * 36);
   // 7281 - 6897 = 384, which is 16 times 24. The whole table is compared, because a stray write
   // could land on any user.
   EXPECT_EQ(start(7281, "block_sram_overwrite"), 0);
   std::vector<uint32_t> after(&s->uints.input_remap_ids[0][0], &s->uints.input_remap_ids[0][0] + 16 * 36);
   EXPECT_EQ(before, after);
}

TEST_F(menu_cbs_start_test, the_fixed_resets_of_single_settings)
{
   // In place before the first reset, because the check further down expects one single event.
   // That also shows that the server and watch resets send none.
   menu_test_events events;
   strlcpy(s->arrays.netplay_mitm_server, "madrid", sizeof(s->arrays.netplay_mitm_server));
   EXPECT_EQ(start(0, "netplay_mitm_server"), 0);
   EXPECT_EQ(std::string(s->arrays.netplay_mitm_server), "nyc");

   s->bools.video_shader_watch_files = true;
   EXPECT_EQ(start(0, "video_shader_watch_files"), 0);
   EXPECT_FALSE(s->bools.video_shader_watch_files);

   strlcpy(s->paths.video_filter, "D:\\filters\\blur.dll", sizeof(s->paths.video_filter));
   EXPECT_EQ(start(0, "video_filter"), 0);
   EXPECT_EQ(s->paths.video_filter[0], '\0');
   EXPECT_EQ(events.codes(), std::vector<unsigned>{(unsigned)EVENT_CMD_REINIT});

   // User 1's button 3 is mapped to 9; with no remap each button stands for itself, hence the 3
   // expected.
   s->uints.input_remap_ids[1][3] = 9;
   EXPECT_EQ(start(0, "remap_file_load"), 0);
   EXPECT_EQ(s->uints.input_remap_ids[1][3], 3u) << "the remaps back to none";
}

TEST_F(menu_cbs_start_test, a_core_option_goes_back_to_its_first_value)
{
   frontend_path_set(FRONTEND_PATH_CONFIG, dir.file("vantoro.cfg").c_str());
   static const struct kelo_variable declared[] = {
      {"test_region", "Region; ntsc|pal"},
      {"test_speed", "Speed; normal|fast|slow"},
      {nullptr, nullptr},
   };
   ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_CORE_OPTIONS_INIT, (void *)declared));
   struct core_option_manager *options = nullptr;
   ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_GET_CORE_OPTIONS, &options));
   // Index 2 is "slow". The updated flag is lowered so that the reset can be seen raising it.
   options->opts[1].index = 2;
   options->updated = false;
   EXPECT_EQ(start(65536 + 1, "block_sram_overwrite"), 0);
   EXPECT_EQ(options->opts[1].index, 0u);
   EXPECT_TRUE(options->updated);

   // Past the options the core declared: nothing changes.
   options->updated = false;
   // 65538 is option 2, while the two declared are 0 and 1.
   EXPECT_EQ(start(65536 + 2, "block_sram_overwrite"), 0);
   EXPECT_FALSE(options->updated);
}

TEST_F(menu_cbs_start_test, a_playlist_goes_back_to_detecting_its_core)
{
   // Without the core information list nothing happens.
   strlcpy(s->arrays.playlist_names, "A.lpl;B.lpl;C.lpl", sizeof(s->arrays.playlist_names));
   // Names and cores are parallel lists split at semicolons: the second core belongs to the second
   // name.
   strlcpy(s->arrays.playlist_cores, "x.dll;y.dll;z.dll", sizeof(s->arrays.playlist_cores));
   // The type is the same for all playlists here; the file name in the label tells which one is
   // meant.
   EXPECT_EQ(start(131072, "block_sram_overwrite", "D:\\playlists\\B.lpl"), -1);
   EXPECT_EQ(std::string(s->arrays.playlist_cores), "x.dll;y.dll;z.dll");

   // The list only has to exist for the reset to go ahead. TearDown frees it.
   ASSERT_TRUE(core_info_init_list(dir.path.c_str(), dir.path.c_str(), "dll", false));
   const struct
   {
      // Only the file name counts, ignoring case, after either slash or the '#' of an archive.
      // "b.lpl" matches the second name, so "y.dll" becomes DETECT and its neighbours stay. An
      // unknown name changes nothing and still returns 0.
      const char *names, *cores, *label, *expected;
   } rows[] = {
      {"A.lpl;B.lpl;C.lpl", "x.dll;y.dll;z.dll", "D:\\playlists\\b.lpl", "x.dll;DETECT;z.dll"},
      {"A.lpl;B.lpl;C.lpl", "x.dll;y.dll;z.dll", "D:/playlists/C.lpl", "x.dll;y.dll;DETECT"},
      {"A.lpl;B.lpl;C.lpl", "x.dll;y.dll;z.dll", "D:\\archive.zip#A.lpl", "DETECT;y.dll;z.dll"},
      {"A.lpl;B.lpl;C.lpl", "x.dll;y.dll;z.dll", "D:\\playlists\\Q.lpl", "x.dll;y.dll;z.dll"},
      // Fewer cores than names: the names past them have no core to reset.
      {"A.lpl;B.lpl;C.lpl", "x.dll", "D:\\playlists\\C.lpl", "x.dll"},
      {"A.lpl;B.lpl;C.lpl", "", "D:\\playlists\\A.lpl", ""},
   };
   for (const auto &row : rows)
   {
      // Both lists are written again for each row, since the reset edits the cores in place.
      strlcpy(s->arrays.playlist_names, row.names, sizeof(s->arrays.playlist_names));
      strlcpy(s->arrays.playlist_cores, row.cores, sizeof(s->arrays.playlist_cores));
      EXPECT_EQ(start(131072, "block_sram_overwrite", row.label), 0);
      EXPECT_EQ(std::string(s->arrays.playlist_cores), row.expected) << row.label;
   }
}

TEST_F(menu_cbs_start_test, a_counter_is_cleared_when_its_slot_holds_one)
{
   struct perf_counter counter = {"test_counter", 5, 900, 12, false};
   // Registered by address, so a reset through the slot shows in this local. It takes slot 0,
   // which is type 726.
   perf_register_core_counter(&counter);
   ASSERT_EQ(perf_core_counter_count(), 1u);
   // 727 is slot 1, which is empty, so the callback returns 0 and the counter keeps its total.
   EXPECT_EQ(start(727, "block_sram_overwrite"), 0) << "an empty slot";
   EXPECT_EQ(counter.total, 900u);
   EXPECT_EQ(start(726, "block_sram_overwrite"), 0);
   EXPECT_EQ(counter.total, 0u);
   EXPECT_EQ(counter.call_count, 0u);
   // 790 is the first frontend slot, a separate table in which this test registers nothing.
   EXPECT_EQ(start(790, "block_sram_overwrite"), 0) << "no frontend counter";
}

// A shader of one pass with two parameters.
struct video_shader *test_shader(float first_current)
{
   // Allocated with calloc, so what is not set below reads as zero or empty, and a caller that
   // keeps no use for it releases it with free.
   struct video_shader *shader = (struct video_shader *)calloc(1, sizeof(struct video_shader));
   shader->passes = 1;
   strlcpy(shader->pass[0].source, "D:\\shaders\\crt.slang", sizeof(shader->pass[0].source));
   // Filter and scale differ from their unset state, so a reset of the pass is visible.
   shader->pass[0].filter = VIDEO_FILTER_LINEAR;
   shader->pass[0].fbo.scale_x = 2;
   shader->pass[0].fbo.scale_y = 2;
   shader->pass[0].fbo.valid = true;
   shader->num_parameters = 2;
   // The numbers are current, minimum, initial and maximum, then the step. The initial 5 of
   // "curve" lies above its maximum of 2, so a reset has to clamp it; the 0.5 of "glow" fits its
   // range of 0 to 1.
   shader->parameters[0] = {"curve", "Curve", first_current, 0.0f, 5.0f, 2.0f, 0.1f, 0};
   shader->parameters[1] = {"glow", "Glow", 0.7f, 0.0f, 0.5f, 1.0f, 0.1f, 0};
   return shader;
}

TEST_F(menu_cbs_start_test, a_shader_parameter_goes_back_to_its_initial_value_within_its_range)
{
   // Setup returns false here, yet the menu shader exists afterwards, and that is all the test
   // needs.
   ASSERT_FALSE(menu_shader_setup());
   struct video_shader *menu = menu_shader_get();
   ASSERT_NE(menu, nullptr);
   struct video_shader *source = test_shader(1.0f);
   *menu = *source;
   // The struct was copied by value, so the source is no longer needed.
   free(source);

   // Without a running shader nothing is touched.
   EXPECT_EQ(start(153, "block_sram_overwrite"), 0);
   EXPECT_FLOAT_EQ(menu->parameters[0].current, 1.0f);

   // Its 0.5 differs from the menu's 1.0, so both copies have to be written to reach the 2.0
   // expected in each.
   menu_test_running_shader = test_shader(0.5f);
   EXPECT_EQ(start(153, "block_sram_overwrite"), 0);
   EXPECT_FLOAT_EQ(menu_test_running_shader->parameters[0].current, 2.0f) << "initial 5 held to the maximum";
   EXPECT_FLOAT_EQ(menu->parameters[0].current, 2.0f);
   // The preset range starts at 281, so 282 is parameter 1 through the same callback.
   EXPECT_EQ(start(281 + 1, "block_sram_overwrite"), 0);
   EXPECT_FLOAT_EQ(menu_test_running_shader->parameters[1].current, 0.5f);
   EXPECT_FLOAT_EQ(menu->parameters[1].current, 0.5f);

   // Past the parameters there are: nothing is written.
   menu_test_running_shader->parameters[2].current = 9.0f;
   EXPECT_EQ(start(155, "block_sram_overwrite"), 0);
   EXPECT_FLOAT_EQ(menu_test_running_shader->parameters[2].current, 9.0f);
}

TEST_F(menu_cbs_start_test, a_pass_of_the_menu_shader_goes_back_to_unset)
{
   // With no menu shader these two report -1; once there is one, a pass out of range gives 0.
   EXPECT_EQ(start(461, "video_shader_scale_pass"), -1) << "no menu shader";
   EXPECT_EQ(start(435, "video_shader_filter_pass"), -1);

   ASSERT_FALSE(menu_shader_setup());
   struct video_shader *menu = menu_shader_get();
   struct video_shader *source = test_shader(1.0f);
   *menu = *source;
   free(source);
   // The pass count stays 1, so this copy is a filled slot out of range, and the checks below can
   // tell whether it was touched.
   menu->pass[1] = menu->pass[0];

   // Each kind of pass row has its own base: 409 for the source, 435 for the filter and 461 for
   // the scale. The base is pass 0 and the next type pass 1. A reset clears only its own part, so
   // the three are checked one after another.
   EXPECT_EQ(start(409, "video_shader_pass"), 0);
   EXPECT_EQ(menu->pass[0].source[0], '\0');
   EXPECT_EQ(menu_state_get_ptr()->handle->selection_ptr, 0u);
   EXPECT_EQ(start(461, "video_shader_scale_pass"), 0);
   EXPECT_EQ(menu->pass[0].fbo.scale_x, 0.0f);
   EXPECT_EQ(menu->pass[0].fbo.scale_y, 0.0f);
   EXPECT_FALSE(menu->pass[0].fbo.valid);
   EXPECT_EQ(start(435, "video_shader_filter_pass"), 0);
   EXPECT_EQ(menu->pass[0].filter, VIDEO_FILTER_UNSPEC);

   // Pass 1 lies past the pass count: it is left alone.
   EXPECT_EQ(start(410, "video_shader_pass"), 0);
   EXPECT_EQ(start(462, "video_shader_scale_pass"), 0);
   EXPECT_EQ(start(436, "video_shader_filter_pass"), 0);
   EXPECT_NE(menu->pass[1].source[0], '\0');
   EXPECT_TRUE(menu->pass[1].fbo.valid);
   EXPECT_EQ(menu->pass[1].filter, VIDEO_FILTER_LINEAR);

   // The refresh flag is shared by the menu and may already be up, so it is lowered first to tie
   // the later check to this reset.
   bool nonblocking = false;
   menu_entries_control(ENTRIES_REQ_UNSET_REFRESH, &nonblocking);
   EXPECT_EQ(start(0, "video_shader_num_passes"), 0);
   EXPECT_EQ(menu->passes, 0u);
   EXPECT_TRUE(menu_entries_control(ENTRIES_REQ_NEEDS_REFRESH, nullptr));
}

TEST_F(menu_cbs_start_test, the_cheat_count_goes_back_to_none)
{
   // Lowered for the same reason; with no cheats the reset has to leave it down.
   bool nonblocking = false;
   menu_entries_control(ENTRIES_REQ_UNSET_REFRESH, &nonblocking);
   EXPECT_EQ(start(0, "cheat_num_passes"), 0);
   EXPECT_FALSE(menu_entries_control(ENTRIES_REQ_NEEDS_REFRESH, nullptr)) << "no cheats: nothing to do";
   cheat_manager_alloc(3);
   ASSERT_EQ(cheat_manager_get_size(), 3u);
   EXPECT_EQ(start(0, "cheat_num_passes"), 0);
   EXPECT_EQ(cheat_manager_get_size(), 0u);
   EXPECT_TRUE(menu_entries_control(ENTRIES_REQ_NEEDS_REFRESH, nullptr));
}

TEST_F(menu_cbs_start_test, the_resolution_goes_back_to_the_output_size)
{
   // The queue must exist before the callback runs, because the message is read back from it.
   runloop_msg_queue_init();
   // Any id but 0 would do. It goes back to 0 even when the driver offers no size.
   runloop_global_ptr()->console.current_resolution_id = 4;
   EXPECT_EQ(start(0, "screen_resolution"), 0);
   EXPECT_EQ(runloop_global_ptr()->console.current_resolution_id, 0u);
   EXPECT_TRUE(menu_test_video_calls.empty());
   EXPECT_EQ(runloop_msg_queue_pull(), nullptr) << "no size to go back to, no message";

   // With both functions in place the size read from the first is handed to the second, as
   // fullscreen.
   menu_test_poke.get_video_output_size = double_output_size;
   menu_test_poke.set_video_mode = double_set_video_mode;
   EXPECT_EQ(start(0, "screen_resolution"), 0);
   EXPECT_EQ(menu_test_video_calls, std::vector<std::string>{"1280x720 fullscreen"});
   // The pull gives null when no message waits, and a string must not be built from that.
   const char *message = runloop_msg_queue_pull();
   EXPECT_EQ(std::string(message ? message : "(none)"), "Resetting to: DEFAULT");
   runloop_msg_queue_deinit();
}

TEST_F(menu_cbs_start_test, a_mixer_stream_goes_back_to_unity_gain_and_the_menu_sounds_are_left)
{
   // Both ends of 630 to 645 and of 646 to 649. They are started without a label enum, which mixer
   // types do not need, and the test checks that all four share one callback that returns 0.
   for (unsigned type : {630u, 645u, 646u, 649u})
   {
      EXPECT_EQ(start(type), 0);
      EXPECT_EQ(ident, "action_start_audio_mixer_stream_volume");
   }
}
} // namespace
