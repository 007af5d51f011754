/*
 * Tests what selecting a menu row does. Most tests add a row, replace its callbacks with recorders
 * that append to ran, and call the row's select callback; the log then tells which action select
 * stood for and with which arguments. The binder test checks only which callback a label or type
 * receives. Room rows and core options are checked against the live room list and option manager,
 * which those tests fill and empty again themselves.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/core_option_manager.h"
#include "kelora.h"
#include "menu/cbs/menu_cbs_bind.h"
#include "menu/cbs/menu_cbs_netplay.h"
#include "menu/menu_entries.h"
#include "menu/menu_file_browser.h"
#include "menu/menu_setting.h"
#include "network/netplay/netplay_room.h"
#include "run/paths.h"
#include "runloop.h"
#include "tests/menu/menu_cbs_test_support.h"
#include "tests/support/test_support.h"

namespace
{
std::vector<std::string> ran;

int ran_ok(const char *, const char *, unsigned, size_t, size_t)
{
   ran.push_back("ok");
   return 0;
}

// Writes type, label and wrap flag into one string, so a single comparison covers all the
// arguments. A null label is spelled out because some selects pass none.
int ran_right(unsigned type, const char *label, bool wraparound)
{
   ran.push_back("right " + std::to_string(type) + " " + (label ? label : "(null)") +
                 (wraparound ? " wrapping" : " stopping"));
   return 0;
}

int ran_start(unsigned, const char *, struct menu_entry_callbacks *)
{
   ran.push_back("start");
   return 0;
}

class menu_cbs_select_test : public menu_cbs_test
{
protected:
   // ran is shared by the whole program, so entries of an earlier test have to go.
   void SetUp() override
   {
      menu_cbs_test::SetUp();
      ran.clear();
   }
   // Selects the last row added.
   int select(struct menu_entry_callbacks *cbs, unsigned type = 0, const char *label = "row")
   {
      // Needs at least one row: with none, the unsigned count less 1 would wrap to a huge index.
      size_t idx = menu_selection_count() - 1;
      return cbs->action_select("", label, type, idx);
   }
};

TEST_F(menu_cbs_select_test, select_stands_for_ok_right_or_start_by_the_setting_type)
{
   // A boolean or number prefers ok and falls back to right, passed with wraparound off. A
   // SETTING_ACTION without ok runs nothing, even though right and start are bound. SETTING_GROUP
   // behaves like a row with no setting.
   const struct
   {
      unsigned setting_type; // SETTING_NONE: no setting
      bool ok, right, start;
      const char *expected; // "" when nothing runs
   } rows[] = {
      {SETTING_BOOL, true, true, true, "ok"},
      {SETTING_BOOL, false, true, true, "right 0 row stopping"},
      {SETTING_INT, false, true, false, "right 0 row stopping"},
      {SETTING_UINT, true, false, false, "ok"},
      {SETTING_SIZE, false, true, false, "right 0 row stopping"},
      {SETTING_FLOAT, false, true, false, "right 0 row stopping"},
      {SETTING_STRING_OPTIONS, false, true, true, "right 0 row stopping"},
      // Settings that open something always take ok, bound or not.
      {SETTING_ACTION, true, true, true, "ok"},
      {SETTING_ACTION, false, true, true, ""},
      {SETTING_PATH, false, true, true, ""},
      {SETTING_DIR, true, false, false, "ok"},
      {SETTING_STRING, true, false, false, "ok"},
      {SETTING_HEX, false, true, false, ""},
      {SETTING_BIND, true, true, false, "ok"},
      // Anything else: the first of ok, right and start it has.
      {SETTING_NONE, true, true, true, "ok"},
      {SETTING_NONE, false, true, true, "right 0 row stopping"},
      {SETTING_NONE, false, false, true, "start"},
      {SETTING_NONE, false, false, false, ""},
      {SETTING_GROUP, false, true, true, "right 0 row stopping"},
   };
   // Sized up front because the rows keep pointers into it; growing it inside the loop could move
   // the records they point to.
   std::vector<struct setting_record> settings(std::size(rows));
   for (size_t i = 0; i < std::size(rows); i++)
   {
      const auto &row = rows[i];
      SCOPED_TRACE("row " + std::to_string(i));
      struct menu_entry_callbacks *cbs = add("row");
      ASSERT_NE(cbs, nullptr);
      settings[i] = {};
      settings[i].type = row.setting_type;
      // SETTING_NONE is tested as a null setting, not as a record of that type.
      cbs->setting = row.setting_type == SETTING_NONE ? nullptr : &settings[i];
      cbs->action_ok = row.ok ? ran_ok : nullptr;
      cbs->action_right = row.right ? ran_right : nullptr;
      cbs->action_start = row.start ? ran_start : nullptr;
      ran.clear();
      EXPECT_EQ(select(cbs), 0);
      // No action means an empty log, which is not the same as a log holding one empty string.
      EXPECT_EQ(ran, *row.expected ? std::vector<std::string>{row.expected} : std::vector<std::string>{});
   }
}

TEST_F(menu_cbs_select_test, a_row_without_a_record_is_refused)
{
   // This record is not in the list and only supplies the callback. Select looks up the row by the
   // index it is given, finds nothing at 5 and returns -1.
   struct menu_entry_callbacks cbs = {};
   menu_bind_select(&cbs, "row", 0);
   EXPECT_EQ(cbs.action_select("", "row", 0, 5), -1);
}

TEST_F(menu_cbs_select_test, the_binder_picks_by_room_label_then_by_type)
{
   // Types come in ranges, tested at both ends: 65536 to 131071 are core options, 131072 to 262143
   // playlists, and 262144 is back to the default. The connect_room enum wins over the type, since
   // 70000 would otherwise be a core option.
   const struct
   {
      msg_enum enum_idx;
      unsigned type;
      const char *ident;
   } rows[] = {
      {0, 0, "action_select_default"},
      {msg_label_enum("connect_room"), 70000, "action_select_netplay_connect_room"},
      {0, 65536, "action_select_core_setting"},
      {0, 131071, "action_select_core_setting"},
      {0, 131072, "action_select_playlist_association"},
      {0, 262143, "action_select_playlist_association"},
      {0, 262144, "action_select_default"},
      {0, 854, "action_select_cheat"},
      {0, 6853, "action_select_cheat"},
      {0, 153, "shader_action_parameter_select"},
      {0, 280, "shader_action_parameter_select"},
      {0, 281, "shader_action_parameter_preset_select"},
      {0, 408, "shader_action_parameter_preset_select"},
      {0, 6897, "action_select_input_desc"},
      {0, 7281, "action_select_input_desc"},
      {0, 7282, "action_select_input_desc_kbd"},
      {0, 9474, "action_select_input_desc_kbd"},
      {0, 17, "action_select_path_use_directory"},
      {0, 409, "action_select_default"},
      {0, 9475, "action_select_default"},
   };
   for (const auto &row : rows)
   {
      // A new record for each row, so an ident left by the previous one cannot pass for this
      // one's.
      struct menu_entry_callbacks cbs = {};
      cbs.enum_idx = row.enum_idx;
      EXPECT_EQ(menu_bind_select(&cbs, "row", row.type), 0);
      EXPECT_EQ(std::string(cbs.action_select_ident), row.ident) << "type " << row.type;
   }
}

// A playlist's core among them: the core-option select would step option
// 65536 + j, past the options.
TEST_F(menu_cbs_select_test, values_step_on_as_right_steps_them_always_wrapping)
{
   // Unlike the default select, these pass wraparound as true. The input descriptor types 6900 and
   // 7300 also drop the label and pass null.
   const struct
   {
      unsigned type;
      const char *expected;
   } rows[] = {
      {854, "right 854 row wrapping"},      {200, "right 200 row wrapping"},      {300, "right 300 row wrapping"},
      {6900, "right 6900 (null) wrapping"}, {7300, "right 7300 (null) wrapping"}, {131072, "right 131072 row wrapping"},
   };
   for (const auto &row : rows)
   {
      struct menu_entry_callbacks *cbs = add("row", 0, row.type);
      cbs->action_right = ran_right;
      ran.clear();
      EXPECT_EQ(select(cbs, row.type), 0);
      EXPECT_EQ(ran, std::vector<std::string>{row.expected});
   }
}

TEST_F(menu_cbs_select_test, a_room_row_is_checked_against_the_rooms_known)
{
   msg_enum connect_room = msg_label_enum("connect_room");
   struct menu_entry_callbacks *cbs = nullptr;
   // Six rows, so that each index used below, up to 5, has a record. Any of their callbacks will
   // do, because the index is passed in by hand.
   for (int i = 0; i < 6; i++)
      cbs = add("connect_room", connect_room, 148);
   // The three fixed entries come first; no room is known yet.
   for (size_t idx : {0u, 2u, 3u, 4u})
      EXPECT_EQ(cbs->action_select("", "connect_room", 148, idx), -1) << "row " << idx;
   EXPECT_EQ(menu_netplay_room_number(3), -1);

   // Two rooms: rows 3 and 4 show them, row 5 shows none.
   std::vector<struct netplay_room> rooms(2);
   *menu_netplay_room_list_get() = {rooms.data(), 2};
   // The room number is the row less the three fixed entries: row 3 is room 0 and row 4 is room 1.
   // Row 2 falls below the first room, and row 5 would be room 2 of two, so both give -1.
   EXPECT_EQ(menu_netplay_room_number(2), -1);
   EXPECT_EQ(menu_netplay_room_number(3), 0);
   EXPECT_EQ(menu_netplay_room_number(4), 1);
   EXPECT_EQ(menu_netplay_room_number(5), -1);
   EXPECT_EQ(cbs->action_select("", "connect_room", 148, 3), 0);
   EXPECT_EQ(cbs->action_select("", "connect_room", 148, 5), -1);
   *menu_netplay_room_list_get() = {};
}

TEST_F(menu_cbs_select_test, use_this_directory_does_what_its_ok_does_from_the_plain_browser)
{
   struct menu_entry_callbacks *cbs = add("row", 0, 17);
   cbs->action_ok = ran_ok;
   // Set to another mode first, so that the plain mode found afterwards must come from the select.
   menu_file_browser_mode_set(MENU_FILE_BROWSER_CHOOSE_DIRECTORY);
   EXPECT_EQ(select(cbs, 17), 0);
   EXPECT_EQ(ran, std::vector<std::string>{"ok"});
   EXPECT_EQ(menu_file_browser_mode(), (unsigned)MENU_FILE_BROWSER_PLAIN);
}
TEST_F(menu_cbs_select_test, a_core_option_steps_to_its_next_value_and_wraps)
{
   test_scratch_dir dir;
   // The config path is global. It points into the scratch directory while the options exist and
   // is cleared at the end.
   frontend_path_set(FRONTEND_PATH_CONFIG, dir.file("vantoro.cfg").c_str());
   // The text before the semicolon is the description and the rest are the values split at the
   // bars, here three. The null pair ends the table.
   static const struct kelo_variable declared[] = {{"test_speed", "Speed; normal|fast|slow"}, {nullptr, nullptr}};
   ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_CORE_OPTIONS_INIT, (void *)declared));
   struct core_option_manager *options = nullptr;
   ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_GET_CORE_OPTIONS, &options));
   struct menu_entry_callbacks *cbs = add("row", 0, 65536);
   std::vector<size_t> seen;
   // The option starts at index 0, so three selects give 1, 2 and then 0 again.
   for (int i = 0; i < 3; i++)
   {
      EXPECT_EQ(select(cbs, 65536), 0);
      seen.push_back(options->opts[0].index);
   }
   EXPECT_EQ(seen, (std::vector<size_t>{1, 2, 0}));
   // The option number is the type less 65536. This one is option 1, and only option 0 was
   // declared.
   EXPECT_EQ(select(cbs, 65537), 0) << "past the options: nothing to step";
   EXPECT_EQ(options->opts[0].index, 0u);
   runloop_ctl(RUNLOOP_CTL_CORE_OPTIONS_DEINIT, nullptr);
   frontend_path_clear(FRONTEND_PATH_CONFIG);
}
} // namespace
