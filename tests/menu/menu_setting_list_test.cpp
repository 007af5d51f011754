/*
 * Checks the settings list against a table of expected groups, both as built directly and as the
 * running menu's dump reports it. The table is turned into a flat list of start and end marks, the
 * record array is turned into the same form, and the two are compared. Other tests fail each
 * allocation of the build in turn, look records up, and run actions on hand-made records whose
 * handlers note their calls in globals. The fixture starts every one of its tests without a cheat
 * list, while the last test runs a whole program and cleans up for itself.
 */
#include "menu/menu_setting.h"

#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "cheat_manager.h"
#include "command.h"
#include "config/configuration.h"
#include "driver.h"
#include "input/input_driver.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "messages/msg_ids.h"
#include "runloop.h"
#include "tests/menu/menu_setting_test_support.h"
#include "tests/menu/menu_test_alloc.h"
#include "tests/input/input_test_driver.h"
#include "tests/menu/menu_test_program.h"

// The settings list: its frames as the builder makes them, its lookups
// and the actions run on its records.
namespace
{
// The groups as the list frames them, in their order: display text,
// label of the group record ("" for none), advanced, parent text of its
// records, sub-groups (a "+" after one that is closed twice).
struct frame
{
   // Compared with both the group record's name and its short description, so the two must be the
   // same text.
   const char *name;
   // Compared with the message text behind the record's enum_idx; an index of 0 counts as "".
   const char *label;
   bool advanced;
   // Holds for the records inside the group and for its end marker. The group record itself has
   // "main_menu" as parent whatever stands here, so Drivers is under "main_menu" while its
   // sub-group is under "settings".
   const char *parent;
   std::vector<std::string> subgroups;
   // Set for the two groups that are in the list only while a cheat list exists. They are skipped
   // when the expected shape is made without one, which gives 35 groups instead of 37.
   bool cheats;
};

// The order of the rows is part of what is tested: the record walk and the shape comparison both
// go through the table from top to bottom. A group added to the builder needs its row at the same
// place here, and the literal totals 35 and 37 in the tests change with it.
const std::vector<frame> &frames(void)
{
   static const std::vector<frame> all = {
      {"main_menu", "main_menu", false, "main_menu", {"State"}, false},
      {"Drivers", "driver_settings", false, "settings", {"State"}, false},
      {"Core", "core_settings", true, "settings", {"State"}, false},
      {"Configuration",
       "",
       false,
       "Determines how configuration files \nare loaded and prioritized.",
       {"State"},
       false},
      {"Logging", "", true, "logging_settings", {"State", "Performance Counters"}, false},
      {"Saving", "", false, "saving_settings", {"State"}, false},
      {"Rewind", "", false, "rewind_settings", {"State"}, false},
      {"Cheat Details", "", false, "null", {"State"}, true},
      {"Start or Continue Cheat Search", "", false, "Start or Continue Cheat Search", {"State"}, true},
      {"Cheat Settings", "", false, "cheat_settings", {"State"}, false},
      {"Video",
       "video_settings",
       false,
       "settings",
       {"State", "Platform-specific+", "Monitor", "Aspect", "Scaling", "Synchronization", "Miscellaneous"},
       false},
      {"CRT SwitchRes", "crt_switchres_settings", false, "settings", {"State"}, false},
      {"Audio", "audio_settings", false, "settings", {"State", "Synchronization", "Miscellaneous"}, false},
      {"input_settings_begin", "", false, "settings", {"State", "Turbo/Deadzone", "Binds"}, false},
      {"input_hotkey_binds_begin", "", false, "settings", {"State"}, false},
      {"Recording", "", false, "recording_settings", {"State", "Miscellaneous"}, false},
      {"Frame Throttle", "", false, "frame_throttle_settings", {"State"}, false},
      {"Onscreen Display", "", false, "onscreen_display_settings", {"Messages"}, false},
      {"Onscreen Overlay", "", false, "overlay_settings", {"State", "Onscreen Keyboard Overlay"}, false},
      {"Appearance",
       "menu_settings",
       false,
       "menu_settings",
       {"State", "Navigation", "Settings View", "Display"},
       false},
      {"Settings", "", false, "menu_file_browser_settings", {"State"}, false},
      {"Multimedia", "", false, "settings", {"State"}, false},
      {"User Interface", "", false, "user_interface_settings", {"State"}, false},
      {"Power Management", "", false, "null", {"State"}, false},
      {"Menu Sounds", "", false, "audio_settings", {"State"}, false},
      {"playlist_settings_begin", "", true, "settings", {"History", "Playlist"}, false},
      {"Achievements", "", false, "kelo_achievements_settings", {"State"}, false},
      {"Updater", "", false, "updater_settings", {"State"}, false},
      {"Network", "", false, "network_settings", {"Netplay", "Miscellaneous"}, false},
      {"User", "", false, "user_settings", {"State"}, false},
      {"Accounts List Endpoint", "", false, "settings", {"State"}, false},
      {"Accounts Cheevos", "", false, "settings", {"State"}, false},
      {"YouTube", "", false, "settings", {"State"}, false},
      {"Twitch", "", false, "settings", {"State"}, false},
      {"Directory", "directory_settings", false, "directory_settings", {"State"}, false},
      {"Privacy", "", false, "privacy_settings", {"State"}, false},
      {"MIDI", "", false, "midi_settings", {"State"}, false},
   };
   return all;
}

// The list's frames in words: "G:name" "S:name" "/S" "/G", then "END".
std::vector<std::string> expected_shape(bool cheats)
{
   std::vector<std::string> shape;
   for (const frame &f : frames())
   {
      if (f.cheats && !cheats)
         continue;
      shape.push_back(std::string("G:") + f.name);
      // Taken by value because the "+" is cut off below and the shared table must stay as it is.
      // "Platform-specific+" becomes "S:Platform-specific", "/S", "/S".
      for (std::string subgroup : f.subgroups)
      {
         bool twice = subgroup.back() == '+';
         if (twice)
            subgroup.pop_back();
         shape.push_back("S:" + subgroup);
         // The main menu holds each user's bind group.
         for (unsigned user = 1; f.name == std::string("main_menu") && user <= 16; user++)
         {
            shape.push_back("G:" + std::to_string(user) + "_input_binds_list");
            shape.push_back("S:User " + std::to_string(user));
            shape.push_back("/S");
            shape.push_back("/G");
         }
         shape.push_back("/S");
         if (twice)
            shape.push_back("/S");
      }
      shape.push_back("/G");
   }
   shape.push_back("END");
   return shape;
}

std::string text(const char *s)
{
   return s ? s : "(null)";
}

// Walks from the first record until one of type SETTING_NONE. There is no other bound, so the list
// must be non-null and have its terminator.
std::vector<std::string> shape_of(const struct setting_record *list)
{
   std::vector<std::string> shape;
   for (const struct setting_record *r = list;; r++)
   {
      switch (r->type)
      {
         case SETTING_GROUP:
            shape.push_back("G:" + text(r->name));
            break;
         case SETTING_SUBGROUP:
            shape.push_back("S:" + text(r->name));
            break;
         case SETTING_END_SUBGROUP:
            shape.push_back("/S");
            break;
         case SETTING_END_GROUP:
            shape.push_back("/G");
            break;
         case SETTING_NONE:
            shape.push_back("END");
            return shape;
         default: // the groups' own records are checked on their own
            break;
      }
   }
}

size_t group_count(const std::vector<std::string> &shape)
{
   size_t n = 0;
   // Searching backwards from position 0 can match only at the start of the text, so this is a
   // prefix test. Its true or false is added as 1 or 0.
   for (const std::string &item : shape)
      n += item.rfind("G:", 0) == 0;
   return n;
}

// Gives each test a fresh run loop state and no cheat list, and takes down what the test left in
// the menu entries and the menu state.
class menu_setting_list_test : public ::testing::Test
{
protected:
   void SetUp() override
   {
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
      cheat_manager_state_free();
   }
   void TearDown() override
   {
      // The entries are taken down while the menu state still holds its contents; the state is
      // zeroed after that, so a list or driver pointer set by one test isn't seen by the next. The
      // run loop goes last, the reverse of the set-up.
      menu_entries_control(ENTRIES_REQ_DEINIT, nullptr);
      cheat_manager_state_free();
      *menu_state_get_ptr() = {};
      runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
   }
};

TEST_F(menu_setting_list_test, the_groups_come_in_order_with_their_frames_and_the_cheat_groups_only_with_cheats)
{
   for (bool cheats : {false, true})
   {
      SCOPED_TRACE(cheats ? "with a cheat list" : "without a cheat list");
      // A cheat list of size 0 is enough to bring in the two cheat groups: what counts is that the
      // list exists, not that it has entries.
      if (cheats)
         cheat_manager_alloc(0);
      struct setting_list_info info = {0, 32};
      struct setting_record *list = setting_list_new(&info);
      ASSERT_NE(list, nullptr);
      std::vector<std::string> shape = shape_of(list);
      EXPECT_EQ(shape, expected_shape(cheats));
      // The 16 are the users' bind groups, so the totals are 53 with a cheat list and 51 without.
      // The literal numbers also catch a row lost from the table and the builder alike.
      EXPECT_EQ(group_count(shape), cheats ? 37u + 16 : 35u + 16);
      // Cut to size: the terminator is the last record of the array.
      size_t records = 1;
      while (list[records - 1].type != SETTING_NONE)
         records++;
      EXPECT_EQ(info.count, records);
      EXPECT_EQ(info.capacity, info.count);
      // _msize is the Microsoft C runtime's size of a heap block. It shows that the block itself
      // was shrunk to the records in use, not just that the capacity field was lowered.
      EXPECT_EQ(_msize(list), info.count * sizeof(struct setting_record));

      // Each record's texts, labels and flags.
      const struct setting_record *r = list;
      for (const frame &f : frames())
      {
         if (f.cheats && !cheats)
            continue;
         SCOPED_TRACE(f.name);
         EXPECT_STREQ(r->short_description, f.name);
         EXPECT_STREQ(r->parent_group, "main_menu");
         EXPECT_STREQ(r->enum_idx == 0 ? "" : msg_text_get(r->enum_idx), f.label);
         // Compared as a whole, so any flag besides the advanced one fails the check too.
         EXPECT_EQ(r->flags, f.advanced ? (uint64_t)SETTING_FLAG_ADVANCED : 0u);
         for (r++; r->type != SETTING_END_GROUP; r++)
         {
            // A user's bind group inside the main menu's.
            if (r->type == SETTING_GROUP)
            {
               EXPECT_STREQ(r->parent_group, "main_menu");
               // Stops on the inner group's end marker, and the loop's own r++ then steps over it.
               // Without this skip the outer loop would take that marker for the end of the main
               // menu and leave its remaining records unchecked.
               while (r->type != SETTING_END_GROUP)
                  r++;
               continue;
            }
            EXPECT_STREQ(r->parent_group, f.parent);
            // Only a sub-group record has its group text checked; for other types the name is
            // compared with itself and passes.
            EXPECT_STREQ(r->type == SETTING_SUBGROUP ? r->group : f.name, f.name);
         }
         // The loop stopped on the end marker without checking it, so its parent is checked here
         // before moving on to the next group's start.
         EXPECT_STREQ(r->parent_group, f.parent);
         r++;
      }
      EXPECT_EQ(r->type, (uint32_t)SETTING_NONE);
      setting_list_free(list);
   }
}

TEST_F(menu_setting_list_test, ids_without_a_group_append_nothing)
{
   struct setting_list_info info = {0, 4};
   // Four records, to match the capacity in info. The array is on the heap and handed over by
   // address because the drivers' group below needs more than four, and growing may move it.
   struct setting_record *list = (struct setting_record *)calloc(4, sizeof(struct setting_record));
   ASSERT_NE(list, nullptr);
   for (unsigned id : {0u, 30u, 39u, 1000u})
   {
      // True means that nothing failed, not that something was added; the count tells the two
      // apart.
      EXPECT_TRUE(setting_list_append_group(id, &list, &info, "main_menu")) << id;
      EXPECT_EQ(info.count, 0u) << id;
   }
   // The cheat groups, without a cheat list.
   EXPECT_TRUE(setting_list_append_group(8, &list, &info, "main_menu"));
   EXPECT_TRUE(setting_list_append_group(9, &list, &info, "main_menu"));
   EXPECT_EQ(info.count, 0u);
   // The drivers' frame and its eleven choices.
   EXPECT_TRUE(setting_list_append_group(2, &list, &info, "main_menu"));
   // Group start, sub-group start, sub-group end and group end make 4, and with the 11 choices 15.
   // No terminator is among them, so the clean-up below goes by the count.
   EXPECT_EQ(info.count, 15u);
   for (unsigned i = 0; i < info.count; i++)
      if (list[i].free_flags & SETTING_FREE_VALUES)
         free((void *)list[i].values);
   free(list);
}

// Every allocation the build makes, failed in turn: the build gives up
// with nothing left behind, or (past the last one) succeeds.
TEST_F(menu_setting_list_test, a_build_that_cannot_grow_answers_null_and_leaves_nothing)
{
   // Done before the allocation scope opens, so the cheat list's memory is not among the requests
   // that are failed or counted. With it the longer form of the list is built.
   cheat_manager_alloc(0);
   size_t failed_builds = 0;
   // The loop ends at the first k beyond the number of requests a build makes. If a build made 7,
   // k from 1 to 7 would each fail one of them, and k = 8 would fail none and give a list.
   for (size_t k = 1;; k++)
   {
      SCOPED_TRACE(k);
      // Stops the test if builds keep meeting failures, as the loop has no other upper limit.
      ASSERT_LT(k, 100000u);
      struct setting_record *list = nullptr;
      size_t failures, live, foreign;
      {
         menu_test_alloc_scope alloc;
         alloc.fail_request(k);
         struct setting_list_info info = {0, 32};
         list = setting_list_new(&info);
         // Read before the list is freed, so it covers the build alone. The live count is taken
         // after the free, which makes a successful build prove that setting_list_free gives
         // everything back. All are copied out so they can be checked once the scope has closed.
         failures = alloc.failures();
         if (list)
            setting_list_free(list);
         live = alloc.live();
         foreign = alloc.foreign_frees();
      }
      EXPECT_EQ(live, 0u);
      EXPECT_EQ(foreign, 0u);
      if (!failures)
      {
         EXPECT_NE(list, nullptr);
         break;
      }
      EXPECT_EQ(list, nullptr);
      failed_builds++;
   }
   // The first array, its growths, the terminator's room and the cut.
   EXPECT_GE(failed_builds, 5u);

   // The menu's start reports the failed build.
   menu_test_alloc_scope alloc;
   alloc.fail_request(1);
   EXPECT_FALSE(menu_entries_control(ENTRIES_REQ_INIT_SETTINGS, nullptr));
   // Starts as a non-null value that is never followed, so the null found below must have been
   // written by the request. The request answers true even when there is no list.
   struct setting_record *list = (struct setting_record *)1;
   EXPECT_TRUE(menu_entries_control(ENTRIES_REQ_GET_SETTINGS, &list));
   EXPECT_EQ(list, nullptr);
}

// The handlers are plain functions with no room for test data, so they report through globals.
// These outlive a test, so each test sets the counter to zero before relying on it.
unsigned reads;

void count_read(struct setting_record *)
{
   reads++;
}

TEST_F(menu_setting_list_test, lookups_find_group_starts_but_no_later_marker_and_stop_at_an_empty_description)
{
   EXPECT_EQ(setting_lookup_by_name("Drivers"), nullptr) << "no list yet";
   struct setting_record *list = menu_setting_test_build();
   ASSERT_NE(list, nullptr);

   struct setting_record *drivers = setting_lookup_by_name("Drivers");
   ASSERT_NE(drivers, nullptr);
   EXPECT_EQ(drivers->type, (uint32_t)SETTING_GROUP);
   // The group's label is first carried by the main menu's row that opens it.
   struct setting_record *opener = setting_lookup_by_enum(MSG_DRIVER_SETTINGS);
   ASSERT_NE(opener, nullptr);
   EXPECT_EQ(opener->type, (uint32_t)SETTING_ACTION);
   EXPECT_LT(opener, drivers);
   EXPECT_EQ(setting_lookup_by_enum(MSG_MAIN_MENU), &list[0]);
   // Sub-groups and ends are never found, whatever their name.
   EXPECT_EQ(setting_lookup_by_name("State"), nullptr);
   EXPECT_EQ(setting_lookup_by_name("Performance Counters"), nullptr);
   EXPECT_EQ(setting_lookup_by_name(nullptr), nullptr);
   EXPECT_EQ(setting_lookup_by_enum(0), nullptr);
   EXPECT_EQ(setting_lookup_by_name("drivers"), nullptr) << "byte for byte";

   // The read handler runs on the record found.
   reads = 0;
   drivers->read_handler = count_read;
   EXPECT_EQ(setting_lookup_by_name("Drivers"), drivers);
   EXPECT_EQ(reads, 1u);

   // A record without a description stops the search, though a later one
   // has the same name and label.
   list[0].short_description = "";
   drivers->name = "main_menu";
   EXPECT_EQ(setting_lookup_by_name("main_menu"), nullptr);
   drivers->enum_idx = MSG_MAIN_MENU;
   EXPECT_EQ(setting_lookup_by_enum(MSG_MAIN_MENU), nullptr);
   list[0].short_description = nullptr;
   EXPECT_EQ(setting_lookup_by_name("main_menu"), nullptr);
}

unsigned changes;
unsigned calls_up, calls_down, calls_cancel, calls_start;
// Holds the order of calls as well as their number. The tests that fill it empty it at their end,
// since others expect it to start empty.
std::vector<std::string> steps;

void count_change(struct setting_record *)
{
   changes++;
}

int up(struct setting_record *)
{
   calls_up++;
   return 0;
}

int down(struct setting_record *)
{
   calls_down++;
   return 0;
}

int cancel(struct setting_record *)
{
   calls_cancel++;
   return 0;
}

int start(struct setting_record *)
{
   calls_start++;
   return 0;
}

int step_left(struct setting_record *, bool wrap)
{
   steps.push_back(std::string("left ") + (wrap ? "wrap" : "no-wrap"));
   return 0;
}

int step_right(struct setting_record *, bool wrap)
{
   steps.push_back(std::string("right ") + (wrap ? "wrap" : "no-wrap"));
   return 0;
}

int step_ok(struct setting_record *, bool wrap)
{
   steps.push_back(std::string("ok ") + (wrap ? "wrap" : "no-wrap"));
   return 0;
}

int step_select(struct setting_record *, bool wrap)
{
   steps.push_back(std::string("select ") + (wrap ? "wrap" : "no-wrap"));
   return 0;
}

// Stands for a handler that fails, so that a test can see what is left out after a -1.
int refuse(struct setting_record *, bool)
{
   return -1;
}

void thumbnail_path(void *, unsigned)
{
   steps.push_back("thumbnail path");
}

void thumbnail_image(void *)
{
   steps.push_back("thumbnail image");
}

TEST_F(menu_setting_list_test, actions_run_the_records_handlers)
{
   struct menu_driver driver = {};
   driver.update_savestate_thumbnail_path = thumbnail_path;
   driver.update_savestate_thumbnail_image = thumbnail_image;
   menu_state_get_ptr()->driver = &driver;
   struct setting_record r = {};
   r.type = SETTING_UINT;
   for (enum menu_action_code action : {MENU_ACT_UP, MENU_ACT_DOWN, MENU_ACT_CANCEL, MENU_ACT_START, MENU_ACT_OK,
                                        MENU_ACT_LEFT, MENU_ACT_RIGHT, MENU_ACT_SELECT, MENU_ACT_INFO, MENU_ACT_SCAN})
      EXPECT_EQ(setting_run_action(&r, action), -1) << "no handler for " << action;
   // Without a left or right handler the thumbnail hooks must stay silent too.
   EXPECT_TRUE(steps.empty());

   r.action_up = up;
   r.action_down = down;
   r.action_cancel = cancel;
   r.action_start = start;
   r.action_left = step_left;
   r.action_right = step_right;
   r.action_ok = step_ok;
   r.action_select = step_select;
   calls_up = calls_down = calls_cancel = calls_start = 0;
   for (enum menu_action_code action : {MENU_ACT_UP, MENU_ACT_DOWN, MENU_ACT_CANCEL, MENU_ACT_START, MENU_ACT_OK,
                                        MENU_ACT_LEFT, MENU_ACT_RIGHT, MENU_ACT_SELECT})
      EXPECT_EQ(setting_run_action(&r, action), 0) << action;
   // This action stays at -1 although all eight handlers are set.
   EXPECT_EQ(setting_run_action(&r, MENU_ACT_INFO), -1);
   EXPECT_EQ(calls_up + calls_down + calls_cancel + calls_start, 4u);
   // Up, down, cancel and start only count, so the first entry is from ok. Left and right are each
   // followed by the two thumbnail hooks, path before image. Only select is called with wrap set.
   const std::vector<std::string> expected = {
      "ok no-wrap",    "left no-wrap",   "thumbnail path",  "thumbnail image",
      "right no-wrap", "thumbnail path", "thumbnail image", "select wrap",
   };
   EXPECT_EQ(steps, expected);
   EXPECT_EQ(setting_run_action(nullptr, MENU_ACT_OK), -1);
   steps.clear();
}

TEST_F(menu_setting_list_test, applying_marks_the_command_and_a_one_shot_record_leaves_the_menu)
{
   struct setting_record r = {};
   r.type = SETTING_BOOL;
   r.change_handler = count_change;
   changes = 0;
   // With cmd_trigger_idx at 0 there is no command to mark, but the change handler runs all the
   // same.
   EXPECT_EQ(setting_apply_change(&r), 0);
   EXPECT_FALSE(r.cmd_trigger_triggered);
   EXPECT_EQ(changes, 1u);

   r.cmd_trigger_idx = EVENT_CMD_SAVE_CONFIG;
   EXPECT_EQ(setting_apply_change(&r), 0);
   EXPECT_TRUE(r.cmd_trigger_triggered);

   r.flags = SETTING_FLAG_ONE_SHOT;
   // Here -1 is not a failure: the change handler has run a third time, and the answer tells the
   // caller to leave the menu.
   EXPECT_EQ(setting_apply_change(&r), -1);
   EXPECT_FALSE(r.cmd_trigger_triggered) << "the mark is cleared";
   EXPECT_EQ(changes, 3u);

   // One-shot without a command has nothing to fire.
   r.cmd_trigger_idx = 0;
   EXPECT_EQ(setting_apply_change(&r), 0);
   EXPECT_EQ(setting_apply_change(nullptr), -1);
}

TEST_F(menu_setting_list_test, a_menu_action_runs_the_handler_then_applies_the_change)
{
   uint32_t value = 5;
   struct setting_record r = {};
   r.type = SETTING_UINT;
   r.value.unsigned_integer = &value;
   r.step = 1.0f;
   // A real handler rather than a double, so the step is really taken: 5 plus a step of 1.0 gives
   // 6. The change handler must then run once.
   r.action_right = setting_uint_right;
   r.change_handler = count_change;
   changes = 0;
   EXPECT_EQ(setting_handle_menu_action(&r, 0, MENU_ACT_RIGHT), 0);
   EXPECT_EQ(value, 6u);
   EXPECT_EQ(changes, 1u);
   r.action_right = refuse;
   EXPECT_EQ(setting_handle_menu_action(&r, 0, MENU_ACT_RIGHT), -1);
   EXPECT_EQ(changes, 1u) << "a refused action changes nothing";
   for (uint32_t type : {(uint32_t)SETTING_NONE, (uint32_t)SETTING_GROUP, (uint32_t)SETTING_END_SUBGROUP})
   {
      r.type = type;
      EXPECT_EQ(setting_handle_menu_action(&r, 0, MENU_ACT_RIGHT), -1) << type;
   }
   EXPECT_EQ(setting_handle_menu_action(nullptr, 0, MENU_ACT_OK), -1);

   // A path's ok runs its handler as any other.
   r.type = SETTING_PATH;
   r.action_ok = step_ok;
   EXPECT_EQ(setting_handle_menu_action(&r, 0, MENU_ACT_OK), 0);
   EXPECT_EQ(steps, std::vector<std::string>{"ok no-wrap"});
   steps.clear();
}

TEST_F(menu_setting_list_test, value_pointers_exist_for_value_types_only)
{
   uint32_t value = 0;
   struct setting_record r = {};
   r.value.unsigned_integer = &value;
   // Relies on the type numbers being consecutive from SETTING_NONE to SETTING_END_SUBGROUP, so
   // that the loop meets each type once.
   for (uint32_t type = SETTING_NONE; type <= SETTING_END_SUBGROUP; type++)
   {
      r.type = type;
      // Only the unsigned member is set, yet the same address is expected for each type with a
      // value, as the members of value share their storage.
      bool has_value = (type >= SETTING_BOOL && type <= SETTING_STRING_OPTIONS) || type == SETTING_BIND;
      EXPECT_EQ(setting_value_pointer(&r), has_value ? (void *)&value : nullptr) << type;
   }
   EXPECT_EQ(setting_value_pointer(nullptr), nullptr);
}

// The settings record of the dump: its records' types and names.
struct dumped
{
   uint32_t type;
   std::string name;
};

std::vector<std::vector<dumped>> dumped_lists(const std::vector<std::string> &lines)
{
   // Capture 1 is the type, 2 the name as written, with quotes or as null, and 3 the text between
   // the quotes. A null name leaves 3 unmatched, which reads as "". An escaped quote does not end
   // a text, and escapes are kept as they are in the dump.
   static const std::regex record(
      "\\{\"type\":(\\d+),\"group\":(?:null|\"(?:[^\"\\\\]|\\\\.)*\"),\"subgroup\":(?:null|\"(?:[^\"\\\\]|\\\\.)*\"),"
      "\"name\":(null|\"((?:[^\"\\\\]|\\\\.)*)\")");
   std::vector<std::vector<dumped>> lists;
   for (const std::string &line : lines)
   {
      if (line.rfind("{\"event\":\"settings\",\"records\":[", 0) != 0)
         continue;
      std::vector<dumped> records;
      for (std::sregex_iterator it(line.begin(), line.end(), record), end; it != end; ++it)
         records.push_back({(uint32_t)std::stoul((*it)[1]), (*it)[3]});
      // The expected ending is 17 characters long. The prefix tested above is longer than that, so
      // the subtraction cannot go below zero.
      EXPECT_EQ(line.substr(line.size() - 17), "\"printed\":null}]}") << "the terminator last";
      lists.push_back(records);
   }
   return lists;
}

std::vector<std::string> group_names(const std::vector<dumped> &records)
{
   std::vector<std::string> names;
   for (const dumped &r : records)
      if (r.type == SETTING_GROUP)
         names.push_back(r.name);
   return names;
}

std::vector<std::string> expected_group_names(bool cheats)
{
   std::vector<std::string> names;
   for (const frame &f : frames())
   {
      // The outer name goes in before the nested ones because the dump lists records in array
      // order, and a group's start comes ahead of its contents.
      if (cheats || !f.cheats)
         names.push_back(f.name);
      // Each user's bind group is inside the main menu's.
      for (unsigned user = 1; f.name == std::string("main_menu") && user <= 16; user++)
         names.push_back(std::to_string(user) + "_input_binds_list");
   }
   return names;
}

bool menu_shown(void)
{
   return menu_driver_is_alive();
}

// The main loop, a core and the menu with its driver double: the list
// built at the menu's start is in the dump, and it stays as it was
// through a restart of the drivers.
TEST(menu_setting_walk, the_menu_start_builds_the_list_and_a_driver_restart_keeps_it)
{
   for (bool cheats : {false, true})
   {
      SCOPED_TRACE(cheats ? "with a cheat list" : "without a cheat list");
      menu_test_program program;
      program.start();
      // The cheat list has to exist before the menu starts, as the list is built then and the two
      // cheat groups depend on it.
      if (cheats)
         cheat_manager_alloc(1);
      program.start_menu();
      ASSERT_TRUE(program.start_dummy_core());
      ASSERT_TRUE(program.pass_until(menu_shown, 2));
      program.pass();

      std::vector<std::vector<dumped>> lists = dumped_lists(program.dump_lines());
      // Exactly one list in the dump means that it was built once during the start and the first
      // passes.
      ASSERT_EQ(lists.size(), 1u);
      std::vector<std::string> names = group_names(lists[0]);
      EXPECT_EQ(names.size(), cheats ? 37u + 16 : 35u + 16);
      EXPECT_EQ(names, expected_group_names(cheats));
      ASSERT_FALSE(lists[0].empty());
      EXPECT_EQ(lists[0].back().type, (uint32_t)SETTING_NONE);
      struct setting_record *before = nullptr;
      ASSERT_TRUE(menu_entries_control(ENTRIES_REQ_GET_SETTINGS, &before));
      ASSERT_NE(before, nullptr);

      // What the fullscreen hotkey ends in: every driver starts anew. The
      // test's input driver is kept, as a running program finds its own
      // again by name.
      driver_uninit();
      *input_driver_current_ptr() = &input_test_driver;
      drivers_init(DRIVERS_CMD_ALL);
      for (int i = 0; i < 3; i++)
         program.pass();
      EXPECT_TRUE(menu_driver_is_alive()) << "the menu still shows";
      struct setting_record *after = nullptr;
      ASSERT_TRUE(menu_entries_control(ENTRIES_REQ_GET_SETTINGS, &after));
      ASSERT_NE(after, nullptr);
      std::vector<std::string> shape = shape_of(after);
      EXPECT_EQ(shape, expected_shape(cheats));
      // The dump may by now hold more than the first list. Each one in it is checked, so a rebuild
      // during the restart is allowed as long as its groups are the same.
      for (const std::vector<dumped> &list : dumped_lists(program.dump_lines()))
         EXPECT_EQ(group_names(list), expected_group_names(cheats)) << "any list built again is the same";
      EXPECT_EQ(setting_lookup_by_name("driver_settings"), setting_lookup_by_enum(MSG_DRIVER_SETTINGS));
      EXPECT_NE(setting_lookup_by_name("Drivers"), nullptr);

      // Escape ends the run.
      program.hold({TEST_KEY_ESCAPE});
      int rc = 0;
      // Leaves the program up to five passes to notice the key, and stops at the first -1 so that
      // no pass is made after the end.
      for (int i = 0; i < 5 && rc != -1; i++)
         rc = program.pass();
      EXPECT_EQ(rc, -1);
      // This test has no fixture to do it, and a cheat list left behind would be seen by whatever
      // test runs next.
      cheat_manager_state_free();
   }
}
} // namespace
