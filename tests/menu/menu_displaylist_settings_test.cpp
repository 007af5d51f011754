/*
 * Checks how the menu turns setting records into list rows, comparing each row's text, label and
 * entry type with literal expectations. Some tests walk short hand-made runs of records; others
 * fill whole lists over the real settings list, in which pose() rewrites records so that a wanted
 * setting exists. The fixture's list request, the configuration, the settings list and the cheat
 * state are shared, so a test sets its conditions first, then fills, then reads the rows back.
 * Filling empties the list beforehand, while the calls that add entries append, which is why tests
 * of the latter clear the list between checks.
 */
#include "menu/menu_displaylist.h"

#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cheat_manager.h"
#include "config/configuration.h"
#include "gfx/video_front.h"
#include "input/input_front.h"
#include "kelora-common/lists/file_list.h"
#include "menu/cbs/menu_cbs.h"
#include "menu/menu_entries.h"
#include "menu/menu_setting.h"
#include "messages/msg_hash.h"
#include "tests/menu/menu_displaylist_test_support.h"

namespace
{
using rows = std::vector<displaylist_row>;

// Compared as a whole row, so the same constant serves where the placeholder is expected and where
// it must not appear.
const displaylist_row no_settings = {"No settings found.", "menu_label_no_settings_found", 0};

// A hand-made run of records, ended by the terminator.
struct record_run
{
   // Owns the records that start() points into, so the run has to outlive every use of that
   // pointer.
   std::vector<struct setting_record> records;
   // One string serves as both name and short description, so an expected row reads the same
   // twice, as in {"flag", "flag", 0}. Keep that string alive for as long as the run is used.
   void add(uint32_t type, const char *name, uint64_t flags = 0)
   {
      // Zeroed first, so a hand-made record has no label enum, handlers or limits unless a test
      // sets them.
      struct setting_record r = {};
      r.type = type;
      r.name = name;
      r.short_description = name;
      r.flags = flags;
      records.push_back(r);
   }
   // Call it once, after the last add(): it appends the all-zero terminator, and a later add()
   // would put records behind that terminator and could move the storage the returned pointer
   // refers to.
   struct setting_record *start(void)
   {
      records.push_back({});
      return records.data();
   }
};

// Gives each test the same starting point of two users and hidden advanced settings; a test that
// needs something else changes the configuration itself and need not restore it.
class displaylist_settings_test : public displaylist_test
{
protected:
   void SetUp() override
   {
      // The base goes first so that the values below are laid over its set-up and not overwritten
      // by it.
      displaylist_test::SetUp();
      // Decides how many bind groups the input list ends with: two here, so ports 1 and 2.
      config_get_ptr()->input_max_users = 2;
      config_get_ptr()->bools.menu_show_advanced_settings = false;
   }
   void TearDown() override
   {
      // The cheat test writes to the shared cheat state, so it is released here, before the base
      // takes down the rest.
      cheat_manager_state_free();
      displaylist_test::TearDown();
   }
   // Lets a record of the real settings list stand for the setting name
   // (the groups' own records, where the list has nothing else yet): the
   // record carrying its label enum, else a group start nothing looks up.
   struct setting_record *pose(const char *name, uint32_t type, const char *text)
   {
      // A zero label means there is no enum to search by, and the lookup is skipped in favour of
      // the fallback below.
      msg_enum label = msg_label_enum(name);
      struct setting_record *record = label ? setting_lookup_by_enum(label) : nullptr;
      struct setting_record *list = nullptr;
      menu_entries_control(ENTRIES_REQ_GET_SETTINGS, &list);
      // Stops at the first match, at a missing list or at the terminator. A group start taken here
      // gets a new type and label below, so the next pose() passes over it and takes another one.
      for (struct setting_record *r = list; !record && r && r->type != SETTING_NONE; r++)
         if (r->type == SETTING_GROUP && r->enum_idx == 0)
            record = r;
      // A non-fatal check, because a fatal one cannot be used in a function that returns a value.
      // Callers that go on to use the pointer have to allow for null.
      EXPECT_NE(record, nullptr) << name;
      if (!record)
         return nullptr;
      // Only the fields assigned here change. The rest, such as the maximum, keep what the
      // borrowed record had, so a test that depends on them sets them itself.
      record->type = type;
      record->enum_idx = label;
      record->name = name;
      record->short_description = text;
      // Without this an advanced flag left from the borrowed record could hide the posed setting.
      record->flags = 0;
      // The name and text were just replaced by the caller's strings, so flags that went with the
      // old ones must not stay.
      record->free_flags = 0;
      return record;
   }
   // Fills a list from a fresh request, so that the push and refresh marks a test reads come from
   // this call and not from an earlier one.
   bool fill(enum displaylist_type type)
   {
      // Has to come before the next line, which overwrites the request and with it the hold on the
      // texts it carries.
      displaylist_request_free_texts(&info);
      info = request();
      return displaylist_fill(type, &info);
   }
   // Reads the label enum from the callbacks stored with the row. There is no bounds check: the
   // index must be below the list's size.
   msg_enum row_enum(size_t i)
   {
      return ((struct menu_entry_callbacks *)info.list->entries[i].action_data)->enum_idx;
   }
};

// Walks one run from different starting records. The kind decides which records become rows and
// where the walk ends, and the setting type decides the row's entry type.
TEST_F(displaylist_settings_test, each_kind_takes_its_records_with_the_entry_type_of_their_setting_type)
{
   // The cases below refer to these records by position: 0 is the group start, 3 "count", 6
   // "file", 8 the group's end and 9 "after", which lies outside the group. Inserting a record
   // shifts them.
   record_run run;
   run.add(SETTING_GROUP, "group");
   run.add(SETTING_BOOL, "flag");
   run.add(SETTING_SUBGROUP, "sub");
   run.add(SETTING_UINT, "count");
   run.add(SETTING_END_SUBGROUP, "end_sub");
   run.add(SETTING_ACTION, "act");
   run.add(SETTING_PATH, "file");
   run.add(SETTING_STRING_OPTIONS, "choice");
   run.add(SETTING_END_GROUP, "end");
   run.add(SETTING_DIR, "after");
   struct setting_record *s = run.start();

   struct kind_case
   {
      // Kept as a plain number so that a value without a named kind, 3, can be listed too; the
      // call casts it.
      unsigned kind;
      size_t first;
      int result;
      rows expected;
   };
   // From record 0 the group kind drops the group and subgroup marks and stops at the group's end,
   // leaving five rows without "after". The everything kind keeps the marks and runs on to the
   // terminator, so from record 2 it yields eight rows, "after" being the last.
   const kind_case cases[] = {
      {SETTINGS_PARSE_GROUP,
       0,
       0,
       {{"flag", "flag", 0},
        {"count", "count", 0},
        {"act", "act", 126},
        {"file", "file", 4},
        {"choice", "choice", 141}}},
      {SETTINGS_PARSE_ALL_GROUPS, 0, 0, {{"group", "group", 142}}},
      {SETTINGS_PARSE_GROUP_HEADERS, 0, 0, {{"group", "group", 142}}},
      {SETTINGS_PARSE_EVERYTHING,
       2,
       0,
       {{"sub", "sub", 143},
        {"count", "count", 0},
        {"end_sub", "end_sub", 0},
        {"act", "act", 126},
        {"file", "file", 4},
        {"choice", "choice", 141},
        {"end", "end", 0},
        {"after", "after", 0}}},
      // Any other kind: every record up to and with the group's end.
      {3, 6, 0, {{"file", "file", 4}, {"choice", "choice", 141}, {"end", "end", 0}}},
      {SETTINGS_PARSE_BOOL, 1, 0, {{"flag", "flag", 0}}},
      {SETTINGS_PARSE_UINT, 3, 0, {{"count", "count", 0}}},
      {SETTINGS_PARSE_PATH, 6, 0, {{"file", "file", 4}}},
      {SETTINGS_PARSE_DIR, 9, 0, {{"after", "after", 0}}},
      // A single-record kind looks at the given record only.
      {SETTINGS_PARSE_BOOL, 3, -1, {}},
      {SETTINGS_PARSE_ACTION, 0, -1, {}},
   };
   for (const kind_case &c : cases)
   {
      // Entries are appended, so rows of the previous case would otherwise show up in this one.
      menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info.list);
      // The hand-made records have label enum 0, so finding 77 on a row shows that it came from
      // the caller.
      EXPECT_EQ(
         displaylist_add_setting_entries(nullptr, &info, (enum settings_parse_kind)c.kind, false, &s[c.first], 77),
         c.result)
         << c.kind << " from " << c.first;
      EXPECT_EQ(displaylist_rows(info.list), c.expected) << c.kind << " from " << c.first;
      for (size_t i = 0; i < info.list->size; i++)
         EXPECT_EQ(row_enum(i), 77u) << "the caller's label enum on every row";
   }

   // Nothing added: "No settings found." only when asked for, and never
   // for a missing setting.
   menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info.list);
   // Record 3 is a UINT, so the BOOL kind finds nothing. The placeholder row is added, yet the
   // result stays -1: a row in the list does not mean success.
   EXPECT_EQ(displaylist_add_setting_entries(nullptr, &info, SETTINGS_PARSE_BOOL, true, &s[3], 0), -1);
   EXPECT_EQ(displaylist_rows(info.list), rows{no_settings});
   menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info.list);
   // Asks for the placeholder as well, but a null setting ends the call before it is added.
   EXPECT_EQ(displaylist_add_setting_entries(nullptr, &info, SETTINGS_PARSE_BOOL, true, nullptr, 0), -1);
   EXPECT_TRUE(displaylist_rows(info.list).empty());
}

// The two runs differ in where the advanced flag sits: on the group start in one, on a record
// inside the group in the other.
TEST_F(displaylist_settings_test, an_advanced_first_record_hides_its_whole_run_while_advanced_settings_are_hidden)
{
   record_run advanced;
   advanced.add(SETTING_GROUP, "advanced_group", SETTING_FLAG_ADVANCED);
   advanced.add(SETTING_BOOL, "plain");
   advanced.add(SETTING_END_GROUP, "end");
   struct setting_record *a = advanced.start();
   record_run plain;
   plain.add(SETTING_GROUP, "plain_group");
   plain.add(SETTING_BOOL, "hidden_one", SETTING_FLAG_ADVANCED);
   plain.add(SETTING_END_GROUP, "end");
   struct setting_record *p = plain.start();

   // The walk starts at the flagged group start, so "plain" is never reached although it carries
   // no flag.
   EXPECT_EQ(displaylist_add_setting_entries(nullptr, &info, SETTINGS_PARSE_GROUP, false, a, 0), -1);
   EXPECT_TRUE(displaylist_rows(info.list).empty()) << "even its record without the flag";
   // The first record's flags decide: a flagged record later in the run
   // still shows.
   EXPECT_EQ(displaylist_add_setting_entries(nullptr, &info, SETTINGS_PARSE_GROUP, false, p, 0), 0);
   EXPECT_EQ(displaylist_rows(info.list), (rows{{"hidden_one", "hidden_one", 0}}));

   // The same run is walked again with only the configuration changed, which ties the difference
   // to that option.
   config_get_ptr()->bools.menu_show_advanced_settings = true;
   menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info.list);
   EXPECT_EQ(displaylist_add_setting_entries(nullptr, &info, SETTINGS_PARSE_GROUP, false, a, 0), 0);
   EXPECT_EQ(displaylist_rows(info.list), (rows{{"plain", "plain", 0}}));
}

// Entry types count up from the given one for user binds, up to a ceiling; with other starting
// types no counting takes place.
TEST_F(displaylist_settings_test, user_binds_are_numbered_from_6854_and_rows_after_the_42nd_keep_6896)
{
   record_run binds;
   binds.add(SETTING_GROUP, "1_input_binds_list");
   std::vector<std::string> names;
   // 46 binds pass the ceiling by three: indexes 43, 44 and 45.
   for (int i = 0; i < 46; i++)
      names.push_back("input_player1_bind_" + std::to_string(i));
   // A separate loop, because growing the vector of names may move its strings and leave pointers
   // taken earlier dangling.
   for (const std::string &name : names)
      binds.add(SETTING_BIND, name.c_str());
   binds.add(SETTING_END_GROUP, "end");
   // Follows the group's end, so it must not show up as a 47th row.
   binds.add(SETTING_BIND, "outside");
   struct setting_record *b = binds.start();

   EXPECT_EQ(displaylist_parse_settings_group(nullptr, &info, SETTINGS_PARSE_GROUP, true, 6854, b), 0);
   std::vector<displaylist_row> got = displaylist_rows(info.list);
   ASSERT_EQ(got.size(), 46u);
   for (unsigned i = 0; i < got.size(); i++)
   {
      EXPECT_EQ(got[i].label, names[i]);
      // Index 42 gets 6854 + 42 = 6896. Index 43 would come to 6897 but keeps 6896, as do the two
      // after it.
      EXPECT_EQ(got[i].type, i <= 42 ? 6854 + i : 6896u) << i;
   }

   // Type 0 takes the setting type's entry type; others stay.
   record_run mixed;
   // No group marks surround these two, so the walk ends at the terminator.
   mixed.add(SETTING_ACTION, "act");
   mixed.add(SETTING_PATH, "file");
   struct setting_record *m = mixed.start();
   menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info.list);
   EXPECT_EQ(displaylist_parse_settings_group(nullptr, &info, SETTINGS_PARSE_GROUP, true, 0, m), 0);
   EXPECT_EQ(displaylist_rows(info.list), (rows{{"act", "act", 126}, {"file", "file", 4}}));
   menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info.list);
   // 900 is given to both rows unchanged; the second does not become 901.
   EXPECT_EQ(displaylist_parse_settings_group(nullptr, &info, SETTINGS_PARSE_GROUP, true, 900, m), 0);
   EXPECT_EQ(displaylist_rows(info.list), (rows{{"act", "act", 900}, {"file", "file", 900}}));

   // Nothing to show: "No settings found.", still 0; no setting: -1.
   record_run empty;
   empty.add(SETTING_GROUP, "2_input_binds_list");
   empty.add(SETTING_END_GROUP, "end");
   menu_entries_control(ENTRIES_REQ_CLEAR_LIST, info.list);
   // The result is 0 although only the placeholder was added, unlike
   // displaylist_add_setting_entries, which answers -1 in that case.
   EXPECT_EQ(displaylist_parse_settings_group(nullptr, &info, SETTINGS_PARSE_GROUP, true, 6854, empty.start()), 0);
   EXPECT_EQ(displaylist_rows(info.list), rows{no_settings});
   EXPECT_EQ(displaylist_parse_settings_group(nullptr, &info, SETTINGS_PARSE_GROUP, true, 6854, nullptr), -1);
}

// Lists over the settings list as it is now: the main menu's actions and
// the groups up to the cheats are there, the other items missing.
// Extended by hand as the groups land.
TEST_F(displaylist_settings_test, lists_of_missing_settings_end_as_their_rules_say)
{
   // Result and rows are listed apart because neither follows from the other: the driver list
   // fails with no rows, the logging list succeeds with none, and others succeed with just the
   // placeholder.
   struct list_case
   {
      enum displaylist_type type;
      bool result;
      rows expected;
      bool refresh;
   };
   const displaylist_row no_items = {"No items.", "no_items", 124};
   const displaylist_row no_entries = {"No entries to display.", "no_entries_to_display", 0};
   // The label is fetched by its message enum, not written out, so the expectation follows the
   // message table.
   const displaylist_row configuration = {"Configuration", msg_text_get(MSG_CONFIGURATION_SETTINGS), 126};
   const list_case cases[] = {
      // Advanced settings hidden, no recording driver.
      {DL_SETTINGS_ALL,
       true,
       {{"Drivers", "driver_settings", 126},
        {"Video", "video_settings", 126},
        {"Audio", "audio_settings", 126},
        {"Input", "input_settings", 126},
        {"Latency", "latency_settings", 126},
        configuration,
        {"Saving", "saving_settings", 126},
        {"Frame Throttle", "frame_throttle_settings", 126},
        {"Onscreen Display", "onscreen_display_settings", 126},
        {"User Interface", "user_interface_settings", 126},
        {"Power Management", "null", 126},
        {"Achievements", "kelo_achievements_settings", 126},
        {"Network", "network_settings", 126},
        {"Playlists", "playlist_settings", 126},
        {"User", "user_settings", 126},
        {"Directory", "directory_settings", 126}},
       false},
      {DL_DRIVER_SETTINGS, false, {}, true},
      {DL_LOGGING_SETTINGS, true, {}, true},
      {DL_POWER_MANAGEMENT_SETTINGS, true, {no_settings}, true},
      {DL_OSTREL_SERVICES, true, {no_settings}, true},
      // A missing "location_allow" adds nothing of its own.
      {DL_PRIVACY_SETTINGS, true, {no_settings}, true},
   };
   for (const list_case &c : cases)
   {
      // Planted in the selection list before each fill, so that a fill that forgot to empty it
      // would show an extra row.
      menu_list_add_entry(menu_selection_list(), "stale", "row", 0, 1, 0, 0);
      EXPECT_EQ(fill(c.type), c.result) << c.type;
      EXPECT_EQ(displaylist_rows(info.list), c.expected) << c.type << ": emptied first";
      EXPECT_TRUE(info.push) << c.type;
      EXPECT_EQ(info.refresh_indices, c.refresh) << c.type;
   }

   // The lists whose settings groups have landed show their settings (the
   // groups' own tests check which): none ends as a list of missing ones.
   for (enum displaylist_type type :
        {DL_ACCOUNTS, DL_VIDEO_SETTINGS, DL_INPUT_SETTINGS, DL_LATENCY_SETTINGS, DL_INPUT_HOTKEY_BINDS,
         DL_MENU_SETTINGS, DL_MENU_SOUNDS, DL_ACHIEVEMENTS_SETTINGS, DL_UPDATER_SETTINGS, DL_NETWORK_SETTINGS,
         DL_USER_SETTINGS, DL_DIRECTORY_SETTINGS, DL_RECORDING_SETTINGS, DL_PLAYLIST_SETTINGS, DL_ACCOUNTS_ACHIEVEMENTS,
         DL_ACCOUNTS_YOUTUBE, DL_ACCOUNTS_TWITCH})
   {
      menu_list_add_entry(menu_selection_list(), "stale", "row", 0, 1, 0, 0);
      EXPECT_TRUE(fill(type)) << type;
      const rows shown = displaylist_rows(info.list);
      EXPECT_FALSE(shown.empty()) << type;
      for (const displaylist_row &row : shown)
      {
         // These compare whole rows, so a real setting sharing only a text or a type with a
         // placeholder would not trip them.
         EXPECT_NE(row, no_settings) << type;
         EXPECT_NE(row, no_items) << type;
         EXPECT_NE(row, no_entries) << type;
         EXPECT_NE(row.label, "row") << type << ": emptied first";
      }
   }
}

TEST_F(displaylist_settings_test, the_settings_list_fails_when_its_last_setting_is_missing)
{
   // The last item's setting gone: the list is the others and fails.
   struct setting_record *directory = setting_lookup_by_name("directory_settings");
   ASSERT_NE(directory, nullptr);
   // Kept so that the record can be put back for the second half of the test.
   msg_enum label = directory->enum_idx;
   // The record stays in the settings list, but a search by its label enum no longer finds it,
   // which is what makes the item missing.
   directory->enum_idx = 0;
   EXPECT_FALSE(fill(DL_SETTINGS_ALL));
   // One fewer than the full list of 16, so the items before the missing one are still added.
   EXPECT_EQ(displaylist_rows(info.list).size(), 15u);
   EXPECT_EQ(displaylist_rows(info.list).back(), (displaylist_row{"User", "user_settings", 126}));
   EXPECT_EQ(row_enum(0), msg_label_enum("driver_settings"));

   directory->enum_idx = label;
   EXPECT_TRUE(fill(DL_SETTINGS_ALL));
   EXPECT_EQ(displaylist_rows(info.list).back(), (displaylist_row{"Directory", "directory_settings", 126}));

   // The recording item waits for a recording driver (the list was built
   // without one, so a record stands in for it).
   pose("recording_settings", SETTING_ACTION, "Recording");
   // The record exists by now, so the item's absence here is due to the driver name alone.
   strcpy(config_get_ptr()->arrays.record_driver, "null");
   EXPECT_TRUE(fill(DL_SETTINGS_ALL));
   EXPECT_EQ(displaylist_rows(info.list).size(), 16u);
   strcpy(config_get_ptr()->arrays.record_driver, "ffmpeg");
   EXPECT_TRUE(fill(DL_SETTINGS_ALL));
   // Index 8 is the place right after "Frame Throttle"; the items from "Onscreen Display" on move
   // down by one.
   EXPECT_EQ(displaylist_rows(info.list)[8], (displaylist_row{"Recording", "recording_settings", 126}));
}

TEST_F(displaylist_settings_test, conditional_items_follow_their_conditions)
{
   // No display server: no resolution entry, while the item before it is
   // shown.
   pose("crt_switchres_settings", SETTING_ACTION, "CRT SwitchRes");
   pose("screen_resolution", SETTING_ACTION, "Output Resolution");
   // A precondition, checked fatally: with a real display server the missing resolution row below
   // would prove nothing.
   ASSERT_STREQ(video_display_server_get_ident(), "null");
   EXPECT_TRUE(fill(DL_VIDEO_SETTINGS));
   {
      const rows video = displaylist_rows(info.list);
      // Fatal because the next line reads the first row.
      ASSERT_FALSE(video.empty());
      EXPECT_EQ(video[0], (displaylist_row{"CRT SwitchRes", "crt_switchres_settings", 126}));
      for (const displaylist_row &row : video)
         EXPECT_NE(row.label, "screen_resolution");
   }

   // pose() clears the records' flags, so the counters row that is missing from the first fill is
   // held back by the list's own condition and not by an advanced flag on the record.
   pose("log_verbosity", SETTING_BOOL, "Logging Verbosity");
   pose("perfcnt_enable", SETTING_BOOL, "Performance Counters");
   EXPECT_TRUE(fill(DL_LOGGING_SETTINGS));
   EXPECT_EQ(displaylist_rows(info.list), (rows{{"Logging Verbosity", "log_verbosity", 0}}));
   config_get_ptr()->bools.menu_show_advanced_settings = true;
   EXPECT_TRUE(fill(DL_LOGGING_SETTINGS));
   EXPECT_EQ(displaylist_rows(info.list), (rows{{"Logging Verbosity", "log_verbosity", 0},
                                                {"Core Logging Level", "kelora_log_level", 0},
                                                {"Performance Counters", "perfcnt_enable", 0}}));

   // The users' bind groups, one per user served.
   pose("input_hotkey_binds", SETTING_ACTION, "Hotkeys");
   pose("1_input_binds_list", SETTING_ACTION, "Port 1 Binds");
   pose("2_input_binds_list", SETTING_ACTION, "Port 2 Binds");
   // Posed although only two users are served: port 3 must stay out of the list even when its
   // record exists.
   pose("3_input_binds_list", SETTING_ACTION, "Port 3 Binds");
   // The list ends with the hotkeys and one bind group per user served.
   auto bind_groups = [&]() {
      // Reads the list anew on each call, so the same helper serves before and after the user
      // count changes.
      rows tail;
      for (const displaylist_row &row : displaylist_rows(info.list))
         if (row.label == "input_hotkey_binds" || row.label.find("_input_binds_list") != std::string::npos)
            tail.push_back(row);
      return tail;
   };
   EXPECT_TRUE(fill(DL_INPUT_SETTINGS));
   EXPECT_EQ(bind_groups(), (rows{{"Hotkeys", "input_hotkey_binds", 126},
                                  {"Port 1 Binds", "1_input_binds_list", 126},
                                  {"Port 2 Binds", "2_input_binds_list", 126}}));
   EXPECT_EQ(displaylist_rows(info.list).back(), (displaylist_row{"Port 2 Binds", "2_input_binds_list", 126}));
   config_get_ptr()->input_max_users = 4;
   EXPECT_TRUE(fill(DL_INPUT_SETTINGS));
   // The hotkeys row plus four bind groups.
   EXPECT_EQ(bind_groups().size(), 5u);
   EXPECT_EQ(displaylist_rows(info.list).back().label, "4_input_binds_list");
}

// The upper limits of the cheat settings are worked out while a list is filled, from the number of
// matches or the memory size. With a count of 0 the highest index must stay 0.
TEST_F(displaylist_settings_test, the_cheat_lists_without_a_search_show_zero_matches_and_keep_their_ranges_at_zero)
{
   struct setting_record *delete_match = pose("cheat_delete_match", SETTING_UINT, "Delete Match #");
   struct setting_record *copy_match = pose("cheat_copy_match", SETTING_UINT, "Copy Match #");
   struct setting_record *browse = pose("cheat_browse_memory", SETTING_UINT, "Browse Address");
   ASSERT_TRUE(delete_match && copy_match && browse);
   // Starts the limits away from 0, so the zeros checked below can only have been written by the
   // fill.
   delete_match->max = copy_match->max = browse->max = 99;
   EXPECT_TRUE(fill(DL_CHEAT_SEARCH));
   EXPECT_EQ(displaylist_rows(info.list), (rows{{"Add the 0 Matches to Your List", "cheat_add_matches", 126},
                                                {"Delete Match #", "cheat_delete_match", 0},
                                                {"Copy Match #", "cheat_copy_match", 0},
                                                {"Match Address: 00000000 Mask: 00", "", 9487},
                                                {"Browse Address", "cheat_browse_memory", 0}}));
   EXPECT_EQ(delete_match->max, 0.0) << "no match: index 0, never -1";
   EXPECT_EQ(copy_match->max, 0.0);
   EXPECT_EQ(browse->max, 0.0);

   // The details of a cheat the core applies: its code, then the actions.
   struct setting_record *address = pose("cheat_address", SETTING_UINT, "Memory Address");
   // Any value but 0 would do; it shows that the details list resets the limit.
   address->max = 5;
   pose("cheat_code", SETTING_STRING, "Code");
   EXPECT_TRUE(fill(DL_CHEAT_DETAILS));
   EXPECT_EQ(displaylist_rows(info.list), (rows{{"Code", "cheat_code", 0},
                                                {"Add New Cheat After This One", "cheat_add_new_after", 126},
                                                {"Add New Cheat Before This One", "cheat_add_new_before", 126},
                                                {"Copy This Cheat After", "cheat_copy_after", 126},
                                                {"Copy This Cheat Before", "cheat_copy_before", 126},
                                                {"Delete This Cheat", "cheat_delete", 126}}));
   // The memory size is 0 at this point, so the limit is 0 and not 0 - 1.
   EXPECT_EQ(address->max, 0.0);

   // A cheat the front end applies lists its memory settings instead.
   cheat_manager_get_state()->working_cheat.handler = CHEAT_HANDLER_FRONTEND;
   // Memory found earlier: the list does not look for it again.
   cheat_manager_get_state()->total_memory_size = 4096;
   // Goes with the size set above: the mark is what keeps the fill from looking for memory and
   // replacing 4096.
   cheat_manager_get_state()->memory_ready = true;
   EXPECT_TRUE(fill(DL_CHEAT_DETAILS));
   EXPECT_EQ(displaylist_rows(info.list)[0], (displaylist_row{"Memory Address", "cheat_address", 0}));
   EXPECT_EQ(displaylist_rows(info.list)[1], (displaylist_row{"Browse Address", "cheat_browse_memory", 0}));
   // The highest address in 4096 bytes, counted from 0: 4096 - 1.
   EXPECT_EQ(address->max, 4095.0);
   // The memory size was made up for this test, so handler, mark and size are put back before the
   // state is released.
   cheat_manager_get_state()->working_cheat.handler = CHEAT_HANDLER_CORE;
   cheat_manager_get_state()->memory_ready = false;
   cheat_manager_get_state()->total_memory_size = 0;
}

TEST_F(displaylist_settings_test, a_setting_by_enum_answers_whether_it_added)
{
   pose("video_fullscreen", SETTING_BOOL, "Start in Fullscreen Mode");
   // Filled by position: label enum, kind, whether to add the placeholder, and the list request.
   struct displaylist_setting_request by_enum = {msg_label_enum("video_fullscreen"), SETTINGS_PARSE_BOOL, false, &info};
   EXPECT_TRUE(displaylist_add_setting_by_enum(&by_enum));
   EXPECT_EQ(displaylist_rows(info.list), (rows{{"Start in Fullscreen Mode", "video_fullscreen", 0}}));
   // A setting of another kind adds nothing: false, after "No settings
   // found." when asked for.
   by_enum.kind = SETTINGS_PARSE_UINT;
   by_enum.add_empty = true;
   EXPECT_FALSE(displaylist_add_setting_by_enum(&by_enum));
   // The list was not cleared, so the placeholder comes after the fullscreen row and only the last
   // row is checked.
   EXPECT_EQ(displaylist_rows(info.list).back(), no_settings);
   // The kind is still UINT and the placeholder is still asked for; only the label enum changes.
   by_enum.enum_idx = msg_label_enum("video_windowed_fullscreen");
   EXPECT_FALSE(displaylist_add_setting_by_enum(&by_enum));
   EXPECT_FALSE(displaylist_add_setting_by_enum(nullptr));
}
} // namespace

namespace
{
// Drives a path setting through its action handler and checks the menu stack, the logged calls and
// the refresh mark.
TEST_F(displaylist_settings_test, a_path_settings_ok_opens_the_browser_on_its_default_path_as_a_new_level)
{
   // Stands alone, outside the settings list, and is zeroed so that it has no ok handler of its
   // own.
   struct setting_record path = {};
   path.type = SETTING_PATH;
   path.name = "video_filter";
   path.short_description = "Video Filter";
   path.default_value.string = "C:\\filters";
   // The log is shared, so calls made during set-up are dropped before the ones under test.
   displaylist_calls.clear();
   // The -1 only tells that no handler answered; the browser level is opened all the same.
   EXPECT_EQ(setting_handle_menu_action(&path, 4, MENU_ACT_OK), -1) << "no ok handler";
   // The new level takes the default path as its text, the setting's name as its label and the
   // caller's 4 as its type.
   EXPECT_EQ(displaylist_rows(menu_stack_list()), (rows{{"", "main_menu", 0}, {"C:\\filters", "video_filter", 4}}));
   // The order is part of the check: the level is pushed first and the navigation is cleared last.
   EXPECT_EQ(displaylist_calls, (std::vector<std::string>{"list_push 8", "cache 0 0", "navigation_clear 1"}));
   EXPECT_TRUE(menu_entries_control(ENTRIES_REQ_NEEDS_REFRESH, nullptr));

   // Any other action opens nothing.
   displaylist_calls.clear();
   EXPECT_EQ(setting_handle_menu_action(&path, 4, MENU_ACT_LEFT), -1);
   // Still the main menu and the level opened above, so the left action pushed nothing.
   EXPECT_EQ(menu_stack_size(), 2u);
   EXPECT_TRUE(displaylist_calls.empty());
}
} // namespace
