/*
 * Checks the input bind records that the settings list builds for sixteen users and for the
 * hotkeys. The fixture resets the run loop, settings, binds and cheat state before each test; a
 * test then builds the list, picks out one group's records and compares them with the live bind
 * tables and the default binds. Core button labels are global state that one test fills in, so
 * teardown clears them again. The last test builds lists directly and counts what stays allocated.
 */
#include "menu/menu_setting_groups.h"

#include <string.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cheat_manager.h"
#include "config/configuration.h"
#include "input/input_binds.h"
#include "menu/menu_entries.h"
#include "menu/menu_setting.h"
#include "run/run_state.h"
#include "runloop.h"
#include "tests/menu/menu_setting_dump.h"
#include "tests/menu/menu_setting_test_support.h"
#include "tests/menu/menu_test_alloc.h"
#include "vantoro.h"

// The hotkey group and each user's bind group inside the main menu.
namespace
{
class menu_setting_user_binds_test : public ::testing::Test
{
protected:
   void SetUp() override
   {
      // A failure here is fatal, so the test body is skipped, though TearDown still runs.
      ASSERT_TRUE(runloop_ctl(RUNLOOP_CTL_PREINIT, nullptr));
      runloop_settings_defaults();
      input_config_reset();
      cheat_manager_state_free();
      // Fetched once the defaults are in place; the tests change settings through this pointer and
      // compare record addresses with it.
      settings = config_get_ptr();
   }
   void TearDown() override
   {
      // The menu entries are released while the run loop they were built under still exists;
      // destroying it comes last.
      menu_entries_control(ENTRIES_REQ_DEINIT, nullptr);
      // The labels set by the tests are string literals, so zeroing the pointers is enough and
      // nothing has to be freed.
      memset(runloop_system_info_ptr()->button_labels, 0, sizeof(runloop_system_info_ptr()->button_labels));
      core_api_table_ptr()->descriptors_given = false;
      runloop_ctl(RUNLOOP_CTL_DESTROY, nullptr);
   }
   // A missing name is recorded as a failure with the name in its message, but the null is still
   // returned to the caller.
   struct setting_record *find(const char *name)
   {
      struct setting_record *setting = setting_lookup_by_name(name);
      EXPECT_NE(setting, nullptr) << name;
      return setting;
   }
   // The records of the group named name, markers left out.
   std::vector<const struct setting_record *> records_of(const struct setting_record *list, const std::string &name)
   {
      // The pointers lead into the list itself, so they are good for as long as that list is. An
      // unknown group name runs to the end marker and gives an empty vector.
      std::vector<const struct setting_record *> records;
      const struct setting_record *r = list;
      while (r->type != SETTING_NONE && !(r->type == SETTING_GROUP && name == r->name))
         r++;
      // Starts on the group's own marker, which the type check below drops because real records
      // have types below SETTING_GROUP. Subgroup markers are passed over without ending the walk.
      for (; r->type != SETTING_NONE && r->type != SETTING_END_GROUP; r++)
         if (r->type < SETTING_GROUP)
            records.push_back(r);
      return records;
   }

   struct settings *settings = nullptr;
};

TEST_F(menu_setting_user_binds_test, the_first_users_group_holds_its_rows_in_order)
{
   struct setting_record *list = menu_setting_test_build();
   ASSERT_NE(list, nullptr);
   // Compares the whole dumped group, so a changed default, handler or row order shows up here as
   // a differing line.
   menu_setting_expect_lines(menu_setting_dump_group(list, "1_input_binds_list"),
                             menu_setting_fixture_lines("menu_setting_user_binds.txt"));
}

TEST_F(menu_setting_user_binds_test, every_user_has_seven_rows_then_the_core_binds_in_their_own_words)
{
   struct setting_record *list = menu_setting_test_build();
   ASSERT_NE(list, nullptr);
   for (unsigned user = 1; user <= 16; user++)
   {
      SCOPED_TRACE(user);
      std::string u = std::to_string(user);
      // Group names are matched whole, so "1_input_binds_list" can't pick up the group of user 11.
      std::vector<const struct setting_record *> records = records_of(list, u + "_input_binds_list");
      // Fatal on a wrong count, because the fixed positions 0, 6 and 7 are read after the loop.
      ASSERT_EQ(records.size(), 7u + 36u);
      for (size_t i = 0; i < records.size(); i++)
      {
         const struct setting_record *r = records[i];
         EXPECT_EQ(r->type == SETTING_BIND, i >= 7) << i;
         // The index counts users from 1 while the offset counts from 0, so user 3 has index 3 and
         // offset 2.
         EXPECT_EQ(r->index, user);
         EXPECT_EQ(r->index_offset, user - 1);
         // A match at position 0 means the title starts with this prefix. The space after the
         // number keeps "User 1 " from matching "User 10 ".
         EXPECT_EQ(std::string(r->short_description).rfind("User " + u + " ", 0), 0u) << r->short_description;
         if (r->type == SETTING_BIND)
         {
            // Compares addresses, not contents: the record has to point at the user's live bind.
            // Record 7 is bind 0, and record 42 is bind 35.
            EXPECT_EQ(r->value.keybind, &input_config_binds[user - 1][i - 7]);
            EXPECT_EQ(r->default_value.keybind, input_config_default_bind(user - 1, i - 7));
         }
      }
      EXPECT_STREQ(records[0]->short_description, ("User " + u + " Device Type").c_str());
      EXPECT_STREQ(records[6]->name, ("input_player" + u + "_mouse_index").c_str());
      // The row must edit this user's slot of the settings array, so the address is compared
      // rather than the number in it.
      EXPECT_EQ(records[6]->value.unsigned_integer, &settings->uints.input_mouse_index[user - 1]);
      EXPECT_STREQ(records[7]->name, ("p" + u + "_b").c_str());
   }
   // Found by name, as the lists find them.
   struct setting_record *b = find("p1_b");
   ASSERT_NE(b, nullptr);
   EXPECT_STREQ(b->short_description, "User 1 B button (down)");
   EXPECT_EQ(b->default_value.keybind->key, input_config_default_key(0, 0));
   EXPECT_NE(find("input_player3_mouse_index"), nullptr);
   // Past the first user the defaults have no keys.
   EXPECT_EQ(find("p2_b")->default_value.keybind->key, 0u);
}

TEST_F(menu_setting_user_binds_test, the_hotkeys_are_the_first_users_hotkey_binds_without_the_desktop_menu)
{
   struct setting_record *list = menu_setting_test_build();
   ASSERT_NE(list, nullptr);
   std::vector<const struct setting_record *> records = records_of(list, "input_hotkey_binds_begin");
   ASSERT_EQ(records.size(), 37u);
   for (const struct setting_record *r : records)
   {
      // The bind type carries the row as an offset from 650, and the label enum carries it from
      // 350. A bind type of 690 is row 40, whose enum index must then be 390.
      unsigned row = r->bind_type - 650;
      SCOPED_TRACE(r->name);
      EXPECT_EQ(r->type, (uint32_t)SETTING_BIND);
      EXPECT_NE(row, (unsigned)BIND_DESKTOP_MENU_TOGGLE);
      // A nonzero meta marks the map entry as a hotkey, so an ordinary button in this group would
      // fail here.
      EXPECT_NE(input_config_bind_map[row].meta, 0);
      EXPECT_STREQ(r->name, input_config_bind_map[row].base);
      EXPECT_STREQ(r->short_description, input_config_bind_map_get_desc(row));
      EXPECT_EQ(r->enum_idx, 350 + row);
      // Hotkeys are taken from the first user's binds, whatever the number of users.
      EXPECT_EQ(r->value.keybind, &input_config_binds[0][row]);
      EXPECT_EQ(r->default_value.keybind->key, input_config_default_key(0, row));
   }
}

TEST_F(menu_setting_user_binds_test, the_cores_descriptions_name_the_binds_and_hide_those_it_left_out)
{
   // Labels go to the first user alone, which leaves the second user as the case with no
   // descriptions at all.
   runloop_system_info_ptr()->button_labels[0][BIND_B] = "Fire";
   runloop_system_info_ptr()->button_labels[0][BIND_A] = "Jump";
   core_api_table_ptr()->descriptors_given = true;
   const char *turbo = input_config_bind_map_get_desc(BIND_TURBO);
   const struct
   {
      bool show, hide;
      // An empty list stands for no hiding, in which case the row count is checked instead of the
      // titles.
      std::vector<std::string> user1, user2; // the binds' titles, after "User n "
   } cases[] = {
      // Hidden: only the described rows, and the turbo row that takes no
      // description.
      {true, true, {"Fire", "Jump", turbo}, {turbo}},
      {false, true, {}, {}},
   };
   // The list is built anew for each case because the titles and the choice of rows are settled
   // while it is built.
   for (const auto &c : cases)
   {
      SCOPED_TRACE(std::string(c.show ? "shown" : "not shown") + (c.hide ? ", hidden" : ""));
      settings->bools.input_descriptor_label_show = c.show;
      settings->bools.input_descriptor_hide_unbound = c.hide;
      struct setting_record *list = menu_setting_test_build();
      ASSERT_NE(list, nullptr);
      for (unsigned user : {1u, 2u})
      {
         std::vector<std::string> titles;
         // The prefix "User 1 " is seven characters long, so "User 1 Fire" becomes "Fire". This
         // holds for the one-digit users tested here.
         for (const struct setting_record *r : records_of(list, std::to_string(user) + "_input_binds_list"))
            if (r->type == SETTING_BIND)
               titles.push_back(std::string(r->short_description).substr(7));
         const std::vector<std::string> &expected = user == 1 ? c.user1 : c.user2;
         // With label display off, the hide setting has no effect and both users keep their 36
         // bind rows.
         if (expected.empty())
            EXPECT_EQ(titles.size(), 36u) << user;
         else
            EXPECT_EQ(titles, expected) << user;
      }
   }
   // Shown but not hidden: rows the core left out say so.
   settings->bools.input_descriptor_label_show = true;
   // The rows stay in this time, so the test looks at their titles: undescribed buttons read
   // "N/A", while turbo keeps its own description.
   settings->bools.input_descriptor_hide_unbound = false;
   ASSERT_NE(menu_setting_test_build(), nullptr);
   EXPECT_STREQ(find("p1_b")->short_description, "User 1 Fire");
   EXPECT_STREQ(find("p1_y")->short_description, "User 1 N/A");
   EXPECT_STREQ(find("p1_turbo")->short_description, (std::string("User 1 ") + turbo).c_str());
   EXPECT_STREQ(find("p2_a")->short_description, "User 2 N/A");
}

TEST_F(menu_setting_user_binds_test, built_and_freed_three_times_nothing_stays_allocated)
{
   // Declared outside the block so that the count outlives the allocation scope and is checked
   // after it has ended.
   size_t live;
   {
      menu_test_alloc_scope alloc;
      // Repeating the build also catches memory left behind by a later round, not just by the
      // first.
      for (int i = 0; i < 3; i++)
      {
         // Set up afresh so that each round starts from the same values, whatever the build does
         // to them.
         struct setting_list_info info = {0, 32};
         // Built without the menu entries, so this test owns the list and must free it itself.
         struct setting_record *list = setting_list_new(&info);
         ASSERT_NE(list, nullptr);
         setting_list_free(list);
      }
      // Read while the scope is still open, after the last list has been freed.
      live = alloc.live();
   }
   EXPECT_EQ(live, 0u);
}
} // namespace
