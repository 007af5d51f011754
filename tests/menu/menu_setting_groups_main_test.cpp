/*
 * Builds the settings list and checks its first ten top-level groups against the settings and the
 * cheat state they are made from. Each test puts that state into a known shape, builds the list,
 * then walks its records in order or looks them up by name. Which rows exist, and how far their
 * values range, follows the state at the build, so a test that alters it later builds again or
 * runs a row's change handling. The settings, the cheat list and the built list outlive a single
 * test body, which is why the fixture sets them up and clears them around each one.
 */
#include "menu/menu_setting_groups.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "audio/audio_front.h"
#include "cheat_manager.h"
#include "config/configuration.h"
#include "driver.h"
#include "gfx/video_front.h"
#include "kelora-common/log/log.h"
#include "kelora-common/string/stdstring.h"
#include "menu/menu_entries.h"
#include "menu/menu_setting.h"
#include "menu/menu_setting_handlers.h"
#include "menu/menu_setting_print.h"
#include "run/paths.h"
#include "runloop.h"
#include "string_list_special.h"
#include "tests/menu/menu_setting_test_support.h"
#include "tests/support/test_support.h"
#include "vantoro.h"

// The settings list's first ten groups: the main menu's actions, the
// drivers, core, configuration, logging, saving, rewind and cheats.
namespace
{
class menu_setting_groups_main_test : public ::testing::Test
{
protected:
   void SetUp() override
   {
      // The run loop's early start comes first, since the defaults and the pointer to the settings
      // are taken from what it prepares.
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
      runloop_settings_defaults();
      settings = config_get_ptr();
      // Cheats left from an earlier test would bring the cheat groups into the list, and one test
      // below needs them absent.
      cheat_manager_state_free();
   }
   void TearDown() override
   {
      // The built records point straight into the settings, so the list goes before the run loop's
      // state is destroyed.
      menu_entries_control(ENTRIES_REQ_DEINIT, nullptr);
      cheat_manager_state_free();
      runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
   }
   // Every row the conditions can leave out present.
   void all_rows(void)
   {
      // The conditions test below shows what each value keeps: history brings load_recent, kgui
      // brings add_content, and drivers other than "null" bring the recording and MIDI rows.
      settings->bools.history_list_enable = true;
      strcpy(settings->arrays.menu_driver, "kgui");
      strcpy(settings->arrays.record_driver, "file");
      strcpy(settings->arrays.midi_driver, "port");
   }
   // A missing row is reported here by name and comes back as null. The check is an EXPECT because
   // the ASSERT form needs a function that returns nothing. A caller that wants to go on without
   // the row has to test the result.
   struct setting_record *find(const char *name)
   {
      struct setting_record *setting = setting_lookup_by_name(name);
      EXPECT_NE(setting, nullptr) << name;
      return setting;
   }

   struct settings *settings = nullptr;
};

// The records of the first ten groups; the users' bind groups inside the
// main menu's have tests of their own.
std::vector<std::string> dump_groups(const struct setting_record *list)
{
   // Only records directly inside a top-level group are kept, together with that group's own start
   // and end records.
   std::vector<std::string> lines;
   unsigned groups = 0;
   int depth = 0;
   for (const struct setting_record *r = list; r->type != SETTING_NONE && groups < 10; r++)
   {
      // Adds 1 at the start of a group and 0 for other records. A group nested in the main menu's
      // raises the depth to 2, which keeps its records out of the dump.
      depth += r->type == SETTING_GROUP;
      if (depth == 1)
         lines.push_back(menu_setting_test_dump_record(r));
      // The depth drops only at an end record, and only after the record was considered for the
      // dump. A nested group's end is thus still at depth 2 and left out, while the outer one's
      // end is at 1 and kept. The group counts once the depth is back at 0.
      if (r->type == SETTING_END_GROUP && --depth == 0)
         groups++;
   }
   return lines;
}

TEST_F(menu_setting_groups_main_test, the_groups_hold_their_rows_in_order)
{
   all_rows();
   // The cheat groups are built only when a cheat list exists, and its length shows in the range
   // of cheat_idx, so the fixture file holds for two cheats.
   cheat_manager_alloc(2);
   struct setting_record *list = menu_setting_test_build();
   ASSERT_NE(list, nullptr);
   std::vector<std::string> expected = menu_setting_test_fixture_lines("menu_setting_groups_main.txt");
   // Stops at once when the expected lines could not be had, instead of reporting each dumped row
   // as a difference.
   ASSERT_FALSE(expected.empty());
   std::vector<std::string> dumped = dump_groups(list);
   // Runs to the longer of the two lists. With 5 expected rows and 6 dumped, the last pass
   // compares the sixth row with "(none)", so surplus and missing rows both fail.
   for (size_t i = 0; i < expected.size() || i < dumped.size(); i++)
      EXPECT_EQ(i < dumped.size() ? dumped[i] : "(none)", i < expected.size() ? expected[i] : "(none)") << "row " << i;
}

TEST_F(menu_setting_groups_main_test, values_are_the_members_of_their_configuration_keys)
{
   all_rows();
   cheat_manager_alloc(1);
   ASSERT_NE(menu_setting_test_build(), nullptr);
   struct cheat_state *cheats = cheat_manager_get_state();
   bool *perf = nullptr;
   // The performance counter switch is no member of the settings, so its address is asked from the
   // run loop.
   runloop_ctl(RUNLOOP_CTL_GET_PERF_FLAG_PTR, &perf);
   const struct
   {
      const char *name;
      // An untyped address, since the targets are numbers, switches and texts.
      const void *target;
   } rows[] = {
      {"state_slot", &settings->ints.state_slot},
      {"load_core", frontend_path_get(FRONTEND_PATH_CORE)},
      {"audio_resampler_driver", settings->arrays.audio_resampler},
      {"menu_driver", settings->arrays.menu_driver},
      {"dummy_on_core_shutdown", &settings->bools.load_dummy_on_core_shutdown},
      {"core_set_supports_no_content_enable", &settings->bools.core_set_supports_no_game_enable},
      {"check_for_missing_firmware", &settings->bools.check_firmware_before_loading},
      {"log_verbosity", log_verbosity_flag()},
      {"perfcnt_enable", perf},
      {"savestate_thumbnails", &settings->bools.savestate_thumbnail_enable},
      {"savefiles_in_content_dir_enable", &settings->bools.savefiles_in_content_dir},
      {"screenshots_in_content_dir_enable", &settings->bools.screenshots_in_content_dir},
      {"rewind_buffer_size", &settings->sizes.rewind_buffer_size},
      {"cheat_idx", &cheats->working_cheat.index},
      {"cheat_desc", cheats->working_desc},
      {"cheat_code", cheats->working_code},
      {"cheat_start_or_restart", &cheats->search_size},
      {"cheat_delete_match", &cheats->match_index},
      {"cheat_copy_match", &cheats->match_index},
      {"cheat_browse_memory", &cheats->browse_address},
      {"cheat_apply_after_load", &settings->bools.apply_cheats_after_load},
      {"cheat_apply_after_toggle", &settings->bools.apply_cheats_after_toggle},
   };
   // Whatever a row's type, its target is read through the string member of the value, as only the
   // address is compared. A row that is missing has already been reported by find and is passed
   // over.
   for (const auto &row : rows)
      if (struct setting_record *r = find(row.name))
         EXPECT_EQ((const void *)r->value.string, row.target) << row.name;
   // The six comparisons share one value of their own.
   void *lt = find("cheat_search_lt")->value.string;
   // Comparing each of the others with the first is enough to show that all six point to one
   // place.
   for (const char *name :
        {"cheat_search_lte", "cheat_search_gt", "cheat_search_gte", "cheat_search_eq", "cheat_search_neq"})
      EXPECT_EQ((void *)find(name)->value.string, lt) << name;
   // If they pointed to exact_value, setting a comparison row would overwrite the number kept
   // there for the search by value.
   EXPECT_NE(lt, (void *)&cheats->exact_value);
}

TEST_F(menu_setting_groups_main_test, conditional_main_menu_rows_follow_the_state_at_build_time)
{
   // The first case has all four rows. The next three change the history or the menu alone, and
   // the last keeps add_content under glui while both "null" drivers take their rows away.
   const struct
   {
      bool history;
      const char *menu, *record, *midi;
      bool load_recent, add_content, recording, midi_settings;
   } cases[] = {
      {true, "kgui", "file", "port", true, true, true, true},
      {false, "kgui", "file", "port", false, true, true, true},
      {true, "xmb", "file", "port", true, false, true, true},
      {true, "nimbus", "file", "port", true, false, true, true},
      {true, "glui", "null", "null", true, true, false, false},
   };
   // Each pass writes all four settings and builds again, so nothing carries over from the case
   // before.
   for (const auto &c : cases)
   {
      SCOPED_TRACE(std::string(c.menu) + " " + c.record + " " + c.midi + (c.history ? " history" : ""));
      settings->bools.history_list_enable = c.history;
      strcpy(settings->arrays.menu_driver, c.menu);
      strcpy(settings->arrays.record_driver, c.record);
      strcpy(settings->arrays.midi_driver, c.midi);
      ASSERT_NE(menu_setting_test_build(), nullptr);
      // Looked up directly and not through find, because here a missing row can be the right
      // result.
      EXPECT_EQ(setting_lookup_by_name("load_recent") != nullptr, c.load_recent);
      EXPECT_EQ(setting_lookup_by_name("add_content") != nullptr, c.add_content);
      EXPECT_EQ(setting_lookup_by_name("recording_settings") != nullptr, c.recording);
      EXPECT_EQ(setting_lookup_by_name("midi_settings") != nullptr, c.midi_settings);
   }
}

TEST_F(menu_setting_groups_main_test, driver_choices_are_the_registries_idents)
{
   ASSERT_NE(menu_setting_test_build(), nullptr);
   const struct
   {
      const char *name;
      enum special_list_type kind;
   } classes[] = {
      {"input_driver", SPECIAL_LIST_INPUT_DRIVERS},
      {"input_joypad_driver", SPECIAL_LIST_INPUT_JOYPAD_DRIVERS},
      {"video_driver", SPECIAL_LIST_VIDEO_DRIVERS},
      {"audio_driver", SPECIAL_LIST_AUDIO_DRIVERS},
      {"audio_resampler_driver", SPECIAL_LIST_AUDIO_RESAMPLER_DRIVERS},
      {"camera_driver", SPECIAL_LIST_CAMERA_DRIVERS},
      {"wifi_driver", SPECIAL_LIST_WIFI_DRIVERS},
      {"location_driver", SPECIAL_LIST_LOCATION_DRIVERS},
      {"menu_driver", SPECIAL_LIST_MENU_DRIVERS},
      {"record_driver", SPECIAL_LIST_RECORD_DRIVERS},
      {"midi_driver", SPECIAL_LIST_MIDI_DRIVERS},
   };
   for (const auto &c : classes)
   {
      // The registry's idents, one by one, joined here.
      std::string idents;
      char ident[64];
      // Asks for index 0, 1, 2 and so on until the registry has no more. A bar goes in front of
      // each ident but the first, so "a" and "b" give "a|b", the form in which a row holds its
      // choices.
      for (int i = 0; driver_find_handle(c.name, i, ident, sizeof(ident)); i++)
         idents += (i ? "|" : "") + std::string(ident);
      struct setting_record *r = find(c.name);
      ASSERT_NE(r, nullptr);
      EXPECT_STREQ(r->values, idents.c_str()) << c.name;
      // Two empty texts would compare equal above, so a class without any driver has to fail here.
      EXPECT_FALSE(idents.empty());
   }
}

TEST_F(menu_setting_groups_main_test, the_rewind_size_moves_by_the_step_setting)
{
   // The list is built with a step of 10, so the later move by 50 can't come from the build.
   settings->uints.rewind_buffer_size_step = 10;
   ASSERT_NE(menu_setting_test_build(), nullptr);
   struct setting_record *size = find("rewind_buffer_size");
   struct setting_record *step = find("rewind_buffer_size_step");
   ASSERT_TRUE(size && step);
   settings->sizes.rewind_buffer_size = 20971520;
   settings->uints.rewind_buffer_size_step = 50;
   // Writing the member alone leaves the size row as it was built. The step row's change handling
   // carries the new step over to it; with the old one the move would be 10485760 bytes.
   setting_apply_change(step);
   // Read after the step's change was applied, so that only the move to the right enters the
   // difference.
   uint32_t before = settings->sizes.rewind_buffer_size;
   size->action_right(size, false);
   // The step counts in units of 1048576 bytes: 50 times 1048576 is 52428800.
   EXPECT_EQ(settings->sizes.rewind_buffer_size - before, 52428800u);
   size->action_left(size, false);
   EXPECT_EQ(settings->sizes.rewind_buffer_size, before);
}

TEST_F(menu_setting_groups_main_test, the_state_slot_takes_minus_one_and_has_no_last_slot)
{
   ASSERT_NE(menu_setting_test_build(), nullptr);
   struct setting_record *slot = find("state_slot");
   ASSERT_NE(slot, nullptr);
   settings->bools.menu_navigation_wraparound_enable = false;
   settings->ints.state_slot = 0;
   slot->action_left(slot, false);
   EXPECT_EQ(settings->ints.state_slot, -1);
   // Already at -1, the slot stays there while wrap-around is off.
   slot->action_left(slot, false);
   EXPECT_EQ(settings->ints.state_slot, -1);
   // With wrap-around, past the first slot comes the range's other end.
   settings->bools.menu_navigation_wraparound_enable = true;
   // The wrapped step from -1 lands on 0 and not on some high slot. That upper end is not held
   // against steps to the right, as the next lines show.
   slot->action_left(slot, false);
   EXPECT_EQ(settings->ints.state_slot, 0);
   // Two steps from 998 pass 999, so a limit at three digits would be noticed.
   settings->ints.state_slot = 998;
   slot->action_right(slot, false);
   slot->action_right(slot, false);
   EXPECT_EQ(settings->ints.state_slot, 1000);
}

TEST_F(menu_setting_groups_main_test, cheat_value_ranges_follow_the_search_size)
{
   // In these cases the largest value is that of 2 to the power of size bits: size 2 gives 4 bits
   // and 15, size 3 gives 8 bits and 255, size 5 gives 32 bits and 4294967295. The bit position
   // ranges up to 255 for size 2 and is fixed at 0 for the other two.
   const struct
   {
      unsigned size;
      double value_max, bit_max;
   } sizes[] = {{2, 15, 255}, {3, 255, 0}, {5, 4294967295.0, 0}};
   cheat_manager_alloc(3);
   struct cheat_state *cheats = cheat_manager_get_state();
   for (const auto &s : sizes)
   {
      SCOPED_TRACE(s.size);
      // At build time, from the cheat being edited and the search.
      cheats->working_cheat.memory_search_size = s.size;
      // Two sizes are in play: the edited cheat's own governs its value rows, and the search's
      // governs the cheat_search rows.
      cheats->search_size = s.size;
      ASSERT_NE(menu_setting_test_build(), nullptr);
      EXPECT_EQ(find("cheat_value")->max, s.value_max);
      EXPECT_EQ(find("cheat_rumble_value")->max, s.value_max);
      EXPECT_EQ(find("cheat_address_bit_position")->max, s.bit_max);
      for (const char *name : {"cheat_search_exact", "cheat_search_eqplus", "cheat_search_eqminus"})
         EXPECT_EQ(find(name)->max, s.value_max) << name;

      // And when the size changes from another one.
      cheats->working_cheat.memory_search_size = 0;
      cheats->search_size = 0;
      // Built for size 0 first, so that the ranges checked below must come from the change
      // handling and not from the build.
      ASSERT_NE(menu_setting_test_build(), nullptr);
      // Both start at 1, otherwise the return to 0 could not be seen.
      cheats->working_cheat.value = 1;
      cheats->exact_value = 1;
      cheats->working_cheat.memory_search_size = s.size;
      setting_change_common(find("cheat_memory_search_size"));
      cheats->search_size = s.size;
      // This row's value is the search size itself, so its change is what renews the ranges of the
      // search rows.
      setting_change_common(find("cheat_start_or_restart"));
      EXPECT_EQ(find("cheat_value")->max, s.value_max);
      EXPECT_EQ(find("cheat_rumble_value")->max, s.value_max);
      EXPECT_EQ(find("cheat_address_bit_position")->max, s.bit_max);
      // A value entered for a wide size may not fit a narrower one: 200 is within size 3 but above
      // the 15 of size 2.
      EXPECT_EQ(cheats->working_cheat.value, 0u) << "the value starts again at 0";
      for (const char *name : {"cheat_search_exact", "cheat_search_eqplus", "cheat_search_eqminus"})
         EXPECT_EQ(find(name)->max, s.value_max) << name;
      EXPECT_EQ(cheats->exact_value, 0u);
   }
   // Three cheats are numbered 0 to 2.
   EXPECT_EQ(find("cheat_idx")->max, 2.0);
}

TEST_F(menu_setting_groups_main_test, with_nothing_to_act_on_the_cheat_rows_range_to_zero_and_refuse)
{
   // No cheat list: neither cheat group.
   ASSERT_NE(menu_setting_test_build(), nullptr);
   for (const char *name : {"cheat_idx", "cheat_value", "cheat_start_or_restart", "cheat_delete_match"})
      EXPECT_EQ(setting_lookup_by_name(name), nullptr) << name;
   EXPECT_NE(setting_lookup_by_name("cheat_apply_after_load"), nullptr) << "the cheat settings are always there";

   // An empty list and a search without matches.
   cheat_manager_alloc(0);
   ASSERT_NE(menu_setting_test_build(), nullptr);
   struct setting_record *idx = find("cheat_idx");
   ASSERT_NE(idx, nullptr);
   EXPECT_EQ(idx->min, 0.0);
   // One less than a count of 0 would be below the minimum, so the range is held at 0 to 0.
   EXPECT_EQ(idx->max, 0.0);
   // The row exists with an empty list, but ok answers -1 as there is no cheat to go to.
   EXPECT_EQ(idx->action_ok(idx, false), -1);
   for (const char *name : {"cheat_delete_match", "cheat_copy_match"})
   {
      struct setting_record *match = find(name);
      ASSERT_NE(match, nullptr);
      EXPECT_EQ(match->max, 0.0) << name;
      EXPECT_EQ(match->action_ok(match, false), -1) << name;
   }
   // A list of cheats: the index ok goes through.
   cheat_manager_alloc(2);
   ASSERT_NE(menu_setting_test_build(), nullptr);
   // Looked up again because the list has been built anew since the last lookup.
   idx = find("cheat_idx");
   EXPECT_EQ(idx->action_ok(idx, false), 0);
}
} // namespace
